/*
 * Enciphers and deciphers buffers with ARIA-CBC through OpenSSL's EVP calls, and derives keys from
 * pass phrases. The free functions build a fresh cipher context for each call, while
 * BlockCipherContext keeps one per direction and changes only the vector between calls, so SetKey
 * must succeed before its Encrypt or Decrypt does anything. Both ways of deciphering go through a
 * per-thread scratch buffer and copy to the caller only after the padding has proved good.
 * Internally -1 means failure; the public calls turn it into 0.
 */
#include "platform/block_cipher.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace orvi {

namespace {

// The key length alone picks the variant. Null for another length doubles as the size check of the
// callers.
const EVP_CIPHER* CipherFor(std::size_t keyBytes) {
    switch (keyBytes) {
        case 16: return EVP_aria_128_cbc();
        case 24: return EVP_aria_192_cbc();
        case 32: return EVP_aria_256_cbc();
        default: return nullptr;
    }
}

// Lets the context be freed on each early return of Run.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// One pass of EVP over in[0..len) into out; returns the output count or -1.
int Run(bool encrypt, const std::uint8_t* key, std::size_t keyBytes, const std::uint8_t iv[kCipherIvSize],
        const std::uint8_t* in, int len, std::uint8_t* out) {
    const EVP_CIPHER* cipher = CipherFor(keyBytes);
    if (!cipher || !key || !iv || len < 0 || (len > 0 && (!in || !out))) return -1;
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return -1;
    // ARIA's block is 16 bytes; the cipher takes the first 16 bytes of the 32-byte vector.
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) return -1;
    // Update writes whole blocks and Final adds the rest behind them, hence out + n1. Enciphering
    // 5 bytes gives 0 + 16, and 16 bytes give 16 + 16, since PKCS#7 adds a full block to an input
    // that already fills its last one.
    int n1 = 0, n2 = 0;
    if (len > 0 && EVP_CipherUpdate(ctx.get(), out, &n1, in, len) != 1) return -1;
    if (EVP_CipherFinal_ex(ctx.get(), out + n1, &n2) != 1) return -1;
    return n1 + n2;
}

}  // namespace

void BuildCipherIv(std::uint8_t iv[kCipherIvSize]) { std::memset(iv, kCipherIvByte, kCipherIvSize); }

int BlockEncrypt(const std::uint8_t* key, std::size_t keyBytes, const std::uint8_t iv[kCipherIvSize],
                 const std::uint8_t* in, int len, std::uint8_t* out) {
    // A length of 0 is valid here and yields one block of padding.
    if (!out || len < 0) return 0;
    // EVP works in place when out == in exactly; a failure can only come from the
    // arguments, which are checked before anything is written.
    if (!CipherFor(keyBytes) || !key || !iv || (len > 0 && !in)) return 0;
    int n = Run(true, key, keyBytes, iv, in, len, out);
    return n > 0 ? n : 0;
}

namespace {

// Scratch for deciphering: a bad padding is found only at the end, and the caller's
// buffer must stay as it was then.
std::uint8_t* DecryptScratch(int len) {
    // Grows to the largest length seen on this thread and is shared by both decipher paths, so the
    // pointer holds only until the next call. The extra block is there because EVP may write up to
    // one block more than the input length while deciphering.
    thread_local std::vector<std::uint8_t> scratch;
    if (scratch.size() < static_cast<std::size_t>(len) + kCipherBlockSize)
        scratch.resize(static_cast<std::size_t>(len) + kCipherBlockSize);
    return scratch.data();
}

bool DecryptArgsOk(const std::uint8_t* in, int len, const std::uint8_t* out) {
    // Padded output is at least one block long, so an empty input cannot be a cipher text.
    return in && out && len > 0 && len % static_cast<int>(kCipherBlockSize) == 0;
}

// One pass with a keyed context: the vector is set, the key schedule kept.
int RunKeyed(EVP_CIPHER_CTX* ctx, bool encrypt, const std::uint8_t iv[kCipherIvSize], const std::uint8_t* in,
             int len, std::uint8_t* out) {
    if (!ctx || !iv || len < 0 || (len > 0 && (!in || !out))) return -1;
    // Null for cipher and key keeps what SetKey put in. This also drops any state left by an
    // earlier message that failed halfway.
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, encrypt ? 1 : 0) != 1) return -1;
    int n1 = 0, n2 = 0;
    if (len > 0 && EVP_CipherUpdate(ctx, out, &n1, in, len) != 1) return -1;
    if (EVP_CipherFinal_ex(ctx, out + n1, &n2) != 1) return -1;
    return n1 + n2;
}

}  // namespace

int BlockDecrypt(const std::uint8_t* key, std::size_t keyBytes, const std::uint8_t iv[kCipherIvSize],
                 const std::uint8_t* in, int len, std::uint8_t* out) {
    if (!DecryptArgsOk(in, len, out)) return 0;
    std::uint8_t* scratch = DecryptScratch(len);
    int n = Run(false, key, keyBytes, iv, in, len, scratch);
    // Zero covers a block of nothing but padding: an empty plain text cannot be told from a
    // failure.
    if (n <= 0) return 0;
    std::memcpy(out, scratch, static_cast<std::size_t>(n));
    return n;
}

BlockCipherContext::BlockCipherContext() = default;

BlockCipherContext::~BlockCipherContext() {
    // Freeing a null context does nothing, so an object that never got a key needs no test.
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(enc_));
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(dec_));
}

bool BlockCipherContext::SetKey(const std::uint8_t* key, std::size_t keyBytes) {
    // Cleared first, so that a failed change of key leaves the object without a key instead of
    // working on with the old one.
    keyed_ = false;
    const EVP_CIPHER* cipher = CipherFor(keyBytes);
    if (!cipher || !key) return false;
    // The contexts are made once and reused when the key changes later.
    if (!enc_) enc_ = EVP_CIPHER_CTX_new();
    if (!dec_) dec_ = EVP_CIPHER_CTX_new();
    if (!enc_ || !dec_) return false;
    // Keyed with a zero vector; every call sets its own.
    const std::uint8_t zero[kCipherIvSize] = {};
    if (EVP_CipherInit_ex(static_cast<EVP_CIPHER_CTX*>(enc_), cipher, nullptr, key, zero, 1) != 1) return false;
    // Each direction has its own context because ARIA deciphers with a different key schedule.
    if (EVP_CipherInit_ex(static_cast<EVP_CIPHER_CTX*>(dec_), cipher, nullptr, key, zero, 0) != 1) return false;
    keyed_ = true;
    return true;
}

int BlockCipherContext::Encrypt(const std::uint8_t iv[kCipherIvSize], const std::uint8_t* in, int len,
                                std::uint8_t* out) {
    if (!keyed_ || !out || len < 0 || !iv || (len > 0 && !in)) return 0;
    int n = RunKeyed(static_cast<EVP_CIPHER_CTX*>(enc_), true, iv, in, len, out);
    return n > 0 ? n : 0;
}

int BlockCipherContext::Decrypt(const std::uint8_t iv[kCipherIvSize], const std::uint8_t* in, int len,
                                std::uint8_t* out) {
    if (!keyed_ || !iv || !DecryptArgsOk(in, len, out)) return 0;
    std::uint8_t* scratch = DecryptScratch(len);
    int n = RunKeyed(static_cast<EVP_CIPHER_CTX*>(dec_), false, iv, in, len, scratch);
    if (n <= 0) return 0;
    std::memcpy(out, scratch, static_cast<std::size_t>(n));
    return n;
}

bool DeriveKeyFromPassword(std::string_view passPhrase, const std::uint8_t* salt, std::size_t saltLen,
                           int iterations, std::uint8_t* key, std::size_t keyLen) {
    if (iterations < 1 || !key || keyLen == 0 || (saltLen > 0 && !salt)) return false;
    // Gives OpenSSL a valid address when the salt is empty; its length is still passed as 0.
    static const std::uint8_t kNoSalt = 0;
    return PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), saltLen ? salt : &kNoSalt,
                             static_cast<int>(saltLen), iterations, EVP_sha256(), static_cast<int>(keyLen),
                             key) == 1;
}

}  // namespace orvi
