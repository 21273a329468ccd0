#pragma once
// The worker's part of an update: download the package into the program folder, check
// its signature where a signing key is configured, unpack it over the program folder
// and delete it. Runs on the worker thread; shows nothing itself (the caller shows the
// failure's description, so the worker never waits on the user-interface thread).

#include <string>

#include "updater/http_download.h"

namespace orvi::updater {

struct UpdateJob {
    std::string programDir;
    std::string programName;
    std::string packageUrl;
};

struct JobResult {
    int code = -1;           // 0 on success, -1 on failure
    bool cancelled = false;  // stopped by the caller
    std::string message;     // the failure's description (empty on success)
};

// DownloadAndExtract. On failure the package file is removed again and the program
// folder is as it was.
JobResult DownloadAndExtract(const UpdateJob& job, DownloadProgress* progress, const StopCheck& stop);

// UpdateThreadProc's guard: DownloadAndExtract with every exception caught; an exception
// with a description gives that description, any other "예외상황 발생".
JobResult RunUpdateJobGuarded(const UpdateJob& job, DownloadProgress* progress, const StopCheck& stop);

}  // namespace orvi::updater
