#pragma once
// The main window's softphone side: starting the softphone beside the window, the
// records that wait for a softphone that is starting, click-to-call, the server's call
// events turned into records and call pop-ups, and the pop-ups' reports.
//
// The UI thread never waits for the softphone. A start spawns the program and returns;
// records meant for it meanwhile (and the move beside the main window) wait in a queue
// that goes out when the softphone's first "S" record has been answered. After
// kSoftphoneStartWaitMs without one they are dropped, as records for a missing softphone
// always are. Everything here runs on the UI thread.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "messenger/ui/ringing_dlg.h"
#include "messenger/windows/softphone_bridge_iface.h"
#include "messenger/windows/voice_bridge.h"
#include "platform/messages.h"
#include "shared/voice_link.h"

namespace orvi {

class COrviAppCore;

inline constexpr int kSoftphoneStartWaitMs = 10000;
inline constexpr const char* kNoExtensionText = "전화번호가 설정되지 않았습니다\n관리자에게 문의 바랍니다";

// The softphone's place beside the main window (left, top, right exclusive): right of
// it when the window's right edge is left of screenWidth - 322, else left of it.
struct SoftphonePlace {
    int x = 0;
    int y = 0;
};
SoftphonePlace PlaceSoftphoneBeside(int left, int top, int right, int screenWidth);

// What the softphone start needs of the desktop.
class ISoftphoneDesk {
public:
    virtual ~ISoftphoneDesk() = default;
    // The softphone's window (class and title "ORVIVoice") answers.
    virtual bool WindowExists() = 0;
    // Restores and raises it; moves it (its size kept).
    virtual void Show() = 0;
    virtual void MoveTo(int x, int y) = 0;
    // The record to the window; false when none took it.
    virtual bool Send(const VOICE_LINK_DATA& record) = 0;
    virtual bool ProgramExists(const std::string& path) = 0;
    // Starts the program with the arguments (never a command line); the shell's result
    // (above 32 is success), *lastError the system error of a failure.
    virtual int Start(const std::string& path, const std::vector<std::string>& args, int* lastError) = 0;
    // A message box owned by the window.
    virtual void Message(const WindowHandle& owner, const std::string& text) = 0;
    // The one-shot wait for the first "S"; its end calls CSoftphoneStarter::OnStartTimeout.
    virtual void StartWaitTimer(int ms) = 0;
    virtual void StopWaitTimer() = 0;
    // The main window goes (logout, exit): the softphone's window is closed; a program
    // this desk started that has not answered yet is ended.
    virtual void CloseWindow() {}
    virtual void EndStarted() {}
};

// The start path and the queue, without a window.
class CSoftphoneStarter {
public:
    explicit CSoftphoneStarter(ISoftphoneDesk& desk) : desk_(desk) {}

    // <program folder>/ORVIVoice/ORVIVoice.
    static std::string ProgramPath();

    enum class Start { Running, Started, Failed };
    // Brings the softphone up: a running one is shown (unless alwaysStart); otherwise the
    // program is started with args and the place, when given, is taken once it answers.
    // A missing program or a failed start is told to owner and gives Failed. A start
    // while one is still waiting for its "S" starts nothing more.
    Start Ensure(const WindowHandle& owner, const std::vector<std::string>& args,
                 std::optional<SoftphonePlace> place, bool alwaysStart = false);
    // Sends the record now when the window answers, queues it while a start waits, and
    // drops it otherwise. True when it was sent or queued.
    bool SendOrQueue(const VOICE_LINK_DATA& record);
    // The softphone's "S" was answered: the place, then the queued records, in order.
    void OnSoftphoneStarted();
    // The wait ended without an "S": what waited is dropped.
    void OnStartTimeout();
    // The main window goes: the softphone with it (also one still starting).
    void Shutdown();

    bool Waiting() const { return waiting_; }
    std::size_t Queued() const { return queue_.size(); }

private:
    ISoftphoneDesk& desk_;
    bool waiting_ = false;
    std::optional<SoftphonePlace> place_;
    std::deque<VOICE_LINK_DATA> queue_;
};

// The main window's softphone bridge over the session core, the pop-up list (through
// IRingPopupStack) and the start path.
class CSoftphoneBridge : public ISoftphoneBridge, public ISoftphone, public IRingActionReport {
public:
    struct Window {
        WindowHandle handle;  // owner of the boxes, receiver of WM_RING_CLOSE
        // The main window's rectangle (left, top, right exclusive) and the screen width.
        std::function<void(int* left, int* top, int* right, int* screenWidth)> geometry;
    };
    CSoftphoneBridge(COrviAppCore& app, ISoftphoneDesk& desk, IRingPopupStack& popups, CVoiceLinkEnd& link,
                     Window window);

    // ---- ISoftphoneBridge ----
    void StartSoftphone() override;
    void Click2Call(int userSeq, const std::string& name, const std::string& number) override;
    void RelayDialRequest(CNvPacket& packet) override;
    void RelayVoiceEvent(CNvPacket& packet) override;
    void SendVoiceNumberNotice(int on, const std::string& number) override;
    // StartSoftphone's answer: true when the softphone runs or is starting.
    bool StartSoftphoneResult();

    // ---- ISoftphone (the call pop-ups) ----
    void ShowOrStart(const WindowHandle& owner) override;
    void Send(const VOICE_LINK_DATA& record) override;

    // ---- IRingActionReport: WM_RING_ACTION of the pop-ups ----
    // 2: the record to the server; 1: the record becomes the window's last record and
    // WM_RING_CLOSE is posted with its own key (sVal0), kept here until it is handled.
    void OnRingAction(int action, const VOICE_LINK_DATA& record) override;
    // WM_RING_CLOSE: closes the pop-up of the oldest waiting key.
    void OnRingClose();
    std::size_t RingClosesWaiting() const { return closeKeys_.size(); }

    // WM_VOICE_RECORD: the softphone's record, then (after an "S" answer) what waited.
    void OnVoiceRecordMessage();

    CSoftphoneStarter& Starter() { return starter_; }

private:
    class RecordHandler;
    VoiceEventContext EventContext() const;
    std::optional<SoftphonePlace> Place() const;

    COrviAppCore& app_;
    ISoftphoneDesk& desk_;
    IRingPopupStack& popups_;
    CVoiceLinkEnd& link_;
    Window window_;
    CSoftphoneStarter starter_;
    std::deque<std::string> closeKeys_;
};

// The desktop's softphone: the window link and the shell; boxes captioned "Quen".
// The wait timer is the owner's (a callback that starts or stops it).
class CDesktopSoftphoneDesk : public ISoftphoneDesk {
public:
    std::function<void(int ms)> startTimer;
    std::function<void()> stopTimer;

    bool WindowExists() override;
    void Show() override;
    void MoveTo(int x, int y) override;
    bool Send(const VOICE_LINK_DATA& record) override;
    bool ProgramExists(const std::string& path) override;
    int Start(const std::string& path, const std::vector<std::string>& args, int* lastError) override;
    void Message(const WindowHandle& owner, const std::string& text) override;
    void StartWaitTimer(int ms) override;
    void StopWaitTimer() override;
    void CloseWindow() override;
    void EndStarted() override;

private:
    std::string startedPath_;
    int startedPid_ = -1;
};

}  // namespace orvi
