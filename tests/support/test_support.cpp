/*
 * Gives a test a throwaway home and a development server, each in a fresh folder under /tmp.
 * TempHome works through the process environment, so it must exist before the code under test
 * looks up its folders; WriteFakeUpdater puts its script inside that home. DevServerProcess starts
 * a child and learns its ports from a file; stopping it comes before deleting its folder.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/worker.h"

extern char** environ;

namespace orvi::test {

namespace {
const char* const kUnset = "\x01";
// The destructor restores just these names, so a variable that the constructor changes must be
// listed here.
const char* const kVars[] = {"HOME",           "XDG_DATA_HOME",   "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "ORVI_DATA_DIR",   "ORVI_CONFIG_DIR",
                             "ORVI_CACHE_DIR", "ORVI_STATE_DIR",  "ORVI_RUNTIME_DIR", "ORVI_DOCUMENTS_DIR"};
}  // namespace

std::string DevServerPath() {
    const char* v = std::getenv("ORVI_DEVSERVER");
    return v ? v : ORVI_DEVSERVER_PATH;
}

std::string TestOutputDir() {
    const char* v = std::getenv("ORVI_TEST_OUTPUT");
    std::string dir = v && *v ? v : "/tmp/orvi-test-output";
    MakeDirs(dir);
    return dir;
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw on a failed removal, which matters because
    // destructors call this.
    std::filesystem::remove_all(path, ec);
}

bool WaitForWorkers(QueueDispatcher& dispatcher) {
    const bool done = dispatcher.RunUntil([] { return Workers().RunningCount() == 0; }, 10000);
    // The count can drop to zero while the last results still wait in the queue, so it is served
    // for 20 ms more, also after a time-out.
    dispatcher.RunFor(20);
    return done;
}

TempHome::TempHome() {
    char tmpl[] = "/tmp/orvi-home-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
    // Saved before the first setenv below, which would otherwise overwrite the values to restore.
    for (const char* name : kVars) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? old : kUnset);
    }
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_DATA_HOME", Join(".local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", Join(".config").c_str(), 1);
    setenv("XDG_CACHE_HOME", Join(".cache").c_str(), 1);
    setenv("XDG_STATE_HOME", Join(".local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", Join("run").c_str(), 1);
    MakePrivateDir(Join("run"));
    // Overrides inherited from outside would still point out of the temporary home.
    for (const char* name : {"ORVI_DATA_DIR", "ORVI_CONFIG_DIR", "ORVI_CACHE_DIR", "ORVI_STATE_DIR",
                             "ORVI_RUNTIME_DIR", "ORVI_DOCUMENTS_DIR"})
        unsetenv(name);
    setenv("ORVI_DOCUMENTS_DIR", Join("Documents").c_str(), 1);
}

TempHome::~TempHome() {
    for (const auto& [name, value] : saved_) {
        if (value == kUnset)
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    if (!path_.empty()) RemoveTree(path_);
}

std::string WriteFakeUpdater(const TempHome& home) {
    const std::string dir = home.Join("program");
    MakeDirs(dir);
    const std::string path = PathJoin(dir, "OrviRun");
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$ORVI_FAKE_UPDATER_RECORD.tmp\"\n"
                           "mv \"$ORVI_FAKE_UPDATER_RECORD.tmp\" \"$ORVI_FAKE_UPDATER_RECORD\"\n";
    chmod(path.c_str(), 0755);
    setenv("ORVI_PROGRAM_DIR", dir.c_str(), 1);
    setenv("ORVI_FAKE_UPDATER_RECORD", home.Join("updater-args").c_str(), 1);
    return home.Join("updater-args");
}

std::string TempHome::Join(const std::string& rel) const { return PathJoin(path_, rel); }

DevServerProcess::DevServerProcess(std::vector<std::string> extraArgs) {
    char tmpl[] = "/tmp/orvi-devsrv-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dataDir_ = tmpl;
    const std::string portFile = PathJoin(dataDir_, "ports");
    std::vector<std::string> args = {DevServerPath(), "--data-dir", PathJoin(dataDir_, "data"), "--port-file",
                                     portFile};
    for (auto& a : extraArgs) args.push_back(a);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, PathJoin(dataDir_, "stdout.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (pid_ <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // A port file that is missing or has no web port yet is tried again after 10 ms; "web=8080"
    // gives 8080, read after the first four characters. If 15 s pass, the child is left for Stop
    // to end and Ok() is false.
    while (std::chrono::steady_clock::now() < deadline) {
        std::string text;
        if (ReadFile(portFile, text)) {
            std::istringstream in(text);
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("web=", 0) == 0) webPort_ = std::atoi(line.c_str() + 4);
                if (line.rfind("msg=", 0) == 0) msgPort_ = std::atoi(line.c_str() + 4);
                if (line.rfind("tls=", 0) == 0) tlsPort_ = std::atoi(line.c_str() + 4);
            }
            if (webPort_ > 0) return;
        }
        int status;
        // A child that exited early is reaped here; clearing pid_ keeps Stop from signalling a
        // number that may since belong to another process.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string DevServerProcess::TlsCertFile() const { return PathJoin(PathJoin(PathJoin(dataDir_, "data"), "tls"), "cert.pem"); }

// After SIGTERM the child gets 300 checks of 10 ms, about 3 s, before SIGKILL. A second call finds
// pid_ at -1 and sends nothing. The data folder stays until destruction.
void DevServerProcess::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        for (int i = 0; i < 300; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
    webPort_ = 0;
}

DevServerProcess::~DevServerProcess() {
    // The server goes first, since it could still write into the folder being removed.
    Stop();
    if (!dataDir_.empty()) RemoveTree(dataDir_);
}

}  // namespace orvi::test
