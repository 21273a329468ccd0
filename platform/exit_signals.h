#pragma once
// The ending signals of a desktop program: SIGTERM (the session ends), SIGINT (Ctrl+C)
// and SIGHUP (the terminal closes). The first one runs the program's own close on its UI
// thread, so options are saved and threads joined as when the user ends it; a second
// one, while that close is still under way, ends the process at once (by the signal's
// default action).
//
// The handler only writes to a pipe; a watcher thread posts the close to the installed
// UiDispatcher.

#include <functional>

namespace orvi {

// Installs the handlers; onSignal(signal) runs on the UI thread. False when they could
// not be installed (or already are).
bool InstallExitSignals(std::function<void(int signal)> onSignal);
// Restores the default actions and stops the watcher. Safe when nothing is installed.
void RemoveExitSignals();

}  // namespace orvi
