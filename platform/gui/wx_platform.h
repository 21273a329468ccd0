#pragma once
// The wx-backed side of the platform layer: the UI dispatcher on the wx event loop and
// real message boxes. A program calls InstallWxPlatform() from its wxApp::OnInit and
// ShutdownWxPlatform() from OnExit.

#include <memory>

#include "platform/message_box.h"
#include "platform/messages.h"

namespace orvi {

// Installs the wx dispatcher (bound to the calling thread, which must run the wx loop),
// the wx message boxes, and routes wx logging to stderr (a modal log box could hang a
// closing dialog).
void InstallWxPlatform();
// Shuts the dispatcher down (waiting senders are released) and removes it.
void ShutdownWxPlatform();

// Real dialogs; a timed box closes itself and answers IDTIMEOUT.
class WxMessageBoxes : public MessageBoxes {
public:
    int Show(const MessageBoxRequest& request) override;
};

}  // namespace orvi
