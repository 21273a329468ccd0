// The settings window under Xvfb: its pages and places, the advanced page's checks,
// question, writes and adapter feed, the basic page's options, autostart and top-most
// state, and the close buttons.

#include "softphone/app/settings_dlg.h"

#include "softphone/app/voice_dlg.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/autostart.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "softphone/core/settings_store.h"
#include "softphone/core/voice_app.h"
#include "tests/softphone/recording_adapter.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::softphone {
namespace {

using test::PumpFor;
using test::PumpUntil;

// The main window as the settings see it: a window that takes messages.
class MainFrame : public wxFrame, public MessageTarget {
public:
    MainFrame() : wxFrame(nullptr, wxID_ANY, "main") {}
    // A destructor body runs before the bases are destroyed, so the handle is detached while the
    // object is still a complete MainFrame whose overrides can be called.
    ~MainFrame() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned, WPARAM, LPARAM) override { return 0; }
    void* NativeWindow() const override { return const_cast<MainFrame*>(this); }
};


// The fixture gives each test its own home, message box recorder, adapter and main window. The
// adapter is a member, so it outlives the dialog that is given its address.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ORVI_DIST_DIR has to be a string literal, since it is joined to the folder name by
        // literal concatenation. The variable is set before theApp is asked for resources or a
        // profile.
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR "/ORVIVoice", 1);
        theApp.LoadResourceDll(kLangKorean);
        theApp.SetProfileFile(nullptr);
        boxes = std::make_shared<MessageBoxRecorder>();
        // With the recorder in place a warning or question is answered in code, so no test stops
        // at a real box. The fixture keeps its own shared pointer to read the boxes afterwards.
        SetMessageBoxes(boxes);
        main = new MainFrame;
        main->Show();
    }
    void TearDown() override {
        // The dialog goes before the window it was opened on. Destroying a top-level window in
        // wxWidgets only queues its deletion, so the pumping below lets both really go before the
        // recorder is taken away.
        if (dlg) dlg->Destroy();
        main->Destroy();
        PumpFor(20);
        SetMessageBoxes(nullptr);
        unsetenv("ORVI_PROGRAM_DIR");
    }
    // The video field stays unset on purpose of the first test, which expects a missing value to
    // show as an empty edit. A failed ASSERT here leaves only this helper; the calling test goes
    // on.
    void StoreAccount() {
        AccountSettings v;
        v.user = "7001";
        v.id = "auth7001";
        v.password = "pw";
        v.displayName = u8"홍길동";
        v.domain = "sip.orvi.test";
        v.proxyIp = "10.0.0.5";
        v.proxyPort = "5060";
        v.audio = "PCMU";
        ASSERT_TRUE(WriteAccountSettings(v));
    }
    // Shows the dialog without a modal loop, so the test keeps control and pumps events itself.
    // The raw pointer in dlg is what TearDown destroys; a test that destroys the dialog itself
    // must set it to null.
    CEnvSetDlg* Open() {
        dlg = new CEnvSetDlg(main, &adapter);
        dlg->Show();
        EXPECT_TRUE(PumpUntil([&] { return dlg->IsShownOnScreen(); }, 3000));
        PumpFor(30);
        return dlg;
    }
    // Hands the button event straight to the window that handles it, without moving a pointer or
    // needing the button to be visible. The handler has finished when ProcessWindowEvent returns;
    // the short pumping afterwards takes care of anything it queued.
    void Click(wxWindow* parent, int id) {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(parent);
        parent->ProcessWindowEvent(e);
        PumpFor(5);
    }
    // ChangeValue, unlike SetValue, sends no text event, so the edit changes without running any
    // handler for typed input. UTF-8 is named in both directions so that Korean text does not
    // depend on the locale.
    void SetEdit(int id, const std::string& text) { dlg->AdvancedPage()->Edit(id)->ChangeValue(wxString::FromUTF8(text)); }
    std::string EditText(int id) { return dlg->AdvancedPage()->Edit(id)->GetValue().ToStdString(wxConvUTF8); }

    test::TempHome home;
    std::shared_ptr<MessageBoxRecorder> boxes;
    RecordingAdapter adapter;
    MainFrame* main = nullptr;
    CEnvSetDlg* dlg = nullptr;
};

TEST_F(SettingsWindowTest, OpensOnTheAdvancedPageWithTheStoredValues) {
    StoreAccount();
    Open();
    EXPECT_EQ(dlg->GetClientSize(), wxSize(320, 480));
    EXPECT_EQ(dlg->CurrentPage(), dlg->AdvancedPage());
    EXPECT_TRUE(dlg->AdvancedPage()->IsShown());
    EXPECT_FALSE(dlg->BasicPage()->IsShown());
    EXPECT_FALSE(dlg->SoundPage()->IsShown());
    EXPECT_EQ(dlg->AdvancedPage()->GetRect(), wxRect(0, 80, 320, 400));
    // The three tabs fill the 320 pixels without a gap: 106 + 107 + 107, so they start at 0, 106
    // and 213. They end at y = 80, exactly where the page rectangle begins.
    const struct {
        int id;
        wxRect rect;
    } buttons[] = {{IDC_SET_CLOSE, {287, 10, 24, 24}},
                   {IDC_SET_TAB_BASIC, {0, 40, 106, 40}},
                   {IDC_SET_TAB_SOUND, {106, 40, 107, 40}},
                   {IDC_SET_TAB_ADVANCED, {213, 40, 107, 40}}};
    for (const auto& b : buttons) {
        ASSERT_NE(dlg->Button(b.id), nullptr);
        EXPECT_EQ(dlg->Button(b.id)->GetRect(), b.rect) << b.id;
        EXPECT_TRUE(dlg->Button(b.id)->SurfacesBuilt()) << b.id << ": its images loaded";
    }
    EXPECT_EQ(EditText(IDC_EDIT_USER), "7001");
    EXPECT_EQ(EditText(IDC_EDIT_DISPLAY_NAME), u8"홍길동");
    EXPECT_EQ(EditText(IDC_EDIT_PROXY_PORT), "5060");
    EXPECT_EQ(EditText(IDC_EDIT_VIDEO), "") << "missing: empty";
    EXPECT_TRUE(dlg->AdvancedPage()->Edit(IDC_EDIT_PASSWORD)->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(dlg->AdvancedPage()->Edit(IDC_EDIT_DOMAIN)->GetRect(), wxRect(180, 173, 120, 24));

    // The tabs switch pages and nothing else.
    Click(dlg, IDC_SET_TAB_BASIC);
    EXPECT_EQ(dlg->CurrentPage(), dlg->BasicPage());
    EXPECT_FALSE(dlg->AdvancedPage()->IsShown());
    Click(dlg, IDC_SET_TAB_SOUND);
    EXPECT_EQ(dlg->CurrentPage(), dlg->SoundPage());
    EXPECT_FALSE(dlg->BasicPage()->IsShown());
    Click(dlg, IDC_SET_TAB_ADVANCED);

    // The advanced page is in front again by now, so it is the one in the picture. Point (5, 5)
    // lies in the band above the tabs, while (5, 470) lies inside the page, which spans y from 80
    // to 480.
    const wxImage shot = dlg->RenderWindow().ConvertToImage();
    EXPECT_EQ(wxColour(shot.GetRed(5, 5), shot.GetGreen(5, 5), shot.GetBlue(5, 5)), wxColour(242, 242, 242));
    EXPECT_EQ(wxColour(shot.GetRed(5, 470), shot.GetGreen(5, 470), shot.GetBlue(5, 470)), wxColour(255, 255, 255))
        << "the page covers the lower band";
    shot.SaveFile(wxString::FromUTF8(PathJoin(test::TestOutputDir(), "softphone_settings.png")), wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(adapter.calls.empty());
}

TEST_F(SettingsWindowTest, EachEmptyRequiredFieldStopsTheSaveWithItsText) {
    StoreAccount();
    // The profile is taken as raw file text before the window opens, so the comparison at the end
    // covers every section and not just the fields on this page.
    const std::string before = [] {
        std::string s;
        ReadFile(theApp.ProfilePath(), s);
        return s;
    }();
    Open();
    const struct {
        int edit;
        unsigned text;
    } cases[] = {{IDC_EDIT_USER, 5005},   {IDC_EDIT_AUTH_ID, 5005},  {IDC_EDIT_PASSWORD, 5007},
                 {IDC_EDIT_DOMAIN, 5008}, {IDC_EDIT_PROXY_IP, 5009}, {IDC_EDIT_PROXY_PORT, 5010}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        // The value is put back at the end of each round, so exactly one field is empty at a time.
        // Without that, the check would keep stopping at the first emptied field and never reach
        // the later texts.
        const std::string kept = EditText(c.edit);
        SetEdit(c.edit, "");
        boxes->Clear();
        Click(dlg->AdvancedPage(), IDC_ADV_SAVE);
        // The count is asserted before the first box is indexed. One box means the warning ended
        // the save; had the save gone on to its question, there would be a second.
        ASSERT_EQ(boxes->Count(), 1u) << "no question after a warning";
        EXPECT_EQ(boxes->Shown()[0].text, theApp.LoadText(c.text));
        EXPECT_EQ(boxes->Shown()[0].caption, theApp.LoadText(5004));
        // The style word also carries the button type, so the mask picks out the icon bits before
        // comparing.
        EXPECT_EQ(boxes->Shown()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
        SetEdit(c.edit, kept);
    }
    std::string after;
    ReadFile(theApp.ProfilePath(), after);
    EXPECT_EQ(after, before) << "nothing written";
    EXPECT_TRUE(adapter.calls.empty());
    // The one text serves the user and the ID.
    EXPECT_NE(theApp.LoadText(5005).find("ID"), std::string::npos);
}

TEST_F(SettingsWindowTest, TheQuestionDecidesTheSave) {
    StoreAccount();
    Open();
    SetEdit(IDC_EDIT_USER, "7002");
    SetEdit(IDC_EDIT_DISPLAY_NAME, "");
    // The port is only required to be non-empty. Text that is not a number passes the check, is
    // stored as typed and reaches the adapter as port 0.
    SetEdit(IDC_EDIT_PROXY_PORT, "abc");

    boxes->Answer(IDNO);
    Click(dlg->AdvancedPage(), IDC_ADV_SAVE);
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, theApp.LoadText(5011));
    EXPECT_EQ(boxes->Shown()[0].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyUser), "7001") << "No changes nothing";
    EXPECT_TRUE(adapter.calls.empty());

    boxes->Answer(IDYES);
    Click(dlg->AdvancedPage(), IDC_ADV_SAVE);
    EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyUser), "7002");
    EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyDisplayName), u8"홍길동") << "an emptied name keeps the stored";
    EXPECT_EQ(ReadEncryptedProfile(kServerSettings, kKeyProxyPort), "abc");
    // Comparing the whole list pins the order and also shows that a save sends no "started" call.
    // The ID and password come after the server values, and the window comes last.
    EXPECT_EQ(adapter.calls, (std::vector<std::string>{"user 7002", "domain sip.orvi.test", "register 1",
                                                       "transport TCP", "proxy 10.0.0.5", "port 0", "id auth7001",
                                                       "password pw", "window"}));
    // Notifications go to the main window rather than to the dialog, which may be closed long
    // before the engine has something to report.
    EXPECT_EQ(adapter.window, main->GetTargetHandle());
    EXPECT_TRUE(dlg->IsShown()) << "saving never closes";
}

TEST_F(SettingsWindowTest, TheBasicPageSetsAutostartAndTopMost) {
    // Only this one option is stored before opening, so the two checks below cover both a stored
    // "1" and a missing key, which shows as an unticked box.
    ASSERT_TRUE(WriteProfileText(kGeneralSettings, kKeyAutoHide, "1"));
    Open();
    CBasicSetDlg* basic = dlg->BasicPage();
    EXPECT_FALSE(basic->AutoStart()->GetValue());
    EXPECT_TRUE(basic->AutoHide()->GetValue());

    basic->AutoStart()->SetValue(true);
    basic->TopMost()->SetValue(true);
    Click(basic, IDC_BASIC_SAVE);
    std::string program;
    ASSERT_TRUE(GetAutostart(kAutoStartName, &program));
    EXPECT_EQ(program, SoftphoneProgramPath());
    EXPECT_EQ(ReadProfileText(kGeneralSettings, kKeyTopMost), "1");
    // The flag is read from the main window right after the click, so the save has to apply the
    // state at once and not merely store it for the next start.
    EXPECT_TRUE(main->HasFlag(wxSTAY_ON_TOP));
    EXPECT_FALSE(dlg->HasFlag(wxSTAY_ON_TOP)) << "the settings window itself is not made top-most";

    basic->AutoStart()->SetValue(false);
    basic->TopMost()->SetValue(false);
    Click(basic, IDC_BASIC_SAVE);
    EXPECT_FALSE(GetAutostart(kAutoStartName));
    EXPECT_EQ(ReadProfileText(kGeneralSettings, kKeyAutoStart), "0");
    EXPECT_FALSE(main->HasFlag(wxSTAY_ON_TOP));

    // An entry that cannot be written: the box is cleared and "0" stored.
    ASSERT_TRUE(MakeDirs(AutostartFilePath(kAutoStartName)));
    basic->AutoStart()->SetValue(true);
    Click(basic, IDC_BASIC_SAVE);
    EXPECT_FALSE(basic->AutoStart()->GetValue());
    EXPECT_EQ(ReadProfileText(kGeneralSettings, kKeyAutoStart), "0");
    EXPECT_EQ(boxes->Count(), 0u) << "no message";
}

TEST_F(SettingsWindowTest, CloseButtonsEndTheWindowWithoutSaving) {
    for (int which : {IDC_SET_CLOSE, IDC_BASIC_CLOSE, IDC_ADV_CLOSE}) {
        SCOPED_TRACE(which);
        Open();
        // The typed value is never saved, so it must not turn up in the profile. No account is
        // stored in this test, so a save attempt from the advanced page would stop at a missing
        // field with a warning, which the box count after the loop would reveal.
        SetEdit(IDC_EDIT_USER, "9999");
        // The casts give the branches of the conditional one common type; pointers to three
        // different dialog classes would not compile together.
        wxWindow* from = which == IDC_SET_CLOSE     ? static_cast<wxWindow*>(dlg)
                         : which == IDC_BASIC_CLOSE ? static_cast<wxWindow*>(dlg->BasicPage())
                                                    : static_cast<wxWindow*>(dlg->AdvancedPage());
        Click(from, which);
        EXPECT_FALSE(dlg->IsShown());
        EXPECT_EQ(ReadEncryptedProfile(kAccountSettings, kKeyUser), "");
        dlg->Destroy();
        // Cleared so that TearDown does not destroy the same dialog a second time after the last
        // round.
        dlg = nullptr;
        PumpFor(10);
    }
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(SettingsWindowTest, TheMainWindowsSettingsCommandRunsItModally) {
    auto* mainWindow = new CORVIVoiceDlg(nullptr);
    mainWindow->Show();
    PumpUntil([&] { return mainWindow->IsShownOnScreen(); }, 3000);
    for (const auto& item : mainWindow->MainMenuItems()) EXPECT_NE(item.first, IDM_SETTINGS) << "no menu leads there";

    // Once the modal run has begun: look at the window and close it.
    bool seen = false, onAdvanced = false;
    int tries = 0;
    // The lambda queues itself again until it finds the dialog, at most 200 runs in all. It refers
    // to itself and to the flags by reference, so every queued run has to happen before this test
    // returns.
    std::function<void()> look = [&] {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* settings = dynamic_cast<CEnvSetDlg*>(w);
            // Other top-level windows are passed over, and so is a settings window whose modal
            // loop has not started yet, since closing it is meant to end that loop.
            if (!settings || !settings->IsModal()) continue;
            seen = true;
            onAdvanced = settings->CurrentPage() == settings->AdvancedPage();
            EXPECT_EQ(settings->MainWindow(), mainWindow);
            settings->CloseAll();
            // Leaves at once after closing, so the loop does not step on through a window list
            // that the closing may have changed.
            return;
        }
        if (++tries < 200) wxTheApp->CallAfter(look);
    };
    // The first look is queued before the command, because RunMenuCommand does not return until
    // the modal dialog ends. The dialog's own event loop then runs the queued call.
    wxTheApp->CallAfter(look);
    mainWindow->RunMenuCommand(IDM_SETTINGS);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(onAdvanced);
    mainWindow->Destroy();
}

}  // namespace
}  // namespace orvi::softphone
