#pragma once
// What the benchmarks on the real web view share: the event-loop pump and the program's
// start (wx on the display, the wx platform, recorded boxes, the page scheme host).

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include "messenger/windows/web_browser.h"
#include "platform/gui/wx_platform.h"
#include "platform/message_box.h"

namespace orvi {

// Runs the event loop until done() holds; false when ms passed first.
inline bool Pump(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (!done()) {
        while (loop.Pending()) loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs body as the program would: wx on the display, the wx platform, recorded boxes and
// the page scheme host. Without a display it says so and gives 0 back.
inline int WithWx(const char* name, const std::function<int()>& body) {
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    char* wxArgv[] = {const_cast<char*>(name), nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) {
        std::fprintf(stderr, "%s: needs a display (run it under xvfb-run)\n", name);
        return 0;
    }
    wxTheApp->CallOnInit();
    InstallWxPlatform();
    // A page's alert (a picture that is not there) must not wait for somebody to answer.
    SetMessageBoxes(std::make_shared<MessageBoxRecorder>());
    int rc = 0;
    {
        CPageSchemeHost scheme;
        rc = body();
    }
    ShutdownWxPlatform();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return rc;
}

// The benchmark program's main: without a display it says so and ends with 0.
inline int RunWxBenchmarks(int argc, char** argv, const char* name) {
    return WithWx(name, [&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}

}  // namespace orvi
