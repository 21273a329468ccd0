/*
 * Loads the program's pages into a real web view so tests can run scripts in them and see what
 * they send back. A global test environment sets up the skin folder, the message box recorder and
 * the page scheme host before the first test. Each PageWindow then owns a frame and a browser and
 * collects the page's commands and the window messages. Open has to succeed before scripts, reads
 * or screenshots, which all go through that browser. The recorded boxes and opened addresses are
 * shared by the whole test run and carry over from one test to the next.
 */
#include "tests/pages/page_fixture.h"

#include <cairo.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <sstream>

#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {

namespace {

// Null until the environment's SetUp has run, so it can't be used from static initialisers.
std::shared_ptr<MessageBoxRecorder> g_boxes;

class PagesEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The skin folder of the built program folder.
        ::setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);
        g_boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(g_boxes);
        host_ = std::make_unique<CPageSchemeHost>();
        // Links that would leave the program are noted here instead of starting the desktop's
        // browser. The list is static, so the callback needs no pointer to the environment.
        CWebBrowser2::SetExternalOpener([](const std::string& url) { opened.push_back(url); });
    }
    // Released here and not in the destructor, which runs later, when the test framework deletes
    // its environments.
    void TearDown() override { host_.reset(); }
    static std::vector<std::string> opened;

private:
    std::unique_ptr<CPageSchemeHost> host_;
};
std::vector<std::string> PagesEnvironment::opened;

// Registered while statics are initialised, before the tests start. The framework takes ownership,
// so the object must not be deleted here.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new PagesEnvironment);

}  // namespace

std::shared_ptr<MessageBoxRecorder> PageBoxes() { return g_boxes; }
// A reference to the shared list itself, so a test can clear what earlier tests left in it.
std::vector<std::string>& ExternallyOpened() { return PagesEnvironment::opened; }

PageWindow::PageWindow() = default;

// The order matters: first no more messages reach this object, then the browser goes while its
// parent frame still exists. Destroy only schedules the frame's deletion, and the short pump lets
// it happen. The frame is null if Open was never called.
PageWindow::~PageWindow() {
    DetachHandle();
    browser_.reset();
    if (frame_) frame_->Destroy();
    PumpFor(20);
}

bool PageWindow::Open(WebWindowKind kind, int resource, int width, int height, int timeoutMs) {
    frame_ = new wxFrame(nullptr, wxID_ANY, "page test", wxPoint(0, 0), wxSize(width, height));
    browser_ = std::make_unique<CWebBrowser2>(kind);
    if (!browser_->Create(frame_, wxID_ANY, wxPoint(0, 0), frame_->GetClientSize())) return false;
    // Owner and command handler are set before the first page loads, so commands sent during
    // loading are recorded too.
    browser_->SetOwner(GetTargetHandle());
    browser_->SetCommandHandler([this](const CStringArray& pieces) { commands.push_back(pieces); });
    frame_->Show();
    return Reload(resource, timeoutMs);
}

bool PageWindow::Reload(int resource, int timeoutMs) {
    browser_->NavigateResource(resource);
    // False here means the page did not finish loading in time.
    if (!PumpUntil([&] { return browser_->IsPageLoaded(); }, timeoutMs)) return false;
    Settle();
    return true;
}

void PageWindow::Run(const std::string& script) {
    // A direct script runs after every call the program queued before it.
    Bridge().ReadPageJson("1");
    wxString out;
    // The line break before the closing bracket keeps a script that ends in a line comment from
    // swallowing it. The final 1 gives the call a simple value to return; the script's own result
    // is dropped.
    browser_->GetView()->RunScript(wxString::FromUTF8(("(function(){" + script + "\n})(); 1").c_str()), &out);
}

Json::Value PageWindow::Eval(const std::string& expression) {
    const std::string json = Bridge().ReadPageJson(expression);
    Json::Value v;
    Json::CharReaderBuilder rb;
    std::string errs;
    std::istringstream in(json);
    // Text that does not parse gives a null value, the same as an expression that is null in the
    // page.
    if (!Json::parseFromStream(rb, in, &v, &errs)) return Json::Value();
    return v;
}

// The read comes back only after the calls queued before it, and the short pump then delivers what
// they set off.
void PageWindow::Settle() {
    Eval("1");
    PumpFor(10);
}

bool PageWindow::WaitCommands(std::size_t n, int timeoutMs) {
    // Counts everything in commands so far, not just new arrivals; a test that waits for the next
    // one must clear the list or add to n.
    return PumpUntil([&] { return commands.size() >= n; }, timeoutMs);
}

std::vector<CStringArray> PageWindow::CommandsNamed(const std::string& cmd) const {
    std::vector<CStringArray> out;
    for (const auto& c : commands)
        if (!c.empty() && c[0] == cmd) out.push_back(c);
    return out;
}

LRESULT PageWindow::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    messages.push_back({message, wParam, lParam});
    return 0;
}

namespace {
// Carries the result from the snapshot callback to the waiting function. done is separate from
// surface because a failed snapshot ends the wait with a null surface.
struct SnapshotWait {
    bool done = false;
    cairo_surface_t* surface = nullptr;
};
void OnSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
    auto* w = static_cast<SnapshotWait*>(data);
    w->surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
    w->done = true;
}
}  // namespace

bool PageWindow::SaveScreenshot(const std::string& name) {
    Settle();
    return SaveViewScreenshot(browser_->GetView(), name);
}

// The snapshot is asynchronous, so the event loop is pumped for up to 20 seconds until the
// callback has run. Only the visible part of the page is taken. The result is false when there is
// no surface or the PNG can't be written.
bool SaveViewScreenshot(wxWebView* view, const std::string& name) {
    PumpFor(300);  // images and layout settle
    auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
    SnapshotWait wait;
    webkit_web_view_get_snapshot(native, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                 OnSnapshot, &wait);
    PumpUntil([&] { return wait.done; }, 20000);
    if (!wait.surface) return false;
    const std::string path = TestOutputDir() + "/" + name + ".png";
    const bool ok = cairo_surface_write_to_png(wait.surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    // The finish call handed the surface over, so it is released here whether or not the write
    // worked.
    cairo_surface_destroy(wait.surface);
    return ok;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs) { return PumpUntil(pred, timeoutMs); }

// Joins ten values with backspaces in the order the page's setInfo call expects them; the
// arguments fill places 1, 9 and 10. An argument that contains a backspace would shift the ones
// after it.
std::string DemoSetInfoArgs(const std::string& moreInfo, const std::string& productType,
                            const std::string& statusMode) {
    return productType + "\b100\btok-1\bhttp://127.0.0.1:1/\b" + kPageSkinRoot + "\b" + kPageImageRoot +
           "\b" + std::string(kPageImageRoot) + "profile/\bhttp://127.0.0.1:1/download\b" + moreInfo + "\b" +
           statusMode;
}

// Gives -1 for unreadable or non-numeric answers, so an expression that can really be -1 can't be
// told from a failure.
int PageJsonInt(IPageBridge& page, const std::string& expression) {
    Json::Value v;
    Json::Reader().parse(page.ReadPageJson(expression), v);
    return v.isNumeric() ? v.asInt() : -1;
}

std::string PageJsonText(IPageBridge& page, const std::string& expression) {
    Json::Value v;
    Json::Reader().parse(page.ReadPageJson(expression), v);
    // Anything but a string becomes an empty text, including a failed read.
    return v.isString() ? v.asString() : "";
}

}  // namespace orvi::test
