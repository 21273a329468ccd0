// The main window's softphone and collaboration bridges without a display: the start
// path and its queue against a fake desk, the same against the fake softphone program on
// the real window link, click-to-call, the pop-ups' reports, and the collaboration side
// with the fake collaboration program, over the session core and its loopback peer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/windows/collab_bridge.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/softphone_bridge.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/window_link.h"
#include "shared/file_util.h"
#include "tests/messenger/core/app/core_peer.h"
#include "tests/messenger/windows/main_window_fakes.h"
#include "tests/support/hex_text.h"

namespace orvi::test {
namespace {

// The fixtures sign in as this user. It is the 3 in the expected "S/3/T0K" records, and selecting
// "3" alone for collaboration means selecting oneself.
constexpr int kOwn = 3;

// Builds one user record with fields split by \b. UserLine(5, "정우진", "010-5") starts with 5, 정우진,
// p5.jpg, 대리. Tests further down expect the 대리 and the mobile number in records, program arguments
// and packets, so a change here changes their expected values too.
std::string UserLine(int seq, const std::string& name, const std::string& mobile = "010-1") {
    return std::to_string(seq) + "\b" + name + "\bp" + std::to_string(seq) + ".jpg\b대리\b안녕\bVARTO\b" + mobile +
           "\b20\bu@x\bX\b개발팀";
}

// A file that does not exist yet reads as empty text, so tests can poll a record file before the
// fake program has written it.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing or empty file gives no lines, and a last line without a newline still counts as one.
std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The record of a "copy" line of the fake softphone.
VOICE_LINK_DATA CopyLineRecord(const std::string& line) {
    VOICE_LINK_DATA r;
    ClearVoiceRecord(r);
    // The hex text of the record is whatever follows the last space, so words before it do not
    // matter.
    const std::size_t sp = line.rfind(' ');
    const std::string bytes = UnhexText(line.substr(sp + 1));
    // Copies the smaller of the two sizes. A short record leaves the remaining fields as
    // ClearVoiceRecord set them, and a long one cannot write past r.
    std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// The records the fake softphone got, as "kind/sub-kind/number".
std::vector<std::string> CopyKinds(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    // rfind with position 0 matches only at the start of the line, so the "argv", "move" and
    // "show" lines of the same file are skipped.
    for (const auto& l : lines)
        if (l.rfind("copy ", 0) == 0) {
            VOICE_LINK_DATA r = CopyLineRecord(l);
            out.push_back(GetVoiceField(r.sVal0) + "/" + GetVoiceField(r.sVal1) + "/" + GetVoiceField(r.sVal2));
        }
    return out;
}

// The desk as the start path sees it; what it was asked, in order.
struct FakeDesk : ISoftphoneDesk {
    // With window false, Send fails, as when no softphone runs. Tests set it to true before they
    // deliver the softphone's "S", since the answer would otherwise not reach the log.
    bool window = false, program = true;
    int startResult = SE_SUCCESS, startError = 0;
    std::vector<std::string> log;
    bool WindowExists() override { return window; }
    void Show() override { log.push_back("show"); }
    void MoveTo(int x, int y) override { log.push_back("move " + std::to_string(x) + " " + std::to_string(y)); }
    // A refused send leaves no trace in the log, so an expected log without a "send" entry can
    // also mean that there was no window.
    bool Send(const VOICE_LINK_DATA& r) override {
        if (!window) return false;
        log.push_back("send " + GetVoiceField(r.sVal0) + "/" + GetVoiceField(r.sVal1) + "/" + GetVoiceField(r.sVal2));
        return true;
    }
    bool ProgramExists(const std::string&) override { return program; }
    // Joins the arguments with "|". A start without arguments is logged as "start " with the
    // trailing space, and Click2Call's as "start ORVI". The error code goes back through
    // lastError, apart from the result.
    int Start(const std::string& path, const std::vector<std::string>& args, int* lastError) override {
        std::string a;
        for (const auto& s : args) a += (a.empty() ? "" : "|") + s;
        log.push_back("start " + a);
        EXPECT_EQ(path, CSoftphoneStarter::ProgramPath());
        *lastError = startError;
        return startResult;
    }
    void Message(const WindowHandle&, const std::string& text) override { log.push_back("box " + text); }
    // No timer runs here. A test that wants the wait to end calls OnStartTimeout itself.
    void StartWaitTimer(int ms) override { log.push_back("timer " + std::to_string(ms)); }
    void StopWaitTimer() override { log.push_back("timer off"); }
};

// The pop-ups as a list of keys and numbers.
struct FakeStack : IRingPopupStack {
    struct Entry {
        std::string key, number;
    };
    std::vector<Entry> items;
    int Count() const override { return static_cast<int>(items.size()); }
    bool LiveAt(int) const override { return true; }
    std::string KeyAt(int i) const override { return items[std::size_t(i)].key; }
    // Calls are matched by number and not by key: {"S5", "7005"} answers to 7005, while a close
    // request names it as S5.
    bool IsCallFromAt(int i, const std::string& n) const override { return items[std::size_t(i)].number == n; }
    // Later entries move down by one, so an index taken before a close may name another entry
    // after it.
    void CloseAt(int i) override { items.erase(items.begin() + i); }
    void PlaceAt(int, int, bool) override {}
    void MoveToBack(int) override {}
    // A new entry has no number until ShowIncomingAt fills it from sVal2, so IsCallFromAt does not
    // match a real number before that.
    void Add(const std::string& key) override { items.push_back({key, ""}); }
    void ShowIncomingAt(int i, VOICE_LINK_DATA& r, int, const std::string&) override {
        items[std::size_t(i)].number = GetVoiceField(r.sVal2);
    }
    void ShowMissedAt(int, const std::string&) override {}
    void KeepFocus() override {}
    void PlayRing() override {}
};

// The main window as far as the bridges need it: the link inbox, WM_VOICE_RECORD,
// WM_RING_CLOSE and WM_SHARE_ROOM.
class MainTarget : public MessageTarget {
public:
    // Detaches the handle while the derived object is still whole, before its members and the
    // override of OnWindowMessage are gone.
    ~MainTarget() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        // Each message needs its receiver to be set. Without one the message is dropped, and 0 is
        // returned in every case.
        if (message == WM_COPYDATA && link) link->OnCopyData(reinterpret_cast<PCOPYDATASTRUCT>(lParam));
        else if (message == WM_VOICE_RECORD && bridge) bridge->OnVoiceRecordMessage();
        else if (message == WM_RING_CLOSE && bridge) bridge->OnRingClose();
        else if (message == WM_SHARE_ROOM && onShareRoom) onShareRoom(static_cast<std::int32_t>(wParam));
        return 0;
    }
    // Borrowed pointers that the fixture or the test sets. A test with a bridge of its own must
    // point this at it, or the softphone's records go to the fixture's bridge and its fake desk.
    CVoiceLinkEnd* link = nullptr;
    CSoftphoneBridge* bridge = nullptr;
    std::function<void(int)> onShareRoom;
};

// Puts the kind in sVal0 and the number in sVal2, the fields that the fakes read back.
VOICE_LINK_DATA FromSoftphone(const char* kind, const char* number = "") {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, kind);
    SetVoiceField(r.sVal2, number);
    return r;
}

// The block points at r and does not copy it, so the record must live until the receiver has taken
// the block.
COPYDATASTRUCT Block(const VOICE_LINK_DATA& r) {
    COPYDATASTRUCT b;
    b.dwData = kVoiceLinkCopyDataId;
    b.cbData = kVoiceLinkRecordSize;
    b.lpData = &r;
    return b;
}

struct BridgeFixture {
    // Signs in by hand: own user and token, two users in the organisation store, then a phone info
    // reply whose first field is the extension. An empty extension gives a user who may not start
    // the softphone.
    explicit BridgeFixture(const std::string& extension = "2301") {
        app().account.SetUserSeq(kOwn);
        app().account.SetToken("T0K");
        app().org.AddUserRecord(UserLine(kOwn, "나 자신", "010-3"), 0, false);
        app().org.AddUserRecord(UserLine(5, "정우진", "010-5"), 0, false);
        auto phone = Packet(CMD_LOGIN, SUB_LOGIN_PHONE_INFO, {extension, "", "", "", "", "", ""});
        app().OnLoginReply(*Received(*phone));
        // A program folder of this test's own.
        programDir = f.home.Join("prog");
        // Both the softphone and the collaboration program are looked up below this folder, so a
        // test decides with InstallProgram which of them exists.
        setenv("ORVI_PROGRAM_DIR", programDir.c_str(), 1);
        // The link, the target and the bridge form a loop: a record taken by the link is announced
        // to main as WM_VOICE_RECORD, and main hands that message to the bridge. This is why the
        // loop must run after OnCopyData before its effects can be checked.
        link.SetOwner(main.GetTargetHandle());
        main.link = &link;
        CSoftphoneBridge::Window w;
        w.handle = main.GetTargetHandle();
        // The window spans 100 to 400 at top 50 on a screen 1280 wide, which puts the softphone at
        // 401, 50.
        w.geometry = [](int* l, int* t, int* r, int* sw) { *l = 100, *t = 50, *r = 400, *sw = 1280; };
        bridge = std::make_unique<CSoftphoneBridge>(app(), desk, stack, link, w);
        main.bridge = bridge.get();
    }
    // Asks a fake softphone that may still run to close, so that the next test does not find its
    // window and take it for a running program.
    ~BridgeFixture() {
        PostLinkClose(kSoftphoneWindowClass, kSoftphoneWindowTitle);
        unsetenv("ORVI_PROGRAM_DIR");
    }
    TestCore& app() { return *f.app; }
    // The softphone's record arriving over the link, then its message handled.
    void FromPhone(const VOICE_LINK_DATA& r) {
        // A failed assertion leaves only this method and the test goes on, so a refused record
        // shows up again in the checks that follow.
        COPYDATASTRUCT b = Block(r);
        ASSERT_TRUE(link.OnCopyData(&b));
        f.ui->RunFor(20);
    }
    // Ends each text with "|", so empty texts stay visible: "M|O|1234567|2301||" is five texts,
    // the last of them empty. Packets are kept in the order in which the peer saw them.
    std::vector<std::string> VoiceLinkPackets() {
        std::vector<std::string> out;
        for (const auto& p : f.peer.Seen())
            if (p.command == CMD_VOICE && p.sub == SUB_VOICE_LINK) {
                std::string s;
                for (const auto& t : p.texts) s += t + "|";
                out.push_back(s);
            }
        return out;
    }
    // The fake softphone as the program, sending its "S" after startMs; its record file.
    std::string UseFakeSoftphone(const char* startMs) {
        InstallProgram(kSoftphoneFolder, kSoftphoneProgram, ORVI_FAKE_SOFTPHONE);
        const std::string rec = f.home.Join("softphone.txt");
        // The program inherits the environment when it starts, so these variables must be set
        // before the bridge starts it. A startMs of "-1" is used for a softphone that sends no
        // "S".
        setenv("ORVI_FAKE_SOFTPHONE_RECORD", rec.c_str(), 1);
        setenv("ORVI_FAKE_SOFTPHONE_START_MS", startMs, 1);
        return rec;
    }
    // <program folder>/<folder>/<name> as a link to a test program.
    void InstallProgram(const char* folder, const char* name, const char* target) {
        const std::string dir = PathJoin(programDir, folder);
        ASSERT_TRUE(orvi::MakeDirs(dir));
        // symlink fails when the name already exists, so a program can be installed once per
        // fixture unless it is unlinked first.
        ASSERT_EQ(symlink(target, PathJoin(dir, name).c_str()), 0);
    }

    // The order of these members matters. programDir is made from f.home, so f comes first, and
    // the bridge comes last because it works with the desk, stack and link and must be destroyed
    // before them.
    CoreFixture f;
    std::string programDir;
    MainTarget main;
    CVoiceLinkEnd link;
    FakeDesk desk;
    FakeStack stack;
    std::unique_ptr<CSoftphoneBridge> bridge;
};

// The cases lie on both sides of the switch. On a width of 1280 a right edge of 957 still gives x
// = 958, one past the window. With 958 the place moves to the left side at 577, which is 323 less
// than the window's left edge of 900. The top is passed through unchanged.
TEST(SoftphonePlace, RightOfTheWindowWhenThereIsRoomElseLeft) {
    struct Case {
        int left, top, right, width, x, y;
    } cases[] = {{100, 50, 400, 1280, 401, 50}, {900, 10, 957, 1280, 958, 10}, {900, 10, 958, 1280, 577, 10},
                 {1000, 0, 1270, 1280, 677, 0}};
    for (const Case& c : cases) {
        const SoftphonePlace p = PlaceSoftphoneBeside(c.left, c.top, c.right, c.width);
        EXPECT_EQ(p.x, c.x) << c.right;
        EXPECT_EQ(p.y, c.y);
    }
}

// Each block has a fixture of its own, so every log starts empty and holds the whole effect of one
// start.
TEST(SoftphoneStart, RunningShowsOnlyAndTheChecksComeBeforeAnyStart) {
    {
        BridgeFixture m;
        m.desk.window = true;
        EXPECT_TRUE(m.bridge->StartSoftphoneResult());
        EXPECT_EQ(m.desk.log, std::vector<std::string>{"show"});
    }
    {
        BridgeFixture m("");
        // The login reply carried an empty extension, so a message is shown, and neither a start
        // nor a wait timer follows.
        EXPECT_FALSE(m.bridge->StartSoftphoneResult());
        EXPECT_EQ(m.desk.log, std::vector<std::string>{std::string("box ") + kNoExtensionText});
    }
    {
        BridgeFixture m;
        m.app().account.SetUserSeq(99);  // not in the organisation store: silently nothing
        EXPECT_FALSE(m.bridge->StartSoftphoneResult());
        EXPECT_TRUE(m.desk.log.empty());
    }
    {
        BridgeFixture m;
        m.desk.program = false;
        EXPECT_FALSE(m.bridge->StartSoftphoneResult());
        EXPECT_EQ(m.desk.log, std::vector<std::string>{std::string("box ") + kSoftphoneMissingText});
    }
    {
        BridgeFixture m;
        // The result says that the start failed, while the text shown comes from lastError. No
        // timer entry follows, so a failed start does not begin a wait.
        m.desk.startResult = SE_ERR_ACCESSDENIED;
        m.desk.startError = ERROR_ACCESS_DENIED;
        EXPECT_FALSE(m.bridge->StartSoftphoneResult());
        EXPECT_EQ(m.desk.log,
                  (std::vector<std::string>{"start ", "box " + GetRunErrorText(ERROR_ACCESS_DENIED)}));
    }
}

TEST(SoftphoneStart, RecordsWaitForTheFirstStartRecordThenFollowThePlacementInOrder) {
    BridgeFixture m;
    EXPECT_TRUE(m.bridge->StartSoftphoneResult());
    // The empty argument list gives "start ", and the wait for the softphone's "S" begins right
    // after the start.
    EXPECT_EQ(m.desk.log, (std::vector<std::string>{"start ", "timer 10000"}));
    // Meanwhile: a dial request, a call event, a pop-up's record; a second start spawns nothing.
    auto dial = Packet(CMD_VOICE, SUB_VOICE_DIAL, {"D", "1", "7001", "2301"});
    m.bridge->RelayDialRequest(*Received(*dial));
    // The fields are read in order, so the two integers must stay between the fourth and the fifth
    // text. The first three texts, "A", "" and "7002", become the later "send A//7002".
    CNvPacket ev(CMD_VOICE, SUB_VOICE_EVENT);
    for (const char* s : {"A", "", "7002", ""}) ev.AddString(s);
    ev.AddInt(-1);
    ev.AddInt(-1);
    ev.AddString("7002");
    ev.AddString("");
    m.bridge->RelayVoiceEvent(*Received(ev));
    m.bridge->Send(MakeVoiceRecord(kVoiceLinkFromMessenger, "T"));
    m.bridge->StartSoftphone();
    // All three records wait in the queue, and the log still has its two entries, so the second
    // StartSoftphone was absorbed by the running wait.
    EXPECT_EQ(m.bridge->Starter().Queued(), 3u);
    EXPECT_EQ(m.desk.log.size(), 2u);

    // The softphone's "S": the answer first, then the place, then what waited.
    m.desk.window = true;
    m.FromPhone(FromSoftphone("S"));
    // The answer carries the user's number and token. Then the timer stops, the window goes to
    // 401, 50 (right edge 400 plus one), and the queue empties in the order in which it was
    // filled: D, A, T.
    EXPECT_EQ(m.desk.log, (std::vector<std::string>{"start ", "timer 10000", "send S/3/T0K", "timer off",
                                                    "move 401 50", "send D/1/7001", "send A//7002", "send T//"}));
    EXPECT_FALSE(m.bridge->Starter().Waiting());
}

TEST(SoftphoneStart, WithoutAStartRecordInTimeWhatWaitedIsDropped) {
    BridgeFixture m;
    m.bridge->StartSoftphone();
    m.bridge->Send(MakeVoiceRecord(kVoiceLinkFromMessenger, "T"));
    m.bridge->Starter().OnStartTimeout();  // what the wait timer does
    EXPECT_EQ(m.bridge->Starter().Queued(), 0u);
    m.desk.window = true;
    m.FromPhone(FromSoftphone("S"));  // a late softphone gets its answer only
    // The wait is already over, so this "S" brings no "timer off" and no move, and the dropped "T"
    // does not come back.
    EXPECT_EQ(m.desk.log, (std::vector<std::string>{"start ", "timer 10000", "send S/3/T0K"}));
}

TEST(Click2Call, TheServerLearnsFirstThenTheSoftphoneStartsAndDials) {
    BridgeFixture m;
    m.desk.window = true;  // started every time, also when it runs
    m.bridge->Click2Call(5, "정우진", "1234567");
    m.bridge->Click2Call(5, "정우진", "7001");
    // Packets reach the peer through the event loop, so the test pumps until both have arrived.
    // The desk's log needs no waiting, since the fake desk is called directly.
    ASSERT_TRUE(m.f.Pump([&] { return m.VoiceLinkPackets().size() == 2; }));
    // The server gets "O" for 1234567 and "I" for 7001. The softphone's record is "M/2" with the
    // number in both cases.
    EXPECT_EQ(m.VoiceLinkPackets(), (std::vector<std::string>{"M|O|1234567|2301||", "M|I|7001|2301||"}));
    EXPECT_EQ(m.desk.log, (std::vector<std::string>{"start ORVI", "send M/2/1234567", "start ORVI", "send M/2/7001"}));

    // A missing program: the server has heard of the call, the softphone gets nothing.
    m.desk.log.clear();
    // The window still exists, yet the missing program alone stops the call on the softphone's
    // side.
    m.desk.program = false;
    m.bridge->Click2Call(5, "정우진", "7002");
    ASSERT_TRUE(m.f.Pump([&] { return m.VoiceLinkPackets().size() == 3; }));
    EXPECT_EQ(m.desk.log, std::vector<std::string>{std::string("box ") + kSoftphoneMissingText});
}

TEST(RingReports, ForwardAndCloseRequestsEachKeepTheirOwnKeyBesideASoftphoneRecord) {
    BridgeFixture m;
    // Three pop-ups: two whose key differs from their number, and one whose key is the number
    // itself. Closing by key and closing by number can thus be told apart.
    m.stack.items = {{"S5", "7005"}, {"S6", "7006"}, {"7007", "7007"}};
    VOICE_LINK_DATA answer = MakeVoiceRecord(kVoiceLinkFromMessenger, "A");
    SetVoiceField(answer.sVal2, "7005");
    m.bridge->OnRingAction(kRingActionForward, answer);
    // Two close requests and a softphone record arrive before any is handled.
    VOICE_LINK_DATA close = MakeVoiceRecord(kVoiceLinkFromMessenger, "S5");
    m.bridge->OnRingAction(kRingActionClose, close);
    COPYDATASTRUCT b;
    VOICE_LINK_DATA fromPhone = FromSoftphone("C", "7007");
    b = Block(fromPhone);
    ASSERT_TRUE(m.link.OnCopyData(&b));
    SetVoiceField(close.sVal0, "S6");
    m.bridge->OnRingAction(kRingActionClose, close);
    // The bridge keeps the waiting keys itself. If they travelled in the link's single record, S5
    // would be overwritten by the softphone's "C" and then by S6, and a pop-up would stay open.
    EXPECT_EQ(m.bridge->RingClosesWaiting(), 2u);
    m.f.ui->RunFor(50);
    // S5 and S6 went by their keys, and 7007 by the number in the softphone's "C".
    EXPECT_TRUE(m.stack.items.empty());
    ASSERT_TRUE(m.f.Pump([&] { return m.VoiceLinkPackets().size() == 2; }));
    // The forwarded "A" and the softphone's "C" are reported to the server. The two close requests
    // produce no packet.
    EXPECT_EQ(m.VoiceLinkPackets(), (std::vector<std::string>{"A||7005|2301||", "C||7007|2301||"}));
    EXPECT_EQ(GetVoiceField(m.link.Record().sVal0), "C");  // the last record arrived last
}

// ---- against the fake softphone on the real link ----

TEST(SoftphoneProgram, ColdStartAnswersThePlacesAndDialsAfterItsStartRecord) {
    BridgeFixture m;
    // A delay of one second keeps the "S" away until after the click below, so the dial record
    // really has to wait.
    const std::string rec = m.UseFakeSoftphone("1000");
    WindowLinkEndpoint endpoint;
    // The fake softphone is a separate process and finds the main window by this class and title.
    // What it sends then arrives at main's handle.
    ASSERT_TRUE(endpoint.Register(kMessengerWindowClass, kMessengerWindowTitle, m.main.GetTargetHandle()));
    CDesktopSoftphoneDesk desk;
    int timers = 0;
    // The timer is counted and not started, so the wait cannot run out on a slow machine. A wait
    // of another length would leave the count at 0.
    desk.startTimer = [&](int ms) { timers += ms == kSoftphoneStartWaitMs; };
    CSoftphoneBridge::Window w;
    w.handle = m.main.GetTargetHandle();
    // A right edge of 1200 leaves too little room on 1280, so the place is left of the window: 900
    // - 323 = 577, the "move 577 20" expected below.
    w.geometry = [](int* l, int* t, int* r, int* sw) { *l = 900, *t = 20, *r = 1200, *sw = 1280; };
    CSoftphoneBridge bridge(m.app(), desk, m.stack, m.link, w);
    // The fixture's own bridge uses the fake desk, so main must hand the records to this one
    // instead.
    m.main.bridge = &bridge;

    EXPECT_TRUE(bridge.StartSoftphoneResult());  // returns at once; the program comes later
    bridge.Click2Call(5, "정우진", "1234567");
    // Still 1 after the click: Click2Call joined the wait that was running and did not begin
    // another.
    EXPECT_EQ(timers, 1);
    // Waits for two records, the answer and the dial. On a timeout the failure prints what the
    // program had written so far.
    ASSERT_TRUE(m.f.Pump([&] { return CopyKinds(Lines(rec)).size() == 2; }, 15000)) << ReadText(rec);
    const auto lines = Lines(rec);
    EXPECT_EQ(lines[0], "argv 0 ");
    EXPECT_EQ(CopyKinds(lines), (std::vector<std::string>{"S/3/T0K", "M/2/1234567"}));
    // Only the presence of the move is checked here. Its order against the records is covered by
    // the test with the fake desk.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "move 577 20"), lines.end());
    // The dial record names the user.
    for (const auto& l : lines)
        if (l.rfind("copy ", 0) == 0 && GetVoiceField(CopyLineRecord(l).sVal0) == "M") {
            const VOICE_LINK_DATA r = CopyLineRecord(l);
            EXPECT_EQ(GetVoiceField(r.name), "정우진");
            EXPECT_EQ(GetVoiceField(r.position), "대리");
            EXPECT_EQ(GetVoiceField(r.sVal3), "2301");
        }
    ASSERT_TRUE(m.f.Pump([&] { return m.VoiceLinkPackets().size() == 1; }));
    EXPECT_EQ(m.VoiceLinkPackets()[0], "M|O|1234567|2301||");

    // Running: shown, not started again.
    EXPECT_TRUE(bridge.StartSoftphoneResult());
    ASSERT_TRUE(m.f.Pump([&] { return Lines(rec).back() == "show"; }, 5000)) << ReadText(rec);
    int starts = 0;
    for (const auto& l : Lines(rec)) starts += l.rfind("argv ", 0) == 0;
    // The program writes an "argv" line when it starts, so a single one proves that the click and
    // the second StartSoftphoneResult both used the running process.
    EXPECT_EQ(starts, 1);
    PostLinkClose(kSoftphoneWindowClass, kSoftphoneWindowTitle);
    // Waits until the window is really gone, because closing is only a posted request.
    ASSERT_TRUE(m.f.Pump([&] { return !FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle); }, 5000));
}

TEST(SoftphoneProgram, ASoftphoneThatNeverAnswersGetsNothingOfWhatWaited) {
    BridgeFixture m;
    const std::string rec = m.UseFakeSoftphone("-1");
    CDesktopSoftphoneDesk desk;
    CSoftphoneBridge::Window w;
    w.handle = m.main.GetTargetHandle();
    // No geometry is given: placing follows the "S", and this softphone does not send one.
    CSoftphoneBridge bridge(m.app(), desk, m.stack, m.link, w);
    EXPECT_TRUE(bridge.StartSoftphoneResult());
    bridge.Click2Call(5, "정우진", "1234567");
    // The window must exist before the direct send below, which would otherwise have no receiver.
    ASSERT_TRUE(m.f.Pump([&] { return FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle); }, 10000));
    bridge.Starter().OnStartTimeout();  // the wait's end
    bridge.Send(MakeVoiceRecord(kVoiceLinkFromMessenger, "T"));  // now sent directly
    ASSERT_TRUE(m.f.Pump([&] { return CopyKinds(Lines(rec)).size() >= 1; }, 15000)) << ReadText(rec);
    // The "T" sent after the timeout arrives alone, so the dial record was dropped and not merely
    // delayed.
    EXPECT_EQ(CopyKinds(Lines(rec)), std::vector<std::string>{"T//"}) << ReadText(rec);
}

// ---- collaboration ----

struct CollabFixture : BridgeFixture {
    CollabFixture() {
        record = f.home.Join("share.txt");
        setenv("ORVI_FAKE_SHARE_RECORD", record.c_str(), 1);
        // Started programs inherit the environment, so a room left over from another test would
        // make the fake program report it.
        unsetenv("ORVI_FAKE_SHARE_ROOM");
        desk.owner = main.GetTargetHandle();
        desk.showMainWindow = [this] { ++shows; };
        // The source of the last program argument is fixed, so a start can be compared as a whole:
        // 0x1234 appears as 4660.
        collab = std::make_unique<CCollabBridge>(app(), desk, [] { return 0x1234u; });
    }
    void Install() { InstallProgram(kShareProgramFolder, kShareProgram, ORVI_FAKE_ORVISHARE); }
    // The program's starts so far (each "<n> <args>"), once each has been written.
    std::vector<std::string> Starts(std::size_t n) {
        // The result of the wait is not checked. After five seconds the lines are returned as they
        // are, and the caller's comparison fails. More than n lines are returned too, so an extra
        // start becomes visible.
        f.Pump([&] { return Lines(record).size() >= n; }, 5000);
        return Lines(record);
    }
    // actingUser is the sender that the bridge checks against. A zero intField adds no field at
    // all, so plain requests carry texts alone and answers add the asking user's number.
    void Deliver(std::uint16_t sub, const std::vector<std::string>& texts, int actingUser, int intField = 0) {
        CNvPacket p(CMD_SERVICE, sub);
        for (const auto& t : texts) p.AddString(t);
        if (intField) p.AddInt(intField);
        p.SetActingUser(actingUser);
        collab->OnServicePacket(*Received(p));
    }
    // Takes each packet of the command whatever its sub-code, in the order of arrival, so the
    // tests can index requests and answers together.
    std::vector<SeenPacket> Sent(std::uint16_t cmd) {
        std::vector<SeenPacket> out;
        for (const auto& p : f.peer.Seen())
            if (p.command == cmd) out.push_back(p);
        return out;
    }
    std::string record;
    // Hides the softphone desk of the base. The base's bridge keeps using that one.
    CDesktopCollabDesk desk;
    int shows = 0;
    // Declared last so that it is destroyed before the desk it works with.
    std::unique_ptr<CCollabBridge> collab;
};

// The sender's card: number, name, picture and position. The position 과장 differs from the 대리 in
// the organisation store, so the question's text shows that it was taken from the card.
const std::string kCard5 = "5\b정우진\bp5.jpg\b과장";

TEST(Collaboration, SelectionRefusesOneselfAndStartsModeOneWithFiveSeparateArguments) {
    CollabFixture m;
    m.Install();
    m.collab->OnShareSelection("");
    m.collab->OnShareSelection("3");
    EXPECT_EQ(m.f.boxes->Texts(), (std::vector<std::string>{"협업 대상을 선택해주세요", "자신과 협업할 수 없습니다"}));
    // One's own number is refused when it stands alone. Together with another user it is accepted,
    // and ShareIds keeps the selection as given.
    m.collab->OnShareSelection("3,5");
    EXPECT_EQ(m.collab->ShareIds(), "3,5");
    // Five arguments: room 0, name, position, mode 1 and 4660. The name contains a space and still
    // arrives as one argument.
    EXPECT_EQ(m.Starts(1), std::vector<std::string>{"5 0|나 자신|대리|1|4660"});
    // Not a decimal room: nothing starts.
    EXPECT_FALSE(m.collab->StartCollaboration("7 --x", 2));
    EXPECT_FALSE(m.collab->StartCollaboration("", 2));
    // Without the program.
    unlink(PathJoin(PathJoin(m.programDir, kShareProgramFolder), kShareProgram).c_str());
    EXPECT_FALSE(m.collab->StartCollaboration("0", 1));
    EXPECT_EQ(m.f.boxes->Texts().back(), "협업 실행파일이 존재하지 않습니다");
    // Still the one line from the accepted selection, so none of the refused starts ran the
    // program.
    EXPECT_EQ(Lines(m.record).size(), 1u);
}

TEST(Collaboration, TheProgramsRoomReportReachesTheMainWindowAndGoesOutAsTheGroupRequest) {
    CollabFixture m;
    m.Install();
    CRecordingPageBridge page;
    FakeHost host;
    FakeChatFactory chats;
    FakeServices svc;
    MainWindowServices s = svc.Services(&chats);
    s.collab = m.collab.get();
    CMainWindowLogic logic(m.app(), page, host, s, [] { return std::make_unique<FakeActivity>(); });
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register(kMessengerWindowClass, kMessengerWindowTitle, m.main.GetTargetHandle()));
    endpoint.AcceptPostedMessages({WM_SHARE_ROOM});
    std::vector<int> rooms;
    // The room is noted and then handled within the same message, so once Pump sees the count, the
    // message box or the packets of OnShareRoom are already under way.
    m.main.onShareRoom = [&](int room) {
        rooms.push_back(room);
        logic.OnShareRoom(room);
    };
    // Other numbers are refused at the link.
    EXPECT_FALSE(PostLinkMessage(kMessengerWindowClass, kMessengerWindowTitle, WM_VOICE_RECORD, 1));

    setenv("ORVI_FAKE_SHARE_ROOM", "0", 1);
    m.collab->OnShareSelection("3,5");
    ASSERT_TRUE(m.f.Pump([&] { return rooms.size() == 1; }));
    // Room 0 is reported as a wrong number. It sends nothing, as the packet list below shows.
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"협업 공유방 번호가 잘못전달되었습니다"});
    setenv("ORVI_FAKE_SHARE_ROOM", "77", 1);
    m.collab->OnShareSelection("3,5");
    ASSERT_TRUE(m.f.Pump([&] { return rooms.size() == 2; }));
    ASSERT_GE(m.f.peer.WaitFor(CMD_SERVICE, SUB_SERVICE_SHARE), 0);
    const auto seen = m.f.peer.Seen();
    std::vector<std::uint32_t> words;
    for (const auto& p : seen)
        if (p.command == CMD_VOICE || p.command == CMD_SERVICE) words.push_back(MakeCommandWord(p.command, p.sub));
    // One group packet and then one share request, both for room 77. An additional packet for room
    // 0 would make the list longer.
    EXPECT_EQ(words, (std::vector<std::uint32_t>{MakeCommandWord(CMD_VOICE, SUB_VOICE_GROUP),
                                                 MakeCommandWord(CMD_SERVICE, SUB_SERVICE_SHARE)}));
    const auto share = m.Sent(CMD_SERVICE)[0];
    EXPECT_EQ(std::vector<std::string>(share.texts.begin(), share.texts.begin() + 3),
              (std::vector<std::string>{"77", "GS", "Q"}));
    EXPECT_EQ(share.ints.back(), 5);
    unsetenv("ORVI_FAKE_SHARE_ROOM");
}

TEST(Collaboration, RequestsFromOthersAreAskedAnsweredAndJoinedOnlyAfterAYes) {
    CollabFixture m;
    m.Install();
    // A group request answered No: nothing sent, nothing started.
    m.f.boxes->Answer(IDNO);
    m.Deliver(SUB_SERVICE_SHARE, {"41", "GS", "Q", kCard5}, 5);
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"정우진 과장(님)으로 부터 협업 요청이 왔습니다\n협업툴을 실행하시겠습니까?"});
    EXPECT_EQ(m.shows, 1);
    // Malformed: a short card, another kind.
    m.Deliver(SUB_SERVICE_SHARE, {"41", "GS", "Q", "5\b정우진"}, 5);
    m.Deliver(SUB_SERVICE_SHARE, {"41", "X", "Q", kCard5}, 5);
    // An unasked join and an unasked answer: nothing.
    m.Deliver(SUB_SERVICE_SHARE, {"42", "S", "E", kCard5}, 5);
    m.Deliver(SUB_SERVICE_SHARE_ANSWER, {"42", "S", "Q", "Y"}, 5, kOwn);
    // Still the one box from the first request, so the malformed, unasked and unknown packets were
    // all dropped without a question.
    EXPECT_EQ(m.f.boxes->Count(), 1u);

    // A one-to-one request answered Yes: the answer goes back, the join starts mode 2 once.
    m.f.boxes->Answer(IDYES);
    m.Deliver(SUB_SERVICE_SHARE, {"43", "S", "Q", kCard5}, 5);
    ASSERT_GE(m.f.peer.WaitFor(CMD_SERVICE, SUB_SERVICE_SHARE_ANSWER), 0);
    auto answer = m.Sent(CMD_SERVICE)[0];
    EXPECT_EQ(std::vector<std::string>(answer.texts.begin(), answer.texts.begin() + 4),
              (std::vector<std::string>{"43", "S", "Q", "Y"}));
    // ints is indexed by the field's place in the packet, so entry 4 is the field after the four
    // texts: the user who asked.
    EXPECT_EQ(answer.ints[4], 5);
    m.Deliver(SUB_SERVICE_SHARE, {"43", "S", "E", kCard5}, 6);  // another user's join
    m.Deliver(SUB_SERVICE_SHARE, {"43", "S", "E", kCard5}, 5);
    m.Deliver(SUB_SERVICE_SHARE, {"43", "S", "E", kCard5}, 5);
    // Of the three joins one starts the program. The one from user 6 does not match the accepted
    // request, and the repeated one from user 5 finds it already used up.
    EXPECT_EQ(m.Starts(1), std::vector<std::string>{"5 43|나 자신|대리|2|4660"});
    // A group request answered Yes starts at once.
    m.f.boxes->Answer(IDYES);
    m.Deliver(SUB_SERVICE_SHARE, {"44", "GS", "Q", kCard5}, 5);
    EXPECT_EQ(m.Starts(2).back(), "5 44|나 자신|대리|2|4660");
    // The group request was accepted without an answer packet, so the count stays at the
    // one-to-one answer.
    EXPECT_EQ(m.Sent(CMD_SERVICE).size(), 1u);

    // Without the program: answered "E" without a question.
    unlink(PathJoin(PathJoin(m.programDir, kShareProgramFolder), kShareProgram).c_str());
    const std::size_t boxes = m.f.boxes->Count();
    m.Deliver(SUB_SERVICE_SHARE, {"45", "S", "Q", kCard5}, 5);
    // Waits up to five seconds for the second answer, since the first "Y" is already in the peer's
    // list.
    ASSERT_GE(m.f.peer.WaitFor(CMD_SERVICE, SUB_SERVICE_SHARE_ANSWER, 5000, 2), 0);
    answer = m.Sent(CMD_SERVICE)[1];
    EXPECT_EQ(answer.texts[3], "E");
    EXPECT_EQ(m.f.boxes->Count(), boxes);
}

TEST(Collaboration, AnswersToOwnOneToOneRequests) {
    CollabFixture m;
    ASSERT_TRUE(m.collab->SendOneToOneRequest("51", 5));
    ASSERT_GE(m.f.peer.WaitFor(CMD_SERVICE, SUB_SERVICE_SHARE), 0);
    // The answer names the right room but comes from user 6, while user 5 was asked. Acting on it
    // would show up as additional packets in the order checked below.
    m.Deliver(SUB_SERVICE_SHARE_ANSWER, {"51", "S", "Q", "Y"}, 6, kOwn);  // not the one asked
    m.Deliver(SUB_SERVICE_SHARE_ANSWER, {"51", "S", "Q", "Y"}, 5, kOwn);
    ASSERT_GE(m.f.peer.WaitFor(CMD_SERVICE, SUB_SERVICE_SHARE, 5000, 2), 0);
    std::vector<std::string> order;
    for (const auto& p : m.f.peer.Seen())
        if (p.command == CMD_VOICE || p.command == CMD_SERVICE)
            order.push_back(std::to_string(p.command) + "/" + std::to_string(p.sub) + " " + p.texts[0] + " " +
                            (p.texts.size() > 2 ? p.texts[1] + " " + p.texts[2] : p.texts[1]));
    // A "Y" first sends the voice request with both mobile numbers, own one first, and then the
    // join marked "E". Just one of each shows that the answer from user 6 had no effect.
    EXPECT_EQ(order, (std::vector<std::string>{"92/4 51 S Q", "50/1 010-3 010-5", "92/4 51 S E"}));
    const auto join = m.Sent(CMD_SERVICE)[1];
    EXPECT_EQ(join.ints.size(), 5u);  // four texts and the answerer alone
    EXPECT_EQ(join.ints[4], 5);
    // A second answer to the same request is not acted on.
    m.Deliver(SUB_SERVICE_SHARE_ANSWER, {"51", "S", "Q", "N"}, 5, kOwn);
    // A refusal normally opens a box. None appears here because the "Y" has already settled
    // request 51.
    EXPECT_EQ(m.f.boxes->Count(), 0u);

    struct Case {
        const char* answer;
        const char* text;
    } cases[] = {{"N", "상대방이 요청을 거절하였습니다"},
                 {"E", "상대방이 해당 모듈 설치가 되어있지 않습니다"},
                 {"Z", "알수없는 응답코드 입니다(Z)"}};
    int room = 60;
    for (const Case& c : cases) {
        // Each case takes a new room, 60 to 62, because an answered request is not acted on again.
        const std::string r = std::to_string(room++);
        ASSERT_TRUE(m.collab->SendOneToOneRequest(r, 5));
        m.Deliver(SUB_SERVICE_SHARE_ANSWER, {r, "S", "Q", c.answer}, 5, kOwn);
        EXPECT_EQ(m.f.boxes->Texts().back(), c.text);
    }
    // The one voice request belongs to room 51. Neither a refusal nor an unknown code leads to a
    // call.
    EXPECT_EQ(m.f.peer.Count(CMD_VOICE, SUB_VOICE_REQUEST), 1);
}

}  // namespace
}  // namespace orvi::test
