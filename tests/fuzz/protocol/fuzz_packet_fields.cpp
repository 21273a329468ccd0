// The field walk and the readers of a received packet with arbitrary bytes, before and
// after the receive rule of the payload cipher.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/core/protocol/payload_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto packet = orvi::CNvPacket::FromBytes(data, size);
    auto walk = [](const orvi::CNvPacket& p) {
        int n = p.GetFieldCount();
        for (int i = 0; i <= n; ++i) {
            std::uint8_t type = 0;
            std::uint16_t length = 0;
            const std::uint8_t* v = p.GetField(i, &type, &length);
            if (v) {
                // Every byte of a field lies within the capacity.
                volatile std::uint8_t last = length ? v[length - 1] : 0;
                (void)last;
            }
            (void)p.GetInt(i);
            (void)p.GetString16(i);
        }
        (void)orvi::ReadServerRefusal(p);
    };
    walk(*packet);
    if (orvi::DecipherPacket(*packet, packet->CipherId() ? packet->CipherId() : 1, orvi::MakeSessionKey("fuzz")))
        walk(*packet);
    // The Base64 reader on the same bytes as text.
    (void)orvi::Base64Decode(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
