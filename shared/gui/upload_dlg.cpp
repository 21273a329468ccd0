/*
 * Runs one file upload behind a modal dialog and shows its progress. SetUploadInfo must come
 * before DoModal, because showing the dialog triggers OnInitDialog, which checks the stored data
 * and starts the upload thread. The thread's callback touches no control: it sends window
 * messages, and OnWindowMessage handles them by updating the bar, copying the reply and closing
 * the dialog with IDOK. Two forms share the class, and whether the form has a mainWindow function
 * tells them apart.
 */
#include "shared/gui/upload_dlg.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/app_message.h"
#include "shared/http_upload.h"
#include "shared/text_util.h"

namespace orvi {

namespace {
// The cast keeps the low 32 bits, so the value starts again from 0 after about 49.7 days;
// UpdateProgress has to cope with that.
std::uint32_t SteadyTicks() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace

UploadDlgForm SoftphoneUploadForm() {
    // The null mainWindow is what marks this form: it selects the callback overload in
    // OnInitDialog and allows the "registering" state.
    return {CUploadDlg::IDC_PROGRESS, CUploadDlg::IDC_STATUS, CUploadDlg::IDC_PROGRESS2, CUploadDlg::IDC_STATIC2,
            CUploadDlg::IDC_MARQUEE, nullptr};
}

UploadDlgForm MessengerUploadForm(std::function<WindowHandle()> mainWindow) {
    // An empty function would make this form look like the softphone's, so it is replaced by one
    // that returns a null handle.
    if (!mainWindow) mainWindow = [] { return WindowHandle(); };
    return {CUploadDlg::IDC_MSG_PROGRESS, CUploadDlg::IDC_MSG_STATUS, CUploadDlg::IDC_MSG_PROGRESS2,
            CUploadDlg::IDC_MSG_STATIC2, CUploadDlg::IDC_MSG_MARQUEE, std::move(mainWindow)};
}

CUploadDlg::CUploadDlg(wxWindow* parent, UploadDlgForm form)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("첨부파일 업로드"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_form(std::move(form)),
      m_ticks(&SteadyTicks) {
    // Must precede the conversions below, since dialog units are measured from the dialog's font.
    SetFont(wxFont(wxFontInfo(9).FaceName("Arial")));
    // The template: 176 x 23 dialog units; the bar over the whole width at the top, the
    // progress line below it; the spare bar, the spare static and the marquee hidden.
    const wxSize client = ConvertDialogToPixels(wxSize(176, 23));
    const wxPoint linePos = ConvertDialogToPixels(wxPoint(0, 12));
    const wxSize lineSize = ConvertDialogToPixels(wxSize(176, 10));
    m_progress = new wxGauge(this, m_form.progressId, 100, wxPoint(0, 0), ConvertDialogToPixels(wxSize(176, 10)));
    m_status = new wxStaticText(this, m_form.statusId, wxString(), linePos, lineSize, wxST_NO_AUTORESIZE);
    m_progress2 = new wxGauge(this, m_form.spareProgressId, 100, linePos, lineSize);
    m_progress2->Hide();
    m_static2 = new wxStaticText(this, m_form.spareStaticId, wxString(), linePos, lineSize);
    m_static2->Hide();
    m_marquee = new CMarquee(this, m_form.marqueeId, linePos, lineSize);
    m_marquee->Hide();
    SetClientSize(client);
    CentreOnParent();

    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { OnInitDialog(); });
    // Closing by the user gives IDCANCEL from DoModal. Outside a modal run the dialog is only
    // hidden, not destroyed, so its owner still has to delete it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        if (IsModal()) EndModal(wxID_CANCEL);
        else Hide();
    });
}

CUploadDlg::~CUploadDlg() { DetachHandle(); }

bool CUploadDlg::SetUploadInfo(const std::string& path, const std::string& url, const std::vector<std::string>& names,
                               const std::vector<std::string>& values, int extra) {
    // Names and values are paired by index, so lists of different length are refused before
    // anything is stored; the data of an earlier call then stays in place.
    if (names.size() != values.size()) {
        const char* text = "'Form Element' info is not correct (1)";
        const WindowHandle main = m_form.mainWindow ? m_form.mainWindow() : WindowHandle();
        if (main.IsWindow())
            AppMessageBox(main, text);
        else
            AppTitleMessageBox(text, MB_OK);
        return false;
    }
    m_strFilePath = path;
    m_strUploadURL = url;
    m_arrFieldNames = names;
    m_arrFieldValues = values;
    m_nExtra = extra;
    return true;
}

int CUploadDlg::DoModal() { return ShowModal() == wxID_OK ? IDOK : IDCANCEL; }

void CUploadDlg::OnInitDialog() {
    // The init event can come again when the dialog is shown again; the flag keeps that from
    // starting a second upload. It is set before the checks, so a failed first attempt is not
    // repeated either.
    if (m_bInitDone) return;
    m_bInitDone = true;
    if (m_strUploadURL.empty()) {
        ShowMessageBox(GetTargetHandle(), "Not defined Upload Page", ApplicationTitle(), MB_OK);
        return;
    }
    m_marquee->SetMarqueeFont(this, "arial", 9);
    // Opened only to find out, before a thread is started, whether the file can be read; the
    // upload itself gets the path. On failure the dialog stays open until the user closes it.
    std::FILE* f = std::fopen(m_strFilePath.c_str(), "rb");
    if (!f) {
        ShowMessageBox(GetTargetHandle(), "File upload failed\n-" + m_strFilePath, ApplicationTitle(), MB_OK);
        return;
    }
    std::fclose(f);
    m_strFileName = PathFileName(m_strFilePath);
    SetStatusText(m_strFileName);
    // UploadDlgProgressCallback ignores blocks whose user value is 0, so the dialog's address
    // serves as a value that is never 0.
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    if (m_form.mainWindow)
        HttpFileUploadThread(GetTargetHandle(), self, std::string(), m_strUploadURL, m_strFilePath, false,
                             m_arrFieldNames, m_arrFieldValues);
    else
        HttpFileUploadThread(&UploadDlgProgressCallback, false, CP_UTF8_CODEPAGE, GetTargetHandle(), self,
                             std::string(), m_strUploadURL, m_strFilePath, false, m_arrFieldNames, m_arrFieldValues);
    m_bStarted = true;
}

void CUploadDlg::UpdateProgress(std::int64_t sent) {
    const std::uint32_t now = m_ticks ? m_ticks() : SteadyTicks();
    // Taking the difference in 64 bits makes a tick wrap look like a long wait: from 4294967290 to
    // 5 gives 4294967285, so the update is drawn at once rather than held back.
    const long long elapsed = std::llabs(static_cast<long long>(now) - static_cast<long long>(m_dwLastUpdate));
    // Redraws are limited to one per 100 ms, except that reaching the total is always drawn, so
    // the last state is not lost.
    if (!(sent >= m_nTotal || elapsed >= 100)) return;
    m_nProgress = sent;
    // Multiplying before dividing keeps the fraction: 1500000 of 2000000 bytes gives 75. A total
    // of 0, as for an empty file, leaves the bar alone and avoids dividing by zero.
    if (m_nTotal > 0) m_progress->SetValue(static_cast<int>(sent * 100 / m_nTotal));
    const std::string line =
        m_strFileName + " (" + FormatByteSize(sent, true) + "/" + FormatByteSize(m_nTotal, true) + " byte)";
    m_status->SetLabel(wxString::FromUTF8(line));
    m_dwLastUpdate = now;
    ++m_nRedraws;
}

void CUploadDlg::SetStatusText(const std::string& text) { m_status->SetLabel(wxString::FromUTF8(text)); }

void CUploadDlg::ShowRegistering(bool on) {
    if (m_form.mainWindow) return;  // the messenger's dialog has no "registering" state
    if (on) {
        m_status->Hide();
        m_marquee->Show();
        // The colour is 0xBBGGRR, a light blue; the text moves 5 pixels every 100 ms. Start also
        // discards the offset of an earlier run.
        m_marquee->Start(wxString::FromUTF8("파일을 등록 중입니다 (잠시만 기다려 주십세요)"), 0xFADBC7, 5, 100);
    } else {
        m_status->Show();
        m_marquee->Hide();
        m_marquee->Stop();
    }
}

LRESULT CUploadDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_UPLOAD_PROGRESS: {
            const auto sent = static_cast<std::int64_t>(wParam);
            // The total is taken only from a message with 0 bytes sent, so one of these has to
            // arrive before the others for the percentage to be right.
            if (sent == 0) m_nTotal = static_cast<std::int64_t>(lParam);
            UpdateProgress(sent);
            return 1;
        }
        case WM_UPLOAD_FINISHED:
            // lParam points into the sender's block and is valid only during this call, hence the
            // copy. A null pointer leaves the earlier response unchanged.
            if (lParam) m_strResponse = *reinterpret_cast<const std::string*>(lParam);
            return 1;
        case WM_COMMAND:
            // The modal check makes a late IDOK harmless once the user has already closed the
            // dialog.
            if (wParam == static_cast<WPARAM>(IDOK) && IsModal()) EndModal(wxID_OK);
            return 1;
        default:
            return 0;
    }
}

// Returns 0 without posting when there is no block, no user value or no window any more, and 1
// otherwise.
int UploadDlgProgressCallback(CHttpTransParam* block) {
    if (!block || !block->m_nUserValue || !block->m_hOwner.IsWindow()) return 0;
    // The dialog's controls belong to the UI thread: the worker only posts to it.
    PostToWindow(block->m_hOwner, WM_UPLOAD_PROGRESS, static_cast<WPARAM>(block->m_nProgress.load()),
                 static_cast<LPARAM>(block->m_nTotal.load()));
    if (block->m_bDone) {
        // Sent, so that the reply is copied while the block still lives.
        SendToWindow(block->m_hOwner, WM_UPLOAD_FINISHED, 0, reinterpret_cast<LPARAM>(&block->m_strResponse));
        // Comes after the reply has been sent, so m_strResponse is filled before DoModal returns
        // IDOK.
        PostToWindow(block->m_hOwner, WM_COMMAND, static_cast<WPARAM>(IDOK), 0);
    }
    return 1;
}

SafeThreadHandle HttpFileUploadThread(const WindowHandle& owner, std::uintptr_t userValue, const std::string& text,
                                      const std::string& url, const std::string& path, bool silent,
                                      const std::vector<std::string>& fieldNames,
                                      const std::vector<std::string>& fieldValues) {
    // Supplies the dialog's own callback and UTF-8 to the general overload; the remaining
    // arguments pass through unchanged.
    return HttpFileUploadThread(&UploadDlgProgressCallback, false, CP_UTF8_CODEPAGE, owner, userValue, text, url, path,
                                silent, fieldNames, fieldValues);
}

}  // namespace orvi
