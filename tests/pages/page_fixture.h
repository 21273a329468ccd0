#pragma once
// A window that hosts one built-in page for the page tests: the real web view, the real
// "res" scheme and the real bridge; the commands, notices and boxes it gets are recorded
// and the page's DOM is read as JSON.

#include <gtest/gtest.h>
#include <json/json.h>
#include <wx/frame.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "messenger/windows/web_browser.h"
#include "platform/message_box.h"
#include "platform/messages.h"

namespace orvi::test {

// The process's scheme host and message-box recorder, set up once for the test program.
std::shared_ptr<MessageBoxRecorder> PageBoxes();
// The URLs the host opened outside the program, in order.
std::vector<std::string>& ExternallyOpened();

class PageWindow : public MessageTarget {
public:
    struct Message {
        unsigned message;
        WPARAM wParam;
        LPARAM lParam;
    };

    PageWindow();
    ~PageWindow() override;

    // Creates the view for the kind of window and loads resource id; true once loaded.
    bool Open(WebWindowKind kind, int resource, int width = 900, int height = 700, int timeoutMs = 20000);
    bool Reload(int resource, int timeoutMs = 20000);
    CWebBrowser2& Browser() { return *browser_; }
    IPageBridge& Bridge() { return browser_->Bridge(); }
    wxFrame* Frame() { return frame_; }

    // Runs script in the page and waits for it (a statement list; the result is dropped).
    void Run(const std::string& script);
    // The JSON value of an expression evaluated in the page.
    Json::Value Eval(const std::string& expression);
    std::string EvalString(const std::string& expression) { return Eval(expression).asString(); }
    // Waits until every queued call has run (a read behind them).
    void Settle();

    // Waits for at least n commands in all.
    bool WaitCommands(std::size_t n, int timeoutMs = 15000);
    std::vector<CStringArray> commands;
    // The commands named cmd, in order.
    std::vector<CStringArray> CommandsNamed(const std::string& cmd) const;
    std::vector<Message> messages;

    // Saves what the view shows as <test output>/<name>.png.
    bool SaveScreenshot(const std::string& name);

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWindow() const override { return frame_; }

private:
    wxFrame* frame_ = nullptr;
    std::unique_ptr<CWebBrowser2> browser_;
};

// Waits for a page event; generous, since the web process may be slow on a busy machine.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 20000);

// An expression's value read through a window's bridge: a number (-1 when it is none) or
// a text ("" when it is none).
int PageJsonInt(IPageBridge& page, const std::string& expression);
std::string PageJsonText(IPageBridge& page, const std::string& expression);

// Saves what a web view shows as <test output>/<name>.png.
bool SaveViewScreenshot(wxWebView* view, const std::string& name);

// The sign-in values the tests hand the pages (setInfo), own user seq 100.
std::string DemoSetInfoArgs(const std::string& moreInfo = "PHONE", const std::string& productType = "ORVI",
                            const std::string& statusMode = "");

}  // namespace orvi::test
