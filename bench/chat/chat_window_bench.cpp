// The chat window on the real chat page, in a session signed in against the development
// server by the real sign-in controller and main window:
//  - BM_OpenRoomUntilShown: from the main window's open of a room of 320 events until the
//    page shows its first page of 50 (the window, the web view, the page load and the
//    server's reply included);
//  - BM_Push2000Events: 2,000 new events of another member handed to an open window as
//    the main window hands them (CMD_CHAT 13), until the page shows all of them.

#include "bench/pages/wx_bench.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/windows/chat_dlg.h"
#include "messenger/windows/orvi_dlg.h"
#include "platform/worker.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Both benchmarks run against one signed-in session, built on first use and kept in g_session
// until main resets it. The session opens a room through the main window's logic and catches the
// new chat window in a creation hook. Progress is judged by counting event rows in the page: 50
// after opening, 2,050 after the push. Window teardown, and in the push benchmark the opening too,
// happens with the timer paused. The environment variables must be set before the first benchmark,
// because that is when the session is created.
constexpr const char* kRows = "document.querySelectorAll('#eventList li[id^=ev_]').length";

// An empty reply becomes -1, which can never equal a row count, so a poll simply goes on.
int ReadInt(IPageBridge& page, const std::string& expression) {
    const std::string n = page.ReadPageJson(expression);
    return n.empty() ? -1 : std::atoi(n.c_str());
}

struct Session {
    Session() {
        app.account.SetCredentials("VARTO", "demo", "demo1234");
        app.options.SetAutoLogin(1);
        app.InitCore();
        // The hook must be in place before any room is opened: it is the only way Open() learns
        // which window was made.
        windows.ChatWindows().onCreated = [this](CChatDlg& w) { last = &w; };
        controller = new CMainDlg(app, windows, [] {});
        // A refused open skips the wait. Otherwise the loop runs for up to 30 s, until the main
        // window exists and its start is no longer pending.
        ok = controller->Open() &&
             Pump([&] { return windows.MainWindow() && !windows.MainWindow()->Logic().StartPending(); }, 30000);
        if (ok) app.rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) {
            if (r->GetStoredTitle() == "프로젝트 일지") room = r->GetRoomId();
        });
        // Room stays 0 when no title matched, so a session without the test room counts as failed.
        ok = ok && room > 0;
    }
    ~Session() {
        windows.DestroyMainWindow();
        controller->Stop();
        controller->Destroy();
        // The condition never holds, so this runs the event loop for the full 50 ms and lets the
        // destroyed windows' pending work finish before the core shuts down.
        Pump([] { return false; }, 50);
        app.Shutdown();
        Workers().StopAndJoinAll();
    }
    CChatDlg* Open() {
        // Cleared first, so an open that creates nothing gives null instead of the window of an
        // earlier iteration.
        last = nullptr;
        windows.MainWindow()->Logic().CreateRoomR(std::to_string(room));
        return last;
    }
    void Close(CChatDlg* w) {
        w->DestroyWindow();
        Pump([] { return false; }, 20);
    }
    COrviAppCore app;
    CStandInWindows windows{app};
    CMainDlg* controller = nullptr;
    CChatDlg* last = nullptr;
    std::int64_t room = 0;
    bool ok = false;
};

std::unique_ptr<Session> g_session;
Session& TheSession() {
    // A failed session is kept as well: later benchmarks see ok false and skip at once instead of
    // signing in again.
    if (!g_session) g_session = std::make_unique<Session>();
    return *g_session;
}

void BM_OpenRoomUntilShown(benchmark::State& state) {
    Session& s = TheSession();
    if (!s.ok) return state.SkipWithError("no session");
    for (auto _ : state) {
        CChatDlg* w = s.Open();
        if (!w) return state.SkipWithError("no window");
        const bool shown = Pump([&] { return ReadInt(w->Browser().Bridge(), kRows) == 50; }, 20000);
        state.PauseTiming();
        s.Close(w);
        if (!shown) state.SkipWithError("first page not shown");
        state.ResumeTiming();
    }
}

std::unique_ptr<CNvPacket> NewEvent(std::int64_t room, int number) {
    CNvPacket p(CMD_CHAT, SUB_CHAT_NEW);
    p.SetActingUser(3);
    p.AddString(std::to_string(room));
    p.AddInt(number);
    p.AddString("C");
    p.AddString("2026-12-05 10:00:00");
    p.AddString("새 메시지 " + std::to_string(number));
    p.AddInt(3);
    p.AddString("N");
    p.Finish();
    // Rebuilt from the finished bytes, so the window gets a packet parsed like a received one.
    return CNvPacket::FromBytes(p.Start(), static_cast<std::size_t>(p.FrameLength()));
}

void BM_Push2000Events(benchmark::State& state) {
    Session& s = TheSession();
    if (!s.ok) return state.SkipWithError("no session");
    // Runs on across iterations so that no event number repeats: the first takes 1000000 to
    // 1001999, the second starts at 1002000.
    int next = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        CChatDlg* w = s.Open();
        if (!w || !Pump([&] { return ReadInt(w->Browser().Bridge(), kRows) == 50; }, 20000))
            return state.SkipWithError("no window");
        state.ResumeTiming();
        for (int i = 0; i < 2000; ++i) w->OnServerPacket(*NewEvent(s.room, next++));
        // A single read without pumping: the 50 rows of the first page plus the 2,000 pushed ones
        // must be there when it returns.
        const bool shown = ReadInt(w->Browser().Bridge(), kRows) == 2050;
        state.PauseTiming();
        s.Close(w);
        if (!shown) state.SkipWithError("not every event shown");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK(BM_OpenRoomUntilShown)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Push2000Events)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orvi

int main(int argc, char** argv) {
    orvi::test::TempHome home;
    ::setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);
    // Declared outside the WithWx call, so the server outlives the session that talks to it.
    orvi::test::DevServerProcess server;
    if (!server.Ok()) {
        std::fprintf(stderr, "chat_window_bench: the development server did not start\n");
        return 0;
    }
    ::setenv("ORVI_WEB_BASE", server.WebBase().c_str(), 1);
    ::setenv("ORVI_MESSAGING_PORT", std::to_string(server.MsgPort()).c_str(), 1);
    return orvi::WithWx("chat_window_bench", [&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        orvi::g_session.reset();  // while the toolkit and the page scheme still stand
        benchmark::Shutdown();
        return 0;
    });
}
