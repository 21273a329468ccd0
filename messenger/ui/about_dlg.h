#pragma once
// CAboutDlg: the messenger's about box. A captionless picture dialog with the program
// version, whether the program is current (the server's version check), an update
// button that starts the updater, and a close button. CLogDlg: the log window (a text
// box and a clear button) that the application object keeps hidden.
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/font.h>

#include <functional>
#include <memory>
#include <string>

#include "messenger/ui/base_dlg.h"

class wxTextCtrl;

namespace orvi {

class CButtonD;
class CBandDrag;
class COrviAppCore;

inline constexpr int IDC_ABOUT_CLOSE = 1006;
inline constexpr int IDC_ABOUT_UPDATE = 1032;
inline constexpr int IDC_LOG_EDIT = 1015;
inline constexpr int IDC_LOG_CLEAR = 1018;

// What the about box asks of the application.
struct AboutServices {
    // The server's version check: 1 newer version, 0 same, -1 failed.
    std::function<int()> checkVersion;
    // Starts the updater (which ends the messenger); false when it could not start.
    std::function<bool()> startUpdater;
};
// The application's: CheckServerVersion with the account's company code and login id,
// and StartUpdater.
AboutServices AppAboutServices(COrviAppCore& app);

class CAboutDlg : public CBaseDlg {
public:
    CAboutDlg(wxWindow* parent, AboutServices services);
    ~CAboutDlg() override;

    void OnCustomPaint(wxDC& dc) override;
    bool OnPreKeyDown(wxKeyEvent&) override { return false; }

    const std::string& VersionText() const { return versionText_; }
    const std::string& StatusText() const { return statusText_; }
    CButtonD* UpdateButton() const { return update_; }
    CButtonD* ConfirmButton() const { return confirm_; }
    CButtonD* CloseButton() const { return close_; }
    // The update button's command: asks, and starts the updater on Yes.
    void OnUpdate();

private:
    AboutServices services_;
    std::string versionText_;
    std::string statusText_;
    wxBitmap background_;
    wxFont smallFont_, largeFont_;
    CButtonD* close_ = nullptr;
    CButtonD* confirm_ = nullptr;
    CButtonD* update_ = nullptr;
    std::unique_ptr<CBandDrag> drag_;
};

class CLogDlg : public wxDialog {
public:
    explicit CLogDlg(wxWindow* parent = nullptr);
    wxTextCtrl* Edit() const { return edit_; }

private:
    wxTextCtrl* edit_ = nullptr;
};

}  // namespace orvi
