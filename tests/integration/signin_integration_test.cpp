// Sign-in against the development server: the session core and the sign-in controller
// logic, on loopback, with the demo organisation.

#include <arpa/inet.h>
#include <poll.h>
#include <httplib.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "messenger/core/app/app_windows.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/frame.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "messenger/core/stores/status_table.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "shared/file_util.h"
#include "tests/integration/signin_fixture.h"
#include "tools/devserver/msg_server.h"

namespace orvi::test {
namespace {

using W = std::uint32_t;

bool IsSubsequence(const std::vector<W>& seq, const std::vector<W>& of) {
    std::size_t j = 0;
    for (W w : of)
        if (j < seq.size() && w == seq[j]) ++j;
    return j == seq.size();
}

std::vector<W> LoginChain() {
    return {
        MakeCommandWord(CMD_HELLO, SUB_HELLO_READY),
        MakeCommandWord(CMD_LOGIN, SUB_LOGIN_ACCEPTED),
        MakeCommandWord(CMD_LOGIN, SUB_LOGIN_PHONE_INFO),
        MakeCommandWord(CMD_PROFILE, SUB_PROFILE_SETTINGS_REPLY),
        MakeCommandWord(CMD_CALL_SETTING, SUB_CALL_SETTING_REPLY),
        MakeCommandWord(CMD_ORG_LIST, SUB_ORG_LIST_USERS),
        MakeCommandWord(CMD_ORG_LIST, SUB_ORG_LIST_DEPTS),
        MakeCommandWord(CMD_ORG_LIST, SUB_ORG_LIST_LINKS),
        MakeCommandWord(CMD_ORG_LIST, SUB_ORG_LIST_END),
        MakeCommandWord(CMD_BUDDY_LIST, SUB_BUDDY_LIST_BUDDIES),
        MakeCommandWord(CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS),
        MakeCommandWord(CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS_END),
        MakeCommandWord(CMD_CONTACT_LIST, SUB_CONTACT_LIST_CONTACTS),
        MakeCommandWord(CMD_CONTACT_LIST, SUB_CONTACT_LIST_END),
        MakeCommandWord(CMD_ROOM_LIST, SUB_ROOM_LIST_ROOMS),
        MakeCommandWord(CMD_ROOM_LIST, SUB_ROOM_LIST_MEMBERS),
        MakeCommandWord(CMD_ROOM_LIST, SUB_ROOM_LIST_END),
    };
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(SignIn, SavedAccountRunsTheWholeChainIntoTheStores) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    FakeMainWindow& main = rig.windows->EnsureMainWindow();
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return main.Count(CMD_ROOM_LIST, SUB_ROOM_LIST_END) == 1; }));
    COrviAppCore& app = *rig.app;
    EXPECT_EQ(app.SessionsReady(), 1);

    // The server's packets arrived in the order of the chain, starting with the hello.
    const auto words = main.Commands();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), MakeCommandWord(CMD_HELLO, SUB_HELLO_READY));
    EXPECT_TRUE(IsSubsequence(LoginChain(), words));
    // Every one of them is a server sub-code of the command table with its fields.
    EXPECT_EQ(main.OffTable(), std::vector<std::string>());
    EXPECT_EQ(app.cipher.Id(), 1);
    EXPECT_EQ(app.loginBusy.load(), 0);
    EXPECT_EQ(app.freshLogin.load(), 0);

    // The stores hold the demo organisation.
    EXPECT_EQ(app.companies.Companies().GetCount(), 3);
    EXPECT_EQ(app.companies.GetCompName("VARTO"), "바르토");
    EXPECT_EQ(app.org.Users().GetCount(), 16);
    EXPECT_EQ(app.org.Depts().GetCount(), 12);
    EXPECT_EQ(app.org.Links().GetCount(), 16);
    EXPECT_EQ(app.org.GetUserName(3), "박지훈");
    EXPECT_EQ(app.org.GetUserDeptName(2), "플랫폼개발팀");
    auto me = app.org.GetUserCopy(1);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->grade, "과장");
    EXPECT_EQ(app.account.UserSeq(), 1);
    EXPECT_EQ(app.account.CompanyCode(), "VARTO");
    EXPECT_EQ(app.account.StatusLetter(), "O");
    ASSERT_TRUE(app.account.OwnDept());
    EXPECT_EQ(app.account.OwnDept()->name, "플랫폼개발팀");
    EXPECT_EQ(app.buddies.Buddies().GetCount(), 5);
    EXPECT_TRUE(app.buddies.IsBuddy(12));
    EXPECT_TRUE(app.buddies.GetBuddyCopy(2)->favourite);
    EXPECT_EQ(app.contacts.Contacts().GetCount(), 3);
    ASSERT_TRUE(app.contacts.FindByNumber("010-2345-6789"));
    EXPECT_EQ(app.contacts.FindByNumber("010-2345-6789")->name, "홍길동");
    EXPECT_EQ(app.rooms.GetCount(), 5);  // the demo account's five rooms
    EXPECT_FALSE(app.rooms.GetVersion().empty());
    auto team = app.rooms.Rooms().FindIf([](const CRoomObj& r) { return r.GetStoredTitle() == "플랫폼개발팀"; });
    ASSERT_TRUE(team);
    EXPECT_EQ(team->GetMemberIds(true).GetSize(), 4);
    // Newest room first.
    EXPECT_EQ(app.rooms.Rooms().GetAt(0)->GetStoredTitle(), "플랫폼개발팀");
    _ST_INFO st;
    EXPECT_TRUE(GetUserStatusInfo(2, st));
    EXPECT_EQ(st.name, "이서연");
    EXPECT_EQ(app.GetPhoneInfo().texts[login_phone_info::kExtension], "2001");
    EXPECT_EQ(app.options.CallSetting(1), "O");
    EXPECT_EQ(app.options.ReceiveDevice(), "L");
    EXPECT_EQ(app.GetServerInfo().ServerIP, "127.0.0.1");

    // The tray followed the sign-in; nothing asked for the login dialog.
    EXPECT_TRUE(rig.controller->HasTip("정보를 가져오고 있습니다."));
    EXPECT_EQ(rig.controller->Tips().back(), "온라인");
    EXPECT_EQ(rig.windows->loginDialogRuns, 0);
    EXPECT_EQ(rig.boxes->Count(), 0u);
    EXPECT_EQ(app.ConnectSuccesses(), 1);
}

TEST(SignIn, RefusedLoginShowsTheResultTextAndDoesNotRetry) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig::Account account;
    account.password = "wrong-password";
    SignInRig rig(server.WebBase(), server.MsgPort(), account);
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.windows->loginDialogRuns == 1; }));
    rig.PumpFor(800);

    EXPECT_TRUE(Contains(rig.boxes->Texts(), "로그인 아이디 또는 패스워드가 일치하지않습니다"));
    EXPECT_TRUE(rig.controller->HasTip("로그인실패"));
    EXPECT_EQ(rig.app->options.AutoLogin(), 0);
    EXPECT_EQ(rig.app->loginBusy.load(), 1);  // the login dialog holds it
    EXPECT_EQ(rig.app->ConnectSuccesses(), 1);
    EXPECT_EQ(rig.app->ReconnectWorkersStarted(), 0);
    EXPECT_EQ(rig.app->SessionsReady(), 0);
    EXPECT_EQ(rig.windows->loginDialogRuns, 1);
    // The cancelled login dialog ends the program.
    EXPECT_TRUE(rig.controller->Ended());
}

TEST(SignIn, ServerDropReconnectsAndRunsTheChainAgain) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    FakeMainWindow& main = rig.windows->EnsureMainWindow();
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.app->SessionsReady() == 1; }));
    const int usersBefore = rig.app->org.Users().GetCount();

    ASSERT_EQ(PostTo(server.WebBase(), "/_test/msg/close"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] { return main.Count(CMD_ROOM_LIST, SUB_ROOM_LIST_END) == 2; }));
    EXPECT_EQ(rig.app->SessionsReady(), 2);
    EXPECT_EQ(rig.app->ConnectSuccesses(), 2);
    EXPECT_EQ(main.Count(CMD_HELLO, SUB_HELLO_READY), 2);
    EXPECT_EQ(main.Count(CMD_LOGIN, SUB_LOGIN_ACCEPTED), 2);
    EXPECT_EQ(main.Count(CMD_ROOM_LIST, SUB_ROOM_LIST_END), 2);
    // The kept stores are not doubled.
    EXPECT_EQ(rig.app->org.Users().GetCount(), usersBefore);
    EXPECT_EQ(rig.app->rooms.GetCount(), 5);
    EXPECT_EQ(rig.app->cipher.Id(), 1);
}

// Every login chain seeds the presence table from the buddy list: one record per user,
// replaced by the next chain, however often the connection comes back.
TEST(SignIn, PresenceRecordsStayOnePerUserOverReconnects) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.app->SessionsReady() == 1; }));
    auto table = GetStInfoTable();
    ASSERT_TRUE(table);
    const int records = table->GetCount();
    EXPECT_EQ(records, rig.app->buddies.Buddies().GetCount());
    for (int i = 2; i <= 6; ++i) {
        ASSERT_EQ(PostTo(server.WebBase(), "/_test/msg/close"), 200);
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.app->SessionsReady() == i; }));
        EXPECT_EQ(table->GetCount(), records) << "after reconnect " << i - 1;
    }
    std::set<std::string> keys;
    for (const auto& r : table->Snapshot()) EXPECT_TRUE(keys.insert(r.key).second) << r.key;
}

// A frame the reader drops (a body stalled past the wait, an incomplete body) ends the
// connection; the reconnect signs in afresh and the chain brings back what was lost
// behind the dropped frame. Nothing is read out of step.
TEST(SignIn, ADroppedFrameReconnectsAndSignsInAfresh) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    FakeMainWindow& main = rig.windows->EnsureMainWindow();
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.app->SessionsReady() == 1; }));
    COrviAppCore& app = *rig.app;
    ASSERT_FALSE(app.buddies.IsBuddy(4));

    // The rest of the frame comes after 8 s (the wait gives up after about 3 s), the two
    // buddy notices behind it.
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/msg/split?ms=8000"), 200);
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/buddy?owner=1&user=4&op=add"), 200);
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/buddy?owner=1&user=5&op=favourite"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] { return app.SessionsReady() == 2; }));
    EXPECT_TRUE(app.buddies.IsBuddy(4));
    EXPECT_TRUE(app.buddies.GetBuddyCopy(5)->favourite);

    ASSERT_EQ(PostTo(server.WebBase(), "/_test/msg/incomplete"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] { return app.SessionsReady() == 3; }));
    rig.PumpFor(4000);  // past the time the stalled frame's rest reached the old connection
    EXPECT_EQ(app.ConnectSuccesses(), 3);
    EXPECT_EQ(main.Count(CMD_LOGIN, SUB_LOGIN_ACCEPTED), 3);
    for (std::uint32_t w : main.Commands()) {
        const std::uint16_t command = static_cast<std::uint16_t>(w & 0xffff);
        EXPECT_NE(command, devserver::CMD_DEV_TEST) << "a dropped frame was dispatched";
        EXPECT_NE(std::string(CommandName(command)), "") << "read out of step: " << w;
    }
    EXPECT_EQ(app.cipher.Id(), 1);
}

// A server that accepts the connection and then answers neither the hello nor the
// login: after the reply wait the connection ends and the usual reconnect follows;
// nothing shows the user online meanwhile. Once the server answers again, the sign-in
// completes.
TEST(SignIn, ASilentServerIsLeftAfterTheReplyWait) {
    struct Case {
        const char* silence;  // the server's switch for new connections
        int replyWaitMs;      // 0: the program's own wait
    };
    const Case cases[] = {{"/_test/msg/newsilent?after=hello", 1000}, {"/_test/msg/newsilent", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silence);
        DevServerProcess server;
        ASSERT_TRUE(server.Ok());
        ASSERT_EQ(PostTo(server.WebBase(), c.silence), 200);
        SignInRig rig(server);
        COrviAppCore& app = *rig.app;
        if (c.replyWaitMs) app.SetReplyWait(c.replyWaitMs);
        app.SetReconnectWait([] { return 1000; });
        FakeMainWindow& main = rig.windows->EnsureMainWindow();
        rig.Start();
        ASSERT_TRUE(rig.PumpUntil([&] { return app.ConnectSuccesses() == 1; }));
        bool shownOnline = false;
        const int waitMs = c.replyWaitMs ? c.replyWaitMs : COrviAppCore::kReplyWaitMs;
        // The messenger ends the connection itself.
        ASSERT_TRUE(rig.PumpUntil(
            [&] {
                shownOnline = shownOnline || app.IsSignedIn();
                return rig.controller->HasTip("오프라인");
            },
            waitMs + 15000));
        EXPECT_FALSE(shownOnline);
        EXPECT_FALSE(rig.controller->HasTip("온라인"));
        EXPECT_EQ(main.Count(CMD_LOGIN, SUB_LOGIN_ACCEPTED), 0);
        EXPECT_EQ(app.SessionsReady(), 0);
        EXPECT_EQ(app.ConnectSuccesses(), 1);

        // The reconnect comes, and this time the server answers.
        ASSERT_EQ(PostTo(server.WebBase(), "/_test/msg/newsilent?on=0"), 200);
        ASSERT_TRUE(rig.PumpUntil([&] { return app.SessionsReady() == 1; }, 2 * waitMs + 15000));
        EXPECT_GE(app.ConnectSuccesses(), 2);
        EXPECT_TRUE(app.IsSignedIn());
        EXPECT_EQ(rig.controller->Tips().back(), "온라인");
    }
}

TEST(SignIn, RefusedConnectionsKeepTheAttemptsComingUntilTheServerIsBack) {
    DevServerProcess web;
    ASSERT_TRUE(web.Ok());
    const int port = UnusedLoopbackPort();
    SignInRig rig(web.WebBase(), port, SignInRig::Account());
    rig.app->SetReconnectWait([] { return 50; });
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.app->ConnectFailures() >= 4; }));
    EXPECT_TRUE(rig.controller->HasTip("Orvi서버 연결실패 : 잠시후 다시 시도합니다."));
    // One worker per failed attempt, never two waiting at once.
    EXPECT_LE(rig.app->ReconnectWorkersStarted(), rig.app->ConnectFailures());
    EXPECT_EQ(rig.app->SessionsReady(), 0);

    DevServerProcess messaging({"--msg-port", std::to_string(port)});
    ASSERT_TRUE(messaging.Ok());
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.app->SessionsReady() == 1; }));
    EXPECT_EQ(rig.app->org.Users().GetCount(), 16);
}


const char* const kUpgradeQuestion = "최신버전이 존재합니다.\n업그레이드 하시겠습니까?";

TEST(SignIn, DeclinedUpgradeLeavesTheMessengerSignedOut) {
    DevServerProcess server({"--update-version", "1.0.3.0"});
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    const std::string record = WriteFakeUpdater(rig.home);
    rig.boxes->Answer(IDNO);
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.boxes->Count() == 1; }));
    rig.PumpFor(500);
    EXPECT_EQ(rig.boxes->Texts()[0], kUpgradeQuestion);
    EXPECT_EQ(rig.boxes->Shown()[0].style & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(rig.app->GetServerInfo().AppVer, "1.0.3.0");
    EXPECT_EQ(rig.app->ConnectSuccesses(), 0);
    EXPECT_FALSE(rig.app->SocketThread());
    EXPECT_FALSE(rig.controller->Ended());
    EXPECT_FALSE(IsFileExist(record));
    unsetenv("ORVI_PROGRAM_DIR");
}

TEST(SignIn, AcceptedUpgradeStartsTheUpdaterWithTheUrlAndEnds) {
    DevServerProcess server({"--update-version", "1.0.3.0"});
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    const std::string record = WriteFakeUpdater(rig.home);
    rig.boxes->Answer(IDYES);
    rig.Start();
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.controller->Ended(); }));
    EXPECT_EQ(rig.controller->EndResult(), IDOK);
    EXPECT_EQ(rig.app->ConnectSuccesses(), 0);
    ASSERT_TRUE(rig.PumpUntil([&] { return IsFileExist(record); }, 5000));
    std::string args;
    ASSERT_TRUE(ReadFile(record, args));
    EXPECT_EQ(args, "1\n" + server.WebBase() + "/update/Orvi.zip\n");
    unsetenv("ORVI_PROGRAM_DIR");
}

TEST(SignIn, SecondStartHandsOverToTheRunningInstance) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    ASSERT_TRUE(rig.StartSignedIn());

    SingleInstance first;
    ASSERT_TRUE(AcquireInstanceOrHandOver(first));
    SingleInstance second;
    EXPECT_FALSE(AcquireInstanceOrHandOver(second));
    EXPECT_FALSE(second.Held());
    // The running instance got its "open" command and brought the main window forward.
    ASSERT_TRUE(rig.PumpUntil([&] { return rig.windows->main->restores == 1; }, 5000));
    EXPECT_EQ(rig.windows->mainCreated, 1);
}

TEST(SignIn, PresenceAndBuddyNoticesUpdateTheStores) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    ASSERT_TRUE(rig.StartSignedIn());
    COrviAppCore& app = *rig.app;

    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/presence?user=2&status=A"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] {
        _ST_INFO st;
        return GetUserStatusInfo(2, st) && st.pcStatus == "A";
    }));
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/presence?user=3&status=O&device=P"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] {
        _ST_INFO st;
        return GetUserStatusInfo(3, st) && st.phoneStatus == "O" && st.pcStatus == "X";
    }));

    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/buddy?owner=1&user=4&op=add"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] { return app.buddies.IsBuddy(4); }));
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/buddy?owner=1&user=3&op=remove"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] { return !app.buddies.IsBuddy(3); }));
    EXPECT_TRUE(app.buddies.FindBuddy(3));  // the record stays
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/buddy?owner=1&user=5&op=favourite"), 200);
    ASSERT_TRUE(rig.PumpUntil([&] { return app.buddies.GetBuddyCopy(5)->favourite; }));
}

TEST(SignIn, ABurstOfNoticesReachesTheStoresAndTheWindowInOrder) {
    // 10,000 presence notices as fast as the server can queue them: the window must see
    // every one in the order sent, each after its own store update and before the next.
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    ASSERT_TRUE(rig.StartSignedIn());
    const int me = rig.app->account.Snapshot().userSeq;
    struct Seen {
        int user;
        std::string letter, stored;
    };
    std::vector<Seen> seen;
    rig.windows->main->onPacket = [&](const CNvPacket& p) {
        if (p.Command() != CMD_PRESENCE || p.SubCode() != SUB_PRESENCE_CHANGED) return;
        _ST_INFO st;
        const int user = p.ActingUser();
        seen.push_back({user, p.GetString(presence_status::kStatus), GetUserStatusInfo(user, st) ? st.pcStatus : "?"});
    };
    constexpr int kCount = 10000;
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/presence-burst?to=" + std::to_string(me) +
                                           "&count=" + std::to_string(kCount)),
              200);
    ASSERT_TRUE(rig.PumpUntil([&] { return seen.size() >= static_cast<std::size_t>(kCount); }, 60000))
        << seen.size();
    // The server sends from the buddies in turn with the letters O, A, X in turn.
    std::size_t period = 1;
    while (period < seen.size() && seen[period].user != seen[0].user) ++period;
    static const char* const kLetters[] = {"O", "A", "X"};
    std::map<int, std::string> last;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_EQ(seen[i].user, seen[i % period].user) << i;
        ASSERT_EQ(seen[i].letter, kLetters[i % 3]) << i;
        ASSERT_EQ(seen[i].stored, seen[i].letter) << i;  // its own update, not a later one
        last[seen[i].user] = seen[i].letter;
    }
    for (const auto& [user, letter] : last) {
        _ST_INFO st;
        ASSERT_TRUE(GetUserStatusInfo(user, st));
        EXPECT_EQ(st.pcStatus, letter) << user;
    }
}

TEST(SignIn, PresenceTravelsBetweenConnectedClients) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    SignInRig rig(server);
    ASSERT_TRUE(rig.StartSignedIn());

    // 이서연 (user 2, a buddy of the demo account) signs in elsewhere and goes away.
    RawClient other(server.MsgPort());
    ASSERT_TRUE(other.Login("seoyeon", "demo1234"));
    ASSERT_TRUE(rig.PumpUntil([&] {
        _ST_INFO st;
        return GetUserStatusInfo(2, st) && st.pcStatus == "O";
    }));
    ASSERT_TRUE(other.Status("A"));
    ASSERT_TRUE(rig.PumpUntil([&] {
        _ST_INFO st;
        return GetUserStatusInfo(2, st) && st.pcStatus == "A";
    }));
}

TEST(SignIn, TheServerClosesASessionThatFallsBehind) {
    // A client that signs in and then reads nothing: the server's queue for it reaches its
    // bound, and the server drops the connection instead of holding ever more frames.
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    RawClient slow(server.MsgPort(), 4096);
    ASSERT_TRUE(slow.Login("demo", "demo1234"));
    httplib::Client web("127.0.0.1", server.WebPort());
    web.set_read_timeout(120, 0);
    auto burst = [&](int count) {
        auto res = web.Post("/_test/demo/presence-burst?to=1&count=" + std::to_string(count), "", "text/plain");
        return res && res->status == 200 ? std::atoi(res->body.c_str()) : -1;
    };
    // Signed in once a notice reaches the session.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (burst(1) != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(burst(1), 1);
    constexpr int kMany = 200000;  // about 16 MB of frames
    const int sent = burst(kMany);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, kMany);
    EXPECT_TRUE(slow.ReadsToTheEnd(20000));
}

}  // namespace
}  // namespace orvi::test
