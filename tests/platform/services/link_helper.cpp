// The other process of the cross-process tests of the platform services.
//
//   orvi_link_helper [--folder F] [--uid N] serve CLASS TITLE LOG
//       registers a window; logs every message to LOG ("copy <dwData> <size>",
//       "command <id>", "close"), stores the last payload in LOG.payload, answers a
//       copy-data with dwData * 1000 + size; creates LOG.ready once registered; ends on
//       WM_CLOSE or after 20 s. Exit 0, or 2 when the window could not be registered.
//   orvi_link_helper [...] send CLASS TITLE DWDATA TEXT OUT
//       sends TEXT as a copy-data; writes the answer to OUT. Exit 0 when sent, else 1.
//   orvi_link_helper [...] find CLASS TITLE     exit 0 when found, else 1
//   orvi_link_helper [...] post CLASS TITLE ID  exit 0 when posted, else 1
//   orvi_link_helper [...] raw SOCKET
//       asks the endpoint at SOCKET who it is without checking who answers (a peer
//       that skips its own check). Exit 0 when an answer came, 1 when refused.
//
// --folder points the link at a folder shared with another user; --uid drops to that
// user first (the tests run as root).

#include <grp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/window_link.h"

using namespace orvi;

namespace {

class LoggingWindow : public MessageTarget {
public:
    explicit LoggingWindow(std::string log) : log_(std::move(log)) {}
    ~LoggingWindow() override { DetachHandle(); }
    bool closed = false;

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COPYDATA) {
            auto* cds = reinterpret_cast<PCOPYDATASTRUCT>(lParam);
            std::string bytes(static_cast<const char*>(cds->lpData ? cds->lpData : ""), cds->cbData);
            WriteFileAtomic(log_ + ".payload", bytes, 0600);
            Log("copy " + std::to_string(cds->dwData) + " " + std::to_string(cds->cbData) + " w" +
                std::to_string(wParam));
            return static_cast<LRESULT>(cds->dwData * 1000 + cds->cbData);
        }
        if (message == WM_COMMAND) Log("command " + std::to_string(wParam));
        if (message == WM_CLOSE) {
            Log("close");
            closed = true;
        }
        return 0;
    }

private:
    void Log(const std::string& line) {
        if (FILE* f = std::fopen(log_.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    }
    std::string log_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    while (args.size() >= 2 && (args[0] == "--folder" || args[0] == "--uid")) {
        if (args[0] == "--folder") {
            detail::SetWindowLinkFolderForTesting(args[1]);
        } else {
            auto uid = static_cast<uid_t>(std::strtoul(args[1].c_str(), nullptr, 10));
            if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) return 9;
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) return 64;
    const std::string& mode = args[0];
    if (mode == "serve" && args.size() == 4) {
        auto ui = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(ui);
        LoggingWindow window(args[3]);
        WindowLinkEndpoint endpoint;
        if (!endpoint.Register(args[1], args[2], window.GetTargetHandle())) return 2;
        WriteFileAtomic(args[3] + ".ready", std::to_string(getpid()), 0644);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!window.closed && std::chrono::steady_clock::now() < until) ui->RunFor(20);
        endpoint.Unregister();
        ui->Shutdown();
        SetUiDispatcher(nullptr);
        return 0;
    }
    if (mode == "send" && args.size() == 6) {
        LRESULT result = 0;
        std::uintptr_t dwData = std::strtoull(args[3].c_str(), nullptr, 10);
        bool ok = SendLinkCopyData(args[1], args[2], 0, dwData, args[4].data(), args[4].size(), &result);
        WriteFileAtomic(args[5], std::to_string(result), 0644);
        return ok ? 0 : 1;
    }
    if (mode == "find" && args.size() == 3) return FindLinkWindow(args[1], args[2]) ? 0 : 1;
    if (mode == "post" && args.size() == 4)
        return PostLinkCommand(args[1], args[2], std::strtoull(args[3].c_str(), nullptr, 10)) ? 0 : 1;
    if (mode == "raw" && args.size() == 2) {
        signal(SIGPIPE, SIG_IGN);  // a refusal may close the socket before the request is out
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, args[1].c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 3;
        struct {
            std::uint32_t magic, kind;
            std::uint64_t wParam, dwData;
            std::uint32_t classLen, titleLen;
            std::uint64_t payloadLen;
        } h{0x314c574fu, 1, 0, 0, 0, 0, 0};
        if (write(fd, &h, sizeof h) != static_cast<ssize_t>(sizeof h)) return 1;
        char reply[8];
        return read(fd, reply, sizeof reply) > 0 ? 0 : 1;
    }
    return 64;
}
