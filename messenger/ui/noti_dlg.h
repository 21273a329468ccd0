#pragma once
// CNotiDlg: the message notification pop-up. One exists for the whole program, owned by
// the hidden owner window; it shows the sender's photo, "%s님의 메시지" and the first
// characters of the message on two lines, fades in at the corner, holds, fades out, and a
// click brings up the chat window of the message's room.
//
// A sender the organisation store does not know yet is waited for by one worker
// (NoticeRetryThread: up to 100 looks, 100 ms apart, stoppable); the showing is handed to
// the UI thread with the notice's generation, and a stale one is ignored. A new notice
// that has to wait, and the pop-up's end, stop and join the waiting worker.
#include <wx/image.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "messenger/core/persist/image.h"
#include "messenger/ui/alert_dlg.h"
#include "messenger/ui/button_d.h"
#include "platform/messages.h"
#include "shared/safe_thread.h"

namespace orvi {

class COrgManger;
class CRoomManager;
class COptionInfo;

inline constexpr int IDC_NOTI_CLOSE = 1006;

// How a click on the pop-up reaches the main window and the chat windows.
class INoticeClickTarget {
public:
    virtual ~INoticeClickTarget() = default;
    // The main window exists (nothing happens on a click otherwise).
    virtual bool MainWindowExists() = 0;
    // Gives the main window the focus and flashes it.
    virtual void FocusAndFlashMainWindow() = 0;
    // Shows or flashes (ShowOrFlash 1) the open chat window of the room; false when no
    // chat window of that room is open.
    virtual bool ShowOrFlashChatWindow(std::int64_t roomId) = 0;
    // Opens the chat window of a room ("%I64d" id, kind letter, active member ids, 1).
    virtual void OpenChatWindow(const std::string& roomIdText, const std::string& kind,
                                const std::string& memberIds, int flag) = 0;
};

// The two lines of a notice, cut in UTF-16 units: line 1 the first 18; line 2 units 19 to
// 36 for a text of 19 to 36 units, else units 19 to 35 and "..". A character outside the
// basic plane counts two and is never split.
struct NoticeLines {
    std::string line1, line2;
};
NoticeLines CutNoticeText(const std::string& text);

class CNotiDlg : public CAlertDialog, public MessageTarget {
public:
    // The stores it reads (they outlive the pop-up); the click target may be set later.
    CNotiDlg(const COrgManger& org, const CRoomManager& rooms, INoticeClickTarget* clickTarget = nullptr);
    ~CNotiDlg() override;  // stops and joins a waiting worker

    void SetClickTarget(INoticeClickTarget* target) { clickTarget_ = target; }

    // Shows a notice: the texts cut, then the showing, or the wait for the sender.
    void ShowNotice(int displayMs, const std::string& text, int senderSeq, int roomFlag, std::int64_t roomId);
    // Title and photo from the stores, then the fade; false when the sender is unknown.
    bool TryShow();

    // What the pop-up holds (for the owner and tests).
    const std::string& Title() const { return title_; }
    const std::string& Line1() const { return line1_; }
    const std::string& Line2() const { return line2_; }
    int DisplayMs() const { return displayMs_; }
    std::int64_t RoomId() const { return roomId_; }
    bool Waiting() const { return static_cast<bool>(worker_) && worker_.IsValid(); }
    const CImage& Photo() const { return photo_; }
    CButtonD* CloseButton() const { return close_; }

    // A click on the pop-up at a client point (as a left press does).
    void ClickAt(const wxPoint& clientPoint);

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool PaintBackground(wxDC& dc) override;
    void PaintFrame(wxDC&) override {}  // no frame

private:
    void StopWorker();
    void StartWorker();
    void ShowFound();  // steps 2 to 4 of TryShow
    void DecodePhoto();
    void OnLeftPress(wxMouseEvent& e);
    void OnClose(wxCommandEvent& e);

    const COrgManger& org_;
    const CRoomManager& rooms_;
    INoticeClickTarget* clickTarget_;
    CAlertStyleDefault painter_;
    CButtonD* close_ = nullptr;
    wxFont titleFont_;
    wxFont font_;
    CImage photo_;
    wxImage photoDecoded_;
    int displayMs_ = 10;
    std::string title_, line1_, line2_;
    int sender_ = 0;
    int roomFlag_ = 0;
    std::int64_t roomId_ = 0;
    SafeThreadHandle worker_;
    std::shared_ptr<std::atomic<bool>> workerStop_;
    // The notice being shown or waited for; a worker's hand-over of another is stale.
    std::uint64_t generation_ = 0;
    // Lives as long as the pop-up: hand-overs that arrive after it are dropped.
    std::shared_ptr<CNotiDlg*> self_;
};

// The owner window's showing of a message notice: nothing while the pop-up shows; with
// the in-memory pop-up switch on, ShowNotice for NotiSec × 1000 / 2 ms (the focus stays
// where it was); with AlarmSound on, sound 159.
void ShowMessagePopup(CNotiDlg& popup, const COptionInfo& options, const std::string& text, int senderSeq,
                      int roomFlag, std::int64_t roomId);

}  // namespace orvi
