// A stand-in for the messenger's end of the softphone link, for tests.
//
//   softphone_fake_messenger --record FILE [--seq S] [--token T] [--ext E]
//                            [--ignore-starts N] [--folder DIR] [--uid UID]
//
// Owns the window (class "ORVIMessager", title "Quen"), appends every copy-data message
// it receives to FILE as one line "dwData size hex", and answers every "S" record (after
// the first N, which it ignores) with an "S" record of the given identity to the window
// "ORVIVoice", as the messenger does: after handling its own posted copy. FILE.ready is
// created once the window can be found.
//
// Commands on standard input, one per line:
//   send HEX     sends the bytes (usually a 1508-byte record) with dwData 1 to "ORVIVoice";
//   senddata N HEX  the same with dwData N;
//   quit         ends the program (so does the end of the input).
// Each send prints "sent 1" or "sent 0" on standard output.

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/messages.h"
#include "platform/window_link.h"
#include "shared/voice_link.h"
#include "tests/support/hex_text.h"

namespace {

constexpr unsigned kHandleRecord = orvi::WM_USER + 45;

struct Options {
    std::string record;
    std::string seq = "1001";
    std::string token = "secret-token";
    std::string ext = "2001";
    int ignoreStarts = 0;
};

class Messenger : public orvi::MessageTarget {
public:
    explicit Messenger(const Options& o) : opt_(o), inbox_(orvi::WindowHandle(), kHandleRecord, true) {
        inbox_.SetOwner(GetTargetHandle(), kHandleRecord);
    }
    ~Messenger() override { DetachHandle(); }

    orvi::LRESULT OnWindowMessage(unsigned message, orvi::WPARAM, orvi::LPARAM lParam) override {
        if (message == orvi::WM_COPYDATA) {
            auto* block = reinterpret_cast<orvi::PCOPYDATASTRUCT>(lParam);
            if (std::FILE* f = std::fopen(opt_.record.c_str(), "a")) {
                std::fprintf(f, "%lu %u %s\n", static_cast<unsigned long>(block->dwData), block->cbData,
                             orvi::test::HexText(block->lpData, block->lpData ? block->cbData : 0).c_str());
                std::fclose(f);
            }
            inbox_.Accept(block);
            return 0;
        }
        if (message == kHandleRecord) {
            orvi::VOICE_LINK_DATA r;
            if (!inbox_.Take(r)) return 0;
            if (orvi::GetVoiceField(r.sVal0) == orvi::VOICE_LINK_START) {
                if (ignored_ < opt_.ignoreStarts) {
                    ++ignored_;
                    return 0;
                }
                r.nMenu = orvi::kVoiceLinkFromMessenger;
                orvi::SetVoiceField(r.sVal0, orvi::VOICE_LINK_START);
                orvi::SetVoiceField(r.sVal1, opt_.seq);
                orvi::SetVoiceField(r.sVal2, opt_.token);
                orvi::SetVoiceField(r.sVal3, opt_.ext);
                orvi::SendVoiceLinkRecord(orvi::kSoftphoneWindowClass, orvi::kSoftphoneWindowTitle, r);
            }
        }
        return 0;
    }

private:
    Options opt_;
    orvi::VoiceLinkInbox inbox_;
    int ignored_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string folder;
    long uid = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        if (k == "--record") opt.record = v;
        else if (k == "--seq") opt.seq = v;
        else if (k == "--token") opt.token = v;
        else if (k == "--ext") opt.ext = v;
        else if (k == "--ignore-starts") opt.ignoreStarts = std::stoi(v);
        else if (k == "--folder") folder = v;
        else if (k == "--uid") uid = std::stol(v);
    }
    if (opt.record.empty()) {
        std::fprintf(stderr, "usage: %s --record FILE [options]\n", argv[0]);
        return 2;
    }
    if (!folder.empty()) orvi::detail::SetWindowLinkFolderForTesting(folder);
    if (uid >= 0 && setuid(static_cast<uid_t>(uid)) != 0) {
        std::perror("setuid");
        return 3;
    }

    auto ui = std::make_shared<orvi::QueueDispatcher>();
    orvi::SetUiDispatcher(ui);
    int rc = 0;
    {
        Messenger messenger(opt);
        orvi::WindowLinkEndpoint endpoint;
        if (!endpoint.Register(orvi::kMessengerWindowClass, orvi::kMessengerWindowTitle, messenger.GetTargetHandle())) {
            std::fprintf(stderr, "cannot register the messenger window\n");
            rc = 4;
        } else {
            if (std::FILE* f = std::fopen((opt.record + ".ready").c_str(), "w")) std::fclose(f);
            std::string line;
            bool running = true;
            while (running) {
                ui->RunFor(5);
                pollfd p{0, POLLIN, 0};
                if (poll(&p, 1, 5) <= 0) continue;
                if (!std::getline(std::cin, line)) break;
                if (line == "quit") break;
                std::uintptr_t dwData = orvi::kVoiceLinkCopyDataId;
                std::string hex;
                if (line.rfind("send ", 0) == 0) {
                    hex = line.substr(5);
                } else if (line.rfind("senddata ", 0) == 0) {
                    const std::size_t sp = line.find(' ', 9);
                    dwData = std::stoul(line.substr(9, sp - 9));
                    hex = sp == std::string::npos ? std::string() : line.substr(sp + 1);
                } else {
                    continue;
                }
                const std::string bytes = orvi::test::UnhexText(hex);
                const bool ok = orvi::SendLinkCopyData(orvi::kSoftphoneWindowClass, orvi::kSoftphoneWindowTitle, 0,
                                                       dwData, bytes.data(), bytes.size());
                std::printf("sent %d\n", ok ? 1 : 0);
                std::fflush(stdout);
            }
        }
    }
    ui->Shutdown();
    orvi::SetUiDispatcher(nullptr);
    return rc;
}
