/*
 * Keeps one process-wide map from serial to window handle, guarded by a mutex that registering,
 * unregistering and looking up each hold for their whole body. An entry lasts until it is
 * unregistered or a look-up finds its window gone.
 */
#include "messenger/windows/window_registry.h"

#include <mutex>
#include <unordered_map>

namespace orvi {

namespace {
struct Registry {
    std::mutex mutex;
    std::uint32_t next = 0;
    std::unordered_map<std::uint32_t, WindowHandle> windows;
};
Registry& TheRegistry() {
    static Registry r;
    return r;
}
}  // namespace

std::uint32_t RegisterLiveWindow(const WindowHandle& window) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.mutex);
    // Serials stay within a positive int: the wire carries them as signed decimals.
    if (++r.next > 0x7FFFFFFFu) r.next = 1;
    r.windows[r.next] = window;
    return r.next;
}

void UnregisterLiveWindow(std::uint32_t serial) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.mutex);
    r.windows.erase(serial);
}

WindowHandle FindLiveWindow(std::uint32_t serial) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto it = r.windows.find(serial);
    if (it == r.windows.end()) return WindowHandle();
    // A handle whose window has gone is dropped here, so a missed unregistration costs an entry
    // only until its serial is next looked up.
    if (!it->second.IsWindow()) {
        r.windows.erase(it);
        return WindowHandle();
    }
    return it->second;
}

}  // namespace orvi
