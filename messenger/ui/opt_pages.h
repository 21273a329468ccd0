#pragma once
// The four pages of the options dialog: basic settings (own profile card and start-up
// options), alerts, chat (font and download folder) and calls (missed-call alerts, call
// forwarding and the forward-to number). Each reads its controls explicitly
// (ReadControls) and applies them when the dialog saves; nothing is applied before.

#include <array>
#include <string>
#include <vector>

#include "messenger/core/persist/image.h"
#include "messenger/ui/opt_common.h"
#include "messenger/ui/settings_rules.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxRadioButton;
class wxTextCtrl;

namespace orvi {

class CButtonD;

// ---- basic settings (template 221) ----
inline constexpr int IDD_OPT_SUB1 = 221;
inline constexpr int IDC_OPT1_STATUS = 1034;
inline constexpr int IDC_OPT1_PHOTO = 1036;
inline constexpr int IDC_OPT1_AUTOLOGIN = 1020;
inline constexpr int IDC_OPT1_AUTORUN = 1029;
inline constexpr int IDC_OPT1_HIDESTART = 1035;
inline constexpr int IDC_OPT1_EXTENSION = 1046;
inline constexpr int IDC_OPT1_MOBILE = 1047;

class COptSub1Dlg : public COptPage {
public:
    COptSub1Dlg(wxWindow* parent, const SettingsContext& context);
    bool ReadControls() override;
    void OnCustomPaint(wxDC& dc) override;
    // The save: start-up options, the device, the photo upload, then one profile request.
    void ApplySettings();
    // Uploads the photo file through the upload dialog; true when the server took it.
    bool UploadPhoto(const std::string& path);
    // The photo button: choose a file and show it (nothing is uploaded yet).
    void OnChangePhoto();

    wxTextCtrl* StatusEdit() const { return status_; }
    CButtonD* PhotoButton() const { return photoButton_; }
    wxCheckBox* AutoLoginBox() const { return autoLogin_; }
    wxCheckBox* AutoRunBox() const { return autoRun_; }
    wxCheckBox* HideStartBox() const { return hideStart_; }
    wxRadioButton* ExtensionRadio() const { return extension_; }
    wxRadioButton* MobileRadio() const { return mobile_; }
    const std::string& PhotoPath() const { return photoPath_; }
    const std::string& CounterText() const { return counter_; }
    bool Uploaded() const { return uploaded_; }
    const CImage& Photo() const { return photo_; }

private:
    void OnAppNotice(WPARAM wParam, LPARAM lParam) override;
    void OnStatusChanged();

    SettingsContext ctx_;
    bool uploaded_ = false;
    CImage photo_;
    wxImage drawn_;
    bool photoDirty_ = true;
    std::string counter_;
    std::string photoPath_;
    std::string startPhotoPath_;
    std::string defaultPicture_;
    std::string nameLine_;
    std::string deptLine_;
    std::string statusText_;
    bool autoLoginValue_ = false, autoRunValue_ = false, hideStartValue_ = false;
    CButtonD* photoButton_ = nullptr;
    wxRadioButton* extension_ = nullptr;
    wxRadioButton* mobile_ = nullptr;
    wxRadioButton* deviceNone_ = nullptr;
    wxTextCtrl* status_ = nullptr;
    wxCheckBox* autoLogin_ = nullptr;
    wxCheckBox* autoRun_ = nullptr;
    wxCheckBox* hideStart_ = nullptr;
};

// ---- alerts (template 222) ----
inline constexpr int IDD_OPT_SUB2 = 222;
inline constexpr int IDC_OPT2_POPUP = 1037;
inline constexpr int IDC_OPT2_SOUND = 1038;
inline constexpr int IDC_OPT2_HOLD_MOBILE = 1032;
inline constexpr int IDC_OPT2_SECONDS = 1040;

class COptSub2Dlg : public COptPage {
public:
    COptSub2Dlg(wxWindow* parent, const SettingsContext& context);
    bool ReadControls() override;
    void OnCustomPaint(wxDC& dc) override;

    // The values read by ReadControls (the dialog copies them into the options).
    bool popup = false, sound = false, holdMobile = false;
    int secondsIndex = -1;

    wxCheckBox* PopupBox() const { return popupBox_; }
    wxCheckBox* SoundBox() const { return soundBox_; }
    wxCheckBox* HoldMobileBox() const { return holdBox_; }
    wxChoice* SecondsBox() const { return seconds_; }

private:
    wxCheckBox* popupBox_ = nullptr;
    wxCheckBox* soundBox_ = nullptr;
    wxCheckBox* holdBox_ = nullptr;
    wxChoice* seconds_ = nullptr;
};

// ---- chat (template 223) ----
inline constexpr int IDD_OPT_SUB3 = 223;
inline constexpr int IDC_OPT3_FACE = 1041;
inline constexpr int IDC_OPT3_SIZE = 1042;
inline constexpr int IDC_OPT3_RESET = 4;
inline constexpr int IDC_OPT3_FOLDER = 1031;
inline constexpr int IDC_OPT3_CHANGE = 3;

// The installed font families' faces in the order the system enumerates them.
std::vector<std::string> EnumerateFontFaces();

class COptSub3Dlg : public COptPage {
public:
    COptSub3Dlg(wxWindow* parent, const SettingsContext& context);
    bool ReadControls() override;
    void OnCustomPaint(wxDC& dc) override;
    // Face, size and folder into the options; the chat windows take a changed font.
    void ApplySettings();
    void OnReset();
    void OnChangeFolder();

    wxChoice* FaceBox() const { return face_; }
    wxComboBox* SizeBox() const { return size_; }
    wxTextCtrl* FolderEdit() const { return folderEdit_; }
    const std::string& DownloadFolder() const { return folder_; }

private:
    SettingsContext ctx_;
    std::string folder_;
    wxChoice* face_ = nullptr;
    wxComboBox* size_ = nullptr;
    wxTextCtrl* folderEdit_ = nullptr;
    CButtonD* reset_ = nullptr;
    CButtonD* change_ = nullptr;
};

// ---- calls (template 224) ----
inline constexpr int IDD_OPT_SUB4 = 224;
inline constexpr int IDC_OPT4_ALERT_FIRST = 1060;    // 1060..1062
inline constexpr int IDC_OPT4_FORWARD_FIRST = 1063;  // 1063..1065
inline constexpr int IDC_OPT4_NUMBER_FIRST = 1066;   // edits 1066..1069
inline constexpr int IDC_OPT4_TARGET_FIRST = 1070;   // radios 1070..1073

class COptSub4Dlg : public COptPage {
public:
    COptSub4Dlg(wxWindow* parent, const SettingsContext& context);
    void OnCustomPaint(wxDC& dc) override;
    void LoadCallSettings();
    void SelectForwardNumber(bool fromOptions);
    void OnForwardMode();
    void ClearRadioIfEmpty(int index);
    // The seven texts into the options; CMD_CALL_SETTING 23 and the forward-number
    // notice when they changed.
    void ApplySettings();
    // What the controls hold now.
    CallControls Controls() const;

    wxRadioButton* AlertRadio(int i) const { return alert_[i]; }
    wxRadioButton* ForwardRadio(int i) const { return forward_[i]; }
    wxRadioButton* TargetRadio(int i) const { return target_[i]; }
    wxTextCtrl* NumberEdit(int i) const { return numbers_[i]; }

private:
    SettingsContext ctx_;
    wxRadioButton* alertNone_ = nullptr;
    wxRadioButton* forwardNone_ = nullptr;
    wxRadioButton* targetNone_ = nullptr;
    std::array<wxRadioButton*, 3> alert_{};
    std::array<wxRadioButton*, 3> forward_{};
    std::array<wxRadioButton*, 4> target_{};
    std::array<wxTextCtrl*, 4> numbers_{};
};

}  // namespace orvi
