// The messenger's receive path as the program runs it: the session core signed in to the
// development server, its socket thread handing every packet to a main window on the wx
// UI dispatcher (the waiting send), the window applying the store updates as the main
// window does. The server pushes presence notices to this session.
//
//  BM_PresenceBurst/N   N notices as fast as the server sends them: packets_per_s is what
//                       the program sustains (goal 50,000/s).
//  BM_PresenceAt1000/N  N notices at 1,000 a second: cpu_us_per_packet is the CPU of
//                       this whole process per packet (goal at most 20 µs).
//  BM_CoreAloneAt1000/N floor: the same notices with no main window, so the socket thread
//                       reads and dispatches them without the hand-off to the UI thread.
//  BM_UiRoundTripAt1000/N floor: a thread sends N messages to a window that does nothing,
//                       1,000 a second (the platform's cost of one waiting send).
//
// Counters: packets_per_s, cpu_us_per_packet (user + system CPU of the process over the
// run, divided by the packets). Run under xvfb-run; without DISPLAY it skips.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sys/resource.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/account_info.h"
#include "messenger/core/protocol/commands.h"
#include "platform/gui/wx_platform.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/worker.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The main window's part: the store updates, and a count of the presence notices that
// ends the loop when the expected number has come.
class MainWindow : public orvi::MessageTarget {
public:
    explicit MainWindow(orvi::COrviAppCore& app) : app_(app) {}
    ~MainWindow() override { DetachHandle(); }
    orvi::LRESULT OnWindowMessage(unsigned message, orvi::WPARAM wParam, orvi::LPARAM lParam) override {
        if (message != orvi::WM_APP_NOTICE || wParam != orvi::NOTICE_PACKET || !lParam) return 0;
        auto& p = *reinterpret_cast<orvi::CNvPacket*>(lParam);
        app_.ApplyMainWindowStoreUpdates(p);
        if (p.Command() == orvi::CMD_PRESENCE && p.SubCode() == orvi::SUB_PRESENCE_CHANGED && ++seen == target &&
            loop)
            loop->ScheduleExit();
        return 0;
    }
    int seen = 0;
    int target = -1;
    wxEventLoopBase* loop = nullptr;

private:
    orvi::COrviAppCore& app_;
};

// Runs the wx loop until pred holds (checked every 5 ms) or the time is up.
bool RunLoopUntil(const std::function<bool()>& pred, int timeoutMs) {
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (pred() || Clock::now() >= deadline) loop.ScheduleExit();
    });
    timer.Start(5);
    if (!pred()) loop.Run();
    timer.Stop();
    return pred();
}

struct Session {
    Session() = default;
    bool Start() {
        if (!server.Ok()) return false;
        setenv("ORVI_WEB_BASE", server.WebBase().c_str(), 1);
        setenv("ORVI_MESSAGING_PORT", std::to_string(server.MsgPort()).c_str(), 1);
        orvi::CMyInfo account;
        account.SetSaveOnDestroy(false);
        account.SetCredentials("VARTO", "demo", "demo1234");
        account.Save();
        orvi::SetMessageBoxes(std::make_shared<orvi::MessageBoxRecorder>());
        app = std::make_unique<orvi::COrviAppCore>();
        app->InitCore();
        window = std::make_unique<MainWindow>(*app);
        orvi::SetMainWindowHandle(window->GetTargetHandle());
        const orvi::MyInfoData a = app->account.Snapshot();
        std::string errors;
        app->CheckServerVersion(errors, a.companyCode, a.loginId);
        app->freshLogin = 1;
        app->Login(a.companyCode, a.loginId, a.password);
        if (!RunLoopUntil([&] { return app->SessionsReady() == 1; }, 60000)) return false;
        user = app->account.Snapshot().userSeq;
        return true;
    }
    ~Session() {
        if (app) app->Shutdown();
        orvi::Workers().StopAndJoinAll();
        window.reset();
        app.reset();
        orvi::SetMessageBoxes(nullptr);
    }

    // count notices at rate (0: as fast as the server sends); true when all arrived.
    bool Burst(int count, int rate, double* seconds, double* cpu) {
        window->seen = 0;
        window->target = count;
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        window->loop = &loop;
        std::atomic<bool> posted{false};
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        std::thread poster([&] {
            httplib::Client c("127.0.0.1", server.WebPort());
            c.set_read_timeout(120, 0);
            c.Post("/_test/demo/presence-burst?to=" + std::to_string(user) + "&count=" + std::to_string(count) +
                       "&rate=" + std::to_string(rate),
                   "", "text/plain");
            posted = true;
        });
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.ScheduleExit(); });
        guard.StartOnce(120000);
        loop.Run();
        const double c1 = CpuSeconds();
        const auto t1 = Clock::now();
        guard.Stop();
        window->loop = nullptr;
        poster.join();
        *seconds = std::chrono::duration<double>(t1 - t0).count();
        *cpu = c1 - c0;
        return window->seen >= count;
    }

    orvi::test::TempHome home;
    orvi::test::DevServerProcess server;
    std::unique_ptr<orvi::COrviAppCore> app;
    std::unique_ptr<MainWindow> window;
    int user = 0;
};

Session* g_session = nullptr;

// The window that does nothing, for the round-trip floor.
class IdleWindow : public orvi::MessageTarget {
public:
    ~IdleWindow() override { DetachHandle(); }
    orvi::LRESULT OnWindowMessage(unsigned, orvi::WPARAM, orvi::LPARAM) override {
        if (++seen == target && loop) loop->ScheduleExit();
        return 0;
    }
    int seen = 0;
    int target = -1;
    wxEventLoopBase* loop = nullptr;
};

void BM_CoreAloneAt1000(benchmark::State& state) {
    if (!g_session) {
        state.SkipWithError("no signed-in session (DISPLAY, development server)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    orvi::SetMainWindowHandle(orvi::WindowHandle());
    double totalSeconds = 0, totalCpu = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        httplib::Client c("127.0.0.1", g_session->server.WebPort());
        c.set_read_timeout(120, 0);
        c.Post("/_test/demo/presence-burst?to=" + std::to_string(g_session->user) + "&count=" + std::to_string(count) +
                   "&rate=1000",
               "", "text/plain");
        // The last notices are on their way: a little time for the socket thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double c1 = CpuSeconds();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        totalCpu += c1 - c0;
    }
    orvi::SetMainWindowHandle(g_session->window->GetTargetHandle());
    state.counters["cpu_us_per_packet"] = totalCpu * 1e6 / (static_cast<double>(count) * state.iterations());
}
BENCHMARK(BM_CoreAloneAt1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UiRoundTripAt1000(benchmark::State& state) {
    if (!g_session) {
        state.SkipWithError("no wx loop");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    double totalCpu = 0;
    for (auto _ : state) {
        IdleWindow w;
        w.target = count;
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        w.loop = &loop;
        const orvi::WindowHandle h = w.GetTargetHandle();
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        std::thread sender([&] {
            for (int i = 0; i < count; ++i) {
                std::this_thread::sleep_until(t0 + std::chrono::microseconds(1000LL * i));
                orvi::SendToWindow(h, orvi::WM_USER + 1);
            }
        });
        loop.Run();
        const double c1 = CpuSeconds();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        sender.join();
        totalCpu += c1 - c0;
    }
    state.counters["cpu_us_per_packet"] = totalCpu * 1e6 / (static_cast<double>(count) * state.iterations());
}
BENCHMARK(BM_UiRoundTripAt1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void Run(benchmark::State& state, int rate) {
    if (!g_session) {
        state.SkipWithError("no signed-in session (DISPLAY, development server)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    double seconds = 0, cpu = 0, totalSeconds = 0, totalCpu = 0;
    std::int64_t packets = 0;
    for (auto _ : state) {
        if (!g_session->Burst(count, rate, &seconds, &cpu)) {
            state.SkipWithError("not every notice arrived");
            return;
        }
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        totalCpu += cpu;
        packets += count;
    }
    state.counters["packets_per_s"] = static_cast<double>(packets) / totalSeconds;
    state.counters["cpu_us_per_packet"] = totalCpu * 1e6 / static_cast<double>(packets);
}

void BM_PresenceBurst(benchmark::State& state) { Run(state, 0); }
BENCHMARK(BM_PresenceBurst)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PresenceAt1000(benchmark::State& state) { Run(state, 1000); }
BENCHMARK(BM_PresenceAt1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const bool display = std::getenv("DISPLAY") != nullptr;
    std::unique_ptr<Session> session;
    if (display) {
        wxApp::SetInstance(new BenchApp);
        int wxArgc = 1;
        char* wxArgv[] = {argv[0], nullptr};
        if (wxEntryStart(wxArgc, wxArgv) && wxTheApp->CallOnInit()) {
            orvi::InstallWxPlatform();
            session = std::make_unique<Session>();
            if (session->Start()) g_session = session.get();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    g_session = nullptr;
    session.reset();
    if (display && wxTheApp) {
        orvi::ShutdownWxPlatform();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    benchmark::Shutdown();
    return 0;
}
