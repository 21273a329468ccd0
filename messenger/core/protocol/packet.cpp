/*
 * Keeps one message as a single byte run, header first and fields after it, and reads or extends
 * it through offsets counted from the start. A packet is either built, where appends move a cursor
 * and may reallocate the storage, or received, where the bytes are fixed and a walk over them
 * finds the fields. Both ways fill the same offset index, which the positional getters rely on for
 * their bounds. While building, Finish must follow the last append, because appends leave the
 * length field alone. Without a buffer, getters return zero, null or their failure value and
 * setters do nothing.
 */
#include "messenger/core/protocol/packet.h"

#include <cstring>

#include "platform/text.h"

namespace orvi {

namespace {

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Assembled as unsigned so that a high top byte is not shifted into a sign bit; FF FF FF FF then
// converts to -1.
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

}  // namespace

std::unique_ptr<std::uint8_t[]> CNvPacket::AllocateBuffer(std::size_t bytes) {
    // The trailing parentheses zero the whole array; without them its contents would be
    // indeterminate.
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[bytes + kPacketSpareBytes]());
}

std::unique_ptr<std::uint8_t[]> CNvPacket::AllocateReceiveBuffer(std::size_t bytes) {
    // The first bytes stay indeterminate, so the caller has to fill all of them before a packet is
    // made, as the constructor reads the length and walks the fields at once.
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes + kPacketSpareBytes]);
    std::memset(buffer.get() + bytes, 0, kPacketSpareBytes);
    return buffer;
}

CNvPacket::CNvPacket() {
    storage_ = kBuiltInitialBytes;
    buffer_.reset(new std::uint8_t[storage_]);
    start_ = buffer_.get();
    // The header and the bytes a frame carries after the (empty) field run.
    std::memset(start_, 0, kPacketHeaderSize + kPacketSpareBytes);
    cursor_ = start_ + kPacketHeaderSize;
    // The capacity is the limit appends are checked against, not the allocated size: at this point
    // it is 4096 while storage_ is 256.
    capacity_ = kPacketBufferSize;
    writable_ = 1;
}

CNvPacket::CNvPacket(std::uint16_t command, std::uint16_t subCode) : CNvPacket() { SetCommand(command, subCode); }

CNvPacket::CNvPacket(std::unique_ptr<std::uint8_t[]> buffer, int received) {
    // Leaves start_ null, the state that the other methods test for.
    if (!buffer) return;
    buffer_ = std::move(buffer);
    start_ = buffer_.get();
    cursor_ = start_ + kPacketHeaderSize;
    writable_ = 0;
    if (received < 0) received = 0;
    // Four bytes can be read even when received is 0, thanks to the zeroed spare bytes. A length
    // field of 100 with 60 bytes received gives capacity 60; with 128 received it gives 100, so
    // the 28 bytes a frame carries after the packet are not walked as fields.
    std::int32_t length = Read32(start_);
    capacity_ = length < 0 ? 0 : (length > received ? received : length);
    BuildIndex();
}

CNvPacket::~CNvPacket() = default;

std::unique_ptr<CNvPacket> CNvPacket::FromBytes(const void* data, std::size_t size) {
    // The constructor takes an int, so a larger size is cut here rather than turning negative in
    // the cast.
    if (size > 0x7fffffff) size = 0x7fffffff;
    auto buffer = AllocateReceiveBuffer(size);
    if (size) std::memcpy(buffer.get(), data, size);
    return std::make_unique<CNvPacket>(std::move(buffer), static_cast<int>(size));
}

void CNvPacket::GrowTo(std::size_t bytes) {
    // Doubling keeps the number of copies low while many fields are added: a need of 328 bytes
    // takes 256 to 512. Growth from 4096 stops at 4124, the full capacity plus the spare bytes.
    std::size_t size = storage_ * 2;
    if (size < bytes) size = bytes;
    const std::size_t most = kPacketBufferSize + kPacketSpareBytes;
    if (size > most) size = most > bytes ? most : bytes;
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[size]);
    // Taken before the old buffer is released, since cursor_ points into it and has to be set
    // again from this offset.
    const std::size_t used = static_cast<std::size_t>(cursor_ - start_);
    // What a frame of the packet may carry: the fields and the zero bytes after them.
    std::memcpy(grown.get(), start_, used + kPacketSpareBytes);
    buffer_ = std::move(grown);
    start_ = buffer_.get();
    cursor_ = start_ + used;
    storage_ = size;
}

void CNvPacket::IndexAppendMore(std::uint32_t offset) {
    // Reached once the inline slots are full, so field 48 lands in slot 0. The heap array grows
    // 64, 128 and so on, and is kept for reuse when BuildIndex resets the count.
    const std::size_t slot = static_cast<std::size_t>(fieldCount_ - kInlineIndex);
    if (slot >= moreIndexSize_) {
        const std::size_t size = moreIndexSize_ ? moreIndexSize_ * 2 : 64;
        std::unique_ptr<std::uint32_t[]> grown(new std::uint32_t[size]);
        if (moreIndexSize_) std::memcpy(grown.get(), moreIndex_.get(), moreIndexSize_ * sizeof(std::uint32_t));
        moreIndex_ = std::move(grown);
        moreIndexSize_ = size;
    }
    moreIndex_[slot] = offset;
    ++fieldCount_;
}

void CNvPacket::BuildIndex() {
    fieldCount_ = 0;
    if (!start_) return;
    // Offsets rather than pointers, so that nothing is computed past the buffer.
    const int end = capacity_;
    // The smallest field takes 4 bytes, three of type and length and one of value, so a capacity
    // below 32 holds none.
    if (kPacketHeaderSize + 3 >= end) return;
    int p = kPacketHeaderSize;
    do {
        int len = Read16(start_ + p + 1);
        if (len == 0) break;
        // A field that runs past the end is left out together with everything after it. This is
        // what lets GetField hand out a value and its length with no further bounds check.
        if (p + 3 + len > end) break;
        IndexAppend(static_cast<std::uint32_t>(p));
        if (fieldCount_ > capacity_ / 3) break;
        // With len at least 1, each turn moves on by 4 bytes or more, so the walk ends. A field at
        // 28 with length 5 puts the next one at 36.
        p += 3 + len;
    } while (p + 3 < end);
}

// All checks come before the first write, so a refusal leaves the packet as it was. The value must
// not point into this packet's own buffer, because growing frees that buffer before the value is
// copied.
bool CNvPacket::AppendField(std::uint8_t type, const void* value, std::size_t length, bool nul) {
    if (!start_ || !writable_) return false;
    const std::size_t total = length + (nul ? 1 : 0);
    if (total >= kMaxFieldValue) return false;
    if (length > 0 && !value) return false;
    const std::ptrdiff_t used = cursor_ - start_;
    // Compared as signed numbers, since the right side can go below zero after ShrinkCapacity.
    // With capacity 4096 fields end at 4080 at the latest, so a first field can hold 4049 bytes,
    // terminator included.
    if (used + 3 + static_cast<std::ptrdiff_t>(total) > capacity_ - kPacketCipherRoom) return false;
    const std::size_t next = static_cast<std::size_t>(used) + 3 + total;
    if (next + kPacketSpareBytes > storage_) GrowTo(next + kPacketSpareBytes);
    cursor_[0] = type;
    Write16(cursor_ + 1, static_cast<std::uint16_t>(total));
    if (length) std::memcpy(cursor_ + 3, value, length);
    if (nul) cursor_[3 + length] = 0;
    // An offset stays right when the storage moves later; a pointer would not.
    IndexAppend(static_cast<std::uint32_t>(used));
    cursor_ += 3 + total;
    // The packet stays zero after its fields, as far as a frame carries it.
    std::memset(cursor_, 0, kPacketSpareBytes);
    return true;
}

bool CNvPacket::AddField(std::uint8_t type, const void* value, std::size_t length) {
    return AppendField(type, value, length, false);
}

bool CNvPacket::AddInt(std::int32_t value) {
    std::uint8_t bytes[4];
    Write32(bytes, static_cast<std::uint32_t>(value));
    return AppendField(FIELD_TYPE_INT, bytes, 4, false);
}

bool CNvPacket::AddString(std::string_view utf8) {
    // The text ends at its first NUL; the UTF-8 size with the terminator must stay below
    // 2048, and so must the UTF-16 size.
    const Utf8Scan scan = ScanUtf8Text(utf8.data(), utf8.size());
    if (scan.valid) {
        // Either limit can decide. For ASCII it is the UTF-16 size: 1022 characters give 2046 and
        // pass, 1023 give 2048 and fail. For three-byte characters it is the UTF-8 size: 682 give
        // 2047 with the terminator and pass, 683 fail.
        if (scan.size + 1 >= kMaxStringBytes || 2 * scan.units + 2 >= kMaxStringBytes) return false;
        return AppendField(FIELD_TYPE_STRING, utf8.data(), scan.size, true);
    }
    // Invalid bytes become U+FFFD (which may make the text longer).
    if (const void* nul = std::memchr(utf8.data(), 0, utf8.size()))
        utf8 = utf8.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - utf8.data()));
    if (utf8.size() + 1 >= kMaxStringBytes) return false;
    const std::string text = Utf16ToUtf8(Utf8ToUtf16(utf8));
    // Checked again after the conversion, because a single stray byte turns into the three bytes
    // of U+FFFD.
    if (text.size() + 1 >= kMaxStringBytes) return false;
    if (2 * Utf16Length(text) + 2 >= kMaxStringBytes) return false;
    return AppendField(FIELD_TYPE_STRING, text.data(), text.size(), true);
}

bool CNvPacket::AddString(std::u16string_view utf16) {
    auto nul = utf16.find(u'\0');
    if (nul != std::u16string_view::npos) utf16 = utf16.substr(0, nul);
    if (2 * utf16.size() + 2 >= kMaxStringBytes) return false;
    std::string text = Utf16ToUtf8(utf16);
    // A text within the UTF-16 limit can still be too long here: 1000 units of three-byte
    // characters make 3000 bytes.
    if (text.size() + 1 >= kMaxStringBytes) return false;
    return AppendField(FIELD_TYPE_STRING, text.data(), text.size(), true);
}

// May be called again, and must be after further appends. A receiver takes its capacity from this
// field, so a length left at 0 would make it see no fields.
bool CNvPacket::Finish() {
    if (!start_ || !writable_) return false;
    Write32(start_, static_cast<std::uint32_t>(cursor_ - start_));
    return true;
}

const std::uint8_t* CNvPacket::GetField(int n, std::uint8_t* type, std::uint16_t* length) const {
    // The returned pointer goes stale when a later append makes the storage grow.
    if (!start_ || n < 0 || n >= fieldCount_) return nullptr;
    const std::uint32_t p = FieldOffset(n);
    if (type) *type = start_[p];
    if (length) *length = Read16(start_ + p + 1);
    return start_ + p + 3;
}

int CNvPacket::GetFieldCount() const { return start_ ? fieldCount_ : 0; }

std::int32_t CNvPacket::GetInt(int n) const {
    std::uint8_t type = 0;
    std::uint16_t length = 0;
    const std::uint8_t* v = GetField(n, &type, &length);
    // A stored -1 gives the same result as a missing or mistyped field; GetField tells them apart.
    if (!v || type != FIELD_TYPE_INT || length != 4) return -1;
    return Read32(v);
}

std::string_view CNvPacket::GetStringView(int n, std::string& spare) const {
    std::uint8_t type = 0;
    std::uint16_t length = 0;
    const std::uint8_t* v = GetField(n, &type, &length);
    if (!v || type != FIELD_TYPE_STRING) return std::string_view();
    const char* text = reinterpret_cast<const char*>(v);
    // Within the 2047 units of the other side's buffer: a valid text that fits is taken
    // as it is; anything else is measured and cut at a character boundary.
    const Utf8Scan scan = ScanUtf8Text(text, length);
    // The scan can report a valid text that is still over the unit limit; that one is only cut
    // below, while invalid bytes are first replaced and then measured, since the replacement
    // changes the count.
    if (scan.valid && scan.units <= kMaxStringUnits) return std::string_view(text, scan.size);
    const void* nul = std::memchr(v, 0, length);
    const std::string_view bytes(text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : length);
    if (scan.valid) {
        spare = TruncateUtf16(bytes, kMaxStringUnits);
    } else {
        spare = Utf16ToUtf8(Utf8ToUtf16(bytes));
        if (Utf16Length(spare) > kMaxStringUnits) spare = TruncateUtf16(spare, kMaxStringUnits);
    }
    return spare;
}

std::string CNvPacket::GetString(int n) const {
    std::string spare;
    const std::string_view text = GetStringView(n, spare);
    // Equal pointers mean the text was made in spare, which can be returned without another copy.
    // For a missing field the view is null and gives an empty string.
    if (text.data() == spare.data()) return spare;
    return std::string(text);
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
// Changes only the stored number: the capacity and the index stay, and a later Finish overwrites
// it.
void CNvPacket::SetLengthField(std::int32_t length) {
    if (start_) Write32(start_, static_cast<std::uint32_t>(length));
}
// Offset 10 is not a multiple of four; reading byte by byte avoids an unaligned access.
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
    // The cursor gives the right size even before Finish has written the length field.
    if (writable_) return static_cast<int>(cursor_ - start_);
    std::int32_t length = LengthField();
    if (length < 0) return 0;
    return length > capacity_ ? capacity_ : length;
}

// The cursor and the length field are not touched. For a received packet FrameLength still
// follows, as it is bounded by the new capacity. A negative or larger newCapacity changes no
// bytes, but the index is rebuilt all the same.
void CNvPacket::ShrinkCapacity(int newCapacity) {
    if (!start_) return;
    if (newCapacity >= 0 && newCapacity < capacity_) {
        // A built packet holds only what its fields and their zero tail need.
        std::size_t end = static_cast<std::size_t>(capacity_);
        // Zeroing up to the capacity could run past the allocation: with 256 bytes of storage and
        // newCapacity 200, only bytes 200 to 255 are cleared.
        if (writable_ && end > storage_) end = storage_;
        if (static_cast<std::size_t>(newCapacity) < end)
            std::memset(start_ + newCapacity, 0, end - static_cast<std::size_t>(newCapacity));
        capacity_ = newCapacity;
    }
    // The payload was rewritten in place: its fields are found afresh.
    BuildIndex();
}

}  // namespace orvi
