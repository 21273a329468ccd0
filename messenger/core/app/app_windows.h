#pragma once
// The program-wide window values of the messenger: the sign-in controller, the login
// dialog (while it exists) and the main window. Handles stay safe to use after their
// window is gone (every call through them then fails), and these calls are safe from
// any thread.

#include <string>

#include "platform/message_box.h"
#include "platform/messages.h"

namespace orvi {

void SetControllerWindow(const WindowHandle& window);
WindowHandle GetControllerWindow();
void SetLoginDialogWindow(const WindowHandle& window);
WindowHandle GetLoginDialogWindow();
void SetMainWindowHandle(const WindowHandle& window);
WindowHandle GetMainWindowHandle();

// The owner of the core's message boxes: the login dialog when it exists, else the main
// window when it exists, else none.
WindowHandle MessageOwnerWindow();

// The messenger's message box (ShowAppMessage of the design): caption "Quen", owned by MessageOwnerWindow(); without
// an owner an application box captioned "ORVI". The pressed button.
int ShowCoreMessage(const std::string& text, unsigned style = MB_OK);
// A box captioned with the application title "ORVI", owned by owner (may be none).
int ShowTitleMessage(const WindowHandle& owner, const std::string& text, unsigned style = MB_OK);

}  // namespace orvi
