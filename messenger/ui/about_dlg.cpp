/*
 * Builds and paints the about box and sets up the log window. The box reaches the application
 * through two callbacks in AboutServices; its constructor runs the version check and uses the
 * result to choose the status text and the buttons shown. Painting then draws the stored texts
 * over the skin picture, and the update button asks before it calls the updater. The log window is
 * a plain text box whose close request empties and hides it.
 */
#include "messenger/ui/about_dlg.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"
#include "platform/message_box.h"
#include "platform/paths.h"

namespace orvi {

// Both callbacks hold app by reference, so the application object must outlive the returned
// services and any dialog that keeps them.
AboutServices AppAboutServices(COrviAppCore& app) {
    AboutServices s;
    s.checkVersion = [&app] {
        std::string errors;
        return app.CheckServerVersion(errors, app.account.CompanyCode(), app.account.LoginId());
    };
    s.startUpdater = [&app] { return app.StartUpdater(); };
    return s;
}

CAboutDlg::CAboutDlg(wxWindow* parent, AboutServices services)
    : CBaseDlg(parent, wxID_ANY, "", DluToPixels(about_layout::kDialog.cx, about_layout::kDialog.cy), wxBORDER_NONE),
      services_(std::move(services)) {
    SetBackgroundColorRef(0xFFFFFF);
    SetFont(MakeSkinFont(kFaceArial, 9));
    versionText_ = std::string("Ver ") + kProgramVersion;
    LoadBitmapFile(GetSkinBitmapPath("bg_about.bmp"), background_);

    const wxSize client = GetClientSize();
    // The 20 pixel button starts 28 from the right edge, which leaves a margin of 8 there, equal
    // to the one at the top.
    close_ = new CButtonD(this, IDC_ABOUT_CLOSE, "X", wxRect(client.x - 28, 8, 20, 20));
    close_->SetTipText(U8("닫기"));
    close_->LoadStateBitmaps(GetSkinBitmapPath("btn_close_w.bmp"), GetSkinBitmapPath("btn_close_w.bmp"),
                             GetSkinBitmapPath("btn_close_w.bmp"));

    confirm_ = new CButtonD(this, wxID_CANCEL, U8("확인"), DluRect(about_layout::kConfirm));
    confirm_->transparent = true;
    confirm_->colorKey = 0xFF00FF;
    confirm_->drawText = true;
    confirm_->LoadStateBitmaps(GetSkinBitmapPath("btn_default_w_u.bmp"), GetSkinBitmapPath("btn_default_w_d.bmp"),
                               GetSkinBitmapPath("btn_default_w_d.bmp"));

    update_ = new CButtonD(this, IDC_ABOUT_UPDATE, U8("최신버전 업데이트"), DluRect(about_layout::kUpdate));
    update_->transparent = true;
    update_->colorKey = 0xFF00FF;
    update_->drawText = true;
    update_->textColor = update_->activeTextColor = 0xFFFFFF;
    update_->LoadStateBitmaps(GetSkinBitmapPath("btn_long_p_u.bmp"), GetSkinBitmapPath("btn_long_p_d.bmp"),
                              GetSkinBitmapPath("btn_long_p_d.bmp"));

    smallFont_ = MakeSkinFont(kFaceGulimChe, 9, true);
    largeFont_ = MakeSkinFont(kFaceGulimChe, 12, true);

    // The constructor waits for this answer, so the box cannot appear before the check returns.
    // Without a callback the result is -1, handled like a failed check.
    const int check = services_.checkVersion ? services_.checkVersion() : -1;
    if (check < 1) {
        // Current (or the check failed): no update, the confirm button in the middle.
        statusText_ = "최신 버전 입니다";
        update_->Hide();
        wxRect r = confirm_->GetRect();
        // Centres the remaining button: a client width of 300 and a button width of 80 give 150 -
        // 40 = 110.
        r.x = client.x / 2 - r.width / 2;
        confirm_->SetSize(r);
    } else {
        statusText_ = "최신 버전이 아닙니다";
    }

    // EndModal is valid only while the dialog runs modally. Shown modelessly it is just hidden,
    // and a later showing keeps the status found at construction.
    auto close = [this](wxCommandEvent&) {
        if (IsModal())
            EndModal(wxID_CANCEL);
        else
            Hide();
    };
    Bind(wxEVT_BUTTON, close, IDC_ABOUT_CLOSE);
    Bind(wxEVT_BUTTON, close, wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdate(); }, IDC_ABOUT_UPDATE);
    // The confirm button itself carries wxID_CANCEL, so Escape, the X and the confirm button lead
    // to the same handler, and a modal caller gets wxID_CANCEL from them.
    SetEscapeId(wxID_CANCEL);
    SetAffirmativeId(wxID_CANCEL);
    drag_ = std::make_unique<CBandDrag>(this, this);
    CentreOnScreen();
}

// Defined here because the header only declares CBandDrag, and unique_ptr needs the complete type
// to delete it.
CAboutDlg::~CAboutDlg() = default;

// The question belongs to the controller window when there is one, else to the main window. Any
// answer but Yes leaves without starting anything.
void CAboutDlg::OnUpdate() {
    WindowHandle owner = GetControllerWindow();
    if (!owner.IsWindow()) owner = GetMainWindowHandle();
    if (ShowMessageBox(owner, "최신버전으로 업그레이드 하시겠습니까?", kSiteCaption, MB_YESNO) != IDYES) return;
    if (services_.startUpdater) services_.startUpdater();
}

// Texts are placed from the middle of the client area, after the background so that it does not
// cover them. A text 100 wide in a client width of 300 starts at 150 - 50 = 100.
void CAboutDlg::OnCustomPaint(wxDC& dc) {
    const wxSize client = GetClientSize();
    if (background_.IsOk()) DrawBitmap(background_, dc, 0, 0, client.x, background_.GetHeight());
    const wxColour previous = dc.GetTextForeground();
    const int cx = client.x / 2, cy = client.y / 2;
    auto centred = [&](const std::string& text, const wxFont& font, const wxColour& colour, int y) {
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        const wxSize t = dc.GetTextExtent(U8(text));
        dc.DrawText(U8(text), cx - t.x / 2, y);
    };
    centred(versionText_, smallFont_, ColorFromRef(0x9B626F), cy + 20);
    centred(statusText_, largeFont_, previous.IsOk() ? previous : *wxBLACK, cy + 50);
    // The caller's text colour is put back before the early returns below, so it is restored with
    // or without the picture.
    dc.SetTextForeground(previous);
    // The update picture; without it the box simply shows none.
    const std::string icon = PathJoin(GetImagesDir(), "icon_update_quen.png");
    if (!wxFileExists(U8(icon))) return;
    EnsureImageHandlers();
    // Keeps wxWidgets from reporting a damaged picture file; otherwise a repaint could bring up an
    // error message.
    wxLogNull quiet;
    wxImage picture;
    if (!picture.LoadFile(U8(icon), wxBITMAP_TYPE_PNG) || !picture.IsOk()) return;
    dc.DrawBitmap(wxBitmap(picture.Scale(100, 100, wxIMAGE_QUALITY_HIGH)), (GetSize().x - 100) / 2, 50, true);
}

CLogDlg::CLogDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, U8("로그"), wxDefaultPosition,
               DluToPixels(log_layout::kDialog.cx, log_layout::kDialog.cy), wxDEFAULT_DIALOG_STYLE) {
    // The size given to the constructor includes the title bar and borders; this makes the client
    // area the full layout size, so the controls fit.
    SetClientSize(DluToPixels(log_layout::kDialog.cx, log_layout::kDialog.cy));
    SetFont(MakeSkinFont(kFaceArial, 9));
    edit_ = new wxTextCtrl(this, IDC_LOG_EDIT, "", DluRect(log_layout::kEdit).GetPosition(),
                           DluRect(log_layout::kEdit).GetSize(), wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
    // The pointer is not kept: the dialog, as parent, deletes the button.
    new wxButton(this, IDC_LOG_CLEAR, "CLEAR", DluRect(log_layout::kClear).GetPosition(),
                 DluRect(log_layout::kClear).GetSize());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { edit_->Clear(); }, IDC_LOG_CLEAR);
    // The event is not skipped, so the default close handling does not run and the window can be
    // shown again, with an empty text box.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        edit_->Clear();
        Hide();  // kept by the application object
    });
}

}  // namespace orvi
