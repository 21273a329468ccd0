/*
 * Takes the updater from its command line to a restarted program. RunUpdater checks the arguments,
 * gets the running program's window closed, runs the update through a hook and then starts the
 * program file whether the update succeeded or not. Bad arguments or a window that will not close
 * end the run before the update hook is called. Steps with an outside effect go through the hooks,
 * while the message boxes are shown directly.
 */
#include "updater/updater_flow.h"

#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/window_link.h"
#include "platform/worker.h"
#include "updater/command_line.h"
#include "updater/updater_texts.h"

namespace orvi::updater {

namespace {

void Show(const std::string& text) { ShowMessageBox({}, text, kAppTitle, MB_OK); }

}  // namespace

UpdateOutcome RunUpdateHeadless(const UpdateJob& job) {
    // There is no progress display here, so progress is null; a stop request on the current thread
    // serves as the cancel signal.
    JobResult r = RunUpdateJobGuarded(job, nullptr, [] { return CurrentThreadStopRequested(); });
    if (r.code != 0 && !r.cancelled && !r.message.empty()) Show(r.message);
    UpdateOutcome out;
    out.ok = r.code == 0;
    return out;
}

UpdaterHooks DefaultHooks() {
    UpdaterHooks h;
    h.findWindow = [](const std::string& title) { return FindLinkWindow("", title); };
    h.postClose = [](const std::string& title) { return PostLinkCommand("", title, IDOK); };
    h.sleep = [](int ms) { InterruptibleSleep(ms); };
    h.killByName = [](const std::string& name) { return TerminateProcessesByName(name); };
    h.startProgram = [](const std::string& file) { ShellExecute("open", file, {}, {}, SW_SHOWNORMAL); };
    h.runUpdate = RunUpdateHeadless;
    return h;
}

FlowEnd RunUpdater(const std::vector<std::string>& argv, const std::string& programDir, UpdaterHooks hooks) {
    UpdaterHooks d = DefaultHooks();
    // Each empty hook is filled separately, so a caller can replace one and keep the platform's
    // behaviour for the rest.
    if (!hooks.findWindow) hooks.findWindow = d.findWindow;
    if (!hooks.postClose) hooks.postClose = d.postClose;
    if (!hooks.sleep) hooks.sleep = d.sleep;
    if (!hooks.killByName) hooks.killByName = d.killByName;
    if (!hooks.startProgram) hooks.startProgram = d.startProgram;
    if (!hooks.runUpdate) hooks.runUpdate = d.runUpdate;

    const UpdaterArgs args = ParseUpdaterArgs(argv);
    if (args.status == ArgsStatus::NoArguments) {
        Show(kTextNoArguments);
        return FlowEnd::NoArguments;
    }
    if (args.status == ArgsStatus::EmptyUrl) {
        Show(kTextEmptyUrl);
        return FlowEnd::EmptyUrl;
    }

    // Ask the program's window to close; only a program that was asked and did not
    // close is ended by name.
    int attempts = 0;
    while (hooks.findWindow(args.windowTitle)) {
        // Tested only while the window still exists. With 10 attempts of 300 ms the program gets
        // about 3 seconds in total, and the eleventh sighting gives up without starting anything.
        if (attempts == kCloseAttempts) {
            Show(kTextCannotClose);
            return FlowEnd::CannotClose;
        }
        hooks.postClose(args.windowTitle);
        hooks.sleep(kCloseWaitMs);
        // The window is looked up again after the wait, so a program that closed in time is not
        // ended by name. If it is still there, the loop condition checks whether ending it worked.
        if (hooks.findWindow(args.windowTitle)) hooks.killByName(args.programName);
        ++attempts;
    }

    UpdateJob job;
    job.programDir = programDir;
    job.programName = args.programName;
    job.packageUrl = args.packageUrl;
    const UpdateOutcome outcome = hooks.runUpdate(job);

    const std::string programFile = ProgramFilePath(programDir, args.programName);
    if (outcome.ok) {
        hooks.startProgram(programFile);
        return FlowEnd::Updated;
    }
    // The old program folder is as it was: the old program is started again.
    Show(kTextUpgradeFailed);
    hooks.startProgram(programFile);
    return FlowEnd::Failed;
}

}  // namespace orvi::updater
