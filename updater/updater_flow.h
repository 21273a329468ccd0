#pragma once
// The updater's whole run (the application object's start-up routine), kept apart from
// the dialog so that it runs without a display: every outside effect goes through a
// hook, and the defaults are the platform's.

#include <functional>
#include <string>
#include <vector>

#include "updater/update_job.h"

namespace orvi::updater {

// How many times the program's window is asked to close, and the wait after each ask.
inline constexpr int kCloseAttempts = 10;
inline constexpr int kCloseWaitMs = 300;

// What the progress dialog (or its stand-in) reports when it has ended.
struct UpdateOutcome {
    bool ok = false;
};

struct UpdaterHooks {
    // A top-level window with this title exists (any window class).
    std::function<bool(const std::string& title)> findWindow;
    // Posts WM_COMMAND IDOK to that window.
    std::function<bool(const std::string& title)> postClose;
    std::function<void(int ms)> sleep;
    // Ends the current user's processes of that program name; returns how many.
    std::function<int(const std::string& programName)> killByName;
    // Starts the program file with no arguments.
    std::function<void(const std::string& programFile)> startProgram;
    // Runs the update with its progress display and reports how it ended. The default
    // runs it on the calling thread and shows the failure's description.
    std::function<UpdateOutcome(const UpdateJob& job)> runUpdate;
};

// The platform's hooks (window link, process list, shell start) and the headless runner.
UpdaterHooks DefaultHooks();

enum class FlowEnd {
    NoArguments,
    EmptyUrl,
    CannotClose,  // the program's window stayed after every attempt
    Updated,      // the update was applied and the program started
    Failed,       // the update failed; the old program was started again
};

// Runs the flow for argv (argv[0] the program path) over programDir. Hooks left empty
// take the defaults. Message boxes go through ShowMessageBox with the application title.
FlowEnd RunUpdater(const std::vector<std::string>& argv, const std::string& programDir, UpdaterHooks hooks = {});

// The headless runner: the job on the calling thread, its description shown on failure
// (not after a cancel).
UpdateOutcome RunUpdateHeadless(const UpdateJob& job);

}  // namespace orvi::updater
