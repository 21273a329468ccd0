/*
 * Turns an incoming message into a corner pop-up and a click on it into an open chat window.
 * ShowMessagePopup applies the user's options and calls ShowNotice, which stores the notice in the
 * members and tries to show it at once. If the sender is unknown, a worker polls the organisation
 * store and posts ShowFound to the UI thread. The members belong to the UI thread; the worker gets
 * copies, a pointer to the store and a weak reference to the pop-up, and generation_ ties its
 * hand-over to the notice it was started for.
 */
#include "messenger/ui/noti_dlg.h"

#include <wx/dc.h>
#include <wx/mstream.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/persist/account_info.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/room_manager.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "platform/worker.h"

namespace orvi {

namespace {
// Together about ten seconds of waiting (100 x 100 ms), after which the worker gives up and the
// notice is never shown.
constexpr int kLookups = 100;
constexpr int kLookupPauseMs = 100;
const wxRect kPhotoRect(19, 22, 45, 45);

bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The end of a slice that ends at `end` without splitting a surrogate pair.
std::size_t PairSafeEnd(const std::u16string& s, std::size_t end) {
    // This test also keeps s[end] below in range. If unit 18 is the second half of a pair, an end
    // of 18 becomes 17 and the whole character moves to the next slice.
    if (end >= s.size()) return s.size();
    return (end > 0 && IsLowSurrogate(s[end])) ? end - 1 : end;
}
}  // namespace

NoticeLines CutNoticeText(const std::string& text) {
    const std::u16string u = Utf8ToUtf16(text);
    NoticeLines lines;
    const std::size_t end1 = PairSafeEnd(u, 18);
    lines.line1 = Utf16ToUtf8(u.substr(0, end1));
    if (u.size() >= 37) {
        const std::size_t end2 = PairSafeEnd(u, 35);
        lines.line2 = Utf16ToUtf8(u.substr(end1, end2 - end1)) + "..";
    } else if (u.size() >= 19) {
        const std::size_t end2 = PairSafeEnd(u, 36);
        lines.line2 = Utf16ToUtf8(u.substr(end1, end2 - end1));
    }
    return lines;
}

CNotiDlg::CNotiDlg(const COrgManger& org, const CRoomManager& rooms, INoticeClickTarget* clickTarget)
    : CAlertDialog(DluToPixels(174, 56)), org_(org), rooms_(rooms), clickTarget_(clickTarget),
      self_(std::make_shared<CNotiDlg*>(this)) {
    SetPainter(&painter_);
    painter_.Attach(this);
    InitAlert();
    font_ = MakeSkinFont(kFaceArial, 9);
    titleFont_ = MakeSkinFont(kFaceGulimChe, 9, true);
    SetBackgroundColorRef(0x008B535A);  // RGB(90, 83, 139)

    close_ = new CButtonD(this, IDC_NOTI_CLOSE, "X", DluRect(161, 0, 9, 8));
    close_->SetTipText(U8("닫기"));
    close_->LoadStateBitmaps(GetSkinBitmapPath("btn_close2_u.bmp"), GetSkinBitmapPath("btn_close2_d.bmp"),
                             GetSkinBitmapPath("btn_close2_d.bmp"));
    if (photo_.IsNull()) photo_.Load(PathJoin(GetImagesDir(), "img_nophoto_45.gif"));
    DecodePhoto();

    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_LEFT_DOWN, &CNotiDlg::OnLeftPress, this);
    Bind(wxEVT_BUTTON, &CNotiDlg::OnClose, this, IDC_NOTI_CLOSE);
    Refresh();
}

CNotiDlg::~CNotiDlg() {
    StopWorker();
    self_.reset();  // hand-overs still queued find no pop-up
    DetachHandle();
}

void CNotiDlg::StopWorker() {
    // The flag is raised before the join, so a worker that wakes meanwhile leaves without posting.
    // Calling this with no worker does nothing harmful: both members are simply reset.
    if (workerStop_) workerStop_->store(true);
    if (worker_) {
        worker_.RequestStop();
        worker_.Wait();  // at most one 100-ms pause: the worker only sleeps and looks
    }
    worker_ = SafeThreadHandle();
    workerStop_.reset();
}

void CNotiDlg::StartWorker() {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    workerStop_ = stop;
    // Everything the thread needs is copied here, so it never touches the members while the UI
    // thread changes them. The store is held by plain pointer, which relies on it outliving the
    // pop-up.
    const std::uint64_t generation = generation_;
    const int sender = sender_;
    const COrgManger* org = &org_;
    std::weak_ptr<CNotiDlg*> self = self_;
    worker_ = CreateSafeThread([stop, generation, sender, org, self]() -> std::uint32_t {
        for (int i = 0; i < kLookups; ++i) {
            if (!InterruptibleSleep(kLookupPauseMs) || stop->load()) return 0;
            if (org->FindUser(sender)) {
                // Looked at again because a stop may have been requested during the lookup.
                if (stop->load()) return 0;
                auto ui = GetUiDispatcher();
                if (ui)
                    ui->Post([self, generation] {
                        // Runs on the UI thread, where generation_ is also changed, so the
                        // comparison needs no lock. A failed lock() means the destructor has
                        // already reset self_.
                        auto p = self.lock();
                        if (!p || (*p)->generation_ != generation) return;  // gone, or a later notice
                        (*p)->ShowFound();
                    });
                return 1;
            }
        }
        return 0;
    });
}

void CNotiDlg::ShowNotice(int displayMs, const std::string& text, int senderSeq, int roomFlag, std::int64_t roomId) {
    // Raised before anything else: when this notice can be shown at once, an earlier worker is not
    // stopped, and only the changed generation keeps its hand-over from showing this notice a
    // second time.
    ++generation_;
    displayMs_ = displayMs;
    sender_ = senderSeq;
    roomFlag_ = roomFlag;
    roomId_ = roomId;
    const NoticeLines lines = CutNoticeText(text);
    line1_ = lines.line1;
    line2_ = lines.line2;
    // The fields above must be set by now, since ShowFound reads them and StartWorker copies the
    // sender and generation. The old worker is joined first so that at most one is waiting.
    if (!TryShow()) {
        StopWorker();
        StartWorker();
    }
}

bool CNotiDlg::TryShow() {
    if (!org_.FindUser(sender_)) return false;
    ShowFound();
    return true;
}

void CNotiDlg::ShowFound() {
    // Takes its own copy instead of relying on the earlier lookup, because the posted call runs
    // later and the user may no longer be in the store by then.
    const std::optional<CUserObj> user = org_.GetUserCopy(sender_);
    if (!user) return;
    title_ = user->name + "님의 메시지";
    if (roomFlag_ == 1) {
        const auto room = rooms_.FindRoom(roomId_);
        // A room that is not found gives an empty kind, which goes through the same IsGroupRoom
        // test to choose the fallback picture.
        const std::string kind = room ? room->GetKind() : std::string();
        const char* picture = IsGroupRoom(kind) ? "img_groupphoto_45.gif" : "img_nophoto_45.gif";
        // Both photo_ and this window's handle are passed on, so a picture that arrives later is
        // announced to OnWindowMessage. The decode right after it covers what photo_ holds now.
        LoadProfilePhoto(GetTargetHandle(), &photo_, sender_, user->photoPath, PathJoin(GetImagesDir(), picture));
        DecodePhoto();
    }
    ShowAlert(static_cast<unsigned>(displayMs_ / 2), static_cast<unsigned>(displayMs_));
    Refresh();
}

LRESULT CNotiDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM) {
    // photo_ has new bytes, but painting uses only the decoded copy, so it is decoded again before
    // the repaint. Just the photo's rectangle is invalidated; the texts have not changed.
    if (message == kImageNoticeMessage && wParam == static_cast<WPARAM>(kImageReadyKind)) {
        DecodePhoto();
        RefreshRect(kPhotoRect, true);
    }
    return 0;
}

void CNotiDlg::DecodePhoto() { photoDecoded_ = DecodeImageBytes(photo_); }

bool CNotiDlg::PaintBackground(wxDC& dc) {
    const wxSize client = GetClientSize();
    dc.SetBackgroundMode(wxTRANSPARENT);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(90, 83, 139)));
    dc.DrawRectangle(0, 0, client.x, client.y);

    if (photoDecoded_.IsOk())
        DrawImageInRect(photoDecoded_, dc, kPhotoRect.x, kPhotoRect.y, kPhotoRect.width, kPhotoRect.height, 0, false);

    dc.SetFont(titleFont_);
    dc.SetTextForeground(wxColour(255, 255, 255));
    dc.DrawText(U8(title_), 80, 22);
    dc.SetFont(font_);
    dc.SetTextForeground(wxColour(215, 209, 245));
    dc.DrawText(U8(line1_), 80, 41);
    dc.DrawText(U8(line2_), 80, 56);
    return true;
}

void CNotiDlg::ClickAt(const wxPoint& clientPoint) {
    // Without a main window the click is ignored and the pop-up stays as it is.
    if (!clickTarget_ || !clickTarget_->MainWindowExists()) return;
    clickTarget_->FocusAndFlashMainWindow();
    if (roomFlag_ == 1) {
        const auto room = rooms_.FindRoom(roomId_);
        if (!room) return;  // the pop-up stays
        // An open chat window is reused. Only when there is none is a new one opened, with the
        // room's kind and active members, which is why the room had to be found first.
        if (!clickTarget_->ShowOrFlashChatWindow(roomId_))
            clickTarget_->OpenChatWindow(std::to_string(roomId_), room->GetKind(), room->GetActiveMemberIds(), 1);
    }
    HideAlert();
    // The drag a press starts; a hidden pop-up has nothing to drag.
    if (IsShown()) BeginDrag(clientPoint);
}

void CNotiDlg::OnLeftPress(wxMouseEvent& e) { ClickAt(e.GetPosition()); }

void CNotiDlg::OnClose(wxCommandEvent&) { Close(); }

void ShowMessagePopup(CNotiDlg& popup, const COptionInfo& options, const std::string& text, int senderSeq,
                      int roomFlag, std::int64_t roomId) {
    // Returns before the sound too, so messages arriving while the pop-up is visible are silent.
    if (popup.IsShown()) return;
    // A NotiSec of 5 gives 5 x 1000 / 2 = 2500 ms, which ShowFound passes on as 1250 and 2500.
    // Multiplying first keeps the half second of odd values.
    if (options.Popup()) popup.ShowNotice(options.NotiSec() * 1000 / 2, text, senderSeq, roomFlag, roomId);
    if (options.AlarmSound()) PlaySoundResource(kSoundAlert);
}

}  // namespace orvi
