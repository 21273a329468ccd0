/*
 * Keeps three process-wide window handles and uses them to pick the owner of message boxes.
 * Windows are registered through the setters; ShowCoreMessage asks MessageOwnerWindow for a live
 * one at each call, while ShowTitleMessage takes its owner from the caller.
 */
#include "messenger/core/app/app_windows.h"

#include "messenger/core/app/app_messages.h"
#include "platform/process_value.h"

namespace orvi {

namespace {

ProcessValue<WindowHandle> g_controller;
ProcessValue<WindowHandle> g_loginDialog;
ProcessValue<WindowHandle> g_mainWindow;

}  // namespace

void SetControllerWindow(const WindowHandle& window) { g_controller.Set(window); }
WindowHandle GetControllerWindow() { return g_controller.Get(); }

void SetLoginDialogWindow(const WindowHandle& window) { g_loginDialog.Set(window); }
WindowHandle GetLoginDialogWindow() { return g_loginDialog.Get(); }

void SetMainWindowHandle(const WindowHandle& window) { g_mainWindow.Set(window); }
WindowHandle GetMainWindowHandle() { return g_mainWindow.Get(); }

WindowHandle MessageOwnerWindow() {
    WindowHandle login = GetLoginDialogWindow();
    // A stored handle may outlive its window, so IsWindow decides, not whether a handle was set; a
    // closed login dialog thus falls through to the main window.
    if (login.IsWindow()) return login;
    WindowHandle main = GetMainWindowHandle();
    if (main.IsWindow()) return main;
    return WindowHandle();
}

int ShowCoreMessage(const std::string& text, unsigned style) {
    WindowHandle owner = MessageOwnerWindow();
    if (owner.IsWindow()) return ShowMessageBox(owner, text, kSiteCaption, style);
    return ShowMessageBox(WindowHandle(), text, kAppTitle, style);
}

int ShowTitleMessage(const WindowHandle& owner, const std::string& text, unsigned style) {
    return ShowMessageBox(owner, text, kAppTitle, style);
}

}  // namespace orvi
