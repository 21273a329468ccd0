// The main window's behaviour without a display: page commands, the page start and
// pushes, server events, rooms, menus, the hit test and the timers, against the session
// core connected to a loopback peer (the packet sink), the recording page bridge and
// fakes of the window and its collaborators.

#include <gtest/gtest.h>

#include <chrono>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/stores/status_table.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/window_registry.h"
#include "tests/messenger/core/app/core_peer.h"
#include "tests/messenger/windows/main_window_fakes.h"

namespace orvi::test {
namespace {

// The signed-in user's number; it is also the 3 that ends the member lists in the room tests, as
// in "5,5,7,3".
constexpr int kOwn = 3;

// Builds a user record of eleven fields split by the backspace character. UserLine(5, "정우진") gives
// 5, the name, p5.jpg, 대리, 안녕, VARTO, 010-1, 20, u5@x, X, 개발팀. Mind that the parameters take the
// extension before the mobile number while the record has the mobile number first.
std::string UserLine(int seq, const std::string& name, const std::string& ext = "20", const std::string& mobile = "010-1",
                     const std::string& comp = "VARTO", const std::string& dept = "개발팀") {
    return std::to_string(seq) + "\b" + name + "\bp" + std::to_string(seq) + ".jpg\b대리\b안녕\b" + comp + "\b" +
           mobile + "\b" + ext + "\bu" + std::to_string(seq) + "@x\bX\b" + dept;
}

// The common starting point: a signed-in user 3, two buddies 5 and 6, and user 7, who is in the
// directory but no buddy. Tests use 7 where a stranger or a user still to be invited is needed.
struct MainFixture {
    explicit MainFixture(bool connect = true) : f(connect) {
        app().account.SetUserSeq(kOwn);
        app().account.SetToken("T0K");
        app().account.SetCompanyCode("VARTO");
        app().account.SetDeptSeq(10);
        app().companies.AddRecord("VARTO\b바르토\bY");
        app().org.AddUserRecord(UserLine(kOwn, "나자신", "1234567"), 0, false);
        app().org.AddUserRecord(UserLine(5, "정우진"), 0, false);
        app().org.AddUserRecord(UserLine(6, "강하은"), 0, false);
        app().org.AddUserRecord(UserLine(7, "박서준"), 0, false);
        app().buddies.AddRecord("5\bN\bY");
        app().buddies.AddRecord("6\bY\bY");
        MakeLogic(true);
    }
    // The logic was built on the page, the host and the services, so it ends while they still
    // exist.
    ~MainFixture() { logic.reset(); }
    // Replaces the logic over the same page and host, whose records are kept. The old one is
    // destroyed first, so two never work on one host. Whether the activity source can start is
    // fixed here, so a test that wants the other answer has to call this again.
    void MakeLogic(bool activityStarts) {
        logic.reset();
        auto act = activity;
        // The logic makes its own activity source through this function. Each one gets the
        // fixture's shared flag and counter, so they still work from the test after the source or
        // the whole logic has been replaced.
        logic = std::make_unique<CMainWindowLogic>(app(), page, host, svc.Services(&chats), [act, activityStarts] {
            auto a = std::make_unique<FakeActivity>(activityStarts);
            a->input = act->input;
            a->stops = act->stops;
            return a;
        });
    }
    TestCore& app() { return *f.app; }
    // Hands a received copy of the packet to the logic.
    void Deliver(CNvPacket& built) {
        auto r = Received(built);
        logic->OnServerPacket(*r);
    }
    void Deliver(std::unique_ptr<CNvPacket> built) { Deliver(*built); }
    int Sent(std::uint16_t cmd, std::uint16_t sub) { return f.peer.Count(cmd, sub); }
    // The peer counts from the start of the fixture, so n is the total so far and not the number
    // of new packets. Packets travel over a socket; a count read without waiting can be too low.
    bool WaitSent(std::uint16_t cmd, std::uint16_t sub, int n) {
        return f.Pump([&] { return Sent(cmd, sub) >= n; }, 5000);
    }
    // The members are added apart from the record: the member count in the text does not fill the
    // list, and lookups by members need the ids given here.
    std::shared_ptr<CRoomObj> AddRoom(const std::string& line, std::vector<int> members, bool isNew = false) {
        auto room = app().rooms.AddRoomRecord(line, isNew);
        for (int m : members) room->AddMember(m);
        return room;
    }

    CoreFixture f;
    CRecordingPageBridge page;
    FakeHost host;
    FakeChatFactory chats;
    FakeServices svc;
    std::shared_ptr<FakeActivity> activity = std::make_shared<FakeActivity>();
    std::unique_ptr<CMainWindowLogic> logic;
};

// ---- page commands ----

TEST(MainPageCommands, DispatcherMatchesExactlyAndNeedsItsArguments) {
    // The table pairs commands that must act with near misses that must be ignored without an
    // error: wrong case, a missing argument, another letter, no arguments at all. " 5abc" still
    // counts as a user number, because leading blanks and trailing letters do not spoil it.
    MainFixture m;
    struct Case {
        CStringArray args;
        int profileCalls, closes;
    };
    const Case cases[] = {
        {{"openProfileDiv", "5", "P"}, 1, 0},
        {{"openprofilediv", "5", "P"}, 0, 0},  // letter case
        {{"openProfileDiv", "5"}, 0, 0},       // too few arguments
        {{"openProfileDiv", " 5abc", "P"}, 1, 0},
        {{"openProfileDiv", "5", "B"}, 0, 0},  // only "P" draws
        {{"KeyEvent", "VK_ESCAPE", "0"}, 0, 1},
        {{"KeyEvent", "VK_ESCAPE", "1"}, 0, 0},
        {{"KeyEvent", "VK_ESCAPE"}, 0, 0},
        {{"CreateRoomD", "10"}, 0, 0},
        {{"CreateRoomG", "1"}, 0, 0},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        // The page record and the close count start fresh for each row, so a call left over from
        // one row cannot satisfy the next.
        m.page.Clear();
        m.host.closed = 0;
        m.logic->OnPageCommand(c.args);
        EXPECT_EQ(m.page.CallsOf("ProfileDivWithAppValue").size(), std::size_t(c.profileCalls))
            << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(m.host.closed, c.closes);
        // A room command without its full arguments must neither touch the page nor create a chat
        // window.
        if (c.args.size() > 0 && (c.args[0] == "CreateRoomD" || c.args[0] == "CreateRoomG"))
            EXPECT_TRUE(m.page.calls.empty() && m.chats.made.empty());
    }
    EXPECT_EQ(m.page.CallsOf("ProfileDivWithAppValue").size(), 0u);
    m.logic->OnPageCommand({"openProfileDiv", "5", "P"});
    EXPECT_EQ(m.page.CallsOf("ProfileDivWithAppValue")[0].args, (std::vector<std::string>{"5", "P", "1"}));
    // Without the controller window nothing runs.
    SetControllerWindow(WindowHandle());
    // The same command worked two lines of calls earlier, so an empty record here is due to the
    // controller handle alone, and no message box may report it.
    m.page.Clear();
    m.logic->OnPageCommand({"openProfileDiv", "5", "P"});
    EXPECT_TRUE(m.page.calls.empty());
    EXPECT_TRUE(m.f.boxes->Texts().empty());
}

// The outcome depends on the receiving device, the caller's own extension and the number called.
// An HP number is dialled with a 5 in front, 01099 becoming 501099, while a LINE number goes out
// as it is. An own extension of four digits is enough and one of three is refused.
TEST(MainPageCommands, ClickToCallChoosesTheNumbers) {
    MainFixture m;
    struct Case {
        const char* device;
        const char* ownExt;
        const char* kind;
        const char* number;
        const char* call;  // "" none
        const char* box;   // "" none
    };
    const Case cases[] = {
        {"L", "1234567", "HP", "01099", "5|정우진|501099", ""},
        {"L", "1234567", "LINE", "2001", "5|정우진|2001", ""},
        {"L", "4567", "LINE", "2001", "5|정우진|2001", ""},
        {"L", "456", "LINE", "2001", "", "발신 내선번호(456)가 온전하지 않습니다."},
        {"L", "1234", "LINE", "", "", "상대방의 전화번호 정보가 없습니다"},
        {"M", "1234", "HP", "", "", "상대방의 전화번호 정보가 없습니다"},
    };
    for (const Case& c : cases) {
        // The own extension is read from the directory record at call time, so changing the record
        // is enough and the logic need not be rebuilt.
        m.app().org.ModifyUser(kOwn, [&](CUserObj& u) { u.extensionNo = c.ownExt; });
        m.app().options.SetReceiveDevice(c.device);
        m.svc.calls.clear();
        m.f.boxes->Clear();
        m.logic->OnPageCommand({"Click2Call", "5", c.kind, c.number, "정우진"});
        // Both lists are compared whole: a refused call must show its text and dial nothing, and a
        // placed call must show no box.
        EXPECT_EQ(m.svc.calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.ownExt;
        EXPECT_EQ(m.f.boxes->Texts(), c.box[0] ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    }
    // A mobile device with no own mobile number.
    m.app().options.SetReceiveDevice("M");
    m.app().org.ModifyUser(kOwn, [&](CUserObj& u) { u.mobileNo = ""; });
    m.f.boxes->Clear();
    // Here the called number is present and the own one is missing; the table's last row is the
    // reverse, with its own text.
    m.logic->OnPageCommand({"Click2Call", "5", "HP", "0101", "정우진"});
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"나의 전화번호 정보가 없습니다"});
}

TEST(MainPageCommands, BuddySelectionInvitesOnlyNewUsersAndReportsAll) {
    MainFixture m;
    // Only existing buddies: no worker, one line each.
    m.page.appValues[0] = "5,6";
    // The selection travels through the first app value and not as an argument, so it has to be
    // set before the command runs.
    m.logic->OnPageCommand({"SetSelectOKWithAppValue", "BUDDY"});
    EXPECT_EQ(m.f.boxes->Texts(),
              std::vector<std::string>{"[정우진]님은 이미 등록된 동료입니다.\r\n[강하은]님은 이미 등록된 동료입니다."});
    // A mixed selection with an unknown user: one invitation for 7.
    m.f.boxes->Clear();
    // User 99 is in no store: the report leaves it out and no invitation goes to it. User 5 is
    // reported as existing and only 7 is invited, which makes one packet.
    m.page.appValues[0] = "5,7,99";
    m.logic->OnPageCommand({"SetSelectOKWithAppValue", "BUDDY"});
    ASSERT_TRUE(m.WaitSent(CMD_BUDDY, SUB_BUDDY_ADD, 1));
    EXPECT_EQ(m.f.boxes->Texts(),
              std::vector<std::string>{"[정우진]님은 이미 등록된 동료입니다.\r\n[박서준]님이 동료로 추가되었습니다."});
    std::string existing, added;
    // Both results keep the order of the input, so 5 and 6 stay in sequence although 7 and 99
    // stand between them. The unknown 99 ends up in neither.
    SplitBuddySelection({m.app().companies, m.app().org, m.app().buddies}, "5,7,99,6", &existing, &added);
    EXPECT_EQ(existing, "5,6");
    EXPECT_EQ(added, "7");
    // Nothing selected.
    m.f.boxes->Clear();
    m.page.appValues[0] = "";
    m.logic->OnPageCommand({"SetSelectOKWithAppValue", "BUDDY"});
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"동료를 선택해 주세요"});
    m.logic->StopWorkers();
    // The total stays at one, so neither the selection of existing buddies nor the empty one sent
    // an invitation.
    EXPECT_EQ(m.Sent(CMD_BUDDY, SUB_BUDDY_ADD), 1);
}

TEST(MainPageCommands, LoginInfoKeepsThePasswordWhole) {
    MainFixture m;
    // The blanks at both ends and the semicolon would be lost if the password were trimmed or
    // passed through a separated list.
    m.app().account.SetCredentials("VARTO", "woojin", " pa;ss word ");
    m.logic->OnPageCommand({"requestLoginInfo"});
    auto calls = m.page.CallsOf("RequestShareList");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"3", "woojin", " pa;ss word ", "P", "T0K", "VARTO",
                                                       "http://127.0.0.1:9"}));
    EXPECT_TRUE(m.f.boxes->Texts().empty());
}

// ---- page start and pushes ----

TEST(MainPageStart, InitRunThenDocumentCompletePushesOnceAndAsksPresenceTwice) {
    // InitRun can be reached twice for one page, so the second call must not fill the lists again.
    // It does ask for the buddies' presence once more.
    MainFixture m;
    ASSERT_TRUE(m.logic->InitRun());
    const auto setInfo = m.page.CallsOf("setInfo");
    ASSERT_EQ(setInfo.size(), 1u);
    EXPECT_EQ(setInfo[0].args,
              (std::vector<std::string>{"Quen", "3", "T0K", "http://127.0.0.1:9", "res://Orvi/resource/main/",
                                        "res://Orvi/resource/main/images/", m.app().GetProfileRoot(),
                                        m.app().GetDownloadUrl(), "PHONE", "P_M"}));
    // One row for each of the fixture's two buddies.
    EXPECT_EQ(m.page.CallsOf("AddBuddyListWithAppValue").size(), 2u);
    EXPECT_EQ(m.page.CallsOf("SetMyInfo").size(), 1u);
    EXPECT_EQ(m.page.CallsOf("RequestSelectOrgDept")[0].args, std::vector<std::string>{"10"});
    EXPECT_EQ(m.page.CallsOf("AddCompanyObj")[0].args, (std::vector<std::string>{"VARTO", "바르토"}));
    // The busy count is back at zero, so the start ended each busy state it began.
    EXPECT_EQ(m.host.busy, 0);
    // Three timers run after a full start: one each second, one each three minutes (180000 ms) and
    // one each hour (3600000 ms).
    EXPECT_EQ(m.host.timers, (std::map<int, int>{{4103, 1000}, {4105, 180000}, {4106, 3600000}}));
    const std::size_t after = m.page.calls.size();
    ASSERT_TRUE(m.logic->InitRun());  // the page's DocumentComplete
    // The page record is not cleared in between, so an equal size shows that the second run made
    // no page call.
    EXPECT_EQ(m.page.calls.size(), after);
    EXPECT_TRUE(m.WaitSent(CMD_PRESENCE, SUB_PRESENCE_BUDDIES, 2));
    // The buddy row's value 10 is the mobile number.
    m.page.Clear();
    // Pushing the list writes the app values row by row, so what is left to read afterwards
    // belongs to the last buddy pushed.
    m.logic->PushBuddyList();
    EXPECT_EQ(m.page.appValues[9], "010-1");
    m.logic->StopActivityWatch();
    EXPECT_TRUE(m.host.timers.empty());
    // Stopping the watch has to remove all the timers and stop the activity source once; the count
    // is shared, so it can be read whatever became of the source.
    EXPECT_EQ(*m.activity->stops, 1);
}

// The lists are pushed before the activity source is started, so a failure there leaves a filled
// page but no timers and no presence request, and the start still counts as pending.
TEST(MainPageStart, AnActivitySourceThatCannotStartEndsTheStartEarly) {
    MainFixture m;
    m.MakeLogic(false);
    EXPECT_FALSE(m.logic->InitRun());
    EXPECT_TRUE(m.logic->StartPending());
    EXPECT_TRUE(m.host.timers.empty());
    EXPECT_EQ(m.page.CallsOf("renderComplete").size(), 1u);  // the lists stay pushed
    m.MakeLogic(true);
    EXPECT_TRUE(m.logic->InitRun());  // the next start runs whole
    // Two, because the page record still holds the call from the start that failed; the new logic
    // begins from the top and sends its own.
    EXPECT_EQ(m.page.CallsOf("setInfo").size(), 2u);
    EXPECT_TRUE(m.WaitSent(CMD_PRESENCE, SUB_PRESENCE_BUDDIES, 1));
    // Exactly one request, from the whole start: the failed one ended before asking.
    EXPECT_EQ(m.Sent(CMD_PRESENCE, SUB_PRESENCE_BUDDIES), 1);
}

TEST(MainPageStart, RoomRowsDepartmentsAndSearchTags) {
    MainFixture m;
    // In a room record the eighth field is the unread count, 4 for both rooms here. This one is
    // added as new, the other is not.
    auto fresh = m.AddRoom("1000\bS\b\bC\bhi\b20261201\b2\b4\bY\bY", {5, kOwn}, true);
    auto other = m.AddRoom("9223372036854775807\bX\b공지\bC\bnotice\b20261202\b3\b4\bY\bY", {5, 6, kOwn});
    struct Case {
        std::shared_ptr<CRoomObj> room;
        const char* addBefore;
        const char* unread;
    };
    // The same new room is pushed twice: the first push places it before the others ("Y") and uses
    // up its newness, so the second gives "N". The room of kind X shows no count although its
    // record holds 4.
    for (const Case& c : {Case{fresh, "Y", "4"}, Case{fresh, "N", "4"}, Case{other, "N", ""}}) {
        m.page.Clear();
        m.logic->PushRoom(*c.room, false);
        const auto call = m.page.CallsOf("ManageRoomObjWithAppValue");
        ASSERT_EQ(call.size(), 1u);
        EXPECT_EQ(call[0].args[1], c.addBefore);
        EXPECT_EQ(m.page.appValues[8], c.unread);
        EXPECT_EQ(call[0].args[0], m.page.appValues[0]);
    }
    // The largest signed 64-bit number: a room id that passed through a 32-bit integer or a double
    // on its way to the page would not come out the same.
    EXPECT_EQ(m.page.appValues[0], "9223372036854775807");
    // A department tree of the company only, active ones.
    m.app().org.AddDeptRecord("10\b개발팀\bVARTO\bD\b1\b0\b001\b1\bY");
    m.app().org.AddDeptRecord("11\b폐지팀\bVARTO\bD\b1\b0\b002\b1\bN");
    m.app().org.AddDeptRecord("12\b다른팀\bOTHER\bD\b1\b0\b003\b1\bY");
    m.page.Clear();
    // Of the three departments one may appear: 11 is marked N and 12 belongs to another company.
    m.logic->PushDeptTree("VARTO");
    ASSERT_EQ(m.page.CallsOf("AddDeptObjWithAppValue").size(), 1u);
    // The record fills eight of the twelve values and the other four must be empty, or text from
    // an earlier row would show up in this one. The closing Y of the record is not passed on.
    EXPECT_EQ(m.page.appValues, (PageAppValues{"10", "개발팀", "VARTO", "D", "1", "0", "001", "1", "", "", "", ""}));
    // A department code that is no number asks for tag 0.
    m.logic->OnPageCommand({"RequestSelectOrgDept", "abc"});
    m.logic->OnPageCommand({"RequestSelectOrgDept", "10"});
    ASSERT_TRUE(m.WaitSent(CMD_USER_SEARCH, SUB_USER_SEARCH_REQUEST, 2));
    std::vector<std::string> echoes;
    for (const auto& s : m.f.peer.Seen())
        if (s.command == CMD_USER_SEARCH) echoes.push_back(s.texts[0]);
    // The tag is the window's serial, 7, and the department, joined by a semicolon. The server
    // sends it back, and the reply finds its window and its kind of listing by it.
    EXPECT_EQ(echoes, (std::vector<std::string>{"7;0", "7;10"}));
}

TEST(MainPageStart, OrganisationRowsBySearchAndCompany) {
    MainFixture m;
    m.app().org.AddDeptRecord("10\b개발팀\bVARTO\bD\b1\b0\b001\b1\bY");
    m.app().org.AddDeptRecord("20\b폐지팀\bVARTO\bD\b1\b0\b002\b1\bN");
    m.app().org.AddUserRecord(UserLine(8, "이방인", "20", "010", "OTHER"), 0, false);
    m.app().org.AddLinkRecord("10\b5\bY\bY");
    m.app().org.AddLinkRecord("10\b8\bY\bY");
    m.app().org.AddLinkRecord("20\b6\bY\bY");
    const DirectoryStores s{m.app().companies, m.app().org, m.app().buddies};
    // A null company or search text means no such filter, and so does department 0. Each result is
    // the user's number with the department name shown for that row.
    auto rows = [&](const std::string* comp, int dept, const std::string* search) {
        m.page.Clear();
        std::vector<std::string> seqs;
        m.app().org.Links().ForEach([&](const std::shared_ptr<CLinkObj>& l) {
            if (AddOrgUserItem(m.page, s, *l, "AddUserObjWithAppValue", comp, dept, search))
                seqs.push_back(m.page.appValues[0] + ":" + m.page.appValues[9]);
        });
        return seqs;
    };
    const std::string part = "발", varto = "VARTO", name = "하은";
    // A listing by department alone takes users of any company, so 8 from OTHER is there too.
    EXPECT_EQ(rows(nullptr, 10, nullptr), (std::vector<std::string>{"5:개발팀", "8:개발팀"}));
    // The search text also matches the name of the linked department: "발" is in 개발팀. User 6
    // carries that name in the user record but is linked to 폐지팀, and so is not found.
    EXPECT_EQ(rows(nullptr, 0, &part), (std::vector<std::string>{"5:개발팀", "8:개발팀"}));
    // With the company given as well, both conditions must hold, which removes 8.
    EXPECT_EQ(rows(&varto, 0, &part), (std::vector<std::string>{"5:개발팀"}));
    EXPECT_EQ(rows(nullptr, 0, &name), (std::vector<std::string>{"6:"}));  // inactive department: no name
    // No department and no search text gives no rows, and not the whole directory.
    EXPECT_TRUE(rows(nullptr, 0, nullptr).empty());
}

// ---- server events ----

std::unique_ptr<CNvPacket> ChatNotice(std::uint16_t sub, const std::string& room, const std::string& kind,
                                      const std::string& text, const std::string& relay, int user) {
    // Builds a chat packet with its fields in the order the receiver reads them: room, number,
    // kind, time, text, number, relay flag. The writer travels as the acting user and not as a
    // field. Finish comes last, after all the fields are in.
    auto p = std::make_unique<CNvPacket>(CMD_CHAT, sub);
    p->SetActingUser(user);
    p->AddString(room);
    p->AddInt(77);
    p->AddString(kind);
    p->AddString("20261227 10:00");
    p->AddString(text);
    p->AddInt(0);
    p->AddString(relay);
    p->Finish();
    return p;
}

// The same room goes through the states in turn, so each expected count builds on the one before:
// 2 at the start, 0 once read in the active chat, then 1, then 2.
TEST(MainServerEvents, NewMessageByChatWindowState) {
    MainFixture m;
    auto room = m.AddRoom("1000\bS\b\bC\bhi\b20261201\b2\b2\bY\bY", {5, kOwn});
    // With this option at 1 new messages are not relayed to the mobile, which the last check
    // confirms.
    m.app().options.SetAutoWay(1);
    // Chat window open and active: count reset, no flash, no pop-up.
    FakeChat* chat = static_cast<FakeChat*>(m.logic->CreateRoomR("1000"));
    ASSERT_TRUE(chat);
    chat->active = true;
    m.Deliver(ChatNotice(SUB_CHAT_NEW, "1000", "C", "hi", "", 5));
    EXPECT_EQ(room->GetUnreadCount(), 0);
    EXPECT_TRUE(chat->flashes.empty());
    // The chat window receives the packet too, besides the work on the count.
    EXPECT_EQ(chat->packets.size(), 1u);
    // Open but not active: one more, the chat window flashes 30 times.
    chat->active = false;
    m.Deliver(ChatNotice(SUB_CHAT_NEW, "1000", "C", "hi", "", 5));
    EXPECT_EQ(room->GetUnreadCount(), 1);
    EXPECT_EQ(chat->flashes, std::vector<int>{30});
    EXPECT_TRUE(m.svc.popups.empty());
    // No chat window, main window hidden: minimised, flashed, pop-up.
    chat->DestroyWindow();
    // The chat has left the logic's list, so the message now has to be announced by the main
    // window, and that one is hidden.
    m.host.shown = false;
    m.page.Clear();
    m.Deliver(ChatNotice(SUB_CHAT_NEW, "1000", "S", "<sticker>", "", 5));
    EXPECT_EQ(room->GetUnreadCount(), 2);
    EXPECT_EQ(m.host.minimised, 1);
    EXPECT_EQ(m.host.flashes, std::vector<int>{30});
    // A sticker's raw text is not for reading, so the pop-up shows a fixed word in its place. The
    // parts after it are the writer, the kind and the room.
    EXPECT_EQ(m.svc.popups, std::vector<std::string>{"스티커|5|1|1000"});
    EXPECT_EQ(m.page.CallsOf("ManageRoomObjWithAppValue").size(), 1u);
    // Joins and leaves change nothing.
    m.page.Clear();
    // The kind J is a notice about the members and not a message, so it must not raise the count.
    m.Deliver(ChatNotice(SUB_CHAT_NEW, "1000", "J", "", "", 5));
    EXPECT_EQ(room->GetUnreadCount(), 2);
    EXPECT_TRUE(m.page.calls.empty());
    // Read positions: reset once.
    m.Deliver(Packet(CMD_CHAT, SUB_CHAT_READ_REPLY, {"1000"}));
    m.Deliver(Packet(CMD_CHAT, SUB_CHAT_READ_REPLY, {"1000"}));
    // The first reply brings the count from 2 to 0; the second finds it at zero already and leaves
    // the page alone.
    EXPECT_EQ(m.page.CallsOf("ResetRoomReadCount").size(), 1u);
    EXPECT_EQ(m.Sent(CMD_CHAT, SUB_CHAT_RELAY_MOBILE), 0);
}

// A new message is relayed when the option is 0 and the relay flag is not "S". Plain text goes as
// written, while stickers and files go as fixed words. A message of the SENT kind is not relayed.
TEST(MainServerEvents, RelayOfNewMessages) {
    MainFixture m;
    m.AddRoom("1000\bS\b\bC\bhi\b20261201\b2\b0\bY\bY", {5, kOwn});
    struct Case {
        int autoWay;
        const char* kind;
        const char* relayFlag;
        std::uint16_t sub;
        const char* relayed;  // text, or null for none
    };
    const Case cases[] = {
        {0, "C", "", SUB_CHAT_NEW, "hi"},  {0, "S", "", SUB_CHAT_NEW, "스티커"}, {0, "F", "N", SUB_CHAT_NEW, "첨부파일"},
        {0, "C", "S", SUB_CHAT_NEW, nullptr}, {1, "C", "", SUB_CHAT_NEW, nullptr}, {0, "C", "", SUB_CHAT_SENT, nullptr},
    };
    int expected = 0;
    for (const Case& c : cases) {
        m.app().options.SetAutoWay(c.autoWay);
        m.Deliver(ChatNotice(c.sub, "1000", c.kind, "hi", c.relayFlag, 5));
        // The absence of a packet cannot be waited for, so rows without a relay are settled by the
        // exact total at the end.
        if (!c.relayed) continue;
        ++expected;
        ASSERT_TRUE(m.WaitSent(CMD_CHAT, SUB_CHAT_RELAY_MOBILE, expected));
        SeenPacket last;
        // Keeps overwriting last, so the newest relay is compared and not the one of an earlier
        // row.
        for (const auto& s : m.f.peer.Seen())
            if (s.command == CMD_CHAT && s.sub == SUB_CHAT_RELAY_MOBILE) last = s;
        // Texts and numbers share the packet's field positions: the second field is a number, so
        // its text is empty and its value, the writer, is read as ints[1].
        EXPECT_EQ(last.texts, (std::vector<std::string>{"1000", "", "M", "20261227 10:00", c.relayed, " "}));
        EXPECT_EQ(last.ints[1], 5);
    }
    // Give the last, unrelayed cases time to arrive if they were sent by mistake.
    m.app().options.SetAutoWay(0);
    m.Deliver(ChatNotice(SUB_CHAT_NEW, "1000", "C", "end", "", 5));
    ASSERT_TRUE(m.WaitSent(CMD_CHAT, SUB_CHAT_RELAY_MOBILE, expected + 1));
    // Three rows are relayed and this message makes four; a fifth would be a relay sent by
    // mistake.
    EXPECT_EQ(m.Sent(CMD_CHAT, SUB_CHAT_RELAY_MOBILE), expected + 1);
}

TEST(MainServerEvents, PresenceOfBuddiesAndStrangers) {
    MainFixture m;
    auto p = Packet(CMD_PRESENCE, SUB_PRESENCE_CHANGED, {"M", "A"}, 7);  // 7 is no buddy
    m.Deliver(*p);
    // A notice about someone who is no buddy is answered by asking the server to stop sending
    // them, and the page stays as it is.
    ASSERT_TRUE(m.WaitSent(CMD_PRESENCE, SUB_PRESENCE_UNWATCH, 1));
    EXPECT_TRUE(m.page.calls.empty());
    // A buddy with a one-to-one chat window that has no room yet.
    FakeChat* chat = static_cast<FakeChat*>(m.logic->CreateRoomS("5"));
    // No stored room has just 5 and the own user, so this chat has no room id and can be found for
    // the presence only by its members.
    ASSERT_TRUE(chat);
    m.Deliver(Packet(CMD_PRESENCE, SUB_PRESENCE_CHANGED, {"M", "O"}, 5));
    m.Deliver(Packet(CMD_PRESENCE, SUB_PRESENCE_CHANGED, {"O", "Y"}, 5));
    const auto calls = m.page.CallsOf("setBuddyStatus");
    ASSERT_EQ(calls.size(), 2u);
    // The two letters came in separate notices, so the second call must still carry the O that the
    // first one set.
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"5", "O", "", "Y"}));
    EXPECT_EQ(chat->presence.back(), "O/Y");
    // The buddies' answer updates only users with a record.
    m.page.Clear();
    // One of the three rows reaches the page, the first, with A and X. The row of 6 and the
    // shortened row of 5 give no call, and the Y from the earlier notice is kept.
    m.Deliver(Packet(CMD_PRESENCE, SUB_PRESENCE_BUDDIES_REPLY, {"5\bA\bX", "6\bO\bO", "5\bO"}));
    ASSERT_EQ(m.page.CallsOf("setBuddyStatus").size(), 1u);
    EXPECT_EQ(m.page.CallsOf("setBuddyStatus")[0].args, (std::vector<std::string>{"5", "A", "X", "Y"}));
    m.logic->StopWorkers();
    // Only the notice about 7 led to this request; those about the buddy 5 did not.
    EXPECT_EQ(m.Sent(CMD_PRESENCE, SUB_PRESENCE_UNWATCH), 1);
}

TEST(MainServerEvents, RoomPacketsAndMissingIds) {
    MainFixture m;
    auto room = m.AddRoom("2000\bM\b팀방\bC\bhi\b20261202\b3\b0\bY\bY", {5, 6, kOwn});
    FakeChat* chat = static_cast<FakeChat*>(m.logic->CreateRoomR("2000"));
    ASSERT_TRUE(chat);
    // Room created for a window that closed meanwhile: the row is still refreshed.
    auto created = std::make_unique<CNvPacket>(CMD_ROOM, SUB_ROOM_CREATED);
    // The first field names the window that asked for the room. This serial belongs to none, so
    // the packet must not land in the chat that happens to be open for the same room.
    created->AddString(std::to_string(chat->Serial() + 50));
    created->AddString("2000");
    m.Deliver(*created);
    EXPECT_EQ(m.page.CallsOf("ManageRoomObjWithAppValue").size(), 1u);
    EXPECT_TRUE(chat->packets.empty());
    // Addressed to the chat window by its serial.
    auto toChat = std::make_unique<CNvPacket>(CMD_ROOM, SUB_ROOM_CREATED);
    toChat->AddString(std::to_string(chat->Serial()));
    toChat->AddString("2000");
    m.Deliver(*toChat);
    EXPECT_EQ(chat->packets.size(), 1u);
    struct Case {
        std::uint16_t sub;
        const char* addBefore;  // null: no page change
    };
    // An invitation brings the room to the front of the list, a new title refreshes it where it
    // stands, and a member list changes nothing on the page.
    for (const Case& c : {Case{SUB_ROOM_INVITE_NOTICE, "Y"}, Case{SUB_ROOM_TITLE_SET, "N"}, Case{SUB_ROOM_MEMBERS, nullptr}}) {
        m.page.Clear();
        m.Deliver(Packet(CMD_ROOM, c.sub, {"2000"}));
        const auto call = m.page.CallsOf("ManageRoomObjWithAppValue");
        if (c.addBefore) {
            ASSERT_EQ(call.size(), 1u);
            EXPECT_EQ(call[0].args[1], c.addBefore);
        } else {
            EXPECT_TRUE(call.empty());
        }
    }
    // Missing ids: the three texts, the password dialog still sees the packet.
    m.svc.passwordOpen = true;
    // Each of the three packets lacks its room id in a different branch, and each branch has a
    // text of its own, so the texts show which one was taken.
    auto noId = std::make_unique<CNvPacket>(CMD_ROOM, SUB_ROOM_CREATED);
    noId->AddString("1");
    noId->AddString("");
    m.Deliver(*noId);
    m.Deliver(Packet(CMD_ROOM, SUB_ROOM_LEFT, {""}));
    m.Deliver(Packet(CMD_CHAT, SUB_CHAT_NEW, {""}));
    EXPECT_EQ(m.f.boxes->Texts(),
              (std::vector<std::string>{"ROOM ID NOT FOUND 1", "ROOM ID NOT FOUND 0", "ROOM ID NOT FOUND"}));
    // The dialog gets the packets after the room handling has given up on them. The earlier
    // packets of this test are not in the count, because it was closed then.
    EXPECT_EQ(m.svc.passwordPackets, 3);
    (void)room;
}

TEST(MainServerEvents, SearchRepliesReachTheirWindowSorted) {
    MainFixture m;
    // These order texts put 6 and 7 level and 5 behind them, so the names have to decide between 6
    // and 7.
    m.app().org.ModifyUser(5, [](CUserObj& u) { u.text10or11 = "002"; });
    m.app().org.ModifyUser(6, [](CUserObj& u) { u.text10or11 = "001"; });
    m.app().org.ModifyUser(7, [](CUserObj& u) { u.text10or11 = "001"; });
    auto order = [&](const std::string& echo) {
        m.page.Clear();
        // The rows come unsorted on purpose, and 99 is not in the directory. The last row, "6"
        // alone, lacks its other values and must not add a second entry for that user.
        m.Deliver(Packet(CMD_USER_SEARCH, SUB_USER_SEARCH_RESULTS, {echo, "5\ba\bb", "7\ba\bb", "6\ba\bb", "99\ba\bb", "6"}));
        m.Deliver(Packet(CMD_USER_SEARCH, SUB_USER_SEARCH_END, {echo}));
        std::vector<std::string> seqs;
        for (const auto& c : m.page.CallsOf("AddUserObjWithAppValue")) seqs.push_back(c.args[0]);
        return seqs;
    };
    // A department listing by the order text, then the name; a word search by name.
    EXPECT_EQ(order("7;10"), (std::vector<std::string>{"6", "7", "5"}));  // 강하은, 박서준 / 정우진
    EXPECT_EQ(order("7;0"), (std::vector<std::string>{"6", "7", "5"}));
    m.app().org.ModifyUser(7, [](CUserObj& u) { u.name = "가나"; });
    // With the new name 7 sorts before 6, but 5 stays last: in a department listing the order text
    // is compared first and the name only breaks ties.
    EXPECT_EQ(order("7;10"), (std::vector<std::string>{"7", "6", "5"}));
    // The page is cleared at the start of each order call, so this counts the last listing alone.
    EXPECT_EQ(m.page.CallsOf("FinalUserListInfo").size(), 1u);
    // The picker's reply goes to the picker; a dead window's is dropped.
    FakeHost picker;
    // A reply finds a window other than the main one through the registry, so the picker has to be
    // registered and its serial used in the echo.
    const std::uint32_t serial = RegisterLiveWindow(picker.GetTargetHandle());
    EXPECT_TRUE(order(std::to_string(serial) + ";0").empty());
    // The results and the end packet both arrive. Nothing is pumped here, so they are handed over
    // while the logic handles the packet.
    EXPECT_EQ(picker.notices.size(), 2u);
    EXPECT_EQ(picker.notices[0].wParam, WPARAM(NOTICE_PACKET));
    // The serial is genuine but leads to no window, as when a picker closes before its answer
    // comes. The rows must not fall through to the main page.
    const std::uint32_t dead = RegisterLiveWindow(WindowHandle());
    EXPECT_TRUE(order(std::to_string(dead) + ";0").empty());
    EXPECT_TRUE(m.page.CallsOf("FinalUserListInfo").empty());
    UnregisterLiveWindow(serial);
}

TEST(MainServerEvents, BuddyAndProfileNotices) {
    MainFixture m;
    // The notice carries a whole user record with one more field behind it, so a new buddy's row
    // can be drawn from the packet.
    m.Deliver(Packet(CMD_BUDDY, SUB_BUDDY_ADDED, {UserLine(5, "정우진") + "\bY"}));
    ASSERT_EQ(m.page.CallsOf("AddBuddyListWithAppValue").size(), 1u);
    auto del = std::make_unique<CNvPacket>(CMD_BUDDY, SUB_BUDDY_DELETED);
    del->AddString("x");
    m.Deliver(*del);
    // A field that holds no number reaches the page as -1.
    EXPECT_EQ(m.page.CallsOf("DelBuddyInfo")[0].args, std::vector<std::string>{"-1"});
    m.Deliver(Packet(CMD_PROFILE, SUB_PROFILE_CHANGED_OTHER, {"R", "회의중"}, 5));
    EXPECT_EQ(m.page.CallsOf("setBuddyInfo")[0].args, (std::vector<std::string>{"5", "R", "회의중"}));
    m.Deliver(Packet(CMD_PROFILE, SUB_PROFILE_CHANGED, {"I", "new.jpg"}));
    // Only the picture changed, yet the page call takes both values, so the greeting is filled in
    // from the own record.
    EXPECT_EQ(m.page.CallsOf("updateMyInfo")[0].args, (std::vector<std::string>{"new.jpg", "안녕"}));
}

// ---- rooms and invitations ----

TEST(MainRooms, OpenChatWindowReusesAndReportsNoConnection) {
    MainFixture m;
    m.AddRoom("1000\bS\b\bC\bhi\b20261201\b2\b0\bY\bY", {5, kOwn});
    IChatWindow* a = m.logic->OpenChatWindow("1000", "S", "", true);
    IChatWindow* b = m.logic->OpenChatWindow("1000", "S", "", false);
    // The second call makes no new window; its false is passed to the existing one, which then
    // flashes or shows as it sees fit.
    EXPECT_EQ(a, b);
    EXPECT_EQ(m.chats.made.size(), 1u);
    EXPECT_EQ(m.chats.made[0]->shows, (std::vector<bool>{true, false}));
    // An empty id matches no window, not even one without a room.
    m.logic->OpenChatWindow("", "S", "6,3", true);
    m.logic->OpenChatWindow("", "S", "6,3", true);
    // One for the stored room and one for each of the two calls without an id, even though their
    // members are the same. Finding a chat by its members is the work of CreateRoomS.
    EXPECT_EQ(m.chats.made.size(), 3u);
}

TEST(MainRooms, NoConnectionGivesTheTextAndAReconnect) {
    MainFixture m(false);
    // Opening a chat without a connection creates nothing, tells the user and starts a reconnect,
    // which shows as a connection accepted by the peer.
    EXPECT_EQ(m.logic->OpenChatWindow("1000", "S", "", true), nullptr);
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"통신을 재연결하는 중입니다. 잠시만 기다려 주세요"});
    EXPECT_TRUE(m.f.Pump([&] { return m.f.peer.Accepted() >= 1; }));
    EXPECT_TRUE(m.chats.made.empty());
}

TEST(MainRooms, CreateRoomSMembersAndCreateRoomR) {
    MainFixture m;
    struct Case {
        std::string seqs;
        const char* request;  // the factory's request, or "" for none
    };
    std::string fifty, fortyNine;
    // Fifty numbers, 100 to 149; the second list is the first without its last number. None of
    // them is in the directory, so the limit is tested on the count alone.
    for (int i = 100; i < 150; ++i) fifty += (fifty.empty() ? "" : ",") + std::to_string(i);
    fortyNine = fifty.substr(0, fifty.rfind(','));
    const Case cases[] = {
        {"3", "|S|3,3"},
        {"5,5,7", "|M|5,5,7,3"},
        {"", ""},
    };
    // The own number is appended even when it is already there, giving "3,3". The kind follows
    // from the distinct others: 5,5,7 is two people and so a group, M, while no selection at all
    // asks for no window.
    for (const Case& c : cases) {
        m.chats.requests.clear();
        m.logic->CreateRoomS(c.seqs);
        EXPECT_EQ(m.chats.requests, c.request[0] ? std::vector<std::string>{c.request} : std::vector<std::string>{});
    }
    EXPECT_EQ(m.chats.made[1]->MemberIds().Values(), (std::vector<unsigned>{5, 7, 3}));
    // Another order finds the same window.
    m.chats.requests.clear();
    // Members are compared as a set, so an open chat is found whatever the order of the ids or
    // their repeats.
    EXPECT_EQ(m.logic->CreateRoomS("7,5"), m.chats.made[1].get());
    EXPECT_TRUE(m.chats.requests.empty());
    // 49 others open, 50 are refused.
    EXPECT_TRUE(m.logic->CreateRoomS(fortyNine));
    // The own user counts as well: 49 others make 50 and are accepted, 50 others make 51.
    EXPECT_FALSE(m.logic->CreateRoomS(fifty));
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"대화방에 50명 이상 대화할 수 없습니다"});
    // A stored room with the same members opens by its id.
    m.AddRoom("4000\bS\b\bC\bhi\b20261201\b2\b0\bY\bY", {6, kOwn});
    m.chats.requests.clear();
    m.logic->CreateRoomS("6");
    // The chat gets the stored room's id, so the conversation goes on there and no second room
    // with the same people arises.
    EXPECT_EQ(m.chats.requests, std::vector<std::string>{"4000|S|6,3"});
    // CreateRoomR: a missing room, a stored one without a window, then its window.
    m.f.boxes->Clear();
    EXPECT_EQ(m.logic->CreateRoomR("555"), nullptr);
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"ROOM NOT FOUND"});
    m.AddRoom("5000\bM\b방\bC\bhi\b20261201\b3\b0\bY\bY", {5, 6, kOwn});
    m.chats.requests.clear();
    IChatWindow* r = m.logic->CreateRoomR("5000");
    // The member part is empty when a room is opened by its id.
    EXPECT_EQ(m.chats.requests, std::vector<std::string>{"5000|M|"});
    EXPECT_EQ(m.logic->CreateRoomR("5000"), r);
    // Closing all destroys each once.
    const std::size_t open = m.logic->ChatWindows().size();
    m.logic->CloseAllChatWindows();
    int destroyed = 0;
    // Closed chats still belong to the factory, so their counters can be summed afterwards. The
    // sum equals the number that was open, with none closed a second time.
    for (auto& c : m.chats.made) destroyed += c->destroyed;
    EXPECT_EQ(std::size_t(destroyed), open);
    EXPECT_TRUE(m.logic->ChatWindows().empty());
}

TEST(MainRooms, InvitationWorkerSpacesItsRequestsAndEndsWithOneNotice) {
    MainFixture m;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m.logic->StartBuddyInvitations("5,6,7"));
    // The worker reports by a message to the host's handle, and that is delivered only while the
    // test pumps.
    ASSERT_TRUE(m.f.Pump([&] { return !m.host.notices.empty(); }));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Three requests take at least 300 ms, which sending them without a pause would not.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    ASSERT_TRUE(m.WaitSent(CMD_BUDDY, SUB_BUDDY_ADD, 3));
    // One notice for the whole run, not one for each user.
    ASSERT_EQ(m.host.notices.size(), 1u);
    EXPECT_EQ(m.host.notices[0].wParam, WPARAM(NOTICE_WORKER_DONE));
    EXPECT_EQ(m.host.notices[0].lParam, 1);
    std::vector<int> seqs;
    for (const auto& s : m.f.peer.Seen())
        if (s.command == CMD_BUDDY && s.sub == SUB_BUDDY_ADD) seqs.push_back(s.ints[0]);
    EXPECT_EQ(seqs, (std::vector<int>{5, 6, 7}));
    // A stop ends a long run early and cleanly.
    ASSERT_TRUE(m.logic->StartBuddyInvitations("5,6,7,5,6,7,5,6,7,5,6,7"));
    m.logic->StopWorkers();
    // The first run sent 3 and the full second run would bring the total to 15, so fewer means the
    // stop cut it short.
    EXPECT_LT(m.Sent(CMD_BUDDY, SUB_BUDDY_ADD), 15);
}

// Far more users than one frame can hold: the builder has to stop adding ids before the limit.
// Under 2002 fields shows that ids were left out, over 500 that the space was used.
TEST(MainRooms, GroupCallFitsInOnePacket) {
    CUIntArray users(2000, 12345);
    auto p = BuildGroupCallRequest("", "", users);
    EXPECT_LE(p->FrameLength(), 4096 + 44);
    EXPECT_LT(p->GetFieldCount(), 2002);
    EXPECT_GT(p->GetFieldCount(), 500);
    // The last field is still a whole id, so the list ends between two ids and not inside one.
    EXPECT_EQ(p->GetInt(p->GetFieldCount() - 1), 12345);
}

// ---- menus, timers, keys ----

TEST(MainMenus, HitTestTable) {
    // The element's id text decides what was clicked: a prefix gives the kind, and under gr_ the
    // letter U or D does. The more specific fo_gr_ must not be taken for gr_. A gr_ id without
    // letter and number counts as nothing, as does an unknown prefix.
    struct Case {
        const char* id;
        int kind;
        std::int64_t value;
    };
    const Case cases[] = {
        {"fr_5", HIT_USER, 5},
        {"fa_6", HIT_USER, 6},
        {"so_7", HIT_SEARCH_USER, 7},
        {"ro_9223372036854775807", HIT_ROOM, 9223372036854775807LL},
        {"fo_gr_3", HIT_GROUP, 3},
        {"gr_x_U_42", HIT_USER, 42},
        {"gr_x_D_12", HIT_DEPT, 12},
        {"gr_x", HIT_NONE, 0},
        {"other", HIT_NONE, 0},
        {"", HIT_NONE, 0},
    };
    for (const Case& c : cases) {
        const HitResult r = ClassifyHit(c.id, "name");
        EXPECT_EQ(r.kind, c.kind) << c.id;
        EXPECT_EQ(r.id, c.value) << c.id;
    }
}

TEST(MainMenus, ContextMenusByElement) {
    // Leaves out separators and entries without a command, such as the title line, so the tables
    // compare just what can be chosen.
    auto commands = [](const MenuModel& m) {
        std::vector<int> ids;
        for (const auto& i : m)
            if (!i.separator && i.command) ids.push_back(i.command);
        return ids;
    };
    HitResult user{HIT_USER, 5, "가나다라마바사아자차카타파하가나다"};  // 17 characters
    const MenuModel fav = BuildContextMenu(user, true, true);
    // A title is cut to 16 characters with three dots behind. It has to be counted in characters:
    // each of these takes three bytes in UTF-8, and a cut by bytes could split one.
    EXPECT_EQ(fav[0].text, "가나다라마바사아자차카타파하가나...");
    EXPECT_FALSE(fav[0].enabled);
    EXPECT_EQ(commands(fav), (std::vector<int>{32771, 32840, 32772, 32822, 32773}));
    EXPECT_EQ(fav[5].text, "즐겨찾기 해제");
    EXPECT_EQ(commands(BuildContextMenu(user, false, false)), (std::vector<int>{32771, 32840, 32772, 32773}));
    // A user from the search results has fewer commands than one from the list, even with both
    // flags set.
    EXPECT_EQ(commands(BuildContextMenu({HIT_SEARCH_USER, 5, "a"}, true, true)), (std::vector<int>{32771, 32840, 32772}));
    EXPECT_EQ(commands(BuildContextMenu({HIT_ROOM, 9, "방"}, false, false)), (std::vector<int>{32810, 32811}));
    EXPECT_TRUE(BuildContextMenu({HIT_GROUP, 1, "g"}, false, false).empty());
    const MenuModel main = BuildMainMenu(true);
    EXPECT_EQ(commands(main), (std::vector<int>{32785, 32839, 32779, 32780, 32817, 16, 32783, 32784}));
    EXPECT_TRUE(main[4].checked);
}

TEST(MainMenus, CommandsOnTheElement) {
    MainFixture m;
    m.logic->SetLastHit({HIT_USER, kOwn, "나"});
    m.logic->OnCommand(ID_MAIN_CHAT_WITH);
    // The check is made on the user of the last hit, and no chat is opened for it.
    EXPECT_EQ(m.f.boxes->Texts(), std::vector<std::string>{"자신과 대화할 수 없습니다"});
    m.logic->SetLastHit({HIT_USER, 5, "정우진"});
    m.f.boxes->Answer(IDYES);
    m.logic->OnCommand(ID_MAIN_FREE_CALL);
    // The number dialled is extension 20 from the directory record, not something taken from the
    // page.
    EXPECT_EQ(m.svc.calls, std::vector<std::string>{"5|정우진|20"});
    m.logic->SetLastHit({HIT_USER, 99, "?"});
    m.logic->OnCommand(ID_MAIN_FREE_CALL);  // unknown user: nothing
    EXPECT_EQ(m.svc.calls.size(), 1u);
    m.logic->SetLastHit({HIT_ROOM, 9223372036854775807LL, "방"});
    m.logic->OnCommand(ID_MAIN_ROOM_ENTER);
    // Entering a room goes by way of the page, which gets the id as text and so keeps all 19
    // digits.
    EXPECT_EQ(m.page.CallsOf("CreateRoomR")[0].args, std::vector<std::string>{"9223372036854775807"});
    // Top-most flips and applies; downloads open the option's folder.
    m.app().options.SetTopMost(0);
    m.logic->OnCommand(ID_MAIN_TOPMOST);
    EXPECT_EQ(m.app().options.TopMost(), 1);
    // The new value has to reach both the option and the window; the option alone would leave the
    // window as it was.
    EXPECT_EQ(m.host.topMost, std::vector<bool>{true});
    m.logic->OnCommand(ID_MAIN_DOWNLOADS);
    EXPECT_EQ(m.host.folders, std::vector<std::string>{m.app().options.DownloadFolder()});
    // The picker's choice opens a chat.
    m.svc.pickerResult = "6";
    // The picker runs inside the command and its result is used at once, so it is set before. An
    // empty one would count as cancelled and open no chat.
    m.logic->OnCommand(ID_MAIN_START_CHAT);
    EXPECT_EQ(m.svc.pickerWords, std::vector<std::string>{"대화상대"});
    EXPECT_EQ(m.chats.made.size(), 1u);
    // Keys: Enter and Esc reach the page.
    EXPECT_TRUE(m.logic->OnKey(13));
    EXPECT_TRUE(m.logic->OnKey(27));
    // The result tells whether the key was taken, so any other key is left to its usual handling.
    EXPECT_FALSE(m.logic->OnKey(65));
    EXPECT_EQ(m.page.CallsOf("AnswerKeyEnter").size(), 1u);
    EXPECT_EQ(m.page.CallsOf("KeyEvent")[0].args, std::vector<std::string>{"VK_ESCAPE"});
}

TEST(MainTimers, IdleMachine) {
    MainFixture m;
    // Without a completed start there is no activity source for the timer to ask.
    ASSERT_TRUE(m.logic->InitRun());
    m.app().account.SetStatusLetter("O");
    // Ten minutes are 600 ticks of one second.
    m.app().options.SetWayMin(10);
    m.app().options.SetCallSetting(2, "O");
    m.app().options.SetCallSetting(7, "0101234");
    std::vector<std::string> tray;
    m.logic->onTrayStatus = [&](int icon, const std::string& tip) { tray.push_back(std::to_string(icon) + tip); };
    auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i) m.logic->OnTimer(TIMER_IDLE);
    };
    // At exactly 600 the user is still online: the count must exceed the limit, so the change
    // comes with tick 601.
    ticks(600);
    EXPECT_EQ(m.app().account.StatusLetter(), "O");
    ticks(1);  // the 601st second
    EXPECT_EQ(m.app().account.StatusLetter(), "A");
    // The two call settings make going away send a notice with 1 and the number, and coming back
    // one with 0.
    EXPECT_EQ(m.svc.forwardNotices, std::vector<std::string>{"1|0101234"});
    // Input after "A": "O" once.
    *m.activity->input = true;
    ticks(1);
    *m.activity->input = true;
    ticks(1);
    EXPECT_EQ(m.app().account.StatusLetter(), "O");
    // Two ticks with input give one notice: the second finds the status already at "O".
    EXPECT_EQ(m.svc.forwardNotices, (std::vector<std::string>{"1|0101234", "0|0101234"}));
    ASSERT_TRUE(m.WaitSent(CMD_PRESENCE, SUB_PRESENCE_SET, 2));
    // WayMin 0: away after the first second.
    m.app().options.SetWayMin(0);
    ticks(1);
    EXPECT_EQ(m.app().account.StatusLetter(), "A");
    // The third status change sends the third packet: away, online, away.
    ASSERT_TRUE(m.WaitSent(CMD_PRESENCE, SUB_PRESENCE_SET, 3));
    EXPECT_EQ(tray, (std::vector<std::string>{"289자리비움", "288온라인", "289자리비움"}));
    // Keep-alive carries the status.
    m.logic->OnTimer(TIMER_KEEPALIVE);
    ASSERT_TRUE(m.WaitSent(CMD_KEEPALIVE, SUB_KEEPALIVE_CLIENT, 1));
    // The keep-alive does not count as a change of status, so the number of status packets stays
    // at three.
    EXPECT_EQ(m.Sent(CMD_PRESENCE, SUB_PRESENCE_SET), 3);
}

TEST(MainTimers, NothingCountsWhileDisconnected) {
    MainFixture m(false);
    // With 0 minutes a single counted tick would already set "A", so the unchanged letter shows
    // that none was counted.
    m.app().options.SetWayMin(0);
    m.app().account.SetStatusLetter("O");
    for (int i = 0; i < 5; ++i) m.logic->OnTimer(TIMER_IDLE);
    EXPECT_EQ(m.logic->IdleTicks(), 0u);
    EXPECT_EQ(m.app().account.StatusLetter(), "O");
}

TEST(MainMenus, SharedRoomReport) {
    MainFixture m;
    // Zero and negative numbers are refused with a text before anything is sent.
    m.logic->OnShareRoom(0);
    m.logic->OnShareRoom(-5);
    EXPECT_EQ(m.f.boxes->Texts(), (std::vector<std::string>{"협업 공유방 번호가 잘못전달되었습니다",
                                                            "협업 공유방 번호가 잘못전달되었습니다"}));
    m.svc.shareIds = "5,6";
    m.logic->OnShareRoom(12);
    ASSERT_TRUE(m.WaitSent(CMD_SERVICE, SUB_SERVICE_SHARE, 1));
    // One report gives two packets: the share notice and a group packet for the voice side.
    ASSERT_TRUE(m.WaitSent(CMD_VOICE, SUB_VOICE_GROUP, 1));
    for (const auto& s : m.f.peer.Seen())
        if (s.command == CMD_SERVICE) {
            EXPECT_EQ(s.texts[0], "12");
            EXPECT_EQ(s.texts[1], "GS");
            // The sender is described by the first four fields of the own user record. The shared
            // users follow as separate numbers from field 4 on, in the order of the stored "5,6".
            EXPECT_EQ(s.texts[3], "3\b나자신\bp3.jpg\b대리");
            EXPECT_EQ(s.ints[4], 5);
            EXPECT_EQ(s.ints[5], 6);
        }
}

}  // namespace
}  // namespace orvi::test
