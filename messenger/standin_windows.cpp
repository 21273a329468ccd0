#include "messenger/standin_windows.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/ui/about_dlg.h"
#include "platform/window_link.h"

namespace orvi {

namespace {
wxString U8(const std::string& text) { return wxString::FromUTF8(text); }
}  // namespace

class CStandInMainWindow : public wxFrame, public MessageTarget {
public:
    CStandInMainWindow(COrviAppCore& app, const CStandInWindows::Tray& tray)
        : wxFrame(nullptr, wxID_ANY, kMainWindowTitle, wxDefaultPosition, wxSize(360, 220)), app_(app), tray_(tray) {
        auto* panel = new wxPanel(this);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        who_ = new wxStaticText(panel, wxID_ANY, "");
        counts_ = new wxStaticText(panel, wxID_ANY, "");
        note_ = new wxStaticText(panel, wxID_ANY,
                                 U8("메인 창은 아직 준비 중입니다. 트레이 메뉴에서 종료할 수 있습니다."));
        sizer->Add(who_, 0, wxALL, 12);
        sizer->Add(counts_, 0, wxLEFT | wxRIGHT, 12);
        sizer->Add(note_, 0, wxALL, 12);
        panel->SetSizer(sizer);
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Refresh(); });
        timer_.Start(1000);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            // Closing hides it; the tray brings it back. Without a tray it is minimised.
            if (e.CanVeto()) {
                e.Veto();
                if (TrayShown())
                    Hide();
                else
                    Iconize(true);
            } else {
                e.Skip();
            }
        });
        // Without a tray its menu's items stay reachable here.
        if (!TrayShown() && tray_.menu) {
            if (wxMenu* menu = tray_.menu()) {
                auto* bar = new wxMenuBar;
                bar->Append(menu, "ORVI");
                SetMenuBar(bar);
                Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
                    if (tray_.command) tray_.command(e.GetId());
                });
            }
        }
        link_.Register(kMainWindowClass, kMainWindowTitle, GetTargetHandle());
        Refresh();
    }
    ~CStandInMainWindow() override {
        DetachHandle();
        link_.Unregister();
        timer_.Stop();
    }

    void* NativeWindow() const override { return const_cast<CStandInMainWindow*>(this); }

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_APP_NOTICE && wParam == NOTICE_PACKET && lParam)
            app_.ApplyMainWindowStoreUpdates(*reinterpret_cast<CNvPacket*>(lParam));
        return 0;
    }

    void Refresh() {
        const MyInfoData a = app_.account.Snapshot();
        std::string who = a.loginId;
        if (auto me = app_.org.GetUserCopy(a.userSeq)) {
            who = me->name + " " + me->grade;
            const std::string dept = app_.org.GetUserDeptName(a.userSeq);
            if (!dept.empty()) who += " · " + dept;
        }
        std::string counts = "조직 " + std::to_string(app_.org.Users().GetCount()) + "명 · 동료 " +
                             std::to_string(app_.buddies.Buddies().GetCount()) + "명 · 대화방 " +
                             std::to_string(app_.rooms.GetCount()) + "개 · " +
                             (app_.IsSignedIn() ? "온라인" : "오프라인");
        const wxString w = U8(who), c = U8(counts);
        if (who_->GetLabel() != w) who_->SetLabel(w);
        if (counts_->GetLabel() != c) counts_->SetLabel(c);
    }

    bool TrayShown() const { return tray_.shown && tray_.shown(); }

private:
    COrviAppCore& app_;
    CStandInWindows::Tray tray_;
    wxStaticText* who_;
    wxStaticText* counts_;
    wxStaticText* note_;
    wxTimer timer_;
    WindowLinkEndpoint link_;
};

CStandInWindows::CStandInWindows(COrviAppCore& app) : app_(app) {}

CStandInWindows::~CStandInWindows() { DestroyMainWindow(); }

int CStandInWindows::RunLoginDialog(const WindowHandle& controller) {
    ShowMessageBox(controller,
                   "로그인 창은 아직 준비되지 않았습니다.\n저장된 계정과 자동 로그인으로만 로그인할 수 있습니다.",
                   kSiteCaption, MB_OK | MB_ICONINFORMATION);
    return IDCANCEL;
}

void CStandInWindows::CreateMainWindow(const WindowHandle&) {
    if (main_) return;
    // Only DestroyMainWindow destroys it (closing the window hides it).
    main_ = new CStandInMainWindow(app_, tray_);
    SetMainWindowHandle(main_->GetTargetHandle());
    if (!app_.options.HideStart()) {
        main_->Show();
    } else if (!main_->TrayShown()) {
        // Kept out of sight at start: minimised when there is no tray to find it in.
        main_->Show();
        main_->Iconize(true);
    }
}

void CStandInWindows::RestoreMainWindow() {
    if (!main_) return;
    main_->Iconize(false);
    main_->Show();
    main_->Raise();
    main_->SetFocus();
}

void CStandInWindows::DestroyMainWindow() {
    if (!main_) return;
    CStandInMainWindow* w = main_;
    main_ = nullptr;
    SetMainWindowHandle(WindowHandle());
    w->Destroy();
}

void CStandInWindows::ShowAbout(const WindowHandle&) {
    static bool open = false;  // one about box at a time
    if (open) return;
    open = true;
    CAboutDlg about(main_, AppAboutServices(app_));
    about.ShowModal();
    open = false;
}

}  // namespace orvi
