#pragma once
// The payload cipher of the messaging connection, the session key, the login password
// field and Base64.
//
// After an accepted login the payload (the bytes after the 28-byte header) of every
// packet is enciphered under a 16-byte key taken from the login password; header byte 27
// carries the connection's cipher id. Id 1 is deciphered on receipt; any other non-zero id
// is stamped and enciphered on sending but taken in plain on receipt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "messenger/core/protocol/packet.h"
#include "platform/block_cipher.h"

namespace orvi {

inline constexpr std::size_t kSessionKeySize = 16;
using SessionKey = std::array<std::uint8_t, kSessionKeySize>;

// Converts the text (UTF-8) to the ANSI code page (CP949), zeroes n bytes of key and
// copies the first min(n, byte length) bytes into it. Returns 1.
int PrepareCipherKey(std::string_view text, std::size_t n, std::uint8_t* key);
SessionKey MakeSessionKey(std::string_view password);

// The cipher with a 16-byte key and the built-in vector; in place allowed (out == in).
// out must have room for length + 16 bytes. Returns the output count (> 0), or <= 0 on
// failure (out untouched).
int EncryptBlock(const std::uint8_t* key, const std::uint8_t* in, int length, std::uint8_t* out);
int DecryptBlock(const std::uint8_t* key, const std::uint8_t* in, int length, std::uint8_t* out);

// RFC 4648 Base64, standard alphabet, "=" padding. Empty input gives "".
std::string Base64Encode(const void* data, std::size_t length);
// Base64Encode limited to the 2047 characters of its 2048-unit buffer: a longer
// encoding (input over 1533 bytes) gives "".
std::string Base64EncodeText(const void* data, std::size_t length);
// Decodes groups of 4 characters; stops at the first "=" or at the first character
// outside the alphabet; a final group of 2 or 3 characters yields 1 or 2 bytes, one
// leftover character nothing. Writes at most outSize bytes; returns the count written.
std::size_t Base64Decode(std::string_view text, std::uint8_t* out, std::size_t outSize);
std::vector<std::uint8_t> Base64Decode(std::string_view text);

// Login password field: the password in CP949 enciphered under its own key (the session
// key) and Base64-encoded. The enciphered form must fit the request's 512-byte buffer,
// so at most kMaxLoginPasswordBytes CP949 bytes are accepted.
inline constexpr std::size_t kLoginPasswordBuffer = 512;
inline constexpr std::size_t kMaxLoginPasswordBytes = 511;
// False (field and key untouched) when the password is empty or too long, or the cipher
// fails.
bool MakeLoginPasswordField(std::string_view password, SessionKey* sessionKey, std::string* field);
// The server side: deciphers a login password field with the key of the expected
// password. The CP949 plain text is converted back to UTF-8. False when it does not decode.
bool DecodeLoginPasswordField(std::string_view field, const SessionKey& key, std::string* password);

// Send rule. With a non-zero cipher id and a payload (P = FrameLength() - 28 > 0):
// encipher the payload in place; on success stamp byte 27 with the id and write C + 28
// into the length field (the cursor stays, so the frame still counts the plain length).
// Returns true when the payload was enciphered.
bool EncipherPacket(CNvPacket& packet, std::uint8_t cipherId, const SessionKey& key);
// Receive rule. Only when cipherId != 0 and equals byte 27, with a payload: id 1 is
// deciphered in place (P = the length field, bounded by the capacity, - 28); on success
// the length field becomes P + 28, the capacity shrinks to it and the tail is zeroed.
// Other ids stay as received. Returns true when the payload was deciphered.
bool DecipherPacket(CNvPacket& packet, std::uint8_t cipherId, const SessionKey& key);

// The cipher state of a connection (id and key), shared between the UI thread and the
// socket thread. Reset() whenever the connection is made or lost. It keeps one cipher
// context for its key (the key schedule computed once, not per packet), used under the
// same lock as the id and key.
class CipherState {
public:
    void Reset();
    void SetKey(const SessionKey& key);
    // Keeps the low 8 bits of a login reply's field 7 when it is greater than 0.
    void SetIdFromLoginReply(std::int32_t field7);
    void SetId(std::uint8_t id);
    std::uint8_t Id() const;
    SessionKey Key() const;
    // Applies the send / receive rule with a consistent (id, key) pair.
    bool Encipher(CNvPacket& packet) const;
    bool Decipher(CNvPacket& packet) const;

private:
    // The context keyed with key_, or null when the key cannot be set. Under mutex_.
    BlockCipherContext* KeyedContextLocked() const;

    mutable std::mutex mutex_;
    std::uint8_t id_ = 0;
    SessionKey key_{};
    mutable BlockCipherContext context_;
    mutable bool keyed_ = false;  // context_ holds key_
};

}  // namespace orvi
