#include "messenger/core/app/app_windows.h"

#include <mutex>

#include "messenger/core/app/app_messages.h"

namespace orvi {

namespace {

std::mutex g_windowsMutex;
WindowHandle g_controller;
WindowHandle g_loginDialog;
WindowHandle g_mainWindow;

}  // namespace

void SetControllerWindow(const WindowHandle& window) {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    g_controller = window;
}

WindowHandle GetControllerWindow() {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    return g_controller;
}

void SetLoginDialogWindow(const WindowHandle& window) {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    g_loginDialog = window;
}

WindowHandle GetLoginDialogWindow() {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    return g_loginDialog;
}

void SetMainWindowHandle(const WindowHandle& window) {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    g_mainWindow = window;
}

WindowHandle GetMainWindowHandle() {
    std::lock_guard<std::mutex> lock(g_windowsMutex);
    return g_mainWindow;
}

WindowHandle MessageOwnerWindow() {
    WindowHandle login = GetLoginDialogWindow();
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
