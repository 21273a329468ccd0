// The progress dialog under Xvfb: it runs the update's worker, shows the download on
// its bar, shows a failure's description while it is open, and Esc stops the transfer.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"
#include "tests/updater/updater_test_util.h"
#include "updater/gui/updater_dialog.h"
#include "updater/updater_texts.h"

namespace orvi::updater {
namespace {

using test::ReadText;
using test::Snapshot;
using test::WriteFile;

// The generator starts from a fixed seed, so each run gets the same bytes. One byte is kept from
// each number it gives.
std::string RandomBytes(std::size_t n) {
    std::mt19937 gen(7);
    std::string s(n, '\0');
    for (auto& ch : s) ch = static_cast<char>(gen());
    return s;
}

// Leaves a picture of the dialog for people to look at.
void SaveScreenshot(wxWindow& w, const std::string& name) {
    // Saving as PNG needs this handler. The check keeps a second picture from adding another, and
    // wxImage owns the one it is given.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    // Paints what is still pending, since the pixels are copied from the screen and not drawn anew
    // by the window.
    w.Update();
    const wxRect r = w.GetScreenRect();
    wxScreenDC screen;
    wxBitmap bmp(r.width, r.height);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    // The bitmap has to leave the memory DC before it is saved; wx does not support using it
    // elsewhere while it is selected.
    mem.SelectObject(wxNullBitmap);
    bmp.SaveFile(wxString::FromUTF8(PathJoin(orvi::test::TestOutputDir(), name)), wxBITMAP_TYPE_PNG);
}

// Each test gets its own home, program folder and server. The installed program reads "old" and
// the one in the server's package folder "new", so the text of Orvi afterwards tells whether the
// update was installed.
class UpdaterDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Ok());
        // TearDown puts these back, so one test's recorder does not stay in place for the next.
        saved = GetMessageBoxes();
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        // The result must not depend on a signing key that happens to be set where the tests run.
        unsetenv("ORVI_UPDATE_SIGNING_KEY");
        dir = home.Join("prog");
        WriteFile(PathJoin(dir, "Orvi"), "old", 0755);
        updates = PathJoin(server.DataDir(), "data/updates");
        // Random bytes do not compress: the package is about this big.
        WriteFile(PathJoin(updates, "Orvi/Orvi"), "new", 0755);
        // At 16 KiB a step, 600 KiB takes about 38 steps, which gives the Esc test time to act
        // during a slow download.
        WriteFile(PathJoin(updates, "Orvi/resource/big.bin"), RandomBytes(600 * 1024));
        job.programDir = dir;
        job.programName = "Orvi";
    }
    void TearDown() override { SetMessageBoxes(saved); }
    std::string Url(const std::string& path) const { return server.WebBase() + "/update/" + path; }

    orvi::test::TempHome home;
    orvi::test::DevServerProcess server;
    std::shared_ptr<MessageBoxes> saved;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::string dir, updates;
    UpdateJob job;
};

TEST_F(UpdaterDialog, ShowsTheDownloadOnItsBarAndEndsWithOk) {
    // The package's size, as the server announces it.
    const std::string copy = home.Join("copy.zip");
    // This first download fixes the number the gauge must reach; the dialog then fetches the same
    // package again.
    ASSERT_TRUE(HttpDownloadFile(Url("Orvi.zip"), copy, nullptr, {}).ok);
    const auto size = static_cast<int>(std::filesystem::file_size(copy));

    job.packageUrl = Url("Orvi.zip");
    COrviRunDlg dlg(job);
    EXPECT_EQ(dlg.GetTitle().utf8_string(), "메신저 업데이트");
    EXPECT_EQ(dlg.GetClientSize(), dlg.ConvertDialogToPixels(wxSize(187, 16)));
    EXPECT_EQ(dlg.GaugeRange(), 100);  // until the range arrives
    UpdateOutcome out = dlg.RunModal();

    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(dlg.WorkerStarted());
    EXPECT_EQ(dlg.GaugeRange(), size);
    // Range and position both equal the file's size: the bar counts bytes, not percent.
    EXPECT_EQ(dlg.GaugeValue(), size);
    EXPECT_TRUE(boxes->Texts().empty());
    EXPECT_EQ(ReadText(PathJoin(dir, "Orvi")), "new");
    EXPECT_EQ(std::filesystem::file_size(PathJoin(dir, "resource/big.bin")), 600u * 1024u);
    EXPECT_FALSE(std::filesystem::exists(PathJoin(dir, "Orvi.zip")));
}

// With no announced length the range goes from its initial 100 to 0 and the position stays at 0,
// yet the package is installed all the same.
TEST_F(UpdaterDialog, ReplyWithoutContentLengthKeepsAnEmptyRangeAndCompletes) {
    job.packageUrl = Url("chunked/Orvi.zip");
    COrviRunDlg dlg(job);
    UpdateOutcome out = dlg.RunModal();
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(dlg.GaugeRange(), 0);
    EXPECT_EQ(dlg.GaugeValue(), 0);
    EXPECT_TRUE(boxes->Texts().empty());
    EXPECT_EQ(ReadText(PathJoin(dir, "Orvi")), "new");
}

TEST_F(UpdaterDialog, FailureShowsItsDescriptionWhileTheDialogIsOpen) {
    job.packageUrl = Url("missing.zip");
    COrviRunDlg dlg(job);
    UpdateOutcome out = dlg.RunModal();
    EXPECT_FALSE(out.ok);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Texts()[0], "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)");
    EXPECT_EQ(boxes->Shown()[0].caption, kAppTitle);
    EXPECT_TRUE(boxes->Shown()[0].owner == dlg.GetTargetHandle());
}

TEST_F(UpdaterDialog, EnterDoesNothingAndEscStopsTheDownload) {
    auto before = Snapshot(dir);
    job.packageUrl = Url("slow/40/Orvi.zip");  // 16 KiB every 40 ms: about 1.5 s in all
    COrviRunDlg dlg(job);
    bool enterKeptItOpen = false;
    // RunModal blocks this function, so the keys are sent from a timer that fires inside the modal
    // loop.
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Waits for the first bytes on the bar. An Esc before that would leave the value at 0 and
        // fail the check for a started download.
        if (!dlg.IsModal() || dlg.GaugeValue() == 0) return;
        SaveScreenshot(dlg, "updater-dialog.png");
        wxKeyEvent enter(wxEVT_CHAR_HOOK);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(&dlg);
        dlg.GetEventHandler()->ProcessEvent(enter);
        // ProcessEvent handles the key before it returns, so this already shows what Enter did. It
        // must be read before Esc is sent.
        enterKeptItOpen = dlg.IsModal();
        wxKeyEvent esc(wxEVT_CHAR_HOOK);
        esc.m_keyCode = WXK_ESCAPE;
        esc.SetEventObject(&dlg);
        dlg.GetEventHandler()->ProcessEvent(esc);
        // One round is enough; later ticks would send the keys again to a dialog that is already
        // ending.
        timer.Stop();
    });
    timer.Start(20);
    UpdateOutcome out = dlg.RunModal();

    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(enterKeptItOpen);
    EXPECT_GT(dlg.GaugeValue(), 0);
    EXPECT_LT(dlg.GaugeValue(), dlg.GaugeRange());  // stopped before the package was whole
    EXPECT_TRUE(boxes->Texts().empty());              // a cancelled read shows nothing
    EXPECT_EQ(Snapshot(dir), before);                 // no partial package left behind
}

}  // namespace
}  // namespace orvi::updater
