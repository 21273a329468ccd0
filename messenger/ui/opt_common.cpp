/*
 * Holds the building blocks of the settings dialogs: file and folder choosers, skinned buttons,
 * title band, modal result, picture decoding and the base class of the pages. COptPage's
 * constructor prepares the fonts and the separator bitmap that its drawing helpers use later, and
 * it passes application notices on to a virtual hook for the derived page. A dialog based on
 * CDialogResult blocks in RunModal until EndWith stores the result and ends the loop.
 */
#include "messenger/ui/opt_common.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/path_dialog.h"
#include "messenger/ui/ui_util.h"
#include "platform/winmsg.h"

namespace orvi {

std::string ImageFileFilter() {
    // Description and pattern alternate, separated by "|". The last pattern is a bare "*", which
    // also matches names without a dot.
    return "이미지파일|*.jpg;*.jpeg;*.gif;*.png;*.bmp;*.JPG;*.JPEG;*.GIF;*.PNG;*.BMP|모든파일|*";
}

std::string ChoosePhotoFileWithDialog(wxWindow* owner) {
    wxFileDialog dlg(owner, U8("파일 전송"), "", "", U8(ImageFileFilter()), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return {};
    return ToU8(dlg.GetPath());
}

std::string ChooseFolderWithDialog(wxWindow* owner, const std::string& start) {
    CPathDialog dlg(U8("폴더 선택"), U8("다운로드 폴서 선택"), start, owner);
    // Any result other than 1 counts as a cancel and gives an empty path.
    if (dlg.DoModal() != 1) return {};
    return dlg.GetPathName();
}

wxRadioButton* AddNoneRadio(wxWindow* parent) {
    // Created without wxRB_GROUP, so it joins the group of the radio created just before it. Call
    // this straight after the group's last visible radio; any later and it would join another
    // group.
    auto* none = new wxRadioButton(parent, wxID_ANY, "");
    none->Hide();
    none->SetValue(true);
    return none;
}

CButtonD* MakePopupCloseButton(wxWindow* parent, int id, const wxRect& rect) {
    auto* b = new CButtonD(parent, id, "X", rect);
    b->SetTipText(U8("닫기"));
    b->LoadStateBitmaps(GetSkinBitmapPath("btn_pop_close_u.bmp"), GetSkinBitmapPath("btn_pop_close_d.bmp"),
                        GetSkinBitmapPath("btn_pop_close_d.bmp"));
    return b;
}

CButtonD* MakeCaptionButton(wxWindow* parent, int id, const char* text, const wxRect& rect, const std::string& up,
                            const std::string& down, std::uint32_t textColorRef) {
    auto* b = new CButtonD(parent, id, U8(text), rect);
    b->transparent = true;
    b->colorKey = 0xFF00FF;
    b->drawText = true;
    b->textAlign = TA_CENTER;
    // Both states get the same colour, so the caption does not change when the button becomes
    // active.
    b->textColor = b->activeTextColor = textColorRef;
    b->LoadStateBitmaps(GetSkinBitmapPath(up), GetSkinBitmapPath(down), GetSkinBitmapPath(down));
    return b;
}

void DrawTitleBand(wxDC& dc, int width, int height, const std::string& title, const wxFont& font, int x, int y,
                   bool underline) {
    // No outline, so the fill alone covers the band; the underline sets its own pen afterwards.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(242, 242, 242)));
    dc.DrawRectangle(0, 0, width, height);
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(75, 61, 109));
    dc.DrawText(U8(title), x, y);
    if (!underline) return;
    dc.SetPen(wxPen(wxColour(90, 83, 139), 1));
    dc.DrawLine(0, height - 1, width, height - 1);
}

int CDialogResult::RunModal(wxDialog* self) {
    ended_ = false;
    // Cancel is the preset, so a dialog whose loop ends without EndWith, for example through the
    // toolkit's own closing, reports IDCANCEL.
    result_ = IDCANCEL;
    self->ShowModal();
    return result_;
}

void CDialogResult::EndWith(wxDialog* self, int result) {
    // Stored before the loop ends, because RunModal returns result_ as soon as ShowModal comes
    // back. EndModal is told only OK or cancel, while result_ keeps the exact value.
    result_ = result;
    ended_ = true;
    if (self->IsModal())
        self->EndModal(result == IDOK ? wxID_OK : wxID_CANCEL);
    else
        self->Hide();
}

wxFont SettingsHeadingFont() { return MakeSkinFont(kFaceGulimChe, 9, true); }

wxImage ToWxImage(const CImage& image) {
    if (image.IsNull() || image.Bytes().empty()) return wxImage();
    // The handlers must be registered before LoadFile, since wxBITMAP_TYPE_ANY tries only the
    // registered ones.
    EnsureImageHandlers();
    // Keeps the toolkit from reporting a picture it cannot decode; the caller learns of it from
    // the invalid image.
    wxLogNull quiet;
    // The stream reads the picture's bytes in place without copying them, so the CImage must stay
    // unchanged until the decode is done.
    wxMemoryInputStream in(image.Bytes().data(), image.Bytes().size());
    wxImage picture;
    if (!picture.LoadFile(in, wxBITMAP_TYPE_ANY)) return wxImage();
    return picture;
}

COptPage::COptPage(wxWindow* parent, int templateId)
    : CBasePanel(parent, templateId, wxPoint(0, 0), DluToPixels(288, 175)), templateId_(templateId) {
    SetBackgroundColorRef(0xFFFFFF);
    SetFont(MakeSkinFont(kFaceArial, 9));
    headingFont_ = SettingsHeadingFont();
    LoadBitmapFile(GetSkinBitmapPath("img_setting_line.bmp"), line_);
}

COptPage::~COptPage() { DetachHandle(); }

bool COptPage::OnPreKeyDown(wxKeyEvent& event) {
    // Only keys from the page's child controls are handled below, so Enter in an edit field does
    // not reach the dialog.
    if (event.GetEventObject() == this) return false;  // the page's own keys
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return true;
    if (key == WXK_ESCAPE) {
        if (wxWindow* dialog = wxGetTopLevelParent(this)) {
            // Queued rather than processed here, so the dialog's cancel handler runs after this
            // key event has finished and may close the dialog and its pages. QueueEvent takes
            // ownership of the event.
            auto* cancel = new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL);
            cancel->SetEventObject(dialog);
            dialog->GetEventHandler()->QueueEvent(cancel);
        }
        return true;
    }
    return false;
}

LRESULT COptPage::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    // Other messages are dropped, and the result is 0 either way; a page reacts by overriding
    // OnAppNotice.
    if (message == WM_APP_NOTICE) OnAppNotice(wParam, lParam);
    return 0;
}

void COptPage::DrawHeading(wxDC& dc, const std::string& text, int x, int y) {
    dc.SetFont(headingFont_);
    dc.SetTextForeground(ColorFromRef(0xA26A78));  // RGB(120, 106, 162)
    dc.DrawText(U8(text), x, y);
}

void COptPage::DrawText(wxDC& dc, const std::string& text, int x, int y, std::uint32_t colorRef) {
    // Font and colour are set on every call, because DrawHeading leaves its own in the same dc.
    dc.SetFont(GetFont());
    dc.SetTextForeground(ColorFromRef(colorRef));
    dc.DrawText(U8(text), x, y);
}

void COptPage::DrawLine(wxDC& dc, int y) {
    // Stretched across the page's current width at the bitmap's own height; if the skin file did
    // not load, no line is drawn.
    if (line_.IsOk()) DrawBitmap(line_, dc, 0, y, GetClientSize().x, line_.GetHeight());
}

void COptPage::ColourControls() {
    // Visits only direct children that exist now, so a page calls it after creating its controls.
    // Other kinds, such as skin buttons, keep their colours.
    for (wxWindow* child : GetChildren()) {
        if (dynamic_cast<wxTextCtrl*>(child) || dynamic_cast<wxComboBox*>(child))
            child->SetForegroundColour(ColorFromRef(0x777777));
        else if (dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child) ||
                 dynamic_cast<wxStaticText*>(child))
            child->SetForegroundColour(ColorFromRef(0x333333));
    }
}

}  // namespace orvi
