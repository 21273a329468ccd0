/*
 * Turns the argument list into a status plus the URL, program name and title, and builds the
 * package and program paths from a folder and a name.
 */
#include "updater/command_line.h"

#include "platform/paths.h"

namespace orvi::updater {

UpdaterArgs ParseUpdaterArgs(const std::vector<std::string>& argv) {
    UpdaterArgs args;
    // Set before the first return, so a result with an error status still carries a usable name
    // and title.
    args.programName = kMessengerProgram;
    args.windowTitle = kDefaultWindowTitle;
    if (argv.size() < 2) {
        args.status = ArgsStatus::NoArguments;
        return args;
    }
    args.packageUrl = argv[1];
    if (args.packageUrl.empty()) {
        args.status = ArgsStatus::EmptyUrl;
        return args;
    }
    if (argv.size() >= 4) {
        args.programName = argv[2];
        args.windowTitle = argv[3];
    }
    args.status = ArgsStatus::Ok;
    return args;
}

std::string PackageFilePath(const std::string& programDir, const std::string& programName) {
    return PathJoin(programDir, programName + ".zip");
}

std::string ProgramFilePath(const std::string& programDir, const std::string& programName) {
    return PathJoin(programDir, programName);
}

}  // namespace orvi::updater
