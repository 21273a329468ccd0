#pragma once
// The single-instance test of a program (the other platform's named mapping or mutex):
// a lock file, held with flock, in the user's runtime folder (UserRuntimeDir()/locks).
//
// The first holder of a name gets it; every later Acquire of the same name (from this
// or another process of the user) fails while the holder lives. The lock goes with the
// holder: on Release, destruction or the process's death, even a crash. The lock file
// is opened close-on-exec, so programs started from here do not inherit it.

#include <string>

#include "platform/unique_fd.h"

namespace orvi {

class SingleInstance {
public:
    SingleInstance() = default;
    // Acquire(name) at once; see Held().
    explicit SingleInstance(const std::string& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object now holds the name (also when it held it already). False
    // while another holder has it, or when the lock file cannot be opened. Any name is
    // allowed ("Global\\ORVIVoice.exe", "ORVI_MESSENGER_CLIENT"): it is encoded into a
    // safe file name.
    bool Acquire(const std::string& name);
    // Gives the name up; nothing when not held.
    void Release();
    bool Held() const { return fd_.Valid(); }
    const std::string& Name() const { return name_; }

private:
    UniqueFd fd_;
    std::string name_;
};

namespace detail {
// The lock file's path for a name.
std::string InstanceLockPath(const std::string& name);
}  // namespace detail

}  // namespace orvi
