#pragma once
// Helpers of the updater's tests: zip packages with any entry (hostile ones included),
// a byte-for-byte picture of a folder, program folders with scripts that record their
// start, and the fake messenger as a child process.

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace orvi::updater::test {

struct ZipItem {
    std::string name;          // stored as given (backslashes, "..", "/abs" all allowed)
    std::string data;
    unsigned unixMode = 0;     // full st_mode (type and permission bits); 0: no Unix attributes
    bool directory = false;
    // 0 or more: the entry claims this uncompressed size, whatever the data's own length
    // (the data is deflated as it is, with its own checksum).
    long long declaredSize = -1;
};

// Writes a zip archive with the items in order; false on failure.
bool WriteZip(const std::string& path, const std::vector<ZipItem>& items);

// Replaces every occurrence of from by to (same length) in the file's bytes, names in
// the local headers and the central directory alike; false when from does not occur.
bool PatchFile(const std::string& path, const std::string& from, const std::string& to);

// Every file, folder and link below root: relative path -> kind, mode and content
// (a link's target).
std::map<std::string, std::string> Snapshot(const std::string& root);

// Writes a file (making its folders) with the mode.
void WriteFile(const std::string& path, const std::string& data, unsigned mode = 0644);
std::string ReadText(const std::string& path);

// A shell script that appends "<tag>" to record each time it starts.
std::string StartRecorderScript(const std::string& tag, const std::string& record);

// Waits up to timeoutMs for the file to contain the text.
bool WaitForText(const std::string& file, const std::string& text, int timeoutMs = 5000);

// The fake messenger (tests/updater/fake_messenger.cpp) as a child process.
class FakeMessenger {
public:
    // Starts it and waits until its window can be found.
    FakeMessenger(const std::string& title, const std::string& record, bool stubborn,
                  const std::string& executable = {});
    ~FakeMessenger();
    bool Ready() const { return ready_; }
    // True once the process has ended (reaped).
    bool Ended(int timeoutMs = 0);
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

std::string FakeMessengerPath();

}  // namespace orvi::updater::test
