// Hot paths of the wire protocol, each beside a baseline on the same bytes:
//  - build + finish + frame of a login-sized packet, beside memcpy of the frame's bytes;
//  - the field walk of a received packet, beside memcpy of the packet's bytes;
//  - encipher / decipher of 4 KiB payloads, beside plain OpenSSL ARIA-128-CBC.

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

void BM_BuildFinishFrameLogin(benchmark::State& state) {
    std::vector<std::uint8_t> frame(kFrameBufferSize);
    for (auto _ : state) {
        auto p = LoginPacket();
        int n = BuildFrame(*p, frame.data(), frame.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(LoginPacket()->FrameLength() + 44) + " frame bytes");
}
BENCHMARK(BM_BuildFinishFrameLogin);

void BM_MemcpyLoginFrame(benchmark::State& state) {
    auto p = LoginPacket();
    std::vector<std::uint8_t> frame(kFrameBufferSize);
    std::size_t n = static_cast<std::size_t>(BuildFrame(*p, frame.data(), frame.size()));
    std::vector<std::uint8_t> out(n);
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyLoginFrame);

// A received packet: the login reply (11 fields) or a list of 30 record lines.
std::unique_ptr<CNvPacket> ReceivedPacket(bool list) {
    CNvPacket p(list ? CMD_ORG_LIST : CMD_LOGIN, SUB_LOGIN_ACCEPTED);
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
    auto p = ReceivedPacket(list);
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
    state.SetLabel(std::to_string(p->Capacity()) + " bytes, " + std::to_string(p->GetFieldCount()) + " fields");
}
BENCHMARK(BM_FieldWalk)->Arg(0)->Arg(1);

void BM_MemcpyReceived(benchmark::State& state) {
    auto p = ReceivedPacket(state.range(0) != 0);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(p->Capacity()));
    for (auto _ : state) {
        std::memcpy(out.data(), p->Start(), out.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyReceived)->Arg(0)->Arg(1);

constexpr int kPayload = 4096;

void BM_EncryptBlock4K(benchmark::State& state) {
    const SessionKey key = MakeSessionKey("password");
    std::vector<std::uint8_t> buf(kPayload + 16, 0x41);
    for (auto _ : state) {
        int n = EncryptBlock(key.data(), buf.data(), kPayload, buf.data());  // in place
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kPayload);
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
