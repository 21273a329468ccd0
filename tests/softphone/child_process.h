/*
 * Starts a helper program with its standard input and output connected to pipes, exchanges lines
 * with it and collects its exit status. Reading and waiting both poll in short steps up to a
 * deadline, so a caller can keep its event loop running through `pump` while the helper needs
 * answers from it. The process is reaped by Wait() or else by the destructor. A separate function
 * turns the messenger's text record back into raw bytes.
 */
#pragma once
// A helper process with pipes on its standard input and output, for the link tests.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

// Passed to posix_spawn, so the child inherits variables the test has set with setenv.
extern char** environ;

namespace orvi::test {

class ChildProcess {
public:
    // args[0] must be a path, since posix_spawn doesn't search PATH. Nothing is thrown when the
    // start fails; Ok() tells.
    explicit ChildProcess(const std::vector<std::string>& args) {
        int in[2], out[2];
        // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold
        // its own input open and never see its end. The dup2 copies on 0 and 1 don't inherit the
        // flag.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        // If the parent kept the child's ends, reading would not reach end of file after the child
        // exits.
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~ChildProcess() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        // A reaped pid may already belong to another process, so it must not be signalled.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Ok() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool WriteLine(const std::string& line) {
        const std::string s = line + "\n";
        return ::write(in_, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    }
    // Reads one output line; `pump` runs between waits (the UI thread of the test).
    bool ReadLine(std::string& line, int timeoutMs, const std::function<void()>& pump = {}) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The buffer is searched before the deadline is checked. If one read brings "a\nb\n",
            // this call returns "a" and the next returns "b" without reading.
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            if (std::chrono::steady_clock::now() > until) return false;
            if (pump) pump();
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 5) > 0) {
                char buf[4096];
                const ssize_t n = ::read(out_, buf, sizeof buf);
                if (n <= 0) return false;
                buffer_.append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    // Waits for the exit; the exit code, or -1 on time-out.
    int Wait(int timeoutMs, const std::function<void()>& pump = {}) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exited_ = true;
                // Death by a signal gives 128 plus its number, as in a shell: SIGKILL, 9, gives
                // 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > until) return -1;
            if (pump) pump();
            usleep(2000);
        }
    }
    void Kill(int sig = SIGTERM) {
        // Only signals; the exit still has to be collected.
        if (pid_ > 0 && !exited_) kill(pid_, sig);
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

// The copy-data messages the fake messenger recorded in its file: (dwData, bytes).
inline std::vector<std::pair<unsigned long, std::string>> ReadFakeMessengerRecord(const std::string& path) {
    std::vector<std::pair<unsigned long, std::string>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream is(line);
        unsigned long dw = 0, size = 0;
        std::string hex, bytes;
        is >> dw >> size >> hex;
        // Two hex digits make one byte: "4f4b" gives 0x4f and 0x4b, "OK". A lone last digit is
        // dropped.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        out.emplace_back(dw, bytes);
    }
    return out;
}

}  // namespace orvi::test
