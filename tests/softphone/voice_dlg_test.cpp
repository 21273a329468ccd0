// The main window, the skinned controls, the tray icon and the About dialog under Xvfb.

#include "softphone/app/voice_dlg.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/app.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "softphone/app/about_dlg.h"
#include "softphone/app/small_controls.h"
#include "softphone/core/voice_app.h"
#include "tests/support/test_support.h"
#include "tests/support/tray_watcher.h"
#include "tests/support/wx_test_support.h"

namespace orvi::softphone {
namespace {

using test::PumpFor;
using test::PumpUntil;

class SoftphoneWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR "/ORVIVoice", 1);
        theApp.LoadResourceDll(kLangKorean);
        theApp.SetProfileFile(nullptr);
        theApp.m_strUserSeq.clear();
        theApp.m_strToken.clear();
        theApp.m_strOwnExtension.clear();
        theApp.m_strCallNumber.clear();
    }
    void TearDown() override {
        if (dlg) {
            dlg->Destroy();
            dlg = nullptr;
        }
        PumpFor(20);
        unsetenv("ORVI_PROGRAM_DIR");
    }
    CORVIVoiceDlg* Open() {
        dlg = new CORVIVoiceDlg(nullptr);
        dlg->Show();
        PumpUntil([&] { return dlg->IsShownOnScreen(); }, 3000);
        PumpFor(50);
        return dlg;
    }
    // A record from the messenger, as the window link hands it over.
    void Deliver(const VOICE_LINK_DATA& r, std::uintptr_t dwData = 1) {
        COPYDATASTRUCT cds;
        cds.dwData = dwData;
        cds.cbData = sizeof r;
        cds.lpData = &r;
        dlg->OnWindowMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        PumpFor(20);
    }
    static VOICE_LINK_DATA Rec(const char* kind, const char* sub = "", const char* s2 = "") {
        VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, kind);
        SetVoiceField(r.sVal1, sub);
        SetVoiceField(r.sVal2, s2);
        return r;
    }
    static std::string LogText() {
        std::string b;
        ReadFile(theApp.LogFilePath(std::time(nullptr)), b);
        std::u16string s;
        for (std::size_t i = 0; i + 1 < b.size(); i += 2)
            s += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
        return Utf16ToUtf8(s);
    }
    static wxColour Pixel(const wxImage& img, int x, int y) {
        return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
    }

    test::TempHome home;
    CORVIVoiceDlg* dlg = nullptr;
};

TEST_F(SoftphoneWindowTest, MainWindowOpensAtItsSizeWithItsTabsAndIsFindable) {
    Open();
    EXPECT_EQ(dlg->GetClientSize(), wxSize(322, 482));
    EXPECT_EQ(dlg->GetTitle(), "ORVIVoice");
    EXPECT_TRUE(dlg->LinkRegistered());
    EXPECT_TRUE(FindLinkWindow("ORVIVoice", "ORVIVoice"));

    struct Btn {
        int id;
        wxRect rect;
    } buttons[] = {
        {IDC_BTN_MINIMIZE, {258, 10, 24, 24}}, {IDC_BTN_HIDE, {282, 10, 24, 24}},
        {IDC_BTN_CONTACTS, {0, 40, 80, 40}},   {IDC_BTN_DIAL, {80, 40, 80, 40}},
        {IDC_BTN_HISTORY, {160, 40, 80, 40}},  {IDC_BTN_MENU, {280, 40, 40, 40}},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        ASSERT_NE(dlg->Button(b.id), nullptr);
        EXPECT_EQ(dlg->Button(b.id)->GetRect(), b.rect);
        EXPECT_TRUE(dlg->Button(b.id)->IsShown());
        EXPECT_TRUE(dlg->Button(b.id)->SurfacesBuilt()) << "its images loaded and it painted";
    }
    // The history page is current; the other two exist hidden at the same place.
    EXPECT_EQ(dlg->CurrentPage(), dlg->HistoryPage());
    for (CVoicePage* page : {dlg->ContactsPage(), static_cast<CVoicePage*>(dlg->DialPage()), dlg->HistoryPage()})
        EXPECT_EQ(page->GetRect(), wxRect(0, 80, 322, 415));
    EXPECT_FALSE(dlg->ContactsPage()->IsShown());
    EXPECT_FALSE(dlg->DialPage()->IsShown());
    EXPECT_TRUE(dlg->HistoryPage()->IsShown());
    EXPECT_EQ(dlg->CallPage(), nullptr) << "made on first use";

    // Tabs switch pages.
    wxCommandEvent click(wxEVT_BUTTON, IDC_BTN_DIAL);
    dlg->ProcessWindowEvent(click);
    EXPECT_EQ(dlg->CurrentPage(), dlg->DialPage());
    EXPECT_FALSE(dlg->HistoryPage()->IsShown());
    wxCommandEvent contacts(wxEVT_BUTTON, IDC_BTN_CONTACTS);
    dlg->ProcessWindowEvent(contacts);
    EXPECT_EQ(dlg->CurrentPage(), dlg->ContactsPage());
    wxCommandEvent history(wxEVT_BUTTON, IDC_BTN_HISTORY);
    dlg->ProcessWindowEvent(history);
    EXPECT_EQ(dlg->CurrentPage(), dlg->HistoryPage());

    // The picture: the bands, the tab band colour between the tabs, the buttons.
    const wxImage shot = dlg->RenderWindow().ConvertToImage();
    EXPECT_EQ(Pixel(shot, 260, 60), wxColour(62, 55, 114));
    const wxImage top = LoadSkinImage("IDP_BG_TOP");
    ASSERT_TRUE(top.IsOk());
    EXPECT_EQ(Pixel(shot, 200, 5), Pixel(top, 200, 5));
    const wxImage tab = LoadSkinImage(176);
    EXPECT_EQ(Pixel(shot, 40, 45), Pixel(tab, 40, 5));
    const std::string out = PathJoin(test::TestOutputDir(), "softphone_main_window.png");
    EXPECT_TRUE(shot.SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG)) << out;

    // What the screen shows, for people to compare.
    dlg->Raise();
    PumpFor(200);
    wxScreenDC screen;
    const wxPoint at = dlg->GetScreenPosition();
    wxBitmap grab(322, 482, 24);
    {
        wxMemoryDC mem(grab);
        mem.Blit(0, 0, 322, 482, &screen, at.x, at.y);
    }
    grab.ConvertToImage().SaveFile(wxString::FromUTF8(PathJoin(test::TestOutputDir(), "softphone_main_window_screen.png")),
                                   wxBITMAP_TYPE_PNG);
}

TEST_F(SoftphoneWindowTest, ImageButtonsComposeAndDrawTheirLooks) {
    Open();
    CGdipButton* tab = dlg->Button(IDC_BTN_DIAL);
    const wxImage std = LoadSkinImage(178), alt = LoadSkinImage(177);
    ASSERT_TRUE(std.IsOk() && alt.IsOk());
    const wxImage s = tab->SurfaceImage(ButtonSurface::Standard);
    const wxImage p = tab->SurfaceImage(ButtonSurface::StandardPressed);
    const wxImage g = tab->SurfaceImage(ButtonSurface::Greyed);
    const wxImage a = tab->SurfaceImage(ButtonSurface::Alternate);
    const wxImage ap = tab->SurfaceImage(ButtonSurface::AlternatePressed);
    for (const wxImage* img : {&s, &p, &g, &a, &ap}) {
        ASSERT_TRUE(img->IsOk());
        EXPECT_EQ(img->GetSize(), wxSize(80, 40));
    }
    // Standard is the image; pressed is the image one pixel right and down.
    for (int y = 0; y < 39; y += 3)
        for (int x = 0; x < 79; x += 3) {
            ASSERT_EQ(Pixel(s, x, y), Pixel(std, x, y)) << x << "," << y;
            ASSERT_EQ(Pixel(p, x + 1, y + 1), Pixel(std, x, y)) << x << "," << y;
            ASSERT_EQ(Pixel(a, x, y), Pixel(alt, x, y)) << x << "," << y;
            const wxColour grey = Pixel(g, x, y);
            ASSERT_TRUE(grey.Red() == grey.Green() && grey.Green() == grey.Blue()) << x << "," << y;
        }
    EXPECT_NE(Pixel(s, 40, 20), Pixel(a, 40, 20)) << "the looks differ";

    // A title button's transparent corners show the band behind it.
    CGdipButton* hide = dlg->Button(IDC_BTN_HIDE);
    const wxImage band = LoadSkinImage("IDP_BG_TOP");
    EXPECT_EQ(Pixel(hide->SurfaceImage(ButtonSurface::Standard), 0, 0), Pixel(band, 282, 10));

    // What a paint draws follows hover, press and grey.
    auto drawn = [&](CGdipButton* b) {
        wxBitmap bmp(b->GetClientSize().x, b->GetClientSize().y, 24);
        {
            wxMemoryDC dc(bmp);
            b->Render(dc);
        }
        return bmp.ConvertToImage();
    };
    EXPECT_EQ(Pixel(drawn(tab), 40, 20), Pixel(s, 40, 20));
    tab->HandleEnter();
    EXPECT_EQ(Pixel(drawn(tab), 40, 20), Pixel(a, 40, 20));
    tab->HandleLeave();
    tab->SetImage(2);
    const wxImage greyed = drawn(tab);
    EXPECT_EQ(Pixel(greyed, 40, 20), Pixel(g, 40, 20));

    // Clicks reach the parent, the grey look included; a release outside is no click.
    int clicks = 0;
    auto count = [&](wxCommandEvent& e) {
        if (e.GetId() == IDC_BTN_DIAL) ++clicks;
        e.Skip();
    };
    dlg->Bind(wxEVT_BUTTON, count);
    tab->HandleMouseDown();
    EXPECT_TRUE(tab->IsPressed());
    tab->HandleMouseUp(true);
    EXPECT_EQ(clicks, 1);
    tab->HandleMouseDown();
    tab->HandleMouseUp(false);
    EXPECT_EQ(clicks, 1);
    dlg->Unbind(wxEVT_BUTTON, count);
    EXPECT_EQ(dlg->CurrentPage(), dlg->DialPage());

    // A button without its image draws nothing; images loaded after the first paint do not count.
    auto* bare = new CGdipButton(dlg, 1411, "edit", wxPoint(0, 300), wxSize(60, 30));
    EXPECT_FALSE(bare->LoadStdImage(99999));
    wxBitmap b(60, 30, 24);
    {
        wxMemoryDC dc(b);
        EXPECT_FALSE(bare->Render(dc));
    }
    EXPECT_FALSE(bare->SurfacesBuilt());
    bare->Destroy();
}

TEST_F(SoftphoneWindowTest, WithoutATrayTheWindowMinimisesAndKeepsTheMenu) {
    // The test display has no tray manager and no watcher is on any bus.
    test::PrivateSessionBus bus;
    Open();
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_FALSE(dlg->Tray().Enabled());
    EXPECT_EQ(dlg->Tray().GetKind(), DesktopTray::Kind::kNone);
    // Hiding into a tray that is not there would lose the window: it is minimised.
    wxCommandEvent hide(wxEVT_BUTTON, IDC_BTN_HIDE);
    dlg->ProcessWindowEvent(hide);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(dlg->NoTrayMinimises(), 1);
    // The tray menu's items (About, close) stay in the window's own menu.
    std::vector<unsigned> ids;
    for (const auto& item : dlg->MainMenuItems()) ids.push_back(item.first);
    EXPECT_NE(std::find(ids.begin(), ids.end(), IDM_ABOUTBOX), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), SC_CLOSE), ids.end());
    // Another icon id is not ours.
    EXPECT_EQ(dlg->OnWindowMessage(WM_TRAY_NOTIFY, 7, WM_LBUTTONDBLCLK), 0);
    CTrayIcon none;
    EXPECT_FALSE(none.Create(nullptr, WM_TRAY_NOTIFY, "x", wxIcon(), 1));
    EXPECT_FALSE(none.SetTipText("y"));
    EXPECT_EQ(none.GetTipText(), "");
    EXPECT_EQ(TrimTrayTip(std::string(60, 'a') + std::string(100, 'b')).size(), 127u);
}

TEST_F(SoftphoneWindowTest, TheTrayIconOnADesktopWithAWatcher) {
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Ok()) << "dbus-daemon";
    test::TrayWatcher watcher(bus.Address());
    ASSERT_TRUE(watcher.Ok());
    Open();
    ASSERT_TRUE(dlg->Tray().Enabled());
    EXPECT_EQ(dlg->Tray().GetKind(), DesktopTray::Kind::kStatusNotifier);
    EXPECT_EQ(dlg->Tray().GetTipText(), "ORVIVoice");
    EXPECT_EQ(dlg->Tray().Id(), kTrayIconId);
    const std::string name = dlg->Tray().BusName();
    ASSERT_TRUE(PumpUntil([&] { return watcher.Registered() == std::vector<std::string>{name}; }));
    const auto pump = [] { PumpFor(5); };
    // The desktop shows the tray menu.
    GVariant* layout = watcher.Call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), pump);
    ASSERT_TRUE(layout);
    const auto labels = test::MenuLabels(layout);
    g_variant_unref(layout);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].second, u8"ORVIVoice 정보");
    EXPECT_EQ(labels[2].second, u8"종료");

    // Hide to the tray; the item's activation (a double click) brings the window back.
    wxCommandEvent hide(wxEVT_BUTTON, IDC_BTN_HIDE);
    dlg->ProcessWindowEvent(hide);
    EXPECT_FALSE(dlg->IsShown());
    EXPECT_EQ(dlg->NoTrayMinimises(), 0);
    GVariant* r = watcher.Call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                               g_variant_new("(ii)", 0, 0), pump);
    ASSERT_TRUE(r);
    g_variant_unref(r);
    EXPECT_TRUE(PumpUntil([&] { return dlg->IsShown(); }, 2000));

    // The wrapper on its own.
    CTrayIcon icon;
    ASSERT_TRUE(icon.Create(dlg, WM_TRAY_NOTIFY, std::string(200, 't'), LoadAppIcon(16), 9));
    EXPECT_EQ(icon.GetTipText(), std::string(127, 't'));
    icon.ShowIcon();  // not hidden: nothing
    EXPECT_FALSE(icon.Hidden());
    const std::string second = icon.BusName();
    icon.HideIcon();
    icon.HideIcon();
    EXPECT_TRUE(icon.Hidden());
    EXPECT_TRUE(PumpUntil([&] { return !watcher.HasOwner(second); }));
    icon.ShowIcon();
    EXPECT_FALSE(icon.Hidden());
    EXPECT_TRUE(watcher.HasOwner(icon.BusName()));
    icon.RemoveIcon();
    EXPECT_FALSE(icon.GetIcon().IsOk());
    EXPECT_EQ(icon.GetTipText(), "");

    // The tray menu's exit, chosen on the desktop, ends the window.
    const int exitId = labels[2].first;
    std::string error;
    r = watcher.Call(name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                     g_variant_new("(isvu)", exitId, "clicked", g_variant_new_int32(0), 0u), pump, &error);
    ASSERT_TRUE(r) << error;
    g_variant_unref(r);
    EXPECT_TRUE(PumpUntil([&] { return dlg->Ended(); }, 2000));
}

TEST_F(SoftphoneWindowTest, MessengerRecordsDriveTheWindows) {
    Open();
    // Another dwData is not a link record.
    VOICE_LINK_DATA ring = Rec("R", "", "LINE-5");
    SetVoiceField(ring.phonenum, "010-1234-5678");
    SetVoiceField(ring.name, u8"홍길동");
    Deliver(ring, 2);
    EXPECT_EQ(dlg->IncomingWindow(), nullptr);

    // An incoming call while hidden: the window comes back with the incoming-call window over it.
    dlg->Hide();
    Deliver(ring);
    EXPECT_TRUE(dlg->IsShown());
    ASSERT_NE(dlg->IncomingWindow(), nullptr);
    EXPECT_EQ(dlg->GetCallState(), kCallRinging);
    EXPECT_EQ(dlg->GetIncomingNumber(), "010-1234-5678");
    EXPECT_EQ(theApp.m_strCallNumber, "LINE-5");
    const wxPoint at = dlg->GetPosition();
    EXPECT_EQ(dlg->IncomingWindow()->GetRect(), wxRect(at.x + 1, at.y + 42, 320, 428));
    // A second ring replaces the incoming-call window.
    CIncomingWindow* first = dlg->IncomingWindow();
    Deliver(ring);
    EXPECT_NE(dlg->IncomingWindow(), nullptr);
    (void)first;

    // The call becomes active: the call page, without the tabs.
    Deliver(Rec("A", "", "LINE-5"));
    EXPECT_EQ(dlg->IncomingWindow(), nullptr);
    ASSERT_NE(dlg->CallPage(), nullptr);
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
    EXPECT_EQ(dlg->CallPage()->GetRect(), wxRect(0, 40, 322, 429));
    EXPECT_EQ(dlg->CallPage()->Look(), CallWindowLook::Talking);
    EXPECT_EQ(dlg->CallPage()->ShownName(), u8"홍길동");
    EXPECT_FALSE(dlg->Button(IDC_BTN_DIAL)->IsShown());
    Deliver(Rec("H", "1", "LINE-5"));
    EXPECT_EQ(dlg->CallPage()->Look(), CallWindowLook::Held);
    Deliver(Rec("H", "0", "LINE-5"));
    EXPECT_EQ(dlg->CallPage()->Look(), CallWindowLook::Resumed);

    const std::string out = PathJoin(test::TestOutputDir(), "softphone_call_page.png");
    dlg->RenderWindow().ConvertToImage().SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG);

    // The end: the ended look, then back to the page the call came from, with the tabs.
    Deliver(Rec("C", "", "LINE-5"));
    EXPECT_EQ(dlg->GetCallState(), kCallIdle);
    EXPECT_EQ(dlg->CallPage()->Look(), CallWindowLook::Ended);
    EXPECT_TRUE(PumpUntil([&] { return dlg->CurrentPage() == dlg->DialPage(); }, 4000));
    EXPECT_TRUE(dlg->Button(IDC_BTN_DIAL)->IsShown());

    // The identity; the log has both directions' entries, never the token.
    VOICE_LINK_DATA s = Rec("S", "1001", "tok-SECRET");
    SetVoiceField(s.sVal3, "2001");
    Deliver(s);
    EXPECT_EQ(theApp.m_strUserSeq, "1001");
    EXPECT_EQ(theApp.m_strToken, "tok-SECRET");
    const std::string log = LogText();
    EXPECT_NE(log.find("ORVI->Voice(Recv)nMenu:1, sVal0:R, sVal1:, sVal2:LINE-5"), std::string::npos) << log;
    EXPECT_NE(log.find("sVal0:S, sVal1:1001, sVal2:****, sVal3:2001"), std::string::npos) << log;
    EXPECT_EQ(log.find("SECRET"), std::string::npos);

    // The messenger places a call: the call page with the callee.
    VOICE_LINK_DATA m = Rec("M", "2", "7001");
    SetVoiceField(m.name, u8"김영수");
    dlg->Hide();
    Deliver(m);
    EXPECT_TRUE(dlg->IsShown());
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
    EXPECT_EQ(dlg->CallPage()->ShownNumber(), "7001");
    EXPECT_EQ(dlg->CallPage()->ShownName(), u8"김영수");
    EXPECT_TRUE(dlg->CallPage()->Connecting());
    // The end from the in-call keypad; X with no incoming window shows the ended look.
    Deliver(Rec("X"));
    EXPECT_EQ(dlg->CallPage()->Look(), CallWindowLook::Ended);
}

TEST_F(SoftphoneWindowTest, ACallRightAfterAnotherShowsOnlyTheNewCaller) {
    Open();
    auto ring = [](const char* line, const char* number, const char* name) {
        VOICE_LINK_DATA r = Rec("R", "", line);
        SetVoiceField(r.phonenum, number);
        SetVoiceField(r.name, name);
        return r;
    };
    Deliver(ring("L1", "1111", u8"홍길동"));
    Deliver(Rec("A", "", "L1"));
    ASSERT_NE(dlg->CallPage(), nullptr);
    EXPECT_EQ(dlg->CallPage()->ShownName(), u8"홍길동");
    // Ended, and the next call comes before the ended page has gone back.
    Deliver(Rec("C", "", "L1"));
    Deliver(ring("L2", "2222", u8"이영희"));
    Deliver(Rec("A", "", "L2"));
    EXPECT_EQ(dlg->CallPage()->ShownName(), u8"이영희");
    EXPECT_EQ(dlg->CallPage()->ShownNumber(), "2222");
    // The messenger places a call right after an end: its page stays for the new call.
    Deliver(Rec("C", "", "L2"));
    VOICE_LINK_DATA m = Rec("M", "2", "7001");
    SetVoiceField(m.name, u8"김영수");
    Deliver(m);
    EXPECT_EQ(dlg->CallPage()->ShownName(), u8"김영수");
    EXPECT_EQ(dlg->CallPage()->ShownNumber(), "7001");
    PumpFor(2300);
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
    EXPECT_EQ(dlg->CallPage()->ShownName(), u8"김영수");
}

TEST_F(SoftphoneWindowTest, MenuEnterEscAndAutoHide) {
    Open();
    auto items = dlg->MainMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (std::pair<unsigned, std::string>{IDM_ABOUTBOX, u8"ORVIVoice 정보(&A)..."}));
    EXPECT_EQ(items[1].first, 0u);
    EXPECT_EQ(items[2], (std::pair<unsigned, std::string>{SC_CLOSE, u8"종료(&X)"}));
    // Without a language table only the program's own About text is there, the close item is empty.
    theApp.m_hResDll = nullptr;
    items = dlg->MainMenuItems();
    EXPECT_EQ(items[0].second, u8"ORVIVoice 정보(&A)...");
    EXPECT_EQ(items[2].second, "");
    theApp.LoadResourceDll(kLangKorean);

    // Esc and Enter end the main window (and with it the program).
    wxKeyEvent esc(wxEVT_CHAR_HOOK);
    esc.m_keyCode = WXK_ESCAPE;
    dlg->ProcessWindowEvent(esc);
    EXPECT_TRUE(dlg->Ended());
    EXPECT_EQ(dlg->EndResult(), wxID_CANCEL);
    dlg->Destroy();
    dlg = nullptr;
    PumpFor(20);
    Open();
    wxKeyEvent enter(wxEVT_CHAR_HOOK);
    enter.m_keyCode = WXK_RETURN;
    dlg->ProcessWindowEvent(enter);
    EXPECT_EQ(dlg->EndResult(), wxID_OK);
    dlg->Destroy();
    dlg = nullptr;
    PumpFor(20);

    // AUTO_HIDE: shown, then hidden at once; the tray icon stays.
    ASSERT_TRUE(WriteProfileText("GENERAL_SETTINGS", "AUTO_HIDE", "1"));
    ASSERT_EQ(ReadProfileText("GENERAL_SETTINGS", "AUTO_HIDE"), "1");
    {
        // Without a tray it is minimised instead, and stays shown.
        test::PrivateSessionBus noWatcher;
        Open();
        EXPECT_TRUE(PumpUntil([&] { return dlg->NoTrayMinimises() >= 1; }, 2000));
        EXPECT_TRUE(dlg->IsShown());
        dlg->Destroy();
        dlg = nullptr;
        PumpFor(20);
    }
    test::PrivateSessionBus bus;
    test::TrayWatcher watcher(bus.Address());
    ASSERT_TRUE(watcher.Ok());
    Open();
    EXPECT_TRUE(PumpUntil([&] { return !dlg->IsShown(); }, 2000));
    PumpFor(400);
    EXPECT_FALSE(dlg->IsShown()) << "and stays hidden";
    EXPECT_FALSE(dlg->Ended());
    EXPECT_TRUE(dlg->Tray().Enabled()) << "the tray icon stays";
    // The messenger's close ends the window.
    dlg->OnWindowMessage(WM_CLOSE, 0, 0);
    EXPECT_TRUE(dlg->Ended());
    EXPECT_FALSE(dlg->Tray().Enabled());
}

int g_failedAsserts = 0;
void CountAssert(const wxString&, int, const wxString&, const wxString&, const wxString&) { ++g_failedAsserts; }

// The messenger closes the softphone while one of its boxes is open: the main window's loop
// ends once the box's loop has, without touching a loop that is not running.
TEST_F(SoftphoneWindowTest, AWindowEndedUnderAnOpenBoxEndsItsLoopAfterTheBox) {
    Open();
    g_failedAsserts = 0;
    wxAssertHandler_t previous = wxSetAssertHandler(CountAssert);
    bool boxEnded = false;
    wxTheApp->CallAfter([&] {
        wxGUIEventLoop box;  // what a modal box runs
        wxTheApp->CallAfter([&] {
            dlg->OnWindowMessage(WM_CLOSE, 0, 0);
            box.Exit(0);
        });
        box.Run();
        boxEnded = true;
    });
    EXPECT_EQ(dlg->RunModal(), wxID_CANCEL);
    wxSetAssertHandler(previous);
    EXPECT_TRUE(boxEnded);
    EXPECT_EQ(g_failedAsserts, 0);
}

TEST_F(SoftphoneWindowTest, MenusHoldIdsTheToolkitAcceptsAndMapBackToTheirCommands) {
    Open();
    g_failedAsserts = 0;
    const wxAssertHandler_t previous = wxSetAssertHandler(CountAssert);
    std::unique_ptr<wxMenu> main(dlg->BuildMainMenu());
    std::unique_ptr<wxMenu> tray(CORVIVoiceDlg::BuildTrayMenu());
    wxSetAssertHandler(previous);
    EXPECT_EQ(g_failedAsserts, 0) << "a menu id out of the toolkit's range";

    auto commands = [](const wxMenu& menu) {
        std::vector<unsigned> out;
        for (const wxMenuItem* item : menu.GetMenuItems())
            out.push_back(item->IsSeparator() ? 0u : CORVIVoiceDlg::CommandForMenuId(item->GetId()));
        return out;
    };
    EXPECT_EQ(commands(*main), (std::vector<unsigned>{IDM_ABOUTBOX, 0, SC_CLOSE}));
    EXPECT_EQ(commands(*tray), (std::vector<unsigned>{ID_TRAY_ABOUT, 0, ID_TRAY_EXIT}));
    EXPECT_EQ(CORVIVoiceDlg::CommandForMenuId(7), 0u);

    // The tray menu's exit, as the icon hands the chosen item over, ends the window.
    dlg->OnWindowMessage(WM_COMMAND, static_cast<WPARAM>(CORVIVoiceDlg::MenuIdForCommand(ID_TRAY_EXIT)), 0);
    EXPECT_TRUE(dlg->Ended());
}

TEST_F(SoftphoneWindowTest, AboutShowsTheProgramsVersion) {
    CAboutDlg about;
    EXPECT_EQ(about.GetTitle(), wxString::FromUTF8(u8"ORVIVoice 정보"));
    EXPECT_EQ(about.VersionText(), "1.0.2.1");
    about.Show();
    PumpFor(50);
    about.Hide();
}

TEST_F(SoftphoneWindowTest, SmallControlsDrawAndBehave) {
    wxFrame frame(nullptr, wxID_ANY, "controls", wxDefaultPosition, wxSize(300, 300));
    frame.Show();
    PumpFor(20);
    auto image = [](wxWindow* w, const std::function<void(wxDC&)>& render) {
        wxBitmap bmp(w->GetClientSize().x, w->GetClientSize().y, 24);
        {
            wxMemoryDC dc(bmp);
            render(dc);
        }
        return bmp.ConvertToImage();
    };

    auto* label = new CFontStatic(&frame, 1, "A & B", wxPoint(0, 0), wxSize(100, 20));
    label->SetBackground(wxColour(10, 200, 30));
    label->SetFontStyle("NanumGothic", 14, wxColour(255, 0, 0), 0x01 | 0x20);
    EXPECT_TRUE(label->Style().bold);
    EXPECT_TRUE(label->Style().centre);
    const wxImage li = image(label, [&](wxDC& dc) { label->Render(dc); });
    EXPECT_EQ(Pixel(li, 1, 1), wxColour(10, 200, 30));
    bool red = false;
    for (int x = 0; x < 100 && !red; ++x)
        for (int y = 0; y < 20 && !red; ++y) red = li.GetRed(x, y) > 200 && li.GetGreen(x, y) < 80;
    EXPECT_TRUE(red) << "the text is drawn in its colour";

    auto* button = new CCustomButton(&frame, 1051, "End", wxPoint(0, 30), wxSize(80, 30));
    const wxImage bi = image(button, [&](wxDC& dc) { button->Render(dc); });
    EXPECT_EQ(Pixel(bi, 5, 15), wxColour(125, 125, 125));
    EXPECT_GT(bi.GetRed(0, 0), 125) << "raised edge: light above";
    EXPECT_LT(bi.GetRed(79, 29), 125) << "and dark below";
    button->HandleMouseDown();
    const wxImage pressed = image(button, [&](wxDC& dc) { button->Render(dc); });
    EXPECT_LT(pressed.GetRed(0, 0), 125) << "sunken edge";
    int clicks = 0;
    frame.Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        if (e.GetId() == 1051) ++clicks;
    });
    button->HandleMouseUp(true);
    EXPECT_EQ(clicks, 1);

    // The phone edit keeps its change notifications; the parent gets none.
    auto* edit = new CPhoneEdit(&frame, 1094, "", wxPoint(0, 70), wxSize(120, 24));
    int changes = 0;
    frame.Bind(wxEVT_TEXT, [&](wxCommandEvent&) { ++changes; });
    edit->SetValue("010");
    EXPECT_EQ(edit->GetValue(), "010");
    EXPECT_EQ(changes, 0);
    edit->SetTextColor(wxColour(1, 2, 3));
    edit->SetBackColor(wxColour(4, 5, 6));
    EXPECT_EQ(edit->GetForegroundColour(), wxColour(1, 2, 3));
    EXPECT_EQ(edit->GetBackgroundColour(), wxColour(4, 5, 6));
    struct Ime : InputMethodBackend {
        std::uint32_t conv = 1, sent = 0;
        bool GetModes(std::uint32_t& c, std::uint32_t& s) override {
            c = conv;
            s = sent;
            return true;
        }
        void SetModes(std::uint32_t c, std::uint32_t s) override {
            conv = c;
            sent = s;
        }
    };
    auto ime = std::make_unique<Ime>();
    Ime* imePtr = ime.get();
    edit->SetInputMethodBackend(std::move(ime));
    edit->HandleSetFocus();
    EXPECT_EQ(imePtr->conv, 0u);
    edit->HandleKillFocus();
    EXPECT_EQ(imePtr->conv, 1u);

    // The off-screen picture lands on its target when it goes.
    wxBitmap target(50, 50, 24);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        {
            CMemDC1 mem(dc, wxRect(10, 10, 20, 20), false);
            EXPECT_TRUE(mem.IsOffScreen());
            mem.DC().SetBrush(*wxBLUE_BRUSH);
            mem.DC().SetPen(*wxTRANSPARENT_PEN);
            mem.DC().DrawRectangle(0, 0, 50, 50);
            // Nothing reaches the target before the end.
            wxColour c;
            dc.GetPixel(15, 15, &c);
            EXPECT_EQ(c, *wxWHITE);
        }
    }
    const wxImage ti = target.ConvertToImage();
    EXPECT_EQ(Pixel(ti, 15, 15), wxColour(0, 0, 255));
    EXPECT_EQ(Pixel(ti, 5, 5), *wxWHITE) << "only the area is copied";

    EXPECT_EQ(CFlatCombo::InnerRect(wxRect(0, 0, 200, 40), 8, 20), wxRect(8, 10, 172, 20));
    auto* combo = new CFlatCombo(&frame, 1100, wxPoint(0, 100), wxSize(150, 40));
    combo->SetBitmaps(1407, 1408, 1409);
    combo->Append(wxString::FromUTF8(u8"    내 주소록"));
    combo->Append(wxString::FromUTF8(u8"    조직도"));
    combo->SetSelection(1);
    combo->SetSelectedColors(wxColour(252, 252, 252), *wxBLACK);
    combo->SetNormalColors(wxColour(252, 252, 252), *wxBLACK);
    frame.Refresh();
    PumpFor(50);
    EXPECT_EQ(combo->GetValue(), wxString::FromUTF8(u8"    조직도"));
}

}  // namespace
}  // namespace orvi::softphone
