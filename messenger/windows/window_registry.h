#pragma once
// The live-window registry: windows that the wire names (a user search's requesting
// window, a room request's chat window) are named by a 32-bit serial, never by an
// address. A serial is never reused in one process; "is a window" is a look-up here.

#include <cstdint>

#include "platform/messages.h"

namespace orvi {

// A new serial (above 0) for the window.
std::uint32_t RegisterLiveWindow(const WindowHandle& window);
void UnregisterLiveWindow(std::uint32_t serial);
// The live window of the serial; an empty handle when it is gone or unknown.
WindowHandle FindLiveWindow(std::uint32_t serial);

}  // namespace orvi
