// The main window's call logic without a display: what each record from the messenger
// does, the call-state codes, the caller texts and the resending of the start record.

#include "softphone/core/call_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "softphone/core/voice_app.h"

namespace orvi::softphone {
namespace {

// The window as the controller sees it; every call is written down, and WM_CALL_STATE
// goes back into the controller as the real window does.
class RecordingView : public CallView {
public:
    // Set by the fixture after both objects exist, because controller and view refer to each
    // other.
    CCallController* controller = nullptr;
    // One line per call in order, so comparing the whole list also checks that nothing else was
    // called.
    std::vector<std::string> log;
    std::vector<unsigned> codes;
    // Stands in for a real incoming window: opening and closing change it, and tests set it
    // directly to choose a branch.
    bool incomingOpen = false;
    bool historyCurrent = false;

    void SendCallState(unsigned code) override {
        // Written down before the controller is called back, so "state 1037" stands ahead of the
        // effects it causes. The controller is entered again here while its OnMessengerCommand is
        // still running.
        codes.push_back(code);
        log.push_back("state " + std::to_string(code));
        controller->OnCallState(code);
    }
    void RestoreAndShow() override { log.push_back("show"); }
    bool HasIncomingWindow() const override { return incomingOpen; }
    void CloseIncomingWindow() override {
        // A close without an open window leaves no entry, so the logs show real closings only.
        if (incomingOpen) log.push_back("close incoming");
        incomingOpen = false;
    }
    void OpenIncomingWindow() override {
        incomingOpen = true;
        // Reads the caller at the moment of opening, so the controller must have stored number and
        // picture before it asks for the window.
        log.push_back("open incoming " + controller->Caller().incomingNumber + " " + controller->Caller().callerPicture);
    }
    void SetIncomingCallerImage(const std::string& p) override { log.push_back("incoming image " + p); }
    void ShowCallPage() override { log.push_back("call page"); }
    void SetCallWindowLook(CallWindowLook look) override {
        // Indexed by the value of the look, so the order must match CallWindowLook.
        static const char* names[] = {"talking", "ended", "held", "resumed", "switching"};
        log.push_back(std::string("look ") + names[static_cast<int>(look)]);
    }
    void EndCallFromKeypad() override { log.push_back("keypad end"); }
    void DialOnDialPage(const std::string& n, bool noSend, bool prefix) override {
        // The flag means "do not send": false is logged as "send".
        log.push_back("dial " + n + (noSend ? " nosend" : " send") + (prefix ? " prefix" : ""));
    }
    bool IsHistoryPageCurrent() const override { return historyCurrent; }
    void NotifyHistoryPage() override { log.push_back("history reload"); }
};

class CallControllerTest : public ::testing::Test {
protected:
    CallControllerTest() : controller(app, view) {
        view.controller = &controller;
        // Keeps a copy of each outgoing record in place of a messenger.
        controller.SetSender([this](const VOICE_LINK_DATA& r) { sent.push_back(r); });
    }
    // In most kinds sVal1 is the sub-kind, sVal2 the call number and sVal4 the caller's picture.
    // Position, department and sVal3 are left empty, and tests that need them fill them in
    // afterwards.
    static VOICE_LINK_DATA Rec(const char* kind, const char* sub = "", const char* s2 = "", const char* s4 = "",
                               const char* name = "", const char* phonenum = "") {
        VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, kind);
        SetVoiceField(r.sVal1, sub);
        SetVoiceField(r.sVal2, s2);
        SetVoiceField(r.sVal4, s4);
        SetVoiceField(r.name, name);
        SetVoiceField(r.phonenum, phonenum);
        return r;
    }
    void Give(const VOICE_LINK_DATA& r) {
        // Clears only what the view wrote down. Caller data, the open window and the sent records
        // carry over from one record to the next, which several tests build on.
        view.log.clear();
        view.codes.clear();
        controller.OnMessengerCommand(r);
    }

    CORVIVoiceApp app;
    // Declared ahead of the controller, whose constructor takes app and view, so that both are
    // built before it and destroyed after it.
    RecordingView view;
    CCallController controller;
    std::vector<VOICE_LINK_DATA> sent;
};

// The sub-kind decides for three kinds. T with 2 switches and leaves the call number alone, while
// T with 1 stores it and sends no state. H holds on 1 and resumes on anything else, even on empty
// text. M acts only on 2.
TEST_F(CallControllerTest, EveryRecordKindDrivesItsCallState) {
    struct Case {
        VOICE_LINK_DATA record;
        std::vector<unsigned> codes;
        bool storesCallNumber;
        // For A and E the window is shown by the record itself, since the active state alone does
        // not show it. For R the incoming state does.
        bool shows;
    };
    const Case cases[] = {
        {Rec("R", "", "9001", "", "", "1234"), {CALL_STATE_INCOMING}, true, true},
        {Rec("A", "", "9002"), {CALL_STATE_ACTIVE}, true, true},
        {Rec("E", "", "9003"), {CALL_STATE_ACTIVE}, true, true},
        {Rec("T", "2", "9004"), {CALL_STATE_SWITCHING}, false, true},
        {Rec("T", "1", "9005"), {}, true, true},
        {Rec("H", "1", "9006"), {CALL_STATE_HELD}, true, false},
        {Rec("H", "0", "9007"), {CALL_STATE_RESUMED}, true, false},
        {Rec("H", "2", "9008"), {CALL_STATE_RESUMED}, true, false},
        {Rec("H", "", "9009"), {CALL_STATE_RESUMED}, true, false},
        {Rec("X", "", "9010"), {CALL_STATE_ENDED}, false, false},
        {Rec("C", "", "9011"), {CALL_STATE_ENDED}, false, false},
        {Rec("D", "", "9012", "", "", "5555"), {}, true, false},
        {Rec("M", "2", "9013"), {}, false, true},
        {Rec("M", "1", "9014"), {}, false, false},
        {Rec("I", "", "9015", "/p.png"), {}, false, false},
        {Rec("S", "1", "9016"), {}, false, false},
        {Rec("Z", "", "9017"), {}, false, false},
        {Rec("RR", "", "9018"), {}, false, false},  // the kind is compared whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GetVoiceField(c.record.sVal0) + "/" + GetVoiceField(c.record.sVal1));
        // Reset for each record, so a kind that must not store the number is caught even if the
        // one before it did.
        app.m_strCallNumber = "before";
        Give(c.record);
        EXPECT_EQ(view.codes, c.codes);
        EXPECT_EQ(app.m_strCallNumber, c.storesCallNumber ? GetVoiceField(c.record.sVal2) : "before");
        // Looks for this one entry only, because the rest of the log differs from kind to kind.
        const bool shown = std::find(view.log.begin(), view.log.end(), "show") != view.log.end();
        EXPECT_EQ(shown, c.shows);
    }
    // nMenu other than 1 does nothing at all.
    VOICE_LINK_DATA r = Rec("R", "", "1", "", "", "2");
    r.nMenu = 2;
    Give(r);
    EXPECT_TRUE(view.log.empty());
}

TEST_F(CallControllerTest, CallStateCodesSetTheStateAndTheirEffects) {
    struct Case {
        unsigned code;
        int state;
        // Matters most for the ended state: with an incoming window open, only that window is
        // closed; without one, the call window takes its ended look.
        bool incomingBefore;
        std::vector<std::string> log;
        // Pressing accept or reject reports one record to the messenger. The end button goes
        // through the keypad instead, and nothing is sent from here.
        std::size_t sentRecords;
    };
    const Case cases[] = {
        {CALL_STATE_ACTIVE, kCallActive, true, {"close incoming", "call page", "look talking"}, 0},
        {CALL_STATE_ENDED, kCallIdle, true, {"close incoming"}, 0},
        {CALL_STATE_ENDED, kCallIdle, false, {"look ended"}, 0},
        {CALL_STATE_HELD, kCallHeld, false, {"look held"}, 0},
        {CALL_STATE_RESUMED, kCallResumed, false, {"look resumed"}, 0},
        {CALL_STATE_INCOMING, kCallRinging, true, {"close incoming", "show", "open incoming  "}, 0},
        {CALL_STATE_ACCEPT_PRESSED, kCallAcceptPressed, true, {"close incoming", "show"}, 1},
        {CALL_STATE_REJECT_PRESSED, kCallRejectPressed, true, {"close incoming"}, 1},
        {CALL_STATE_SWITCHING, kCallSwitching, true, {"close incoming", "call page", "look switching"}, 0},
        {CALL_STATE_END_PRESSED, kCallIdle, false, {"keypad end"}, 0},
    };
    // The same controller runs through the rows, so each starts from the state the previous one
    // left. The incoming row logs two spaces at its end because number and picture are still
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        view.incomingOpen = c.incomingBefore;
        view.log.clear();
        sent.clear();
        controller.OnCallState(c.code);
        EXPECT_EQ(controller.GetCallState(), c.state);
        EXPECT_EQ(view.log, c.log);
        EXPECT_EQ(sent.size(), c.sentRecords);
    }
    // An unknown code changes nothing.
    view.log.clear();
    // The last row left the state idle, so idle is what must remain after both codes.
    controller.OnCallState(1045);
    controller.OnCallState(1035);
    EXPECT_EQ(controller.GetCallState(), kCallIdle);
    EXPECT_TRUE(view.log.empty());
    // The engine adapter's 1040 brings the number with it.
    const std::string number = "0317778888";
    // Passing the number is optional. For a ring from the messenger no number comes with the code,
    // and the one stored from the record is used.
    controller.OnCallState(CALL_STATE_INCOMING, &number);
    EXPECT_EQ(controller.Caller().incomingNumber, number);
}

TEST_F(CallControllerTest, AnAcceptedRingCarriesTheMessengersCallNumberBack) {
    // The ring's sVal2, LINE-77, is kept in the app as the call number, while the phone number
    // goes to the caller texts.
    Give(Rec("R", "", "LINE-77", "/pics/u7.jpg", u8"박민수", "010-7777-0000"));
    EXPECT_EQ(controller.Caller().number, "010-7777-0000");
    EXPECT_EQ(controller.Caller().incomingNumber, "010-7777-0000");
    EXPECT_EQ(controller.Caller().callerPicture, "/pics/u7.jpg");
    EXPECT_EQ(view.log.back(), "open incoming 010-7777-0000 /pics/u7.jpg");

    // The answer is built from the stored call number, not from the caller's phone number, so the
    // messenger can tell which call is meant.
    controller.OnCallState(CALL_STATE_ACCEPT_PRESSED);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].nMenu, 2);
    EXPECT_EQ(GetVoiceField(sent[0].sVal0), "A");
    EXPECT_EQ(GetVoiceField(sent[0].sVal2), "LINE-77");
    // From byte 138 on there must be zeros only: nothing from the caller's name, number or picture
    // may leak into the answer.
    EXPECT_EQ(VoiceRecordToBytes(sent[0]).find_first_not_of('\0', 124 + 14), std::string::npos);

    // A transfer from the messenger's pop-up leaves the number; a plain one replaces it.
    Give(Rec("T", "2", "OTHER"));
    EXPECT_EQ(app.m_strCallNumber, "LINE-77");
    Give(Rec("T", "0", "LINE-78"));
    EXPECT_EQ(app.m_strCallNumber, "LINE-78");
    // Reject uses the number as it stands now, LINE-78 from the plain transfer, not the one of the
    // original ring.
    controller.OnCallState(CALL_STATE_REJECT_PRESSED);
    EXPECT_EQ(GetVoiceField(sent.back().sVal0), "C");
    EXPECT_EQ(GetVoiceField(sent.back().sVal2), "LINE-78");
    // X and C do not clear the call number.
    Give(Rec("X"));
    Give(Rec("C"));
    EXPECT_EQ(app.m_strCallNumber, "LINE-78");
}

TEST_F(CallControllerTest, ANewCallNeverShowsThePreviousCaller) {
    VOICE_LINK_DATA ring = Rec("R", "", "L1", "/pics/a.jpg", u8"가나다", "111");
    SetVoiceField(ring.position, u8"과장");
    SetVoiceField(ring.dept, u8"총무부");
    // Fills every caller text first, so that anything left over would show in the checks after the
    // next call.
    Give(ring);
    // The messenger places a call without picture, position or department.
    Give(Rec("M", "2", "2222", "", u8"라마바"));
    EXPECT_EQ(view.log.front(), "dial 2222 send prefix");
    EXPECT_EQ(controller.GetReturnPage(), kReturnDial);
    EXPECT_EQ(controller.Caller().number, "2222");
    EXPECT_EQ(controller.Caller().name, u8"라마바");
    EXPECT_EQ(controller.Caller().position, "");
    EXPECT_EQ(controller.Caller().dept, "");
    EXPECT_EQ(controller.Caller().Picture(), "");

    // A page's call keeps what the page set and drops the rest.
    controller.SetCallerImage("/contacts/b.jpg");
    controller.SetCallerName(u8"사아자");
    // A page sets name and picture before it dials, and DialNumber must keep these while it drops
    // what an earlier call left behind. No number was set here, so the dialled one is shown.
    controller.DialNumber(kReturnContacts, "3333", false, true);
    EXPECT_EQ(controller.GetReturnPage(), kReturnContacts);
    EXPECT_EQ(controller.Caller().name, u8"사아자");
    EXPECT_EQ(controller.Caller().number, "3333");
    EXPECT_EQ(controller.Caller().Picture(), "/contacts/b.jpg");
    EXPECT_EQ(controller.Caller().dept, "");

    // The next page call without a picture does not show the last one.
    controller.SetCallerNumber("4444");
    // Now a number was set beforehand, so the caller shows 4444 while 4444-dial is only the
    // argument for dialling. The picture and name of the previous page call are gone, as this page
    // set neither.
    controller.DialNumber(kReturnHistory, "4444-dial", false, true);
    EXPECT_EQ(controller.Caller().number, "4444");
    EXPECT_EQ(controller.Caller().Picture(), "");
    EXPECT_EQ(controller.Caller().name, "");

    // "D" puts the number on the dial page without sending, from the current return page.
    VOICE_LINK_DATA d = Rec("D", "", "L9", "/pics/d.jpg", u8"차카타", "5555");
    // D takes its number from phonenum, since sVal2 carries the call number to store. The return
    // page stays at history from the call before.
    Give(d);
    EXPECT_EQ(view.log.front(), "dial 5555 nosend prefix");
    EXPECT_EQ(controller.GetReturnPage(), kReturnHistory);
    EXPECT_EQ(controller.Caller().Picture(), "/pics/d.jpg");
    EXPECT_EQ(app.m_strCallNumber, "L9");
}

TEST_F(CallControllerTest, MissedClearsTheCallerAndCancelOnlyThePictures) {
    VOICE_LINK_DATA ring = Rec("R", "", "L1", "/pics/a.jpg", "Name", "111");
    SetVoiceField(ring.dept, "Dept");
    Give(ring);
    // Adds a contact picture to the one the ring brought, so that the cancel has both to clear.
    controller.SetCallerImage("/c.jpg");
    Give(Rec("C"));
    EXPECT_EQ(controller.Caller().callerPicture, "");
    EXPECT_EQ(controller.Caller().contactPicture, "");
    EXPECT_EQ(controller.Caller().name, "Name");
    EXPECT_EQ(controller.Caller().number, "111");
    // The ring had opened an incoming window, so the ended state closes it and leaves the look
    // alone.
    EXPECT_EQ(view.log, (std::vector<std::string>{"state 1037", "close incoming"}));

    Give(Rec("X"));
    EXPECT_EQ(controller.Caller().name, "");
    EXPECT_EQ(controller.Caller().dept, "");
    EXPECT_EQ(controller.Caller().number, "");
    EXPECT_EQ(controller.Caller().incomingNumber, "");
    // No window is open any more, so the same code 1037 now sets the ended look.
    EXPECT_EQ(view.log, (std::vector<std::string>{"state 1037", "look ended"}));
}

TEST_F(CallControllerTest, StartAnswerStoresTheIdentityAndReloadsOnlyACurrentHistoryPage) {
    VOICE_LINK_DATA s = Rec("S", "1001", "tok");
    // The answer carries the user number in sVal1, the token in sVal2 and the own extension in
    // sVal3.
    SetVoiceField(s.sVal3, "2001");
    Give(s);
    EXPECT_EQ(app.m_strUserSeq, "1001");
    EXPECT_EQ(app.m_strToken, "tok");
    EXPECT_EQ(app.m_strOwnExtension, "2001");
    EXPECT_TRUE(app.IdentityKnown());
    EXPECT_TRUE(view.log.empty());
    view.historyCurrent = true;
    // This record leaves sVal3 empty, so the extension from the first answer must disappear rather
    // than survive beside a new user.
    Give(Rec("S", "1002", "tok2"));
    EXPECT_EQ(app.m_strUserSeq, "1002");
    EXPECT_EQ(app.m_strOwnExtension, "") << "every answer replaces all three";
    EXPECT_EQ(view.log, (std::vector<std::string>{"history reload"}));
}

TEST_F(CallControllerTest, ANewPictureReachesAnOpenIncomingWindow) {
    // The picture is stored even with no window to show it, so a window opened later would find it
    // in the caller data.
    Give(Rec("I", "", "", "/pics/late.jpg"));
    EXPECT_EQ(controller.Caller().callerPicture, "/pics/late.jpg");
    EXPECT_TRUE(view.log.empty());
    view.incomingOpen = true;
    Give(Rec("I", "", "", "/pics/later.jpg"));
    EXPECT_EQ(view.log, (std::vector<std::string>{"incoming image /pics/later.jpg"}));
}

TEST_F(CallControllerTest, TheStartRecordIsOnlyTheKind) {
    controller.SendStart();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].nMenu, 2);
    EXPECT_EQ(GetVoiceField(sent[0].sVal0), "S");
    // The bytes after the record's menu number and its one-letter kind must be zero.
    EXPECT_EQ(VoiceRecordToBytes(sent[0]).find_first_not_of('\0', 6), std::string::npos);
}

// The prefix 5 is added when it is asked for and more than five digits remain after the dashes are
// removed: 123-45 goes out as 12345, 123-456 as 5123456. The last row has 34 digits, 35 with the
// prefix, and is cut to the 29 characters that fit.
TEST(DialRecord, TheNumberGoesOutWithoutDashesAndPlusWithThePrefixForLongNumbers) {
    const struct {
        const char* number;
        bool prefix;
        std::string sVal2;
    } cases[] = {
        {"010-1234-5678", false, "01012345678"},
        {"010-1234-5678", true, "501012345678"},
        {"+82-10-1234-5678", false, "821012345678"},
        {"123-45", true, "12345"},
        {"123-456", true, "5123456"},
        {"7001", true, "7001"},
        {"1234567890123456789012345678901234", true, "51234567890123456789012345678"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const VOICE_LINK_DATA r = MakeDialRecord(c.number, c.prefix);
        EXPECT_EQ(r.nMenu, 2);
        EXPECT_EQ(GetVoiceField(r.sVal0), "M");
        EXPECT_EQ(GetVoiceField(r.sVal2), c.sVal2);
        EXPECT_EQ(VoiceRecordToBytes(r).find_first_not_of('\0', 184), std::string::npos) << "nothing else set";
    }
}

TEST(StartRecordResender, ResendsUntilTheIdentityIsKnown) {
    // Tick takes the time in milliseconds, whether the identity is known and whether the messenger
    // is there, and returns true when the start record is to be sent now.
    StartRecordResender r;
    // Marked as sent without a messenger, so the later appearance of one counts as a change and
    // triggers a resend at 6000 at once.
    r.MarkSent(0, false);  // sent at set-up, no messenger yet
    EXPECT_FALSE(r.Tick(1000, false, false));
    EXPECT_FALSE(r.Tick(5000, false, false)) << "nothing to send to";
    EXPECT_TRUE(r.Tick(6000, false, true)) << "the messenger's window appeared";
    EXPECT_FALSE(r.Tick(7000, false, true));
    // The interval is 3000 ms from the last resend at 6000: 2999 ms is too early, and 9000 is
    // exactly due.
    EXPECT_FALSE(r.Tick(8999, false, true));
    EXPECT_TRUE(r.Tick(9000, false, true)) << "every few seconds";
    EXPECT_FALSE(r.Tick(10000, false, false));
    // Only 1500 ms after the last resend, so it is the messenger's return that triggers this one,
    // not the interval.
    EXPECT_TRUE(r.Tick(10500, false, true)) << "the messenger came back";
    EXPECT_FALSE(r.Tick(20000, true, true)) << "answered: no more";
    EXPECT_FALSE(r.Tick(30000, true, true));

    StartRecordResender fresh;
    // With the messenger already present there is no change to react to, and the first resend
    // waits for the full 3000 ms.
    fresh.MarkSent(0, true);  // the messenger was there at set-up
    EXPECT_FALSE(fresh.Tick(1000, false, true));
    EXPECT_TRUE(fresh.Tick(3000, false, true));
}

TEST(StartRecordResender, LogsTheFirstResendAndEveryTenthAfterIt) {
    // A messenger that never answers: 25 resends, one every 3 s.
    StartRecordResender r;
    r.MarkSent(0, true);
    std::vector<unsigned> logged;
    unsigned sent = 0;
    // Ticks once a second, while resends fall due at 3000, 6000 and so on up to 75000, which makes
    // 25.
    for (std::int64_t now = 1000; now <= 75000; now += 1000) {
        if (!r.Tick(now, false, true)) continue;
        ++sent;
        // Asked only after a Tick that returned true, so the answer concerns the resend just
        // counted: the 1st, 11th and 21st.
        if (r.LogThisResend()) logged.push_back(sent);
    }
    EXPECT_EQ(sent, 25u);
    EXPECT_EQ(logged, (std::vector<unsigned>{1, 11, 21}));
}

}  // namespace
}  // namespace orvi::softphone
