#include "messenger/core/protocol/frame.h"

#include <cstring>

#include "shared/text_util.h"

namespace orvi {

namespace {

void Write32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

enum class Fill { kDone, kNoData, kTimedOut, kClosed };

// Reads exactly n bytes with the wait rule: a would-block before the first byte is
// "no data" only when allowNoData; every run of would-blocks ends at the 30th.
Fill ReadExactly(FrameSource& source, std::uint8_t* buf, std::size_t n, bool allowNoData) {
    std::size_t got = 0;
    int wouldBlocks = 0;
    while (got < n) {
        long r = source.Receive(buf + got, n - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
            wouldBlocks = 0;
            continue;
        }
        if (r == FrameSource::kWouldBlock) {
            if (got == 0 && allowNoData) return Fill::kNoData;
            ++wouldBlocks;
            if (wouldBlocks * kFrameWaitStepMs >= kFrameWaitLimit * kFrameWaitStepMs) {
                DebugPrint("SOCK_", "Recv Blocking Time-out(%dmSec)", kFrameWaitLimit * kFrameWaitStepMs);
                return Fill::kTimedOut;
            }
            if (!source.Wait(kFrameWaitStepMs)) return Fill::kTimedOut;
            continue;
        }
        return Fill::kClosed;  // closed by the peer, or a hard error
    }
    return Fill::kDone;
}

}  // namespace

int BuildFrame(const CNvPacket& packet, std::uint8_t* out, std::size_t outSize) {
    if (!packet.HasBuffer() || !out) return -1;
    int l = packet.FrameLength();
    std::size_t total = static_cast<std::size_t>(l) + kFrameHeaderSize + kFrameTrailer;
    if (total > outSize) return -1;
    Write32(out, kFrameMagic);
    Write32(out + 4, static_cast<std::uint32_t>(total));
    Write32(out + 8, kFrameVersion);
    Write32(out + 12, 0);
    // The packet and the 28 bytes after it: every packet buffer carries that many spare
    // bytes beyond its capacity, so this stays inside the allocation.
    std::memcpy(out + kFrameHeaderSize, packet.Start(), static_cast<std::size_t>(l) + kFrameTrailer);
    return static_cast<int>(total);
}

FrameResult ReadFrame(FrameSource& source, std::unique_ptr<CNvPacket>& out) {
    out.reset();
    std::uint8_t header[kFrameHeaderSize];
    switch (ReadExactly(source, header, sizeof header, true)) {
        case Fill::kDone: break;
        case Fill::kNoData: return FrameResult::kNoData;
        case Fill::kTimedOut: return FrameResult::kDropped;
        case Fill::kClosed: return FrameResult::kClosed;
    }
    // A wrong magic consumes the 16 bytes; no attempt is made to find the next frame.
    if (Read32(header) != kFrameMagic) return FrameResult::kIgnored;
    std::uint32_t frameLength = Read32(header + 4);
    if (frameLength > kMaxFrameLength) return FrameResult::kOversized;
    if (frameLength < static_cast<std::uint32_t>(kMinFrameLength)) {
        DebugPrint("SOCK_", "(nSB:%d)", static_cast<int>(frameLength));  // no packet in it
        return FrameResult::kDropped;
    }
    std::size_t body = frameLength - kFrameHeaderSize;
    auto buffer = CNvPacket::AllocateReceiveBuffer(body);
    switch (ReadExactly(source, buffer.get(), body, false)) {
        case Fill::kDone: break;
        case Fill::kNoData:
        case Fill::kTimedOut: return FrameResult::kDropped;
        case Fill::kClosed: return FrameResult::kClosed;
    }
    out = std::make_unique<CNvPacket>(std::move(buffer), static_cast<int>(body));
    return FrameResult::kPacket;
}

}  // namespace orvi
