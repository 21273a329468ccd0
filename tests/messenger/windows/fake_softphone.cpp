// A stand-in for the softphone program, for the messenger's tests (never installed).
// Started as <program folder>/ORVIVoice/ORVIVoice (a link to this file) with any
// arguments. Settings come from the environment:
//
//   ORVI_FAKE_SOFTPHONE_RECORD  the record file (required); lines appended:
//                               "argv <n> <arg>|<arg>..."  at every start
//                               "copy <dwData> <size> <hex>"  every copy-data message
//                               "show", "move <x> <y>"        the link's show and move
//   ORVI_FAKE_SOFTPHONE_START_MS  when its "S" record goes to the messenger after the
//                               window is up (default 1000; negative: never)
//
// A second start while the window is up records its argv and ends at once, as the
// softphone does. WM_CLOSE ends it; so does no messenger window for 60 s.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/messages.h"
#include "platform/window_link.h"
#include "shared/voice_link.h"
#include "tests/support/hex_text.h"

namespace {

std::string g_record;

void Append(const std::string& line) {
    if (std::FILE* f = std::fopen(g_record.c_str(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

class Softphone : public orvi::MessageTarget {
public:
    ~Softphone() override { DetachHandle(); }
    bool closed = false;
    orvi::LRESULT OnWindowMessage(unsigned message, orvi::WPARAM wParam, orvi::LPARAM lParam) override {
        if (message == orvi::WM_COPYDATA) {
            auto* b = reinterpret_cast<orvi::PCOPYDATASTRUCT>(lParam);
            Append("copy " + std::to_string(b->dwData) + " " + std::to_string(b->cbData) + " " +
                   orvi::test::HexText(b->lpData, b->lpData ? b->cbData : 0));
        } else if (message == orvi::WM_LINK_SHOW) {
            Append("show");
        } else if (message == orvi::WM_LINK_MOVE) {
            Append("move " + std::to_string(static_cast<int>(static_cast<std::intptr_t>(wParam))) + " " +
                   std::to_string(static_cast<int>(lParam)));
        } else if (message == orvi::WM_CLOSE) {
            closed = true;
        }
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* rec = std::getenv("ORVI_FAKE_SOFTPHONE_RECORD");
    if (!rec || !*rec) return 2;
    g_record = rec;
    std::string args;
    for (int i = 1; i < argc; ++i) args += (i > 1 ? "|" : "") + std::string(argv[i]);
    Append("argv " + std::to_string(argc - 1) + " " + args);
    if (orvi::FindLinkWindow(orvi::kSoftphoneWindowClass, orvi::kSoftphoneWindowTitle)) return 0;
    const char* ms = std::getenv("ORVI_FAKE_SOFTPHONE_START_MS");
    const int startMs = ms && *ms ? std::atoi(ms) : 1000;

    auto ui = std::make_shared<orvi::QueueDispatcher>();
    orvi::SetUiDispatcher(ui);
    {
        Softphone phone;
        orvi::WindowLinkEndpoint endpoint;
        if (!endpoint.Register(orvi::kSoftphoneWindowClass, orvi::kSoftphoneWindowTitle, phone.GetTargetHandle()))
            return 3;
        using Clock = std::chrono::steady_clock;
        const auto up = Clock::now();
        auto lastMessenger = up;
        bool started = false;
        while (!phone.closed) {
            ui->RunFor(5);
            const auto now = Clock::now();
            if (!started && startMs >= 0 && now - up >= std::chrono::milliseconds(startMs)) {
                orvi::VOICE_LINK_DATA r;
                orvi::ClearVoiceRecord(r);
                r.nMenu = orvi::kVoiceLinkFromSoftphone;
                orvi::SetVoiceField(r.sVal0, orvi::VOICE_LINK_START);
                started = orvi::SendVoiceLinkRecord(orvi::kMessengerWindowClass, orvi::kMessengerWindowTitle, r);
            }
            if (orvi::FindLinkWindow(orvi::kMessengerWindowClass, orvi::kMessengerWindowTitle)) lastMessenger = now;
            else if (now - lastMessenger > std::chrono::seconds(60)) break;
            usleep(5000);
        }
    }
    ui->Shutdown();
    orvi::SetUiDispatcher(nullptr);
    return 0;
}
