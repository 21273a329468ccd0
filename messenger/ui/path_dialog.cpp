/*
 * Lets the user pick a folder, or type one and have its missing levels created. The tree and the
 * edit box both feed chosen_, and the state of the OK button follows from it. OnConfirm passes the
 * edit box's text to ConfirmFolderPath, which runs MakeFolderPath once as a pure check and, after
 * a Yes, a second time to create. Only a zero result from there sets confirmed_, which DoModal
 * turns into its return value.
 */
#include "messenger/ui/path_dialog.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <cstdio>

#include "messenger/core/app/app_messages.h"
#include "messenger/ui/ui_util.h"
#include "platform/message_box.h"

namespace orvi {

namespace {
// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined reads as "no folder".
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Puts the path in place of each "%s". The inserted text is not scanned again, so a folder name
// that itself holds "%s" stays as it is, and no fixed buffer limits the length.
std::string Format(const char* pattern, const std::string& path) {
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += path;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}
}  // namespace

bool IsValidFolderName(const std::string& name) {
    if (name.empty()) return false;
    auto edge = [](char c) { return c == '\t' || c == ' ' || c == '.'; };
    if (edge(name.front()) || edge(name.back())) return false;
    return name.find_first_of("\"*/:<>?\\|") == std::string::npos;
}

// Walks the path one level at a time. For "/a/b" the name is "a" with end 2, then "b" with end 4,
// so upTo is "/a" and then "/a/b": each parent exists before its child is made.
int MakeFolderPath(const std::string& path, bool checkOnly) {
    // Taken whole up to the platform's limit: a cut path would create a folder nobody typed.
    if (path.empty() || path[0] != '/' || path.size() >= PATH_MAX) return 1;
    if (path == "/") return 0;
    std::size_t start = 1;
    // The "<=" matters for a trailing slash: "/a/" leaves start at 3, equal to the size, and one
    // more round must see the empty name and refuse it.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string name = path.substr(start, end - start);
        if (!IsValidFolderName(name)) return 1;  // also the empty name after a trailing "/"
        if (!checkOnly) {
            const std::string upTo = path.substr(0, end);
            if (!IsFolder(upTo)) ::mkdir(upTo.c_str(), 0755);
            // This second look decides, not the result of mkdir: a folder that something else made
            // in the meantime is fine, while a plain file of that name gives 2.
            if (!IsFolder(upTo)) return 2;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return 0;
}

int ConfirmFolderPath(const std::string& path, const WindowHandle& owner) {
    // The check pass comes first so that a bad name deep in the path is refused before any level
    // above it has been created.
    int r = MakeFolderPath(path, true);
    if (r == 0 && !IsFolder(path)) {
        if (ShowMessageBox(owner, Format("%s\n\nThe directory is not exist. create new one?", path), kSiteCaption,
                           MB_YESNO | MB_ICONQUESTION) != IDYES)
            return -1;
        r = MakeFolderPath(path, false);
    }
    if (r == 0) return 0;
    ShowMessageBox(owner,
                   Format(r == 1 ? "%s\n\nhe directory is not exist. try again please"
                                 : "%s\n\nCan not create one (double click please)",
                          path),
                   kSiteCaption, MB_OK | MB_ICONWARNING);
    return r;
}

CPathDialog::CPathDialog(const wxString& caption, const wxString& title, const std::string& initialPath,
                         wxWindow* parent)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxSize(DluToPixelsX(220), DluToPixelsY(220)),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    const wxSize client = GetClientSize();
    const int margin = 10, buttonH = 30, buttonW = 80;
    new wxStaticText(this, wxID_ANY, title, wxPoint(margin, margin), wxSize(client.x - 2 * margin, 20));
    const int treeTop = margin + 24 + 32;
    // The edit box sits in the strip above the tree, as wide as the tree.
    edit_ = new wxTextCtrl(this, IDC_PATH_EDIT, "", wxPoint(margin, treeTop - 30), wxSize(client.x - 2 * margin, 26));
    std::string start = initialPath;
    if (start.empty()) {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd)) start = cwd;
    }
    tree_ = new wxGenericDirCtrl(this, wxID_ANY, "/", wxPoint(margin, treeTop),
                                 wxSize(client.x - 2 * margin, client.y - treeTop - buttonH - 2 * margin),
                                 wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL);
    ok_ = new wxButton(this, wxID_OK, U8("확인"),
                       wxPoint(client.x - 2 * buttonW - margin - 6, client.y - buttonH - margin), wxSize(buttonW, buttonH));
    new wxButton(this, wxID_CANCEL, U8("취소"), wxPoint(client.x - buttonW - margin, client.y - buttonH - margin),
                 wxSize(buttonW, buttonH));
    edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnEditChanged(); });
    tree_->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, [this](wxTreeEvent&) { OnSelectionChanged(); });
    // The handler does not skip the event, so the dialog's own handling of wxID_OK does not run
    // and the window stays open when the path is refused.
    ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConfirm(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, wxID_CANCEL);
    if (!start.empty() && IsFolder(start)) tree_->SetPath(U8(start));
    // Called directly so that the edit box, chosen_ and the OK button agree with the tree before
    // the dialog is shown.
    OnSelectionChanged();
    // The tree cannot select a folder that does not exist, so such a start path goes into the edit
    // box, where OK can offer to create it. ChangeValue sends no wxEVT_TEXT, hence the explicit
    // OnEditChanged.
    if (!start.empty() && !IsFolder(start)) {
        edit_->ChangeValue(U8(start));
        OnEditChanged();
    }
}

void CPathDialog::OnSelectionChanged() {
    const std::string path = ToU8(tree_->GetPath());
    // Only a folder of this machine can be chosen.
    if (path.empty() || path[0] != '/' || !IsFolder(path)) {
        edit_->ChangeValue("");
        ok_->Enable(false);
        return;
    }
    edit_->ChangeValue(U8(path));
    chosen_ = path;
    ok_->Enable(true);
}

// Any non-empty text enables OK; its form is checked only in OnConfirm.
void CPathDialog::OnEditChanged() {
    chosen_ = ToU8(edit_->GetValue());
    ok_->Enable(!chosen_.empty());
}

void CPathDialog::OnConfirm() {
    chosen_ = ToU8(edit_->GetValue());
    // A No (-1), a malformed path (1) and a failed creation (2) all keep the dialog open with the
    // text ready for correction.
    if (ConfirmFolderPath(chosen_) != 0) {
        edit_->SetFocus();
        return;
    }
    confirmed_ = true;
    EndModal(wxID_OK);
}

int CPathDialog::DoModal() {
    // Cleared on each run so that an earlier confirmation does not count for this one. Cancelling
    // or closing the window leaves it false.
    confirmed_ = false;
    ShowModal();
    return confirmed_ ? 1 : -1;
}

}  // namespace orvi
