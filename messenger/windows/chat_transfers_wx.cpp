// The toolkit's dialogs behind the chat window's transfers.
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/window.h>

#include "messenger/windows/chat_transfers.h"
#include "platform/shell.h"

namespace orvi {

namespace {

// Runs the toolkit's modal file and folder dialogs and hands the chosen paths back as UTF-8,
// writing the output parameters only after the user confirms; it also passes paths on to the
// desktop's shell helper.
class WxDialogs : public ITransferDialogs {
public:
    bool PickFiles(void* owner, std::vector<std::string>* paths) override {
        wxFileDialog dialog(static_cast<wxWindow*>(owner), wxString::FromUTF8("파일 전송"), wxString(), wxString(),
                            wxString::FromUTF8("모든 파일(*.*)|*"), wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return false;
        wxArrayString chosen;
        dialog.GetPaths(chosen);
        // Appends, so paths already in the caller's list stay in front.
        for (const wxString& p : chosen) paths->push_back(p.utf8_string());
        return true;
    }
    bool PickFolder(void* owner, std::string* folder) override {
        wxDirDialog dialog(static_cast<wxWindow*>(owner), wxString::FromUTF8("전송받을 폴더를 선택해주십시오"),
                           wxString(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK) return false;
        *folder = dialog.GetPath().utf8_string();
        return true;
    }
    int ShellOpen(const std::string& path) override { return ShellExecute("open", path); }
};

}  // namespace

ITransferDialogs& WxTransferDialogs() {
    // Built on the first call and kept until the program ends, so controllers can hold the
    // returned reference for their whole life.
    static WxDialogs dialogs;
    return dialogs;
}

}  // namespace orvi
