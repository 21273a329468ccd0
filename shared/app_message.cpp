#include "shared/app_message.h"

#include <mutex>

#include "shared/file_util.h"

namespace orvi {

namespace {
std::mutex g_titleMutex;
std::string g_title;
}  // namespace

void SetApplicationTitle(const std::string& title) {
    std::lock_guard<std::mutex> lock(g_titleMutex);
    g_title = title;
}

std::string ApplicationTitle() {
    {
        std::lock_guard<std::mutex> lock(g_titleMutex);
        if (!g_title.empty()) return g_title;
    }
    return GetModuleFileNameOnly();
}

int AppMessageBox(const WindowHandle& owner, const std::string& text) {
    return ShowMessageBox(owner, text, kAppBoxCaption, MB_OK);
}

int AppTitleMessageBox(const std::string& text, unsigned style) {
    return ShowMessageBox(WindowHandle(), text, ApplicationTitle(), style);
}

}  // namespace orvi
