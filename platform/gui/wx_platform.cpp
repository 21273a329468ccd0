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

#include <cstdio>

namespace orvi {

namespace {

class WxDispatcher : public UiDispatcher {
protected:
    void Wake() override {
        if (wxTheApp) wxTheApp->CallAfter([] {
            if (auto d = GetUiDispatcher()) d->Drain();
        });
    }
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
    if (auto d = GetUiDispatcher()) d->Shutdown();
    SetUiDispatcher(nullptr);
}

}  // namespace orvi
