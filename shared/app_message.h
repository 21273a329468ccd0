#pragma once
// The library's message boxes, all through platform/message_box.h (so that tests record
// them with a MessageBoxRecorder).

#include <string>

#include "platform/message_box.h"
#include "platform/messages.h"

namespace orvi {

// The site word that captions the transfer boxes.
inline constexpr const char* kAppBoxCaption = "Quen";

// The application's title: the caption of "application" message boxes (the framework's
// default caption). Set once at start-up by each program ("ORVI", "ORVIVoice"); until
// then the program file's name.
void SetApplicationTitle(const std::string& title);
std::string ApplicationTitle();

// A box captioned "Quen" with an OK button, owned by owner (may be a null handle).
int AppMessageBox(const WindowHandle& owner, const std::string& text);
// An application message box: caption ApplicationTitle(), no owner.
int AppTitleMessageBox(const std::string& text, unsigned style = MB_OK);

}  // namespace orvi
