#pragma once
// Test helpers: a private temporary home for per-user state, and the development
// server started as a child process on free loopback ports.

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvi {
class QueueDispatcher;
}  // namespace orvi

namespace orvi::test {

// Creates a temporary folder and points HOME, the XDG folders and every ORVI_*_DIR
// override into it; restores the old values and removes the folder on destruction.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::string& Path() const { return path_; }
    // A path inside the temporary home.
    std::string Join(const std::string& rel) const;

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> saved_;  // name, old value ("\x01" = unset)
};

// The built orvi-devserver, started with the given extra arguments on free ports.
class DevServerProcess {
public:
    explicit DevServerProcess(std::vector<std::string> extraArgs = {});
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    bool Ok() const { return webPort_ > 0; }
    int WebPort() const { return webPort_; }
    int MsgPort() const { return msgPort_; }
    // The TLS port (0 when it did not open) and the certificate it presents (PEM).
    int TlsPort() const { return tlsPort_; }
    std::string TlsCertFile() const;
    std::string WebBase() const { return "http://127.0.0.1:" + std::to_string(webPort_); }
    const std::string& DataDir() const { return dataDir_; }
    void Stop();

private:
    pid_t pid_ = -1;
    int webPort_ = 0;
    int msgPort_ = 0;
    int tlsPort_ = 0;
    std::string dataDir_;
};

// A stand-in updater "OrviRun" in a program folder inside the home (ORVI_PROGRAM_DIR
// points there): it records its arguments, one per line after their count, in the
// returned file.
std::string WriteFakeUpdater(const TempHome& home);

// Path of the built orvi-devserver.
std::string DevServerPath();
// Folder that tests may leave artefacts in for people to look at (screenshots).
std::string TestOutputDir();
// Removes a folder tree.
void RemoveTree(const std::string& path);

// Lets every worker of the process finish while the UI queue keeps being served, then
// serves what they posted last. False when they are still running after 10 s.
bool WaitForWorkers(QueueDispatcher& dispatcher);

}  // namespace orvi::test
