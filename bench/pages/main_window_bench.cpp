// The main window's start on the real main page in a real web view, with the stores
// holding a generated organisation: 10,000 users, 1,000 departments in the own company,
// 500 buddies, 200 rooms. Measured until a read finds every buddy, room and tree node:
// the program from its start (a process of its own that makes the main window, whose web
// view starts and loads the page, which then runs InitRun), the page start (InitRun) on a
// loaded page, a department reply of 1,000 users and a search reply of 2,000 users (each
// until the page shows them); and, as reference, the web view's own start with the page
// load, and the start with every page call made synchronously (each waiting for its
// result) rather than queued.

#include "bench/pages/wx_bench.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/orvi_dlg.h"
#include "messenger/windows/web_browser.h"
#include "messenger/windows/web_policy.h"
#include "platform/gui/wx_platform.h"
#include "platform/message_box.h"

namespace orvi {
namespace {

class BenchHost : public IMainWindowHost, public MessageTarget {
public:
    ~BenchHost() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned, WPARAM, LPARAM) override { return 0; }
    WindowHandle Handle() const override { return GetTargetHandle(); }
    std::uint32_t Serial() const override { return 1; }
    bool IsShown() const override { return true; }
    void ShowMinimised() override {}
    void FlashWindow(int) override {}
    void CloseWindow() override {}
    void StartTimer(int, int) override {}
    void StopTimer(int) override {}
    void PopupMenu(const MenuModel&, const int*, const int*) override {}
    void ApplyTopMost(bool) override {}
    void ToggleMaximise() override {}
    void Minimise() override {}
    void ShowAbout() override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    int OpenFolder(const std::string&) override { return 42; }
};

class IdleSource : public IActivitySource {
public:
    bool Start() override { return true; }
    bool TakeActivity() override { return false; }
    void Stop() override {}
};

std::string UserLine(int seq, int dept) {
    return std::to_string(seq) + u8"\b사용자 " + std::to_string(seq) + u8"\b\b대리\b상태\bVARTO\b010-0000-0000\b2" +
           std::to_string(seq % 1000) + "\bu@x\bX\b" + std::to_string(dept);
}

struct Org {
    Org() {
        app.account.SetSaveOnDestroy(false);
        app.options.SetSaveOnDestroy(false);
        app.account.SetUserSeq(1);
        app.account.SetCompanyCode("VARTO");
        app.account.SetDeptSeq(2);
        app.companies.AddRecord(u8"VARTO\b바르토\bY");
        app.org.AddDeptRecord(u8"1\b바르토\bVARTO\bR\b1\b0\b0\b0\bY");
        for (int d = 2; d <= 1000; ++d)
            app.org.AddDeptRecord(std::to_string(d) + u8"\b부서 " + std::to_string(d) + "\bVARTO\bD\b1\b" +
                                  std::to_string(d <= 20 ? 1 : 2 + d % 19) + "\b" + std::to_string(d) + "\b1\bY");
        for (int u = 1; u <= 10000; ++u) {
            const int dept = u <= 1000 ? 2 : 2 + u % 999;
            app.org.AddUserRecord(UserLine(u, dept), 0, false);
            app.org.AddLinkRecord(std::to_string(dept) + "\b" + std::to_string(u) + "\bY\bY");
        }
        for (int b = 2; b <= 501; ++b) app.buddies.AddRecord(std::to_string(b) + "\bN\bY");
        for (int r = 0; r < 200; ++r) {
            auto room = app.rooms.AddRoomRecord(std::to_string(5000 + r) + u8"\bM\b방 " + std::to_string(r) +
                                                    "\bC\bhi\b20261201\b3\b" + std::to_string(r % 5) + "\bY\bY",
                                                false);
            for (int m : {1, 2 + r, 300 + r}) room->AddMember(m);
        }
    }
    COrviAppCore app;
};

// Every page call made synchronously: run at once, its result waited for, as one script
// each (the reference for the queued calls).
class SyncBridge : public IPageBridge {
public:
    explicit SyncBridge(IPageBridge& page) : page_(page) {}
    bool IsPageLoaded() const override { return page_.IsPageLoaded(); }
    bool CallPageScript(const std::string& function, const std::string& argumentText) override {
        return CallPageScriptArgs(function, SplitScriptArguments(argumentText));
    }
    bool CallPageScriptArgs(const std::string& function, const std::vector<std::string>& args) override {
        if (!IsPageLoaded()) return false;
        std::string call = function + "(";
        for (std::size_t i = 0; i < args.size(); ++i) call += (i ? "," : "") + ScriptStringLiteral(args[i]);
        page_.ReadPageJson(call + "),0");
        return true;
    }
    bool SetPageAppValues(const PageAppValues& values) override {
        return CallPageScriptArgs("setAppValueAll", std::vector<std::string>(values.begin(), values.end()));
    }
    std::string GetPageAppValue(int n) override { return page_.GetPageAppValue(n); }
    bool FindPageElementById(const std::string& id, std::string* text) override {
        return page_.FindPageElementById(id, text);
    }
    std::string FindChildTextByClass(const std::string& c, const std::string& id) override {
        return page_.FindChildTextByClass(c, id);
    }
    std::string ReadPageJson(const std::string& expression) override { return page_.ReadPageJson(expression); }

private:
    IPageBridge& page_;
};

int CountOnPage(IPageBridge& page, const std::string& selector) {
    const std::string n = page.ReadPageJson("document.querySelectorAll('" + selector + "').length");
    return n.empty() ? -1 : std::atoi(n.c_str());
}

// What the start must have put on the page: every buddy, room and tree node.
bool AllShown(IPageBridge& page) {
    return CountOnPage(page, "#friendList > *") == 500 && CountOnPage(page, "#roomList [id^=ro_]") == 200 &&
           CountOnPage(page, "#orgTree a") >= 1000;
}

struct MainPage {
    explicit MainPage(Org& org, bool synchronous = false)
        : sync(host_bridge()),
          logic(org.app, synchronous ? static_cast<IPageBridge&>(sync) : browser->Bridge(), host, {},
                [] { return std::make_unique<IdleSource>(); }) {}
    IPageBridge& host_bridge() {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(270, 560));
        browser = std::make_unique<CWebBrowser2>(WebWindowKind::Main);
        browser->Create(frame, wxID_ANY, wxPoint(0, 0), frame->GetClientSize());
        frame->Show();
        browser->NavigateResource(163);
        ok = Pump([&] { return browser->IsPageLoaded(); }, 20000);
        return browser->Bridge();
    }
    ~MainPage() {
        browser->Bridge().ReadPageJson("1");  // nothing queued is left when the view goes
        browser.reset();
        frame->Destroy();
    }
    int Count(const std::string& selector) { return CountOnPage(browser->Bridge(), selector); }
    wxFrame* frame = nullptr;
    std::unique_ptr<CWebBrowser2> browser;
    bool ok = false;
    SyncBridge sync;
    BenchHost host;
    CMainWindowLogic logic;
};

Org& TheOrg() {
    static Org org;
    return org;
}

void BM_PageLoad(benchmark::State& state) {
    for (auto _ : state) {
        MainPage p(TheOrg());
        if (!p.ok) return state.SkipWithError("page did not load");
    }
}

void BM_InitRunUntilAllShown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MainPage p(TheOrg());
        if (!p.ok) return state.SkipWithError("page did not load");
        state.ResumeTiming();
        p.logic.InitRun();
        const bool all = AllShown(p.browser->Bridge());
        state.PauseTiming();
        if (!all) state.SkipWithError("not everything shown");
        state.ResumeTiming();
    }
}

// The web view's start, the page load and InitRun until all is shown: queued calls
// (arg 0) or each call synchronous (arg 1).
void BM_StartUntilAllShown(benchmark::State& state) {
    const bool synchronous = state.range(0) != 0;
    TheOrg();
    for (auto _ : state) {
        MainPage p(TheOrg(), synchronous);
        if (!p.ok) return state.SkipWithError("page did not load");
        p.logic.InitRun();
        if (!AllShown(p.browser->Bridge())) return state.SkipWithError("not everything shown");
    }
}

// The program from its start: a process of its own starts wx and the page host, fills
// the stores, makes the main window (whose web view starts and loads the page, which
// runs InitRun) and says when a read finds everything on the page.
constexpr const char* kStartChildFlag = "--main-window-start";

int RunStartChild() {
    return WithWx("main_window_bench", [] {
        Org& org = TheOrg();
        auto* main = new COrviDlg(org.app, MainWindowServices{}, [] { return std::make_unique<IdleSource>(); });
        int rc = 1;
        if (main->OpenMainPage() &&
            Pump([&] { return main->Browser().IsPageLoaded() && AllShown(main->Browser().Bridge()); }, 60000)) {
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            rc = 0;
        }
        main->DestroyMainWindow();
        main->Destroy();
        Pump([] { return false; }, 50);
        return rc;
    });
}

// Starts this program as the child above; true once it said everything is shown.
bool StartChildUntilShown(const char* self) {
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(self, self, kStartChildFlag, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char line[16] = {};
    std::size_t got = 0;
    while (got < 6) {
        const ssize_t n = read(out[0], line + got, sizeof line - 1 - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return std::strncmp(line, "shown\n", 6) == 0;
}

const char* g_self = nullptr;

void BM_ProgramStartUntilAllShown(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool shown = StartChildUntilShown(g_self);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!shown) return state.SkipWithError("the started program did not show everything");
    }
}

// One reply as the server sends it: result packets while they fit, then the end.
void DeliverSearchReply(CMainWindowLogic& logic, int tag, int first, int count) {
    const std::string echo = "1;" + std::to_string(tag);
    int u = first;
    while (u < first + count) {
        CNvPacket p(CMD_USER_SEARCH, SUB_USER_SEARCH_RESULTS);
        p.AddString(echo);
        while (u < first + count && p.AddString(std::to_string(u) + u8"\b사용자\b대리")) ++u;
        p.Finish();
        auto r = CNvPacket::FromBytes(p.Start(), static_cast<std::size_t>(p.FrameLength()));
        logic.OnServerPacket(*r);
    }
    CNvPacket end(CMD_USER_SEARCH, SUB_USER_SEARCH_END);
    end.AddString(echo);
    end.Finish();
    auto r = CNvPacket::FromBytes(end.Start(), static_cast<std::size_t>(end.FrameLength()));
    logic.OnServerPacket(*r);
}

void BM_UserReplyUntilShown(benchmark::State& state) {
    const int users = static_cast<int>(state.range(0));
    MainPage p(TheOrg());
    if (!p.ok) return state.SkipWithError("page did not load");
    p.logic.InitRun();
    // The start's own calls are done before the first reply.
    if (!AllShown(p.browser->Bridge())) return state.SkipWithError("not everything shown");
    for (auto _ : state) {
        p.browser->Bridge().CallPageScript("InitUserListInfo", "");
        DeliverSearchReply(p.logic, users == 1000 ? 2 : 0, 1, users);
        if (p.Count("#orgSearch tr[id^=so_]") != users) return state.SkipWithError("not every user shown");
    }
    state.SetItemsProcessed(state.iterations() * users);
}

BENCHMARK(BM_ProgramStartUntilAllShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PageLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InitRunUntilAllShown)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartUntilAllShown)->ArgName("synchronous")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UserReplyUntilShown)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orvi

int main(int argc, char** argv) {
    // The stores' owner reads the per-user settings: a folder of its own, never the user's.
    char home[] = "/tmp/orvi-bench-XXXXXX";
    if (!mkdtemp(home)) return 1;
    for (const char* v : {"ORVI_CONFIG_DIR", "ORVI_DATA_DIR", "ORVI_CACHE_DIR", "ORVI_STATE_DIR", "ORVI_RUNTIME_DIR"})
        setenv(v, home, 1);
    setenv("ORVI_MESSAGING_PORT", "9", 1);
    if (argc == 2 && std::strcmp(argv[1], orvi::kStartChildFlag) == 0) return orvi::RunStartChild();
    orvi::g_self = "/proc/self/exe";
    return orvi::RunWxBenchmarks(argc, argv, "main_window_bench");
}
