// Hot paths of the wire protocol, each beside a floor on the same bytes (its label names
// the floor: scripts/bench-ratios.py prints the ratios of the medians):
//  - build + finish + frame of the login request and of a 4 KiB link-list packet, beside
//    memcpy of the frame's bytes;
//  - the field walk of a received packet (login reply, a 30-record list with Korean
//    texts, a 4 KiB link-list packet of 197 fields), beside memcpy of the packet's bytes;
//  - the connection's cipher on 64- and 160-byte payloads, beside one reused OpenSSL
//    context, and on 4 KiB beside a fresh one.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/frame.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "platform/block_cipher.h"

namespace {

using namespace orvi;

std::unique_ptr<CNvPacket> LoginPacket() {
    auto p = std::make_unique<CNvPacket>(CMD_LOGIN, SUB_LOGIN_REQUEST);
    p->AddString("hong.gildong");
    p->AddString("q2Nk3VZ0yJxW8m1bC4fLtA==");
    p->AddString("P");
    p->AddString(" ");
    p->AddInt(700123);
    p->AddString("KO");
    p->AddString(" ");
    p->AddString("VARTO");
    p->AddInt(1);
    p->AddString(kProtocolClientVersion);
    p->AddString("N");
    p->Finish();
    return p;
}

// The link lines of the development server's organisation list (CMD_ORG_LIST 4):
// department, user, primary, active, grade; as many as fill one packet.
std::vector<std::string> LinkLines() {
    static const char* kGrades[] = {u8"사원", u8"대리", u8"과장", u8"차장", u8"부장"};
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back(std::to_string(1000 + i % 50) + "\b" + std::to_string(10000 + i) + "\bY\bY\b" + kGrades[i % 5]);
    return lines;
}

std::unique_ptr<CNvPacket> LinkPacket(const std::vector<std::string>& lines) {
    auto p = std::make_unique<CNvPacket>(CMD_ORG_LIST, SUB_ORG_LIST_LINKS);
    for (const auto& l : lines)
        if (!p->AddString(l)) break;
    p->Finish();
    return p;
}

void BM_BuildFinishFrameLogin(benchmark::State& state) {
    std::vector<std::uint8_t> frame(kFrameBufferSize);
    for (auto _ : state) {
        auto p = LoginPacket();
        int n = BuildFrame(*p, frame.data(), frame.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetLabel("floor=BM_MemcpyFrame/0; " + std::to_string(LoginPacket()->FrameLength() + 44) + " frame bytes");
}
BENCHMARK(BM_BuildFinishFrameLogin);

void BM_BuildFinishFrameLinks(benchmark::State& state) {
    const std::vector<std::string> lines = LinkLines();
    std::vector<std::uint8_t> frame(kFrameBufferSize);
    for (auto _ : state) {
        auto p = LinkPacket(lines);
        int n = BuildFrame(*p, frame.data(), frame.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    auto p = LinkPacket(lines);
    state.SetLabel("floor=BM_MemcpyFrame/1; " + std::to_string(p->FrameLength() + 44) + " frame bytes, " +
                   std::to_string(p->GetFieldCount()) + " fields");
}
BENCHMARK(BM_BuildFinishFrameLinks);

void BM_MemcpyFrame(benchmark::State& state) {
    auto p = state.range(0) ? LinkPacket(LinkLines()) : LoginPacket();
    std::vector<std::uint8_t> frame(kFrameBufferSize);
    std::size_t n = static_cast<std::size_t>(BuildFrame(*p, frame.data(), frame.size()));
    std::vector<std::uint8_t> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame)->Arg(0)->Arg(1);

// A received packet: the login reply (11 fields), a list of 30 record lines, or the
// 4 KiB link-list packet.
std::unique_ptr<CNvPacket> ReceivedPacket(int kind) {
    if (kind == 2) {
        auto p = LinkPacket(LinkLines());
        return CNvPacket::FromBytes(p->Start(), static_cast<std::size_t>(p->LengthField()));
    }
    const bool list = kind == 1;
    CNvPacket p(list ? CMD_ORG_LIST : CMD_LOGIN, list ? SUB_ORG_LIST_USERS : SUB_LOGIN_ACCEPTED);
    if (list) {
        for (int i = 0; i < 30; ++i)
            p.AddString(std::to_string(1000 + i) + u8"\b홍길동\b과장\b개발팀\b010-1234-5678\bhong@varto.example\bO\bY");
    } else {
        p.AddInt(0);
        p.AddInt(9001);
        p.AddString(u8"9001\b홍길동\b과장\b개발팀\b010-1234-5678");
        p.AddInt(700123);
        p.AddString("VARTO");
        p.AddInt(12);
        p.AddInt(0);
        p.AddInt(1);
        p.AddInt(0);
        p.AddInt(0);
        p.AddInt(0);
    }
    p.Finish();
    return CNvPacket::FromBytes(p.Start(), static_cast<std::size_t>(p.LengthField()));
}

void BM_FieldWalk(benchmark::State& state) {
    // As a handler reads it: the field count, then every field by its known position
    // and type (the login reply's texts are fields 2 and 4).
    const bool list = state.range(0) != 0;
    auto p = ReceivedPacket(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int n = p->GetFieldCount();
        std::size_t total = 0;
        for (int i = 0; i < n; ++i) {
            if (list || i == 2 || i == 4)
                total += p->GetString(i).size();
            else
                total += static_cast<std::size_t>(p->GetInt(i));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel("floor=BM_MemcpyReceived/" + std::to_string(state.range(0)) + "; " +
                   std::to_string(p->Capacity()) + " bytes, " + std::to_string(p->GetFieldCount()) + " fields");
}
BENCHMARK(BM_FieldWalk)->Arg(0)->Arg(1)->Arg(2);

// The same walk as the list handlers read it: each text as a view into the packet
// (GetStringView), handed to a store that splits it, without a copy of its own.
void BM_FieldWalkView(benchmark::State& state) {
    const bool list = state.range(0) != 0;
    auto p = ReceivedPacket(static_cast<int>(state.range(0)));
    std::string spare;
    for (auto _ : state) {
        int n = p->GetFieldCount();
        std::size_t total = 0;
        for (int i = 0; i < n; ++i) {
            if (list || i == 2 || i == 4)
                total += p->GetStringView(i, spare).size();
            else
                total += static_cast<std::size_t>(p->GetInt(i));
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel("floor=BM_MemcpyReceived/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_FieldWalkView)->Arg(0)->Arg(1)->Arg(2);

void BM_MemcpyReceived(benchmark::State& state) {
    auto p = ReceivedPacket(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(p->Capacity()));
    for (auto _ : state) {
        std::memcpy(out.data(), p->Start(), out.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyReceived)->Arg(0)->Arg(1)->Arg(2);

// The connection's cipher on a packet of a 64- or 160-byte payload: the send rule in
// place (enciphering the same packet again and again keeps its length), and the receive
// rule on a fresh copy of an enciphered packet.
std::unique_ptr<CNvPacket> PayloadPacket(int payload) {
    auto p = std::make_unique<CNvPacket>(CMD_CHAT, SUB_CHAT_SEND);
    std::vector<std::uint8_t> v(static_cast<std::size_t>(payload - 3), 'a');
    p->AddField(FIELD_TYPE_STRING, v.data(), v.size());
    p->Finish();
    return p;
}

void BM_CipherStateEncipher(benchmark::State& state) {
    CipherState cipher;
    cipher.SetKey(MakeSessionKey("password"));
    cipher.SetId(1);
    auto p = PayloadPacket(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        bool ok = cipher.Encipher(*p);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetLabel("floor=BM_RawAriaReused/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_CipherStateEncipher)->Arg(64)->Arg(160);

// One OpenSSL context keyed once; each call sets the vector and runs the cipher.
void BM_RawAriaReused(benchmark::State& state) {
    const SessionKey key = MakeSessionKey("password");
    std::uint8_t iv[16];
    std::memset(iv, kCipherIvByte, sizeof iv);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aria_128_cbc(), nullptr, key.data(), iv, 1);
    const int len = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(len) + 16, 0x41);
    for (auto _ : state) {
        int n1 = 0, n2 = 0;
        EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, 1);
        EVP_CipherUpdate(ctx, buf.data(), &n1, buf.data(), len);
        EVP_CipherFinal_ex(ctx, buf.data() + n1, &n2);
        benchmark::DoNotOptimize(n1 + n2);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
}
BENCHMARK(BM_RawAriaReused)->Arg(64)->Arg(160);

// A cipher state keyed as after a login, and a packet it enciphered.
struct Enciphered {
    explicit Enciphered(int payload) : packet(PayloadPacket(payload)) {
        cipher.SetKey(MakeSessionKey("password"));
        cipher.SetId(1);
        cipher.Encipher(*packet);
    }
    CipherState cipher;
    std::unique_ptr<CNvPacket> packet;
};

void BM_CipherStateDecipher(benchmark::State& state) {
    Enciphered e(static_cast<int>(state.range(0)));
    CipherState& cipher = e.cipher;
    const auto& p = e.packet;
    const std::size_t size = static_cast<std::size_t>(p->LengthField());
    for (auto _ : state) {
        auto in = CNvPacket::FromBytes(p->Start(), size);
        bool ok = cipher.Decipher(*in);
        benchmark::DoNotOptimize(ok);
    }
    state.SetLabel("floor=BM_RawAriaReusedDecipher/" + std::to_string(state.range(0)));
}
BENCHMARK(BM_CipherStateDecipher)->Arg(64)->Arg(160);

// The same copy of the packet, deciphered by one reused context into scratch and back
// (the output is written only on success).
void BM_RawAriaReusedDecipher(benchmark::State& state) {
    Enciphered e(static_cast<int>(state.range(0)));
    const auto& p = e.packet;
    const std::size_t size = static_cast<std::size_t>(p->LengthField());
    const SessionKey key = MakeSessionKey("password");
    std::uint8_t iv[16];
    std::memset(iv, kCipherIvByte, sizeof iv);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aria_128_cbc(), nullptr, key.data(), iv, 0);
    std::vector<std::uint8_t> scratch(size + 16);
    for (auto _ : state) {
        auto in = CNvPacket::FromBytes(p->Start(), size);
        int n1 = 0, n2 = 0;
        const int len = static_cast<int>(size) - kPacketHeaderSize;
        EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, 0);
        EVP_CipherUpdate(ctx, scratch.data(), &n1, in->Start() + kPacketHeaderSize, len);
        EVP_CipherFinal_ex(ctx, scratch.data() + n1, &n2);
        std::memcpy(in->Start() + kPacketHeaderSize, scratch.data(), static_cast<std::size_t>(n1 + n2));
        benchmark::DoNotOptimize(in);
    }
    EVP_CIPHER_CTX_free(ctx);
}
BENCHMARK(BM_RawAriaReusedDecipher)->Arg(64)->Arg(160);

constexpr int kPayload = 4096;

void BM_EncryptBlock4K(benchmark::State& state) {
    const SessionKey key = MakeSessionKey("password");
    std::vector<std::uint8_t> buf(kPayload + 16, 0x41);
    for (auto _ : state) {
        int n = EncryptBlock(key.data(), buf.data(), kPayload, buf.data());  // in place
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPayload);
    state.SetLabel("floor=BM_RawAriaEncrypt4K");
}
BENCHMARK(BM_EncryptBlock4K);

int RawAria(bool encrypt, const std::uint8_t* key, const std::uint8_t* in, int len, std::uint8_t* out) {
    std::uint8_t iv[16];
    std::memset(iv, kCipherIvByte, sizeof iv);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aria_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0);
    int n1 = 0, n2 = 0;
    EVP_CipherUpdate(ctx, out, &n1, in, len);
    EVP_CipherFinal_ex(ctx, out + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    return n1 + n2;
}

void BM_RawAriaEncrypt4K(benchmark::State& state) {
    const SessionKey key = MakeSessionKey("password");
    std::vector<std::uint8_t> buf(kPayload + 16, 0x41);
    for (auto _ : state) {
        int n = RawAria(true, key.data(), buf.data(), kPayload, buf.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_RawAriaEncrypt4K);

void BM_DecryptBlock4K(benchmark::State& state) {
    const SessionKey key = MakeSessionKey("password");
    std::vector<std::uint8_t> cipher(kPayload + 16, 0x41), out(kPayload + 16);
    int c = EncryptBlock(key.data(), cipher.data(), kPayload, cipher.data());
    for (auto _ : state) {
        int n = DecryptBlock(key.data(), cipher.data(), c, out.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPayload);
    state.SetLabel("floor=BM_RawAriaDecrypt4K");
}
BENCHMARK(BM_DecryptBlock4K);

void BM_RawAriaDecrypt4K(benchmark::State& state) {
    const SessionKey key = MakeSessionKey("password");
    std::vector<std::uint8_t> cipher(kPayload + 16, 0x41), out(kPayload + 16);
    int c = EncryptBlock(key.data(), cipher.data(), kPayload, cipher.data());
    for (auto _ : state) {
        int n = RawAria(false, key.data(), cipher.data(), c, out.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPayload);
}
BENCHMARK(BM_RawAriaDecrypt4K);

}  // namespace

BENCHMARK_MAIN();
