#pragma once
// Frames: how one packet travels on the TCP stream.
//
//   0  uint32  magic 0x5A455141 ("AQEZ" on the wire)
//   4  uint32  frame length = L + 44 (this header, the L packet bytes, 28 further bytes)
//   8  uint32  0x01000000 (bytes 00 00 00 01)
//   12 uint32  0
//   16 L + 28  the first L + 28 bytes of the packet buffer
//
// The reader takes its bytes from a FrameSource so that the same code runs on a
// non-blocking socket, in tests and under the fuzzer.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "messenger/core/protocol/packet.h"

namespace orvi {

#pragma pack(push, 1)
struct _ST_FRAME_HEADER {
    std::uint32_t magic;
    std::uint32_t length;
    std::uint32_t version;
    std::uint32_t reserved;
};
#pragma pack(pop)
static_assert(sizeof(_ST_FRAME_HEADER) == 16, "frame header is 16 bytes");

inline constexpr std::uint32_t kFrameMagic = 0x5A455141;
inline constexpr std::uint32_t kFrameVersion = 0x01000000;
inline constexpr int kFrameHeaderSize = 16;
// Bytes after the packet that the frame length counts and carries.
inline constexpr int kFrameTrailer = 28;
// Smallest frame that holds a packet header: 16 + 28.
inline constexpr int kMinFrameLength = 44;
// Largest frame length the reader accepts; a larger one closes the connection.
inline constexpr std::uint32_t kMaxFrameLength = 65536;
// Size of a socket's frame assembly buffer.
inline constexpr int kFrameBufferSize = 8272;
// Wait rule of the reader: sleeps of this many ms between would-block results; the
// read ends at the kFrameWaitLimit-th would-block in a row (counter x 100 >= 3000).
inline constexpr int kFrameWaitStepMs = 100;
inline constexpr int kFrameWaitLimit = 30;

// Writes the frame of the packet into out: header, then L + 28 bytes of the packet
// buffer. Returns the frame size (L + 44), or -1 when the packet has no buffer or the
// frame would not fit outSize.
int BuildFrame(const CNvPacket& packet, std::uint8_t* out, std::size_t outSize);

// Where the reader's bytes come from.
class FrameSource {
public:
    enum : long { kClosed = 0, kWouldBlock = -1, kError = -2 };
    virtual ~FrameSource() = default;
    // Reads up to n bytes: the count (> 0), kClosed when the peer closed the stream,
    // kWouldBlock when nothing is there now, kError on any other error.
    virtual long Receive(void* buf, std::size_t n) = 0;
    // Waits one step of the wait rule (up to ms; may return early when data arrives).
    // False ends the read at once (the owner is stopping).
    virtual bool Wait(int ms) = 0;
};

enum class FrameResult {
    kNoData,      // nothing was there to read
    kPacket,      // a packet was read (out holds it)
    kIgnored,     // 16 bytes with a wrong magic were consumed; no packet
    kDropped,     // the frame was dropped (too short, or its header or body did not complete
                  // within the wait): the stream is out of step; close the connection
    kOversized,   // the frame length exceeds kMaxFrameLength: nothing allocated; close the connection
    kClosed,      // the peer closed the stream or the read failed: close the connection
};

// Reads one frame (header and body; pieces are assembled with the wait rule).
FrameResult ReadFrame(FrameSource& source, std::unique_ptr<CNvPacket>& out);

}  // namespace orvi
