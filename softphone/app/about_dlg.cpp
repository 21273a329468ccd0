/*
 * Fills the about box entirely in the constructor: icon, texts and OK button are placed in dialog
 * units, and the version label starts with a fixed text that is replaced when the running
 * executable's version block can be read.
 */
#include "softphone/app/about_dlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>

#include "platform/paths.h"
#include "softphone/app/skin.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(u8"ORVIVoice 정보"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    // The font comes first because ConvertDialogToPixels scales by the dialog's current font; if
    // it were set later, the positions and sizes below would not match the text.
    SetFont(MakePointFont(theApp.m_strFontFace2, 9));
    // The layout in dialog units: 170 x 62.
    auto du = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto dus = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };
    SetClientSize(dus(170, 62));

    const wxIcon icon = LoadAppIcon(32);
    if (icon.IsOk()) {
        wxBitmap bmp;
        bmp.CopyFromIcon(icon);
        new wxStaticBitmap(this, wxID_ANY, bmp, du(14, 14), dus(20, 20));
    }
    new wxStaticText(this, wxID_ANY, "ORVIVoice", du(42, 14), dus(39, 8));
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8(u8"ORVI 통합 커뮤니케이션 소프트폰"), du(42, 26),
                     dus(114, 8));
    version_ = new wxStaticText(this, IDC_VERSION, "v0.9.0.1", du(90, 14), dus(48, 10));
    auto* ok = new wxButton(this, wxID_OK, wxString::FromUTF8(u8"확인"), du(113, 41), dus(50, 14));
    ok->SetDefault();
    // There is no Cancel button, so Esc and the close box are both mapped to OK.
    SetEscapeId(wxID_OK);

    // The file version of the running program.
    VS_FIXEDFILEINFO info{};
    if (theApp.GetFileVersion(ExecutablePath(), info))
        version_->SetLabel(FormatFileVersion(info.dwFileVersionMS, info.dwFileVersionLS));
    CentreOnParent();
}

wxString CAboutDlg::VersionText() const { return version_ ? version_->GetLabel() : wxString(); }

}  // namespace orvi::softphone
