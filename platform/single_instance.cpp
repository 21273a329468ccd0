#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <openssl/evp.h>

#include "platform/paths.h"
#include "platform/unique_fd.h"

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

UniqueFd OpenLockFile(const std::string& name) {
    std::string path = detail::InstanceLockPath(name);
    return UniqueFd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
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
    if (fd_) return name == name_;
    UniqueFd fd = OpenLockFile(name);
    if (!fd) return false;
    int rc;
    do {
        rc = flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return false;
    // Who holds it, for people looking at the folder.
    if (ftruncate(fd.Get(), 0) == 0) {
        std::string pid = std::to_string(getpid()) + "\n";
        ssize_t written = pwrite(fd.Get(), pid.data(), pid.size(), 0);
        (void)written;
    }
    fd_ = std::move(fd);
    name_ = name;
    return true;
}

void SingleInstance::Release() {
    if (!fd_) return;
    // The file stays: removing it would let a second process lock a fresh file while a
    // third still holds the old one.
    flock(fd_.Get(), LOCK_UN);
    fd_.Reset();
    name_.clear();
}

}  // namespace orvi
