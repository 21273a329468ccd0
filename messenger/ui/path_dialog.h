#pragma once
// CPathDialog: choosing a folder from a folder tree, or typing it into an edit box; a
// typed folder that does not exist is offered for creation, every missing level.
//
// Paths are absolute paths of this machine: "/" is the root; a path ends with a folder
// name, not with "/". Names must be valid folder names (IsValidFolderName), so that the
// folder also travels to the other platform.
#include <wx/dialog.h>

#include <string>

#include "platform/messages.h"

class wxGenericDirCtrl;
class wxTextCtrl;
class wxButton;
class wxTreeEvent;

namespace orvi {

inline constexpr int IDC_PATH_EDIT = 14148;

// False for an empty name, one that begins or ends with a tab, a blank or a dot, or one
// holding any of " * / : < > ? \ |.
bool IsValidFolderName(const std::string& name);
// 0 when the path is well formed (check only) or exists after creating every missing
// level (create); 1 for a badly formed path (not absolute, a bad name, a trailing "/",
// longer than the platform allows); 2 when a folder could not be created.
int MakeFolderPath(const std::string& path, bool checkOnly);
// Checks the path, asks whether a missing folder is to be created (No: -1) and creates
// it; a failure shows its warning and is returned. 0 when the folder exists.
int ConfirmFolderPath(const std::string& path, const WindowHandle& owner = WindowHandle());

class CPathDialog : public wxDialog {
public:
    // caption: the window's caption; title: the line above the tree; initialPath: the
    // folder selected at the start (the current folder when empty).
    CPathDialog(const wxString& caption, const wxString& title, const std::string& initialPath,
                wxWindow* parent = nullptr);
    // 1 when the user confirmed an existing (possibly just created) folder, else -1.
    int DoModal();
    const std::string& GetPathName() const { return chosen_; }

    wxTextCtrl* Edit() const { return edit_; }
    wxButton* OkButton() const { return ok_; }
    wxGenericDirCtrl* Tree() const { return tree_; }
    // What the edit box and the tree report (the handlers call them).
    void OnEditChanged();
    void OnSelectionChanged();
    void OnConfirm();

private:
    wxGenericDirCtrl* tree_ = nullptr;
    wxTextCtrl* edit_ = nullptr;
    wxButton* ok_ = nullptr;
    std::string chosen_;
    bool confirmed_ = false;
};

}  // namespace orvi
