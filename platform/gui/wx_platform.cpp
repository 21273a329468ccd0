#include "platform/gui/wx_platform.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <glib.h>

#include <atomic>
#include <cstdio>

namespace orvi {

namespace {

// The UI dispatcher on the toolkit's main loop. Posts wake one event source of the GLib
// main context that the wx loop runs (nested modal loops included): one wake-up drains
// every call that is waiting, and a post while a wake-up is already pending costs no
// further one. The source dispatches at idle priority, after input and redraws, as the
// toolkit's own deferred calls do, but without a whole toolkit idle cycle per call.
class WxDispatcher : public UiDispatcher {
public:
    WxDispatcher() {
        static GSourceFuncs funcs = {&Prepare, &Check, &Dispatch, nullptr, nullptr, nullptr};
        source_ = g_source_new(&funcs, sizeof(Source));
        reinterpret_cast<Source*>(source_)->owner = this;
        g_source_set_priority(source_, G_PRIORITY_DEFAULT_IDLE);
        // A call may open a modal box, whose loop must go on delivering.
        g_source_set_can_recurse(source_, TRUE);
        g_source_attach(source_, nullptr);
    }
    ~WxDispatcher() override { Detach(); }

    // Before the dispatcher goes: the main loop stops asking it.
    void Detach() {
        if (!source_) return;
        g_source_destroy(source_);
        g_source_unref(source_);
        source_ = nullptr;
    }

protected:
    void Wake() override {
        if (!pending_.exchange(true, std::memory_order_acq_rel)) g_main_context_wakeup(nullptr);
    }

private:
    struct Source {
        GSource base;
        WxDispatcher* owner;
    };
    static gboolean Prepare(GSource* s, gint* timeout) {
        *timeout = -1;
        return reinterpret_cast<Source*>(s)->owner->pending_.load(std::memory_order_acquire);
    }
    static gboolean Check(GSource* s) {
        return reinterpret_cast<Source*>(s)->owner->pending_.load(std::memory_order_acquire);
    }
    static gboolean Dispatch(GSource* s, GSourceFunc, gpointer) {
        WxDispatcher* d = reinterpret_cast<Source*>(s)->owner;
        // Cleared first: a call posted while these run wakes the loop again.
        d->pending_.store(false, std::memory_order_release);
        d->Drain();
        return G_SOURCE_CONTINUE;
    }

    GSource* source_ = nullptr;
    std::atomic<bool> pending_{false};
};

class StderrLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
        if (level <= wxLOG_Warning) std::fprintf(stderr, "wx: %s\n", msg.utf8_str().data());
    }
};

// A message box whose buttons follow the style word and which can close itself.
class TimedBox : public wxDialog {
public:
    TimedBox(wxWindow* parent, const MessageBoxRequest& r)
        : wxDialog(parent, wxID_ANY, wxString::FromUTF8(r.caption), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | ((r.style & (MB_TOPMOST | MB_SYSTEMMODAL)) ? wxSTAY_ON_TOP : 0)) {
        auto* top = new wxBoxSizer(wxVERTICAL);
        top->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(r.text)), 0, wxALL, 16);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        static const struct {
            int id;
            const char* label;
        } kLabels[] = {{IDOK, "확인"},   {IDCANCEL, "취소"}, {IDABORT, "중단"}, {IDRETRY, "다시 시도"},
                       {IDIGNORE, "무시"}, {IDYES, "예"},     {IDNO, "아니요"}};
        for (int id : ButtonsOf(r.style)) {
            const char* label = "";
            for (const auto& l : kLabels)
                if (l.id == id) label = l.label;
            auto* b = new wxButton(this, wxID_HIGHEST + id, wxString::FromUTF8(label));
            b->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) { EndModal(id); });
            if (id == DefaultButtonOf(r.style)) b->SetDefault();
            buttons->Add(b, 0, wxALL, 4);
        }
        top->Add(buttons, 0, wxALIGN_CENTER | wxBOTTOM, 8);
        SetSizerAndFit(top);
        CentreOnParent();
        Bind(wxEVT_CLOSE_WINDOW, [this, r](wxCloseEvent&) {
            EndModal((r.style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL);
        });
        if (r.timeoutMs > 0) {
            timer_.SetOwner(this);
            Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndModal(IDTIMEOUT); });
            timer_.StartOnce(static_cast<int>(r.timeoutMs));
        }
    }

private:
    static std::vector<int> ButtonsOf(unsigned style) {
        switch (style & MB_TYPEMASK) {
            case MB_OKCANCEL: return {IDOK, IDCANCEL};
            case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
            case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
            case MB_YESNO: return {IDYES, IDNO};
            case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
            default: return {IDOK};
        }
    }
    wxTimer timer_;
};

}  // namespace

int WxMessageBoxes::Show(const MessageBoxRequest& request) {
    int answer = 0;
    bool ran = RunOnUiThread([&] {
        MessageTarget* owner = request.owner.Target();
        wxWindow* parent = owner ? static_cast<wxWindow*>(owner->NativeWindow()) : nullptr;
        TimedBox box(parent, request);
        answer = box.ShowModal();
    });
    return ran ? answer : 0;
}

void InstallWxPlatform() {
    auto dispatcher = std::make_shared<WxDispatcher>();
    dispatcher->BindToCurrentThread();
    SetUiDispatcher(dispatcher);
    SetMessageBoxes(std::make_shared<WxMessageBoxes>());
    delete wxLog::SetActiveTarget(new StderrLog);
}

void ShutdownWxPlatform() {
    if (auto d = GetUiDispatcher()) {
        d->Shutdown();
        if (auto* wx = dynamic_cast<WxDispatcher*>(d.get())) wx->Detach();
    }
    SetUiDispatcher(nullptr);
}

}  // namespace orvi
