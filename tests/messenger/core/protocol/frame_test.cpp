// Frames: the writer's bytes and the reader's rules (pieces, waits, bad headers).

#include "messenger/core/protocol/frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "messenger/core/protocol/commands.h"

namespace orvi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first whatever the host's byte order: 72 becomes 48 00 00 00 in hex.
Bytes Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "AQEZ", length, 00 00 00 01, 0.
Bytes FrameHeader(std::uint32_t length) {
    // The length counts the whole frame, these 16 bytes included. The third word is spelled out as
    // bytes because Le32(1) would put the 1 at the other end.
    return Cat({Bytes{'A', 'Q', 'E', 'Z'}, Le32(length), Bytes{0, 0, 0, 1}, Bytes{0, 0, 0, 0}});
}

// A frame is a 16-byte header, the packet and 28 zero bytes, so a bare 28-byte packet gives 16 +
// 28 + 28 = 72.
TEST(FrameWriter, EmptyPacketIsA72ByteFrame) {
    CNvPacket p(1000, 1);  // CMD_HELLO 1
    p.Finish();
    // Left uninitialised, so the zero tail compared below has to be written by BuildFrame.
    std::uint8_t out[kFrameBufferSize];
    ASSERT_EQ(BuildFrame(p, out, sizeof out), 72);
    // Length 28, then command 1000 (0x03e8) and sub-code 1, two bytes each with the low byte
    // first, then 20 zero bytes to fill the 28-byte header.
    Bytes packetHeader = Cat({Le32(28), Bytes{0xe8, 0x03, 0x01, 0x00}, Bytes(20, 0)});
    Bytes want = Cat({FrameHeader(72), packetHeader, Bytes(28, 0)});
    EXPECT_EQ(Bytes(out, out + 72), want);
}

TEST(FrameWriter, PacketEndingAtByte100) {
    CNvPacket p(20, 11);
    std::string text(68, 'z');  // 28 + 3 + 69 = 100
    ASSERT_TRUE(p.AddString(text));
    p.Finish();
    std::uint8_t out[kFrameBufferSize];
    // 16 + 100 + 28. The tail has the same size as for the empty packet, so the frame is not
    // padded to a fixed block size.
    ASSERT_EQ(BuildFrame(p, out, sizeof out), 144);
    EXPECT_EQ(Bytes(out, out + 16), FrameHeader(144));
    EXPECT_EQ(std::memcmp(out + 16, p.Start(), 100), 0);
    EXPECT_EQ(Bytes(out + 116, out + 144), Bytes(28, 0));
    // Too small an output buffer is refused.
    EXPECT_EQ(BuildFrame(p, out, 143), -1);
}

TEST(FrameWriter, LargestBuiltPacketFitsTheFrameBuffer) {
    CNvPacket p;
    // 4049 is the largest payload AddField takes: 28 + 3 + 4049 = 4080, the fill limit of a built
    // packet. The frame adds 44 bytes, so kFrameBufferSize must be at least 4124.
    std::vector<std::uint8_t> v(4049, 1);
    ASSERT_TRUE(p.AddField(3, v.data(), v.size()));
    p.Finish();
    std::uint8_t out[kFrameBufferSize];
    EXPECT_EQ(BuildFrame(p, out, sizeof out), 4080 + 44);
}

// A scripted stream: data pieces, would-block results and the end.
class ScriptSource : public FrameSource {
public:
    // One scripted event. Receive serves at most one step per call, so the piece boundaries a test
    // sets are the ones the reader sees.
    struct Step {
        enum Kind { kData, kBlock, kClose, kError } kind;
        Bytes data;
    };
    void Data(const Bytes& b) { steps.push_back({Step::kData, b}); }
    // Queues n separate would-block results, which the reader counts as a run if no data comes
    // between them.
    void Block(int n = 1) {
        for (int i = 0; i < n; ++i) steps.push_back({Step::kBlock, {}});
    }
    void CloseStream() { steps.push_back({Step::kClose, {}}); }
    void Error() { steps.push_back({Step::kError, {}}); }

    long Receive(void* buf, std::size_t n) override {
        ++receives;
        if (steps.empty()) return kWouldBlock;  // nothing more ever comes
        Step& s = steps.front();
        switch (s.kind) {
            case Step::kBlock: steps.pop_front(); return kWouldBlock;
            // The step stays in the queue, so a closed stream keeps reporting closed. An error
            // below is reported once and then removed.
            case Step::kClose: return kClosed;
            case Step::kError: steps.pop_front(); return kError;
            case Step::kData: {
                // Hands out no more than the caller asked for and leaves the rest of the piece at
                // the front. A 16-byte header read from a 79-byte piece leaves 63 bytes for the
                // body.
                std::size_t k = std::min(n, s.data.size());
                std::memcpy(buf, s.data.data(), k);
                // Tests compare this total with the frame size to prove that the reader takes no
                // byte beyond what it should.
                consumed += k;
                s.data.erase(s.data.begin(), s.data.begin() + static_cast<long>(k));
                // Popping destroys the step that s refers to, so nothing after this may touch s;
                // the return value is held in k.
                if (s.data.empty()) steps.pop_front();
                return static_cast<long>(k);
            }
        }
        return kError;
    }
    // Returns at once without sleeping, so 29 waits cost no real time. True tells the reader to go
    // on; the check pins the 100 ms it asks for.
    bool Wait(int ms) override {
        EXPECT_EQ(ms, 100);
        ++waits;
        return true;
    }

    std::deque<Step> steps;
    int waits = 0;
    int receives = 0;
    std::size_t consumed = 0;
};

// Returns the complete frame, not only the packet. With one int the packet is 28 + 7 = 35 bytes
// and the frame 16 + 35 + 28 = 79.
Bytes PacketBytes(std::uint16_t cmd, std::uint16_t sub, int value) {
    CNvPacket p(cmd, sub);
    p.AddInt(value);
    p.Finish();
    std::uint8_t out[kFrameBufferSize];
    int n = BuildFrame(p, out, sizeof out);
    return Bytes(out, out + n);
}

TEST(FrameReader, WholeFrame) {
    ScriptSource s;
    s.Data(PacketBytes(CMD_CHAT, SUB_CHAT_NEW, 77));
    std::unique_ptr<CNvPacket> p;
    ASSERT_EQ(ReadFrame(s, p), FrameResult::kPacket);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->IsWritable());
    EXPECT_EQ(p->Command(), CMD_CHAT);
    EXPECT_EQ(p->SubCode(), SUB_CHAT_NEW);
    EXPECT_EQ(p->GetInt(0), 77);
    EXPECT_EQ(p->Capacity(), 35);  // the length field, within the 63 body bytes
    EXPECT_EQ(s.waits, 0);
}

// A would-block before the first header byte means kNoData without a wait. Once a byte has
// arrived, the reader waits after each would-block and gives up at the 30th in a row. The cut
// points are offsets in the 79-byte frame, whose body starts at 16.
TEST(FrameReader, PiecesAndWaits) {
    const Bytes frame = PacketBytes(CMD_PRESENCE, SUB_PRESENCE_CHANGED, 5);  // 79 bytes
    struct Case {
        const char* what;
        std::function<void(ScriptSource&)> script;
        FrameResult result;
        int waits;
    } cases[] = {
        {"nothing there", [](ScriptSource&) {}, FrameResult::kNoData, 0},
        {"header in three pieces",
         [&](ScriptSource& s) {
             // The header arrives as 5 + 7 + 4 bytes. The last piece also carries the body, so the
             // reader must take only 4 bytes of it for the header.
             s.Data(Bytes(frame.begin(), frame.begin() + 5));
             s.Block(2);
             s.Data(Bytes(frame.begin() + 5, frame.begin() + 12));
             s.Block();
             s.Data(Bytes(frame.begin() + 12, frame.end()));
         },
         FrameResult::kPacket, 3},
        {"body in two parts (two waits between)",
         [&](ScriptSource& s) {
             s.Data(Bytes(frame.begin(), frame.begin() + 40));
             s.Block(2);
             s.Data(Bytes(frame.begin() + 40, frame.end()));
         },
         FrameResult::kPacket, 2},
        {"before the first body byte the wait rule holds too",
         [&](ScriptSource& s) {
             // The cut falls exactly between header and body. With the header already consumed,
             // returning kNoData here would lose the frame, so the reader keeps waiting.
             s.Data(Bytes(frame.begin(), frame.begin() + 16));
             s.Block(5);
             s.Data(Bytes(frame.begin() + 16, frame.end()));
         },
         FrameResult::kPacket, 5},
        {"29 would-blocks in a row still complete",
         [&](ScriptSource& s) {
             s.Data(Bytes(frame.begin(), frame.begin() + 30));
             s.Block(29);
             s.Data(Bytes(frame.begin() + 30, frame.end()));
         },
         FrameResult::kPacket, 29},
        {"the 30th would-block in a row drops the body",
         [&](ScriptSource& s) {
             s.Data(Bytes(frame.begin(), frame.begin() + 30));
             // The 30th would-block ends the read before another wait, hence 29 waits and not 30.
             // The data queued behind it is left unread.
             s.Block(30);
             s.Data(Bytes(frame.begin() + 30, frame.end()));
         },
         FrameResult::kDropped, 29},
        {"the counter restarts after each piece",
         [&](ScriptSource& s) {
             s.Data(Bytes(frame.begin(), frame.begin() + 30));
             // 40 would-blocks in total, but the 20 bytes between them restart the count, so
             // neither run of 20 reaches 30.
             s.Block(20);
             s.Data(Bytes(frame.begin() + 30, frame.begin() + 50));
             s.Block(20);
             s.Data(Bytes(frame.begin() + 50, frame.end()));
         },
         FrameResult::kPacket, 40},
        {"a header that never completes",
         [&](ScriptSource& s) { s.Data(Bytes(frame.begin(), frame.begin() + 10)); }, FrameResult::kDropped, 29},
        {"closed inside the body",
         [&](ScriptSource& s) {
             s.Data(Bytes(frame.begin(), frame.begin() + 30));
             s.CloseStream();
         },
         FrameResult::kClosed, 0},
        {"closed before anything", [](ScriptSource& s) { s.CloseStream(); }, FrameResult::kClosed, 0},
        {"an error inside the body",
         [&](ScriptSource& s) {
             s.Data(Bytes(frame.begin(), frame.begin() + 30));
             // An error gives the same result as a close, and neither is followed by a wait.
             s.Error();
         },
         FrameResult::kClosed, 0},
    };
    for (const auto& c : cases) {
        // A fresh source for each case, so counters and leftover steps do not carry over.
        ScriptSource s;
        c.script(s);
        std::unique_ptr<CNvPacket> p;
        EXPECT_EQ(ReadFrame(s, p), c.result) << c.what;
        EXPECT_EQ(s.waits, c.waits) << c.what;
        // The packet pointer is set exactly when the result is kPacket; other results leave it
        // null.
        EXPECT_EQ(p != nullptr, c.result == FrameResult::kPacket) << c.what;
        if (p) {
            EXPECT_EQ(p->GetInt(0), 5) << c.what;
        }
    }
}

TEST(FrameReader, WrongMagicConsumesExactly16Bytes) {
    ScriptSource s;
    // Only the first letter is wrong; the length of 72 looks valid. The reader must not act on it,
    // since skipping a 56-byte body would eat into the real frame that follows.
    Bytes junk = {'X', 'Q', 'E', 'Z', 72, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    s.Data(Cat({junk, PacketBytes(CMD_BUDDY, SUB_BUDDY_ADDED, 1)}));
    std::unique_ptr<CNvPacket> p;
    EXPECT_EQ(ReadFrame(s, p), FrameResult::kIgnored);
    EXPECT_FALSE(p);
    EXPECT_EQ(s.consumed, 16u);
    // The next frame follows at once.
    EXPECT_EQ(ReadFrame(s, p), FrameResult::kPacket);
    EXPECT_EQ(p->Command(), 4);
}

// The accepted range is 44 to 65536, where 44 is the frame header plus a bare packet header.
// 0xffffffff must count as too large: read as a signed number it would be -1 and look too small.
TEST(FrameReader, FrameLengths) {
    struct Case {
        std::uint32_t length;
        FrameResult result;
    } cases[] = {
        {0, FrameResult::kDropped},      {16, FrameResult::kDropped},       {43, FrameResult::kDropped},
        {65537, FrameResult::kOversized}, {0xffffffffu, FrameResult::kOversized},
    };
    for (const auto& c : cases) {
        ScriptSource s;
        // The 100 extra bytes are there to be left alone; without them, reading on would not show
        // in consumed.
        s.Data(Cat({FrameHeader(c.length), Bytes(100, 0)}));
        std::unique_ptr<CNvPacket> p;
        EXPECT_EQ(ReadFrame(s, p), c.result) << c.length;
        // Nothing of a refused frame's body is read.
        EXPECT_EQ(s.consumed, 16u) << c.length;
    }
    // 44 (a bare packet header) and 65536 are accepted.
    for (std::uint32_t length : {44u, 65536u}) {
        ScriptSource s;
        // The body is length - 16 bytes: 4 for the packet length and length - 20 zeros, so 4 + 24
        // = 28 for a frame of 44.
        s.Data(Cat({FrameHeader(length), Le32(28), Bytes(length - 20, 0)}));
        std::unique_ptr<CNvPacket> p;
        EXPECT_EQ(ReadFrame(s, p), FrameResult::kPacket) << length;
        // The whole frame is consumed although the packet claims only 28 bytes of it, so the next
        // read starts at a frame boundary.
        EXPECT_EQ(s.consumed, length) << length;
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Capacity(), 28);
    }
}

TEST(FrameReader, StoppingEndsTheWait) {
    // A source whose wait is interrupted: false tells the reader to stop.
    struct StopSource : ScriptSource {
        bool Wait(int) override {
            ++waits;
            return false;
        }
    } s;
    // A complete header with no body, so the reader is waiting for 84 more bytes when the stop
    // comes. It gives up after one wait instead of 29.
    s.Data(Bytes(FrameHeader(100)));
    std::unique_ptr<CNvPacket> p;
    EXPECT_EQ(ReadFrame(s, p), FrameResult::kDropped);
    EXPECT_EQ(s.waits, 1);
}

}  // namespace
}  // namespace orvi
