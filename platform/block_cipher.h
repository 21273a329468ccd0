#pragma once
// The national block cipher library's stand-in: ARIA in CBC mode with PKCS#7 padding
// (OpenSSL EVP), for 128-, 192- and 256-bit keys, and the password-based key derivation
// (PBKDF2-HMAC-SHA256).
//
// The calls work as the library's callers expect: the key, a 32-byte initialisation
// vector (of which the cipher uses the first 16 bytes), the input, its length and an
// output buffer that may be the input itself (in place). The output is at most one
// block (16 bytes) longer than the input: the caller keeps that room. The output buffer
// is written only on success.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvi {

inline constexpr std::size_t kCipherBlockSize = 16;
inline constexpr std::size_t kCipherIvSize = 32;
// Every byte of the initialisation vector holds this value. The messenger, the
// softphone's settings and the development server all use it; changing it breaks the
// conversation with the messaging server and every stored value.
inline constexpr std::uint8_t kCipherIvByte = 0x5C;

// Fills the 32-byte vector with kCipherIvByte.
void BuildCipherIv(std::uint8_t iv[kCipherIvSize]);

// Enciphers len bytes (len >= 0) with a key of keyBytes (16, 24 or 32) bytes. Returns
// the number of output bytes (a multiple of 16, at most len + 16, > 0), or 0 on failure
// (wrong key size, negative length, cipher error). in and out may be the same buffer.
int BlockEncrypt(const std::uint8_t* key, std::size_t keyBytes, const std::uint8_t iv[kCipherIvSize],
                 const std::uint8_t* in, int len, std::uint8_t* out);
// Deciphers len bytes (a positive multiple of 16). Returns the number of plain bytes
// (> 0), or 0 on failure (wrong key size or length, bad padding, or a plain text of
// no bytes). in and out may be the same buffer; out is left alone on failure.
int BlockDecrypt(const std::uint8_t* key, std::size_t keyBytes, const std::uint8_t iv[kCipherIvSize],
                 const std::uint8_t* in, int len, std::uint8_t* out);

// One key's cipher, kept for many calls: the key schedule is computed once, each call
// only sets the vector. The same rules as BlockEncrypt / BlockDecrypt (in place allowed,
// output at most 16 bytes longer, written only on success). Not thread-safe: its owner
// serialises the calls (the connection's cipher state does it under its lock).
class BlockCipherContext {
public:
    BlockCipherContext();
    ~BlockCipherContext();
    BlockCipherContext(const BlockCipherContext&) = delete;
    BlockCipherContext& operator=(const BlockCipherContext&) = delete;

    // Sets the key (16, 24 or 32 bytes); false (and no key) for another size.
    bool SetKey(const std::uint8_t* key, std::size_t keyBytes);
    bool HasKey() const { return keyed_; }
    int Encrypt(const std::uint8_t iv[kCipherIvSize], const std::uint8_t* in, int len, std::uint8_t* out);
    int Decrypt(const std::uint8_t iv[kCipherIvSize], const std::uint8_t* in, int len, std::uint8_t* out);

private:
    void* enc_ = nullptr;  // EVP_CIPHER_CTX
    void* dec_ = nullptr;
    bool keyed_ = false;
};

// PBKDF2-HMAC-SHA256: derives keyLen bytes from the pass phrase and salt. False on
// failure (iterations < 1, no output).
bool DeriveKeyFromPassword(std::string_view passPhrase, const std::uint8_t* salt, std::size_t saltLen,
                           int iterations, std::uint8_t* key, std::size_t keyLen);

}  // namespace orvi
