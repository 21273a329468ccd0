#pragma once
// The web view host of the main window, the chat window and the user picker.
//
// CPageSchemeHost registers the "res" scheme once for the process, on a hidden web view
// that must outlive every other web view (the application object keeps it until exit):
// WebKit's schemes are process-wide and the view that registered one serves it.
//
// CWebBrowser2 makes and owns one wxWebView with the program's policy:
//  - no browser context menu; script alerts go through the message boxes, caption "Quen";
//  - keys reach DecideKey (web_policy.h) before WebKit sees them: F5 and Alt combinations
//    are consumed, Esc and (with the key marker 4885) Enter become WM_APP_NOTICE 3 with 27
//    or 13 to the notify window;
//  - pointer moves are posted to the owner as WM_MOUSEMOVE with the screen point;
//  - right and double clicks reach the owner as WM_WEB_RCLICK / WM_WEB_DBLCLK, wParam the
//    screen x, lParam the screen y; the element under the point is LastClickElement();
//  - navigations follow ClassifyNavigation for the window's kind; a dropped local file
//    goes to the file-drop handler;
//  - new windows open outside (xdg-open) only for http, https, ftp and mailto URLs;
//  - commands: the page posts "<token> <command URL>" to the message handler "orvi";
//    after each load the program hands the main frame a fresh random token, and only
//    messages that carry it are parsed (ParseToAppUrl) and run, from CallAfter, in order.
//    Command navigations are cancelled and never run.
//  - Bridge() is the page bridge (page_bridge.h) on this view.

#include <wx/event.h>
#include <wx/webview.h>

#include <functional>
#include <memory>
#include <string>

#include "messenger/windows/page_bridge.h"
#include "messenger/windows/web_policy.h"
#include "platform/messages.h"
#include "shared/text_util.h"

struct _WebKitScriptDialog;  // WebKit's page dialog (webkit2/webkit2.h)

namespace orvi {

inline constexpr unsigned WM_WEB_RCLICK = WM_USER + 1024;  // 2048
inline constexpr unsigned WM_WEB_DBLCLK = WM_USER + 1025;  // 2049
// The pointer moved over the page: posted to the owner, wParam 0, lParam (screen y << 16) |
// (screen x & 0xFFFF), as the other platform packs a point.
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
// WM_APP_NOTICE kind for a key from the browser (lParam the key code).
inline constexpr WPARAM kNoticeBrowserKey = 3;

// The host name of every built-in page: the program's file name.
inline constexpr const char* kResourceHost = "Orvi";
// The skin folder as the pages reach it (setInfo's resRootDir) and its image folder
// (imgRoot): served read-only from the program folder's resource/main.
inline constexpr const char* kPageSkinRoot = "res://Orvi/resource/main/";
inline constexpr const char* kPageImageRoot = "res://Orvi/resource/main/images/";
// The resource folder as the pages reach it, without a trailing "/" (the chat page's
// sticker root; resource/sticker is served read-only like the skin).
inline constexpr const char* kPageResourceRoot = "res://Orvi/resource";

class CPageSchemeHost {
public:
    CPageSchemeHost();
    ~CPageSchemeHost();
    CPageSchemeHost(const CPageSchemeHost&) = delete;
    CPageSchemeHost& operator=(const CPageSchemeHost&) = delete;
    // True once the scheme is registered (the first host did it).
    static bool IsInstalled();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The element under a clicked point, as the page script reports it.
struct PageElementInfo {
    std::string id;          // the first id from the element up the chain
    std::string className;   // the class of that element
    std::string userName;    // text of its first descendant of class "userName"
    std::string contentMsg;  // text of its first descendant of class "content_msg"
};

class CWebPageBridge;
struct ScriptSink;

class CWebBrowser2 : public wxEvtHandler {
public:
    explicit CWebBrowser2(WebWindowKind kind);
    ~CWebBrowser2() override;
    // Views destroyed while queued calls were still out, kept hidden until their results arrive.
    static std::size_t ParkedViewCount();
    CWebBrowser2(const CWebBrowser2&) = delete;
    CWebBrowser2& operator=(const CWebBrowser2&) = delete;

    // Makes the web view as a child of parent. False when no web view can be made.
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    // The web view; null before Create and after it was destroyed.
    wxWebView* GetView() const { return view_; }
    // Lets the view go before its window does: destroyed now, or parked until the results
    // of the calls still out have come back (see ParkedViewCount).
    void DestroyView() { DetachView(); }
    WebWindowKind Kind() const { return kind_; }

    // "res://Orvi/<id>"; loads it. True when a view exists.
    static std::string ResourceUrl(int id);
    bool NavigateResource(int id);

    void SetNotifyWindow(const WindowHandle& window) { notify_ = window; }
    const WindowHandle& GetNotifyWindow() const { return notify_; }
    // The window that gets WM_WEB_RCLICK / WM_WEB_DBLCLK and owns the alert boxes.
    void SetOwner(const WindowHandle& window) { owner_ = window; }
    void SetKeyMarker(int marker) { marker_ = marker; }
    int GetKeyMarker() const { return marker_; }

    const PageElementInfo& LastClickElement() const { return lastClick_; }

    using CommandHandler = std::function<void(const CStringArray& pieces)>;
    void SetCommandHandler(CommandHandler handler) { onCommand_ = std::move(handler); }
    void SetFileDropHandler(std::function<void(const std::string& path)> handler) { onFileDrop_ = std::move(handler); }
    // Called after each completed load of the page (the token is already handed over).
    void SetLoadedHandler(std::function<void()> handler) { onLoaded_ = std::move(handler); }

    IPageBridge& Bridge();
    bool IsPageLoaded() const { return loaded_; }

    // How URLs of new windows are opened (xdg-open by default); for tests.
    static void SetExternalOpener(std::function<void(const std::string& url)> opener);

    // The key path, as the native key signal calls it: true when the key was consumed.
    bool HandleKey(int keyCode, bool alt);
    // The pointer path: a move to the view's client point.
    void HandleMouseMove(int x, int y);
    // A message the page posted to the program (the token, then the command URL).
    void OnScriptMessage(const std::string& message);

private:
    friend class CWebPageBridge;
    void OnNavigating(wxWebViewEvent& e);
    void OnLoaded(wxWebViewEvent& e);
    void OnNewWindow(wxWebViewEvent& e);
    void ShowScriptDialogLater(_WebKitScriptDialog* dialog);
    void OnViewDestroyed(wxWindowDestroyEvent& e);
    void HandleClick(const std::string& payload);
    void HandToken();
    void DetachView();
    void ParkUntilCallsReturn(wxWebView* view);

    WebWindowKind kind_;
    wxWebView* view_ = nullptr;
    WindowHandle notify_;
    WindowHandle owner_;
    int marker_ = 0;
    bool loaded_ = false;
    std::string token_;
    PageElementInfo lastClick_;
    CommandHandler onCommand_;
    std::function<void(const std::string&)> onFileDrop_;
    std::function<void()> onLoaded_;
    std::unique_ptr<CWebPageBridge> bridge_;
};

// The page bridge on a CWebBrowser2 (see page_bridge.h).
class CWebPageBridge : public IPageBridge {
public:
    explicit CWebPageBridge(CWebBrowser2& browser);
    ~CWebPageBridge() override;
    bool IsPageLoaded() const override;
    bool CallPageScript(const std::string& function, const std::string& argumentText) override;
    bool CallPageScriptArgs(const std::string& function, const std::vector<std::string>& args) override;
    bool SetPageAppValues(const PageAppValues& values) override;
    std::string GetPageAppValue(int n) override;
    bool FindPageElementById(const std::string& id, std::string* text = nullptr) override;
    std::string FindChildTextByClass(const std::string& className, const std::string& elementId) override;
    std::string ReadPageJson(const std::string& expression) override;

    // A page load begins: failing names may show their box again.
    void ResetFailures() { failedNames_.clear(); }
    // Queues a script statement whose result nobody reads.
    void Queue(const std::string& script);
    // Sends the calls queued so far to the web view as one script (they run in order).
    // Queued calls go out by themselves on the next turn of the event loop, before any
    // read, and at once when the batch grows large.
    void Flush();
    // One sent batch has run (its result event arrived).
    void OnCallDone() {
        if (pending_ > 0) --pending_;
    }
    // A new page: calls queued into the old one are dropped or not waited for (the
    // results of batches sent to it are ignored).
    void ResetQueue();
    // Sent batches whose results have not come back yet.
    std::size_t PendingCalls() const { return pending_; }
    // Hands the results of the batches out to whoever parks their view; later batches
    // report to this bridge again.
    std::shared_ptr<ScriptSink> TakeSink();
    // Whether any sent batch (of any page) still waits for its result.
    bool BatchesOut() const;
    // The result of one sent batch: the failing calls' marks, comma-separated ("U<name>"
    // for a name the page lacks, "X<name>" for a call that threw); "" when all ran.
    void OnCallResult(const std::string& result);

private:
    // Adds one statement to the batch (a call through the batch's c(), or a plain script).
    void QueueStatement(std::string statement);
    void ReportFailure(const std::string& mark);
    // Runs a read and returns the JSON text of its value; "" when it fails.
    bool RunRead(const std::string& script, std::string& json);
    void WaitForQueuedCalls();
    std::size_t pending_ = 0;
    CWebBrowser2& browser_;
    std::vector<std::string> failedNames_;
    std::string batch_;          // the queued calls' statements, not yet sent
    bool flushScheduled_ = false;
    std::shared_ptr<ScriptSink> sink_;
};

}  // namespace orvi
