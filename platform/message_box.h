#pragma once
// Message boxes behind one interface: real dialogs in the programs (platform/gui), a
// recorder in tests, so that every text can be asserted without a display.
//
// Show may be called from any thread; an implementation that needs the UI thread hands
// the call over and waits (the caller's thread waits while the box is open).

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/messages.h"

namespace orvi {

// Style flags, numbered as the other platform numbers them.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_SETFOREGROUND = 0x10000;
constexpr unsigned MB_TOPMOST = 0x40000;

struct MessageBoxRequest {
    WindowHandle owner;
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    unsigned style = MB_OK;
    unsigned timeoutMs = 0;  // 0: until the user answers
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box and returns the pressed button (IDOK, IDYES, ...), IDTIMEOUT when a
    // timed box closed itself, or 0 when no box could be shown.
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// The button a box answers when nobody presses anything else: the default button of
// its type (the first, or the one MB_DEFBUTTONn names).
int DefaultButtonOf(unsigned style);

// Records every box and answers from a script of replies (then the default button).
class MessageBoxRecorder : public MessageBoxes {
public:
    int Show(const MessageBoxRequest& request) override;
    // Queues the answer for the next box.
    void Answer(int button);
    std::vector<MessageBoxRequest> Shown() const;
    std::size_t Count() const;
    // The texts shown so far, in order.
    std::vector<std::string> Texts() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<MessageBoxRequest> shown_;
    std::deque<int> answers_;
};

// Installs the process's message boxes; without one, boxes go to stderr and answer
// their default button.
void SetMessageBoxes(std::shared_ptr<MessageBoxes> boxes);
std::shared_ptr<MessageBoxes> GetMessageBoxes();

int ShowMessageBox(const WindowHandle& owner, const std::string& text, const std::string& caption,
                   unsigned style = MB_OK);
int ShowMessageBoxTimeout(const WindowHandle& owner, const std::string& text, const std::string& caption,
                          unsigned style, unsigned timeoutMs);

}  // namespace orvi
