// The alert page (pop-up, sound, display time, mobile alerts) and the chat page (font
// and download folder).

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/fontenum.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/opt_pages.h"
#include "messenger/ui/ui_util.h"

namespace orvi {

// ---- alerts ----

COptSub2Dlg::COptSub2Dlg(wxWindow* parent, const SettingsContext& context) : COptPage(parent, IDD_OPT_SUB2) {
    // The context is needed only during construction; COptMainDlg::OnOK writes this page's values
    // into the options.
    COrviAppCore& app = *context.app;
    popupBox_ = new wxCheckBox(this, IDC_OPT2_POPUP, U8("알림창 노출"), DluRect(17, 23, 80, 10).GetPosition());
    soundBox_ = new wxCheckBox(this, IDC_OPT2_SOUND, U8("소리 알람"), DluRect(107, 23, 80, 10).GetPosition());
    // The display-time row: label, box and "초" at their places, each moved right only as
    // far as the one before it needs, so that the box never covers a text.
    auto* secondsLabel = new wxStaticText(this, wxID_STATIC, U8("노출 시간"), DluRect(17, 69, 30, 8).GetPosition());
    wxPoint at = DluRect(48, 66, 30, 12).GetPosition();
    // With a template x of 84 and a label ending at 90, the box moves to 95; with a label ending
    // at 70 it stays at 84.
    at.x = std::max(at.x, secondsLabel->GetRect().GetRight() + 5);
    seconds_ = new wxChoice(this, IDC_OPT2_SECONDS, at, wxDefaultSize);
    for (const char* item : {"5", "10", "15", "20"}) seconds_->Append(item);
    // Sized after the items are added, since the best size depends on them, and before the next
    // step, which measures the right edge.
    seconds_->SetSize(seconds_->GetBestSize());
    at = DluRect(81, 69, 10, 8).GetPosition();
    at.x = std::max(at.x, seconds_->GetRect().GetRight() + 5);
    new wxStaticText(this, wxID_STATIC, U8("초"), at);
    // Created with its text, so that the box is as wide as the text.
    holdBox_ = new wxCheckBox(this, IDC_OPT2_HOLD_MOBILE, U8("PC 버전 이용시 모바일 알림 받지 않음"),
                              DluRect(17, 114, 200, 10).GetPosition());
    new wxStaticText(this, wxID_STATIC, U8("(10분 이상 PC를 사용하지 않는 경우, 다시 알림 받음)"),
                     DluRect(25, 127, 220, 8).GetPosition());

    popup = app.options.Popup() != 0;
    sound = app.options.AlarmSound() != 0;
    holdMobile = app.options.AutoWay() != 0;
    // The index counts the items appended above, where "15" is number 2. A change to that list
    // must be matched in NotiSecToIndex and IndexToNotiSec.
    secondsIndex = NotiSecToIndex(app.options.NotiSec());
    popupBox_->SetValue(popup);
    soundBox_->SetValue(sound);
    holdBox_->SetValue(holdMobile);
    seconds_->SetSelection(secondsIndex);
    ColourControls();
}

bool COptSub2Dlg::ReadControls() {
    popup = popupBox_->GetValue();
    sound = soundBox_->GetValue();
    holdMobile = holdBox_->GetValue();
    // Gives -1 when nothing is selected, and that value reaches IndexToNotiSec on save.
    secondsIndex = seconds_->GetSelection();
    return true;
}

// Heading positions are fixed pixels while the controls are placed in dialog units, so moving a
// control does not move its heading.
void COptSub2Dlg::OnCustomPaint(wxDC& dc) {
    DrawHeading(dc, "알림방법", 20, 20);
    DrawLine(dc, 80);
    DrawHeading(dc, "알림창 설정", 20, 100);
    DrawLine(dc, 165);
    DrawHeading(dc, "알림규칙", 20, 185);
}

// ---- chat ----

namespace {

class FaceCollector : public wxFontEnumerator {
public:
    std::vector<std::string> faces;
    bool OnFacename(const wxString& face) override {
        faces.push_back(ToU8(face));
        // Returning false would end the enumeration after this face.
        return true;
    }
};

CButtonD* PageButton(wxWindow* parent, int id, const char* text, const wxRect& rect) {
    return MakeCaptionButton(parent, id, text, rect, "btn_default_p_d.bmp", "btn_default_p_d.bmp", 0xFFFFFF);
}

}  // namespace

std::vector<std::string> EnumerateFontFaces() {
    FaceCollector collector;
    // Runs to the end before returning, calling OnFacename for each face, so the list is complete
    // on the next line.
    collector.EnumerateFacenames();
    return collector.faces;
}

COptSub3Dlg::COptSub3Dlg(wxWindow* parent, const SettingsContext& context)
    : COptPage(parent, IDD_OPT_SUB3), ctx_(context) {
    COrviAppCore& app = *ctx_.app;
    folder_ = app.options.DownloadFolder();
    new wxStaticText(this, wxID_STATIC, U8("글꼴"), DluRect(17, 23, 18, 8).GetPosition());
    face_ = new wxChoice(this, IDC_OPT3_FACE, DluRect(37, 21, 70, 12).GetPosition(), DluRect(37, 21, 70, 12).GetSize());
    new wxStaticText(this, wxID_STATIC, U8("크기"), DluRect(17, 41, 18, 8).GetPosition());
    size_ = new wxComboBox(this, IDC_OPT3_SIZE, "", DluRect(37, 38, 55, 12).GetPosition(),
                           DluRect(37, 38, 55, 12).GetSize());
    for (int s = 12; s <= 18; ++s) size_->Append(std::to_string(s));
    reset_ = PageButton(this, IDC_OPT3_RESET, "초기화", DluRect(111, 37, 33, 13));
    auto* folderLabel = new wxStaticText(this, wxID_STATIC, U8("다운로드 폴더"), DluRect(17, 93, 50, 8).GetPosition());
    // The folder edit starts after its label and still ends before the change button.
    wxRect folderBox = DluRect(69, 90, 160, 13);
    // With a label ending at 130 and a template x of 121, the shift is 130 + 5 - 121 = 14: the
    // edit starts at 135 and loses 14 in width, so its right edge stays put. A negative result
    // becomes 0, so it does not move left.
    const int shift = std::max(0, folderLabel->GetRect().GetRight() + 5 - folderBox.x);
    folderBox.x += shift;
    folderBox.width -= shift;
    folderEdit_ = new wxTextCtrl(this, IDC_OPT3_FOLDER, "", folderBox.GetPosition(), folderBox.GetSize(), wxTE_READONLY);
    change_ = PageButton(this, IDC_OPT3_CHANGE, "변경", DluRect(232, 89, 33, 13));

    const std::vector<std::string> faces = EnumerateFontFaces();
    for (const auto& f : faces) face_->Append(U8(f));
    const std::string face = app.options.FontFace();
    // The box was filled in the same order as faces, so an index into the vector is also the item
    // number. With no stored face, nothing is selected.
    if (!face.empty()) face_->SetSelection(FindItemByPrefix(faces, face));
    std::vector<std::string> sizes;
    // Repeats the items of the size box, so the index fits both: size 14 is item 2. A stored size
    // of 20 matches nothing and leaves the box empty.
    for (int s = 12; s <= 18; ++s) sizes.push_back(std::to_string(s));
    const int sizeIndex = FindItemByPrefix(sizes, std::to_string(app.options.FontSize()));
    if (sizeIndex >= 0) size_->SetSelection(sizeIndex);
    folderEdit_->ChangeValue(U8(folder_));
    ColourControls();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); }, IDC_OPT3_RESET);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangeFolder(); }, IDC_OPT3_CHANGE);
}

// Only the folder is copied; face and size stay in their controls until ApplySettings reads them.
bool COptSub3Dlg::ReadControls() {
    folder_ = ToU8(folderEdit_->GetValue());
    return true;
}

// Changes the controls only: no face, and the first size, 12. The options follow on save, where a
// missing selection becomes an empty face name.
void COptSub3Dlg::OnReset() {
    face_->SetSelection(wxNOT_FOUND);
    size_->SetSelection(0);
}

void COptSub3Dlg::OnChangeFolder() {
    const std::string chosen = ctx_.chooseFolder ? ctx_.chooseFolder(this, folder_) : ChooseFolderWithDialog(this, folder_);
    if (chosen.empty()) return;
    folder_ = chosen;
    // The edit has to follow folder_, because ReadControls takes the folder back from it.
    folderEdit_->ChangeValue(U8(folder_));
}

void COptSub3Dlg::ApplySettings() {
    COrviAppCore& app = *ctx_.app;
    const std::string face = face_->GetSelection() == wxNOT_FOUND ? std::string() : ToU8(face_->GetStringSelection());
    // The size box accepts typed text, so its text is parsed instead of its selected index.
    const int size = ParseFontSizeText(ToU8(size_->GetValue()));
    // Compared before the setters run; afterwards both sides would be equal and the chats would
    // not be told. A new folder alone does not count as a font change.
    const bool changed = face != app.options.FontFace() || size != app.options.FontSize();
    app.options.SetFontFace(face);
    app.options.SetFontSize(size);
    app.options.SetDownloadFolder(folder_);
    // The callback gets no font, so it comes after the options hold the new one.
    if (changed && ctx_.applyFontToChats) ctx_.applyFontToChats();
}

void COptSub3Dlg::OnCustomPaint(wxDC& dc) {
    DrawText(dc, "(글꼴 설정은 대화방에서만 적용 됩니다)", 50, 20, 0x999999);
    DrawHeading(dc, "글꼴", 20, 20);
    DrawLine(dc, 120);
    DrawHeading(dc, "파일전송", 20, 140);
}

}  // namespace orvi
