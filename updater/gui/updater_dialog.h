#pragma once
// COrviRunDlg: the progress dialog. It starts the update's worker when it opens, shows
// the download's progress, and ends when the worker reports (OK after success, cancel
// after a failure, whose description it shows first). Esc and the close box end it at
// any time as a cancel, which stops the transfer; Enter does nothing. RunModal returns
// only after the worker has ended, and reports the worker's own result.

#include <wx/dialog.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/messages.h"
#include "platform/worker.h"
#include "updater/update_job.h"
#include "updater/updater_flow.h"

class wxGauge;

namespace orvi::updater {

// Private message from the worker: progress is waiting to be shown.
inline constexpr unsigned WM_UPDATE_PROGRESS = WM_USER + 101;
// The progress bar's control id.
inline constexpr int IDC_PROGRESS1 = 1000;

class COrviRunDlg : public wxDialog, public MessageTarget {
public:
    explicit COrviRunDlg(UpdateJob job);
    ~COrviRunDlg() override;

    // Shows the dialog modally, then waits for the worker to end.
    UpdateOutcome RunModal();

    // What Esc and the close box do.
    void CancelByUser();

    // The bar as the user sees it (for tests): its range and position.
    int GaugeRange() const;
    int GaugeValue() const;
    bool WorkerStarted() const { return workerStarted_; }

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return const_cast<COrviRunDlg*>(this); }

private:
    struct Shared;
    class Progress;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void ApplyProgress();
    void StartWorker();

    UpdateJob job_;
    wxGauge* progress_ = nullptr;
    std::shared_ptr<Shared> shared_;
    WorkerThread worker_;
    bool workerStarted_ = false;
    bool cancelled_ = false;
    std::int64_t total_ = 0;     // the bar's range in bytes
    std::int64_t position_ = 0;  // bytes shown so far
    int scale_ = 1;              // bytes per bar step (ranges beyond int)
};

}  // namespace orvi::updater
