/*
 * Builds the chat font option dialog and holds its result. The constructor creates the controls at
 * template positions, fills the face box and lets SelectCurrent show the face and size passed in.
 * OK and the Enter keys both end in Confirm, which copies the controls into the members before
 * closing, so the accessors give the new values only after it; Cancel leaves the members as they
 * were. The two list helpers and the size parser are free functions that need no window.
 */
#include "messenger/windows/chat_option_dlg.h"

#include <wx/button.h>
#include <wx/fontenum.h>
#include <wx/stattext.h>

#include <cctype>
#include <climits>

#include "messenger/ui/ui_util.h"
#include "platform/text.h"

namespace orvi {

namespace {
// Dialog 294: 265 x 144 units. The toolkit's editable combo box needs room for its button
// beside the number, so the face box is a little narrower and the size box starts
// earlier than on the template (61 + 108 and 217 + 33 units).
constexpr DluBox kDialog{0, 0, 265, 144};
// Dialog units, not pixels. The row fits without overlap: the face box ends at 61 + 96 = 157, the
// size label starts at 162, and the size box ends at 200 + 58 = 258 of the dialog's 265.
constexpr DluBox kFace{61, 28, 96, 12};
constexpr int kSizeLabelX = 162;
constexpr DluBox kSize{200, 28, 58, 12};
constexpr DluBox kPicture{14, 77, 190, 12};
constexpr DluBox kBrowse{210, 77, 16, 12};
constexpr DluBox kOk{81, 120, 50, 14};
constexpr DluBox kCancel{137, 120, 50, 14};
constexpr std::size_t kTitleUnits = 20;
}  // namespace

const std::vector<int>& ChatOptionSizes() {
    static const std::vector<int> sizes{7, 8, 9, 10, 12, 14, 16, 18, 20, 24, 48};
    return sizes;
}

std::vector<std::string> ChatOptionFaces(const std::vector<std::string>& enumerated) {
    std::vector<std::string> out;
    for (const auto& f : enumerated)
        if (!f.empty() && f[0] != '@') out.push_back(f);
    return out;
}

// Stops at the first character that is not a digit and ignores the rest: " 12pt" gives 12, "-8"
// gives -8, "abc" gives 0. The result is not limited to the offered sizes.
int ParseChatOptionSize(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Clamping at every digit keeps the next v * 10 within long long however long the text is;
        // "99999999999" ends as INT_MAX, and its negative still fits an int.
        if (v > INT_MAX) v = INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

CChatOption::CChatOption(wxWindow* parent, const std::string& title, std::int64_t roomId, const std::string& face,
                         int size, std::vector<std::string> faces)
    : CBaseDlg(parent, wxID_ANY, "Dialog", DluToPixels(kDialog.cx, kDialog.cy),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      title_(TruncateUtf16(title, kTitleUnits)),
      roomId_(roomId),
      face_(face),
      size_(size) {
    SetBackgroundColorRef(0xFFFFFF);
    auto label = [this](const char* text, int x, int y) {
        new wxStaticText(this, wxID_ANY, U8(text), wxPoint(DluToPixelsX(x), DluToPixelsY(y)));
    };
    label("폰트 설정", 10, 14);
    label("폰트선택", 21, 30);
    label("폰트크기", kSizeLabelX, 30);
    label("배경그림 설정", 10, 66);

    // The installed fonts are enumerated just when the caller gives no list; either list then
    // passes through ChatOptionFaces.
    if (faces.empty()) {
        for (const wxString& f : wxFontEnumerator::GetFacenames()) faces.push_back(ToU8(f));
    }
    wxArrayString faceItems;
    for (const auto& f : ChatOptionFaces(faces)) faceItems.Add(U8(f));
    const wxRect fr = DluRect(kFace);
    faceBox_ = new wxChoice(this, IDC_FACE, fr.GetPosition(), wxSize(fr.width, -1), faceItems);
    const wxRect sr = DluRect(kSize);
    sizeBox_ = new wxComboBox(this, IDC_SIZE, "", sr.GetPosition(), wxSize(sr.width, -1));
    const wxRect pr = DluRect(kPicture);
    picture_edit_ = new wxTextCtrl(this, IDC_PICTURE, "", pr.GetPosition(), pr.GetSize());
    new wxButton(this, IDC_BROWSE, "...", DluRect(kBrowse).GetPosition(), wxSize(DluRect(kBrowse).width + 8, -1),
                 wxBU_EXACTFIT);
    new wxButton(this, IDC_OK, U8("확인"), DluRect(kOk).GetPosition(), DluRect(kOk).GetSize());
    new wxButton(this, IDC_CANCEL, U8("취소"), DluRect(kCancel).GetPosition(), DluRect(kCancel).GetSize());

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, IDC_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // EndModal is valid only while a modal loop runs, so a dialog shown modelessly is hidden
        // instead.
        if (IsModal()) EndModal(wxID_CANCEL); else Hide();
    }, IDC_CANCEL);
    SelectCurrent();
}

// Needs both boxes to exist, so the constructor calls it last. It also appends the sizes, so a
// second call would list them twice.
void CChatOption::SelectCurrent() {
    const int at = faceBox_->FindString(U8(face_), true);
    faceBox_->SetSelection(at);  // wxNOT_FOUND: no selection
    for (int s : ChatOptionSizes()) sizeBox_->Append(std::to_string(s));
    // A size from the list, such as 12, is selected as an item; one outside it, such as 11, is put
    // in as plain text and so is kept if the user just presses OK.
    const int item = sizeBox_->FindString(std::to_string(size_), true);
    if (item != wxNOT_FOUND)
        sizeBox_->SetSelection(item);
    else
        sizeBox_->SetValue(std::to_string(size_));
}

// With no face selected, face_ becomes empty.
void CChatOption::Confirm() {
    face_ = ToU8(faceBox_->GetStringSelection());
    picture_ = ToU8(picture_edit_->GetValue());
    size_ = ParseChatOptionSize(ToU8(sizeBox_->GetValue()));
    if (IsModal()) EndModal(wxID_OK); else Hide();
}

bool CChatOption::OnPreKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        Confirm();
        return true;
    }
    return false;
}

}  // namespace orvi
