#include "messenger/core/protocol/packet.h"

#include <cstring>

#include "platform/text.h"

namespace orvi {

namespace {

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::int32_t Read32(const std::uint8_t* p) {
    std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}

void Write16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Write32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A text cut at its first NUL, with invalid bytes replaced.
std::string CleanText(std::string_view utf8) {
    auto nul = utf8.find('\0');
    if (nul != std::string_view::npos) utf8 = utf8.substr(0, nul);
    if (IsValidUtf8(utf8)) return std::string(utf8);
    return Utf16ToUtf8(Utf8ToUtf16(utf8));
}

}  // namespace

std::unique_ptr<std::uint8_t[]> CNvPacket::AllocateBuffer(std::size_t bytes) {
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[bytes + kPacketSpareBytes]());
}

CNvPacket::CNvPacket() {
    start_ = AllocateBuffer(kPacketBufferSize).release();
    cursor_ = start_ + kPacketHeaderSize;
    capacity_ = kPacketBufferSize;
    writable_ = 1;
    ownsBuffer_ = true;
}

CNvPacket::CNvPacket(std::uint16_t command, std::uint16_t subCode) : CNvPacket() { SetCommand(command, subCode); }

CNvPacket::CNvPacket(std::unique_ptr<std::uint8_t[]> buffer, int received) {
    if (!buffer) return;
    start_ = buffer.release();
    cursor_ = start_ + kPacketHeaderSize;
    writable_ = 0;
    ownsBuffer_ = true;
    if (received < 0) received = 0;
    std::int32_t length = Read32(start_);
    capacity_ = length < 0 ? 0 : (length > received ? received : length);
}

CNvPacket::~CNvPacket() {
    if (ownsBuffer_) delete[] start_;
}

std::unique_ptr<CNvPacket> CNvPacket::FromBytes(const void* data, std::size_t size) {
    if (size > 0x7fffffff) size = 0x7fffffff;
    auto buffer = AllocateBuffer(size);
    if (size) std::memcpy(buffer.get(), data, size);
    return std::make_unique<CNvPacket>(std::move(buffer), static_cast<int>(size));
}

bool CNvPacket::AddField(std::uint8_t type, const void* value, std::size_t length) {
    if (!start_ || !writable_) return false;
    if (length >= kMaxFieldValue) return false;
    if (length > 0 && !value) return false;
    std::ptrdiff_t used = cursor_ - start_;
    if (used + 3 + static_cast<std::ptrdiff_t>(length) > capacity_ - kPacketCipherRoom) return false;
    cursor_[0] = type;
    Write16(cursor_ + 1, static_cast<std::uint16_t>(length));
    if (length) std::memcpy(cursor_ + 3, value, length);
    cursor_ += 3 + length;
    return true;
}

bool CNvPacket::AddInt(std::int32_t value) {
    std::uint8_t bytes[4];
    Write32(bytes, static_cast<std::uint32_t>(value));
    return AddField(FIELD_TYPE_INT, bytes, 4);
}

bool CNvPacket::AddString(std::string_view utf8) {
    std::string text = CleanText(utf8);
    if (2 * Utf16Length(text) + 2 >= kMaxStringBytes) return false;
    if (text.size() + 1 >= kMaxStringBytes) return false;
    return AddField(FIELD_TYPE_STRING, text.c_str(), text.size() + 1);  // terminator included
}

bool CNvPacket::AddString(std::u16string_view utf16) {
    auto nul = utf16.find(u'\0');
    if (nul != std::u16string_view::npos) utf16 = utf16.substr(0, nul);
    if (2 * utf16.size() + 2 >= kMaxStringBytes) return false;
    std::string text = Utf16ToUtf8(utf16);
    if (text.size() + 1 >= kMaxStringBytes) return false;
    return AddField(FIELD_TYPE_STRING, text.c_str(), text.size() + 1);
}

bool CNvPacket::Finish() {
    if (!start_ || !writable_) return false;
    Write32(start_, static_cast<std::uint32_t>(cursor_ - start_));
    return true;
}

const std::uint8_t* CNvPacket::GetField(int n, std::uint8_t* type, std::uint16_t* length) const {
    if (!start_ || n < 0) return nullptr;
    // Offsets rather than pointers, so that nothing is computed past the buffer.
    const int end = capacity_;
    if (kPacketHeaderSize + 3 >= end) return nullptr;
    int p = kPacketHeaderSize;
    int count = 0;
    do {
        std::uint8_t t = start_[p];
        int len = Read16(start_ + p + 1);
        if (len == 0) break;
        if (p + 3 + len > end) break;
        if (count == n) {
            if (type) *type = t;
            if (length) *length = static_cast<std::uint16_t>(len);
            return start_ + p + 3;
        }
        ++count;
        if (count > capacity_ / 3) break;
        p += 3 + len;
    } while (p + 3 < end);
    return nullptr;
}

int CNvPacket::GetFieldCount() const {
    if (!start_) return 0;
    const int end = capacity_;
    if (kPacketHeaderSize + 3 >= end) return 0;
    int p = kPacketHeaderSize;
    int count = 0;
    do {
        int len = Read16(start_ + p + 1);
        if (len == 0) break;
        if (p + 3 + len > end) break;
        ++count;
        if (count > capacity_ / 3) break;
        p += 3 + len;
    } while (p + 3 < end);
    return count;
}

std::int32_t CNvPacket::GetInt(int n) const {
    std::uint8_t type = 0;
    std::uint16_t length = 0;
    const std::uint8_t* v = GetField(n, &type, &length);
    if (!v || type != FIELD_TYPE_INT || length != 4) return -1;
    return Read32(v);
}

std::string CNvPacket::GetString(int n) const {
    std::uint8_t type = 0;
    std::uint16_t length = 0;
    const std::uint8_t* v = GetField(n, &type, &length);
    if (!v || type != FIELD_TYPE_STRING) return std::string();
    const void* nul = std::memchr(v, 0, length);
    std::size_t size = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - v) : length;
    std::string_view bytes(reinterpret_cast<const char*>(v), size);
    // Within the 2047 units of the other side's buffer: a valid text of at most 2047
    // bytes always fits; anything else is measured and cut at a character boundary.
    if (size <= kMaxStringUnits && IsValidUtf8(bytes)) return std::string(bytes);
    std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Utf16ToUtf8(Utf8ToUtf16(bytes));
    if (Utf16Length(text) > kMaxStringUnits) text = TruncateUtf16(text, kMaxStringUnits);
    return text;
}

std::u16string CNvPacket::GetString16(int n) const { return Utf8ToUtf16(GetString(n)); }

std::uint16_t CNvPacket::Command() const { return start_ ? Read16(start_ + kPacketOffsetCommand) : 0; }
std::uint16_t CNvPacket::SubCode() const { return start_ ? Read16(start_ + kPacketOffsetSubCode) : 0; }
std::uint32_t CNvPacket::CommandWord() const {
    return start_ ? static_cast<std::uint32_t>(Read32(start_ + kPacketOffsetCommand)) : 0;
}

void CNvPacket::SetCommand(std::uint16_t command, std::uint16_t subCode) {
    SetCommandWord(MakeCommandWord(command, subCode));
}

void CNvPacket::SetCommandWord(std::uint32_t word) {
    if (start_) Write32(start_ + kPacketOffsetCommand, word);
}

std::int32_t CNvPacket::LengthField() const { return start_ ? Read32(start_) : 0; }
void CNvPacket::SetLengthField(std::int32_t length) {
    if (start_) Write32(start_, static_cast<std::uint32_t>(length));
}
std::int32_t CNvPacket::ActingUser() const { return start_ ? Read32(start_ + kPacketOffsetActingUser) : 0; }
void CNvPacket::SetActingUser(std::int32_t user) {
    if (start_) Write32(start_ + kPacketOffsetActingUser, static_cast<std::uint32_t>(user));
}
std::uint8_t CNvPacket::CipherId() const { return start_ ? start_[kPacketOffsetCipherId] : 0; }
void CNvPacket::SetCipherId(std::uint8_t id) {
    if (start_) start_[kPacketOffsetCipherId] = id;
}

int CNvPacket::FrameLength() const {
    if (!start_) return 0;
    if (writable_) return static_cast<int>(cursor_ - start_);
    std::int32_t length = LengthField();
    if (length < 0) return 0;
    return length > capacity_ ? capacity_ : length;
}

void CNvPacket::ShrinkCapacity(int newCapacity) {
    if (!start_ || newCapacity < 0 || newCapacity >= capacity_) return;
    std::memset(start_ + newCapacity, 0, static_cast<std::size_t>(capacity_ - newCapacity));
    capacity_ = newCapacity;
}

}  // namespace orvi
