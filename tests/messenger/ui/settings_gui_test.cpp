// The options dialog, the password change and the picture preview under Xvfb against the
// development server: one signed-in session for the whole group, a recording main window
// that sees every server packet (and hands them to an open password dialog, as the main
// window does), and recorded message boxes.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/app.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <type_traits>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/main_dlg.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/img_dlg.h"
#include "messenger/ui/monitors.h"
#include "messenger/ui/opt_main_dlg.h"
#include "messenger/ui/opt_pages.h"
#include "messenger/ui/upd_pw_dlg.h"
#include "messenger/windows/settings_dialogs.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/worker.h"
#include "tests/messenger/ui/gui_util.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {
namespace {

// A copy of one server packet's codes and fields as strings, so a test can check a packet long
// after the packet object itself is out of reach.
struct Seen {
    std::uint16_t command = 0, sub = 0;
    std::vector<std::string> texts;
};

// The main window as these tests need it: every packet after the store updates, recorded,
// and lent to the open password dialog.
class RecordingMain : public MessageTarget {
public:
    explicit RecordingMain(COrviAppCore& app) : app_(app) {}
    // Detaches while the object is still a whole RecordingMain. Once this destructor body has
    // finished, the members go and a virtual call no longer reaches the OnWindowMessage below.
    ~RecordingMain() override { DetachHandle(); }
    // Takes packet notices that carry a packet and answers 0 to everything. The packet is used in
    // place through lParam and is not freed here.
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_APP_NOTICE || wParam != NOTICE_PACKET || !lParam) return 0;
        auto& p = *reinterpret_cast<CNvPacket*>(lParam);
        // The stores are updated before the packet is recorded, so a test that waits for an entry
        // in the record can read the changed user data or options straight away.
        app_.ApplyMainWindowStoreUpdates(p);
        Seen s{p.Command(), p.SubCode(), {}};
        for (int i = 0; i < p.GetFieldCount(); ++i) s.texts.push_back(p.GetString(i));
        seen.push_back(s);
        // The dialog comes last and gets the same packet object, so whatever it does in reply runs
        // on updated stores and with the packet already on record.
        if (password) password->OnServerPacket(p);
        return 0;
    }
    // Gives copies in order of arrival, so back() is the latest match, and the result stays valid
    // when more packets are recorded.
    std::vector<Seen> Of(std::uint16_t command, std::uint16_t sub) const {
        std::vector<Seen> out;
        for (const auto& s : seen)
            if (s.command == command && s.sub == sub) out.push_back(s);
        return out;
    }
    // Grows for the whole group and is not cleared between tests. A test therefore notes a count
    // before it acts and looks at the difference afterwards.
    std::vector<Seen> seen;
    // Borrowed, and null while no password dialog is open. PasswordDialog sets it and takes it
    // back before its dialog goes.
    CUpdPwDlg* password = nullptr;

private:
    COrviAppCore& app_;
};

// The window layer handed to the controller. Creating and destroying the main window have an
// effect here; the other calls do nothing or answer cancel.
class Windows : public IMessengerWindows {
public:
    explicit Windows(COrviAppCore& app) : app_(app) {}
    // With cancel as the fixed answer, no session can come from the login dialog. The group signs
    // in with the credentials that the set-up stores.
    int RunLoginDialog(const WindowHandle&) override { return IDCANCEL; }
    void ShowLoginDialog() override {}
    void CreateMainWindow(const WindowHandle&) override {
        // A second call keeps the existing recorder, so its record and the registered handle stay
        // as they were.
        if (main) return;
        main = std::make_unique<RecordingMain>(app_);
        SetMainWindowHandle(main->GetTargetHandle());
    }
    void RestoreMainWindow() override {}
    void DestroyMainWindow() override {
        // The registered handle is replaced by an empty one before the recorder is deleted, so it
        // never names a window that is gone.
        SetMainWindowHandle(WindowHandle());
        main.reset();
    }
    void ShowAbout(const WindowHandle&) override {}
    std::unique_ptr<RecordingMain> main;

private:
    COrviAppCore& app_;
};

// Works on bytes: letters and digits pass, anything else becomes a percent sign and two hex
// digits. A quote becomes %22 and an ampersand %26, so a whole JSON text fits into one query
// value.
std::string PercentEncode(const std::string& text) {
    std::string out;
    // The unsigned type keeps the argument of isalnum in its allowed range and keeps %02X at two
    // digits for the bytes of UTF-8 text.
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

// Returns the HTTP status, or 0 when no response came, so a failed connection also fails a
// comparison with 200.
int PostTo(const std::string& webBase, const std::string& pathAndQuery) {
    httplib::Client client(webBase);
    auto res = client.Post(pathAndQuery.c_str());
    return res ? res->status : 0;
}

// The server's running number of uploads. A failed request or a missing header reads as 0, and the
// tests compare against a count taken earlier instead of a fixed number.
int UploadCount(const std::string& webBase) {
    httplib::Client client(webBase);
    auto res = client.Get("/transfer/last-upload");
    return res && res->has_header("X-Upload-Count") ? std::atoi(res->get_header_value("X-Upload-Count").c_str()) : 0;
}

template <class T>
struct Destroyer {
    // A top-level wx window is removed with Destroy, not delete: wx puts the deletion off until
    // events still queued for the window can no longer hit freed memory.
    void operator()(T* w) const {
        if (w) w->Destroy();
    }
};
template <class T>
using WindowPtr = std::unique_ptr<T, Destroyer<T>>;

// The static members hold one session for the group, while the plain members start afresh with
// each test. Changes to the user's status, photo, password and options carry over into later
// tests, so those read the current value first where it matters.
class SettingsGui : public ::testing::Test {
protected:
    // The order counts: the server starts first because its address and port go into the
    // environment, and the environment, the message boxes and the credentials are in place before
    // the app core starts and the controller opens.
    static void SetUpTestSuite() {
        server = new DevServerProcess();
        ASSERT_TRUE(server->Ok());
        home = new TempHome();
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);  // the skin
        // The server itself names the address that takes uploads, and the tests use that answer as
        // it stands.
        httplib::Client client(server->WebBase());
        auto res = client.Get("/transfer/upload-base");
        ASSERT_TRUE(res && res->status == 200);
        uploadBase = res->body;
        // The upload port stands in for the whole web base.
        setenv("ORVI_WEB_BASE", uploadBase.c_str(), 1);
        setenv("ORVI_MESSAGING_PORT", std::to_string(server->MsgPort()).c_str(), 1);
        // Installed before the app exists, so a box raised during start-up already goes to the
        // recorder.
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        app = new COrviAppCore();
        // Credentials and automatic login together let the controller sign in without the login
        // dialog, which would answer cancel.
        app->account.SetCredentials("VARTO", "demo", "demo1234");
        app->options.SetAutoLogin(1);
        // An empty terminator keeps a request to end the program from ending the test process.
        app->SetProgramTerminator([](const std::string&) {});
        app->InitCore();
        windows = new Windows(*app);
        controller = new CMainDlg(*app, *windows, [] {});
        ASSERT_TRUE(controller->Open());
        // Signing in needs the event loop, so this pumps until both the recorder and a ready
        // session are there. Tests use Main() without a check and depend on this.
        ASSERT_TRUE(PumpUntil([] { return windows->main && app->SessionsReady() >= 1; }, 30000));
        // OwnIntro and OwnPhoto dereference this same lookup, so the signed-in user's record has
        // to be present before the first test runs.
        ASSERT_TRUE(app->org.GetUserCopy(app->account.UserSeq()));
    }
    static void TearDownTestSuite() {
        // The pointers may still be null here, because a failed assertion leaves the set-up early
        // and this function runs all the same.
        if (controller) {
            controller->Stop();
            controller->Destroy();
            // Gives the event loop a turn to finish what Destroy put off, while the app and the
            // windows object still exist.
            PumpFor(50);
        }
        if (app) app->Shutdown();
        // Worker threads are joined before the objects they may use are deleted. Reopen then lets
        // the pool take work again after this group.
        Workers().StopAndJoinAll();
        Workers().Reopen();
        // The recorder holds a reference to the app, so it has to go before the app is deleted.
        if (windows) windows->DestroyMainWindow();
        delete app;
        delete windows;
        app = nullptr;
        windows = nullptr;
        controller = nullptr;
        SetMessageBoxes(nullptr);
        delete home;
        delete server;
        unsetenv("ORVI_WEB_BASE");
        unsetenv("ORVI_MESSAGING_PORT");
    }
    // Boxes from an earlier test, or from signing in, would otherwise show up in the exact
    // comparisons of this one.
    void SetUp() override { boxes->Clear(); }

    RecordingMain& Main() { return *windows->main; }
    // The dialogs' context with recording stand-ins for the main window's parts.
    SettingsContext Context() {
        // The callbacks capture this fixture, so they may run only during the test that made the
        // context.
        SettingsContext c;
        c.app = app;
        c.updateMyInfoOnPage = [this] { ++cardUpdates; };
        c.applyFontToChats = [this] { ++fontApplies; };
        // Joins the flag and the number into one text: flag 0 with number 0101 is recorded as
        // 00101.
        c.sendVoiceNumberNotice = [this](int on, const std::string& n) { notices.push_back(std::to_string(on) + n); };
        // photoChoice is read when the dialog asks for a file, so a test may set it before or
        // after opening the dialog.
        c.choosePhotoFile = [this](wxWindow*) { return photoChoice; };
        c.chooseFolder = [](wxWindow*, const std::string&) { return std::string(); };
        return c;
    }
    // Shown without a modal loop, so the test keeps control and drives the pages itself. Ended()
    // and Result() then tell how the dialog finished.
    WindowPtr<COptMainDlg> OpenOptions() {
        WindowPtr<COptMainDlg> dlg(new COptMainDlg(Context()));
        dlg->Show();
        PumpFor(50);
        return dlg;
    }
    // Reads the user record anew on each call, so the value is what the store holds now and not
    // what a dialog shows.
    std::string OwnIntro() { return app->org.GetUserCopy(app->account.UserSeq())->intro; }
    std::string OwnPhoto() { return app->org.GetUserCopy(app->account.UserSeq())->photoPath; }
    // Writes a 40 by 30 single-colour bitmap into the temporary home and returns its path.
    std::string SmallPicture(const std::string& name) {
        wxImage img(40, 30);
        img.SetRGB(wxRect(0, 0, 40, 30), 200, 40, 40);
        // SaveFile needs a registered handler for the picture type, so the handlers come first.
        EnsureImageHandlers();
        const std::string path = home->Join(name);
        img.SaveFile(U8(path), wxBITMAP_TYPE_BMP);
        return path;
    }
    // The profile replies (kind, value) seen so far.
    std::vector<std::string> ProfileReplies() {
        std::vector<std::string> out;
        // Joins the first two fields as kind and value, such as R:회의 중. A reply with fewer than
        // two fields makes at() throw, which fails the test.
        for (const auto& s : Main().Of(CMD_PROFILE, SUB_PROFILE_CHANGED))
            out.push_back(s.texts.at(0) + ":" + s.texts.at(1));
        return out;
    }

    static DevServerProcess* server;
    static TempHome* home;
    static std::string uploadBase;
    static std::shared_ptr<MessageBoxRecorder> boxes;
    static COrviAppCore* app;
    static Windows* windows;
    static CMainDlg* controller;
    int cardUpdates = 0;
    int fontApplies = 0;
    std::vector<std::string> notices;
    std::string photoChoice;
};

DevServerProcess* SettingsGui::server = nullptr;
TempHome* SettingsGui::home = nullptr;
std::string SettingsGui::uploadBase;
std::shared_ptr<MessageBoxRecorder> SettingsGui::boxes;
COrviAppCore* SettingsGui::app = nullptr;
Windows* SettingsGui::windows = nullptr;
CMainDlg* SettingsGui::controller = nullptr;

// Builds the key event by hand. The event object is set because a synthetic event has no source
// otherwise, and a handler may need to know which control had the key.
wxKeyEvent KeyFor(wxWindow* target, int key) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = key;
    e.SetEventObject(target);
    return e;
}

// ---- the options dialog ----

TEST_F(SettingsGui, CancelAfterTypingOnEveryPageAppliesAndSendsNothing) {
    // A known number to compare with at the end; the first number edit of the call page belongs to
    // call setting 3.
    app->options.SetCallSetting(3, "0101");
    const OptionData before = app->options.Snapshot();
    const std::string intro = OwnIntro();
    const std::size_t packets = Main().seen.size();
    const int uploads = UploadCount(server->WebBase());
    photoChoice = SmallPicture("cancel.bmp");

    // Two rounds with the same edits: round 0 leaves through OnCancel, round 1 through the
    // keyboard.
    for (int how = 0; how < 2; ++how) {
        auto dlg = OpenOptions();
        // The tabs split the client width; the pages sit below the band.
        EXPECT_EQ(dlg->GetClientSize().x, 432);
        // A quarter of 432 is 108, so the fourth tab starts at 3 * 108 = 324.
        EXPECT_EQ(dlg->Tab(3)->GetRect(), wxRect(324, 41, 108, 41));
        EXPECT_EQ(dlg->Page2()->GetPosition(), wxPoint(0, kOptPageTop));
        dlg->Page1()->StatusEdit()->SetValue("typed but cancelled");
        dlg->Page1()->OnChangePhoto();
        dlg->Page1()->AutoLoginBox()->SetValue(false);
        dlg->ShowPage(1);
        // Inverting the current value makes a real change whichever way the option was set.
        dlg->Page2()->SoundBox()->SetValue(!dlg->Page2()->SoundBox()->GetValue());
        dlg->Page2()->SecondsBox()->SetSelection(3);
        dlg->ShowPage(2);
        dlg->Page3()->SizeBox()->SetValue("17");
        // The call page is never shown.
        dlg->Page4()->NumberEdit(0)->ChangeValue("0999");
        if (how == 0) {
            dlg->OnCancel();
        } else {
            // Esc on a page's control cancels the dialog; Enter there is swallowed.
            wxKeyEvent enter = KeyFor(dlg->Page3()->SizeBox(), WXK_RETURN);
            EXPECT_TRUE(dlg->Page3()->OnPreKeyDown(enter));
            // Time for a wrongly posted close to arrive; without it the next check could pass too
            // early.
            PumpFor(50);
            EXPECT_FALSE(dlg->Ended());
            wxKeyEvent esc = KeyFor(dlg->Page3()->SizeBox(), WXK_ESCAPE);
            EXPECT_TRUE(dlg->Page3()->OnPreKeyDown(esc));
            // The end of the dialog may need a turn of the event loop after Esc, so it is awaited
            // and not read at once.
            EXPECT_TRUE(PumpUntil([&] { return dlg->Ended(); }));
        }
        EXPECT_EQ(dlg->Result(), IDCANCEL);
    }
    // A request sent by mistake would be answered a moment later. The pause lets such a packet
    // reach the record before the counts are compared.
    PumpFor(300);
    const OptionData after = app->options.Snapshot();
    EXPECT_EQ(after.autoLogin, before.autoLogin);
    EXPECT_EQ(after.alarmSound, before.alarmSound);
    EXPECT_EQ(after.notiSec, before.notiSec);
    EXPECT_EQ(after.fontSize, before.fontSize);
    EXPECT_EQ(app->options.CallSetting(3), "0101");
    EXPECT_EQ(OwnIntro(), intro);
    EXPECT_EQ(Main().seen.size(), packets);
    EXPECT_EQ(UploadCount(server->WebBase()), uploads);
    EXPECT_EQ(cardUpdates + fontApplies, 0);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(boxes->Texts().empty());
}

TEST_F(SettingsGui, ScreenshotsOfTheFourPages) {
    auto dlg = OpenOptions();
    EXPECT_TRUE(dlg->Tab(0)->HasImage(ButtonImage::Up));
    EXPECT_TRUE(dlg->Tab(0)->IsShown());
    EXPECT_EQ(dlg->Tab(0)->GetRect(), wxRect(0, 41, 108, 41));
    const char* names[4] = {"options_basic.png", "options_alerts.png", "options_chat.png", "options_calls.png"};
    for (int i = 0; i < 4; ++i) {
        dlg->ShowPage(i);
        EXPECT_EQ(dlg->ShownPage(), i);
        const wxImage shot = GrabWindow(dlg.get());
        ASSERT_TRUE(shot.IsOk());
        // The point (5, 5) lies above the tabs, which start at y 41, so its colour is the same on
        // all four pages.
        EXPECT_TRUE(SameColour(shot, 5, 5, 242, 242, 242));  // the band
        SaveScreenshot(shot, names[i]);
    }
    dlg->OnCancel();
}

// Every text of the alert and chat pages shows whole: no control covers another, and each
// label or check box is as wide as its text.
TEST_F(SettingsGui, TheAlertAndChatPagesShowEveryTextWhole) {
    auto dlg = OpenOptions();
    for (int i : {1, 2}) {
        dlg->ShowPage(i);
        PumpFor(50);
        wxWindow* page = i == 1 ? static_cast<wxWindow*>(dlg->Page2()) : static_cast<wxWindow*>(dlg->Page3());
        std::vector<wxWindow*> shown;
        for (wxWindow* child : page->GetChildren())
            if (child->IsShown()) shown.push_back(child);
        // A lower bound on the controls found, so that the loops below cannot pass on an empty
        // page.
        ASSERT_GE(shown.size(), 6u);
        for (std::size_t a = 0; a < shown.size(); ++a) {
            const wxString label = shown[a]->GetLabel();
            // The width check is limited to labels and check boxes, whose best size follows from
            // their text. The overlap check below takes in the other controls as well.
            if (!label.empty() && (dynamic_cast<wxStaticText*>(shown[a]) || dynamic_cast<wxCheckBox*>(shown[a])))
                EXPECT_GE(shown[a]->GetSize().x, shown[a]->GetBestSize().x) << label.utf8_string();
            // Starting at a + 1 compares each pair once and no control with itself. Rectangles
            // that just share an edge do not intersect.
            for (std::size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE(shown[a]->GetRect().Intersects(shown[b]->GetRect()))
                    << "page " << i << ": " << shown[a]->GetLabel().utf8_string() << " / "
                    << shown[b]->GetLabel().utf8_string();
        }
    }
    dlg->OnCancel();
}

TEST_F(SettingsGui, StatusTextAndPhotoSendTheStatusFirstAndThePhotoAfterTheReply) {
    // Earlier tests may have left replies in the record, so this count marks where the replies of
    // this test begin.
    const std::size_t replies = ProfileReplies().size();
    const int uploads = UploadCount(server->WebBase());
    photoChoice = SmallPicture("photo.bmp");
    auto dlg = OpenOptions();
    dlg->Page1()->StatusEdit()->SetValue(U8("회의 중"));
    // The counter takes characters, not bytes: three syllables and a space make 4.
    EXPECT_EQ(dlg->Page1()->CounterText(), "4/20");
    dlg->Page1()->OnChangePhoto();
    EXPECT_EQ(dlg->Page1()->PhotoPath(), photoChoice);
    ASSERT_TRUE(dlg->OnOK());
    EXPECT_EQ(dlg->Result(), IDOK);
    // Uploaded and the new path stored; the photo request goes after the reply to "R".
    EXPECT_EQ(UploadCount(server->WebBase()), uploads + 1);
    EXPECT_EQ(OwnPhoto().rfind("/uploads/photo", 0), 0u) << OwnPhoto();
    EXPECT_EQ(OwnIntro(), "회의 중");
    // Two replies are expected, and the second request waits for the first reply, so both need the
    // event loop to run.
    ASSERT_TRUE(PumpUntil([&] { return ProfileReplies().size() >= replies + 2; }, 10000));
    const std::vector<std::string> all = ProfileReplies();
    // Cuts off the replies of earlier tests, which leaves the two of this one in their order.
    const std::vector<std::string> got(all.begin() + static_cast<long>(replies), all.end());
    EXPECT_EQ(got, (std::vector<std::string>{"R:회의 중", "I:" + OwnPhoto()}));
    // The pending mark has to be gone once the photo reply is in; otherwise a later status reply
    // could find it still set.
    EXPECT_FALSE(app->account.PhotoChangePending());
    EXPECT_EQ(cardUpdates, 1);
    EXPECT_TRUE(boxes->Texts().empty());
}

TEST_F(SettingsGui, AnEmptiedStatusIsSentEmptyAndTheSameFileUploadsNothing) {
    const std::size_t replies = ProfileReplies().size();
    const int uploads = UploadCount(server->WebBase());
    // The photo "chosen" is the current photo path: nothing is uploaded.
    photoChoice = OwnPhoto();
    auto dlg = OpenOptions();
    dlg->Page1()->StatusEdit()->SetValue("");
    dlg->Page1()->OnChangePhoto();
    ASSERT_TRUE(dlg->OnOK());
    ASSERT_TRUE(PumpUntil([&] { return ProfileReplies().size() > replies; }, 10000));
    // The wait above ends with the first reply. This pause gives an unwanted photo reply time to
    // come before the exact count is checked.
    PumpFor(300);
    EXPECT_EQ(ProfileReplies().size(), replies + 1);
    // Nothing after the colon: the emptied text was really sent, not skipped as if nothing had
    // been typed.
    EXPECT_EQ(ProfileReplies().back(), "R:");
    EXPECT_EQ(UploadCount(server->WebBase()), uploads);
    EXPECT_EQ(OwnIntro(), "");
}

TEST_F(SettingsGui, ThePhotoLimitIsExactAndTheUploadRepliesAreRead) {
    auto dlg = OpenOptions();
    COptSub1Dlg* page = dlg->Page1();
    // Sparse files at the limit and one byte above it.
    auto sparse = [&](const std::string& name, off_t size) {
        const std::string path = home->Join(name);
        // The file gets its length from ftruncate with no data written, so 100 MB of size costs
        // next to no disk space. The checks are EXPECT because ASSERT cannot leave a lambda that
        // returns a value.
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return path;
    };
    const int uploads = UploadCount(server->WebBase());
    // 100 * 1024 * 1024 = 104857600 bytes is still accepted; one byte more is refused below.
    EXPECT_TRUE(page->UploadPhoto(sparse("limit.bmp", 104857600)));
    EXPECT_EQ(UploadCount(server->WebBase()), uploads + 1);
    EXPECT_TRUE(page->Uploaded());
    EXPECT_FALSE(page->UploadPhoto(sparse("over.bmp", 104857601)));
    // The count stands still, so the oversize file was turned away before anything was sent.
    EXPECT_EQ(UploadCount(server->WebBase()), uploads + 1);
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{PhotoTooLargeMessage()});
    ::unlink(home->Join("limit.bmp").c_str());
    ::unlink(home->Join("over.bmp").c_str());
    boxes->Clear();
    EXPECT_FALSE(page->UploadPhoto(home->Join("missing.bmp")));
    ASSERT_EQ(boxes->Count(), 1u);
    // rfind with position 0 tests how the text begins. The error code after the prefix comes from
    // the system and is left open.
    EXPECT_EQ(boxes->Texts()[0].rfind("[" + home->Join("missing.bmp") + "]파일을 열 수 없습니다\n에러코드 : ", 0), 0u);

    // What the upload page answers, and what the page shows for it.
    const std::string small = SmallPicture("reply.bmp");
    struct Row {
        const char* reply;
        bool ok;
        const char* box;
    } rows[] = {
        {R"({"StatusCode":"200","ErrorMessage":"","ProfileSubDir":"/p/new.bmp"})", true, ""},
        {R"({"StatusCode":"500","ErrorMessage":"disk full"})", false, "500) disk full"},
        {R"({"StatusCode":"403","ErrorMessage":""})", false, "에러 코드: 403"},
        {"not json", false, "업데이트 정보 분석 실패"},
        {"", false, "파일 업로드 실패 (응답없음)"},
    };
    for (const Row& row : rows) {
        boxes->Clear();
        const std::string before = OwnPhoto();
        // The server is told in the query what to answer. Whatever the page appends to the base
        // lands in the page parameter, which is why the address ends there.
        setenv("ORVI_WEB_BASE", (uploadBase + "/?reply=" + PercentEncode(row.reply) + "&page=").c_str(), 1);
        EXPECT_EQ(page->UploadPhoto(small), row.ok) << row.reply;
        // Only an accepted reply may replace the stored path; after a failed row it must equal the
        // path read just before the upload.
        EXPECT_EQ(OwnPhoto(), row.ok ? "/p/new.bmp" : before) << row.reply;
        // An empty box text in the table means that no box may appear.
        EXPECT_EQ(boxes->Texts(), row.box[0] ? std::vector<std::string>{row.box} : std::vector<std::string>{})
            << row.reply;
    }
    // The changed base would send the uploads of later tests to the last scripted reply, so the
    // normal one is put back.
    setenv("ORVI_WEB_BASE", uploadBase.c_str(), 1);
    dlg->OnCancel();
}

TEST_F(SettingsGui, ThePhotoButtonIsDisabledWhileOffline) {
    const std::string letter = app->account.StatusLetter();
    app->account.SetStatusLetter("X");
    {
        // The scope lets this dialog go before the status letter changes; the button state is then
        // checked on a new dialog.
        auto dlg = OpenOptions();
        EXPECT_FALSE(dlg->Page1()->PhotoButton()->IsEnabled());
        dlg->OnCancel();
    }
    // An empty saved letter would not count as a known status here, so O is set in its place.
    app->account.SetStatusLetter(letter.empty() ? "O" : letter);
    auto dlg = OpenOptions();
    EXPECT_TRUE(dlg->Page1()->PhotoButton()->IsEnabled());
    // The receive device is carried by hidden radios.
    EXPECT_FALSE(dlg->Page1()->ExtensionRadio()->IsShown());
    dlg->OnCancel();
}

TEST_F(SettingsGui, TheChatWindowsTakeTheFontOnlyWhenItChanged) {
    app->options.SetFontFace("");
    app->options.SetFontSize(14);
    // 25 is not one of the times in the list, so the box opens with nothing selected.
    app->options.SetNotiSec(25);
    {
        auto dlg = OpenOptions();
        EXPECT_EQ(dlg->Page3()->SizeBox()->GetValue(), "14");
        EXPECT_EQ(dlg->Page2()->SecondsBox()->GetSelection(), wxNOT_FOUND);
        ASSERT_TRUE(dlg->OnOK());
    }
    // The size text still reads 14, as stored, so OK must not bother the chat windows.
    EXPECT_EQ(fontApplies, 0);
    EXPECT_EQ(app->options.NotiSec(), 0);  // no display time selected stores 0
    {
        auto dlg = OpenOptions();
        dlg->Page3()->SizeBox()->SetValue("abc");
        ASSERT_TRUE(dlg->OnOK());
    }
    // Text without a number is stored as size 0. That differs from 14, so the font counts as
    // changed.
    EXPECT_EQ(fontApplies, 1);
    EXPECT_EQ(app->options.FontSize(), 0);
    {
        auto dlg = OpenOptions();
        dlg->Page3()->SizeBox()->SetValue("30");
        dlg->Page2()->SecondsBox()->SetSelection(1);
        ASSERT_TRUE(dlg->OnOK());
    }
    EXPECT_EQ(fontApplies, 2);
    // The combo box takes typed sizes as well; 30 is kept although the list does not offer it.
    // Selection 1 is the second display time, 10.
    EXPECT_EQ(app->options.FontSize(), 30);
    EXPECT_EQ(app->options.NotiSec(), 10);
}

// A chat window of the main window's list, with or without the font.
class FakeChat : public IChatWindow, public IChatFontTarget {
public:
    std::int64_t RoomId() const override { return 1; }
    std::string RoomKind() const override { return "S"; }
    CNvUIntArray MemberIds() const override { return {}; }
    std::uint32_t Serial() const override { return 1; }
    bool IsActiveWindow() const override { return false; }
    void ShowOrFlash(bool) override {}
    void Flash(int) override {}
    void SetPresence(const std::string&, const std::string&) override {}
    void OnServerPacket(CNvPacket&) override {}
    void DestroyWindow() override {}
    // Counts the calls, which is all this test needs from a chat window; the other overrides
    // return fixed values or do nothing.
    void ApplyFont() override { ++applied; }
    int applied = 0;
};

TEST(SettingsChatFont, EveryChatWindowWithAFontTakesIt) {
    FakeChat a, b;
    // Needs neither server nor session, so it stands outside the fixture.
    ApplyFontToChatWindows({&a, &b});
    EXPECT_EQ(a.applied + b.applied, 2);
}

TEST_F(SettingsGui, TheCallPageSendsTheSevenTextsAndTheForwardNumber) {
    // Text 2 is the forwarding letter, texts 3 to 6 are the four numbers, and text 7 is the number
    // that calls are forwarded to.
    const CallTexts start{"A", "O", "0101", "0202", "", "", "0101"};
    // Call settings are numbered from 1 and the array from 0, so start[2] becomes setting 3, the
    // first number edit.
    for (int i = 0; i < 7; ++i) app->options.SetCallSetting(i + 1, start[i]);
    // Counts the server's save replies; a step that sends raises it by one, and a step that sends
    // nothing leaves it alone.
    auto saved = [&] { return Main().Of(CMD_CALL_SETTING, SUB_CALL_SETTING_SAVED).size(); };
    std::size_t n = saved();
    {
        // No change: nothing.
        auto dlg = OpenOptions();
        // Text 7 equals the first number, 0101, so that number's radio is on. The letter O selects
        // the second forwarding radio.
        EXPECT_TRUE(dlg->Page4()->TargetRadio(0)->GetValue());
        EXPECT_TRUE(dlg->Page4()->ForwardRadio(1)->GetValue());
        ASSERT_TRUE(dlg->OnOK());
    }
    // Waits for a reply that must not come, because an early look at the count would prove
    // nothing.
    PumpFor(300);
    EXPECT_EQ(saved(), n);
    {
        // Another number than the forward-to one: the seven texts, no notice.
        auto dlg = OpenOptions();
        dlg->Page4()->NumberEdit(1)->ChangeValue("0303");
        ASSERT_TRUE(dlg->OnOK());
    }
    ASSERT_TRUE(PumpUntil([&] { return saved() == n + 1; }));
    // The reply carries the seven texts back. Just the fourth has changed, and text 7 still names
    // 0101, hence no notice.
    EXPECT_EQ(Main().Of(CMD_CALL_SETTING, SUB_CALL_SETTING_SAVED).back().texts,
              (std::vector<std::string>{"A", "O", "0101", "0303", "", "", "0101"}));
    EXPECT_TRUE(notices.empty());
    {
        // No forwarding: the edits hide, the number radios clear, text 7 stays.
        auto dlg = OpenOptions();
        wxRadioButton* none = dlg->Page4()->ForwardRadio(2);
        none->SetValue(true);
        // SetValue on a radio button sends no event, so the click is made and delivered by hand to
        // run the page's own handler.
        wxCommandEvent click(wxEVT_RADIOBUTTON, none->GetId());
        click.SetEventObject(none);
        none->ProcessWindowEvent(click);
        EXPECT_FALSE(dlg->Page4()->ForwardRadio(1)->GetValue());
        EXPECT_FALSE(dlg->Page4()->NumberEdit(0)->IsShown());
        EXPECT_FALSE(dlg->Page4()->TargetRadio(0)->GetValue());
        ASSERT_TRUE(dlg->OnOK());
    }
    ASSERT_TRUE(PumpUntil([&] { return saved() == n + 2; }));
    EXPECT_EQ(Main().Of(CMD_CALL_SETTING, SUB_CALL_SETTING_SAVED).back().texts,
              (std::vector<std::string>{"A", "N", "0101", "0303", "", "", "0101"}));
    // The flag 0 for forwarding off, followed by the unchanged number 0101.
    EXPECT_EQ(notices, std::vector<std::string>{"00101"});
    {
        // With "N" the edits start hidden; an empty number's radio cannot be chosen.
        auto dlg = OpenOptions();
        // The fourth number edit belongs to text 6, which is empty, and the save above left the
        // letter at N.
        EXPECT_FALSE(dlg->Page4()->NumberEdit(3)->IsShown());
        dlg->Page4()->TargetRadio(3)->SetValue(true);
        dlg->Page4()->ClearRadioIfEmpty(3);
        EXPECT_FALSE(dlg->Page4()->TargetRadio(3)->GetValue());
        dlg->OnCancel();
    }
}

TEST_F(SettingsGui, TheMainWindowsServiceRunsBothDialogsModally) {
    CSettingsDialogs service(*app);
    int found = 0;
    bool openMeanwhile = false;
    // Ends the first dialog of the type that is open, from inside its modal loop.
    auto endOpen = [&](auto* type, bool viaClose) {
        using T = std::remove_pointer_t<decltype(type)>;
        // Queued before the blocking Run call, so it runs inside that dialog's modal loop. The
        // locals captured by reference outlive it, while viaClose is copied because it is a
        // parameter of a call that has returned by then.
        wxTheApp->CallAfter([&, viaClose] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<T*>(w); d && d->IsModal()) {
                    // Proves that a dialog of the wanted type was really found; a cancel result
                    // alone would not show it.
                    ++found;
                    openMeanwhile = service.IsOpen();
                    if (viaClose)
                        d->Close();
                    else
                        d->GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL));
                    return;
                }
        });
    };
    // The order matters: the Run call below does not return until the queued function has ended
    // the dialog.
    endOpen(static_cast<COptMainDlg*>(nullptr), false);
    EXPECT_EQ(service.RunOptions(WindowHandle()), IDCANCEL);
    EXPECT_EQ(found, 1);
    endOpen(static_cast<CUpdPwDlg*>(nullptr), true);
    EXPECT_EQ(service.RunPasswordDialog(WindowHandle()), IDCANCEL);
    EXPECT_EQ(found, 2);
    EXPECT_TRUE(openMeanwhile);  // packets reach it while it is open
    EXPECT_FALSE(service.IsOpen());
}

// ---- the password change ----

class PasswordDialog {
public:
    // Opens the dialog without a modal loop and ties it to the recorder for the lifetime of this
    // object.
    PasswordDialog(RecordingMain& main, const SettingsContext& context)
        : main_(main), dlg_(new CUpdPwDlg(context)) {
        // Linked before Show, so no packet that arrives while the dialog opens is lost to it.
        main_.password = dlg_.get();
        dlg_->Show();
        PumpFor(50);
    }
    // This body runs before dlg_ is destroyed, so the recorder never holds a pointer to a dialog
    // that is going away.
    ~PasswordDialog() { main_.password = nullptr; }
    CUpdPwDlg* operator->() { return dlg_.get(); }
    CUpdPwDlg* get() { return dlg_.get(); }
    void Type(const std::string& current, const std::string& fresh, const std::string& confirmation) {
        // ChangeValue fills the edits without text events, so typing alone cannot set off
        // anything.
        dlg_->CurrentEdit()->ChangeValue(U8(current));
        dlg_->NewEdit()->ChangeValue(U8(fresh));
        dlg_->ConfirmEdit()->ChangeValue(U8(confirmation));
    }
    // Enter in the confirmation edit, through the dialog's key hook.
    void EnterInConfirmation() {
        wxKeyEvent e = KeyFor(dlg_->ConfirmEdit(), WXK_RETURN);
        // A char hook event propagates from a control to its parents, so handing it to the edit is
        // enough to reach the dialog.
        dlg_->ConfirmEdit()->ProcessWindowEvent(e);
    }

private:
    RecordingMain& main_;
    WindowPtr<CUpdPwDlg> dlg_;
};

TEST_F(SettingsGui, PasswordChecksRefusalAndChange) {
    PasswordDialog dlg(Main(), Context());
    EXPECT_FALSE(dlg->LoginIdEdit()->IsShown());
    EXPECT_EQ(ToU8(dlg->LoginIdEdit()->GetValue()), "demo");
    // Enter in the confirmation runs the checks: 9 characters fail before the empty confirmation.
    dlg.Type("demo1234", "abcdefg12", "");
    dlg.EnterInConfirmation();
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"비밀번호는 문자와 숫자를 포함하여 10자를 넘어야 합니다."});
    // A failed check ends before the question box, so no request may be waiting.
    EXPECT_FALSE(dlg->RequestPending());

    // The server refuses a wrong current password: the dialog stays, nothing is kept.
    boxes->Clear();
    dlg.Type("wrong-one", "Abcdefgh12", "Abcdefgh12");
    dlg.EnterInConfirmation();
    // The request is out when the key handler returns. The flag falls again when the reply comes
    // in through the recorder.
    EXPECT_TRUE(dlg->RequestPending());
    ASSERT_TRUE(PumpUntil([&] { return !dlg->RequestPending(); }, 10000));
    // Both boxes in order: the question before sending, then the server's refusal in its own
    // words.
    EXPECT_EQ(boxes->Texts(),
              (std::vector<std::string>{"입력된 정보로 PW를 변경하시겠습니까?", "현재 비밀번호가 일치하지 않습니다"}));
    EXPECT_FALSE(dlg->Ended());
    // The typed password may replace the stored one only after the server agrees; otherwise the
    // next sign-in would fail.
    EXPECT_EQ(app->account.Password(), "demo1234");

    // The right one: the typed password is kept and saved, then IDOK.
    boxes->Clear();
    dlg.Type("demo1234", "Abcdefgh12", "Abcdefgh12");
    dlg->OnSave();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Ended(); }, 10000));
    EXPECT_EQ(dlg->Result(), IDOK);
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"입력된 정보로 PW를 변경하시겠습니까?", "비밀번호 변경 성공"}));
    EXPECT_EQ(app->account.Password(), "Abcdefgh12");
    {
        // A second object loaded from storage shows that the password was saved and not just
        // changed in memory.
        CMyInfo stored;
        stored.Load();
        EXPECT_EQ(stored.Password(), "Abcdefgh12");
    }
}

TEST_F(SettingsGui, APasswordReplyWithoutTheFieldStillKeepsTheTypedPassword) {
    // Makes the server leave a field out of its password reply. The switch stays on in the server,
    // so the last line of the test turns it back.
    ASSERT_EQ(PostTo(server->WebBase(), "/_test/settings/password-reply?field2=0"), 200);
    PasswordDialog dlg(Main(), Context());
    // Read from the account and not written out, because an earlier test may have changed the
    // password.
    const std::string current = app->account.Password();
    dlg.Type(current, "Qwerty7890", "Qwerty7890");
    dlg->OnSave();
    ASSERT_TRUE(PumpUntil([&] { return dlg->Ended(); }, 10000));
    EXPECT_EQ(dlg->Result(), IDOK);
    EXPECT_EQ(app->account.Password(), "Qwerty7890");
    CMyInfo stored;
    stored.Load();
    EXPECT_EQ(stored.Password(), "Qwerty7890");
    ASSERT_EQ(PostTo(server->WebBase(), "/_test/settings/password-reply?field2=1"), 200);
}

TEST_F(SettingsGui, ScreenshotOfThePasswordDialog) {
    PasswordDialog dlg(Main(), Context());
    dlg.Type("current", "", "");
    const wxImage shot = GrabWindow(dlg.get());
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(SameColour(shot, 5, 5, 242, 242, 242));
    SaveScreenshot(shot, "password_dialog.png");
}

// ---- the picture preview ----

TEST_F(SettingsGui, APreviewLoadsFitsAndSavesACopy) {
    // The preview is not held by a smart pointer, because it deletes itself after closing.
    CImgDlg* dlg = OpenImagePreview(nullptr, server->WebBase() + "/chatimage/sample.bmp", "sample.bmp", "7_101");
    // Taken while the dialog lives: after closing, the pointer may no longer be used, but the
    // handle can still be asked whether its window exists.
    const WindowHandle handle = dlg->GetTargetHandle();
    // The loading picture first; a save now is refused.
    EXPECT_FALSE(dlg->Loaded());
    EXPECT_FALSE(dlg->Picture().IsNull());
    // The loading picture is a GIF and the sample a bitmap, so the format tells which of them is
    // on show.
    EXPECT_EQ(dlg->Picture().Format(), ImageFormat::Gif);
    EXPECT_FALSE(dlg->SaveButton()->IsShown());
    dlg->OnSave();
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"이미지 파일 다운로드 중입니다"});
    ASSERT_TRUE(PumpUntil([&] { return dlg->Loaded(); }, 10000));
    EXPECT_EQ(dlg->FittedSize(), wxSize(160, 120));
    // The window does not follow a small picture all the way down: 120 + 35 would be 155 high, but
    // 250 by 285 is the least size.
    EXPECT_EQ(dlg->GetSize(), wxSize(250, 285));
    EXPECT_TRUE(dlg->SaveButton()->IsShown());
    EXPECT_EQ(dlg->LocalPath(), CachedImagePath("7_101"));
    const wxImage shot = GrabWindow(dlg);
    ASSERT_TRUE(shot.IsOk());
    SaveScreenshot(shot, "image_preview.png");

    // The copy replaces a file that is there.
    const std::string target = home->Join("saved.bmp");
    // Old content in the target makes the later comparison show that the file was replaced, not
    // left or added to.
    ASSERT_TRUE(WriteFileAtomic(target, "old"));
    dlg->chooseSavePath = [&](wxWindow*, const std::string& name) {
        // The name offered for saving is the display name passed at opening, not the cache key
        // 7_101.
        EXPECT_EQ(name, "sample.bmp");
        return target;
    };
    boxes->Clear();
    dlg->OnSave();
    std::string saved, cached;
    ASSERT_TRUE(ReadFile(target, saved));
    // The copy has to match the cached download byte for byte. BM are the first two bytes of a
    // bitmap file, so an error page would not pass.
    ASSERT_TRUE(ReadFile(dlg->LocalPath(), cached));
    EXPECT_EQ(saved, cached);
    EXPECT_EQ(saved.substr(0, 2), "BM");
    EXPECT_TRUE(boxes->Texts().empty());

    // Esc closes it, and it goes by itself.
    wxKeyEvent esc = KeyFor(dlg, WXK_ESCAPE);
    EXPECT_TRUE(dlg->OnPreKeyDown(esc));
    EXPECT_TRUE(PumpUntil([&] {
        // wx deletes destroyed windows during idle processing, which has to run for the handle to
        // become invalid.
        wxTheApp->ProcessIdle();  // pending deletions
        return !handle.IsWindow();
    }));
}

TEST_F(SettingsGui, ALargePictureKeepsItsAspectRatio) {
    CImgDlg* dlg = OpenImagePreview(nullptr, server->WebBase() + "/chatimage/large.bmp", "large.bmp", "7_102");
    ASSERT_TRUE(PumpUntil([&] { return dlg->Loaded(); }, 10000));
    const wxSize fitted = dlg->FittedSize();
    // A point a little inside the window finds the monitor the preview is on, so the limit holds
    // on any screen layout.
    const wxRect monitor = GetMonitorRectFromPoint(wxPoint(dlg->GetRect().x + 10, dlg->GetRect().y + 10));
    EXPECT_LE(fitted.x, monitor.width * 8 / 10);
    // The picture is 1600 wide, so a smaller width proves that it was scaled down.
    EXPECT_LT(fitted.x, 1600);
    // The sides are 4 to 3, so a width of 1024 asks for a height of 768. One pixel is allowed for
    // rounding to whole numbers.
    EXPECT_NEAR(fitted.x * 1200.0 / 1600.0, fitted.y, 1.0);
    // The window is exactly as wide as the fitted picture and 35 higher, for the band.
    EXPECT_EQ(dlg->GetSize(), wxSize(fitted.x, fitted.y + 35));
    dlg->Close();
}

TEST_F(SettingsGui, AViewOnlyPictureIsShownFromMemoryAndNeverSaved) {
    CImgDlg* dlg = OpenImagePreview(nullptr, server->WebBase() + "/chatimage/sample.bs1", "sample.bs1", "7_103");
    EXPECT_TRUE(dlg->ViewOnly());
    ASSERT_TRUE(PumpUntil([&] { return dlg->Loaded(); }, 10000));
    EXPECT_EQ(dlg->Picture().GetWidth(), 160);
    EXPECT_EQ(dlg->Picture().GetHeight(), 120);
    EXPECT_FALSE(dlg->SaveButton()->IsShown());
    EXPECT_TRUE(dlg->LocalPath().empty());
    // Nothing of it is left in the cache folder.
    EXPECT_FALSE(std::filesystem::exists(CachedImagePath("7_103")));
    // Searches by part of the name, so a temporary or renamed file of this picture would be found
    // too.
    for (const auto& entry : std::filesystem::directory_iterator(ImageCacheDir()))
        EXPECT_EQ(entry.path().filename().string().find("7_103"), std::string::npos) << entry.path();
    // OnSave is called directly because the button is hidden; the refusal has to hold without
    // relying on that.
    dlg->OnSave();
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"이 파일은 보안상 이유로 저장할 수 없습니다"});
    dlg->Close();
    // Lets the closing finish while the fixture of this test still exists.
    PumpFor(50);
}

}  // namespace
}  // namespace orvi::test

int main(int argc, char** argv) { return orvi::test::RunOnOwnDisplay(argc, argv, false); }
