/*
 * Previews one chat image in a popup that resizes itself to the picture, with saving for images
 * that are not view-only. OpenImagePreview shows the dialog and then starts the load;
 * NOTICE_IMAGE_READY arrives through OnWindowMessage and leads to OnImageReady, which fits the
 * window and marks the picture as changed. The next paint converts picture_ to drawn_ and draws
 * it. An empty localPath_ means that there is no file to save.
 */
#include "messenger/ui/img_dlg.h"

#include <unistd.h>
#include <wx/filedlg.h>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/persist/registry_access.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/monitors.h"
#include "messenger/ui/opt_common.h"
#include "messenger/ui/settings_rules.h"
#include "messenger/ui/ui_util.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/gui/window_util.h"
#include "shared/http_trans_param.h"

namespace orvi {

std::uint8_t ViewOnlyKey() {
    // Only the low byte of the stored number counts: 0x1A5 gives 0xA5.
    return static_cast<std::uint8_t>(ReadRegDword(kRegSettings, kRegViewOnlyKey, kViewOnlyKeyDefault) & 0xFF);
}

namespace {

std::string ChooseSavePathWithDialog(wxWindow* owner, const std::string& defaultName) {
    wxFileDialog dlg(owner, U8("이미지 저장"), "", U8(defaultName), U8(ImageFileFilter()),
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Cancelling gives an empty path, on which OnSave stops silently.
    if (dlg.ShowModal() != wxID_OK) return {};
    return ToU8(dlg.GetPath());
}

}  // namespace

CImgDlg::CImgDlg(wxWindow* owner, const std::string& url, const std::string& fileName, const std::string& cacheKey)
    : CResizeDlg(owner, IDD_IMG_PREVIEW, U8("이미지 미리보기"), DluToPixels(322, 228), wxBORDER_SIMPLE, IDD_IMG_PREVIEW),
      owner_(owner),
      url_(url),
      cacheKey_(cacheKey),
      fileName_(fileName) {
    AddAnchor(IDC_IMG_SAVE, ANCHOR_MOVE_RIGHT);
    AddAnchor(IDC_IMG_CLOSE, ANCHOR_MOVE_RIGHT);
    AddAnchor(IDC_IMG_PICTURE, ANCHOR_STRETCH_H | ANCHOR_STRETCH_V);  // no such control: skipped
    SetResizable(false);
    SetBackgroundColorRef(0xFFFFFF);
    SetFont(MakeSkinFont(kFaceArial, 9));
    titleFont_ = SettingsHeadingFont();

    close_ = MakePopupCloseButton(this, IDC_IMG_CLOSE, DluRect(308, 3, 11, 11));
    save_ = MakeCaptionButton(this, IDC_IMG_SAVE, "저장", DluRect(269, 2, 33, 13), "btn_default_w_d.bmp",
                              "btn_default_w_d.bmp");
    // The save button stays hidden until the image is ready, and for good when it is view-only.
    save_->Hide();

    CenterWindowOn(this, owner_);
    // This picture is the placeholder, drawn in a 100 x 100 box until loaded_ is set.
    LoadGifResource(picture_);
    viewOnly_ = IsViewOnlyName(fileName_);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, IDC_IMG_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, IDC_IMG_CLOSE);
    // The dialog is created with new and frees itself here, so pointers to it are invalid after
    // closing.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    drag_ = std::make_unique<CBandDrag>(this, this, [](const wxPoint& p) { return p.y < kImgBandHeight; });
}

CImgDlg::~CImgDlg() { DetachHandle(); }

// The loader is given the address of picture_, the same object that OnImageReady and the paint
// code read.
void CImgDlg::StartLoading() { LoadCachedImage(GetTargetHandle(), &picture_, url_, cacheKey_); }

LRESULT CImgDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP_NOTICE || static_cast<int>(wParam) != NOTICE_IMAGE_READY) return 0;
    const auto* record = reinterpret_cast<const CHttpTransParam*>(lParam);
    // A notice without a record passes null: localPath_ then keeps its value, and the dialog still
    // counts as loaded.
    OnImageReady(record ? &record->m_strPath : nullptr);
    return 0;
}

void CImgDlg::OnImageReady(const std::string* localPath) {
    if (localPath) localPath_ = *localPath;
    if (viewOnly_) {
        // Unscrambled in memory and shown from there; the scrambled file goes.
        std::string bytes;
        // Cleared first, so that a failed read leaves no picture rather than the previous one.
        picture_.Destroy();
        if (!localPath_.empty() && ReadFile(localPath_, bytes)) {
            ViewOnlyTransform(bytes, ViewOnlyKey());
            picture_.LoadFromMemory(bytes);
        }
        if (!localPath_.empty()) ::unlink(localPath_.c_str());
        localPath_.clear();
    }
    dirty_ = true;
    loaded_ = true;
    FitToImage();
    if (!viewOnly_) save_->Show();
    Refresh(false);
}

void CImgDlg::FitToImage() {
    // Without a picture the window keeps its present size and place.
    if (picture_.IsNull()) return;
    const wxRect r = GetRect();
    // The window's centre decides the monitor, so a window across two screens is fitted to the one
    // holding its middle.
    const wxRect monitor = GetMonitorRectFromPoint(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    // The orvi:: prefix is needed because this method's own name hides the free function.
    const auto fit = orvi::FitToImage(picture_.GetWidth(), picture_.GetHeight(),
                                      Rect{monitor.x, monitor.y, monitor.width, monitor.height});
    if (!fit) return;
    fittedW_ = fit->width;
    fittedH_ = fit->height;
    // Our own placement: the creation size is no lower bound here.
    SetMinSize(wxDefaultSize);
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    SetSize(fit->window.x, fit->window.y, fit->window.width, fit->window.height);
    Refresh(false);
}

void CImgDlg::OnSave() {
    const WindowHandle self = GetTargetHandle();
    // Must come before the path test: a view-only image has its localPath_ cleared and would
    // otherwise be reported as still downloading.
    if (viewOnly_) {
        ShowTitleMessage(self, "이 파일은 보안상 이유로 저장할 수 없습니다");
        return;
    }
    if (localPath_.empty()) {
        ShowTitleMessage(self, "이미지 파일 다운로드 중입니다");
        return;
    }
    const std::string target =
        chooseSavePath ? chooseSavePath(this, fileName_) : ChooseSavePathWithDialog(this, fileName_);
    if (target.empty()) return;
    std::string bytes;
    // The file's bytes are copied as they are, without encoding the picture again. A failed read
    // and a failed write give the same message.
    if (!ReadFile(localPath_, bytes) || !WriteFileAtomic(target, bytes))
        ShowTitleMessage(self, "[" + target + "]파일을 저장할 수 없습니다");
}

bool CImgDlg::OnPreKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        Close();
        return true;
    }
    return false;
}

void CImgDlg::OnCustomPaint(wxDC& dc) {
    const wxSize client = GetClientSize();
    DrawTitleBand(dc, client.x, kImgBandHeight, "이미지 미리보기", titleFont_, 12, 12, true);
    // The conversion runs once per changed picture, not at each repaint.
    if (dirty_) {
        dirty_ = false;
        drawn_ = ToWxImage(picture_);
    }
    if (!drawn_.IsOk()) return;
    const int w = loaded_ ? fittedW_ : 100, h = loaded_ ? fittedH_ : 100;
    // Centred in the area below the title band: with a client height of 500, a band of 20 and a
    // picture height of 400, y is (500 - 20 - 400) / 2 + 20 = 60.
    const int x = (client.x - w) / 2, y = (client.y - kImgBandHeight - h) / 2 + kImgBandHeight;
    DrawImageInRect(drawn_, dc, x, y, w, h, 0, true);
}

CImgDlg* OpenImagePreview(wxWindow* chatWindow, const std::string& url, const std::string& fileName,
                          const std::string& cacheKey) {
    auto* dlg = new CImgDlg(chatWindow, url, fileName, cacheKey);
    // Shown before loading starts, so the placeholder can be seen meanwhile. The caller must not
    // delete the returned dialog.
    dlg->Show();
    dlg->StartLoading();
    return dlg;
}

}  // namespace orvi
