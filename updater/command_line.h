#pragma once
// The updater's command line:
//   OrviRun <package URL> [<program name> <window title>]
// The program name and the title are taken only when both are given; otherwise the
// messenger's defaults apply. Further arguments are ignored.

#include <string>
#include <vector>

namespace orvi::updater {

inline constexpr const char* kDefaultWindowTitle = "ORVI_MESSENGER_CLIENT";

enum class ArgsStatus {
    Ok,
    NoArguments,  // nothing after the program path
    EmptyUrl,     // the package URL is an empty word
};

struct UpdaterArgs {
    ArgsStatus status = ArgsStatus::NoArguments;
    std::string packageUrl;
    std::string programName;  // base name of the program file and of the package file
    std::string windowTitle;  // title of the program's window to wait for
};

// argv[0] is the program path, as main() receives it.
UpdaterArgs ParseUpdaterArgs(const std::vector<std::string>& argv);

// Names derived from the program folder and the program name.
std::string PackageFilePath(const std::string& programDir, const std::string& programName);  // <dir>/<name>.zip
std::string ProgramFilePath(const std::string& programDir, const std::string& programName);  // <dir>/<name>

}  // namespace orvi::updater
