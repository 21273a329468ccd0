/*
 * Carries out the picture step of a save: choosing a file, sending it and reporting a failure. The
 * picker and the transfer are function objects kept in statics and handed out by reference, so
 * assigning to one replaces it for later calls. UploadPicture passes the runner to the shared
 * upload rules and turns their outcome into a result or a message box.
 */
#include "softphone/app/upload_profile.h"

#include <wx/filedlg.h>

#include "platform/message_box.h"
#include "platform/winmsg.h"
#include "shared/app_message.h"
#include "shared/gui/upload_dlg.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

PicturePickerFn& PicturePicker() {
    static PicturePickerFn picker = [](wxWindow* owner, const wxString& wildcard, const wxString& title) {
        wxFileDialog dlg(owner, title, wxEmptyString, wxEmptyString, wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        dlg.SetFilterIndex(0);
        if (dlg.ShowModal() != wxID_OK) return std::string();
        return dlg.GetPath().ToStdString(wxConvUTF8);
    };
    return picker;
}

contacts::UploadRunner& ProfileUploadRunner() {
    static contacts::UploadRunner runner = [](const contacts::UploadRequest& r) {
        contacts::UploadRun run;
        CUploadDlg dlg(nullptr);
        // A refused request returns before the dialog is shown, so finished and response keep
        // their initial values.
        if (!dlg.SetUploadInfo(r.path, r.url, r.names, r.values, 0)) {
            run.refused = true;
            return run;
        }
        run.finished = dlg.DoModal() == IDOK;
        run.response = dlg.m_strResponse;
        return run;
    };
    return runner;
}

bool UploadPicture(MessageTarget& owner, const std::string& path, std::string& profileImage) {
    const contacts::WebService service = contacts::AppWebService();
    const contacts::UploadOutcome out =
        contacts::RunProfileUpload(service.Endpoints().Identity(), theApp.m_strDeviceType,
                                   service.Endpoints().ProfileSave(), path, ProfileUploadRunner());
    if (!out.ok) {
        // An empty message marks a silent failure. Either way profileImage is left as the caller
        // passed it.
        if (!out.message.empty()) ShowMessageBox(owner.GetTargetHandle(), out.message, ApplicationTitle(), MB_OK);
        return false;
    }
    profileImage = out.subDir;
    return true;
}

}  // namespace orvi::softphone
