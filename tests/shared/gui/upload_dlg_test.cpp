/*
 * Runs the upload dialog against a development server process, and checks its scrolling text and
 * the window centring on their own. One server serves the whole suite, while each dialog test gets
 * its own temporary home and box recorder. An upload test fills the dialog with SetUploadInfo,
 * opens it through Run, then reads the reply, the labels and the recorded boxes. Run limits the
 * wait with a timer, so an upload that hangs ends as Cancel and not as a stuck test. Progress
 * reports can also be fed straight to OnWindowMessage with a clock the test controls.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <memory>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/app_message.h"
#include "shared/gui/upload_dlg.h"
#include "shared/gui/window_util.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi {
namespace {

class UploadDlgTest : public ::testing::Test {
protected:
    // The suite owns this process through a raw pointer: it is created before the first test and
    // deleted after the last.
    static void SetUpTestSuite() { server = new test::DevServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A failed assertion here ends SetUp, and the test body is then skipped.
        ASSERT_TRUE(server->Ok());
        boxes = std::make_shared<MessageBoxRecorder>();
        // Must be read before the recorder is installed, or TearDown would put the recorder back
        // instead of the earlier handler.
        previous = GetMessageBoxes();
        SetMessageBoxes(boxes);
        SetApplicationTitle("ORVIVoice");
        httplib::Client c("127.0.0.1", server->WebPort());
        auto r = c.Get("/transfer/upload-base");
        // The result is false when no reply came, so it is tested before its status is read.
        ASSERT_TRUE(r && r->status == 200);
        // The general upload page (the contacts' picture page checks its own fields).
        page = r->body + "/upload/form.aspx";
    }
    void TearDown() override { SetMessageBoxes(previous); }

    // Runs the dialog modally; closes it with Cancel after closeAfterMs when it is still open.
    int Run(CUploadDlg& dlg, int closeAfterMs, bool* seenOpen = nullptr) {
        // Both timers are locals that outlive DoModal and stop when Run returns, so their handlers
        // cannot touch the dialog or seenOpen later.
        wxTimer close;
        close.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (dlg.IsModal()) dlg.EndModal(wxID_CANCEL);
        });
        close.StartOnce(closeAfterMs);
        // Looks at the dialog from inside its modal loop, the one time it can be seen open:
        // DoModal blocks until it has closed. A null seenOpen skips the report.
        wxTimer probe;
        probe.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (seenOpen) *seenOpen = dlg.IsShown() && dlg.IsModal();
        });
        probe.StartOnce(1);
        return dlg.DoModal();
    }

    static test::DevServerProcess* server;
    test::TempHome home;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::shared_ptr<MessageBoxes> previous;
    std::string page;
};

test::DevServerProcess* UploadDlgTest::server = nullptr;

TEST_F(UploadDlgTest, UploadsShowsProgressAndEndsWithOk) {
    const std::string path = home.Join("photo.jpg");
    WriteFileAtomic(path, std::string(3000, 'p'));
    CUploadDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetTitle().utf8_string(), "첨부파일 업로드");
    ASSERT_TRUE(dlg.SetUploadInfo(path, page, {"p_user_seq", "p_token"}, {"12", "777"}, 0));
    bool seenOpen = false;
    // Run itself can end the dialog with Cancel alone, so OK means that the dialog closed itself
    // after the upload.
    EXPECT_EQ(Run(dlg, 15000, &seenOpen), IDOK);
    EXPECT_TRUE(seenOpen);
    EXPECT_TRUE(dlg.UploadStarted());
    EXPECT_NE(dlg.m_strResponse.find("\"StatusCode\":\"200\""), std::string::npos) << dlg.m_strResponse;
    // The server's reply repeats the form fields, which shows that names and values were paired
    // and sent.
    EXPECT_NE(dlg.m_strResponse.find("\"p_token\":\"777\""), std::string::npos) << dlg.m_strResponse;
    // Sizes are whole units of 1024 bytes, rounded down: 3000 bytes is 2.9 K and shows as 2.
    EXPECT_EQ(dlg.StatusLine()->GetLabel().utf8_string(), "photo.jpg (2 K byte/2 K byte byte)");
    EXPECT_EQ(dlg.ProgressBar()->GetValue(), 100);
    EXPECT_GE(dlg.RedrawCount(), 1);
    EXPECT_TRUE(boxes->Texts().empty());
    // Laid out at the template's size: the bar over the whole width, the line below it.
    EXPECT_EQ(dlg.ProgressBar()->GetSize().GetWidth(), dlg.GetClientSize().GetWidth());
    EXPECT_GT(dlg.StatusLine()->GetPosition().y, dlg.ProgressBar()->GetPosition().y);
    EXPECT_FALSE(dlg.Marquee()->IsShown());
}

TEST_F(UploadDlgTest, AnEmptyPageAddressStartsNothing) {
    CUploadDlg dlg(nullptr);
    // An empty page address is accepted at this point; the refusal comes when the dialog runs. The
    // dialog then stays open behind the box until the timer in Run cancels it.
    ASSERT_TRUE(dlg.SetUploadInfo(home.Join("x.jpg"), "", {}, {}, 0));
    EXPECT_EQ(Run(dlg, 300), IDCANCEL);
    EXPECT_FALSE(dlg.UploadStarted());
    auto shown = boxes->Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Not defined Upload Page");
    EXPECT_EQ(shown[0].caption, "ORVIVoice");
}

TEST_F(UploadDlgTest, AnUnreadableFileStartsNothing) {
    const std::string path = home.Join("missing.jpg");
    CUploadDlg dlg(nullptr);
    // SetUploadInfo does not reject a missing file. The failure shows up in Run, as one box naming
    // the full path, before any upload starts.
    ASSERT_TRUE(dlg.SetUploadInfo(path, page, {}, {}, 0));
    EXPECT_EQ(Run(dlg, 300), IDCANCEL);
    EXPECT_FALSE(dlg.UploadStarted());
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"File upload failed\n-" + path});
    EXPECT_TRUE(dlg.m_strResponse.empty());
}

TEST_F(UploadDlgTest, AServerErrorLeavesTheDialogOpen) {
    const std::string path = home.Join("e.jpg");
    WriteFileAtomic(path, "e");
    CUploadDlg dlg(nullptr);
    // The query asks the server to answer with status 500.
    ASSERT_TRUE(dlg.SetUploadInfo(path, page + "?status=500", {}, {}, 0));
    wxTimer watch;
    bool stillOpenAfterError = false;
    // Polls for the error box and cancels the dialog once it is there. Run would return Cancel
    // after its time limit as well, so the flag is what proves that the dialog was still open
    // after the error.
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (boxes->Count() > 0 && dlg.IsModal()) {
            stillOpenAfterError = true;
            dlg.EndModal(wxID_CANCEL);
        }
    });
    watch.Start(20);
    EXPECT_EQ(Run(dlg, 15000), IDCANCEL);
    EXPECT_TRUE(stillOpenAfterError);
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"HTTP 서버 에러 발생\n(HTTP 오류 500)"});
    EXPECT_TRUE(dlg.m_strResponse.empty());
}

TEST_F(UploadDlgTest, MismatchedFormArrays) {
    CUploadDlg dlg(nullptr);
    // Two names against one value are refused at once, with a box, before the dialog is opened.
    EXPECT_FALSE(dlg.SetUploadInfo("a", page, {"a", "b"}, {"1"}, 0));
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"'Form Element' info is not correct (1)"});
}

TEST_F(UploadDlgTest, ProgressIsRedrawnAtMostEvery100MsAndAlwaysAtTheEnd) {
    CUploadDlg dlg(nullptr);
    std::uint32_t now = 50000;
    // The dialog reads the time from this variable, so the test moves the clock by changing it and
    // does not have to wait.
    dlg.SetTickSource([&] { return now; });
    dlg.OnWindowMessage(WM_UPLOAD_PROGRESS, 0, 100000);  // the first report sets the total
    EXPECT_EQ(dlg.RedrawCount(), 1);
    // Sends 99 reports over 990 ms. At one redraw per 100 ms that adds about 9 to the first one,
    // and the bounds below leave room of one either way.
    for (int sent = 1000; sent < 100000; sent += 1000) {
        now += 10;  // a report every 10 ms
        dlg.OnWindowMessage(WM_UPLOAD_PROGRESS, static_cast<WPARAM>(sent), 100000);
    }
    EXPECT_GE(dlg.RedrawCount(), 9);
    EXPECT_LE(dlg.RedrawCount(), 11);
    // Just 1 ms after the previous report, so the time rule alone could hold this one back; it
    // must be drawn because everything has been sent.
    now += 1;
    dlg.OnWindowMessage(WM_UPLOAD_PROGRESS, 100000, 100000);
    EXPECT_EQ(dlg.ProgressBar()->GetValue(), 100);
    // 100000 / 1024 is 97.7, cut to 97. The label begins with a space because no file name was
    // set.
    EXPECT_EQ(dlg.StatusLine()->GetLabel().utf8_string(), " (97 K byte/97 K byte byte)");
}

TEST_F(UploadDlgTest, RegisteringShowsTheScrollingText) {
    CUploadDlg dlg(nullptr);
    dlg.Show();
    // The scrolling text and the status line take turns: showing one hides the other, and ending
    // the state also stops the scrolling.
    dlg.ShowRegistering(true);
    EXPECT_TRUE(dlg.Marquee()->IsShown());
    EXPECT_FALSE(dlg.StatusLine()->IsShown());
    EXPECT_TRUE(dlg.Marquee()->IsRunning());
    EXPECT_EQ(dlg.Marquee()->m_sText.utf8_string(), "파일을 등록 중입니다 (잠시만 기다려 주십세요)");
    dlg.ShowRegistering(false);
    EXPECT_FALSE(dlg.Marquee()->IsRunning());
    EXPECT_TRUE(dlg.StatusLine()->IsShown());
    dlg.Hide();
}

// A window of this process that stands for the messenger's main window.
class FakeMainWindow : public MessageTarget {
public:
    // Detaches while this class's OnWindowMessage still exists; by the time the base destructor
    // runs, the override is gone.
    ~FakeMainWindow() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned, WPARAM, LPARAM) override { return 0; }
};

TEST_F(UploadDlgTest, TheMessengersFormHasItsOwnIdsAndUploadsThroughItsOwnLauncher) {
    const std::string path = home.Join("me.jpg");
    WriteFileAtomic(path, std::string(3000, 'm'));
    // The callback supplies the main window; an empty handle means there is none.
    CUploadDlg dlg(nullptr, MessengerUploadForm([] { return WindowHandle(); }));
    EXPECT_EQ(dlg.FindWindow(CUploadDlg::IDC_MSG_PROGRESS), dlg.ProgressBar());
    EXPECT_EQ(dlg.FindWindow(CUploadDlg::IDC_MSG_STATUS), dlg.StatusLine());
    EXPECT_EQ(dlg.FindWindow(CUploadDlg::IDC_MSG_MARQUEE), dlg.Marquee());
    for (int id : {CUploadDlg::IDC_MSG_PROGRESS2, CUploadDlg::IDC_MSG_STATIC2}) EXPECT_NE(dlg.FindWindow(id), nullptr) << id;
    // The general form's ids must be absent here, so code that looks up a control by id has to use
    // the set of the form it was given.
    for (int id : {CUploadDlg::IDC_PROGRESS, CUploadDlg::IDC_STATUS, CUploadDlg::IDC_PROGRESS2, CUploadDlg::IDC_STATIC2,
                   CUploadDlg::IDC_MARQUEE})
        EXPECT_EQ(dlg.FindWindow(id), nullptr) << id;
    // No "registering" state in this form.
    dlg.ShowRegistering(true);
    EXPECT_FALSE(dlg.Marquee()->IsRunning());

    ASSERT_TRUE(dlg.SetUploadInfo(path, page, {"p_user_seq"}, {"12"}, 0));
    EXPECT_EQ(Run(dlg, 15000), IDOK);
    EXPECT_NE(dlg.m_strResponse.find("\"StatusCode\":\"200\""), std::string::npos) << dlg.m_strResponse;
    EXPECT_EQ(dlg.StatusLine()->GetLabel().utf8_string(), "me.jpg (2 K byte/2 K byte byte)");
    EXPECT_TRUE(boxes->Texts().empty());
}

TEST_F(UploadDlgTest, TheMessengersMismatchBoxIsAQuenBoxOnItsMainWindow) {
    FakeMainWindow main;
    // The callback reads this flag through a reference, so one dialog covers both cases: with a
    // main window first, then without.
    bool hasMain = true;
    CUploadDlg dlg(nullptr, MessengerUploadForm([&] { return hasMain ? main.GetTargetHandle() : WindowHandle(); }));
    EXPECT_FALSE(dlg.SetUploadInfo("a", page, {"a", "b"}, {"1"}, 0));
    hasMain = false;
    EXPECT_FALSE(dlg.SetUploadInfo("a", page, {"a"}, {}, 0));
    auto shown = boxes->Shown();
    // The assertion guards the indexing below; the boxes are in call order.
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& box : shown) EXPECT_EQ(box.text, "'Form Element' info is not correct (1)");
    EXPECT_EQ(shown[0].caption, "Quen");
    EXPECT_TRUE(shown[0].owner == main.GetTargetHandle());
    // Without a main window: an application box.
    EXPECT_EQ(shown[1].caption, "ORVIVoice");
    EXPECT_TRUE(shown[1].owner == WindowHandle());
}

TEST(Marquee, ScrollsOutAndReentersFromTheRight) {
    wxFrame frame(nullptr, wxID_ANY, "m", wxDefaultPosition, wxSize(300, 100));
    // The frame owns the control as its child and deletes it, so there is no delete here.
    auto* m = new CMarquee(&frame, wxID_ANY, wxPoint(0, 0), wxSize(60, 20));
    frame.Show();
    // The text moves 10 pixels a tick. The interval is far longer than the test, so the timer adds
    // no ticks of its own.
    m->Start("a text much wider than sixty pixels", 0xFADBC7, 10, 1000000);  // ticks driven by hand
    int wraps = 0, last = 0;
    // The cap of 200 ticks ends the loop even if the text does not wrap.
    for (int i = 0; i < 200 && wraps == 0; ++i) {
        m->Tick();
        m->Update();
        test::PumpFor(1);
        // The offset grows while the text moves out, so a drop means that it has started over from
        // the right.
        if (m->Offset() < last) ++wraps;
        last = m->Offset();
    }
    EXPECT_EQ(wraps, 1);
    EXPECT_LE(m->Offset(), 10);
    m->Stop();
    EXPECT_FALSE(m->IsRunning());
}

TEST(WindowUtil, CenterWindowOn) {
    EXPECT_EQ(CenteredOrigin(wxRect(0, 0, 1000, 800), wxSize(200, 100)), wxPoint(400, 350));
    // Odd remainders round down and the area's origin is added: 10 + 81 / 2 gives 50, and 20 + 41
    // / 2 gives 40.
    EXPECT_EQ(CenteredOrigin(wxRect(10, 20, 101, 51), wxSize(20, 10)), wxPoint(50, 40));
    wxFrame frame(nullptr, wxID_ANY, "c", wxDefaultPosition, wxSize(1100, 900));
    auto* reference = new wxPanel(&frame, wxID_ANY, wxPoint(0, 0), wxSize(1000, 800));
    auto* window = new wxPanel(&frame, wxID_ANY, wxPoint(5, 5), wxSize(200, 100));
    frame.Show();
    test::PumpFor(20);
    EXPECT_FALSE(CenterWindowOn(nullptr, reference));
    // A missing reference counts as success and leaves the window where it was, whereas a missing
    // window is a failure.
    EXPECT_TRUE(CenterWindowOn(window, nullptr));
    EXPECT_EQ(window->GetPosition(), wxPoint(5, 5));
    // Both panels have the same parent and the reference sits at its origin, so the result equals
    // the first plain calculation above. Centring moves the window and keeps its size.
    EXPECT_TRUE(CenterWindowOn(window, reference));
    EXPECT_EQ(window->GetPosition(), wxPoint(400, 350));
    EXPECT_EQ(window->GetSize(), wxSize(200, 100));
}

}  // namespace
}  // namespace orvi
