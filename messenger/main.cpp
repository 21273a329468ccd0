// The messenger's entry point. The single-instance test comes before anything else:
// a second start hands over to the running instance (its "open" command) and ends
// without opening a window, the database or a connection.

#include <wx/app.h>

#include "messenger/core/app/signin_controller.h"
#include "messenger/orvi_app.h"
#include "platform/exit_signals.h"
#include "shared/text_util.h"

wxIMPLEMENT_APP_NO_MAIN(orvi::COrviApp);

int main(int argc, char** argv) {
    if (!orvi::AcquireInstanceOrHandOver(orvi::COrviApp::InstanceLock())) {
        orvi::DebugPrint("SIGNIN", "handed over to the running messenger");
        return 0;
    }
    const int code = wxEntry(argc, argv);
    // Everything is saved and joined: a late signal may end the process as it likes.
    orvi::RemoveExitSignals();
    return code;
}
