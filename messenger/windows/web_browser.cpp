#include "messenger/windows/web_browser.h"

#include <gtk/gtk.h>
#include <json/json.h>
#include <webkit2/webkit2.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/app.h>
#include <wx/mstream.h>
#include <wx/weakref.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>
#include <memory>
#include <sstream>

#include "messenger/core/app/app_messages.h"
#include "messenger/pages/page_resources.h"
#include "messenger/windows/system_error_text.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/file_util.h"
#include "shared/page_command.h"

namespace orvi {

namespace {

constexpr const char* kMessageHandler = "orvi";
constexpr const char* kClickPrefix = "orvi-click:";
constexpr const char* kOpenPrefix = "orvi-open:";

// Injected into every frame before its own scripts: this WebKit aborts the whole process
// when a page opens a new window, so no frame ever does. window.open and links with a
// target of their own go to the top page's orviOpenExternal (the shared page script),
// which asks the program to open web and mail addresses outside; other frames open
// nothing.
constexpr const char* kNoNewWindowsScript = R"JS((function(){
  function openOutside(url){
    try{ if(window.top===window && typeof window.orviOpenExternal==="function") window.orviOpenExternal(String(url)); }catch(e){}
    return null;
  }
  window.open=function(url){ return openOutside(url===undefined?"":new URL(String(url),document.baseURI).href); };
  document.addEventListener("click",function(ev){
    var a=ev.target; while(a && a.nodeName!=="A") a=a.parentNode;
    if(!a || !a.href) return;
    var t=(a.getAttribute("target")||"").toLowerCase();
    if(t && t!=="_self" && t!=="_top" && t!=="_parent"){ ev.preventDefault(); openOutside(a.href); }
  },true);
})();)JS";
constexpr const char* kAlertCaption = "Quen";
constexpr const char* kCallFailureCaption = "ORVI";
constexpr std::size_t kMaxSkinFile = 16u << 20;

bool g_schemeInstalled = false;
bool g_schemeRegisteredOnce = false;

std::function<void(const std::string&)>& ExternalOpener() {
    static std::function<void(const std::string&)> opener = [](const std::string& url) { OpenUrl(url, true); };
    return opener;
}

std::string ToUtf8(const wxString& s) {
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

wxString FromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// A file of one of the program's resource folders (the skin, the stickers), read-only: no
// "..", no absolute part, and the real path must stay inside the folder (a link that
// leads out is refused).
bool ReadResourceFile(const std::string& folder, const std::string& relative, std::string& data) {
    if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos ||
        relative.find('\0') != std::string::npos)
        return false;
    std::size_t pos = 0;
    while (pos <= relative.size()) {
        std::size_t end = relative.find('/', pos);
        if (end == std::string::npos) end = relative.size();
        const std::string seg = relative.substr(pos, end - pos);
        if (seg.empty() || seg == "." || seg == "..") return false;
        pos = end + 1;
    }
    const std::string root = PathJoin(ProgramDir(), folder);
    char realRoot[PATH_MAX], realFile[PATH_MAX];
    if (!::realpath(root.c_str(), realRoot)) return false;
    if (!::realpath(PathJoin(root, relative).c_str(), realFile)) return false;
    const std::string rootText = std::string(realRoot) + "/";
    if (std::string(realFile).rfind(rootText, 0) != 0) return false;
    std::ifstream in(realFile, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    data = ss.str();
    return in.good() || in.eof() ? data.size() <= kMaxSkinFile : false;
}

std::string SniffImage(const std::string& data, const std::string& fallback) {
    if (data.rfind("\x89PNG", 0) == 0) return "image/png";
    if (data.rfind("GIF8", 0) == 0) return "image/gif";
    return fallback;
}

class ResourceSchemeHandler : public wxWebViewHandler {
public:
    ResourceSchemeHandler() : wxWebViewHandler("res") {}

    wxFSFile* GetFile(const wxString& uri) override {
        std::string url = ToUtf8(uri);
        const std::string prefix = std::string("res://") + kResourceHost + "/";
        if (!StartsWithNoCase(url, prefix)) return nullptr;
        std::string path = url.substr(prefix.size());
        path = path.substr(0, path.find_first_of("?#"));
        path = PercentDecode(path);
        std::string data, mime;
        const std::string skin = "resource/main/", stickers = "resource/sticker/";
        if (path.rfind(skin, 0) == 0 || path.rfind(stickers, 0) == 0) {
            const std::string& folder = path.rfind(skin, 0) == 0 ? skin : stickers;
            if (!ReadResourceFile(folder.substr(0, folder.size() - 1), path.substr(folder.size()), data)) return nullptr;
            mime = SniffImage(data, MimeTypeForFileName(path));
        } else {
            PageResource res;
            if (!FindPageResource(path, res)) return nullptr;
            data.assign(reinterpret_cast<const char*>(res.data), res.size);
            mime = res.mimeType;
        }
        wxMemoryOutputStream out;
        out.Write(data.data(), data.size());
        // The toolkit's scheme callback reads the file at once and never deletes it: the
        // handler keeps the last one and lets it go with the next request (or itself).
        last_.reset(new wxFSFile(new wxMemoryInputStream(out), uri, FromUtf8(mime), wxString(), wxDateTime::Now()));
        return last_.get();
    }

private:
    std::unique_ptr<wxFSFile> last_;
};

int KeyCodeOf(guint keyval) {
    switch (keyval) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: return VK_RETURN;
    case GDK_KEY_F5: return VK_F5;
    default: return 0x10000 + static_cast<int>(keyval);
    }
}

gboolean OnNativeKeyPress(GtkWidget*, GdkEventKey* ev, gpointer self) {
    const bool alt = (ev->state & GDK_MOD1_MASK) != 0 || ev->keyval == GDK_KEY_Alt_L || ev->keyval == GDK_KEY_Alt_R;
    return static_cast<CWebBrowser2*>(self)->HandleKey(KeyCodeOf(ev->keyval), alt) ? TRUE : FALSE;
}

gboolean OnNativeMotion(GtkWidget*, GdkEventMotion* ev, gpointer self) {
    static_cast<CWebBrowser2*>(self)->HandleMouseMove(static_cast<int>(ev->x), static_cast<int>(ev->y));
    return FALSE;  // the page sees the move too
}

void OnNativeScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = result ? webkit_javascript_result_get_js_value(result) : nullptr;
    if (!value || !jsc_value_is_string(value)) return;
    char* text = jsc_value_to_string(value);
    const std::string message = text ? text : "";
    g_free(text);
    static_cast<CWebBrowser2*>(self)->OnScriptMessage(message);
}

gboolean OnNativeContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
    return TRUE;  // the browser's own menu is never shown
}

std::string NewToken() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 32; ++i) t.push_back(hex[rd() & 15]);
    return t;
}

}  // namespace

// ---- the scheme host ----

class CPageSchemeHost::Impl {
public:
    wxFrame* frame = nullptr;
    wxWebView* view = nullptr;
};

CPageSchemeHost::CPageSchemeHost() : impl_(std::make_unique<Impl>()) {
    if (g_schemeRegisteredOnce) return;  // WebKit keeps one registration per process
    impl_->frame = new wxFrame(nullptr, wxID_ANY, "orvi-page-scheme", wxDefaultPosition, wxSize(10, 10));
    impl_->view = wxWebView::New(impl_->frame, wxID_ANY, "about:blank");
    if (!impl_->view) {
        impl_->frame->Destroy();
        impl_->frame = nullptr;
        return;
    }
    impl_->view->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new ResourceSchemeHandler));
    g_schemeRegisteredOnce = true;
    g_schemeInstalled = true;
}

CPageSchemeHost::~CPageSchemeHost() {
    if (impl_->frame) {
        g_schemeInstalled = false;
        impl_->frame->Destroy();
    }
}

bool CPageSchemeHost::IsInstalled() { return g_schemeInstalled; }

// ---- the browser ----

CWebBrowser2::CWebBrowser2(WebWindowKind kind) : kind_(kind), bridge_(std::make_unique<CWebPageBridge>(*this)) {}

CWebBrowser2::~CWebBrowser2() { DetachView(); }

void CWebBrowser2::SetExternalOpener(std::function<void(const std::string& url)> opener) {
    ExternalOpener() = std::move(opener);
}

bool CWebBrowser2::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
    if (view_) return true;
    view_ = wxWebView::New(parent, id, "about:blank", pos, size);
    if (!view_) return false;
    view_->EnableContextMenu(false);
    view_->EnableHistory(false);
    view_->Bind(wxEVT_WEBVIEW_NAVIGATING, &CWebBrowser2::OnNavigating, this);
    view_->Bind(wxEVT_WEBVIEW_LOADED, &CWebBrowser2::OnLoaded, this);
    view_->Bind(wxEVT_WEBVIEW_NEWWINDOW, &CWebBrowser2::OnNewWindow, this);
    view_->Bind(wxEVT_DESTROY, &CWebBrowser2::OnViewDestroyed, this);
    if (auto* native = static_cast<WebKitWebView*>(view_->GetNativeBackend())) {
        WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(native);
        WebKitUserScript* guard = webkit_user_script_new(kNoNewWindowsScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager, guard);
        webkit_user_script_unref(guard);
        // The pages' messages come straight from WebKit: the toolkit's own registration
        // runs a script and waits for it, i.e. for the web process to start, before the
        // first page may even begin to load.
        webkit_user_content_manager_register_script_message_handler(manager, kMessageHandler);
        g_signal_connect(manager, (std::string("script-message-received::") + kMessageHandler).c_str(),
                         G_CALLBACK(OnNativeScriptMessage), this);
        g_signal_connect(native, "key-press-event", G_CALLBACK(OnNativeKeyPress), this);
        g_signal_connect(native, "context-menu", G_CALLBACK(OnNativeContextMenu), this);
        g_signal_connect(native, "motion-notify-event", G_CALLBACK(OnNativeMotion), this);
        g_signal_connect(native, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) -> gboolean {
                             static_cast<CWebBrowser2*>(self)->ShowScriptDialogLater(dialog);
                             return TRUE;
                         }),
                         this);
    }
    return true;
}

// A page's alert or confirmation becomes a box on the next turn of the event loop, never
// inside WebKit's signal: a box's own loop may see the view destroyed (the program ending,
// the window closing), and WebKit must not return into a view that is gone. The dialog is
// held until the box is answered; the page's script waits for it meanwhile.
void CWebBrowser2::ShowScriptDialogLater(WebKitScriptDialog* dialog) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return;  // the pages ask nothing else
    const char* message = webkit_script_dialog_get_message(dialog);
    const std::string text = message ? message : "";
    webkit_script_dialog_ref(dialog);
    const WindowHandle owner = owner_;
    auto answer = [dialog, type, text, owner] {
        if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
            ShowMessageBox(owner, text, kAlertCaption, MB_OK);
        } else {
            webkit_script_dialog_confirm_set_confirmed(dialog,
                                                       ShowMessageBox(owner, text, kAlertCaption, MB_OKCANCEL) == IDOK);
        }
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    };
    if (wxTheApp) {
        wxTheApp->CallAfter(answer);
    } else {
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    }
}

namespace {

// The message handler sits on the view's content manager, which the web process can still
// signal after the view is gone: unregister our handler name and cut every handler the
// browser (or the toolkit, for the view) left there before the view goes.
void DropScriptMessageHandlers(wxWebView* view, CWebBrowser2* browser) {
    auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
    if (!native) return;
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(native);
    if (!manager) return;
    webkit_user_content_manager_unregister_script_message_handler(manager, kMessageHandler);
    g_signal_handlers_disconnect_matched(manager, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, view);
    g_signal_handlers_disconnect_matched(manager, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, browser);
}

}  // namespace

void CWebBrowser2::DetachView() {
    if (!view_) return;
    // Calls queued but not yet sent still go to the view; it then waits for their results
    // like for the others.
    bridge_->Flush();
    wxWebView* view = view_;
    view_ = nullptr;
    loaded_ = false;
    if (auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend()))
        g_signal_handlers_disconnect_by_data(native, this);
    DropScriptMessageHandlers(view, this);
    view->Unbind(wxEVT_WEBVIEW_NAVIGATING, &CWebBrowser2::OnNavigating, this);
    view->Unbind(wxEVT_WEBVIEW_LOADED, &CWebBrowser2::OnLoaded, this);
    view->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &CWebBrowser2::OnNewWindow, this);
    view->Unbind(wxEVT_DESTROY, &CWebBrowser2::OnViewDestroyed, this);
    const bool out = bridge_->BatchesOut();
    bridge_->ResetQueue();
    if (!out) {
        view->Destroy();
        return;
    }
    ParkUntilCallsReturn(view);
}

namespace {

// The hidden window that holds web views waiting for their queued calls' results.
wxWeakRef<wxFrame>& ParkingFrame() {
    static wxWeakRef<wxFrame> frame;
    return frame;
}

}  // namespace

std::size_t CWebBrowser2::ParkedViewCount() {
    return ParkingFrame() ? ParkingFrame()->GetChildren().GetCount() : 0;
}

// Where a sent batch's result goes. Each batch out holds it, so it outlives the bridge.
struct ScriptSink {
    CWebPageBridge* bridge = nullptr;  // null once the view was parked or the bridge went
    std::size_t generation = 0;        // the page the batches went to
    std::size_t out = 0;               // batches sent whose results have not come back
    std::function<void()> parkedResult;  // after each result once the view was parked
};

namespace {

struct SentBatch {
    std::shared_ptr<ScriptSink> sink;
    std::size_t generation;
};

void OnBatchDone(GObject* source, GAsyncResult* res, gpointer data) {
    std::unique_ptr<SentBatch> sent(static_cast<SentBatch*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
    std::string text;
    if (value) {
        if (jsc_value_is_string(value)) {
            char* s = jsc_value_to_string(value);
            if (s) text = s;
            g_free(s);
        }
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    ScriptSink& sink = *sent->sink;
    if (sink.out > 0) --sink.out;
    if (sink.parkedResult) {
        sink.parkedResult();
        return;
    }
    if (!sink.bridge || sent->generation != sink.generation) return;  // an earlier page's batch
    sink.bridge->OnCallDone();
    if (value) sink.bridge->OnCallResult(text);
}

}  // namespace

// A queued script's result comes back to the view that ran it: destroying the view before
// then would hand WebKit's reply to a view that is gone. A view that still waits is hidden
// in a parking window and destroyed once the last of its results has arrived.
void CWebBrowser2::ParkUntilCallsReturn(wxWebView* view) {
    if (!ParkingFrame()) ParkingFrame() = new wxFrame(nullptr, wxID_ANY, "orvi-parked-views", wxDefaultPosition, wxSize(10, 10));
    view->Hide();
    view->Reparent(ParkingFrame().get());
    wxWeakRef<wxWebView> weak(view);
    std::shared_ptr<ScriptSink> sink = bridge_->TakeSink();
    ScriptSink* raw = sink.get();  // the sink holds the function: no cycle through a shared_ptr
    sink->parkedResult = [raw, weak] {
        if (raw->out == 0 && wxTheApp)
            wxTheApp->CallAfter([weak] {
                if (weak) weak->Destroy();
                if (ParkedViewCount() == 0 && ParkingFrame()) ParkingFrame()->Destroy();
            });
    };
}

void CWebBrowser2::OnViewDestroyed(wxWindowDestroyEvent& e) {
    if (e.GetEventObject() == view_) {
        // The view goes before this host (its window went first): nothing it still reports
        // while it is taken down (a load it stops, a navigation) reaches the host's owner.
        if (auto* native = static_cast<WebKitWebView*>(view_->GetNativeBackend()))
            g_signal_handlers_disconnect_by_data(native, this);
        DropScriptMessageHandlers(view_, this);
        view_->Unbind(wxEVT_WEBVIEW_NAVIGATING, &CWebBrowser2::OnNavigating, this);
        view_->Unbind(wxEVT_WEBVIEW_LOADED, &CWebBrowser2::OnLoaded, this);
        view_->Unbind(wxEVT_WEBVIEW_NEWWINDOW, &CWebBrowser2::OnNewWindow, this);
        view_ = nullptr;
        loaded_ = false;
    }
    e.Skip();
}

std::string CWebBrowser2::ResourceUrl(int id) { return std::string("res://") + kResourceHost + "/" + std::to_string(id); }

bool CWebBrowser2::NavigateResource(int id) {
    if (!view_) return false;
    loaded_ = false;
    token_.clear();
    view_->LoadURL(ResourceUrl(id));
    return true;
}

IPageBridge& CWebBrowser2::Bridge() { return *bridge_; }

bool CWebBrowser2::HandleKey(int keyCode, bool alt) {
    switch (DecideKey(keyCode, alt, marker_, notify_.IsWindow())) {
    case KeyAction::Pass: return false;
    case KeyAction::Notice27: PostToWindow(notify_, WM_APP_NOTICE, kNoticeBrowserKey, VK_ESCAPE); return true;
    case KeyAction::Notice13: PostToWindow(notify_, WM_APP_NOTICE, kNoticeBrowserKey, VK_RETURN); return true;
    case KeyAction::Consume: return true;
    }
    return false;
}

void CWebBrowser2::HandleMouseMove(int x, int y) {
    if (!view_ || !owner_.IsWindow()) return;
    const wxPoint p = view_->ClientToScreen(wxPoint(x, y));
    PostToWindow(owner_, WM_MOUSEMOVE, 0, (static_cast<LPARAM>(p.y) << 16) | (p.x & 0xFFFF));
}

void CWebBrowser2::OnNavigating(wxWebViewEvent& e) {
    const NavDecision d = ClassifyNavigation(kind_, ToUtf8(e.GetURL()));
    if (d.action == NavAction::Load) return;
    e.Veto();
    if (d.action == NavAction::SendFile && onFileDrop_) {
        const std::string path = d.path;
        CallAfter([this, path] {
            if (onFileDrop_) onFileDrop_(path);
        });
    }
}

void CWebBrowser2::OnLoaded(wxWebViewEvent& e) {
    if (!view_ || e.GetEventObject() != view_) return;  // a view being taken down
    const std::string url = ToUtf8(e.GetURL());
    if (!StartsWithNoCase(url, std::string("res://") + kResourceHost + "/")) {
        loaded_ = false;
        return;
    }
    // Only a page that exists counts as loaded (a missing resource shows an error page).
    std::string name = url.substr(std::string("res://").size() + std::string(kResourceHost).size() + 1);
    name = name.substr(0, name.find_first_of("?#"));
    PageResource res;
    if (!FindPageResource(name, res) || res.mimeType.rfind("text/html", 0) != 0) {
        loaded_ = false;
        return;
    }
    loaded_ = true;
    bridge_->ResetFailures();
    bridge_->ResetQueue();
    HandToken();
    if (onLoaded_) onLoaded_();
}

void CWebBrowser2::HandToken() {
    token_ = NewToken();
    bridge_->Queue("if(window.orviReceiveToken)orviReceiveToken(" + ScriptStringLiteral(token_) + ");");
}

void CWebBrowser2::OnNewWindow(wxWebViewEvent& e) {
    const std::string url = ToUtf8(e.GetURL());
    if (OpensExternally(url) && ExternalOpener()) ExternalOpener()(url);
}

void CWebBrowser2::OnScriptMessage(const std::string& message) {
    std::string url;
    if (!AcceptPageMessage(token_, message, url)) return;  // not from this page
    if (url.rfind(kOpenPrefix, 0) == 0) {
        const std::string target = url.substr(std::string(kOpenPrefix).size());
        if (OpensExternally(target) && ExternalOpener()) ExternalOpener()(target);
        return;
    }
    if (url.rfind(kClickPrefix, 0) == 0) {
        HandleClick(url.substr(std::string(kClickPrefix).size()));
        return;
    }
    CStringArray pieces;
    if (!ParseToAppUrl(url, pieces) || pieces.empty()) return;
    // Run after the handler returns, and only while the page is still this window's: a
    // view that was let go meanwhile (destroyed or parked) carries no commands.
    CallAfter([this, pieces] {
        if (onCommand_ && view_) onCommand_(pieces);
    });
}

void CWebBrowser2::HandleClick(const std::string& payload) {
    Json::Value v;
    Json::CharReaderBuilder rb;
    std::string errs;
    std::istringstream in(payload);
    if (!Json::parseFromStream(rb, in, &v, &errs) || !v.isObject()) return;
    auto text = [&](const char* k) { return v[k].isString() ? v[k].asString() : std::string(); };
    auto number = [&](const char* k) { return v[k].isNumeric() ? static_cast<int>(v[k].asDouble()) : 0; };
    lastClick_ = {text("id"), text("cls"), text("userName"), text("content")};
    if (!view_) return;
    const wxPoint screen = view_->ClientToScreen(wxPoint(number("x"), number("y")));
    const unsigned message = text("kind") == "D" ? WM_WEB_DBLCLK : WM_WEB_RCLICK;
    const WindowHandle owner = owner_;
    CallAfter([owner, message, screen] {
        SendToWindow(owner, message, static_cast<WPARAM>(screen.x), static_cast<LPARAM>(screen.y));
    });
}

// ---- the bridge ----

CWebPageBridge::CWebPageBridge(CWebBrowser2& browser) : browser_(browser), sink_(std::make_shared<ScriptSink>()) {
    sink_->bridge = this;
}

CWebPageBridge::~CWebPageBridge() {
    if (sink_->bridge == this) sink_->bridge = nullptr;
}

bool CWebPageBridge::BatchesOut() const { return sink_->out > 0; }

std::shared_ptr<ScriptSink> CWebPageBridge::TakeSink() {
    std::shared_ptr<ScriptSink> old = std::move(sink_);
    old->bridge = nullptr;
    sink_ = std::make_shared<ScriptSink>();
    sink_->bridge = this;
    sink_->generation = old->generation + 1;
    return old;
}

void CWebPageBridge::ResetQueue() {
    pending_ = 0;
    batch_.clear();
    ++sink_->generation;
}

bool CWebPageBridge::IsPageLoaded() const { return browser_.view_ && browser_.loaded_; }

bool CWebPageBridge::CallPageScript(const std::string& function, const std::string& argumentText) {
    return CallPageScriptArgs(function, SplitScriptArguments(argumentText));
}

bool CWebPageBridge::CallPageScriptArgs(const std::string& function, const std::vector<std::string>& args) {
    if (!IsPageLoaded() || !IsScriptIdentifier(function)) return false;
    std::string argList;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) argList.push_back(',');
        argList += ScriptStringLiteral(args[i]);
    }
    std::string call;
    call.reserve(function.size() + argList.size() + 12);
    call += "c(\"";
    call += function;  // an identifier: nothing to escape
    call += "\",[";
    call += argList;
    call += "]);";
    QueueStatement(std::move(call));
    return true;
}

void CWebPageBridge::OnCallResult(const std::string& result) {
    std::size_t start = 0;
    while (start < result.size()) {
        std::size_t end = result.find(',', start);
        if (end == std::string::npos) end = result.size();
        ReportFailure(result.substr(start, end - start));
        start = end + 1;
    }
}

void CWebPageBridge::ReportFailure(const std::string& result) {
    if (result.size() < 2 || (result[0] != 'U' && result[0] != 'X')) return;
    const std::string name = result.substr(1);
    if (!IsScriptIdentifier(name)) return;
    const std::uint32_t code = result[0] == 'U' ? DISP_E_UNKNOWNNAME : DISP_E_EXCEPTION;
    for (const auto& n : failedNames_)
        if (n == name) {
            DebugPrint("PAGE", "page call %s failed again (0x%08X)", name.c_str(), code);
            return;
        }
    failedNames_.push_back(name);
    ShowMessageBox(browser_.owner_, GetSystemErrorText(code), kCallFailureCaption, MB_OK);
}

bool CWebPageBridge::SetPageAppValues(const PageAppValues& values) {
    return CallPageScriptArgs("setAppValueAll", std::vector<std::string>(values.begin(), values.end()));
}

void CWebPageBridge::Queue(const std::string& script) {
    QueueStatement("(function(){try{" + script + "\n}catch(e){}})();");
}

namespace {
// A batch this large goes out at once rather than waiting for the event loop.
constexpr std::size_t kBatchFlushBytes = 64 * 1024;
}  // namespace

void CWebPageBridge::QueueStatement(std::string statement) {
    if (!browser_.view_) return;
    // Every call catches its own failure (the batch's c() does), so one failing call never
    // stops the ones after it in the batch.
    if (batch_.empty()) batch_.reserve(kBatchFlushBytes + 4096);
    batch_ += statement;
    if (batch_.size() >= kBatchFlushBytes) {
        Flush();
        return;
    }
    if (!flushScheduled_) {
        flushScheduled_ = true;
        browser_.CallAfter([this] { Flush(); });
    }
}

void CWebPageBridge::Flush() {
    flushScheduled_ = false;
    if (batch_.empty()) return;
    // c(name, args) calls the page function by its name; its value is the failing calls'
    // marks: "U<name>" for a name the page lacks, "X<name>" for a call that threw.
    static const char kHead[] =
        "(function(){var r=[];function c(n,a){var f=window[n];if(typeof f!==\"function\"){r.push(\"U\"+n);return;}"
        "try{f.apply(window,a);}catch(e){r.push(\"X\"+n);}}";
    static const char kTail[] = "return r.join(\",\");})()";
    std::string script;
    script.reserve(sizeof kHead + batch_.size() + sizeof kTail);
    script += kHead;
    script += batch_;
    script += kTail;
    batch_.clear();
    auto* native = browser_.view_ ? static_cast<WebKitWebView*>(browser_.view_->GetNativeBackend()) : nullptr;
    if (!native) return;
    ++pending_;
    ++sink_->out;
    // Straight to WebKit as UTF-8: the toolkit's own call would convert the text to wide
    // characters and back and run it through eval.
    webkit_web_view_evaluate_javascript(native, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, &OnBatchDone, new SentBatch{sink_, sink_->generation});
}

void CWebPageBridge::WaitForQueuedCalls() {
    // A read sees the effect of every call queued before it: WebKit may run a synchronous
    // script ahead of queued ones, so the queue goes out and drains first (the web process
    // answers each batch; a view that goes away meanwhile ends the wait).
    Flush();
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    while (pending_ > 0 && IsPageLoaded() && g_get_monotonic_time() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(100);
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
    }
}

bool CWebPageBridge::RunRead(const std::string& script, std::string& json) {
    if (!IsPageLoaded()) return false;
    WaitForQueuedCalls();
    if (!IsPageLoaded()) return false;
    wxString out;
    const std::string wrapped = "(function(){try{return JSON.stringify(" + script + ");}catch(e){return \"\";}})()";
    if (!browser_.view_->RunScript(FromUtf8(wrapped), &out)) return false;
    json = ToUtf8(out);
    return !json.empty() && json != "undefined";
}

namespace {
bool JsonString(const std::string& json, std::string& out) {
    Json::Value v;
    Json::CharReaderBuilder rb;
    std::string errs;
    std::istringstream in(json);
    if (!Json::parseFromStream(rb, in, &v, &errs) || !v.isString()) return false;
    out = v.asString();
    return true;
}
}  // namespace

std::string CWebPageBridge::GetPageAppValue(int n) {
    std::string json, text;
    if (!RunRead("(function(){var e=document.getElementById(\"app_value" + std::to_string(n) +
                     "\");return e?e.textContent:\"\";})()",
                 json) ||
        !JsonString(json, text))
        return {};
    return text;
}

bool CWebPageBridge::FindPageElementById(const std::string& id, std::string* text) {
    std::string json, value;
    if (!RunRead("(function(){var e=document.getElementById(" + ScriptStringLiteral(id) +
                     ");return e?[e.textContent]:null;})()",
                 json))
        return false;
    Json::Value v;
    Json::CharReaderBuilder rb;
    std::string errs;
    std::istringstream in(json);
    if (!Json::parseFromStream(rb, in, &v, &errs) || !v.isArray() || v.size() != 1) return false;
    if (text) *text = v[0].asString();
    return true;
}

std::string CWebPageBridge::FindChildTextByClass(const std::string& className, const std::string& elementId) {
    std::string json, text;
    const std::string script = "(function(){var root=document.getElementById(" + ScriptStringLiteral(elementId) +
                               ");if(!root)return \"\";var want=" + ScriptStringLiteral(className) +
                               ";function walk(n){for(var c=n.firstElementChild;c;c=c.nextElementSibling){"
                               "if(c.className===want)return c.innerText;var r=walk(c);if(r)return r;}return \"\";}"
                               "return walk(root);})()";
    if (!RunRead(script, json) || !JsonString(json, text)) return {};
    return text;
}

std::string CWebPageBridge::ReadPageJson(const std::string& expression) {
    std::string json;
    return RunRead("(" + expression + ")", json) ? json : std::string();
}

}  // namespace orvi
