#pragma once
// Top-level windows of other processes: found by window class and title, and sent
// WM_COPYDATA, WM_COMMAND or WM_CLOSE.
//
// A window that other programs must find registers a WindowLinkEndpoint under its
// (class, title). The endpoint listens on a Unix-domain socket in a private folder of
// the user (UserRuntimeDir()/windows, mode 0700); the socket's file name is derived
// from hashes of the class and the title, so no text can reach outside the folder.
// Both sides check that the peer runs as the same user (SO_PEERCRED); other peers
// are refused. A socket file that nobody listens on any more (its program died) is
// removed by the first finder that meets it and counts as no window.
//
// Delivery, on the receiving side's UI thread, through SendToWindow / PostToWindow:
//  - WM_COPYDATA: wParam as the sender gave it, lParam a const COPYDATASTRUCT*
//    that is valid only during the handler (copy what you keep). The sender waits
//    until the handler has returned and gets its LRESULT.
//  - WM_COMMAND: wParam the command id, lParam 0; posted: the sender returns once
//    the message is queued.
//  - WM_CLOSE: posted likewise.
//  - WM_LINK_SHOW (restore and raise) and WM_LINK_MOVE (wParam x, lParam y, as signed
//    numbers; the window keeps its size): posted likewise; a window that does not
//    handle them ignores them.
//  - a posted message of the sender's choice (number, wParam; lParam 0): only numbers
//    the window named with AcceptPostedMessages reach it; others are refused.
//
// Limits: payloads above kMaxLinkPayload are refused; an endpoint gives a connected
// peer kLinkIoTimeoutMs per read or write, so a stalled peer cannot block it for
// long. Messages to one endpoint are handled one after another. A handler must not
// send back to a window whose UI thread is waiting in a send to it: unlike the other
// platform, a waiting sender does not handle incoming sends, and the pair would wait
// until the send timed out.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/winmsg.h"

namespace orvi {

// The block that WM_COPYDATA points to, with the other platform's field names.
struct COPYDATASTRUCT {
    std::uintptr_t dwData = 0;   // the sender's tag
    std::uint32_t cbData = 0;    // bytes at lpData
    const void* lpData = nullptr;  // null when cbData is 0
};
using PCOPYDATASTRUCT = const COPYDATASTRUCT*;

// Largest WM_COPYDATA payload an endpoint accepts.
constexpr std::size_t kMaxLinkPayload = 1024 * 1024;
// Per read or write on a link connection, either side.
constexpr int kLinkIoTimeoutMs = 2000;
// Default wait of a copy-data send for the receiver's handler.
constexpr int kLinkSendTimeoutMs = 5000;

// Posted by the link: show the window (restored, raised), move it to (x, y).
inline constexpr unsigned WM_LINK_SHOW = WM_APP + 0x3F0;
inline constexpr unsigned WM_LINK_MOVE = WM_APP + 0x3F1;

// A window of another (or this) process, as FindLinkWindow found it.
struct LinkWindow {
    std::string windowClass;
    std::string title;
    pid_t pid = 0;           // the process that holds the endpoint
    std::string socketPath;  // its socket file
};

// Makes a window findable by other processes. Thread-safe; the target receives the
// messages on the UI thread of this process (the installed UiDispatcher).
class WindowLinkEndpoint {
public:
    WindowLinkEndpoint();
    // Unregisters: the window cannot be found any more once this returns.
    ~WindowLinkEndpoint();
    WindowLinkEndpoint(const WindowLinkEndpoint&) = delete;
    WindowLinkEndpoint& operator=(const WindowLinkEndpoint&) = delete;

    // Registers target under (windowClass, title) and starts listening. False when this
    // endpoint is already registered, when a live window of the same user already holds
    // that (class, title), or when the socket cannot be created. A stale socket of a dead
    // program is replaced.
    bool Register(const std::string& windowClass, const std::string& title, const WindowHandle& target);
    // Renames the window (the other platform's SetWindowText). When it returns, finders
    // see only the new title. False (old title kept) when the new one is taken or the
    // socket cannot be created.
    bool SetTitle(const std::string& title);
    // Stops listening and removes the socket file. Safe to call more than once.
    void Unregister();
    // The message numbers that other programs may post to the window (PostLinkMessage);
    // none by default. Replaces the list given before.
    void AcceptPostedMessages(const std::vector<unsigned>& numbers);

    bool IsRegistered() const;
    std::string WindowClass() const;
    std::string Title() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Finds a live window by class and title; either may be empty, meaning any (the other
// platform's FindWindow with a null class or title). Fills *found when given. With
// several matches, one of them.
bool FindLinkWindow(const std::string& windowClass, const std::string& title, LinkWindow* found = nullptr);
// Every live window that matches, in no particular order.
std::vector<LinkWindow> FindLinkWindows(const std::string& windowClass, const std::string& title);

// Sends WM_COPYDATA(wParam, {dwData, size, data}) to the window and waits until its
// handler has returned, at most timeoutMs. True when the handler ran; *result then holds
// its LRESULT. False when there is no such window, the payload is too big, the window is
// gone on the receiving side, or the time ran out.
bool SendLinkCopyData(const std::string& windowClass, const std::string& title, WPARAM wParam,
                      std::uintptr_t dwData, const void* data, std::size_t size, LRESULT* result = nullptr,
                      int timeoutMs = kLinkSendTimeoutMs);
// Posts WM_COMMAND(id, 0) to the window; true when it was queued there.
bool PostLinkCommand(const std::string& windowClass, const std::string& title, WPARAM id);
// Posts WM_CLOSE to the window; true when it was queued there.
bool PostLinkClose(const std::string& windowClass, const std::string& title);
// Posts WM_LINK_SHOW / WM_LINK_MOVE to the window; true when it was queued there.
bool PostLinkShow(const std::string& windowClass, const std::string& title);
bool PostLinkMove(const std::string& windowClass, const std::string& title, int x, int y);
// Posts message (wParam, 0) to the window; true when it was queued there. False, and
// nothing posted, when the window does not accept that number.
bool PostLinkMessage(const std::string& windowClass, const std::string& title, unsigned message, WPARAM wParam);

// The folder that holds the endpoints' sockets.
std::string WindowLinkFolder();

namespace detail {
// Points the link at another folder, created by the caller, whose mode is not checked
// (tests that talk across users). Empty: back to WindowLinkFolder()'s default.
void SetWindowLinkFolderForTesting(const std::string& folder);
// True when the peer of the connected Unix socket runs as this process's user.
bool PeerIsSameUser(int fd);
// The socket file name for (class, title): fixed length, only [0-9a-f-.] characters.
std::string LinkSocketName(const std::string& windowClass, const std::string& title);
}  // namespace detail

}  // namespace orvi
