// Time from start to a ready session against the development server with the generated
// organisation of 10,000 users in 1,000 departments, and resident memory then.
//
//  BM_SessionCore      the session core in this process: version check, connect, login
//                      and the whole download chain into the stores.
//  BM_MessengerProgram the messenger program (dist/Orvi) as the user starts it, until its
//                      main window appears; resident memory of that process. Needs a
//                      display (DISPLAY); skipped without one.
//
// Counters: ready_ms (wall time to ready), rss_mb (resident memory when ready), users.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/account_info.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/shell.h"
#include "platform/window_link.h"
#include "platform/worker.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Starts the development server on the first call and hands the same process to both benchmarks,
// so the start is paid once and outside the timed loops. The static is destroyed at program exit.
// Callers test Ok() before they use its address.
orvi::test::DevServerProcess& Server() {
    static orvi::test::DevServerProcess server({"--org", "generated:10000:1000"});
    return server;
}

// Reads a /proc status file word by word until the VmRSS label and converts its kB figure to MB,
// for example 204800 kB to 200.0. A file that cannot be opened, or one without that label, gives
// 0, so a zero in rss_mb means no reading.
double RssMb(const std::string& statusFile) {
    std::ifstream in(statusFile);
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            in >> kb;
            return kb / 1024.0;
        }
        // Dropping the rest of the line makes the next word read a label again and not a value.
        std::string rest;
        std::getline(in, rest);
    }
    return 0;
}

// Writes the account and options that the core or the program then reads at start. Both callers
// make a TempHome first and call this before the start. Saving on destruction is switched off, so
// the explicit Save() calls are the ones that write.
void SaveDemoAccount() {
    orvi::CMyInfo account;
    account.SetSaveOnDestroy(false);
    account.SetCredentials("VARTO", "demo", "demo1234");
    account.Save();
    orvi::COptionInfo options;
    options.SetSaveOnDestroy(false);
    options.SetAutoLogin(1);
    options.SetAutoRun(0);
    options.Save();
}

void BM_SessionCore(benchmark::State& state) {
    auto& server = Server();
    if (!server.Ok()) {
        state.SkipWithError("the development server did not start");
        return;
    }
    setenv("ORVI_WEB_BASE", server.WebBase().c_str(), 1);
    setenv("ORVI_MESSAGING_PORT", std::to_string(server.MsgPort()).c_str(), 1);
    double readyMs = 0, rss = 0, users = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<orvi::test::TempHome>();
        SaveDemoAccount();
        // No wx loop runs here: work for the UI thread lands in this queue, and RunUntil below
        // carries it out on the benchmark's own thread. It has to be installed before the core
        // starts.
        auto ui = std::make_shared<orvi::QueueDispatcher>();
        orvi::SetUiDispatcher(ui);
        orvi::SetMessageBoxes(std::make_shared<orvi::MessageBoxRecorder>());
        state.ResumeTiming();

        const auto t0 = Clock::now();
        auto app = std::make_unique<orvi::COrviAppCore>();
        app->InitCore();
        const orvi::MyInfoData a = app->account.Snapshot();
        std::string errors;
        app->CheckServerVersion(errors, a.companyCode, a.loginId);
        app->freshLogin = 1;
        app->Login(a.companyCode, a.loginId, a.password);
        const bool ready = ui->RunUntil([&] { return app->SessionsReady() == 1; }, 60000);
        const auto t1 = Clock::now();

        state.PauseTiming();
        // SkipWithError does not leave the iteration, so the teardown below still runs after a
        // failed sign-in.
        if (!ready) state.SkipWithError("the session did not become ready");
        // These values are overwritten in each pass, so the counters show the last iteration and
        // not a mean. Memory and user count are read before Shutdown(), while the stores are still
        // filled.
        readyMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        rss = RssMb("/proc/self/status");
        users = app->org.Users().GetCount();
        // The order matters: the core is shut down and the worker threads joined before the core
        // object goes, so no worker can still reach it. Reopen() readies the workers for the next
        // iteration.
        app->Shutdown();
        orvi::Workers().StopAndJoinAll();
        orvi::Workers().Reopen();
        app.reset();
        orvi::SetMessageBoxes(nullptr);
        orvi::SetUiDispatcher(nullptr);
        home.reset();
        state.ResumeTiming();
    }
    state.counters["ready_ms"] = readyMs;
    state.counters["rss_mb"] = rss;
    state.counters["users"] = users;
}
// Real time is used because the sign-in is mostly spent on other threads and in waiting for the
// server, which this thread's CPU time would miss.
BENCHMARK(BM_SessionCore)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_MessengerProgram(benchmark::State& state) {
    auto& server = Server();
    if (!server.Ok()) {
        state.SkipWithError("the development server did not start");
        return;
    }
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run under xvfb-run for the program figures");
        return;
    }
    double readyMs = 0, rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto home = std::make_unique<orvi::test::TempHome>();
        SaveDemoAccount();
        orvi::SpawnOptions o;
        // The server's address goes into the child's environment only; this process keeps its own
        // unchanged.
        o.env = {{"ORVI_WEB_BASE", server.WebBase()}, {"ORVI_MESSAGING_PORT", std::to_string(server.MsgPort())}};
        state.ResumeTiming();

        const auto t0 = Clock::now();
        const pid_t pid = orvi::SpawnProcess({std::string(ORVI_DIST_DIR) + "/Orvi"}, o);
        bool ready = false;
        // A failed spawn skips the loop and is reported as not ready. Otherwise the window is
        // looked for about every 2 ms for up to 60 seconds, so ready_ms can be late by roughly one
        // such step.
        while (pid > 0 && Clock::now() - t0 < std::chrono::seconds(60)) {
            if (orvi::FindLinkWindow(orvi::kMainWindowClass, orvi::kMainWindowTitle)) {
                ready = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const auto t1 = Clock::now();

        state.PauseTiming();
        if (!ready) state.SkipWithError("the messenger did not sign in");
        readyMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        rss = RssMb("/proc/" + std::to_string(pid) + "/status");
        orvi::PostLinkCommand("", orvi::kControllerTitle, orvi::IDOK);
        if (!orvi::WaitProcess(pid, 10000)) {
            ::kill(pid, SIGKILL);
            orvi::WaitProcess(pid, 5000);
        }
        home.reset();
        state.ResumeTiming();
    }
    state.counters["ready_ms"] = readyMs;
    state.counters["rss_mb"] = rss;
}
BENCHMARK(BM_MessengerProgram)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
