#pragma once
// COrviApp: the messenger's application object on wx. Its start-up prepares the process
// and runs the hidden sign-in controller, whose end is the program's; its exit releases
// what the program holds. The session state lives in COrviAppCore.

#include <wx/app.h>

#include <memory>

#include "messenger/core/app/orvi_app_core.h"
#include "platform/single_instance.h"

namespace orvi {

class CMainDlg;
class CPageSchemeHost;
class CStandInWindows;
class CLogDlg;

class COrviApp : public wxApp, public COrviAppCore {
public:
    COrviApp();
    ~COrviApp() override;

    bool OnInit() override;
    int OnExit() override;

    // The single-instance lock taken by main() before wx starts; held until exit.
    static SingleInstance& InstanceLock();

private:
    // The hidden web view that serves the built-in pages; it outlives every other web view.
    std::unique_ptr<CPageSchemeHost> pageScheme_;
    std::unique_ptr<CStandInWindows> windows_;
    CMainDlg* controller_ = nullptr;
    CLogDlg* logDlg_ = nullptr;  // made at start, hidden; nothing shows or writes it
};

}  // namespace orvi
