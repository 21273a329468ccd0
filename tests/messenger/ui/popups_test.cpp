// The pop-ups as windows, under openbox on a display of their own: the message notice
// (texts, the wait for an unknown sender, the click, the owner's showing with its sound)
// and the call pop-ups (views, counter, buttons' records, the list, the softphone start).
// Timers are manual (the tests fire the ticks); opacities go to a recorder.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/account_info.h"
#include "messenger/core/stores/directory_stores.h"
#include "messenger/core/stores/room_manager.h"
#include "messenger/main_dlg.h"
#include "messenger/ui/noti_dlg.h"
#include "messenger/ui/ringing_dlg.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/worker.h"
#include "tests/messenger/ui/gui_util.h"
#include "tests/support/own_display.h"
#include "tests/messenger/ui/x_window_state.h"

namespace orvi {
namespace {

using test::NetWmStateOf;
using test::PumpFor;
using test::PumpUntil;

// Drives the message notice and the call pop-ups as real windows over real stores, with fakes or
// recorders for the click target, ring reports, softphone, sound, message boxes and opacities. The
// notice and ring fixtures switch their pop-ups to manual timers, so fades and closing advance
// when a test fires a tick, while PumpUntil waits for the window manager and worker threads.
// PopupTest installs the process-wide hooks and takes them out again; the derived fixtures add
// stores and fakes around it. Store records are built as text with fields separated by the \b
// character.
std::string OrgUser(int seq, const std::string& name) {
    return std::to_string(seq) + "\b" + name + "\b\bStaff\bhello\bC01\b010\b100\bu@x\bX\b\bY";
}
// The id and the kind are the first two fields, and the click test reads them back as "900|M|".
// The escape \b takes no digits after it, so a number may follow directly in the literal.
std::string RoomLine(const std::string& id, const std::string& kind) {
    return id + "\b" + kind + "\b\bC\bhi\b20240101120000\b3\b1\bN\bY";
}

// The comparison is between a std::string and a C string, so it goes by content and not by
// pointer.
bool Has(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// ---- the text cut ----

TEST(NoticeText, CutInUtf16Units) {
    // A line holds 18 units. Two full lines of 36 stay unmarked; a 37th unit cuts the second line
    // to 17 characters plus two dots.
    const std::string a18(18, 'a'), b18(18, 'b');
    // After 17 letters the pair would end at unit 19, so it moves to the second line whole. The
    // Korean case shows that bytes do not count: three syllables are nine bytes but three units.
    const std::string smile = "\xF0\x9F\x98\x80";  // outside the basic plane: two units
    struct Case {
        std::string text, line1, line2;
    } cases[] = {
        {a18, a18, ""},
        {a18 + "X", a18, "X"},
        {a18 + b18, a18, b18},
        {a18 + b18 + "c", a18, std::string(17, 'b') + ".."},
        {"가나다", "가나다", ""},
        {std::string(17, 'a') + smile, std::string(17, 'a'), smile},  // the pair is not split
        {std::string(17, 'a') + smile + "z", std::string(17, 'a'), smile + "z"},
    };
    for (const auto& c : cases) {
        const NoticeLines l = CutNoticeText(c.text);
        EXPECT_EQ(l.line1, c.line1) << c.text;
        EXPECT_EQ(l.line2, c.line2) << c.text;
    }
}

// ---- fixtures ----

class PopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Programs and resources are looked up under this directory, so it is set before a derived
        // fixture makes its pop-up.
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);
        boxes_ = std::make_shared<MessageBoxRecorder>();
        oldBoxes_ = GetMessageBoxes();
        SetMessageBoxes(boxes_);
        // Values are collected per window, in order, from the moment the hook is set. They are
        // widened to int, so a failed comparison prints numbers and not characters.
        SetPopupOpacitySink([this](wxWindow* w, std::uint8_t a) { alphas_[w].push_back(a); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it has to go before the members do. Destruction of
        // the members follows TearDown, and an opacity set that late must not reach alphas_.
        SetPopupOpacitySink(nullptr);
        SetMessageBoxes(oldBoxes_);
        unsetenv("ORVI_PROGRAM_DIR");
        // Top-level windows closed with Destroy are deleted later from the event loop; this gives
        // those deletions a chance to run.
        PumpFor(50);
    }
    // Declared first, so it is destroyed last: the other members and those of the derived fixtures
    // go while the temporary home still exists.
    test::TempHome home_;
    std::shared_ptr<MessageBoxRecorder> boxes_;
    std::shared_ptr<MessageBoxes> oldBoxes_;
    std::map<wxWindow*, std::vector<int>> alphas_;
};

struct FakeClickTarget : INoticeClickTarget {
    bool mainExists = true;
    // The answer to ShowOrFlashChatWindow. False tells the click that no chat window is open for
    // the room, which leads on to OpenChatWindow.
    bool chatOpen = false;
    // Counts the clicks that got as far as the main window; the click test uses the total to show
    // that its last click stopped earlier.
    int focused = 0;
    std::vector<std::string> opened;
    bool MainWindowExists() override { return mainExists; }
    void FocusAndFlashMainWindow() override { ++focused; }
    bool ShowOrFlashChatWindow(std::int64_t) override { return chatOpen; }
    void OpenChatWindow(const std::string& id, const std::string& kind, const std::string& members, int flag) override {
        // Joined into one string, so a test can check the id and kind by a prefix and leave the
        // members and flag open.
        opened.push_back(id + "|" + kind + "|" + members + "|" + std::to_string(flag));
    }
};

class NoticeTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        // User 7 and room 900 are the known ones. The tests use senders 8 and 9 for the waiting
        // path and room 12345 for a missing room.
        org_.AddUserRecord(OrgUser(7, "홍길동"), USER_LAYOUT_ORG, false);
        rooms_.AddRoomRecord(RoomLine("900", "M"), false);
        popup_ = new CNotiDlg(org_, rooms_, &click_);
        // Set before the first notice, so no real tick can add opacities or end the showing while
        // a test pumps events.
        popup_->UseManualTimers();
    }
    void TearDown() override {
        // A test that has already deleted its pop-up leaves null here, which delete accepts.
        delete popup_;  // joins a waiting worker before the stores it reads go
        PumpFor(50);
        PopupTest::TearDown();
    }
    COrgManger org_;
    CRoomManager rooms_;
    FakeClickTarget click_;
    CNotiDlg* popup_ = nullptr;
};

TEST_F(NoticeTest, KnownSenderShowsAtTheCornerWithoutTakingTheFocus) {
    auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(50, 50), wxSize(300, 200));
    other->Show();
    // The other window has to be active first; otherwise the later check that it stayed active
    // would say nothing about the pop-up.
    ASSERT_TRUE(PumpUntil([&] { return other->IsActive(); }, 3000));
    popup_->ShowNotice(5000, "안녕하세요 회의는 세시에 시작합니다 늦지 마세요", 7, 1, 900);
    EXPECT_EQ(popup_->Title(), "홍길동님의 메시지");
    // The display time of 5000 becomes the hold time, and half of it the fade time.
    EXPECT_EQ(popup_->Fader().FadeMs(), 2500u);
    EXPECT_EQ(popup_->Fader().HoldMs(), 5000u);
    EXPECT_TRUE(popup_->TimerRuns(TIMER_ALERT_FADEIN));
    // One opacity is recorded before any tick: the fade-in starts at 125, not from nothing.
    EXPECT_EQ(alphas_[popup_], std::vector<int>{125});
    ASSERT_TRUE(PumpUntil([&] { return popup_->IsShownOnScreen(); }, 3000));
    const wxPoint corner = PopupCornerPosition(PrimaryWorkArea(EnumMonitors()), popup_->GetSize());
    // The window manager places windows asynchronously, so the position is polled and not read
    // once.
    EXPECT_TRUE(PumpUntil([&] { return popup_->GetScreenPosition() == corner; }, 3000));
    // Time for the window manager to hand over the focus, if it were going to; checking at once
    // could pass too early.
    PumpFor(200);
    EXPECT_TRUE(other->IsActive());
    EXPECT_FALSE(popup_->IsActive());
    // A tick adds 5, as the mouse test shows (125 to 130). At that pace 26 ticks reach 255, so the
    // screenshot shows an opaque window.
    for (int i = 0; i < 27; ++i) popup_->FireTimer(TIMER_ALERT_FADEIN);
    test::SaveScreenshot(test::GrabWindow(popup_), "noti_popup.png");
    other->Destroy();
}

TEST_F(NoticeTest, MouseMovesOverAndOutOfThePopUpChangeNothing) {
    popup_->ShowNotice(5000, "hi", 7, 1, 900);
    ASSERT_TRUE(PumpUntil([&] { return popup_->IsShownOnScreen(); }, 3000));
    const wxPoint corner = PopupCornerPosition(PrimaryWorkArea(EnumMonitors()), popup_->GetSize());
    ASSERT_TRUE(PumpUntil([&] { return popup_->GetScreenPosition() == corner; }, 3000));
    // One tick brings the fade to 130 before the snapshots, so a restart at 125 or a jump to full
    // opacity would both be noticed.
    popup_->FireTimer(TIMER_ALERT_FADEIN);
    const auto timers = popup_->RunningTimers();
    const auto alphas = alphas_[popup_];
    wxUIActionSimulator sim;
    const wxRect r = popup_->GetScreenRect();
    // Two points inside the pop-up and one far outside it, so the pointer enters, moves within and
    // leaves.
    for (const wxPoint& p : {r.GetTopLeft() + wxPoint(60, 50), r.GetTopLeft() + wxPoint(120, 70), wxPoint(10, 10)}) {
        sim.MouseMove(p);
        // Gives the enter, motion and leave events time to arrive before the pointer moves on.
        PumpFor(80);
    }
    EXPECT_EQ(popup_->RunningTimers(), timers);
    EXPECT_EQ(alphas_[popup_], alphas);
    EXPECT_EQ(popup_->Fader().Alpha(), 130);
    EXPECT_EQ(popup_->GetScreenPosition(), corner);
}

TEST_F(NoticeTest, SenderAddedWhileWaitingShowsOnTheUiThread) {
    // Sender 8 is not in the store yet, so the call returns with a worker waiting and no window
    // shown.
    popup_->ShowNotice(4000, "hi", 8, 1, 900);
    EXPECT_TRUE(popup_->Waiting());
    EXPECT_FALSE(popup_->IsShown());
    // The record comes well after the notice, so a single look-up at the start would miss it.
    PumpFor(250);
    org_.AddUserRecord(OrgUser(8, "이순신"), USER_LAYOUT_ORG, false);
    // The worker hands the showing over to the UI thread, so it can happen only while events are
    // pumped here.
    ASSERT_TRUE(PumpUntil([&] { return popup_->IsShown(); }, 5000));
    EXPECT_EQ(popup_->Title(), "이순신님의 메시지");
    EXPECT_EQ(popup_->Line1(), "hi");
}

TEST_F(NoticeTest, ASecondNoticeReplacesTheWaitingOne) {
    popup_->ShowNotice(4000, "first", 8, 1, 900);
    popup_->ShowNotice(4000, "second", 9, 1, 900);
    // This record would have satisfied the first wait. The 600 ms that follow give a wait left
    // running the time to show its text.
    org_.AddUserRecord(OrgUser(8, "첫째"), USER_LAYOUT_ORG, false);
    PumpFor(600);
    EXPECT_FALSE(popup_->IsShown());  // the first wait was ended
    org_.AddUserRecord(OrgUser(9, "둘째"), USER_LAYOUT_ORG, false);
    ASSERT_TRUE(PumpUntil([&] { return popup_->IsShown(); }, 5000));
    EXPECT_EQ(popup_->Title(), "둘째님의 메시지");
    EXPECT_EQ(popup_->Line1(), "second");
}

TEST_F(NoticeTest, SenderNeverAddedShowsNothingAndTheWorkerEnds) {
    popup_->ShowNotice(4000, "hi", 8, 1, 900);
    // Waiting turns false without the sender being added, so the worker gives up by itself; the 20
    // seconds are just an outer limit for the test.
    ASSERT_TRUE(PumpUntil([&] { return !popup_->Waiting(); }, 20000));
    // Runs events that may still be queued from the worker, so a late showing would be caught by
    // the next check.
    PumpFor(100);
    EXPECT_FALSE(popup_->IsShown());
}

TEST_F(NoticeTest, DestroyedWhileAWorkerWaits) {
    popup_->ShowNotice(4000, "hi", 8, 1, 900);
    ASSERT_TRUE(popup_->Waiting());
    delete popup_;  // stops and joins the worker
    // Keeps TearDown from deleting the same pop-up again.
    popup_ = nullptr;
    org_.AddUserRecord(OrgUser(8, "늦은"), USER_LAYOUT_ORG, false);
    PumpFor(300);  // a hand-over still queued finds no pop-up
}

TEST_F(NoticeTest, ClickOpensTheRoomsChatOrLeavesThePopUpForAMissingRoom) {
    popup_->ShowNotice(4000, "hi", 7, 1, 12345);  // no such room
    popup_->ClickAt(wxPoint(100, 40));
    // The main window is brought up before the room matters, so the count goes up even for a
    // missing room.
    EXPECT_EQ(click_.focused, 1);
    EXPECT_TRUE(click_.opened.empty());
    EXPECT_TRUE(popup_->IsShown());

    // The pop-up is still up after the first click and has to be hidden before the next notice is
    // tried.
    popup_->HideAlert();
    popup_->ShowNotice(4000, "hi", 7, 1, 900);
    click_.chatOpen = true;  // an open chat window is shown, not opened again
    popup_->ClickAt(wxPoint(100, 40));
    EXPECT_TRUE(click_.opened.empty());
    EXPECT_FALSE(popup_->IsShown());

    popup_->ShowNotice(4000, "hi", 7, 1, 900);
    click_.chatOpen = false;
    popup_->ClickAt(wxPoint(100, 40));
    ASSERT_EQ(click_.opened.size(), 1u);
    EXPECT_EQ(click_.opened[0].substr(0, 6), "900|M|");
    EXPECT_FALSE(popup_->IsShown());
    // No fade or hold timer may outlive the hiding, or its tick would act on a later notice.
    EXPECT_TRUE(popup_->RunningTimers().empty());

    click_.mainExists = false;  // without a main window a click does nothing
    popup_->ShowNotice(4000, "hi", 7, 1, 900);
    popup_->ClickAt(wxPoint(100, 40));
    EXPECT_TRUE(popup_->IsShown());
    // Three of the four clicks found a main window; the last one stopped before the focus call.
    EXPECT_EQ(click_.focused, 3);
}

TEST_F(NoticeTest, OwnersShowingFollowsTheSwitchesAndSkipsAShownPopUp) {
    auto sound = std::make_shared<RecordingSoundPlayer>();
    SetSoundPlayer(sound);
    COptionInfo options;
    options.SetSaveOnDestroy(false);
    options.SetNotiSec(4);

    options.SetPopup(0);  // no pop-up, still the sound
    // The alarm switch is not set yet, so the sound expected here relies on its default being on.
    ShowMessagePopup(*popup_, options, "hi", 7, 1, 900);
    EXPECT_FALSE(popup_->IsShown());
    EXPECT_EQ(sound->Started().size(), 1u);

    options.SetPopup(1);
    options.SetAlarmSound(0);
    ShowMessagePopup(*popup_, options, "hi", 7, 1, 900);
    EXPECT_TRUE(popup_->IsShown());
    // Half of the 4 seconds set above is passed on as display time: 4 * 1000 / 2 = 2000.
    EXPECT_EQ(popup_->DisplayMs(), 2000);
    EXPECT_EQ(sound->Started().size(), 1u);

    options.SetAlarmSound(1);
    ShowMessagePopup(*popup_, options, "other text", 7, 1, 900);  // shows already: nothing
    // The notice on screen keeps its first text, and the repeated message stays silent even with
    // the alarm on.
    EXPECT_EQ(popup_->Line1(), "hi");
    EXPECT_EQ(sound->Started().size(), 1u);

    popup_->HideAlert();
    // After the hiding, the same call shows and sounds again, which brings the count to 2.
    ShowMessagePopup(*popup_, options, "again", 7, 1, 900);
    ASSERT_EQ(sound->Started().size(), 2u);
    EXPECT_EQ(sound->Started()[1], SoundResourcePath(kSoundAlert));
    SetSoundPlayer(nullptr);
}

// ---- call pop-ups ----

struct FakeReport : IRingActionReport {
    // Each entry is the action number with a copy of the record, in the order reported.
    std::vector<std::pair<int, VOICE_LINK_DATA>> actions;
    void OnRingAction(int action, const VOICE_LINK_DATA& r) override { actions.emplace_back(action, r); }
    // Writes an action as number:sVal0,sVal1,sVal2,sVal3; so "2:C,,4001,2001;" is action 2 with C,
    // an empty field, the calling line and the own extension. Order counts in the comparison,
    // since the entries are joined as they came.
    std::string Describe() const {
        std::string s;
        for (const auto& a : actions)
            s += std::to_string(a.first) + ":" + GetVoiceField(a.second.sVal0) + "," + GetVoiceField(a.second.sVal1) +
                 "," + GetVoiceField(a.second.sVal2) + "," + GetVoiceField(a.second.sVal3) + ";";
        return s;
    }
};

// Starts and records are kept apart because a button may do one without the other: answering
// starts the softphone but sends no record.
struct FakeSoftphone : ISoftphone {
    int shown = 0;
    std::vector<VOICE_LINK_DATA> sent;
    void ShowOrStart(const WindowHandle&) override { ++shown; }
    void Send(const VOICE_LINK_DATA& r) override { sent.push_back(r); }
};

class RingTest : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        // The services hold plain pointers to fixture members, which therefore must stay in place
        // while a pop-up uses them.
        services_.contacts = &contacts_;
        // The mode is read through the fixture on each call, so a test can change mode_ between
        // calls without making a new pop-up.
        services_.callAlertMode = [this] { return mode_; };
        services_.ownExtension = [] { return std::string("2001"); };
        services_.softphone = &softphone_;
    }
    // The pop-up is entered in the list under its key, and the returned pointer is good until the
    // window is closed. Manual timers are set before the first call is shown, so no real tick gets
    // in.
    CRingingDlg* Add(const std::string& key) {
        CRingingDlg* p = list_.AddRingPopup(key, services_, &report_);
        p->UseManualTimers();
        return p;
    }
    static VOICE_LINK_DATA Ring(const std::string& line, const std::string& phone) {
        VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, VOICE_LINK_RING);
        // The calling line goes into sVal2 and is what IsCallFrom and ShowMissedCall match. The
        // phone number is a separate field, used for the address book and for calling back.
        SetVoiceField(r.sVal2, line);
        SetVoiceField(r.name, "홍길동");
        SetVoiceField(r.position, "과장");
        SetVoiceField(r.dept, "개발팀");
        SetVoiceField(r.phonenum, phone);
        return r;
    }
    CContactManager contacts_;
    std::string mode_ = "A";
    FakeReport report_;
    FakeSoftphone softphone_;
    RingServices services_;
    CRingPopupList list_;
};

TEST(MissedCallTitle, TwelveHourTimes) {
    // Midnight stays 00, afternoon hours from 13 lose 12 and keep two digits: 15:25 gives 03:25.
    EXPECT_EQ(MissedCallTitle(0, 30), "부재중 전화 - 오전 00:30");
    EXPECT_EQ(MissedCallTitle(12, 5), "부재중 전화 - 오전 12:05");
    EXPECT_EQ(MissedCallTitle(13, 5), "부재중 전화 - 오후 01:05");
    EXPECT_EQ(MissedCallTitle(15, 25), "부재중 전화 - 오후 03:25");
}

TEST_F(RingTest, DirectoryCallerIncomingThenMissedCountsInModeA) {
    CRingingDlg* p = Add("S12");
    VOICE_LINK_DATA r = Ring("4001", "010-1234-5678");
    // With a user number of 12 the name, position and department shown come straight from the
    // record.
    p->ShowIncomingCall(r, 12, "");
    EXPECT_EQ(p->NameLine(), "홍길동 과장");
    EXPECT_EQ(p->Department(), "개발팀");
    EXPECT_TRUE(p->CallerKnown());
    EXPECT_TRUE(p->IsCallFrom("4001"));
    // The line has to match in full; a leading part of it is not enough.
    EXPECT_FALSE(p->IsCallFrom("400"));
    // Showing the call forwards the ring to the softphone by itself, before any button is pressed.
    ASSERT_EQ(softphone_.sent.size(), 1u);
    EXPECT_EQ(GetVoiceField(softphone_.sent[0].sVal0), "R");
    EXPECT_TRUE(p->FindWindow(IDC_RING_ANSWER)->IsShown());
    EXPECT_FALSE(p->FindWindow(IDC_RING_CALLBACK)->IsShown());
    EXPECT_EQ(alphas_[p], std::vector<int>{0});
    EXPECT_TRUE(p->TimerRuns(TIMER_ALERT_FADEIN));
    // The fade starts at 0 here and must be complete after 13 ticks; steps of 19 would end at 247.
    for (int i = 0; i < 13; ++i) p->FireTimer(TIMER_ALERT_FADEIN);
    EXPECT_EQ(alphas_[p].back(), 255);
    ASSERT_TRUE(PumpUntil([&] { return p->IsShownOnScreen(); }, 3000));
    test::SaveScreenshot(test::GrabWindow(p), "ring_incoming.png");

    std::tm at{};
    // Months count from 0. The value -1 lets mktime settle daylight saving for itself, so the
    // local time stays 13:05 and the title reads 01:05 in the afternoon.
    at.tm_year = 126, at.tm_mon = 0, at.tm_mday = 5, at.tm_hour = 13, at.tm_min = 5, at.tm_isdst = -1;
    p->SetCallTime(std::mktime(&at));
    p->ShowMissedCall("4001");
    EXPECT_EQ(p->Title(), "부재중 전화 - 오후 01:05");
    EXPECT_EQ(p->Counter(), "");  // none on the first
    EXPECT_EQ(p->MissedCount(), 1);
    // Mode A starts no closing timer: the missed call stays on screen until someone acts on it.
    EXPECT_FALSE(p->TimerRuns(TIMER_MISSED_CLOSE));
    EXPECT_TRUE(p->FindWindow(IDC_RING_CALLBACK)->IsShown());
    EXPECT_FALSE(p->FindWindow(IDC_RING_END)->IsShown());
    p->ShowMissedCall("4001");  // the same call is counted once
    EXPECT_EQ(p->MissedCount(), 1);

    // A new incoming call makes the next missed one count again, while the total so far is kept;
    // that is why the counter now shows 2.
    p->ShowIncomingCall(r, 12, "");
    p->ShowMissedCall("4001");
    EXPECT_EQ(p->Counter(), "(2)");
    EXPECT_TRUE(p->IsShown());
    test::SaveScreenshot(test::GrabWindow(p), "ring_missed.png");

    p->ShowIncomingCall(r, 12, "");
    p->ShowMissedCall("9999");  // another number: the view only
    EXPECT_EQ(p->MissedCount(), 2);
    EXPECT_FALSE(p->Incoming());
}

TEST_F(RingTest, ModeOHidesAfterTenSecondsModeNAtOnce) {
    mode_ = "O";
    CRingingDlg* p = Add("S12");
    VOICE_LINK_DATA r = Ring("4001", "0101234");
    p->ShowIncomingCall(r, 12, "");
    p->ShowMissedCall("4001");
    // A timer that is not running has no entry, so at() throws and the test fails instead of
    // comparing with a default.
    EXPECT_EQ(p->RunningTimers().at(TIMER_MISSED_CLOSE), kMissedCloseMs);
    EXPECT_TRUE(p->IsShown());
    p->FireTimer(TIMER_MISSED_CLOSE);
    EXPECT_FALSE(p->IsShown());
    // Hiding by the timer also clears the count, so a later call starts from nothing.
    EXPECT_EQ(p->MissedCount(), 0);
    EXPECT_FALSE(p->TimerRuns(TIMER_MISSED_CLOSE));
    EXPECT_EQ(list_.FindRingPopup("S12"), p);  // hidden, still listed

    // Each pass shows a call on the same hidden pop-up again, so this also checks that it can be
    // reused.
    for (int key : {WXK_ESCAPE, WXK_RETURN}) {  // Enter and Escape hide it as well
        p->ShowIncomingCall(r, 12, "");
        ASSERT_TRUE(p->IsShown());
        wxKeyEvent press(wxEVT_CHAR_HOOK);
        press.m_keyCode = key;
        press.SetEventObject(p);
        // The event goes straight to the window's handlers, so the keys work here without the
        // pop-up having the focus, which it does not take.
        p->ProcessWindowEvent(press);
        EXPECT_FALSE(p->IsShown()) << key;
        EXPECT_EQ(list_.FindRingPopup("S12"), p);
    }

    mode_ = "N";
    p->ShowIncomingCall(r, 12, "");
    EXPECT_TRUE(p->IsShown());
    p->ShowMissedCall("4001");
    EXPECT_FALSE(p->IsShown());
    EXPECT_FALSE(p->TimerRuns(TIMER_MISSED_CLOSE));
}

TEST_F(RingTest, AddressBookAndUnknownCallers) {
    // The ring has 010-555-66 and the book M01055566, yet the contact is found: hyphens and the
    // leading letter play no part in the match.
    contacts_.AddRecord("31\b/photo/c.png\b김철수\b영업부\bH010-555\bM01055566\b\b\b\b\b");
    CRingingDlg* p = Add("01055566");
    VOICE_LINK_DATA r = Ring("4002", "010-555-66");
    // With -1 the name in the record is not shown; the name comes from the address book, found by
    // phone number.
    p->ShowIncomingCall(r, -1, "");
    EXPECT_TRUE(p->CallerKnown());
    EXPECT_EQ(p->NameLine(), "김철수");
    // The department line stays empty for a contact, although the record sent to the softphone
    // carries the contact's department.
    EXPECT_EQ(p->Department(), "");
    ASSERT_EQ(softphone_.sent.size(), 1u);
    EXPECT_EQ(GetVoiceField(softphone_.sent[0].name), "김철수");
    EXPECT_EQ(GetVoiceField(softphone_.sent[0].dept), "영업부");
    EXPECT_EQ(GetVoiceField(p->Record().name), "홍길동");  // its own copy as received

    CRingingDlg* q = Add("0299");
    VOICE_LINK_DATA u = Ring("4003", "0299");
    q->ShowIncomingCall(u, -1, "");
    EXPECT_FALSE(q->CallerKnown());
    // The record does carry a name, but without a directory number or a contact it is not
    // displayed; the phone number alone identifies the caller.
    EXPECT_EQ(q->NameLine(), "");
    EXPECT_EQ(q->Phone(), "0299");
}

TEST_F(RingTest, ButtonsRecords) {
    struct Case {
        const char* what;
        int button;
        bool missedView;
        // Where there are two reports, the call action 2 comes before action 1, which carries the
        // pop-up's key. A transfer, like closing a missed call, reports action 1 alone.
        std::string reports;
        std::vector<std::string> softphone;  // kind/sub-kind/number/nMenu of each record sent after the ring
        int starts;
    } cases[] = {
        {"end", IDC_RING_END, false, "2:C,,4001,2001;1:S12,,,;", {}, 0},
        {"x", IDC_RING_CLOSE, false, "2:C,,4001,2001;1:S12,,,;", {}, 0},
        {"missed close", IDC_RING_MISSED_CLOSE, true, "1:S12,,,;", {}, 0},
        {"missed x", IDC_RING_CLOSE, true, "1:S12,,,;", {}, 0},
        {"answer", IDC_RING_ANSWER, false, "2:A,,4001,2001;1:S12,,,;", {}, 1},
        {"transfer", IDC_RING_TRANSFER, false, "1:S12,,,;", {"T/2/4001/1/홍길동"}, 1},
        {"call back", IDC_RING_CALLBACK, true, "2:M,,010-1234,2001;1:S12,,,;", {"M/2/010-1234/1/"}, 1},
    };
    for (const auto& c : cases) {
        // The fakes are reset by assignment, so the pointers held by the pop-up services stay
        // valid.
        report_ = FakeReport();
        softphone_ = FakeSoftphone();
        CRingingDlg* p = Add("S12");
        VOICE_LINK_DATA r = Ring("4001", "010-1234");
        p->ShowIncomingCall(r, 12, "");
        if (c.missedView) p->ShowMissedCall("4001");
        // Drops the ring forwarded by the showing, so what remains comes from the button.
        softphone_.sent.clear();
        p->Click(c.button);
        EXPECT_EQ(report_.Describe(), c.reports) << c.what;
        std::vector<std::string> sent;
        for (const auto& s : softphone_.sent)
            sent.push_back(GetVoiceField(s.sVal0) + "/" + GetVoiceField(s.sVal1) + "/" + GetVoiceField(s.sVal2) + "/" +
                           std::to_string(s.nMenu) + "/" + GetVoiceField(s.name));
        EXPECT_EQ(sent, c.softphone) << c.what;
        EXPECT_EQ(softphone_.shown, c.starts) << c.what;
        EXPECT_EQ(p->MissedCount(), 0) << c.what;
        // Takes the pop-up out before the next case adds one under the same key; p must not be
        // used after this.
        list_.CloseRingPopups("S12");
    }
}

TEST_F(RingTest, ListOperations) {
    // A key may be used twice; look-ups then return the pop-up that was added first.
    CRingingDlg* a = Add("K");
    CRingingDlg* b = Add("K");
    CRingingDlg* c = Add("S5");
    EXPECT_EQ(list_.FindRingPopup("K"), a);
    // The index counts places in the whole list, not just among the others. Place 0 holds a pop-up
    // with the excluded key and place 3 is past the end, so both give null.
    EXPECT_EQ(list_.GetOtherRingPopupAt(2, "K"), c);
    EXPECT_EQ(list_.GetOtherRingPopupAt(0, "K"), nullptr);
    EXPECT_EQ(list_.GetOtherRingPopupAt(3, "K"), nullptr);

    list_.CloseRingPopups("K");  // only the first of the two
    EXPECT_EQ(list_.GetCount(), 2);
    EXPECT_EQ(list_.At(0), b);
    EXPECT_EQ(list_.FindRingPopup("K"), b);

    // The list was b, c and becomes c, b.
    list_.MoveRingPopupToBack("K");
    EXPECT_EQ(list_.At(0), c);
    EXPECT_EQ(list_.At(1), b);

    delete c;  // a pop-up that is gone is dropped by the next look-up
    EXPECT_EQ(list_.FindRingPopup("K"), b);
    EXPECT_EQ(list_.GetCount(), 1);
    EXPECT_EQ(list_.FindRingPopup("S5"), nullptr);

    list_.RemoveRingPopup(b);  // out of the list, the window untouched
    EXPECT_EQ(list_.GetCount(), 0);
    EXPECT_FALSE(b->IsBeingDeleted());
    // The list no longer knows this window after the removal, so the test has to destroy it.
    b->Destroy();
}

TEST_F(RingTest, PlacementBySlotOnTopWithoutTaskbarEntryOrFocus) {
    auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(50, 50), wxSize(300, 200));
    other->Show();
    ASSERT_TRUE(PumpUntil([&] { return other->IsActive(); }, 3000));
    CRingingDlg* p = Add("S1");
    VOICE_LINK_DATA r = Ring("4001", "0101");
    p->ShowIncomingCall(r, 1, "");
    ASSERT_TRUE(PumpUntil([&] { return p->IsShownOnScreen(); }, 3000));
    std::vector<std::string> state;
    EXPECT_TRUE(PumpUntil([&] {
        // The window manager sets these states after the window is mapped, so they are read again
        // on each pass until both are there.
        state = NetWmStateOf("S1");
        return Has(state, "_NET_WM_STATE_SKIP_TASKBAR") && Has(state, "_NET_WM_STATE_ABOVE");
    }, 3000));
    PumpFor(200);
    EXPECT_TRUE(other->IsActive());
    EXPECT_FALSE(p->IsActive());
    other->Destroy();
    const wxRect work = PrimaryWorkArea(EnumMonitors());
    // The distances below depend on this height, so a different size stops the test here.
    ASSERT_EQ(p->GetSize(), wxSize(324, 243));
    EXPECT_TRUE(PumpUntil([&] { return p->GetScreenPosition() == PopupCornerPosition(work, p->GetSize()); }, 3000));
    p->PlaceAboveTray(2);
    // GetBottom is the last row inside the work area, hence the + 1. The distance runs from the
    // lower edge of the area to the top of the pop-up.
    EXPECT_TRUE(PumpUntil([&] { return work.GetBottom() + 1 - p->GetScreenPosition().y == 315; }, 3000));
    p->PlaceAboveTrayRaised(2);
    // Raised means one pop-up height further up: 315 + 243 = 558.
    EXPECT_TRUE(PumpUntil([&] { return work.GetBottom() + 1 - p->GetScreenPosition().y == 558; }, 3000));
}

TEST_F(PopupTest, SoftphoneStartWithoutAndWithTheProgram) {
    const std::string dir = home_.Path() + "/prog";
    // Replaces the directory from SetUp by one that does not exist yet, so the first start finds
    // no program.
    setenv("ORVI_PROGRAM_DIR", dir.c_str(), 1);
    CSoftphoneLink link;
    link.ShowOrStart(WindowHandle());
    ASSERT_EQ(boxes_->Texts().size(), 1u);
    EXPECT_EQ(boxes_->Texts()[0], kSoftphoneMissingText);

    const std::string marker = home_.Path() + "/started.txt";
    std::system(("mkdir -p '" + dir + "/ORVIVoice'").c_str());
    {
        // The inner block closes the file before it is made executable and started; Linux refuses
        // to run a file that is still open for writing.
        std::ofstream script(CSoftphoneLink::ProgramPath());
        // The script writes to a temporary name and renames it, so once the marker can be opened
        // its line is complete.
        script << "#!/bin/sh\necho \"$@\" > '" << marker << ".tmp' && mv '" << marker << ".tmp' '" << marker << "'\n";
    }
    ::chmod(CSoftphoneLink::ProgramPath().c_str(), 0755);
    link.ShowOrStart(WindowHandle());
    // Still the one message from the first attempt: a start that works shows none.
    EXPECT_EQ(boxes_->Texts().size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return std::ifstream(marker).good(); }, 10000));
    std::string args;
    std::getline(std::ifstream(marker), args);
    // The script echoes its arguments, so this is the whole command line after the program name.
    EXPECT_EQ(args, "ORVI");
}

// The owner window makes the pop-up and shows chat notices on it.
class NoWindows : public IMessengerWindows {
public:
    // Stands for a login that was cancelled; the other window requests do nothing, so the main
    // dialog is tested alone.
    int RunLoginDialog(const WindowHandle&) override { return IDCANCEL; }
    void ShowLoginDialog() override {}
    void CreateMainWindow(const WindowHandle&) override {}
    void RestoreMainWindow() override {}
    void DestroyMainWindow() override {}
    void ShowAbout(const WindowHandle&) override {}
};

TEST(OwnerWindow, MessagePopupShowsTheNoticeWithTheAlertSound) {
    test::TempHome home;
    // Web requests built on this base stay on the local machine. It is set before the application
    // core is made.
    setenv("ORVI_WEB_BASE", "http://127.0.0.1:9", 1);
    setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);
    auto sound = std::make_shared<RecordingSoundPlayer>();
    SetSoundPlayer(sound);
    COrviAppCore app;
    app.org.AddUserRecord("7\b홍길동\b\bStaff\bhello\bC01\b010\b100\bu@x\bX\b\bY", USER_LAYOUT_ORG, false);
    NoWindows windows;
    auto* dlg = new CMainDlg(app, windows, [] {});
    ASSERT_TRUE(dlg->Open());
    ASSERT_NE(dlg->NoticePopup(), nullptr);
    EXPECT_FALSE(dlg->NoticePopup()->IsShown());
    dlg->ShowMessagePopup("hello", 7, 1, 900);
    // No events are pumped between the call and these checks, so the real timers used here have
    // not ticked yet.
    EXPECT_TRUE(dlg->NoticePopup()->IsShown());
    EXPECT_EQ(dlg->NoticePopup()->Title(), "홍길동님의 메시지");
    EXPECT_EQ(dlg->NoticePopup()->DisplayMs(), app.options.NotiSec() * 1000 / 2);
    ASSERT_EQ(sound->Started().size(), 1u);  // the sound plays, the call did not wait for it
    EXPECT_TRUE(sound->Playing());
    dlg->Stop();
    dlg->Destroy();
    // Destroy is deferred, so the dialog has to be deleted by the event loop while the core it
    // refers to still exists.
    PumpFor(50);
    SetSoundPlayer(nullptr);
    app.Shutdown();
    // Workers are joined after the core is shut down, then the pool is opened again so that later
    // tests in this process can start new ones.
    Workers().StopAndJoinAll();
    Workers().Reopen();
    unsetenv("ORVI_PROGRAM_DIR");
    unsetenv("ORVI_WEB_BASE");
}

}  // namespace
}  // namespace orvi

// The last argument asks for a window manager, which the checks on focus, placement and taskbar
// state depend on.
int main(int argc, char** argv) { return orvi::test::RunOnOwnDisplay(argc, argv, true); }
