#pragma once
// CNvPacket: one message of the messaging server. A byte buffer that starts with the
// 28-byte packet header and continues with typed fields (type, 16-bit length, value).
//
// Built packets (writable) have a capacity of 4096 bytes; fields are appended at the
// cursor and Finish() writes the length. Their storage grows with the fields (it starts
// small and is never zeroed as a whole): it always holds the cursor plus
// kPacketSpareBytes bytes, and those bytes after the cursor are zero, so a frame (which
// carries the packet and the 28 bytes after it) is byte for byte what a zeroed 4096-byte
// buffer would give. Bytes further on are not part of the packet and are not there to
// read. Received packets (read-only) wrap the bytes of one frame body, with
// kPacketSpareBytes zero bytes beyond them.
//
// Fields are read by position through an index of field offsets, built when a received
// packet is made (and again after a decipher in place) and kept up to date by AddField,
// so every read is constant time. A packet is read on one thread at a time.
//
// All integers are little-endian on the wire.
//
// Header layout:
//   0  int32   packet length, header included
//   4  uint16  command          (the 32-bit word at 4 = sub-code * 65536 + command)
//   6  uint16  sub-code         (1000 = SUB_ERROR)
//   8  uint16  zero
//   10 int32   in server notices: the sequence number of the user who caused it
//   14 13 x 0
//   27 uint8   cipher id (0 = plain payload)
// Field layout: uint8 type (2 = int32, 3 = UTF-8 text + NUL), uint16 length, value.
// A length of 0 ends the field run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace orvi {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire format is little-endian");

#pragma pack(push, 1)
struct _ST_PACKET_HEADER {
    std::int32_t length;         // packet length, header included
    std::uint16_t command;       // command code
    std::uint16_t subCode;       // sub-code
    std::uint16_t reserved8;     // zero
    std::int32_t actingUser;     // zero from clients; the acting user in server notices
    std::uint8_t reserved14[13]; // zero
    std::uint8_t cipherId;       // 0 = plain
};
#pragma pack(pop)
static_assert(sizeof(_ST_PACKET_HEADER) == 28, "packet header is 28 bytes");

inline constexpr int kPacketHeaderSize = 28;
inline constexpr int kPacketBufferSize = 4096;
// Zero bytes allocated beyond the capacity of every packet buffer.
inline constexpr int kPacketSpareBytes = 28;
// The last bytes of a built packet that fields never fill (room for the cipher's growth).
inline constexpr int kPacketCipherRoom = 16;
// Offsets inside the header.
inline constexpr int kPacketOffsetLength = 0;
inline constexpr int kPacketOffsetCommand = 4;
inline constexpr int kPacketOffsetSubCode = 6;
inline constexpr int kPacketOffsetActingUser = 10;
inline constexpr int kPacketOffsetCipherId = 27;

inline constexpr std::uint8_t FIELD_TYPE_INT = 2;
inline constexpr std::uint8_t FIELD_TYPE_STRING = 3;
// AddField refuses a value of this many bytes or more.
inline constexpr std::size_t kMaxFieldValue = 4095;
// AddString refuses texts whose UTF-16 or UTF-8 size with the terminator reaches this.
inline constexpr std::size_t kMaxStringBytes = 2048;
// GetString yields at most this many UTF-16 units (its 2048-unit buffer with the terminator).
inline constexpr std::size_t kMaxStringUnits = 2047;

// The 32-bit command word stored at offset 4.
constexpr std::uint32_t MakeCommandWord(std::uint16_t command, std::uint16_t subCode) {
    return (static_cast<std::uint32_t>(subCode) << 16) | command;
}

class CNvPacket {
public:
    // A new packet to build: capacity 4096, zeroed header, cursor after the header.
    CNvPacket();
    // A new packet to build with its command word already set.
    CNvPacket(std::uint16_t command, std::uint16_t subCode);
    // A received packet. buffer must come from AllocateBuffer(received) (or be at least
    // received + kPacketSpareBytes bytes, the spare ones zero) and hold the received
    // bytes; the packet owns it. Capacity = the length field at offset 0,
    // bounded by received (and 0 when the length field is negative).
    CNvPacket(std::unique_ptr<std::uint8_t[]> buffer, int received);
    virtual ~CNvPacket();
    CNvPacket(const CNvPacket&) = delete;
    CNvPacket& operator=(const CNvPacket&) = delete;

    // A zero-filled buffer of bytes + kPacketSpareBytes bytes.
    static std::unique_ptr<std::uint8_t[]> AllocateBuffer(std::size_t bytes);
    // A buffer of bytes + kPacketSpareBytes bytes of which only the spare ones are zeroed:
    // for a reader that fills the first bytes itself before the packet is made.
    static std::unique_ptr<std::uint8_t[]> AllocateReceiveBuffer(std::size_t bytes);
    // A received packet made from a copy of the bytes (tests, the development server).
    static std::unique_ptr<CNvPacket> FromBytes(const void* data, std::size_t size);

    // Appends one field. False (packet unchanged) when there is no buffer, the packet
    // is read-only, length >= 4095, or the field would reach into the last 16 bytes.
    bool AddField(std::uint8_t type, const void* value, std::size_t length);
    // Appends an int32 as a type-2 field of length 4.
    bool AddInt(std::int32_t value);
    // Appends a text (UTF-8; cut at its first NUL; invalid bytes become U+FFFD) as a
    // type-3 field with its terminator. False when its UTF-16 size with the terminator
    // (2 x units + 2) or its UTF-8 size with the terminator is 2048 bytes or more.
    bool AddString(std::string_view utf8);
    bool AddString(std::u16string_view utf16);
    bool AddString(const char* utf8) { return AddString(std::string_view(utf8 ? utf8 : "")); }
    bool AddString(const std::string& utf8) { return AddString(std::string_view(utf8)); }
    // Writes cursor - start into the length field. False without a buffer or read-only.
    bool Finish();

    // Field n (from 0): pointer to its value, with type and length; null when missing.
    const std::uint8_t* GetField(int n, std::uint8_t* type = nullptr, std::uint16_t* length = nullptr) const;
    // Field n as int32 when it exists, is type 2 and has length 4; otherwise -1.
    std::int32_t GetInt(int n) const;
    // Field n as text (UTF-8) when it exists and is type 3: its bytes up to the first
    // zero byte, at most kMaxStringUnits UTF-16 units (longer texts are cut at a
    // character boundary); otherwise the empty text.
    std::string GetString(int n) const;
    // The same text without a copy where the packet holds it as it is (valid UTF-8
    // within the limit): a view into the packet, valid while the packet lives and is not
    // changed. Otherwise the text is made in spare and the view shows spare.
    std::string_view GetStringView(int n, std::string& spare) const;
    std::u16string GetString16(int n) const;
    // Number of whole fields; 0 without a buffer.
    int GetFieldCount() const;

    // Header access.
    std::uint16_t Command() const;
    std::uint16_t SubCode() const;
    std::uint32_t CommandWord() const;
    void SetCommand(std::uint16_t command, std::uint16_t subCode);
    void SetCommandWord(std::uint32_t word);
    std::int32_t LengthField() const;
    void SetLengthField(std::int32_t length);
    std::int32_t ActingUser() const;  // header bytes 10-13
    void SetActingUser(std::int32_t user);
    std::uint8_t CipherId() const;    // header byte 27
    void SetCipherId(std::uint8_t id);

    // The packet length L a frame counts: cursor - start for a built packet, the length
    // field (bounded by 0 and the capacity) for a received one.
    int FrameLength() const;

    std::uint8_t* Start() { return start_; }
    const std::uint8_t* Start() const { return start_; }
    const std::uint8_t* Cursor() const { return cursor_; }
    int Capacity() const { return capacity_; }
    bool IsWritable() const { return writable_ != 0; }
    bool HasBuffer() const { return start_ != nullptr; }

    // After a successful decipher in place: the capacity becomes newCapacity (when it
    // is smaller) and the bytes from there to the old capacity are zeroed, so leftover
    // cipher bytes are never read as a field. The field index is built again.
    void ShrinkCapacity(int newCapacity);

private:
    // Offsets of the first fields are kept inline; a packet with more fields keeps the
    // rest on the heap.
    static constexpr int kInlineIndex = 48;
    // Storage of a new built packet, before it grows.
    static constexpr int kBuiltInitialBytes = 256;

    // Appends one field whose value is `value` (length bytes) followed, when nul is set,
    // by one zero byte (counted in the field's length). Checks as AddField.
    bool AppendField(std::uint8_t type, const void* value, std::size_t length, bool nul);
    // Makes the storage of a built packet hold at least bytes bytes (more than it has).
    void GrowTo(std::size_t bytes);
    // The field walk: records the offset of every whole field.
    void BuildIndex();
    void IndexAppend(std::uint32_t offset) {
        if (fieldCount_ < kInlineIndex)
            inlineIndex_[fieldCount_++] = offset;
        else
            IndexAppendMore(offset);
    }
    void IndexAppendMore(std::uint32_t offset);
    std::uint32_t FieldOffset(int n) const {
        return n < kInlineIndex ? inlineIndex_[n] : moreIndex_[static_cast<std::size_t>(n - kInlineIndex)];
    }

    int writable_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint8_t* start_ = nullptr;   // buffer_.get()
    std::uint8_t* cursor_ = nullptr;
    int capacity_ = 0;
    std::size_t storage_ = 0;         // bytes in buffer_ (built packets)
    int fieldCount_ = 0;
    std::uint32_t inlineIndex_[kInlineIndex];
    std::unique_ptr<std::uint32_t[]> moreIndex_;
    std::size_t moreIndexSize_ = 0;   // slots in moreIndex_
};

}  // namespace orvi
