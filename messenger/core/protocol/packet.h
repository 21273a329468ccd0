#pragma once
// CNvPacket: one message of the messaging server. A byte buffer that starts with the
// 28-byte packet header and continues with typed fields (type, 16-bit length, value).
//
// Built packets (writable) get a zeroed 4096-byte buffer; fields are appended at the
// cursor and Finish() writes the length. Received packets (read-only) wrap the bytes of
// one frame body. Every buffer carries kPacketSpareBytes zero bytes beyond its capacity,
// so that writing a frame (which copies the packet and the 28 bytes after it) never
// reads past the allocation.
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
    // A new packet to build: zeroed 4096-byte buffer, cursor after the header.
    CNvPacket();
    // A new packet to build with its command word already set.
    CNvPacket(std::uint16_t command, std::uint16_t subCode);
    // A received packet. buffer must come from AllocateBuffer(received) and hold the
    // received bytes; the packet owns it. Capacity = the length field at offset 0,
    // bounded by received (and 0 when the length field is negative).
    CNvPacket(std::unique_ptr<std::uint8_t[]> buffer, int received);
    virtual ~CNvPacket();
    CNvPacket(const CNvPacket&) = delete;
    CNvPacket& operator=(const CNvPacket&) = delete;

    // A zero-filled buffer of bytes + kPacketSpareBytes bytes.
    static std::unique_ptr<std::uint8_t[]> AllocateBuffer(std::size_t bytes);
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
    // cipher bytes are never read as a field.
    void ShrinkCapacity(int newCapacity);

private:
    int writable_ = 0;
    std::uint8_t* start_ = nullptr;
    std::uint8_t* cursor_ = nullptr;
    int capacity_ = 0;
    bool ownsBuffer_ = false;
};

}  // namespace orvi
