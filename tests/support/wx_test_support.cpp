#include "tests/support/wx_test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/gui/wx_platform.h"

namespace orvi::test {

namespace {
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // A failed toolkit assertion is reported on stderr: its modal box would wait for a
    // click nobody gives and stall the test until the runner's time-out.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override {
        std::fprintf(stderr, "wx assertion failed: %s:%d %s: %s %s\n", wxString(file).utf8_str().data(), line,
                     wxString(func).utf8_str().data(), wxString(cond).utf8_str().data(),
                     wxString(msg).utf8_str().data());
    }
};
}  // namespace

namespace {
constexpr int kPumpBatch = 64;
}  // namespace

bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxGUIEventLoop> own;
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!active) {
        own = std::make_unique<wxGUIEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(own.get());
        active = own.get();
    }
    for (;;) {
        // A bounded batch: a window that repaints without end keeps the queue from ever
        // running dry, and the condition and the time must still be looked at.
        int dispatched = 0;
        while (dispatched < kPumpBatch && active->Pending()) {
            active->Dispatch();
            ++dispatched;
        }
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        if (pred && pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return pred && pred();
        if (dispatched < kPumpBatch) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PumpFor(int ms) { PumpUntil(nullptr, ms); }

int RunWxTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "cannot initialise wx (no display?)\n");
        return 1;
    }
    InstallWxPlatform();
    int rc = RUN_ALL_TESTS();
    ShutdownWxPlatform();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

}  // namespace orvi::test
