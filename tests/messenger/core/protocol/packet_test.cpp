// Packets: byte layout, field limits, the field walk and its readers.

#include "messenger/core/protocol/packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "messenger/core/protocol/commands.h"

namespace orvi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the raw buffer, so n may go past the packet's own end to check the zero bytes behind it.
Bytes Head(const CNvPacket& p, int n) { return Bytes(p.Start(), p.Start() + n); }

// A received packet made from literal bytes.
std::unique_ptr<CNvPacket> Received(const Bytes& b) { return CNvPacket::FromBytes(b.data(), b.size()); }

// A 28-byte header with the given length and command word.
Bytes Header(std::uint32_t length, std::uint16_t cmd, std::uint16_t sub, std::uint8_t cipher = 0) {
    // Numbers are stored low byte first: length at 0, command at 4, sub-code at 6, cipher at 27.
    // Bytes not set here stay zero.
    Bytes h(28, 0);
    h[0] = length & 0xff;
    h[1] = (length >> 8) & 0xff;
    h[2] = (length >> 16) & 0xff;
    h[3] = (length >> 24) & 0xff;
    h[4] = cmd & 0xff;
    h[5] = cmd >> 8;
    h[6] = sub & 0xff;
    h[7] = sub >> 8;
    h[27] = cipher;
    return h;
}

// The header alone takes 28 bytes and counts towards the length, so a packet without fields has
// length 28, not 0.
TEST(Packet, NewPacketHasNoFieldsAndFinishesAt28) {
    CNvPacket p;
    EXPECT_TRUE(p.IsWritable());
    EXPECT_EQ(p.Capacity(), 4096);
    EXPECT_EQ(p.GetFieldCount(), 0);
    EXPECT_TRUE(p.Finish());
    EXPECT_EQ(p.LengthField(), 28);
    EXPECT_EQ(Head(p, 28), Header(28, 0, 0));
}

// A field is a type byte, a two-byte length and the payload. Text is type 3 and its length
// includes the terminator; an int is type 2 with length 4. The total is 28 + 5 + 5 + 7 + 7 = 52.
TEST(Packet, BuiltBytesMatchTheWireLayout) {
    // CMD_PRESENCE 1: "M", "O", then an int 0x01020304 and -2.
    CNvPacket p(3, 1);
    ASSERT_TRUE(p.AddString("M"));
    ASSERT_TRUE(p.AddString("O"));
    ASSERT_TRUE(p.AddInt(0x01020304));
    ASSERT_TRUE(p.AddInt(-2));
    ASSERT_TRUE(p.Finish());
    Bytes want = Header(52, 3, 1);
    const Bytes fields = {0x03, 0x02, 0x00, 'M', 0x00, 0x03, 0x02, 0x00, 'O',  0x00, 0x02, 0x04,
                          0x00, 0x04, 0x03, 0x02, 0x01, 0x02, 0x04, 0x00, 0xfe, 0xff, 0xff, 0xff};
    want.insert(want.end(), fields.begin(), fields.end());
    EXPECT_EQ(Head(p, 52), want);
    // The word at offset 4 is sub-code * 65536 + command.
    EXPECT_EQ(p.CommandWord(), 0x00010003u);
    EXPECT_EQ(MakeCommandWord(CMD_PRESENCE, SUB_PRESENCE_SET), 0x00010003u);
    // The packet stays zero beyond the cursor, as far as a frame carries it.
    for (int i = 52; i < 52 + kPacketSpareBytes; ++i) ASSERT_EQ(p.Start()[i], 0) << i;
    // The packet under construction can be read back through the same readers a received one uses.
    EXPECT_EQ(p.GetFieldCount(), 4);
    EXPECT_EQ(p.GetString(0), "M");
    EXPECT_EQ(p.GetString(1), "O");
    EXPECT_EQ(p.GetInt(2), 0x01020304);
    EXPECT_EQ(p.GetInt(3), -2);
}

// The syllable takes three bytes in UTF-8, so the length is 4 with the terminator. UTF-16 input is
// stored as UTF-8 too, which lets either reader return either field.
TEST(Packet, KoreanTextGoesOutAsUtf8WithItsTerminator) {
    CNvPacket p;
    ASSERT_TRUE(p.AddString(u8"가"));
    const Bytes want = {0x03, 0x04, 0x00, 0xea, 0xb0, 0x80, 0x00};
    EXPECT_EQ(Bytes(p.Start() + 28, p.Start() + 35), want);
    ASSERT_TRUE(p.AddString(std::u16string(u"나")));
    EXPECT_EQ(p.GetString(1), u8"나");
    EXPECT_EQ(p.GetString16(0), u"가");
}

TEST(Packet, FieldSizeLimits) {
    // Only 5000 bytes exist, so the 70000 case also requires AddField to refuse the length before
    // it reads the data. That length would not fit the two-byte length field either.
    std::vector<std::uint8_t> big(5000, 'x');
    struct Case {
        std::size_t length;
        bool ok;
    } cases[] = {{4049, true}, {4050, false}, {4094, false}, {4095, false}, {4096, false}, {70000, false}};
    // The limit is 4080 - 28 - 3 = 4049 bytes, even though the capacity is 4096.
    for (const auto& c : cases) {
        CNvPacket p;
        EXPECT_EQ(p.AddField(3, big.data(), c.length), c.ok) << c.length;
        EXPECT_EQ(p.Cursor() - p.Start(), c.ok ? 28 + 3 + static_cast<int>(c.length) : 28) << c.length;
    }
}

TEST(Packet, FillingStopsAt4080AndARefusalLeavesTheCursor) {
    CNvPacket p;
    std::string text(99, 'a');  // 3 + 100 bytes a field
    int accepted = 0;
    while (p.AddString(text)) ++accepted;
    // Taken after the loop's last call was refused. 39 fields of 103 bytes end at 28 + 4017 =
    // 4045, leaving 35 bytes: too few for another text, enough for the 7 bytes of an int.
    const std::uint8_t* before = p.Cursor();
    EXPECT_LE(p.Cursor() - p.Start(), 4080);
    EXPECT_GT(p.Cursor() - p.Start() + 103, 4080);
    EXPECT_EQ(accepted, (4080 - 28) / 103);
    EXPECT_FALSE(p.AddString(text));
    EXPECT_EQ(p.Cursor(), before);
    // A smaller field still fits in what is left.
    EXPECT_TRUE(p.AddInt(7));
    EXPECT_EQ(p.GetFieldCount(), accepted + 1);
}

// Text is limited in both encodings, well below the 4049 bytes of a raw field. ASCII meets the
// UTF-16 limit first: 1022 characters take 2046 bytes with the terminator, 1023 take 2048. Korean
// meets the UTF-8 limit first: 682 syllables take 2047 bytes, while their UTF-16 form needs only
// 1366.
TEST(Packet, TextLimits) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
    } cases[] = {
        {"1022 ASCII (UTF-8 1023 with terminator)", std::string(1022, 'a'), true},
        {"1023 ASCII (UTF-16 2048 with terminator)", std::string(1023, 'a'), false},
        {"682 Korean (UTF-8 2047)", [] { std::string s; for (int i = 0; i < 682; ++i) s += u8"한"; return s; }(), true},
        {"683 Korean (UTF-8 2050)", [] { std::string s; for (int i = 0; i < 683; ++i) s += u8"한"; return s; }(), false},
        {"700 Korean (UTF-8 2100)", [] { std::string s; for (int i = 0; i < 700; ++i) s += u8"한"; return s; }(), false},
        {"empty", "", true},
    };
    for (const auto& c : cases) {
        CNvPacket p;
        EXPECT_EQ(p.AddString(c.text), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(p.GetString(0), c.text) << c.what;
        } else {
            EXPECT_EQ(p.Cursor() - p.Start(), 28) << c.what;
        }
    }
    // The UTF-16 form has the same limits.
    CNvPacket p;
    // All three calls use one packet, so the second also shows that a refusal leaves it usable.
    // The packet then ends at 28 + 3 + 1023 = 1054, so the third is refused for its length and not
    // for lack of room.
    EXPECT_FALSE(p.AddString(std::u16string(1023, u'a')));
    EXPECT_TRUE(p.AddString(std::u16string(1022, u'a')));
    EXPECT_FALSE(p.AddString(std::u16string(700, u'한')));
}

TEST(Packet, TextIsCutAtAnEmbeddedNul) {
    CNvPacket p;
    // The explicit size 5 keeps the NUL and the letters after it in the string; built from the
    // literal alone it would end at "ab".
    ASSERT_TRUE(p.AddString(std::string("ab\0cd", 5)));
    std::uint16_t length = 0;
    // The second argument may be null when the caller does not need it. The length of 3 is "ab"
    // plus its terminator.
    ASSERT_NE(p.GetField(0, nullptr, &length), nullptr);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(p.GetString(0), "ab");
}

// A failed GetInt returns -1 and a failed GetString returns "", the same as a stored -1 or an
// empty text. Callers that must tell these apart need GetField, which returns null for a missing
// field.
TEST(Packet, ReadersOnWrongTypesAndMissingFields) {
    CNvPacket p;
    p.AddString("12");
    p.AddInt(42);
    const std::uint8_t two[2] = {1, 2};
    // The walk steps over this field by its length and counts it; only GetInt rejects it.
    p.AddField(2, two, 2);  // an int field of the wrong length
    p.Finish();
    auto r = Received(Bytes(p.Start(), p.Start() + p.LengthField()));
    // The same checks run on the built packet and its received copy, so both field walks must
    // agree.
    for (const CNvPacket* q : {&p, r.get()}) {
        EXPECT_EQ(q->GetInt(0), -1);  // text
        EXPECT_EQ(q->GetInt(1), 42);
        EXPECT_EQ(q->GetInt(2), -1);  // length 2
        EXPECT_EQ(q->GetInt(3), -1);  // missing
        EXPECT_EQ(q->GetInt(-1), -1);
        EXPECT_EQ(q->GetString(1), "");  // int
        EXPECT_EQ(q->GetString(5), "");
        EXPECT_EQ(q->GetField(3), nullptr);
        EXPECT_EQ(q->GetFieldCount(), 3);
    }
}

TEST(Packet, ZeroLengthFieldHidesTheRest) {
    // The length covers all three fields, so the last one is hidden by the zero length in front of
    // it and not by the packet's end.
    Bytes b = Header(28 + 7 + 3 + 7, 20, 13);
    const Bytes fields = {0x02, 0x04, 0x00, 0x05, 0x00, 0x00, 0x00,  // i 5
                          0x03, 0x00, 0x00,                          // zero length
                          0x02, 0x04, 0x00, 0x06, 0x00, 0x00, 0x00};  // i 6, hidden
    b.insert(b.end(), fields.begin(), fields.end());
    auto r = Received(b);
    EXPECT_FALSE(r->IsWritable());
    EXPECT_EQ(r->GetFieldCount(), 1);
    EXPECT_EQ(r->GetInt(0), 5);
    EXPECT_EQ(r->GetInt(1), -1);
    EXPECT_EQ(r->GetField(1), nullptr);
}

// The second field starts at 35 and would end at 35 + 3 + 10 = 48, past the 45 bytes present. The
// walk drops it whole instead of returning a shortened text.
TEST(Packet, ReceivedPacketIsReadOnlyAndBoundedByItsBytes) {
    // The length field claims 200 bytes, 45 arrived: only the body is read.
    Bytes b = Header(200, 20, 13);
    const Bytes fields = {0x02, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00,       // i 9
                          0x03, 0x0a, 0x00, 'a', 'b', 'c', 0, 0, 0, 0};  // claims 10, has 7
    b.insert(b.end(), fields.begin(), fields.end());
    auto r = Received(b);
    EXPECT_EQ(r->Capacity(), static_cast<int>(b.size()));
    EXPECT_EQ(r->GetFieldCount(), 1);
    EXPECT_EQ(r->GetInt(0), 9);
    EXPECT_EQ(r->GetString(1), "");
    EXPECT_FALSE(r->AddInt(1));
    EXPECT_FALSE(r->Finish());
    EXPECT_EQ(r->FrameLength(), static_cast<int>(b.size()));
    // The length field bounds the walk too; a negative one leaves no fields.
    Bytes c = b;
    // A length of 34 cuts the int field, which ends at 35, by one byte.
    c[0] = 28 + 6;
    c[1] = 0;
    EXPECT_EQ(Received(c)->GetFieldCount(), 0);  // the int field would pass the capacity
    // Read as a signed number, these four bytes are -1.
    c[0] = c[1] = c[2] = c[3] = 0xff;
    EXPECT_EQ(Received(c)->GetFieldCount(), 0);
    // Input shorter than a header still yields a packet object, only one without fields. The empty
    // vector may even pass a null pointer.
    EXPECT_EQ(Received(Bytes{1, 2, 3})->GetFieldCount(), 0);
    EXPECT_EQ(Received(Bytes{})->GetFieldCount(), 0);
}

TEST(Packet, ManyFieldsAreReadByPositionAndFrameAsWritten) {
    // 300 fields: past every inline or initial size a packet starts with. The built
    // packet, its frame and the received copy must agree with bytes written by hand.
    CNvPacket p(CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS);
    // The length is unknown until the fields are appended, so it starts as 0 and is patched in
    // below.
    Bytes want = Header(0, CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS);
    for (int i = 0; i < 300; ++i) {
        if (i % 3 == 2) {
            const std::string t = "t" + std::to_string(i);
            ASSERT_TRUE(p.AddString(t));
            want.push_back(0x03);
            // One length byte is enough: the longest text, "t299", takes 5 bytes with its
            // terminator.
            want.push_back(static_cast<std::uint8_t>(t.size() + 1));
            want.push_back(0);
            want.insert(want.end(), t.begin(), t.end());
            want.push_back(0);
        } else {
            ASSERT_TRUE(p.AddInt(i * 1000));
            const std::int32_t v = i * 1000;
            want.insert(want.end(), {0x02, 0x04, 0x00});
            for (int k = 0; k < 4; ++k) want.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        }
    }
    ASSERT_TRUE(p.Finish());
    const std::uint32_t len = static_cast<std::uint32_t>(want.size());
    std::memcpy(want.data(), &len, 4);
    ASSERT_EQ(p.LengthField(), static_cast<std::int32_t>(len));
    // Also compares the spare bytes behind the packet, which must still be zero after 300
    // additions because a frame sends them along.
    EXPECT_EQ(Head(p, static_cast<int>(len) + kPacketSpareBytes), [&] {
        Bytes w = want;
        w.resize(w.size() + kPacketSpareBytes, 0);
        return w;
    }());
    auto r = Received(want);
    for (const CNvPacket* q : {&p, r.get()}) {
        ASSERT_EQ(q->GetFieldCount(), 300);
        // Samples both ends and two runs in the middle. Positions 2, 47, 113 and 299 hold texts,
        // the others ints, so a walk that is off by one meets a wrong type or value.
        for (int i : {0, 1, 2, 47, 48, 49, 111, 112, 113, 298, 299}) {
            if (i % 3 == 2) {
                EXPECT_EQ(q->GetString(i), "t" + std::to_string(i)) << i;
                EXPECT_EQ(q->GetInt(i), -1) << i;
            } else {
                EXPECT_EQ(q->GetInt(i), i * 1000) << i;
            }
        }
        EXPECT_EQ(q->GetField(300), nullptr);
    }
}

TEST(Packet, HeaderFields) {
    CNvPacket p(CMD_ROOM, SUB_ROOM_LEFT_NOTICE);
    p.SetActingUser(1234567);
    p.SetCipherId(2);
    EXPECT_EQ(p.Command(), 10);
    EXPECT_EQ(p.SubCode(), 53);
    EXPECT_EQ(p.ActingUser(), 1234567);
    EXPECT_EQ(p.CipherId(), 2);
    // 1234567 is 0x12d687, stored low byte first at offset 10, which is not a multiple of four.
    const Bytes acting = {0x87, 0xd6, 0x12, 0x00};
    EXPECT_EQ(Bytes(p.Start() + 10, p.Start() + 14), acting);
    EXPECT_EQ(p.Start()[27], 2);
}

// AddString refuses a text this long, so the packet is assembled by hand. The length 3001 is
// 0x0bb9, written as b9 then 0b.
TEST(Packet, LongReceivedTextIsCutTo2047Units) {
    std::string text(3000, 'k');
    Bytes b = Header(0, 20, 13);
    b.push_back(3);
    b.push_back((text.size() + 1) & 0xff);
    b.push_back((text.size() + 1) >> 8);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    std::uint32_t len = static_cast<std::uint32_t>(b.size());
    std::memcpy(b.data(), &len, 4);
    auto r = Received(b);
    EXPECT_EQ(r->GetString(0), std::string(2047, 'k'));
    // Invalid UTF-8 bytes come out as U+FFFD, never as raw bytes.
    Bytes bad = Header(28 + 6, 20, 13);
    // 0xff cannot occur in UTF-8. It becomes one replacement character and decoding resumes at the
    // next byte, so the "a" survives.
    const Bytes f = {0x03, 0x03, 0x00, 0xff, 'a', 0x00};
    bad.insert(bad.end(), f.begin(), f.end());
    EXPECT_EQ(Received(bad)->GetString(0), u8"\uFFFDa");
}

TEST(Packet, ShrinkCapacityZeroesTheTail) {
    CNvPacket p;
    p.AddString("abcdef");
    // The field fills bytes 28 to 37. Cutting at 30 leaves its type and half of its length, so the
    // walk finds no complete field.
    p.ShrinkCapacity(30);
    EXPECT_EQ(p.Capacity(), 30);
    for (int i = 30; i < 40; ++i) EXPECT_EQ(p.Start()[i], 0);
    EXPECT_EQ(p.GetFieldCount(), 0);
}

}  // namespace
}  // namespace orvi
