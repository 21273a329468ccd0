#include "updater/gui/updater_dialog.h"

#include <wx/dcmemory.h>
#include <wx/gauge.h>
#include <wx/icon.h>

#include <algorithm>
#include <climits>

#include "platform/message_box.h"
#include "updater/updater_texts.h"

namespace orvi::updater {

namespace {

// The application icon: a rounded blue tile with a white arrow pointing down.
wxIcon AppIcon(int size) {
    wxBitmap bmp(size, size, 32);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(0x1F, 0x5F, 0xB0)));
        dc.SetBrush(wxBrush(wxColour(0x2B, 0x7B, 0xD8)));
        dc.DrawRoundedRectangle(0, 0, size, size, size / 6.0);
        dc.SetPen(*wxWHITE_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        const int u = size / 8;
        dc.DrawRectangle(3 * u, u, 2 * u, 3 * u);
        wxPoint head[] = {{u + u / 2, 4 * u}, {6 * u + u / 2, 4 * u}, {4 * u, 7 * u}};
        dc.DrawPolygon(3, head);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bmp);
    return icon;
}

}  // namespace

// What the worker and the dialog share; it outlives either of them.
struct COrviRunDlg::Shared {
    WindowHandle dialog;
    std::atomic<std::int64_t> range{-1};  // a range not yet shown, -1 none
    std::atomic<std::int64_t> delta{0};   // bytes not yet shown
    std::atomic<bool> posted{false};      // a progress message is on its way
    std::mutex mutex;
    bool finished = false;  // under mutex
    JobResult result;       // under mutex, once finished

    void Notify() {
        if (!posted.exchange(true)) PostToWindow(dialog, WM_UPDATE_PROGRESS);
    }
};

// The worker's progress, handed to the dialog by posted messages (never a waiting send).
class COrviRunDlg::Progress : public DownloadProgress {
public:
    explicit Progress(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
    void SetRange(std::int64_t total) override {
        s_->range = total;
        s_->Notify();
    }
    void Step(std::int64_t bytes) override {
        s_->delta += bytes;
        s_->Notify();
    }

private:
    std::shared_ptr<Shared> s_;
};

COrviRunDlg::COrviRunDlg(UpdateJob job)
    : wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(kDialogCaption), wxPoint(0, 0), wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      job_(std::move(job)),
      shared_(std::make_shared<Shared>()) {
    SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   wxString::FromUTF8("굴림")));
    // The template's layout, in dialog units: 187 x 16, the bar at 2,3 sized 183 x 10.
    SetClientSize(ConvertDialogToPixels(wxSize(187, 16)));
    progress_ = new wxGauge(this, IDC_PROGRESS1, 100, ConvertDialogToPixels(wxPoint(2, 3)),
                            ConvertDialogToPixels(wxSize(183, 10)), wxGA_HORIZONTAL | wxGA_SMOOTH);
    progress_->SetName("Progress1");
    wxIconBundle icons;
    icons.AddIcon(AppIcon(16));
    icons.AddIcon(AppIcon(32));
    SetIcons(icons);
    shared_->dialog = GetTargetHandle();
    Bind(wxEVT_INIT_DIALOG, &COrviRunDlg::OnInitDialog, this);
    Bind(wxEVT_CLOSE_WINDOW, &COrviRunDlg::OnCloseWindow, this);
    Bind(wxEVT_CHAR_HOOK, &COrviRunDlg::OnCharHook, this);
}

COrviRunDlg::~COrviRunDlg() {
    DetachHandle();
    worker_.Stop();
}

void COrviRunDlg::OnInitDialog(wxInitDialogEvent& event) {
    event.Skip();
    StartWorker();
}

void COrviRunDlg::StartWorker() {
    if (workerStarted_) return;
    auto shared = shared_;
    UpdateJob job = job_;
    workerStarted_ = worker_.Start([shared, job] {
        Progress progress(shared);
        JobResult r = RunUpdateJobGuarded(job, &progress, [] { return CurrentThreadStopRequested(); });
        const bool ok = r.code == 0;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = std::move(r);
            shared->finished = true;
        }
        PostToWindow(shared->dialog, WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    });
    if (!workerStarted_) ShowMessageBox(GetTargetHandle(), kTextNoThread, kAppTitle, MB_OK);
}

void COrviRunDlg::CancelByUser() {
    cancelled_ = true;
    worker_.RequestStop();
    if (IsModal()) EndModal(wxID_CANCEL);
}

void COrviRunDlg::OnCloseWindow(wxCloseEvent&) { CancelByUser(); }

void COrviRunDlg::OnCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_ESCAPE: CancelByUser(); return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: return;  // Enter does not end the dialog
        default: event.Skip();
    }
}

void COrviRunDlg::ApplyProgress() {
    shared_->posted = false;
    const std::int64_t range = shared_->range.exchange(-1);
    if (range >= 0) {
        total_ = range;
        position_ = 0;
        scale_ = range > INT_MAX ? static_cast<int>(range / INT_MAX + 1) : 1;
        progress_->SetRange(static_cast<int>(total_ / scale_));
        progress_->SetValue(0);
    }
    const std::int64_t delta = shared_->delta.exchange(0);
    if (delta > 0) {
        position_ += delta;
        progress_->SetValue(static_cast<int>(std::min(position_, total_) / scale_));
    }
}

LRESULT COrviRunDlg::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM) {
    if (message == WM_UPDATE_PROGRESS) {
        ApplyProgress();
        return 0;
    }
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        if (!IsModal()) return 0;
        ApplyProgress();
        if (wParam == IDCANCEL) {
            JobResult r;
            {
                std::lock_guard<std::mutex> lock(shared_->mutex);
                r = shared_->result;
            }
            if (!r.cancelled && !r.message.empty()) ShowMessageBox(GetTargetHandle(), r.message, kAppTitle, MB_OK);
        }
        if (IsModal()) EndModal(wParam == IDOK ? wxID_OK : wxID_CANCEL);
        return 0;
    }
    return 0;
}

UpdateOutcome COrviRunDlg::RunModal() {
    ShowModal();
    // A cancel asked the transfer to stop; either way the worker has to end first.
    if (cancelled_) worker_.RequestStop();
    worker_.Join();
    UpdateOutcome out;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    // The worker's own result counts: an update that was applied before a late cancel
    // is reported as applied.
    out.ok = shared_->finished && shared_->result.code == 0;
    return out;
}

int COrviRunDlg::GaugeRange() const { return progress_->GetRange(); }
int COrviRunDlg::GaugeValue() const { return progress_->GetValue(); }

}  // namespace orvi::updater
