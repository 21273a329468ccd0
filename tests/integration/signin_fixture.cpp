#include "tests/integration/signin_fixture.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "messenger/core/app/app_windows.h"
#include "messenger/core/persist/registry_access.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"

namespace orvi::test {

// ---- FakeMainWindow ----

namespace {

// "" when the packet is a server packet of the command table with the table's fields.
std::string TableMismatch(const CNvPacket& p) {
    // Error replies are accepted with any field count, before the table is consulted.
    if (p.SubCode() == SUB_ERROR) return std::string();
    const SubCodeEntry* row = FindSubCode(p.Command(), p.SubCode());
    const int n = p.GetFieldCount();
    // With a fixed count of 3, a list row accepts 3 or more fields and a plain row exactly 3. A
    // row whose fields are not known accepts any count.
    const bool fits = row && row->direction != Direction::kToServer &&
                      (!row->fields.known || (row->fields.list ? n >= row->fields.fixed : n == row->fields.fixed));
    if (fits) return std::string();
    return std::to_string(p.Command()) + "/" + std::to_string(p.SubCode()) + ": " + std::to_string(n) + " fields";
}

}  // namespace

LRESULT FakeMainWindow::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_NOTICE && wParam == NOTICE_PACKET && lParam) {
        auto* p = reinterpret_cast<CNvPacket*>(lParam);
        const std::string off = TableMismatch(*p);
        {
            // The lock ends before the store updates and the callback, because onPacket may call
            // Count or Commands, which take the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            words_.push_back(p->CommandWord());
            if (!off.empty()) offTable_.push_back(off);
        }
        app_.ApplyMainWindowStoreUpdates(*p);
        if (onPacket) onPacket(*p);
    } else if (message == WM_COMMAND) {
        commands.push_back(static_cast<int>(wParam));
    }
    return 0;
}

std::vector<std::uint32_t> FakeMainWindow::Commands() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return words_;
}

std::vector<std::string> FakeMainWindow::OffTable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return offTable_;
}

int FakeMainWindow::Count(std::uint16_t command, std::uint16_t sub) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(std::count(words_.begin(), words_.end(), MakeCommandWord(command, sub)));
}

// ---- TestWindows ----

int TestWindows::RunLoginDialog(const WindowHandle&) {
    // Returns at once instead of waiting for a user; with the default result the controller sees a
    // cancelled dialog.
    ++loginDialogRuns;
    return loginDialogResult;
}

FakeMainWindow& TestWindows::EnsureMainWindow() {
    if (!main) {
        main = std::make_unique<FakeMainWindow>(app_);
        SetMainWindowHandle(main->GetTargetHandle());
    }
    return *main;
}

// Counts the request even when a test has already made the window through EnsureMainWindow; that
// window and its records are then kept.
void TestWindows::CreateMainWindow(const WindowHandle&) {
    ++mainCreated;
    EnsureMainWindow();
}

void TestWindows::RestoreMainWindow() {
    if (main) ++main->restores;
}

void TestWindows::DestroyMainWindow() {
    main.reset();
    SetMainWindowHandle(WindowHandle());
}

// ---- TestController ----

TestController::~TestController() {
    DetachHandle();
    for (auto& t : timers_) t->Stop();
}

LRESULT TestController::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A timer message counts only if it carries the current generation. Started once, timer 7
        // posts generation 1; a KillTimer(7) raises the stored value to 2, so a message already
        // queued is dropped. The lock is released before the base handler runs, since that may
        // start or kill timers.
        if (generation_[static_cast<int>(wParam)] != static_cast<int>(lParam)) return 0;  // killed meanwhile
    }
    return CSignInController::OnWindowMessage(message, wParam, lParam);
}

void TestController::SetTrayTip(const std::string& tip) {
    std::lock_guard<std::mutex> lock(mutex_);
    tips_.push_back(tip);
}

std::vector<std::string> TestController::Tips() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tips_;
}

bool TestController::HasTip(const std::string& tip) const {
    // Keeps one copy so that begin and end belong to the same vector. Tips does the locking;
    // taking the mutex here as well would deadlock.
    auto tips = Tips();
    return std::find(tips.begin(), tips.end(), tip) != tips.end();
}

void TestController::StartTimer(int id, int ms) {
    int gen;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gen = ++generation_[id];
    }
    WindowHandle self = GetTargetHandle();
    // Fires once per start, unlike a repeating window timer. The thread captures the handle and
    // plain values, not the controller, and its object stays in timers_ until the destructor.
    timers_.push_back(std::make_unique<WorkerThread>([self, id, ms, gen]() {
        if (InterruptibleSleep(ms)) PostToWindow(self, WM_TIMER, static_cast<WPARAM>(id), gen);
    }));
}

void TestController::KillTimer(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread keeps sleeping and still posts; only the generation change makes its message
    // void.
    ++generation_[id];
}

void TestController::EndModalLoop(int) { ++modalEnds; }

// ---- SignInRig ----

SignInRig::SignInRig(const std::string& webBase, int msgPort, const Account& account) {
    // Environment variables are process-wide, so rigs must not overlap: a second one would replace
    // these values, and the first destructor would unset them.
    setenv("ORVI_WEB_BASE", webBase.c_str(), 1);
    setenv("ORVI_MESSAGING_PORT", std::to_string(msgPort).c_str(), 1);
    ui = std::make_shared<QueueDispatcher>();
    SetUiDispatcher(ui);
    boxes = std::make_shared<MessageBoxRecorder>();
    SetMessageBoxes(boxes);
    WriteRegString(kRegAccount, "CompanyCode", account.company);
    WriteRegString(kRegAccount, "LoginID", account.login);
    WriteRegString(kRegAccount, "LoginPW", account.password);
    WriteRegDword(kRegSettings, "AutoLogin", account.autoLogin ? 1 : 0);
    app = std::make_unique<COrviAppCore>();
    app->SetReconnectWait([] { return 100; });
    app->SetProgramTerminator([](const std::string&) {});  // never end other tests' programs
    app->InitCore();
    windows = std::make_unique<TestWindows>(*app);
    controller = std::make_unique<TestController>(*app, *windows);
}

SignInRig::~SignInRig() {
    // Printed first, while the controller and its tips still exist.
    if (::testing::Test::HasFailure()) {
        for (const auto& t : controller->Tips()) std::fprintf(stderr, "tip: %s\n", t.c_str());
        for (const auto& t : boxes->Texts()) std::fprintf(stderr, "box: %s\n", t.c_str());
    }
    // The controller refers to both the core and the windows, and the main window to the core, so
    // they go before it. Workers are joined before the core is freed, then reopened for the next
    // rig in this process.
    controller.reset();
    windows->main.reset();
    SetMainWindowHandle(WindowHandle());
    SetLoginDialogWindow(WindowHandle());
    app->Shutdown();
    Workers().StopAndJoinAll();
    Workers().Reopen();
    app.reset();
    windows.reset();
    SetMessageBoxes(nullptr);
    SetUiDispatcher(nullptr);
    unsetenv("ORVI_WEB_BASE");
    unsetenv("ORVI_MESSAGING_PORT");
}

void SignInRig::Start() { controller->Start(); }

bool SignInRig::StartSignedIn() {
    Start();
    return PumpUntil([&] { return windows->main && app->SessionsReady() == 1; });
}

bool SignInRig::PumpUntil(const std::function<bool()>& pred, int timeoutMs) { return ui->RunUntil(pred, timeoutMs); }

void SignInRig::PumpFor(int ms) { ui->RunFor(ms); }

int UnusedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port; getsockname then reads the number back in network
    // byte order.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

int PostTo(const std::string& webBase, const std::string& pathAndQuery) {
    httplib::Client client(webBase);
    client.set_connection_timeout(5);
    auto res = client.Post(pathAndQuery.c_str());
    // An HTTP error such as 404 is returned as it is, so callers compare with 200.
    return res ? res->status : 0;
}

}  // namespace orvi::test
