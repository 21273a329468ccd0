#pragma once
// A GUI-free sign-in rig: the session core and the sign-in controller logic with test
// stand-ins for the toolkit (tray tip, timers, modal loop) and for the login dialog and
// the main window, pumped by a QueueDispatcher on the test's thread.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/app/signin_controller.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/frame.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/worker.h"
#include "tests/support/test_support.h"

namespace orvi::test {

// Records every packet the dispatcher hands it and applies the main window's store
// updates, as the main window does.
class FakeMainWindow : public MessageTarget {
public:
    explicit FakeMainWindow(COrviAppCore& app) : app_(app) {}
    ~FakeMainWindow() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

    std::vector<std::uint32_t> Commands() const;
    int Count(std::uint16_t command, std::uint16_t sub) const;
    // The packets that the command table does not know as server packets, or whose field
    // count does not fit the table's: "<command>/<sub-code>: <fields> fields".
    std::vector<std::string> OffTable() const;
    int restores = 0;
    std::vector<int> commands;  // WM_COMMAND ids
    // Called with every packet after the main window's store updates (on the UI thread).
    std::function<void(const CNvPacket&)> onPacket;

private:
    COrviAppCore& app_;
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> words_;
    std::vector<std::string> offTable_;
};

class TestWindows : public IMessengerWindows {
public:
    explicit TestWindows(COrviAppCore& app) : app_(app) {}
    int RunLoginDialog(const WindowHandle& controller) override;
    void ShowLoginDialog() override { ++loginShows; }
    void CreateMainWindow(const WindowHandle& controller) override;
    void RestoreMainWindow() override;
    void DestroyMainWindow() override;
    void ShowAbout(const WindowHandle&) override { ++abouts; }

    // Makes a main window now (to see every packet from the start).
    FakeMainWindow& EnsureMainWindow();

    int loginDialogRuns = 0;
    int loginDialogResult = IDCANCEL;
    int loginShows = 0;
    int mainCreated = 0;
    int abouts = 0;
    std::unique_ptr<FakeMainWindow> main;

private:
    COrviAppCore& app_;
};

class TestController : public CSignInController {
public:
    TestController(COrviAppCore& app, IMessengerWindows& windows) : CSignInController(app, windows) {}
    ~TestController() override;
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

    std::vector<std::string> Tips() const;
    bool HasTip(const std::string& tip) const;
    int modalEnds = 0;

protected:
    void SetTrayTip(const std::string& tip) override;
    void StartTimer(int id, int ms) override;
    void KillTimer(int id) override;
    void EndModalLoop(int result) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> tips_;
    std::map<int, int> generation_;
    std::vector<std::unique_ptr<WorkerThread>> timers_;
};

// One signed-in-or-not messenger against a development server.
class SignInRig {
public:
    struct Account {
        std::string company = "VARTO";
        std::string login = "demo";
        std::string password = "demo1234";
        bool autoLogin = true;
    };
    // webBase: the web server; msgPort: the messaging port the messenger uses.
    SignInRig(const std::string& webBase, int msgPort, const Account& account);
    SignInRig(const DevServerProcess& server) : SignInRig(server.WebBase(), server.MsgPort(), Account()) {}
    ~SignInRig();

    // Starts the controller (which starts the sign-in).
    void Start();
    // Starts it and waits for the first session's main window; false when it did not come.
    bool StartSignedIn();
    bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 15000);
    void PumpFor(int ms);

    TempHome home;
    std::shared_ptr<QueueDispatcher> ui;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<COrviAppCore> app;
    std::unique_ptr<TestWindows> windows;
    std::unique_ptr<TestController> controller;
};

// A second client of the server, speaking the protocol by hand: it signs in as another
// demo user, announces a status and sends packets of its own.
class RawClient {
public:
    // receiveBuffer: a small socket receive buffer (bytes) for a client that reads slowly.
    explicit RawClient(int port, int receiveBuffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(fd_); }
    bool Send(CNvPacket& p, bool encipher) {
        p.Finish();
        if (encipher) EncipherPacket(p, 1, key_);
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(p.FrameLength()) + 64);
        const int n = BuildFrame(p, frame.data(), frame.size());
        return n > 0 && ::send(fd_, frame.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
    }
    bool Login(const std::string& login, const std::string& password) {
        CNvPacket hello(CMD_HELLO, SUB_HELLO_REQUEST);
        std::string field;
        if (!connected_ || !Send(hello, false) || !MakeLoginPasswordField(password, &key_, &field)) return false;
        CNvPacket p(CMD_LOGIN, SUB_LOGIN_REQUEST);
        for (const char* s : {login.c_str(), field.c_str(), "P", " "}) p.AddString(s);
        p.AddInt(0);
        for (const char* s : {"KO", " ", "VARTO"}) p.AddString(s);
        p.AddInt(1);
        p.AddString("1.0.2.1");
        p.AddString("N");
        return Send(p, false);
    }
    // Reads and drops what comes until the server closes the connection: true when it did
    // within the time.
    bool ReadsToTheEnd(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[65536];
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t r = ::recv(fd_, buf, sizeof buf, 0);
            if (r <= 0) return true;
        }
        return false;
    }
    bool Status(const std::string& letter) {
        CNvPacket p(CMD_PRESENCE, SUB_PRESENCE_SET);
        p.AddString("M");
        p.AddString(letter);
        return Send(p, true);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    SessionKey key_{};
};

// A loopback port nobody listens on (bound once and released).
int UnusedLoopbackPort();
// POSTs to the development server's web side; the status code (0 when it failed).
int PostTo(const std::string& webBase, const std::string& pathAndQuery);

}  // namespace orvi::test
