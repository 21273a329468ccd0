/*
 * Passes the library's message boxes to ShowMessageBox and keeps the title that application boxes
 * show, held in one shared value; while that value is empty, the program file's name is returned
 * instead.
 */
#include "shared/app_message.h"

#include "platform/process_value.h"
#include "shared/file_util.h"

namespace orvi {

namespace {
ProcessValue<std::string> g_title;
}  // namespace

void SetApplicationTitle(const std::string& title) { g_title.Set(title); }

std::string ApplicationTitle() {
    std::string title = g_title.Get();
    return !title.empty() ? title : GetModuleFileNameOnly();
}

int AppMessageBox(const WindowHandle& owner, const std::string& text) {
    return ShowMessageBox(owner, text, kAppBoxCaption, MB_OK);
}

int AppTitleMessageBox(const std::string& text, unsigned style) {
    return ShowMessageBox(WindowHandle(), text, ApplicationTitle(), style);
}

}  // namespace orvi
