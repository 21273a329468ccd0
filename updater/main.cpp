// OrviRun: closes the running program, downloads its update package, unpacks it over
// the program folder and starts the program again.
//
//   OrviRun <package URL> [<program name> <window title>]

#include <wx/app.h>

#include <string>
#include <vector>

#include "platform/gui/wx_platform.h"
#include "platform/paths.h"
#include "platform/worker.h"
#include "updater/gui/updater_dialog.h"
#include "updater/updater_flow.h"

namespace {

std::vector<std::string> g_args;  // the command line as the program received it

// The application object: runs the whole flow from its start-up and then ends.
class COrviRunApp : public wxApp {
public:
    bool OnInit() override {
        orvi::InstallWxPlatform();
        orvi::updater::UpdaterHooks hooks;
        hooks.runUpdate = [](const orvi::updater::UpdateJob& job) {
            orvi::updater::COrviRunDlg dlg(job);
            return dlg.RunModal();
        };
        orvi::updater::RunUpdater(g_args, orvi::ProgramDir(), hooks);
        orvi::Workers().StopAndJoinAll();
        orvi::ShutdownWxPlatform();
        return false;  // the process ends when the flow is done
    }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(COrviRunApp);

int main(int argc, char** argv) {
    g_args.assign(argv, argv + argc);
    wxEntry(argc, argv);
    return 0;
}
