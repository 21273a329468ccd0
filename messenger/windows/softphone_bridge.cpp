/*
 * Connects the messenger's session with a separate softphone program. CSoftphoneStarter decides
 * whether a record goes out at once or waits for a starting program, and CSoftphoneBridge feeds it
 * from clicks, server packets and call pop-ups. Answers come back through OnVoiceRecordMessage,
 * whose handler releases the waiting records. Ring pop-ups are closed in a second step, by a
 * posted message matched to a queue of keys. The desk class at the end carries the decisions out
 * on the real desktop.
 */
#include "messenger/windows/softphone_bridge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/protocol/packet.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/window_link.h"
#include "shared/file_util.h"

namespace orvi {

SoftphonePlace PlaceSoftphoneBeside(int left, int top, int right, int screenWidth) {
    SoftphonePlace p;
    // On a 1920-pixel screen the limit is 1598: a window ending at 1500 puts the softphone at
    // 1501, while one spanning 700 to 1700 puts it at 377.
    p.x = right < screenWidth - 322 ? right + 1 : left - 323;
    p.y = top;
    return p;
}

// ---- the start path and the queue ----

std::string CSoftphoneStarter::ProgramPath() {
    return PathJoin(PathJoin(GetProgramFolder(), kSoftphoneFolder), kSoftphoneProgram);
}

// The order of the checks matters: a visible softphone needs no program file, and a missing file
// is reported even while an earlier start waits. Only a successful start with no softphone running
// before it sets waiting_, and with it the queue and the timer.
CSoftphoneStarter::Start CSoftphoneStarter::Ensure(const WindowHandle& owner, const std::vector<std::string>& args,
                                                   std::optional<SoftphonePlace> place, bool alwaysStart) {
    if (!alwaysStart && desk_.WindowExists()) {
        desk_.Show();
        return Start::Running;
    }
    const std::string program = ProgramPath();
    if (!desk_.ProgramExists(program)) {
        desk_.Message(owner, kSoftphoneMissingText);
        return Start::Failed;
    }
    // The softphone on its way answers soon; a second one would end itself at once.
    if (waiting_) {
        // The newest place wins, but a call without one keeps the earlier place. The new args go
        // unused, since nothing is started.
        if (place) place_ = place;
        return Start::Started;
    }
    // Asked before the start: the new copy may answer before the next look.
    const bool running = alwaysStart && desk_.WindowExists();
    int lastError = 0;
    // By the ShellExecute convention, results up to 32 are errors. Leaving here keeps waiting_
    // false, so later records are not queued for a program that never came up.
    if (desk_.Start(program, args, &lastError) <= 32) {
        desk_.Message(owner, GetRunErrorText(static_cast<unsigned>(lastError)));
        return Start::Failed;
    }
    if (running) return Start::Running;  // the second copy ends itself
    waiting_ = true;
    place_ = place;
    desk_.StartWaitTimer(kSoftphoneStartWaitMs);
    return Start::Started;
}

// While a start waits, records are queued even if the window has already appeared, which keeps
// their order and holds them back until the first answer. The queue stores copies because the
// caller's record need not live that long.
bool CSoftphoneStarter::SendOrQueue(const VOICE_LINK_DATA& record) {
    if (!waiting_) return desk_.Send(record);
    VOICE_LINK_DATA copy;
    CopyVoiceRecord(copy, record);
    queue_.push_back(copy);
    return true;
}

void CSoftphoneStarter::OnSoftphoneStarted() {
    // An "S" with no start waiting, for example after the timeout, moves nothing and sends
    // nothing.
    if (!waiting_) return;
    waiting_ = false;
    desk_.StopWaitTimer();
    if (place_) desk_.MoveTo(place_->x, place_->y);
    place_.reset();
    std::deque<VOICE_LINK_DATA> queued;
    // The flag is already down and the queue is emptied into a local one, so a record arriving
    // during the loop goes straight out and cannot disturb the iteration.
    queued.swap(queue_);
    for (const VOICE_LINK_DATA& r : queued) desk_.Send(r);
}

void CSoftphoneStarter::Shutdown() {
    // A program still starting may have no window to close yet, so the process itself has to be
    // ended.
    if (waiting_) desk_.EndStarted();
    else desk_.CloseWindow();
    waiting_ = false;
    place_.reset();
    queue_.clear();
}

// With the flag down, the next Ensure may start the program again, and records go straight to the
// desk instead of the queue.
void CSoftphoneStarter::OnStartTimeout() {
    waiting_ = false;
    place_.reset();
    queue_.clear();
}

// ---- the bridge ----

class CSoftphoneBridge::RecordHandler : public IVoiceRecordHandler {
public:
    // Lives only for one OnVoiceRecordMessage call and lends the link the bridge's session, desk,
    // starter and pop-ups.
    explicit RecordHandler(CSoftphoneBridge& b) : b_(b) {}
    std::string UserSeqText() const override { return b_.app_.account.UserSeqText(); }
    std::string SignInToken() const override { return b_.app_.account.Token(); }
    std::string Extension() const override { return OwnExtension(b_.app_); }
    // The answer goes to the window that asked, whether or not a start waits for it.
    void SendToSoftphone(const VOICE_LINK_DATA& record) override { b_.desk_.Send(record); }
    void OnStartAnswered() override { b_.starter_.OnSoftphoneStarted(); }
    void ReloadContacts() override { b_.app_.ReloadContacts(); }
    void ForwardToServer(const VOICE_LINK_DATA& record) override { SendVoiceEventPacket(b_.app_, record); }
    void CloseRingPopupFrom(const std::string& number) override {
        const int i = FindRingPopupByNumber(b_.popups_, number);
        if (i >= 0) b_.popups_.CloseAt(i);
    }

private:
    CSoftphoneBridge& b_;
};

CSoftphoneBridge::CSoftphoneBridge(COrviAppCore& app, ISoftphoneDesk& desk, IRingPopupStack& popups,
                                   CVoiceLinkEnd& link, Window window)
    : app_(app), desk_(desk), popups_(popups), link_(link), window_(std::move(window)), starter_(desk) {}

std::optional<SoftphonePlace> CSoftphoneBridge::Place() const {
    // Without a geometry callback no place is given, and the starter then leaves the softphone
    // where it opens.
    if (!window_.geometry) return std::nullopt;
    int left = 0, top = 0, right = 0, width = 0;
    window_.geometry(&left, &top, &right, &width);
    return PlaceSoftphoneBeside(left, top, right, width);
}

// A running softphone is shown even when no extension is set; the extension and the user's own
// entry in the organisation are required only for a new start. A missing entry returns false
// without a message.
bool CSoftphoneBridge::StartSoftphoneResult() {
    if (desk_.WindowExists()) {
        desk_.Show();
        return true;
    }
    if (OwnExtension(app_).empty()) {
        desk_.Message(window_.handle, kNoExtensionText);
        return false;
    }
    if (!app_.org.FindUser(app_.account.UserSeq())) return false;
    return starter_.Ensure(window_.handle, {}, Place()) != CSoftphoneStarter::Start::Failed;
}

void CSoftphoneBridge::StartSoftphone() { StartSoftphoneResult(); }

namespace {
// "M" with the sub-kind, the number and the own extension.
VOICE_LINK_DATA DialRecord(const char* subKind, const std::string& number, const std::string& ext) {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, VOICE_LINK_DIAL);
    SetVoiceField(r.sVal1, subKind);
    SetVoiceField(r.sVal2, number);
    SetVoiceField(r.sVal3, ext);
    return r;
}
}  // namespace

// Two records leave here: "O" goes to the server first, even if the softphone then fails to start,
// and "2" goes to the softphone. With no softphone running, Ensure sets the wait and the "2"
// record is queued until the "S"; with one running, it is sent at once.
void CSoftphoneBridge::Click2Call(int userSeq, const std::string& name, const std::string& number) {
    const std::string ext = OwnExtension(app_);
    const VOICE_LINK_DATA first = DialRecord("O", number, ext);
    SendVoiceEventPacket(app_, first);

    if (starter_.Ensure(window_.handle, {"ORVI"}, std::nullopt, true) == CSoftphoneStarter::Start::Failed) return;

    VOICE_LINK_DATA dial = DialRecord("2", number, ext);
    SetVoiceField(dial.name, name);
    if (auto user = app_.org.GetUserCopy(userSeq)) {
        std::string picture = user->photoPath.empty() ? std::string() : ProfilePhotoCachePath(userSeq, user->photoPath);
        // The softphone gets a path only when the cached picture exists on disk, otherwise an
        // empty field.
        if (!picture.empty() && !ProgramFileExists(picture)) picture.clear();
        SetVoiceField(dial.sVal4, picture);
        SetVoiceField(dial.position, user->grade);
        SetVoiceField(dial.dept, app_.org.GetUserDeptName(userSeq));
    }
    starter_.SendOrQueue(dial);
}

VoiceEventContext CSoftphoneBridge::EventContext() const {
    VoiceEventContext c;
    c.ownSeq = app_.account.UserSeq();
    c.ownExtension = OwnExtension(app_);
    c.callAlertMode = app_.options.CallSetting(1);
    const CContactManager* contacts = &app_.contacts;
    c.contactPhoto = [contacts](const std::string& number) {
        auto contact = contacts->FindByNumber(number);
        return contact ? contact->photoPath : std::string();
    };
    c.fileExists = ProgramFileExists;
    return c;
}

// The context is built anew for each packet, so a changed extension or call setting applies from
// the next event. Sending and updating the pop-ups are independent: an event may cause either,
// both or neither.
void CSoftphoneBridge::RelayVoiceEvent(CNvPacket& packet) {
    VoiceEventRelay relay = BuildVoiceEventRelay(packet, EventContext());
    if (relay.sendNow) starter_.SendOrQueue(relay.record);
    if (relay.updatePopups) UpdateRingPopups(popups_, relay.record, relay.callerSeq, relay.line, relay.photoText);
}

void CSoftphoneBridge::RelayDialRequest(CNvPacket& packet) { starter_.SendOrQueue(BuildDialRequestRecord(packet)); }

void CSoftphoneBridge::SendVoiceNumberNotice(int on, const std::string& number) {
    // The qualifier is needed because the member's name hides the free function of the same name.
    orvi::SendVoiceNumberNotice(app_, on, number);
}

void CSoftphoneBridge::ShowOrStart(const WindowHandle& owner) {
    starter_.Ensure(owner.IsWindow() ? owner : window_.handle, {"ORVI"}, std::nullopt);
}

void CSoftphoneBridge::Send(const VOICE_LINK_DATA& record) { starter_.SendOrQueue(record); }

void CSoftphoneBridge::OnRingAction(int action, const VOICE_LINK_DATA& record) {
    if (action == kRingActionForward) {
        SendVoiceEventPacket(app_, record);
    } else if (action == kRingActionClose) {
        link_.SetRecord(record);
        closeKeys_.push_back(GetVoiceField(record.sVal0));
        // Each waiting key must have one posted message. If posting fails, the key just added is
        // taken back, or every later close would act on the key before its own.
        if (!PostToWindow(window_.handle, WM_RING_CLOSE, 0, 0)) closeKeys_.pop_back();
    }
}

// The key is used up even if its pop-up has already gone, which keeps keys and messages paired. At
// most one pop-up closes, and returning at once means the indices are not used after the list
// changes.
void CSoftphoneBridge::OnRingClose() {
    if (closeKeys_.empty()) return;
    const std::string key = closeKeys_.front();
    closeKeys_.pop_front();
    for (int i = 0, n = popups_.Count(); i < n; ++i)
        if (popups_.LiveAt(i) && popups_.KeyAt(i) == key) {
            popups_.CloseAt(i);
            return;
        }
}

void CSoftphoneBridge::OnVoiceRecordMessage() {
    RecordHandler handler(*this);
    link_.OnVoiceRecordMessage(handler);
}

// ---- the desktop ----

bool CDesktopSoftphoneDesk::WindowExists() { return FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle); }

void CDesktopSoftphoneDesk::Show() { PostLinkShow(kSoftphoneWindowClass, kSoftphoneWindowTitle); }

void CDesktopSoftphoneDesk::MoveTo(int x, int y) { PostLinkMove(kSoftphoneWindowClass, kSoftphoneWindowTitle, x, y); }

bool CDesktopSoftphoneDesk::Send(const VOICE_LINK_DATA& record) { return SendVoiceCopyData(record); }

bool CDesktopSoftphoneDesk::ProgramExists(const std::string& path) { return ProgramFileExists(path); }


int CDesktopSoftphoneDesk::Start(const std::string& path, const std::vector<std::string>& args, int* lastError) {
    const int r = StartProgram(path, args, lastError, &startedPid_);
    // Kept for EndStarted, which compares it with what the process is really running.
    startedPath_ = path;
    return r;
}

void CDesktopSoftphoneDesk::CloseWindow() { PostLinkClose(kSoftphoneWindowClass, kSoftphoneWindowTitle); }

// Process ids are reused, so the id alone does not prove that the process is ours. The link in
// /proc names the resolved executable, so the stored path is resolved too before comparing; a
// mismatch or a failed lookup sends no signal. The id is then forgotten, and a window that did
// appear is asked to close as well.
void CDesktopSoftphoneDesk::EndStarted() {
    // Only the process started here, while it still runs that program.
    if (startedPid_ > 0) {
        char target[4096];
        const std::string exe = "/proc/" + std::to_string(startedPid_) + "/exe";
        // readlink adds no terminating zero, so the string is built from the returned length.
        const ssize_t n = ::readlink(exe.c_str(), target, sizeof target - 1);
        char real[4096];
        if (n > 0 && ::realpath(startedPath_.c_str(), real) && std::string(target, std::size_t(n)) == real)
            ::kill(startedPid_, SIGTERM);
    }
    startedPid_ = -1;
    CloseWindow();
}

void CDesktopSoftphoneDesk::Message(const WindowHandle& owner, const std::string& text) {
    ShowMessageBox(owner, text, kSiteCaption, MB_OK);
}

void CDesktopSoftphoneDesk::StartWaitTimer(int ms) {
    // Calling an empty std::function throws, hence the test. With no timer set, a wait ends only
    // by the "S" or by Shutdown.
    if (startTimer) startTimer(ms);
}

void CDesktopSoftphoneDesk::StopWaitTimer() {
    if (stopTimer) stopTimer();
}

}  // namespace orvi
