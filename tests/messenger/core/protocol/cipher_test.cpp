// The block cipher stand-in, the session key, Base64 and the payload cipher rules.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/frame.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "platform/block_cipher.h"

namespace orvi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, so "d7" becomes 215. A lone last digit is dropped.
Bytes Hex(const char* hex) {
    Bytes out;
    for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    }
    return out;
}

// Plain OpenSSL ARIA-128-CBC with the vector of kCipherIvByte, for cross-checks.
Bytes RawAria(bool encrypt, const std::uint8_t* key, const Bytes& in) {
    // Goes straight to OpenSSL instead of through the code under test, so an error shared by
    // BlockEncrypt and BlockDecrypt would still show.
    std::uint8_t iv[16];
    std::memset(iv, 0x5C, sizeof iv);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aria_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
    // Padding can add up to one block of 16 bytes to the input.
    Bytes out(in.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), static_cast<int>(in.size()));
    int ok = EVP_CipherFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    // EVP_CipherFinal_ex fails when decrypted padding is wrong, and the result is then empty.
    out.resize(ok == 1 ? static_cast<std::size_t>(n1 + n2) : 0);
    return out;
}

TEST(BlockCipher, IvByteIsTheSharedConstant) {
    EXPECT_EQ(kCipherIvByte, 0x5C);
    std::uint8_t iv[kCipherIvSize];
    BuildCipherIv(iv);
    for (std::uint8_t b : iv) EXPECT_EQ(b, 0x5C);
}

TEST(BlockCipher, AriaKnownAnswerThroughCbc) {
    // ARIA-128 reference vector (RFC 5794): E(000102..0f, 00112233..ff) = d718fbd6...
    const Bytes key = Hex("000102030405060708090a0b0c0d0e0f");
    const Bytes block = Hex("00112233445566778899aabbccddeeff");
    // The first CBC block enciphers plain XOR IV; choose the plain so that this is the
    // reference block.
    Bytes plain(16);
    // CBC applies the same XOR again, which cancels this one: 0x11 becomes 0x4D here and 0x11
    // again before the cipher runs.
    for (int i = 0; i < 16; ++i) plain[i] = block[i] ^ 0x5C;
    std::uint8_t iv[kCipherIvSize];
    BuildCipherIv(iv);
    std::uint8_t buf[64] = {};
    std::memcpy(buf, plain.data(), 16);
    int n = BlockEncrypt(key.data(), 16, iv, buf, 16, buf);  // in place
    ASSERT_EQ(n, 32);  // one full block of padding
    EXPECT_EQ(Bytes(buf, buf + 16), Hex("d718fbd6ab644c739da95f3be6451778"));
    EXPECT_EQ(BlockDecrypt(key.data(), 16, iv, buf, n, buf), 16);
    EXPECT_EQ(Bytes(buf, buf + 16), plain);
}

TEST(BlockCipher, SizesKeysAndFailures) {
    std::uint8_t iv[kCipherIvSize];
    BuildCipherIv(iv);
    std::uint8_t key[32];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7);
    // The lengths lie on both sides of a block boundary. 15 bytes give 16, 16 give 32 because a
    // full block still gets padding, and 4052 give (253 + 1) x 16 = 4064.
    for (int len : {0, 1, 15, 16, 17, 4052}) {
        Bytes in(static_cast<std::size_t>(len), 0xab);
        // Encryption happens in place, so the buffer needs room for the padding block as well.
        Bytes buf(in.size() + 16, 0);
        if (len) std::memcpy(buf.data(), in.data(), in.size());
        int c = BlockEncrypt(key, 16, iv, buf.data(), len, buf.data());
        EXPECT_EQ(c, (len / 16 + 1) * 16) << len;  // at most one block longer
        int p = BlockDecrypt(key, 16, iv, buf.data(), c, buf.data());
        // An empty text enciphers to one block of padding, and deciphering it returns 0, which
        // callers cannot tell from an error.
        EXPECT_EQ(p, len == 0 ? 0 : len) << len;  // no plain bytes counts as failure
        if (len) {
            EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), in) << len;
        }
    }
    // The 24 and 32 byte keys must work as well as the 16 byte one. The text is 16 characters long
    // despite its wording, so it fills one block and the padding takes a second.
    for (std::size_t kb : {24u, 32u}) {
        std::uint8_t buf[32] = "text of 17 bytes";
        int c = BlockEncrypt(key, kb, iv, buf, 16, buf);
        EXPECT_EQ(c, 32);
        EXPECT_EQ(BlockDecrypt(key, kb, iv, buf, c, buf), 16);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 16), "text of 17 bytes");
    }
    std::uint8_t buf[48] = {1, 2, 3};
    // Three refusals, each returning 0: a key size that ARIA does not have, a negative length, and
    // cipher text that is not a whole number of blocks.
    EXPECT_EQ(BlockEncrypt(key, 20, iv, buf, 3, buf), 0);
    EXPECT_EQ(BlockEncrypt(key, 16, iv, buf, -1, buf), 0);
    EXPECT_EQ(BlockDecrypt(key, 16, iv, buf, 15, buf), 0);
    // A wrong key gives a bad padding: nothing is written.
    int c = BlockEncrypt(key, 16, iv, buf, 3, buf);
    ASSERT_EQ(c, 16);
    // Encryption and decryption share this buffer, so a copy is needed to show that the failed
    // call left the cipher text as it was.
    Bytes before(buf, buf + 16);
    std::uint8_t other[16] = {9};
    EXPECT_EQ(BlockDecrypt(other, 16, iv, buf, 16, buf), 0);
    EXPECT_EQ(Bytes(buf, buf + 16), before);
}

TEST(BlockCipher, Pbkdf2Sha256KnownAnswer) {
    // RFC 7914, section 11: P = "passwd", S = "salt", c = 1.
    const std::uint8_t salt[] = {'s', 'a', 'l', 't'};
    std::uint8_t key[32];
    ASSERT_TRUE(DeriveKeyFromPassword("passwd", salt, 4, 1, key, 32));
    EXPECT_EQ(Bytes(key, key + 32), Hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    // An iteration count of zero is refused.
    EXPECT_FALSE(DeriveKeyFromPassword("passwd", salt, 4, 0, key, 32));
}

TEST(SessionKey, KeyForms) {
    struct Case {
        const char* password;
        const char* key;
    } cases[] = {
        {"abcdefghijklmnopqrst", "6162636465666768696a6b6c6d6e6f70"},  // 20 characters: the first 16
        {"abc", "61626300000000000000000000000000"},                   // 3 characters and 13 zeros
        {u8"가나", "b0a1b3aa000000000000000000000000"},                 // CP949
        {"", "00000000000000000000000000000000"},
    };
    // The key is the raw CP949 bytes of the password, cut or zero-filled to 16. No hash is
    // involved, so passwords that agree in their first 16 bytes share a key.
    for (const auto& c : cases) {
        SessionKey k = MakeSessionKey(c.password);
        EXPECT_EQ(Bytes(k.begin(), k.end()), Hex(c.key)) << c.password;
    }
    std::uint8_t small[4] = {9, 9, 9, 9};
    // The given size of 3 is filled with 'x', 'y' and one zero. The fourth byte keeps its 9, which
    // shows that nothing is written past that size.
    EXPECT_EQ(PrepareCipherKey("xy", 3, small), 1);
    EXPECT_EQ(Bytes(small, small + 4), (Bytes{'x', 'y', 0, 9}));
}

TEST(Base64, EncodeVectors) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in, std::strlen(c.in)), c.out) << c.in;
    // These bytes split into the 6-bit groups 62, 63, 62, 63, which covers the two characters of
    // the alphabet that are not letters or digits.
    const std::uint8_t all[] = {0xfb, 0xff, 0xbf};
    EXPECT_EQ(Base64Encode(all, 3), "+/+/");
    // 1533 bytes are 511 groups of three and give 2044 characters. One byte more would need 2048,
    // and Base64EncodeText then returns an empty string instead of a shortened one.
    std::vector<std::uint8_t> big(1533, 0);
    EXPECT_EQ(Base64EncodeText(big.data(), big.size()).size(), 2044u);
    big.push_back(0);
    EXPECT_EQ(Base64EncodeText(big.data(), big.size()), "");
}

TEST(Base64, DecodeRules) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Zm9vYmFy", "foobar"}, {"QUI=", "AB"},  {"QU", "A"},     {"QUJ", "AB"},    {"Q", ""},
        {" QUJD", ""},          {"QUJD QUJD", "ABC"}, {"QUJD=QUJD", "ABC"}, {"QUJD!", "ABC"}, {"", ""},
        {"Zm9v\nYmFy", "foo"},
    };
    // Decoding stops at the first character outside the alphabet, including a space, a line break
    // or '=', and keeps what it has so far. Incomplete bytes are dropped: "Q" holds 6 bits and
    // gives nothing, "QU" holds 12 and gives one byte, "QUJ" holds 18 and gives two.
    for (const auto& c : cases) {
        Bytes b = Base64Decode(c.in);
        EXPECT_EQ(std::string(b.begin(), b.end()), c.out) << c.in;
    }
    std::uint8_t out[2] = {0, 0};
    // The text decodes to six bytes, but the result is capped at the given size of 2.
    EXPECT_EQ(Base64Decode("Zm9vYmFy", out, 2), 2u);  // never past the buffer
    EXPECT_EQ(out[0], 'f');
}

TEST(LoginPassword, FieldIsTheCp949PasswordEncipheredUnderItsOwnKey) {
    SessionKey key{};
    std::string field;
    // The password takes 9 bytes in CP949, two for each Korean character and five for "pass1". The
    // key is those 9 bytes and 7 zeros, and the padded cipher text is one block.
    ASSERT_TRUE(MakeLoginPasswordField(u8"시험pass1", &key, &field));
    EXPECT_EQ(Bytes(key.begin(), key.end()), Hex("bdc3c7e8706173733100000000000000"));
    Bytes cipher = Base64Decode(field);
    EXPECT_EQ(cipher.size(), 16u);
    // Deciphered with plain OpenSSL, the field must hold the bare CP949 bytes, without a
    // terminator or a length.
    EXPECT_EQ(RawAria(false, key.data(), cipher), Hex("bdc3c7e87061737331"));
    std::string back;
    EXPECT_TRUE(DecodeLoginPasswordField(field, key, &back));
    EXPECT_EQ(back, u8"시험pass1");
    // Another key does not give the password back (its padding does not check out).
    back = "untouched";
    EXPECT_FALSE(DecodeLoginPasswordField(field, MakeSessionKey("other"), &back));
    EXPECT_NE(back, u8"시험pass1");
    EXPECT_FALSE(DecodeLoginPasswordField("", key, &back));

    EXPECT_FALSE(MakeLoginPasswordField("", &key, &field));
    // 511 bytes pad to (31 + 1) x 16 = 512, the most that fits. 512 bytes would pad to 528 and are
    // refused, as is an empty password.
    EXPECT_TRUE(MakeLoginPasswordField(std::string(511, 'p'), &key, &field));
    EXPECT_EQ(Base64Decode(field).size(), 512u);  // fills the 512-byte buffer
    EXPECT_FALSE(MakeLoginPasswordField(std::string(512, 'p'), &key, &field));
}

// Finish comes after the last field, since the packet's lengths are checked and used from then on.
// The returned pointer is the caller's own packet and passes no ownership.
CNvPacket* WithText(CNvPacket& p, const char* text) {
    p.AddString(text);
    p.Finish();
    return &p;
}

TEST(PayloadCipher, SendRule) {
    const SessionKey key = MakeSessionKey("secret");
    {  // id 0: bytes exactly as built
        CNvPacket p(20, 11);
        WithText(p, "abc");
        // Copies the 28 header bytes and also bytes beyond the short payload, so a write past its
        // end would show too.
        Bytes before(p.Start(), p.Start() + 64);
        EXPECT_FALSE(EncipherPacket(p, 0, key));
        EXPECT_EQ(Bytes(p.Start(), p.Start() + 64), before);
    }
    {  // id 1, no fields: plain
        CNvPacket p(1000, 1);
        p.Finish();
        // There is no payload behind the 28 byte header, so nothing is enciphered and the id stays
        // 0 even though ciphering is on.
        EXPECT_FALSE(EncipherPacket(p, 1, key));
        EXPECT_EQ(p.CipherId(), 0);
        EXPECT_EQ(p.LengthField(), 28);
    }
    for (std::uint8_t id : {1, 2, 200}) {  // enciphered and stamped with the id
        CNvPacket p(20, 11);
        WithText(p, "abc");  // payload 03 04 00 'a' 'b' 'c' 00: 7 bytes
        // Saved before enciphering, because the payload is replaced in place. The 7 plain bytes
        // then become one block of 16.
        Bytes plain(p.Start() + 28, p.Start() + 35);
        const std::uint8_t* cursor = p.Cursor();
        EXPECT_TRUE(EncipherPacket(p, id, key));
        EXPECT_EQ(p.CipherId(), id);
        EXPECT_EQ(p.LengthField(), 28 + 16);
        // The write position must not move, although the length field now counts the longer cipher
        // text.
        EXPECT_EQ(p.Cursor(), cursor);
        EXPECT_EQ(p.FrameLength(), 35);  // the frame still counts the plain length
        EXPECT_EQ(Bytes(p.Start() + 28, p.Start() + 44), RawAria(true, key.data(), plain));
        std::uint8_t frame[kFrameBufferSize];
        // 16 bytes ahead of the packet, the plain length of 35 and 28 more make 79. The cipher
        // text ends at 16 + 28 + 16 = 60, so it is carried whole even though the frame counts the
        // plain length.
        EXPECT_EQ(BuildFrame(p, frame, sizeof frame), 79);
        EXPECT_EQ(std::memcmp(frame + 16 + 28, p.Start() + 28, 16), 0);  // inside the L + 28 bytes
    }
    {  // the largest packet: the output stays within the buffer
        CNvPacket p(20, 11);
        // A field has 3 bytes in front of its data, so the payload is 4052 bytes and pads to 4064.
        Bytes v(4049, 'q');
        ASSERT_TRUE(p.AddField(3, v.data(), v.size()));
        p.Finish();
        EXPECT_TRUE(EncipherPacket(p, 1, key));
        EXPECT_EQ(p.LengthField(), 28 + 4064);
    }
}

// A received copy of a built and (maybe) enciphered packet, as its frame carries it.
std::unique_ptr<CNvPacket> ThroughFrame(const CNvPacket& p) {
    std::uint8_t frame[kFrameBufferSize];
    int n = BuildFrame(p, frame, sizeof frame);
    // Drops the 16 bytes that the frame puts ahead of the packet. The rest can be longer than the
    // packet itself, and the packet's own length field sets where it ends.
    return CNvPacket::FromBytes(frame + 16, static_cast<std::size_t>(n - 16));
}

TEST(PayloadCipher, ReceiveRule) {
    const SessionKey key = MakeSessionKey("secret");
    CNvPacket sent(20, 13);
    sent.AddString("room");
    sent.AddInt(42);
    sent.Finish();
    ASSERT_TRUE(EncipherPacket(sent, 1, key));

    auto r = ThroughFrame(sent);
    // 71 bytes come out of the frame here (87 - 16), yet the capacity is 44: the header and one
    // cipher block, as the length field says.
    EXPECT_EQ(r->Capacity(), 28 + 16);
    EXPECT_TRUE(DecipherPacket(*r, 1, key));
    // The plain payload is 15 bytes: 3 + 5 for "room" with its terminator and 3 + 4 for the
    // number. Length and capacity both shrink by the one byte of padding.
    EXPECT_EQ(r->LengthField(), 28 + 15);
    EXPECT_EQ(r->Capacity(), 28 + 15);
    EXPECT_EQ(r->GetFieldCount(), 2);
    EXPECT_EQ(r->GetString(0), "room");
    EXPECT_EQ(r->GetInt(1), 42);
    // The leftover cipher byte is zeroed.
    EXPECT_EQ(r->Start()[43], 0);

    struct Case {
        std::uint8_t clientId;
        const char* what;
    } plainCases[] = {{0, "client cipher off"}, {2, "another id than the stamp"}};
    // The payload is touched only when the client's own id is set and agrees with the stamp.
    // Otherwise the call returns false and the bytes stay as received.
    for (const auto& c : plainCases) {
        auto q = ThroughFrame(sent);
        Bytes before(q->Start(), q->Start() + 44);
        EXPECT_FALSE(DecipherPacket(*q, c.clientId, key)) << c.what;
        EXPECT_EQ(Bytes(q->Start(), q->Start() + 44), before) << c.what;
    }
    {  // stamped 2 with cipher id 2: taken as it came
        CNvPacket two(20, 13);
        // The payload is 9 plain bytes that were stamped but not enciphered, so reading the text
        // back shows that it was not changed.
        WithText(two, "plain");
        two.SetCipherId(2);
        auto q = ThroughFrame(two);
        EXPECT_FALSE(DecipherPacket(*q, 2, key));
        EXPECT_EQ(q->GetString(0), "plain");
    }
    {  // a payload that does not decipher is left as it came
        auto q = ThroughFrame(sent);
        Bytes before(q->Start(), q->Start() + 44);
        // The wrong key is noticed through the padding. The packet must keep its cipher text, not
        // half-converted bytes.
        EXPECT_FALSE(DecipherPacket(*q, 1, MakeSessionKey("wrong")));
        EXPECT_EQ(Bytes(q->Start(), q->Start() + 44), before);
        EXPECT_NE(q->GetString(0), "room");
    }
}

TEST(PayloadCipher, CipherState) {
    CipherState s;
    EXPECT_EQ(s.Id(), 0);
    s.SetKey(MakeSessionKey("pw"));
    // The sign is checked before the value is narrowed: the low 8 bits of -1 would give 255 and
    // switch ciphering on.
    for (std::int32_t field7 : {0, -1}) {
        s.SetIdFromLoginReply(field7);
        EXPECT_EQ(s.Id(), 0) << field7;
    }
    // 257 is 0x101, and its low 8 bits leave 1.
    s.SetIdFromLoginReply(257);
    EXPECT_EQ(s.Id(), 1);  // low 8 bits
    s.SetIdFromLoginReply(2);
    EXPECT_EQ(s.Id(), 2);
    CNvPacket p(3, 1);
    WithText(p, "O");
    EXPECT_TRUE(s.Encipher(p));
    EXPECT_EQ(p.CipherId(), 2);
    // Reset clears the key along with the id, so nothing from the earlier login carries over.
    s.Reset();
    EXPECT_EQ(s.Id(), 0);
    SessionKey zero{};
    EXPECT_EQ(s.Key(), zero);
}

TEST(PayloadCipher, CipherStateKeepsItsContextInStepWithTheKey) {
    // The state's reused context must give exactly what a fresh cipher gives, packet
    // after packet, across key changes and resets, in both directions and for a payload
    // that does not decipher.
    auto build = [](const std::string& text) {
        auto p = std::make_unique<CNvPacket>(CMD_CHAT, SUB_CHAT_SEND);
        p->AddString(text);
        p->AddInt(77);
        p->Finish();
        return p;
    };
    CipherState s;
    // The steps use one key twice in a row, change it, reset, and then return to the first key.
    // Each of these could leave the reused context out of step with the stored key.
    struct Step {
        const char* key;  // null: Reset()
        std::string text;
    } steps[] = {{"pw", "one"}, {"pw", "two, a little longer than one block"}, {"other", "three"},
                 {nullptr, ""},  {"pw", std::string(100, 'x')}};
    std::string lastKey;
    for (const auto& st : steps) {
        if (!st.key) {
            s.Reset();
            // Forgets the key along with the state, so the next step sets it again.
            lastKey.clear();
            continue;
        }
        // The key is set only when it changes. The second step therefore runs on the context left
        // by the first, which is the reuse being tested.
        if (lastKey != st.key) s.SetKey(MakeSessionKey(st.key));
        lastKey = st.key;
        // Needed after a Reset, which puts the id back to 0 and would make Encipher leave the
        // packet plain.
        s.SetId(1);
        const SessionKey key = MakeSessionKey(st.key);
        // Two equal packets: one goes through the long-lived state, the other through the free
        // function with a key made for this step. Their frames must match byte for byte.
        auto mine = build(st.text), fresh = build(st.text);
        ASSERT_TRUE(s.Encipher(*mine));
        ASSERT_TRUE(EncipherPacket(*fresh, 1, key));
        std::uint8_t a[kFrameBufferSize], b[kFrameBufferSize];
        const int na = BuildFrame(*mine, a, sizeof a), nb = BuildFrame(*fresh, b, sizeof b);
        ASSERT_EQ(na, nb);
        EXPECT_EQ(Bytes(a, a + na), Bytes(b, b + nb)) << st.text;
        // Received as sent: deciphered back to the text.
        auto in = CNvPacket::FromBytes(mine->Start(), static_cast<std::size_t>(mine->LengthField()));
        // Deciphers right after enciphering with the same state, so the change of direction is
        // covered as well.
        ASSERT_TRUE(s.Decipher(*in));
        EXPECT_EQ(in->GetString(0), st.text);
        EXPECT_EQ(in->GetInt(1), 77);
        // Enciphered under another key: does not decipher and stays as it came.
        auto foreign = build(st.text);
        ASSERT_TRUE(EncipherPacket(*foreign, 1, MakeSessionKey("not the key")));
        auto in2 = CNvPacket::FromBytes(foreign->Start(), static_cast<std::size_t>(foreign->LengthField()));
        const Bytes before(in2->Start(), in2->Start() + in2->Capacity());
        // This failure comes last in each step on purpose: the next step must still encipher
        // correctly after it.
        EXPECT_FALSE(s.Decipher(*in2));
        EXPECT_EQ(Bytes(in2->Start(), in2->Start() + in2->Capacity()), before);
    }
}

}  // namespace
}  // namespace orvi
