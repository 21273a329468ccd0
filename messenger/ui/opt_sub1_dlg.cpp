// The basic settings page: the own profile card (photo, name, department, status text)
// and the start-up options.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <cstdio>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/opt_pages.h"
#include "messenger/ui/ui_util.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shared/gui/upload_dlg.h"

namespace orvi {

namespace {
// The photo square in pixels. Painting and the repaint requests use the same values; if they
// differed, part of an old photo could stay on screen.
constexpr int kPhotoX = 30, kPhotoY = 30, kPhotoSize = 85;
}

COptSub1Dlg::COptSub1Dlg(wxWindow* parent, const SettingsContext& context)
    : COptPage(parent, IDD_OPT_SUB1), ctx_(context) {
    COrviAppCore& app = *ctx_.app;
    autoRunValue_ = app.options.AutoRun() != 0;
    autoLoginValue_ = app.options.AutoLogin() != 0;
    hideStartValue_ = app.options.HideStart() != 0;

    const wxRect edit = DluRect(74, 51, 137, 12);
    // Created without a border; OnCustomPaint draws the frame one pixel outside this rectangle.
    status_ = new wxTextCtrl(this, IDC_OPT1_STATUS, "", edit.GetPosition(), wxSize(edit.width, edit.height - 6),
                             wxBORDER_NONE);
    // Only a first barrier: where wchar_t has 32 bits, an emoji counts as one character here but
    // takes two UTF-16 units, so OnStatusChanged clips again.
    status_->SetMaxLength(static_cast<unsigned long>(kStatusTextMaxUnits));
    autoRun_ = new wxCheckBox(this, IDC_OPT1_AUTORUN, U8("Windows 실행 시 자동 실행"), DluRect(17, 91, 150, 10).GetPosition());
    autoLogin_ = new wxCheckBox(this, IDC_OPT1_AUTOLOGIN, U8("실행 시 자동 로그인"), DluRect(17, 105, 150, 10).GetPosition());
    hideStart_ = new wxCheckBox(this, IDC_OPT1_HIDESTART, U8("실행 시 창 숨기기"), DluRect(17, 119, 150, 10).GetPosition());
    extension_ = new wxRadioButton(this, IDC_OPT1_EXTENSION, U8("내선"), DluRect(20, 158, 50, 10).GetPosition(),
                                   wxDefaultSize, wxRB_GROUP);
    mobile_ = new wxRadioButton(this, IDC_OPT1_MOBILE, U8("핸드폰"), DluRect(75, 158, 50, 10).GetPosition());
    // Created right after the two device radios to belong to their group; while it is selected,
    // both of them are off and ApplySettings reads an empty device.
    deviceNone_ = AddNoneRadio(this);  // neither selected

    defaultPicture_ = PathJoin(GetImagesDir(), "img_nophoto_45.gif");
    const std::string& defaultPicture = defaultPicture_;
    const int own = app.account.UserSeq();
    // Works on a copy of the own user entry. Without an entry the card lines stay empty and both
    // device radios stay enabled.
    if (auto user = app.org.GetUserCopy(own)) {
        nameLine_ = user->name + " " + user->grade;
        deptLine_ = app.org.GetUserDeptName(own);
        photoPath_ = user->photoPath;
        statusText_ = user->intro;
        if (user->extensionNo.empty()) extension_->Disable();
        if (user->mobileNo.empty()) mobile_->Disable();
        // In memory only: nothing is sent for this.
        if (user->extensionNo.empty() && !user->mobileNo.empty()) app.options.SetReceiveDevice("H");
        // With exactly one number on file the device follows it: only a mobile number gives "H",
        // only an extension gives "L". With both or neither, the stored device stays.
        if (!user->extensionNo.empty() && user->mobileNo.empty()) app.options.SetReceiveDevice("L");
    }
    // Read after the correction above, so the radios show the corrected device. A disabled radio
    // is not selected, whatever the options hold.
    const std::string device = app.options.ReceiveDevice();
    if (device == "L" && extension_->IsEnabled()) extension_->SetValue(true);
    if (device == "H" && mobile_->IsEnabled()) mobile_->SetValue(true);
    // The page shows no receive-device choice; the radios only carry the state.
    extension_->Hide();
    mobile_->Hide();

    // The baseline for the save: only a path that differs from this one is uploaded.
    startPhotoPath_ = photoPath_;
    // The page's handle goes along because the picture may become ready later; OnAppNotice then
    // repaints it.
    LoadProfilePhoto(GetTargetHandle(), &photo_, own, photoPath_, defaultPicture);
    counter_ = StatusCounterText(statusText_);

    const wxRect photoButton = DluRect(17, 51, 43, 12);
    photoButton_ = new CButtonD(this, IDC_OPT1_PHOTO, U8("사진수정"), photoButton);
    photoButton_->transparent = true;
    photoButton_->colorKey = 0xFF00FF;
    photoButton_->LoadStateBitmaps(GetSkinBitmapPath("btn_img_change_u.bmp"), GetSkinBitmapPath("btn_img_change_u.bmp"),
                                   GetSkinBitmapPath("btn_img_change_u.bmp"));
    // The letter is checked once, here; a status change while the page is open does not alter the
    // button.
    photoButton_->Enable(app.account.StatusLetter() != "X");

    // ChangeValue raises no text event, unlike SetValue, so filling the field does not count as
    // typing.
    status_->ChangeValue(U8(ClipStatusText(statusText_)));
    autoRun_->SetValue(autoRunValue_);
    autoLogin_->SetValue(autoLoginValue_);
    hideStart_->SetValue(hideStartValue_);
    ColourControls();

    status_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnStatusChanged(); });
    // This id, 1036, is also that of the fourth tab (1033 + 3). Button events travel up to the
    // parent until handled, so this handler must not call Skip(), or the dialog would switch to
    // the call page as well.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChangePhoto(); }, IDC_OPT1_PHOTO);
}

void COptSub1Dlg::OnStatusChanged() {
    // The toolkit counts characters; the limit is in UTF-16 units.
    const std::string typed = ToU8(status_->GetValue());
    const std::string clipped = ClipStatusText(typed);
    if (clipped != typed) {
        // Replacing the text loses the caret, so it is saved first and then limited to the new
        // end: a caret at 12 in a text clipped to 10 lands at 10.
        const long at = status_->GetInsertionPoint();
        // SetValue would raise another text event and enter this handler again.
        status_->ChangeValue(U8(clipped));
        status_->SetInsertionPoint(std::min<long>(at, status_->GetLastPosition()));
    }
    counter_ = StatusCounterText(clipped);
    const wxRect r = status_->GetRect();
    // Repaints only the strip holding the counter. GetRight() is the last pixel inside, so for an
    // edit at x 100 and 200 wide the strip starts at 300.
    RefreshRect(wxRect(r.GetRight() + 1, r.y, 40, r.height));
}

// Never refuses. The device radios and the photo path are not copied here; ApplySettings takes
// them directly.
bool COptSub1Dlg::ReadControls() {
    statusText_ = ClipStatusText(ToU8(status_->GetValue()));
    autoRunValue_ = autoRun_->GetValue();
    autoLoginValue_ = autoLogin_->GetValue();
    hideStartValue_ = hideStart_->GetValue();
    return true;
}

void COptSub1Dlg::OnChangePhoto() {
    // A chooser supplied by the context takes the place of the standard dialog. An empty path
    // leaves the current photo alone.
    const std::string path =
        ctx_.choosePhotoFile ? ctx_.choosePhotoFile(this) : ChoosePhotoFileWithDialog(this);
    if (path.empty()) return;
    photoPath_ = path;
    photo_.Destroy();
    photo_.Load(path);
    // Without this mark OnCustomPaint would go on drawing the converted copy of the previous
    // photo.
    photoDirty_ = true;
    RefreshRect(wxRect(kPhotoX, kPhotoY, kPhotoSize, kPhotoSize));
}

void COptSub1Dlg::OnAppNotice(WPARAM wParam, LPARAM) {
    if (static_cast<int>(wParam) != NOTICE_IMAGE_READY) return;
    // A photo the server did not give leaves the default picture.
    if (photo_.IsNull()) photo_.Load(defaultPicture_);
    photoDirty_ = true;
    RefreshRect(wxRect(kPhotoX, kPhotoY, kPhotoSize, kPhotoSize));
}

// Local options come first, then the device and photo marks, and last the choice of a request,
// which depends on those marks and on the upload result.
void COptSub1Dlg::ApplySettings() {
    COrviAppCore& app = *ctx_.app;
    app.options.SetAutoRun(autoRunValue_ ? 1 : 0);
    app.options.SetAutoLogin(autoLoginValue_ ? 1 : 0);
    app.options.SetHideStart(hideStartValue_ ? 1 : 0);

    const std::string device = extension_->GetValue() ? "L" : mobile_->GetValue() ? "H" : "";
    // Marked as pending only on a real change, so an untouched page does not cause a device
    // request.
    if (device != app.options.ReceiveDevice()) {
        app.account.SetDeviceChangePending(true);
        app.options.SetReceiveDevice(device);
    }

    // Cleared for each save, so that an upload from an earlier one is not counted again.
    uploaded_ = false;
    // The checks run from left to right: the upload dialog opens only for a path that is not empty
    // and is new. If the upload fails, the rest of the save still goes on.
    if (!photoPath_.empty() && photoPath_ != startPhotoPath_ && UploadPhoto(photoPath_))
        app.account.SetPhotoChangePending(true);

    const int own = app.account.UserSeq();
    auto user = app.org.GetUserCopy(own);
    if (!user) return;
    // One request is chosen per save. The text is compared with the stored user entry, so an
    // unchanged status text is not a reason to send.
    switch (ChooseProfileRequest(statusText_ != user->intro, uploaded_, app.account.DeviceChangePending())) {
        case ProfileRequest::StatusText: {
            // The user above is a copy, so the change must go through ModifyUser. It precedes the
            // page refresh below, which would otherwise find the old text.
            app.org.ModifyUser(own, [&](CUserObj& u) { u.intro = statusText_; });
            auto p = std::make_unique<CNvPacket>(CMD_PROFILE, SUB_PROFILE_CHANGE);
            p->AddString("R");
            p->AddString(statusText_);
            p->Finish();
            app.SendPacket(std::move(p));
            if (ctx_.updateMyInfoOnPage) ctx_.updateMyInfoOnPage();
            break;
        }
        case ProfileRequest::Photo:
            app.SendPhotoChange();  // clears the pending mark
            if (ctx_.updateMyInfoOnPage) ctx_.updateMyInfoOnPage();
            break;
        case ProfileRequest::ReceiveDevice: app.SendReceiveDevice(); break;
        case ProfileRequest::None: break;
    }
    // What is left pending goes out after the server's reply to this one.
}

bool COptSub1Dlg::UploadPhoto(const std::string& path) {
    const WindowHandle self = GetTargetHandle();
    // Opened only to test access and size; the upload dialog gets the path, not this descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, because later library calls may overwrite errno.
        const int error = errno;
        char text[64];
        std::snprintf(text, sizeof text, "%d", error);
        ShowTitleMessage(self, "[" + path + "]파일을 열 수 없습니다\n에러코드 : " + text);
        return false;
    }
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0;
    ::close(fd);
    // A file of exactly kPhotoMaxBytes passes. One whose size cannot be read is refused with the
    // same message as one that is too large.
    if (!sized || st.st_size > kPhotoMaxBytes) {
        ShowTitleMessage(self, PhotoTooLargeMessage());
        return false;
    }
    COrviAppCore& app = *ctx_.app;
    CUploadDlg upload(this, MessengerUploadForm([] { return GetMainWindowHandle(); }));
    const std::string url = WebServerBaseUrl() + "/Common/FileProfileSave.aspx";
    // Names and values are matched by position: p_user_seq with the user number, p_device_type
    // with "P", p_token with the token. Extend both lists together.
    if (!upload.SetUploadInfo(path, url, {"p_user_seq", "p_device_type", "p_token"},
                              {std::to_string(app.account.UserSeq()), "P", app.account.Token()}, 0))
        return false;
    if (upload.DoModal() != IDOK) {
        ShowTitleMessage(self, "파일 업로드 실패");
        return false;
    }
    // A finished transfer is not yet a success; the server's answer decides, and also selects
    // which kind of message box reports a refusal.
    const PhotoUploadReply reply = ReadPhotoUploadReply(upload.m_strResponse);
    if (!reply.ok) {
        if (reply.appMessage)
            ShowCoreMessage(reply.message);
        else
            ShowTitleMessage(self, reply.message);
        return false;
    }
    // The user entry takes the location named by the server, not the local file path.
    app.org.ModifyUser(app.account.UserSeq(), [&](CUserObj& u) { u.photoPath = reply.subDir; });
    uploaded_ = true;
    return true;
}

void COptSub1Dlg::OnCustomPaint(wxDC& dc) {
    DrawHeading(dc, "내프로필", 20, 10);
    DrawLine(dc, 135);
    DrawHeading(dc, "로그인 설정", 20, 150);
    const wxRect edit = status_->GetRect();
    DrawText(dc, nameLine_, edit.x, 35, 0x333333);
    DrawText(dc, deptLine_, edit.x, 50, 0xB3B3B3);
    // The photo is converted only after a change and cached in drawn_, which spares the work on
    // each repaint. While there is no valid picture, the square stays empty.
    if (photoDirty_) {
        photoDirty_ = false;
        drawn_ = ToWxImage(photo_);
    }
    if (drawn_.IsOk()) DrawImageInRect(drawn_, dc, kPhotoX, kPhotoY, kPhotoSize, kPhotoSize, 0, false);
    dc.SetPen(wxPen(ColorFromRef(0xB3B3B3), 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(edit.x - 1, edit.y - 1, edit.width + 2, edit.height + 2);
    // Starts 5 pixels into the 40-pixel strip that OnStatusChanged repaints, so a counter wider
    // than 35 pixels would need a wider strip there.
    DrawText(dc, counter_, edit.GetRight() + 1 + 5, edit.y + 2, 0x999999);
}

}  // namespace orvi
