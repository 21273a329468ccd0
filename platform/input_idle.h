#pragma once
// The input hook: tells one registered thread about keyboard and mouse activity
// anywhere on the user's desktop.
//
// A poller reads the desktop's idle time (the X screen-saver extension, libXss, loaded
// at run time) and, whenever the idle time went back since the last reading, posts
// kHookActivityMessage to the registered thread. Without an X display (or without
// libXss) it reports no activity and nothing fails. Tests install a FakeIdleSource.

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/winmsg.h"

namespace orvi {

class MessageThread;

// The activity messages the hook posts (one for input seen by the poller, the second
// kept for the same meaning); both carry nothing.
constexpr unsigned kHookActivityMessage = WM_USER + 600;   // 1624
constexpr unsigned kHookActivityMessage2 = WM_USER + 601;  // 1625

// Where the idle time comes from.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Milliseconds since the last input; false when it cannot be read now.
    virtual bool IdleMs(std::uint64_t& ms) = 0;
};

// The X display's idle time through libXss (dlopen). Reads fail when there is no display.
std::unique_ptr<IdleSource> MakeXIdleSource();

// A settable idle time for tests.
class FakeIdleSource : public IdleSource {
public:
    bool IdleMs(std::uint64_t& ms) override;
    void SetIdleMs(std::uint64_t ms);
    // Reads fail while unavailable (as without a display).
    void SetAvailable(bool available);
    int Reads() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t idleMs_ = 0;
    bool available_ = true;
    int reads_ = 0;
};

// Replaces the idle source the next SetHookThread uses (null: back to the X source).
void SetIdleSourceForTests(std::shared_ptr<IdleSource> source);
// How often the poller reads the idle time (default 500 ms).
void SetIdlePollIntervalMs(int ms);

// Registers the thread: from now on input makes the hook post kHookActivityMessage to it.
// Non-zero on success; 0 when a thread is registered already or the poller cannot
// start. Without a display it still succeeds and simply never posts.
int SetHookThread(MessageThread* thread);
// Stops posting and joins the poller. Safe to call when nothing is registered.
void RemoveHookThread();

}  // namespace orvi
