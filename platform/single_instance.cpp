#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <openssl/evp.h>

#include "platform/paths.h"

namespace orvi {

namespace {

std::string Sha256Hex(const std::string& text, std::size_t hexChars) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
    std::string out;
    char buf[3];
    for (unsigned i = 0; i < len && out.size() < hexChars; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        out += buf;
    }
    return out.substr(0, hexChars);
}

std::string LockFolder() {
    std::string dir = PathJoin(UserRuntimeDir(), "locks");
    MakePrivateDir(dir);
    return dir;
}

int OpenLockFile(const std::string& name) {
    std::string path = detail::InstanceLockPath(name);
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

namespace detail {
std::string InstanceLockPath(const std::string& name) {
    // Readable where possible; every other byte as %XX, long names by their hash.
    std::string file;
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            (c == '.' && !file.empty())) {
            file += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            file += buf;
        }
    }
    if (file.empty() || file.size() > 120) file = "h-" + Sha256Hex(name, 32);
    return PathJoin(LockFolder(), file + ".lock");
}
}  // namespace detail

SingleInstance::SingleInstance(const std::string& name) { Acquire(name); }

SingleInstance::~SingleInstance() { Release(); }

bool SingleInstance::Acquire(const std::string& name) {
    if (fd_ >= 0) return name == name_;
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        close(fd);
        return false;
    }
    // Who holds it, for people looking at the folder.
    if (ftruncate(fd, 0) == 0) {
        std::string pid = std::to_string(getpid()) + "\n";
        ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;
    }
    fd_ = fd;
    name_ = name;
    return true;
}

void SingleInstance::Release() {
    if (fd_ < 0) return;
    // The file stays: removing it would let a second process lock a fresh file while a
    // third still holds the old one.
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
    name_.clear();
}

}  // namespace orvi
