/*
 * Turns a configured key and a fetched signature body into raw bytes and checks a package file
 * against them. LoadSigningKey and DecodeSignature both rely on DecodeBase64 and then insist on an
 * exact length, and VerifyFileSignature takes their results together with the file, which it maps
 * into memory. The functions share no state, so the caller must load the key and decode the
 * signature before verifying. Failure is reported as false, or as a key that is configured but not
 * valid.
 */
#include "updater/package_signature.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace orvi::updater {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kSignatureBytes = 64;

// A read-only view of a whole file.
class MappedFile {
public:
    // Leaves ok_ false when the path cannot be opened, is not a regular file or cannot be mapped;
    // the destructor releases whatever was acquired by then.
    explicit MappedFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        struct stat st;
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
        size_ = static_cast<std::size_t>(st.st_size);
        // mmap refuses a length of 0, so an empty file counts as read without a mapping, and
        // Data() then returns the address of a static byte instead of null.
        if (size_ == 0) {
            ok_ = true;
            return;
        }
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) return;
        data_ = p;
        ok_ = true;
    }
    ~MappedFile() {
        if (data_) ::munmap(data_, size_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool Ok() const { return ok_; }
    const unsigned char* Data() const {
        static const unsigned char kEmpty = 0;
        return data_ ? static_cast<const unsigned char*>(data_) : &kEmpty;
    }
    std::size_t Size() const { return size_; }

private:
    int fd_ = -1;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
};

}  // namespace

// *bytes is written only on success. Blank text decodes to zero bytes and returns true, so callers
// must check the length themselves.
bool DecodeBase64(const std::string& text, std::string* bytes) {
    std::string clean;
    for (unsigned char ch : text)
        if (!std::isspace(ch)) clean += static_cast<char>(ch);
    if (clean.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < clean.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(clean[i]);
        // An '=' passes only as the last character or as one of the last two together: "QQ==" is
        // accepted, "Q=Q=" is not.
        bool pad = ch == '=' && i + 2 >= clean.size() && (i + 1 == clean.size() || clean[i + 1] == '=');
        if (!(std::isalnum(ch) || ch == '+' || ch == '/' || pad)) return false;
    }
    std::string out(clean.size() / 4 * 3, '\0');
    int n = clean.empty() ? 0
                          : EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                            reinterpret_cast<const unsigned char*>(clean.data()),
                                            static_cast<int>(clean.size()));
    if (n < 0) return false;
    std::size_t pads = 0;
    if (!clean.empty() && clean.back() == '=') ++pads;
    if (clean.size() > 1 && clean[clean.size() - 2] == '=') ++pads;
    // EVP_DecodeBlock counts padding as zero bytes. A 32-byte key is 44 characters with one '=',
    // which gives 33 bytes, less 1 is 32.
    out.resize(static_cast<std::size_t>(n) - pads);
    *bytes = out;
    return true;
}

std::string EncodeBase64(const std::string& bytes) {
    // The extra byte is for the NUL that EVP_EncodeBlock appends but does not count: 32 bytes
    // reserve 45, and n is 44.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

SigningKey LoadSigningKey(const std::string& programDir) {
    SigningKey key;
    std::string text;
    if (const char* env = std::getenv(kSigningKeyEnv); env && *env) {
        text = env;
    } else {
        IniFile ini(PathJoin(programDir, kSettingsFile));
        text = ini.GetString(kSettingsSection, kSigningKeyName, "");
    }
    if (text.empty()) return key;
    // Set before decoding, so that unusable text is told apart from no key at all.
    key.configured = true;
    std::string raw;
    if (DecodeBase64(text, &raw) && raw.size() == kKeyBytes) {
        key.valid = true;
        key.raw = raw;
    }
    return key;
}

bool DecodeSignature(const std::string& body, std::string* signature) {
    // Base64 text cannot be mistaken for a raw signature here: 64 bytes encode to 88 characters,
    // while 64 characters decode to at most 48 bytes.
    if (body.size() == kSignatureBytes) {
        *signature = body;
        return true;
    }
    std::string raw;
    if (DecodeBase64(body, &raw) && raw.size() == kSignatureBytes) {
        *signature = raw;
        return true;
    }
    return false;
}

bool VerifyFileSignature(const std::string& path, const std::string& signature, const std::string& rawKey) {
    if (signature.size() != kSignatureBytes || rawKey.size() != kKeyBytes) return false;
    MappedFile file(path);
    if (!file.Ok()) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawKey.data()),
                                    rawKey.size()),
        EVP_PKEY_free);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest is null because Ed25519 does its own hashing. It also needs the whole message in
    // one call, hence the mapping.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            file.Data(), file.Size()) == 1;
}

}  // namespace orvi::updater
