#pragma once
// The settings window: CEnvSetDlg, a 320 x 480 modal window without caption, with three
// tab buttons over three pages: CBasicSetDlg (start with the desktop, hide on start,
// always on top), CSoundSetDlg (empty) and CAdvanceSetDlg (account, server and codec
// values). It opens on the advanced page. The pages read and write the profile through
// the settings store; saving the basic page switches the autostart entry and the main
// window's always-on-top state at once, saving the advanced page also hands the account
// to the VoIP engine adapter. Saving never closes the window; the close buttons and
// the "X" close it without saving.
//
// The menus offer no way to it (only OpenSettings of the main window runs it).

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/radiobut.h>

#include <string>

#include "softphone/app/gdip_button.h"
#include "softphone/app/skin.h"
#include "softphone/app/small_controls.h"
#include "softphone/core/account_settings.h"

namespace orvi::softphone {

// Control ids of the settings window and its pages.
constexpr int IDC_SET_CLOSE = 1045;
constexpr int IDC_SET_TAB_BASIC = 1043;
constexpr int IDC_SET_TAB_SOUND = 1002;
constexpr int IDC_SET_TAB_ADVANCED = 1046;
constexpr int IDC_BASIC_SAVE = 1054;
constexpr int IDC_BASIC_CLOSE = 1056;
constexpr int IDC_BASIC_TITLE = 1058;
constexpr int IDC_BASIC_MISSED_TITLE = 1088;
constexpr int IDC_CHECK_AUTO_START = 1060;
constexpr int IDC_CHECK_AUTO_HIDE = 1062;
constexpr int IDC_CHECK_TOP_MOST = 1064;
constexpr int IDC_RADIO_EVERY_2MIN = 1072;
constexpr int IDC_RADIO_ONCE = 1074;
constexpr int IDC_RADIO_NEVER = 1077;
constexpr int IDC_ADV_SAVE = 1081;
constexpr int IDC_ADV_CLOSE = 1085;
constexpr int IDC_EDIT_USER = 1083;
constexpr int IDC_EDIT_AUTH_ID = 1020;
constexpr int IDC_EDIT_PASSWORD = 1022;
constexpr int IDC_EDIT_DISPLAY_NAME = 1024;
constexpr int IDC_EDIT_DOMAIN = 1026;
constexpr int IDC_EDIT_PROXY_IP = 1028;
constexpr int IDC_EDIT_PROXY_PORT = 1030;
constexpr int IDC_EDIT_AUDIO = 1032;
constexpr int IDC_EDIT_VIDEO = 1034;

constexpr int kSettingsWidth = 320;
constexpr int kSettingsHeight = 480;

class CEnvSetDlg;

// A page of the settings window: white below the tab band, image buttons composed over it.
class CSettingsPage : public wxPanel, public SkinBackground {
public:
    CSettingsPage(CEnvSetDlg* owner, int id);
    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;
    CEnvSetDlg* Owner() const { return owner_; }
    // The page's save button.
    virtual void OnSave() {}

protected:
    // A save and a close button at the bottom of the page.
    void MakeButtons(int saveId, int closeId);

private:
    void OnPaint(wxPaintEvent&);
    CEnvSetDlg* owner_;
};

class CBasicSetDlg : public CSettingsPage {
public:
    explicit CBasicSetDlg(CEnvSetDlg* owner);
    // Button 1054: the three options to the profile, the autostart entry, the main
    // window's always-on-top state. When the entry cannot be written, its box is cleared.
    void OnSave() override;
    wxCheckBox* AutoStart() const { return autoStart_; }
    wxCheckBox* AutoHide() const { return autoHide_; }
    wxCheckBox* TopMost() const { return topMost_; }

private:
    wxCheckBox* autoStart_ = nullptr;
    wxCheckBox* autoHide_ = nullptr;
    wxCheckBox* topMost_ = nullptr;
};

class CSoundSetDlg : public CSettingsPage {
public:
    explicit CSoundSetDlg(CEnvSetDlg* owner) : CSettingsPage(owner, wxID_ANY) {}
};

class CAdvanceSetDlg : public CSettingsPage {
public:
    explicit CAdvanceSetDlg(CEnvSetDlg* owner);
    // Button 1081: the checks, the question, the writes and the adapter feed.
    void OnSave() override;
    CPhoneEdit* Edit(int id) const;
    // The nine edits' values, each cut to 255 characters.
    AccountSettings Values() const;

private:
    struct Row;
    static const Row* Rows(std::size_t& count);
    CPhoneEdit* edits_[9] = {};
};

class CEnvSetDlg : public wxDialog, public SkinBackground {
public:
    // mainWindow: the window made top-most and told the call states (the application's
    // main window when null); adapter: where the account goes (the engine adapter when null).
    explicit CEnvSetDlg(wxWindow* mainWindow = nullptr, VoipAccountTarget* adapter = nullptr);
    ~CEnvSetDlg() override;

    // Closes the pages and ends the modal run (the close buttons and the "X").
    void CloseAll();
    // Makes the page current (the tab buttons).
    void ShowPage(wxWindow* page);

    CBasicSetDlg* BasicPage() const { return basic_; }
    CSoundSetDlg* SoundPage() const { return sound_; }
    CAdvanceSetDlg* AdvancedPage() const { return advanced_; }
    wxWindow* CurrentPage() const { return current_; }
    CGdipButton* Button(int id) const;
    wxWindow* MainWindow() const { return mainWindow_; }
    VoipAccountTarget& Adapter();
    WindowHandle NotifyWindow() const;

    // The window's picture as its paint and its children compose it.
    wxBitmap RenderWindow();
    void DrawSkinBackground(wxDC& dc, const wxRect& rect) override;

private:
    void OnPaint(wxPaintEvent&);
    void OnButton(wxCommandEvent&);
    void OnCloseWindow(wxCloseEvent&);

    wxWindow* mainWindow_;
    VoipAccountTarget* adapter_;
    wxFont titleFont_;
    CBasicSetDlg* basic_ = nullptr;
    CSoundSetDlg* sound_ = nullptr;
    CAdvanceSetDlg* advanced_ = nullptr;
    wxWindow* current_ = nullptr;
    CGdipButton* close_ = nullptr;
    CGdipButton* tabBasic_ = nullptr;
    CGdipButton* tabSound_ = nullptr;
    CGdipButton* tabAdvanced_ = nullptr;
};

// Makes a window stay above the others (or not), keeping its place and size.
void SetTopMost(wxWindow* window, bool on);

}  // namespace orvi::softphone
