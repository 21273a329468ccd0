#pragma once
// The upload progress dialog: uploads one file with form fields on a worker thread and
// shows a progress bar and the line "name (sent/total byte)"; it closes itself with OK
// when the server has answered, and the caller then reads the reply from m_strResponse.
//
//   CUploadDlg dlg(parent);
//   if (dlg.SetUploadInfo(path, url, names, values, 0) && dlg.DoModal() == IDOK)
//       use(dlg.m_strResponse);
//
// The transfer's progress reaches the dialog by posted messages: the worker never
// touches the dialog's controls.

#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "shared/gui/marquee.h"
#include "shared/http_trans_param.h"
#include "shared/safe_thread.h"

namespace orvi {

// Private messages of the dialog.
inline constexpr unsigned WM_UPLOAD_PROGRESS = WM_USER + 1101;  // wParam sent, lParam total
inline constexpr unsigned WM_UPLOAD_FINISHED = WM_USER + 1102;  // lParam const std::string* reply (sent)

// What the two programs' dialogs differ in.
struct UploadDlgForm {
    // Control ids: the bar, the progress line, the spare bar, the spare static, the marquee.
    int progressId, statusId, spareProgressId, spareStaticId, marqueeId;
    // The messenger's: the mismatch box of SetUploadInfo is a "Quen" box on the window this
    // gives (its main window), an application box when there is none; no "registering"
    // text. Empty for the softphone's: an application box, and ShowRegistering works.
    std::function<WindowHandle()> mainWindow;
};
// The softphone's (dialog 277: ids 1402, 1403, 1404, 1405, 1406).
UploadDlgForm SoftphoneUploadForm();
// The messenger's (dialog 215: ids 223, 226, 224, 225, 228); mainWindow gives its main
// window at the time of the box.
UploadDlgForm MessengerUploadForm(std::function<WindowHandle()> mainWindow);

class CUploadDlg : public wxDialog, public MessageTarget {
public:
    // Control ids of the softphone's form.
    static constexpr int IDC_PROGRESS = 1402;
    static constexpr int IDC_STATUS = 1403;
    static constexpr int IDC_PROGRESS2 = 1404;
    static constexpr int IDC_STATIC2 = 1405;
    static constexpr int IDC_MARQUEE = 1406;
    // The messenger's.
    static constexpr int IDC_MSG_PROGRESS = 223;
    static constexpr int IDC_MSG_STATUS = 226;
    static constexpr int IDC_MSG_PROGRESS2 = 224;
    static constexpr int IDC_MSG_STATIC2 = 225;
    static constexpr int IDC_MSG_MARQUEE = 228;

    explicit CUploadDlg(wxWindow* parent, UploadDlgForm form = SoftphoneUploadForm());
    ~CUploadDlg() override;

    // false and "'Form Element' info is not correct (1)" when the arrays differ in length.
    bool SetUploadInfo(const std::string& path, const std::string& url, const std::vector<std::string>& names,
                       const std::vector<std::string>& values, int extra);
    // Runs the dialog modally: IDOK after a successful upload, IDCANCEL otherwise.
    int DoModal();

    // Redraws the bar and the line (at most every 100 ms, always at the end).
    void UpdateProgress(std::int64_t sent);
    void SetStatusText(const std::string& text);
    // The softphone's form only; nothing in the messenger's.
    void ShowRegistering(bool on);

    // The reply of a successful upload.
    std::string m_strResponse;

    // For tests: the controls, and the clock UpdateProgress reads (milliseconds).
    wxGauge* ProgressBar() const { return m_progress; }
    wxStaticText* StatusLine() const { return m_status; }
    CMarquee* Marquee() const { return m_marquee; }
    bool UploadStarted() const { return m_bStarted; }
    void SetTickSource(std::function<std::uint32_t()> ticks) { m_ticks = std::move(ticks); }
    int RedrawCount() const { return m_nRedraws; }

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<CUploadDlg*>(this); }

private:
    void OnInitDialog();

    std::uint32_t m_dwLastUpdate = 0;
    std::string m_strFilePath;
    std::string m_strFileName;
    std::int64_t m_nTotal = 0;
    std::int64_t m_nProgress = 0;
    std::string m_strUploadURL;
    std::vector<std::string> m_arrFieldNames;
    std::vector<std::string> m_arrFieldValues;
    int m_nExtra = 0;
    UploadDlgForm m_form;
    bool m_bStarted = false;
    bool m_bInitDone = false;
    int m_nRedraws = 0;
    std::function<std::uint32_t()> m_ticks;

    CMarquee* m_marquee = nullptr;
    wxGauge* m_progress2 = nullptr;
    wxGauge* m_progress = nullptr;
    wxStaticText* m_status = nullptr;
    wxStaticText* m_static2 = nullptr;
};

// The progress callback the dialog hands to the upload (runs on the worker).
int UploadDlgProgressCallback(CHttpTransParam* block);

// The messenger's form of the upload launcher (shared/http_upload.h): no callback, direct
// flag or code page; the callback is UploadDlgProgressCallback, direct false, code page
// 65001. The same checks and results as the full form.
SafeThreadHandle HttpFileUploadThread(const WindowHandle& owner, std::uintptr_t userValue, const std::string& text,
                                      const std::string& url, const std::string& path, bool silent,
                                      const std::vector<std::string>& fieldNames,
                                      const std::vector<std::string>& fieldValues);

}  // namespace orvi
