// The call windows and the dial page under Xvfb, in the main window, with the fake
// messenger receiving what they send.
#include "softphone/app/call_windows.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/core/voice_app.h"
#include "tests/softphone/child_process.h"
#include "tests/softphone/recording_adapter.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::softphone {
namespace {

using test::PumpFor;
using test::PumpUntil;

// Each test runs the real main window in this process against a fake messenger in a child process.
// Input takes the short way: Deliver() hands a record straight to the window's message handler.
// Output takes the long way: the messenger writes what it receives to a file, and Sent() reads
// that file back. Record numbers passed to WaitSent() therefore count from the start of the test,
// over all kinds but "S".
class CallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR "/ORVIVoice", 1);
        theApp.LoadResourceDll(kLangKorean);
        theApp.SetProfileFile(nullptr);
        theApp.m_strCallNumber.clear();
        // Copied before InstallCallWindows() runs, so that TearDown() can put back the table the
        // test found; it is shared by the whole process.
        savedFactories = PageFactories();
        InstallCallWindows();
        savedBoxes = GetMessageBoxes();
        SetMessageBoxes(boxes);
        messenger = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            SOFTPHONE_FAKE_MESSENGER, "--record", record, "--seq", "1", "--token", "t"});
        // The messenger's window must exist before the main window is made. If it never appears,
        // this ends SetUp() with dlg still null; GoogleTest runs TearDown() even then, hence the
        // null check there.
        ASSERT_TRUE(
            PumpUntil([] { return FindLinkWindow(kMessengerWindowClass, kMessengerWindowTitle); }, 5000));
        dlg = new CORVIVoiceDlg(nullptr);
        dlg->Show();
        PumpUntil([&] { return dlg->IsShownOnScreen(); }, 3000);
        PumpFor(50);
    }
    void TearDown() override {
        if (dlg) dlg->Destroy();
        // wxWidgets deletes a top-level window later, from the event loop, so the loop has to run
        // before the page factories and message boxes are put back.
        PumpFor(20);
        messenger->WriteLine("quit");
        // Collects the exit status, so the ChildProcess destructor has nothing left to kill.
        messenger->Wait(3000);
        PageFactories() = savedFactories;
        SetMessageBoxes(savedBoxes);
        unsetenv("ORVI_PROGRAM_DIR");
    }

    // The records the softphone sent to the messenger, but its start records.
    std::vector<VOICE_LINK_DATA> Sent() const {
        std::vector<VOICE_LINK_DATA> out;
        for (const auto& [dw, bytes] : test::ReadFakeMessengerRecord(record)) {
            // The size check guards the memcpy below. It also skips a line the messenger is still
            // writing: its bytes come out too short now, and the next call reads it whole.
            if (dw != 1 || bytes.size() != sizeof(VOICE_LINK_DATA)) continue;
            VOICE_LINK_DATA r;
            std::memcpy(&r, bytes.data(), sizeof r);
            if (GetVoiceField(r.sVal0) != "S") out.push_back(r);
        }
        return out;
    }
    // Waits for the n-th record (1-based) and returns it.
    VOICE_LINK_DATA WaitSent(std::size_t n) {
        // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
        // After a time-out the caller gets an empty record, so its field checks fail instead of
        // reading past the end of the vector.
        EXPECT_TRUE(PumpUntil([&] { return Sent().size() >= n; }, 5000)) << "record " << n;
        auto s = Sent();
        return s.size() >= n ? s[n - 1] : VOICE_LINK_DATA{};
    }
    void Deliver(const char* kind, const char* sub = "", const char* s2 = "", const char* name = "",
                 const char* phonenum = "") {
        VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, kind);
        SetVoiceField(r.sVal1, sub);
        SetVoiceField(r.sVal2, s2);
        SetVoiceField(r.name, name);
        SetVoiceField(r.phonenum, phonenum);
        COPYDATASTRUCT cds;
        cds.dwData = 1;
        cds.cbData = sizeof r;
        cds.lpData = &r;
        // A direct call, so r and cds may live on the stack: the handler has returned before they
        // go. The pumping afterwards lets events and short timers it started run.
        dlg->OnWindowMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        PumpFor(30);
    }
    // Presses and releases through the button's own handlers, without real mouse events. A null
    // window fails the test but returns only from Click(), so the test body goes on. A window of
    // neither button class gets no press, only the pumping.
    static void Click(wxWindow* w) {
        ASSERT_TRUE(w);
        if (auto* b = dynamic_cast<CGdipButton*>(w)) {
            b->HandleMouseDown();
            b->HandleMouseUp(true);
        } else if (auto* c = dynamic_cast<CCustomButton*>(w)) {
            c->HandleMouseDown();
            c->HandleMouseUp(true);
        }
        PumpFor(20);
    }
    // These four look the window up on every call and give null if it is absent or of another
    // class. Call them again after a step that may close or replace a window, as a pointer kept
    // from before may be stale.
    CCallUpDlg* Call() const { return dynamic_cast<CCallUpDlg*>(dlg->CallPage()); }
    CCallUpDialpadDlg* Keypad() const { return dynamic_cast<CCallUpDialpadDlg*>(dlg->KeypadPage()); }
    CDialDlg* Dial() const { return dynamic_cast<CDialDlg*>(dlg->DialPage()); }
    CCallIncommingDlg* Incoming() const { return dynamic_cast<CCallIncommingDlg*>(dlg->IncomingWindow()); }
    static void Save(const wxBitmap& bmp, const char* name) {
        const std::string out = PathJoin(test::TestOutputDir(), name);
        EXPECT_TRUE(bmp.ConvertToImage().SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG)) << out;
    }
    template <class Page>
    static wxBitmap PageShot(Page* page) {
        wxBitmap bmp(page->GetClientSize().x, page->GetClientSize().y, 24);
        wxMemoryDC dc(bmp);
        page->RenderPage(dc);
        // The bitmap has to be released from the device context before it is returned and used
        // elsewhere.
        dc.SelectObject(wxNullBitmap);
        return bmp;
    }

    test::TempHome home;
    // Built from home, so it must stay declared after it. Members are destroyed in reverse order,
    // which also ends the messenger before its directory object goes.
    std::string record = home.Join("messenger.txt");
    std::unique_ptr<test::ChildProcess> messenger;
    VoicePageFactories savedFactories;
    std::shared_ptr<MessageBoxes> savedBoxes;
    // Shared with the message box hook, so tests can read which boxes were shown while no real one
    // blocks the run.
    std::shared_ptr<MessageBoxRecorder> boxes = std::make_shared<MessageBoxRecorder>();
    CORVIVoiceDlg* dlg = nullptr;
};

// Three rings in one test, each answered by another button. The records they cause are numbers 1
// ("A"), 2 ("C") and 3 ("T").
TEST_F(CallWindowsTest, IncomingWindowButtonsAndTheSwitch) {
    // A ring: the pop-up over the main window, the ringing animation for no picture.
    Deliver("R", "", "LINE-1", u8"김영희", "010-2222-3333");
    CCallIncommingDlg* in = Incoming();
    ASSERT_TRUE(in);
    EXPECT_EQ(in->GetTitle(), "CallIncommingDlg");
    EXPECT_EQ(in->GetPosition(), dlg->GetPosition() + wxPoint(1, 42));
    EXPECT_EQ(in->GetSize(), wxSize(320, 428));
    EXPECT_EQ(in->Field(1088)->GetValue(), wxString::FromUTF8(u8"김영희"));
    EXPECT_EQ(in->Field(1061)->GetValue(), "010-2222-3333");
    EXPECT_EQ(in->Field(1087)->GetValue(), Text(5017));
    EXPECT_TRUE(in->Field(1089)->GetValue().empty());
    EXPECT_FALSE(in->ButtonById(1069)->IsShown());
    // The animation doesn't have to run as soon as the window exists, so this waits for it before
    // asking for its position and frames.
    ASSERT_TRUE(PumpUntil([&] { return in->Animation()->IsAnimating(); }, 3000));
    EXPECT_EQ(in->Animation()->GetPosition(), wxPoint(80, 70));
    EXPECT_EQ(in->Animation()->GetFrameCount() > 1, true);
    PumpFor(150);
    Save(in->RenderPicture(), "softphone_incoming_window.png");

    // Accept: 1041, the "A" record with the call's number.
    Click(in->ButtonById(1065));
    VOICE_LINK_DATA a = WaitSent(1);
    EXPECT_EQ(GetVoiceField(a.sVal0), "A");
    EXPECT_EQ(GetVoiceField(a.sVal2), "LINE-1");
    EXPECT_FALSE(dlg->IncomingWindow());
    EXPECT_EQ(dlg->GetCallState(), kCallAcceptPressed);

    // Reject: 1042, "C".
    Deliver("R", "", "LINE-2", "", "0201112222");
    // The pop-up is looked up anew, since the one in `in` went with the first call. Each ring has
    // its own LINE value, so sVal2 shows that the answer belongs to this call and not to the one
    // before.
    Click(Incoming()->ButtonById(1073));
    VOICE_LINK_DATA c = WaitSent(2);
    EXPECT_EQ(GetVoiceField(c.sVal0), "C");
    EXPECT_EQ(GetVoiceField(c.sVal2), "LINE-2");
    EXPECT_FALSE(dlg->IncomingWindow());

    // Switch: 1043, the call window switching and the keypad for a transfer, no cancel.
    Deliver("R", "", "LINE-3", "", "0313334444");
    Click(Incoming()->ButtonById(1124));
    // Comparing the pages alone would also succeed if both were null; the Keypad() part rules that
    // out.
    ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPage() == dlg->KeypadPage() && Keypad(); }, 3000));
    EXPECT_FALSE(dlg->IncomingWindow());
    EXPECT_EQ(dlg->GetCallState(), kCallSwitching);
    EXPECT_EQ(Call()->StatusText(), wxString::FromUTF8(u8"전환중"));
    EXPECT_EQ(Keypad()->Mode(), 1);
    EXPECT_FALSE(Keypad()->ButtonById(1039)->IsEnabled());
    EXPECT_TRUE(Keypad()->ButtonById(1038)->IsShown());
    EXPECT_EQ(Keypad()->DisplayText(), Text(5020));
    // A transfer from the switch (never answered here): sVal1 "0".
    for (int id : {1011, 1012, 1012, 1003}) Click(Keypad()->ButtonById(id));
    EXPECT_TRUE(boxes->Shown().empty());  // no tones in transfer mode
    Click(Keypad()->ButtonById(1038));
    VOICE_LINK_DATA t = WaitSent(3);
    EXPECT_EQ(GetVoiceField(t.sVal0), "T");
    EXPECT_EQ(GetVoiceField(t.sVal1), "0");
    EXPECT_EQ(GetVoiceField(t.sVal2), "LINE-3");
    // Buttons 1003 to 1011 are the digits 1 to 9 and 1012 is 0, so 1011, 1012, 1012, 1003 give
    // 9001.
    EXPECT_EQ(GetVoiceField(t.sVal4), "9001");
}

// Follows one outgoing call from the dial keys to the return to the dial page, then makes two
// short calls for the other return pages. Since replies come from Deliver(), each state can be
// checked before and after its answer.
TEST_F(CallWindowsTest, DialledCallHoldEndAndTheReturnPage) {
    dlg->ReturnToDialPage();
    for (int id : {1012, 1003, 1012, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011})
        Click(Dial()->ButtonById(id));
    EXPECT_EQ(Dial()->DisplayText(), "010-2345-6789");
    Click(Dial()->ButtonById(1036));
    VOICE_LINK_DATA m = WaitSent(1);
    EXPECT_EQ(GetVoiceField(m.sVal0), "M");
    // The display groups the digits with dashes, but the record carries the bare digits.
    EXPECT_EQ(GetVoiceField(m.sVal2), "01023456789");
    // Set-up: 5027, the sending animation, keypad, transfer and hold disabled.
    ASSERT_EQ(dlg->CurrentPage(), dlg->CallPage());
    CCallUpDlg* call = Call();
    EXPECT_EQ(call->StatusText(), Text(5027));
    EXPECT_EQ(call->ShownAnimation(), "ani_send.gif");
    for (int id : {1057, 1025, 1027}) EXPECT_FALSE(call->ButtonById(id)->IsEnabled()) << id;
    EXPECT_TRUE(call->EndButton()->IsEnabled());
    EXPECT_EQ(call->Field(1072)->GetValue(), "010-2345-6789");  // the number as dialled

    Deliver("A", "", "LINE-9");
    EXPECT_EQ(call->StatusText(), Text(5033));
    EXPECT_EQ(call->ShownAnimation(), "ani_talk.gif");
    for (int id : {1057, 1025, 1027}) EXPECT_TRUE(call->ButtonById(id)->IsEnabled()) << id;
    // The "A" record came with an empty phonenum, which must not wipe the number already shown.
    EXPECT_EQ(call->Field(1072)->GetValue(), "010-2345-6789");
    PumpFor(120);
    Save(PageShot(call), "softphone_call_window.png");

    // Hold: "1"; the held answer; hold again: "0", still held until the resume arrives.
    Click(call->ButtonById(1027));
    VOICE_LINK_DATA h1 = WaitSent(2);
    EXPECT_EQ(GetVoiceField(h1.sVal0), "H");
    EXPECT_EQ(GetVoiceField(h1.sVal1), "1");
    EXPECT_EQ(GetVoiceField(h1.sVal2), "LINE-9");
    // The waiting animation is there right after the click, before the messenger has confirmed the
    // hold.
    EXPECT_EQ(call->ShownAnimation(), "ani_wait.gif");
    Deliver("H", "1", "LINE-9");
    EXPECT_EQ(call->StatusText(), Text(5034));
    Click(call->ButtonById(1027));
    EXPECT_EQ(GetVoiceField(WaitSent(3).sVal1), "0");
    EXPECT_EQ(call->StatusText(), Text(5034));
    Deliver("H", "0", "LINE-9");
    EXPECT_EQ(call->StatusText(), Text(5033));
    EXPECT_FALSE(call->Held());

    // End: "C" a little later, the ended state, then the dial page again.
    call->EndButton()->HandleMouseDown();
    call->EndButton()->HandleMouseUp(true);
    // The three so far are one "M" and two "H".
    EXPECT_EQ(Sent().size(), 3u);  // not yet: "C" waits for its timer
    VOICE_LINK_DATA c = WaitSent(4);
    EXPECT_EQ(GetVoiceField(c.sVal0), "C");
    EXPECT_EQ(GetVoiceField(c.sVal2), "LINE-9");
    EXPECT_EQ(dlg->GetCallEndedFlag(), 1);
    EXPECT_EQ(call->StatusText(), Text(5032));
    EXPECT_FALSE(call->EndButton()->IsEnabled());
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
    ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPage() == dlg->DialPage(); }, 5000));

    // The other return pages: 2 the contacts page, any other the history.
    const std::pair<int, CVoicePage*> returns[] = {{kReturnContacts, dlg->ContactsPage()},
                                                   {kReturnHistory, dlg->HistoryPage()}};
    // Four records are behind us: "M", "H", "H" and "C". Each round adds one for dialling and one
    // for ending, so the first waits for 5 and 6, the second for 7 and 8.
    std::size_t n = 4;
    for (auto [page, expected] : returns) {
        dlg->DialNumber(page, "7001", false, false);
        WaitSent(++n);
        EXPECT_EQ(Call()->StatusText(), Text(5027));
        Deliver("E", "", "LINE-10");
        // No "A" was delivered in these rounds, so End is pressed on a call that was never
        // answered.
        Click(Call()->EndButton());
        WaitSent(++n);
        // `expected` is a structured binding, which a lambda can't capture by reference before
        // C++20; the copy in `e` gets round that.
        EXPECT_TRUE(PumpUntil([&, e = expected] { return dlg->CurrentPage() == e; }, 5000)) << page;
    }
}

// Uses the same keypad page in both modes during one call: mode 0 sends tones and offers 1029 to
// go back, mode 1 collects a transfer number and offers 1038 to send it.
TEST_F(CallWindowsTest, KeypadTonesAndTransfer) {
    dlg->DialNumber(kReturnDial, "7002", false, false);
    Deliver("A", "", "LINE-5");
    // Tone keys: added, and each one's failure shown (no engine call is active).
    Click(Call()->ButtonById(1057));
    ASSERT_TRUE(Keypad());
    EXPECT_EQ(dlg->CurrentPage(), dlg->KeypadPage());
    EXPECT_EQ(Keypad()->Mode(), 0);
    EXPECT_TRUE(Keypad()->ButtonById(1029)->IsShown());
    EXPECT_FALSE(Keypad()->ButtonById(1038)->IsShown());
    for (int id : {1003, 1004, 1005}) Click(Keypad()->ButtonById(id));
    EXPECT_EQ(Keypad()->DisplayText(), "123");
    // One box for each of the three keys: a failed tone is reported every time, yet the digit
    // stays in the display.
    ASSERT_EQ(boxes->Shown().size(), 3u);
    EXPECT_EQ(boxes->Shown()[0].text, theApp.LoadText(5024));
    EXPECT_EQ(boxes->Shown()[0].caption, theApp.LoadText(5023));
    EXPECT_TRUE(Keypad()->HandleKeyDown('3', true));  // Shift+3: "#" with its tone
    EXPECT_EQ(Keypad()->DisplayText(), "123#");
    EXPECT_EQ(boxes->Shown().size(), 4u);
    // Takes the "#" off again, leaving 123. The transfer below depends on it: with "#" kept, its
    // number would not be 123456.
    EXPECT_TRUE(Keypad()->HandleKeyDown(WXK_BACK, false));
    Save(PageShot(Keypad()), "softphone_keypad.png");
    Click(Keypad()->ButtonById(1029));
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());

    // Transfer mode: the kept keys first; while talking sVal1 "1".
    Click(Call()->ButtonById(1025));
    EXPECT_EQ(Keypad()->Mode(), 1);
    // The hint is shown although 123 is still kept from the tone mode; the record below proves
    // that it is.
    EXPECT_EQ(Keypad()->DisplayText(), Text(5020));
    EXPECT_TRUE(Keypad()->ButtonById(1039)->IsEnabled());
    for (int id : {1006, 1007, 1008}) Click(Keypad()->ButtonById(id));
    // Still four: neither the Backspace nor the three transfer digits tried to send a tone.
    EXPECT_EQ(boxes->Shown().size(), 4u);
    Click(Keypad()->ButtonById(1038));
    VOICE_LINK_DATA t = WaitSent(2);
    EXPECT_EQ(GetVoiceField(t.sVal0), "T");
    EXPECT_EQ(GetVoiceField(t.sVal1), "1");
    EXPECT_EQ(GetVoiceField(t.sVal2), "LINE-5");
    // The kept 123 followed by 456 from buttons 1006 to 1008.
    EXPECT_EQ(GetVoiceField(t.sVal4), "123456");

    // End on the keypad: back to the call window, which ends the call.
    Click(Keypad()->FindWindow(1051));
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
    EXPECT_EQ(GetVoiceField(WaitSent(3).sVal0), "C");
    // Leaving by End marks the page, so the next showing starts from a new one.
    EXPECT_TRUE(Keypad()->NeedsRebuild());
}

TEST_F(CallWindowsTest, EmptyTransferSendsNothing) {
    dlg->DialNumber(kReturnDial, "7003", false, false);
    // The dialling record must have arrived before the empty transfer is tried, or the count of
    // one below could not tell the two apart.
    WaitSent(1);
    dlg->ShowKeypadPage(1, false);
    Click(Keypad()->ButtonById(1038));
    // There is no event to wait for when nothing should be sent, so a fixed time is given for a
    // wrong record to turn up.
    PumpFor(100);
    EXPECT_EQ(Sent().size(), 1u);
    // Cancel: back to the call window; the next showing builds the page anew.
    Click(Keypad()->ButtonById(1039));
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
    dlg->ShowKeypadPage(1, true);
    // The second argument decides about Cancel: with false the button worked above, with true it
    // is disabled.
    EXPECT_FALSE(Keypad()->ButtonById(1039)->IsEnabled());
}

TEST_F(CallWindowsTest, DialPageKeysEraseAndFunctionKey) {
    dlg->ReturnToDialPage();
    CDialDlg* d = Dial();
    EXPECT_EQ(d->DisplayText(), Text(5036));
    EXPECT_TRUE(d->ButtonById(1413)->IsEnabled());
    // Keyboard: the numeric pad, Shift+8, Enter swallowed, Shift with another digit nothing.
    EXPECT_TRUE(d->HandleKeyDown(WXK_NUMPAD1, false));
    EXPECT_TRUE(d->HandleKeyDown('8', true));
    EXPECT_TRUE(d->HandleKeyDown(WXK_RETURN, false));
    EXPECT_FALSE(d->HandleKeyDown('5', true));
    EXPECT_TRUE(d->HandleKeyDown(WXK_NUMPAD_MULTIPLY, false));
    // Pad 1 gives "1", Shift+8 gives "1*", Enter and Shift+5 add nothing, and the pad's multiply
    // key gives "1**". Enter still returns true because it is handled, while Shift+5 returns
    // false.
    EXPECT_EQ(d->Number(), "1**");
    // The function key is available only while the number is empty.
    EXPECT_FALSE(d->ButtonById(1413)->IsEnabled());
    // Backspace on the keyboard, then a key clicked on the screen: it is added.
    EXPECT_TRUE(d->HandleKeyDown(WXK_BACK, false));
    // The flag is still set from the keyboard Backspace when 1007 is clicked. The click must add
    // its 5 to "1*" all the same, not erase once more.
    EXPECT_TRUE(d->BackspaceFlag());
    Click(d->ButtonById(1007));
    EXPECT_EQ(d->Number(), "1*5");
    // Erase to empty: the hint and the function key again.
    for (int i = 0; i < 3; ++i) Click(d->ButtonById(1037));
    EXPECT_EQ(d->Number(), "");
    EXPECT_EQ(d->DisplayText(), Text(5036));
    EXPECT_TRUE(d->ButtonById(1413)->IsEnabled());
    Click(d->ButtonById(1037));  // erasing nothing changes nothing
    EXPECT_EQ(d->DisplayText(), Text(5036));
    // Call with no number: no call.
    Click(d->ButtonById(1036));
    EXPECT_EQ(dlg->CurrentPage(), dlg->DialPage());
    // The function key: "P" with "13".
    Click(d->ButtonById(1413));
    // That "P" is the first record also shows that the Call button sent nothing for the empty
    // number.
    VOICE_LINK_DATA p = WaitSent(1);
    EXPECT_EQ(GetVoiceField(p.sVal0), "P");
    EXPECT_EQ(GetVoiceField(p.sVal2), "13");
    Save(PageShot(d), "softphone_dial_page.png");
    // No-send: the call window without a record.
    d->SetNumber("02-123-4567");
    d->Dial(true, true);
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
    PumpFor(100);
    // The one record is the earlier "P"; the call made here added none.
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(CallWindowsTest, TheDialPageHandsTheStoredAccountToTheAdapter) {
    RecordingAdapter none;
    Dial()->ApplyStoredAccount(none);
    // With no account stored, the adapter gets this single call and no settings.
    EXPECT_EQ(none.calls, (std::vector<std::string>{"started 0"}));

    AccountSettings v;
    v.user = "7001";
    v.id = "auth7001";
    v.password = "pw";
    v.domain = "sip.orvi.test";
    v.proxyIp = "10.0.0.5";
    v.proxyPort = "5060";
    ASSERT_TRUE(WriteAccountSettings(v));
    RecordingAdapter full;
    Dial()->ApplyStoredAccount(full);
    // The whole list is compared, so both the order and the absence of further calls count. The
    // registration and TCP entries appear although the test sets neither in v.
    EXPECT_EQ(full.calls, (std::vector<std::string>{"user 7001", "domain sip.orvi.test", "register 1",
                                                    "transport TCP", "proxy 10.0.0.5", "port 5060", "id auth7001",
                                                    "password pw", "window"}));
    EXPECT_EQ(full.window, dlg->GetTargetHandle()) << "the main window gets the call states";
}

}  // namespace
}  // namespace orvi::softphone
