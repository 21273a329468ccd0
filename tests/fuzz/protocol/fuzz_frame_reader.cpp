// The frame reader on an arbitrary stream, cut into arbitrary pieces with would-block
// results between them. Input: one control byte (piece size pattern), then the stream.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "messenger/core/protocol/frame.h"
#include "messenger/core/protocol/payload_cipher.h"

namespace {

class FuzzSource : public orvi::FrameSource {
public:
    FuzzSource(const std::uint8_t* data, std::size_t size, std::uint8_t control)
        : data_(data), size_(size), control_(control) {}
    long Receive(void* buf, std::size_t n) override {
        if (pos_ >= size_) return kClosed;
        // Every other call of a piece boundary would block, when the control bit says so.
        if ((control_ & 0x80) && (calls_++ & 1)) return kWouldBlock;
        std::size_t piece = (control_ & 0x7f) + 1;
        std::size_t k = n < piece ? n : piece;
        if (k > size_ - pos_) k = size_ - pos_;
        std::memcpy(buf, data_ + pos_, k);
        pos_ += k;
        return static_cast<long>(k);
    }
    bool Wait(int) override { return true; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint8_t control_;
    std::size_t pos_ = 0;
    unsigned calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    FuzzSource source(data + 1, size - 1, data[0]);
    const orvi::SessionKey key = orvi::MakeSessionKey("fuzz");
    for (int frames = 0; frames < 64; ++frames) {
        std::unique_ptr<orvi::CNvPacket> packet;
        orvi::FrameResult r = orvi::ReadFrame(source, packet);
        if (r == orvi::FrameResult::kClosed || r == orvi::FrameResult::kOversized) break;
        if (r != orvi::FrameResult::kPacket) continue;
        orvi::DecipherPacket(*packet, 1, key);
        int n = packet->GetFieldCount();
        for (int i = 0; i <= n; ++i) {
            (void)packet->GetInt(i);
            (void)packet->GetString(i);
        }
        // A received packet framed again stays within its buffer.
        std::uint8_t out[orvi::kFrameBufferSize];
        (void)orvi::BuildFrame(*packet, out, sizeof out);
    }
    return 0;
}
