/*
 * Turns passwords into 16-byte keys and login fields, and enciphers packet payloads in place. Text
 * is first brought to NUL-free code page bytes, which feed both the key and the login field, so
 * the two ends must convert alike. The packet rules live in two templates that take the cipher
 * call as an argument: the free functions pass a one-off call with a given key, CipherState passes
 * its keyed context. CipherState guards id, key and context with one mutex, so a packet is never
 * handled with the id of one session and the key of another.
 */
#include "messenger/core/protocol/payload_cipher.h"

#include <algorithm>
#include <cstring>

#include "platform/block_cipher.h"
#include "platform/text.h"

namespace orvi {

namespace {

// The position of a character is its 6-bit value; Base64Value must stay the exact inverse of this
// order.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns 0 to 63, or -1 for anything else, "=" included, which the decoder takes as the end of
// the text.
int Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The text in the ANSI code page, up to its first NUL.
std::string AnsiBytes(std::string_view text) {
    auto nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::string cp = Utf8ToCp949(text);
    // Cut again after the conversion, so that size() counts just the bytes before a NUL in the
    // converted form too.
    auto cpNul = cp.find('\0');
    if (cpNul != std::string::npos) cp.resize(cpNul);
    return cp;
}

}  // namespace

// The limit counts bytes, not characters: with n = 16, a 5-byte text gives 5 bytes and 11 zeros,
// while a 20-byte text loses its last 4 and a two-byte character may be split at the end. A null
// key is accepted and also returns 1, so the result tells the caller nothing about whether a key
// was written.
int PrepareCipherKey(std::string_view text, std::size_t n, std::uint8_t* key) {
    if (!key) return 1;
    std::string cp = AnsiBytes(text);
    std::memset(key, 0, n);
    std::memcpy(key, cp.data(), std::min(n, cp.size()));
    return 1;
}

SessionKey MakeSessionKey(std::string_view password) {
    SessionKey key{};
    PrepareCipherKey(password, key.size(), key.data());
    return key;
}

int EncryptBlock(const std::uint8_t* key, const std::uint8_t* in, int length, std::uint8_t* out) {
    std::uint8_t iv[kCipherIvSize];
    // The vector is built afresh for each call, so no chaining state passes from one buffer to the
    // next and each can be deciphered on its own.
    BuildCipherIv(iv);
    return BlockEncrypt(key, kSessionKeySize, iv, in, length, out);
}

int DecryptBlock(const std::uint8_t* key, const std::uint8_t* in, int length, std::uint8_t* out) {
    std::uint8_t iv[kCipherIvSize];
    BuildCipherIv(iv);
    return BlockDecrypt(key, kSessionKeySize, iv, in, length, out);
}

std::string Base64Encode(const void* data, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::string out;
    if (!p || length == 0) return out;
    // Every started group of 3 bytes takes 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left: its 8 bits fill one character and 2 bits of the next. For 0x41, v is
    // 0x410000, the two indexes are 16 and 16, and the result is "QQ==".
    if (length - i == 1) {
        std::uint32_t v = p[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (length - i == 2) {
        std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string Base64EncodeText(const void* data, std::size_t length) {
    // The size is checked before any encoding, so a too long input yields an empty string, never a
    // cut one. Callers must treat empty output for non-empty input as failure.
    if ((length + 2) / 3 * 4 > kMaxStringUnits) return std::string();
    return Base64Encode(data, length);
}

// Four 6-bit values make three bytes; the casts drop the bits that belong to the neighbouring
// byte. "QUI=" gives 16, 20, 8 and stops at "=": (16 << 2) | (20 >> 4) = 65, then (20 << 4) | (8
// >> 2) = 322, cut to 66, so "AB".
std::size_t Base64Decode(std::string_view text, std::uint8_t* out, std::size_t outSize) {
    std::size_t written = 0;
    auto put = [&](std::uint8_t b) {
        // Bytes beyond outSize are dropped and not counted, so a full buffer and an exact fit
        // return the same number. A null out returns 0.
        if (written < outSize && out) out[written++] = b;
    };
    int group[4];
    int inGroup = 0;
    for (unsigned char c : text) {
        int v = Base64Value(c);
        if (v < 0) break;  // "=" or any character outside the alphabet ends the text
        group[inGroup++] = v;
        if (inGroup == 4) {
            put(static_cast<std::uint8_t>((group[0] << 2) | (group[1] >> 4)));
            put(static_cast<std::uint8_t>((group[1] << 4) | (group[2] >> 2)));
            put(static_cast<std::uint8_t>((group[2] << 6) | group[3]));
            inGroup = 0;
        }
    }
    if (inGroup >= 2) put(static_cast<std::uint8_t>((group[0] << 2) | (group[1] >> 4)));
    if (inGroup == 3) put(static_cast<std::uint8_t>((group[1] << 4) | (group[2] >> 2)));
    return written;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
    // The extra 3 bytes cover an unfinished last group: 7 characters reserve 6 bytes and yield 5.
    // The vector is then cut to the count really written.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    out.resize(Base64Decode(text, out.data(), out.size()));
    return out;
}

// The outputs are assigned after the cipher has succeeded, and either pointer may be null. The
// length limit applies to the converted bytes, not to the UTF-8 input.
bool MakeLoginPasswordField(std::string_view password, SessionKey* sessionKey, std::string* field) {
    std::string cp = AnsiBytes(password);
    if (cp.empty() || cp.size() > kMaxLoginPasswordBytes) return false;
    SessionKey key = MakeSessionKey(password);
    // Enciphering is done in place, so the buffer has the 16 spare bytes that EncryptBlock asks
    // for beyond its input.
    std::uint8_t buffer[kLoginPasswordBuffer + 16] = {};
    std::memcpy(buffer, cp.data(), cp.size());
    int c = EncryptBlock(key.data(), buffer, static_cast<int>(cp.size()), buffer);
    if (c <= 0) return false;
    if (sessionKey) *sessionKey = key;
    if (field) *field = Base64EncodeText(buffer, static_cast<std::size_t>(c));
    return true;
}

bool DecodeLoginPasswordField(std::string_view field, const SessionKey& key, std::string* password) {
    std::vector<std::uint8_t> bytes = Base64Decode(field);
    // Cipher text comes in whole 16-byte blocks. A field broken off by a foreign character decodes
    // to a shorter run, which is refused here unless it happens to end on a block boundary.
    if (bytes.empty() || bytes.size() % 16 != 0 || bytes.size() > kLoginPasswordBuffer) return false;
    int n = DecryptBlock(key.data(), bytes.data(), static_cast<int>(bytes.size()), bytes.data());
    if (n <= 0) return false;
    std::string plain(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n));
    auto nul = plain.find('\0');
    if (nul != std::string::npos) plain.resize(nul);
    if (password) *password = Cp949ToUtf8(plain);
    return true;
}

namespace {

// The send and receive rules over any cipher call: encrypt(payload, length) and
// decrypt(payload, length) work in place and return the output count (<= 0 on failure).
template <class Encrypt>
bool EncipherWith(CNvPacket& packet, std::uint8_t cipherId, Encrypt&& encrypt) {
    if (cipherId == 0 || !packet.HasBuffer()) return false;
    int p = packet.FrameLength() - kPacketHeaderSize;
    if (p <= 0) return false;
    // In place; the output (at most 16 bytes longer) stays within the room every packet
    // keeps after its fields.
    std::uint8_t* payload = packet.Start() + kPacketHeaderSize;
    // The header is changed only after the cipher succeeds, so a failed call leaves id and length
    // as they were. If 20 payload bytes become 32, the length field goes from 48 to 60.
    int c = encrypt(payload, p);
    if (c <= 0) return false;
    packet.SetCipherId(cipherId);
    packet.SetLengthField(c + kPacketHeaderSize);
    return true;
}

// The packet's own id must match the connection's, so a packet sent in plain is left alone. False
// therefore covers both "nothing to decipher" and a failed decipher; the caller cannot tell them
// apart by the result.
template <class Decrypt>
bool DecipherWith(CNvPacket& packet, std::uint8_t cipherId, Decrypt&& decrypt) {
    if (cipherId == 0 || !packet.HasBuffer() || packet.CipherId() != cipherId) return false;
    int p = packet.FrameLength() - kPacketHeaderSize;
    if (p <= 0) return false;
    if (cipherId != 1) return false;  // other ids are taken as they came
    std::uint8_t* payload = packet.Start() + kPacketHeaderSize;
    int plain = decrypt(payload, p);
    if (plain <= 0) return false;
    packet.SetLengthField(plain + kPacketHeaderSize);
    packet.ShrinkCapacity(plain + kPacketHeaderSize);
    return true;
}

}  // namespace

bool EncipherPacket(CNvPacket& packet, std::uint8_t cipherId, const SessionKey& key) {
    return EncipherWith(packet, cipherId,
                        [&](std::uint8_t* b, int n) { return EncryptBlock(key.data(), b, n, b); });
}

bool DecipherPacket(CNvPacket& packet, std::uint8_t cipherId, const SessionKey& key) {
    return DecipherWith(packet, cipherId,
                        [&](std::uint8_t* b, int n) { return DecryptBlock(key.data(), b, n, b); });
}

// Id 0 turns both packet rules off until a new id is set. Dropping keyed_ makes the context take
// the new key before its next use.
void CipherState::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    id_ = 0;
    key_.fill(0);
    keyed_ = false;
}

void CipherState::SetKey(const SessionKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    key_ = key;
    // Must go with every change of key_, or packets would go on being handled under the previous
    // key.
    keyed_ = false;
}

void CipherState::SetIdFromLoginReply(std::int32_t field7) {
    // The lock is left to SetId, because the mutex is not recursive. 257 stores 1, while 0 and
    // negative values keep the present id.
    if (field7 > 0) SetId(static_cast<std::uint8_t>(field7 & 0xff));
}

void CipherState::SetId(std::uint8_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    id_ = id;
}

std::uint8_t CipherState::Id() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return id_;
}

SessionKey CipherState::Key() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return key_;
}

// Keys the context on first use after a key change. A failed attempt leaves keyed_ false, so the
// next packet tries again. The caller must hold mutex_ for as long as it uses the returned
// pointer.
BlockCipherContext* CipherState::KeyedContextLocked() const {
    if (!keyed_) keyed_ = context_.SetKey(key_.data(), key_.size());
    return keyed_ ? &context_ : nullptr;
}

bool CipherState::Encipher(CNvPacket& packet) const {
    // Held through the whole cipher call, as the context is shared by both directions. Id() and
    // Key() lock the same mutex and must not be called from here.
    std::lock_guard<std::mutex> lock(mutex_);
    if (id_ == 0) return false;
    BlockCipherContext* ctx = KeyedContextLocked();
    if (!ctx) return false;
    std::uint8_t iv[kCipherIvSize];
    BuildCipherIv(iv);
    return EncipherWith(packet, id_, [&](std::uint8_t* b, int n) { return ctx->Encrypt(iv, b, n, b); });
}

bool CipherState::Decipher(CNvPacket& packet) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested before the context is keyed, so packets in plain cost no key setup.
    if (id_ == 0 || packet.CipherId() != id_) return false;
    BlockCipherContext* ctx = KeyedContextLocked();
    if (!ctx) return false;
    std::uint8_t iv[kCipherIvSize];
    BuildCipherIv(iv);
    return DecipherWith(packet, id_, [&](std::uint8_t* b, int n) { return ctx->Decrypt(iv, b, n, b); });
}

}  // namespace orvi
