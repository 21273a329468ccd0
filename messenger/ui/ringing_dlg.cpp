/*
 * Runs the pop-up of a softphone call, its link to the softphone program and the list that tracks
 * the pop-ups. ShowIncomingCall fills the view from a record and sends that record on to the
 * softphone; ShowMissedCall later switches the same window to the missed view and counts the call.
 * Click turns a button into records for the report object or the softphone and then asks for the
 * pop-up to be closed. The photo may arrive later through OnWindowMessage, which repaints it and
 * sends the softphone its path. The list holds weak references, so its entries can go null while
 * the pop-ups come and go.
 */
#include "messenger/ui/ringing_dlg.h"

#include <wx/dc.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "messenger/core/app/app_env.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/stores/directory_stores.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/window_link.h"
#include "shared/file_util.h"

namespace orvi {

namespace {
const wxSize kRingSize(324, 243);
const wxRect kRingPhotoRect(30, 70, 100, 100);
constexpr int kSoftphoneLooks = 100;

std::string NoPhotoPath() { return PathJoin(GetImagesDir(), "img_nophoto_45.gif"); }

// Prepares a phone number for the address-book search: "010-12-34" becomes "0101234".
std::string WithoutDashes(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '-') out += c;
    return out;
}
}  // namespace

// ---- the softphone over the window link ----

std::string CSoftphoneLink::ProgramPath() { return PathJoin(GetProgramFolder(), "ORVIVoice", "ORVIVoice"); }

// Looks for the window, then for the program file, then starts it and waits briefly for its
// window. Running out of looks is not reported: the caller carries on, and a record sent then may
// find no window.
void CSoftphoneLink::ShowOrStart(const WindowHandle& owner) {
    // A running softphone brings its window up itself on the records that need it.
    if (FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle)) return;
    const std::string program = ProgramPath();
    struct stat st {};
    if (::stat(program.c_str(), &st) != 0) {
        ShowMessageBox(owner, kSoftphoneMissingText, "Quen", MB_OK);
        return;
    }
    ShellExecuteInfo info;
    info.verb = "open";
    info.file = program;
    info.parameters = {"ORVI"};
    info.show = SW_SHOW;
    // By the shell's convention an instance value of 32 or less means the start failed, so both
    // results are checked.
    if (!ShellExecuteEx(info) || info.instApp <= 32) {
        ShowMessageBox(owner, GetRunErrorText(static_cast<unsigned>(info.lastError)), "Quen", MB_OK);
        return;
    }
    // The wait gives a freshly started program the chance to open its window before the caller's
    // next Send. It blocks the calling thread meanwhile.
    for (int i = 0; i < kSoftphoneLooks; ++i) {
        if (FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CSoftphoneLink::Send(const VOICE_LINK_DATA& record) {
    SendVoiceLinkRecord(kSoftphoneWindowClass, kSoftphoneWindowTitle, record);
}

// ---- titles ----

std::string MissedCallTitle(int hour, int minute) {
    const char* period = "오전";
    // Turns 24-hour time into 12-hour time: 15:07 becomes "오후 03:07".
    if (hour > 12) {
        period = "오후";
        hour -= 12;
    }
    char time[32];
    std::snprintf(time, sizeof time, " %02d:%02d", hour, minute);
    return std::string("부재중 전화 - ") + period + time;
}

// ---- the pop-up ----

CRingingDlg::CRingingDlg(const std::string& key, const RingServices& services)
    : CRingDialog(kRingSize, U8(key)), key_(key), services_(services), callTime_(std::time(nullptr)) {
    SetPainter(&painter_);
    painter_.Attach(this);
    InitRing();
    largeFont_ = MakeSkinFont(kFaceDotumChe, 12, true);
    deptFont_ = MakeSkinFont(kFaceDotumChe, 11, false);
    titleFont_ = MakeSkinFont(kFaceDotumChe, 9, true);
    LoadBackground("bg_ring.bmp");

    MakeButton(IDC_RING_CLOSE, "X", "닫기", {294, 10}, "btn_pop_close_u.bmp", "btn_pop_close_d.bmp", false);
    MakeButton(IDC_RING_ANSWER, "통화", "통화", {2, 197}, "btn_noti_call.bmp", "btn_noti_call_p.bmp", true);
    MakeButton(IDC_RING_TRANSFER, "전환", "전환", {109, 197}, "btn_noti_send.bmp", "btn_noti_send_p.bmp", true);
    MakeButton(IDC_RING_END, "종료", "종료", {216, 197}, "btn_noti_end.bmp", "btn_noti_end_p.bmp", true);
    MakeButton(IDC_RING_CALLBACK, "통화", "통화", {2, 197}, "btn_abs_call.bmp", "btn_abs_call_p.bmp", true);
    MakeButton(IDC_RING_MISSED_CLOSE, "닫기", "닫기", {163, 197}, "btn_abs_close.bmp", "btn_abs_close_p.bmp", true);

    // The placeholder picture fills the photo area until a call loads its own.
    if (photo_.IsNull()) photo_.Load(NoPhotoPath());
    photoDecoded_ = DecodeImageBytes(photo_);
    title_ = "전화왔습니다.";
    Bind(wxEVT_BUTTON, &CRingingDlg::OnButton, this);
    Refresh();
}

// The handle was given out for photo loading and for message boxes, so it is detached before the
// object it leads to is gone.
CRingingDlg::~CRingingDlg() { DetachHandle(); }

CButtonD* CRingingDlg::MakeButton(int id, const char* caption, const char* tip, const wxPoint& pos, const char* up,
                                  const char* down, bool drawText) {
    auto* b = new CButtonD(this, id, U8(caption), wxRect(pos, wxSize(50, 14)));
    b->SetTipText(U8(tip));
    // Only buttons with a caption to paint take this branch; the "X" in the corner relies on its
    // bitmaps alone.
    if (drawText) {
        b->drawText = true;
        b->textAlign = TA_CENTER;
        b->textXOffset = 10;
        b->textYOffset = 0;
    }
    b->LoadStateBitmaps(GetSkinBitmapPath(up), GetSkinBitmapPath(down), GetSkinBitmapPath(down));
    return b;
}

void CRingingDlg::LoadBackground(const char* name) { LoadBitmapFile(GetSkinBitmapPath(name), background_); }

// The two groups share the same strip at the bottom, with answer and call-back at the same
// position, so one must be hidden when the other shows. The corner "X" belongs to neither and
// stays visible in both views.
void CRingingDlg::ShowButtons(bool incoming) {
    for (int id : {IDC_RING_ANSWER, IDC_RING_TRANSFER, IDC_RING_END})
        if (auto* w = FindWindow(id)) w->Show(incoming);
    for (int id : {IDC_RING_CALLBACK, IDC_RING_MISSED_CLOSE})
        if (auto* w = FindWindow(id)) w->Show(!incoming);
}

// Both service callbacks are optional. Without one the result is an empty string, which for the
// alert mode matches neither "O" nor "N".
std::string CRingingDlg::OwnExtension() const { return services_.ownExtension ? services_.ownExtension() : ""; }
std::string CRingingDlg::AlertMode() const { return services_.callAlertMode ? services_.callAlertMode() : ""; }

void CRingingDlg::ShowIncomingCall(VOICE_LINK_DATA& record, int callerUserSeq, const std::string& photoPath) {
    ClearVoiceRecord(record_);
    // The copy is taken before an address-book name is written into the given record, so record_
    // keeps the fields as they came in while the softphone gets the completed ones.
    CopyVoiceRecord(record_, record);
    number_ = GetVoiceField(record.sVal2);
    phone_ = GetVoiceField(record.phonenum);
    photoPath_ = photoPath;
    incoming_ = true;
    title_ = "전화왔습니다.";

    // A timer left from an earlier missed call would otherwise close the pop-up while the new call
    // is ringing.
    if (missedTimer_ != 0) {
        KillTimer(missedTimer_);
        missedTimer_ = 0;
    }
    // Allows this call to be counted once if it is missed. missedCount_ is deliberately left alone
    // here, since calls missed in a row add up; only its text is hidden while ringing.
    counted_ = false;
    counter_.clear();
    callTime_ = std::time(nullptr);
    LoadBackground("bg_ring.bmp");
    ShowButtons(true);

    // A positive number identifies a user, whose name, position and department come from the
    // record. Otherwise the phone number is searched in the address book, and without a match only
    // the number is shown.
    if (callerUserSeq > 0) {
        nameLine_ = GetVoiceField(record.name) + " " + GetVoiceField(record.position);
        callerKnown_ = true;
        department_ = GetVoiceField(record.dept);
        LoadProfilePhoto(GetTargetHandle(), &photo_, callerUserSeq, photoPath, NoPhotoPath());
    } else {
        std::shared_ptr<CContactObj> contact;
        if (services_.contacts) {
            // Dashes go first so that they do not use up the 19 places. The cut is made in UTF-16
            // units, not in UTF-8 bytes.
            const std::u16string number = Utf8ToUtf16(WithoutDashes(phone_));
            contact = services_.contacts->FindByNumber(Utf16ToUtf8(number.substr(0, 19)));
        }
        if (contact) {
            // Written into the caller's record because that is the one sent to the softphone
            // below.
            SetVoiceField(record.name, contact->name);
            SetVoiceField(record.dept, contact->secondLine);
            callerKnown_ = true;
            department_.clear();
            nameLine_ = contact->name;
            LoadProfilePhoto(GetTargetHandle(), &photo_, -1, contact->photoPath, NoPhotoPath());
        } else {
            callerKnown_ = false;
            nameLine_.clear();
            department_.clear();
            LoadProfilePhoto(GetTargetHandle(), &photo_, -1, "", NoPhotoPath());
        }
    }
    // Decodes what photo_ holds at this moment; a picture that becomes ready later is decoded
    // again in OnWindowMessage.
    photoDecoded_ = DecodeImageBytes(photo_);
    if (services_.softphone) services_.softphone->Send(record);

    ShowRing();
    Refresh();
}

void CRingingDlg::ShowMissedCall(const std::string& number) {
    incoming_ = false;
    int hour = -1, minute = -1;
    // The title shows callTime_, set when the incoming view came up, not the moment the call was
    // lost.
    std::tm local{};
    if (localtime_r(&callTime_, &local)) {
        hour = local.tm_hour;
        minute = local.tm_min;
    }
    const std::string mode = AlertMode();
    // A repeated notice for the same call redraws the view but does not raise the count or restart
    // the timer, and a notice for another number is not counted.
    if (number == number_ && !counted_) {
        ++missedCount_;
        counted_ = true;
        if (mode == "O") {
            missedTimer_ = TIMER_MISSED_CLOSE;
            SetTimer(TIMER_MISSED_CLOSE, kMissedCloseMs);
        }
    }
    title_ = MissedCallTitle(hour, minute);
    LoadBackground("bg_ring_loss.bmp");
    // The counter appears from the second missed call on: one call shows nothing, two show "(2)".
    if (missedCount_ > 1) counter_ = "(" + std::to_string(missedCount_) + ")";
    ShowButtons(false);
    Refresh();
    // Mode "N" closes the pop-up at once, while "O" leaves it to the timer started above. In any
    // other mode it stays until the user acts.
    if (mode == "N") Close();
}

void CRingingDlg::OnPopupTimer(int id) {
    if (missedTimer_ != 0 && id == missedTimer_) {
        KillTimer(missedTimer_);
        missedTimer_ = 0;
        // The row of missed calls ends here, so a later call on the same pop-up starts counting
        // from one.
        missedCount_ = 0;
        Close();
    }
    CRingDialog::OnPopupTimer(id);
}

void CRingingDlg::EnsureSoftphone() {
    if (services_.softphone) services_.softphone->ShowOrStart(GetTargetHandle());
}

// The pop-up does not close itself here but asks the report object to do it. Clearing record_
// wipes the call's fields, so this has to come after every record that still needs them.
void CRingingDlg::CloseRequest() {
    ClearVoiceRecord(record_);
    SetVoiceField(record_.sVal0, key_);
    if (report_) report_->OnRingAction(kRingActionClose, record_);
}

// Any click ends the row of missed calls. Each button known here sends its records first and then
// falls through to CloseRequest; an unknown id returns without closing.
void CRingingDlg::Click(int id) {
    missedCount_ = 0;
    counted_ = false;
    const std::string own = OwnExtension();
    switch (id) {
        case IDC_RING_CLOSE:
        case IDC_RING_END:
        case IDC_RING_MISSED_CLOSE:
            // In the missed view there is no call left to cancel, so these buttons merely close
            // the pop-up.
            if (incoming_) {
                ClearVoiceRecord(record_);
                SetVoiceField(record_.sVal0, VOICE_LINK_CANCEL);
                SetVoiceField(record_.sVal2, number_);
                SetVoiceField(record_.sVal3, own);
                if (report_) report_->OnRingAction(kRingActionForward, record_);
            }
            break;
        case IDC_RING_ANSWER: {
            // A separate record is built here, so record_ keeps the call's fields. It is reported
            // before EnsureSoftphone, which may wait for a program start or stop at a message box.
            VOICE_LINK_DATA answer{};
            SetVoiceField(answer.sVal0, VOICE_LINK_ACCEPT);
            SetVoiceField(answer.sVal2, number_);
            SetVoiceField(answer.sVal3, own);
            if (report_) report_->OnRingAction(kRingActionForward, answer);
            EnsureSoftphone();
            break;
        }
        case IDC_RING_TRANSFER:
            // The transfer record goes straight to the softphone instead of through the report, so
            // its window has to be there first. record_ is not cleared, which lets the other
            // fields of the call travel along.
            EnsureSoftphone();
            record_.nMenu = kVoiceLinkFromMessenger;
            SetVoiceField(record_.sVal0, VOICE_LINK_TRANSFER);
            SetVoiceField(record_.sVal1, kVoiceLinkSubKindMessenger);
            SetVoiceField(record_.sVal2, number_);
            SetVoiceField(record_.sVal3, own);
            if (services_.softphone) services_.softphone->Send(record_);
            break;
        case IDC_RING_CALLBACK:
            ClearVoiceRecord(record_);
            SetVoiceField(record_.sVal0, VOICE_LINK_DIAL);
            // Dials phone_, the number shown to the user, whereas the other buttons identify the
            // call by number_.
            SetVoiceField(record_.sVal2, phone_);
            SetVoiceField(record_.sVal3, own);
            if (report_) report_->OnRingAction(kRingActionForward, record_);
            EnsureSoftphone();
            // The same record is used twice: the report gets it without these two fields, and they
            // are filled in only for the copy that goes to the softphone.
            record_.nMenu = kVoiceLinkFromMessenger;
            SetVoiceField(record_.sVal1, kVoiceLinkSubKindMessenger);
            if (services_.softphone) services_.softphone->Send(record_);
            break;
        default:
            return;
    }
    CloseRequest();
}

void CRingingDlg::OnButton(wxCommandEvent& e) { Click(e.GetId()); }

// Handles the notice that a photo is ready and ignores other messages. The block is only read
// during the call; when it is null, photoPath_ keeps the path it had.
LRESULT CRingingDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message != kImageNoticeMessage || wParam != static_cast<WPARAM>(kImageReadyKind)) return 0;
    const auto* block = reinterpret_cast<const CHttpTransParam*>(lParam);
    if (block) photoPath_ = block->m_strPath;
    photoDecoded_ = DecodeImageBytes(photo_);
    RefreshRect(kRingPhotoRect, true);
    // The call's own record went out in ShowIncomingCall, possibly before the photo was there, so
    // a second record carries the path together with number_.
    VOICE_LINK_DATA picture{};
    picture.nMenu = kVoiceLinkFromMessenger;
    SetVoiceField(picture.sVal0, VOICE_LINK_NUMBER);
    SetVoiceField(picture.sVal2, number_);
    SetVoiceField(picture.sVal4, photoPath_);
    if (services_.softphone) services_.softphone->Send(picture);
    return 0;
}

// The order sets the layers: background, then photo, then texts. A known caller gets name,
// department and phone on three lines; an unknown one gets the phone alone on the middle line.
bool CRingingDlg::PaintBackground(wxDC& dc) {
    const wxSize client = GetClientSize();
    dc.SetBackgroundMode(wxTRANSPARENT);
    if (background_.IsOk()) DrawBitmap(background_, dc, 0, 0, client.x, background_.GetHeight());
    if (photoDecoded_.IsOk())
        DrawImageInRect(photoDecoded_, dc, kRingPhotoRect.x, kRingPhotoRect.y, kRingPhotoRect.width,
                        kRingPhotoRect.height, 0, false);
    dc.SetFont(titleFont_);
    dc.SetTextForeground(wxColour(75, 61, 109));
    dc.DrawText(U8(title_), 34, 18);
    dc.SetFont(largeFont_);
    if (callerKnown_) {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(U8(nameLine_), 150, 80);
        dc.DrawText(U8(phone_), 150, 128);
        dc.SetTextForeground(wxColour(255, 0, 0));
        // The counter follows the name at a fixed 16 pixels per UTF-16 unit, without measuring the
        // text: a name of three units puts it at 150 + 48 = 198.
        dc.DrawText(U8(counter_), 150 + 16 * static_cast<int>(Utf16Length(nameLine_)), 80);
        dc.SetFont(deptFont_);
        dc.SetTextForeground(wxColour(35, 35, 35));
        dc.DrawText(U8(department_), 150, 104);
    } else {
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(U8(phone_), 150, 104);
        dc.SetTextForeground(wxColour(255, 0, 0));
        // Digits are narrower, so 12 pixels are reckoned per unit: eleven digits put the counter
        // at 150 + 132 = 282.
        dc.DrawText(U8(counter_), 150 + 12 * static_cast<int>(Utf16Length(phone_)), 104);
    }
    return true;
}

// ---- the list ----

bool CRingPopupList::Live(const CRingingDlg* p) { return p && !p->IsBeingDeleted(); }

// The references do not own the windows, so clearing the vector alone would leave the pop-ups
// open. Destroy is the toolkit's way to end a top-level window, in place of delete.
CRingPopupList::~CRingPopupList() {
    for (auto& item : items_)
        if (Live(item.get())) item->Destroy();
}

CRingingDlg* CRingPopupList::AddRingPopup(const std::string& key, const RingServices& services,
                                          IRingActionReport* report) {
    auto* popup = new CRingingDlg(key, services);
    popup->SetReportWindow(report);
    // Only a weak reference is stored. It turns null by itself when the window is deleted, and the
    // entry remains until something removes it.
    items_.emplace_back(popup);
    return popup;
}

CRingingDlg* CRingPopupList::FindRingPopup(const std::string& key) {
    for (std::size_t i = 0; i < items_.size();) {
        CRingingDlg* p = items_[i].get();
        if (!Live(p)) {
            // An entry counts as dead when its reference is null or its window is already being
            // deleted. Each restart follows a removal, so the scan comes to an end.
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;  // the scan starts again from the front
            continue;
        }
        if (p->Key() == key) return p;
        ++i;
    }
    return nullptr;
}

void CRingPopupList::CloseRingPopups(const std::string& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        CRingingDlg* p = it->get();
        if (Live(p) && p->Key() == key) {
            // The entry goes first, so the list no longer finds a pop-up on its way out. p stays
            // usable because the reference does not own the window, but the iterator is invalid
            // now, hence the return below.
            items_.erase(it);
            p->Hide();
            p->Destroy();
            return;
        }
    }
}

// Compares addresses only and does not use the pop-up itself.
void CRingPopupList::RemoveRingPopup(CRingingDlg* popup) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (it->get() == popup) {
            items_.erase(it);
            return;
        }
}

void CRingPopupList::MoveRingPopupToBack(const std::string& key) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
        if (Live(it->get()) && (*it)->Key() == key) {
            // The copy is needed because erasing the entry ends the element the iterator points
            // to.
            wxWeakRef<CRingingDlg> keep = *it;
            items_.erase(it);
            items_.push_back(keep);
            return;
        }
}

CRingingDlg* CRingPopupList::GetOtherRingPopupAt(int index, const std::string& key) const {
    // GetCount includes entries whose pop-up is gone, so a null result for a valid index means
    // "skip this one", not the end of the list.
    if (index < 0 || index >= GetCount()) return nullptr;
    CRingingDlg* p = items_[static_cast<std::size_t>(index)].get();
    return Live(p) && p->Key() != key ? p : nullptr;
}

CRingingDlg* CRingPopupList::At(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    CRingingDlg* p = items_[static_cast<std::size_t>(index)].get();
    // As above, a dead entry gives null while the indexes of the others stay as they are.
    return Live(p) ? p : nullptr;
}

}  // namespace orvi
