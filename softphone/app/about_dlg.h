#pragma once
// CAboutDlg: the small modal window with the softphone's name and the file version of
// the running program (control 1067; "v0.9.0.1" when the program has no version block).

#include <wx/dialog.h>
#include <wx/stattext.h>

namespace orvi::softphone {

constexpr int IDC_VERSION = 1067;

class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* parent = nullptr);
    // The text of control 1067.
    wxString VersionText() const;

private:
    wxStaticText* version_ = nullptr;
};

}  // namespace orvi::softphone
