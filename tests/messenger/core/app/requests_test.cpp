// Requests, the send path and the reconnect rule, seen from a loopback peer.

#include <gtest/gtest.h>

#include <functional>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "platform/random15.h"
#include "tests/messenger/core/app/core_peer.h"

namespace orvi::test {
namespace {

// The default fixture is already connected when the test body starts, so the first packet the peer
// holds is the one sent on connecting.
TEST(SendPath, FirstPacketAfterConnectIsAPlainHello) {
    CoreFixture f;
    ASSERT_TRUE(f.app->IsConnected());
    const auto seen = f.peer.Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].command, CMD_HELLO);
    EXPECT_EQ(seen[0].sub, SUB_HELLO_REQUEST);
    EXPECT_EQ(seen[0].cipherId, 0);
    EXPECT_EQ(seen[0].lengthField, 28);  // finished: a bare header
    EXPECT_TRUE(seen[0].texts.empty());
    EXPECT_NE(f.app->Socket(), nullptr);
}

TEST(Requests, LoginCarriesFreshFlagTokenAndEncipheredPassword) {
    CoreFixture f;
    // The flag marks a login as the user's own: it turns the relogin field to N and is used up by
    // this one request. The second login below finds it at 0 and sends Y.
    f.app->freshLogin = 1;
    f.app->Login("VARTO", "demo", "시험pw");
    // WaitFor returns an index into Seen, or -1 when the packet doesn't arrive in time, so it has
    // to be checked before it is used.
    const int i = f.peer.WaitFor(CMD_LOGIN, SUB_LOGIN_REQUEST);
    ASSERT_GE(i, 0);
    SeenPacket p = f.peer.Seen()[static_cast<std::size_t>(i)];
    // Integer fields have an entry in texts too, and the same field constants index texts and
    // ints. The size is therefore the packet's field count.
    ASSERT_EQ(p.texts.size(), 11u);
    EXPECT_EQ(p.cipherId, 0);
    EXPECT_EQ(p.texts[login_request::kLoginId], "demo");
    std::string password;
    // The packet itself goes out plain, but its password field is enciphered with a key made from
    // the password. Decoding needs the same password text, here one with Korean letters.
    ASSERT_TRUE(DecodeLoginPasswordField(p.texts[login_request::kPasswordField], MakeSessionKey("시험pw"), &password));
    EXPECT_EQ(password, "시험pw");
    EXPECT_EQ(p.texts[login_request::kClientKind], "P");
    EXPECT_EQ(p.texts[login_request::kReserved1], " ");
    // No login has been accepted yet, so there is no token to send and the field holds 0.
    EXPECT_EQ(p.ints[login_request::kToken], 0);
    EXPECT_EQ(p.texts[login_request::kLanguage], "KO");
    EXPECT_EQ(p.texts[login_request::kCompanyCode], "VARTO");
    EXPECT_EQ(p.ints[login_request::kOne], 1);
    EXPECT_EQ(p.texts[login_request::kVersion], "1.0.2.1");
    EXPECT_EQ(p.texts[login_request::kRelogin], "N");
    EXPECT_EQ(f.app->freshLogin.load(), 0);
    EXPECT_EQ(f.controller.Count(WM_CONN_STATUS, CONN_LOGGING_IN), 1);

    // The accepted reply's token goes into the next login, which is automatic.
    CNvPacket reply(CMD_LOGIN, SUB_LOGIN_ACCEPTED);
    // The reply is read by position, so the order of these calls matters. The fourth field, 4242,
    // is the token that the next login has to carry.
    reply.AddInt(0);
    reply.AddInt(7);
    // One text field holds a whole user record split by backspace characters. Empty parts must
    // stay, or the later ones would shift.
    reply.AddString("7\b김민준\b\b과장\b\bVARTO\b010\b2007\bm@x\bX\b개발팀");
    reply.AddInt(4242);
    reply.AddString("VARTO");
    reply.AddInt(6);
    auto r = Received(reply);
    f.app->OnLoginReply(*r);
    EXPECT_EQ(f.app->account.Token(), "4242");
    EXPECT_EQ(f.app->cipher.Id(), 0);  // no field 7: the cipher stays off
    f.app->Login("VARTO", "demo", "시험pw");
    // The first login is still in the peer's list, so this waits up to 5000 ms for the second
    // packet of that kind.
    const int j = f.peer.WaitFor(CMD_LOGIN, SUB_LOGIN_REQUEST, 5000, 2);
    ASSERT_GE(j, 0);
    p = f.peer.Seen()[static_cast<std::size_t>(j)];
    EXPECT_EQ(p.ints[login_request::kToken], 4242);
    EXPECT_EQ(p.texts[login_request::kRelogin], "Y");
}

TEST(Requests, LoginWithoutPasswordShowsTheMessageAndSendsNothing) {
    CoreFixture f;
    // An empty password and an empty ID are refused alike, each with its own box, so two calls
    // give two messages.
    f.app->Login("VARTO", "demo", "");
    f.app->Login("VARTO", "", "pw");
    EXPECT_EQ(f.boxes->Texts(), (std::vector<std::string>{"ID/PW가 지정되지 않았습니다", "ID/PW가 지정되지 않았습니다"}));
    // Nothing is expected, so the wait always runs its full length and is kept at 200 ms.
    EXPECT_EQ(f.peer.WaitFor(CMD_LOGIN, SUB_LOGIN_REQUEST, 200), -1);
}

TEST(Requests, LoginWhileDownIsPendingAndConnects) {
    CoreFixture f(false);
    f.app->Login("VARTO", "demo", "pw");
    EXPECT_EQ(f.app->loginPending.load(), 1);
    EXPECT_GE(f.peer.WaitFor(CMD_HELLO, SUB_HELLO_REQUEST), 0);
    // Only the hello has gone out at this point. The login is remembered in loginPending, not sent
    // along with the connection.
    EXPECT_EQ(f.peer.Count(CMD_LOGIN, SUB_LOGIN_REQUEST), 0);
    EXPECT_TRUE(f.boxes->Texts().empty());
}

TEST(SendPath, PacketsWhileDownAreDroppedAndStartAConnect) {
    CoreFixture f(false);
    auto keepAlive = std::make_unique<CNvPacket>(CMD_KEEPALIVE, SUB_KEEPALIVE_CLIENT);
    keepAlive->AddString("O");
    keepAlive->Finish();
    // A keep-alive refused while down stays silent, whereas the chat further on brings up a
    // message. Both calls return false and start a connection.
    EXPECT_FALSE(f.app->SendPacket(std::move(keepAlive)));
    EXPECT_TRUE(f.boxes->Texts().empty());
    ASSERT_TRUE(f.Pump([&] { return f.app->IsConnected(); }));
    // The messenger counts as connected once the handshake is done, which may be before
    // the peer has taken the connection: its hello shows the peer holds it to drop.
    ASSERT_GE(f.peer.WaitFor(CMD_HELLO, SUB_HELLO_REQUEST), 0);
    // The refused packet doesn't turn up after the connection is made: it was dropped, not queued.
    // A caller that needs it delivered must send it again.
    EXPECT_EQ(f.peer.Count(CMD_KEEPALIVE, SUB_KEEPALIVE_CLIENT), 0);

    f.peer.Drop();
    // The messenger learns of the close only while messages are pumped. Sending before that would
    // still take the connected path.
    ASSERT_TRUE(f.Pump([&] { return !f.app->IsConnected(); }));
    auto chat = Packet(CMD_CHAT, SUB_CHAT_SEND, {"1000", "C", "안녕"});
    EXPECT_FALSE(f.app->SendPacket(std::move(chat)));
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{"통신을 재연결하는 중입니다. 잠시만 기다려 주세요"});
    EXPECT_EQ(f.peer.Count(CMD_CHAT, SUB_CHAT_SEND), 0);
    EXPECT_FALSE(f.app->SendPacket(nullptr));
}

TEST(SendPath, CipherStampsPayloadsButLeavesEmptyPacketsPlain) {
    CoreFixture f;
    // The key and the cipher id are set separately. The id is the number stamped into each
    // enciphered packet's header, as the 2 below shows.
    f.app->cipher.SetKey(MakeSessionKey("pw"));
    f.app->cipher.SetId(2);
    f.app->RequestMySettings();  // no fields
    f.app->SendMyStatus("A");
    const int a = f.peer.WaitFor(CMD_PROFILE, SUB_PROFILE_SETTINGS);
    const int b = f.peer.WaitFor(CMD_PRESENCE, SUB_PRESENCE_SET);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // With no payload there is nothing to encipher, so the header says 0 even though a cipher is
    // active.
    EXPECT_EQ(f.peer.Seen()[static_cast<std::size_t>(a)].cipherId, 0);
    EXPECT_EQ(f.peer.Seen()[static_cast<std::size_t>(b)].cipherId, 2);
}

// Every request the session core builds is a client sub-code of the command table and
// carries the table's number of fields.
TEST(Requests, EveryBuilderWritesTheTableFieldCount) {
    CoreFixture f;
    // The builders need some state to work from: a user number of our own, and user 9 for the
    // buddy requests to refer to.
    f.app->account.SetUserSeq(7);
    f.app->org.AddUserRecord("7\b김민준\b\b과장", USER_LAYOUT_PROFILE, true);
    f.app->org.AddUserRecord("9\b이서연\b\b대리", USER_LAYOUT_PROFILE, true);
    // The buddy delete asks before it sends. Without a prepared yes there would be no packet and
    // the loop would stop at that entry.
    f.boxes->Answer(IDYES);
    // Logout must stay last, since it clears the account and the stores that other builders read.
    const std::vector<std::pair<const char*, std::function<void()>>> builders = {
        {"Login", [&] { f.app->Login("VARTO", "demo", "pw"); }},
        {"SendMyStatus", [&] { f.app->SendMyStatus("A"); }},
        {"RequestOrgList", [&] { f.app->RequestOrgList(); }},
        {"RequestRoomInfo", [&] { f.app->RequestRoomInfo("2000", true, false); }},
        {"RequestMySettings", [&] { f.app->RequestMySettings(); }},
        {"RequestCallSettings", [&] { f.app->RequestCallSettings(); }},
        {"SendPhotoChange", [&] { f.app->SendPhotoChange(); }},
        {"SendReceiveDevice", [&] { f.app->SendReceiveDevice(); }},
        {"ReloadContacts", [&] { f.app->ReloadContacts(); }},
        {"SendLeaveRoom", [&] { f.app->SendLeaveRoom(2000); }},
        {"SendBuddyAdd", [&] { f.app->SendBuddyAdd(9); }},
        {"ConfirmBuddyDelete", [&] { f.app->ConfirmBuddyDelete(WindowHandle(), 9); }},
        {"RequestUserSearch", [&] { f.app->RequestUserSearch("김", "X", 3, 5); }},
        {"RequestBuddyList", [&] { f.app->RequestBuddyList(); }},
        {"RequestContactList", [&] { f.app->RequestContactList(); }},
        {"RequestRoomList", [&] { f.app->RequestRoomList(); }},
        {"SendPresenceUnwatch", [&] { f.app->SendPresenceUnwatch(9); }},
        {"SendHello", [&] { f.app->SendHello(); }},
        {"Logout", [&] { f.app->Logout(); }},
    };
    // Counting starts after what the peer has already seen, such as the hello. Each builder must
    // then send exactly one packet, or every later entry would be compared with the wrong one.
    std::size_t expected = f.peer.Seen().size();
    for (const auto& [name, build] : builders) {
        build();
        ++expected;
        ASSERT_TRUE(f.Pump([&] { return f.peer.Seen().size() >= expected; })) << name;
        const SeenPacket p = f.peer.Seen()[expected - 1];
        const SubCodeEntry* row = FindSubCode(p.command, p.sub);
        ASSERT_NE(row, nullptr) << name << ": " << p.command << "/" << p.sub;
        EXPECT_NE(row->direction, Direction::kToClient) << name;
        ASSERT_TRUE(row->fields.known) << name;
        const int count = static_cast<int>(p.texts.size());
        // A list packet has a fixed head followed by items, so it must exceed the fixed count by
        // at least one. Any other packet must match it exactly.
        if (row->fields.list) {
            EXPECT_GT(count, row->fields.fixed) << name << " (" << row->name << ")";
        } else {
            EXPECT_EQ(count, row->fields.fixed) << name << " (" << row->name << ")";
        }
    }
}

TEST(Requests, BuildersFollowTheCommandTable) {
    CoreFixture f;
    f.app->account.SetUserSeq(7);
    // 7 is our own number, set just above. Adding oneself is refused and sends nothing, so the
    // first packet after the hello is the one for 9.
    EXPECT_FALSE(f.app->SendBuddyAdd(7));
    EXPECT_TRUE(f.app->SendBuddyAdd(9));
    f.app->RequestOrgList();
    f.app->RequestUserSearch("김", "X", 3, 5);
    // This is 2 to the power 53 plus 1, which a double can't hold: passing through one would give
    // ...992. The exact text expected below proves the id stays an integer.
    f.app->SendLeaveRoom(9007199254740993LL);
    f.app->rooms.AddRoomRecord("1000\bS\b\bC\b\b\b2\b0\bY\bY", false);
    f.app->RequestRoomInfo("1000", false, false);  // known: nothing
    f.app->RequestRoomInfo("", true, true);        // empty: nothing
    // The second argument asks again even for a known room, and the third becomes the Y or N in
    // the packet. An unknown room such as 2000 is asked for without it.
    f.app->RequestRoomInfo("1000", true, true);
    f.app->RequestRoomInfo("2000", false, false);

    // The second room request is the last packet sent, and one connection keeps its order, so all
    // earlier ones have arrived too. This also ensures the list isn't empty when the hello is
    // skipped.
    ASSERT_GE(f.peer.WaitFor(CMD_ROOM, SUB_ROOM_INFO, 5000, 2), 0);
    const auto seen = f.peer.Seen();
    std::vector<SeenPacket> sent(seen.begin() + 1, seen.end());  // after the hello
    // Nine requests are made and three send nothing: adding oneself, the known room and the empty
    // room id.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0].command, CMD_BUDDY);
    EXPECT_EQ(sent[0].ints[buddy_user::kUserSeq], 9);
    EXPECT_EQ(sent[1].texts, (std::vector<std::string>{"", "Quen", "G", "D"}));
    EXPECT_EQ(sent[2].texts[user_search_request::kEcho], "3;5");
    EXPECT_EQ(sent[2].texts[user_search_request::kText], "김");
    EXPECT_EQ(sent[2].ints[user_search_request::kTag], 5);
    EXPECT_EQ(sent[2].texts[user_search_request::kScope], "A");
    EXPECT_EQ(sent[3].texts[room_id::kRoomId], "9007199254740993");
    EXPECT_EQ(sent[4].texts, (std::vector<std::string>{"1000", "Y"}));
    EXPECT_EQ(sent[5].texts, (std::vector<std::string>{"2000", "N"}));
}

TEST(Requests, LogoutForgetsTheAccountAndTheSessionStores) {
    CoreFixture f;
    f.app->account.SetCredentials("VARTO", "demo", "pw");
    // Options and stores are filled first, so the zeros and empty values after the logout show a
    // real change.
    f.app->options.SetAutoLogin(1);
    f.app->options.SetHideStart(1);
    f.app->buddies.AddRecord("3\bY\bY");
    f.app->buddies.SetVersion("B1");
    f.app->rooms.AddRoomRecord("1000\bS\b\bC\b\b\b2\b0\bY\bY", false);
    f.app->Logout();
    EXPECT_GE(f.peer.WaitFor(CMD_LOGOUT, SUB_LOGOUT_REQUEST), 0);
    EXPECT_EQ(f.EndedPrograms(), (std::vector<std::string>{"ORVIShare", "ORVIVoice"}));
    EXPECT_EQ(f.app->account.LoginId(), "");
    EXPECT_EQ(f.app->account.StatusLetter(), "X");
    EXPECT_EQ(f.app->options.AutoLogin(), 0);
    EXPECT_EQ(f.app->options.HideStart(), 0);
    EXPECT_EQ(f.app->buddies.Buddies().GetCount(), 0);
    EXPECT_EQ(f.app->buddies.GetVersion(), "");
    EXPECT_EQ(f.app->rooms.GetCount(), 0);
}

TEST(Reconnect, OneWorkerWaitsAndTheConnectionComesBack) {
    CoreFixture f;
    // Atomic because the wait function runs on the reconnect worker while the test reads the
    // count.
    std::atomic<int> waits{0};
    f.app->SetReconnectWait([&] {
        ++waits;
        // 300 ms replaces the random default: short for a test, yet long enough for the two extra
        // starts below to fall inside the wait.
        return 300;
    });
    f.peer.Drop();
    ASSERT_TRUE(f.Pump([&] { return f.app->ReconnectWaiting(); }));
    // More closes and failures while the worker waits start no second one.
    f.app->StartReconnect();
    f.app->StartReconnect();
    EXPECT_EQ(f.app->ReconnectWorkersStarted(), 1);
    // The fixture's first connection accounts for one hello, so the second one marks the
    // reconnect.
    ASSERT_TRUE(f.Pump([&] { return f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST) == 2; }));
    EXPECT_EQ(f.peer.Accepted(), 2);
    EXPECT_EQ(waits.load(), 1);
    EXPECT_FALSE(f.app->ReconnectWaiting());
    EXPECT_EQ(f.controller.Count(WM_CONN_STATUS, CONN_CONNECTING), 1);
}

TEST(Reconnect, DefaultWaitStaysWithinOneToThirtyThreeSeconds) {
    // The fixed seed gives the same 20,000 draws on every run, so the bounds below can't fail by
    // chance.
    SeedRand15(12345);
    int lo = 1 << 30, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        const int w = COrviAppCore::DefaultReconnectWaitMs();
        lo = std::min(lo, w);
        hi = std::max(hi, w);
    }
    // The lower bound must be hit exactly, while the upper one is only limited: 32767 is the
    // largest 15-bit value and needn't be drawn. The last check makes sure the waits really spread
    // up to that end.
    EXPECT_EQ(lo, 1000);
    EXPECT_LE(hi, 32767);
    EXPECT_GT(hi, 30000);
}

TEST(Reconnect, ShutdownEndsAWaitingWorkerAndTheSocketThreadAtOnce) {
    CoreFixture f;
    // A wait no test outlives: Shutdown returns only when it ends the wait itself.
    f.app->SetReconnectWait([] { return 24 * 3600 * 1000; });
    f.peer.Drop();
    // The worker must already be waiting, or Shutdown could run before there is a wait to end.
    ASSERT_TRUE(f.Pump([&] { return f.app->ReconnectWaiting(); }));
    f.app->Shutdown();
    // The socket thread is gone by the time Shutdown returns, not at some later moment, so the
    // caller needs no wait of its own.
    EXPECT_FALSE(f.app->SocketThread());
    // Nothing connects any more.
    f.app->Connect();
    EXPECT_FALSE(f.app->SocketThread());
}

}  // namespace
}  // namespace orvi::test
