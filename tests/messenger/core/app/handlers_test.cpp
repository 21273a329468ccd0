// The dispatcher's handlers: what each server packet does to the stores, the flags, the
// windows and the next request.

#include <gtest/gtest.h>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/persist/registry_access.h"
#include "messenger/core/protocol/commands.h"
#include "tests/messenger/core/app/core_peer.h"

namespace orvi::test {
namespace {

// A user line with all the common fields (0-9) and a department text.
std::string UserLine(int seq, const std::string& name, int extra = 1) {
    // Joins ten parts, indexes 0 to 9, separated by backspace characters; each extra adds one
    // more. With extra at 1 the line has 11 parts, and with 2 it has 12, the last being "N".
    std::string s = std::to_string(seq) + "\b" + name + "\b\b대리\b\bVARTO\b010-1\b20\bu@x\bX";
    for (int i = 0; i < extra; ++i) s += "\b" + std::string(i == 0 ? "개발팀" : "N");
    return s;
}

// Room lines of ten parts. The second part tells the kinds apart, S for one-to-one and M for a
// group, and the third is the title, empty for the one-to-one room.
const char* const kOneToOne = "1000\bS\b\bC\bhi\b20261201\b2\b0\bY\bY";
const char* const kGroup = "2000\bM\b팀방\bC\bhi\b20261202\b3\b0\bY\bY";

// Sends the packet through its byte form and then calls the handler directly, so its effects are
// there on return without pumping. The member pointer works because TestCore makes the handlers
// public.
void Apply(TestCore& app, void (TestCore::*handler)(CNvPacket&), std::unique_ptr<CNvPacket> built) {
    auto p = Received(*built);
    (app.*handler)(*p);
}

TEST(Handlers, BuddyChangesKeepOneRecordPerUser) {
    CoreFixture f(false);
    TestCore& app = *f.app;
    app.org.AddUserRecord(UserLine(5, "정우진"), 0, false);
    // Starts as a favourite that is not a buddy: the second part is the favourite mark and the
    // third the buddy flag.
    app.buddies.AddRecord("5\bY\bN");
    Apply(app, &TestCore::OnBuddyChange, Packet(CMD_BUDDY, SUB_BUDDY_ADDED, {UserLine(5, "정우진")}));
    auto b = app.buddies.GetBuddyCopy(5);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->flag);
    EXPECT_TRUE(b->favourite);  // only the is-buddy flag changed

    // A new buddy known to the organisation becomes a plain buddy.
    app.org.AddUserRecord(UserLine(6, "강하은"), 0, false);
    Apply(app, &TestCore::OnBuddyChange, Packet(CMD_BUDDY, SUB_BUDDY_ADDED, {UserLine(6, "강하은")}));
    EXPECT_TRUE(app.buddies.IsBuddy(6));
    EXPECT_FALSE(app.buddies.GetBuddyCopy(6)->favourite);

    CNvPacket removed(CMD_BUDDY, SUB_BUDDY_DELETED);
    removed.AddInt(5);
    auto r = Received(removed);
    app.OnBuddyChange(*r);
    b = app.buddies.GetBuddyCopy(5);
    ASSERT_TRUE(b);  // the record stays
    // Deleting clears both marks but keeps the record, so a lookup still succeeds and callers must
    // check the flag.
    EXPECT_FALSE(b->flag);
    EXPECT_FALSE(b->favourite);

    CNvPacket fav(CMD_BUDDY, SUB_BUDDY_FAVOURITE_SET);
    fav.AddInt(6);
    fav.AddString("Y");
    auto rf = Received(fav);
    app.OnBuddyChange(*rf);
    EXPECT_TRUE(app.buddies.GetBuddyCopy(6)->favourite);
    // User number 0 is not a valid user, so the line adds nothing and the count stays at the two
    // records for 5 and 6.
    Apply(app, &TestCore::OnBuddyChange, Packet(CMD_BUDDY, SUB_BUDDY_ADDED, {"0\bnobody"}));
    EXPECT_EQ(app.buddies.Buddies().GetCount(), 2);
}

TEST(Handlers, BuddyListUserLinesNeedThirteenPartsToBecomeBuddies) {
    CoreFixture f(false);
    TestCore& app = *f.app;
    // One part short of the thirteen needed: the user enters the organisation but gets no buddy
    // record.
    const std::string twelve = UserLine(3, "박지훈", 2);    // 12 parts
    // Eleven parts from UserLine and five more make 16, enough for a buddy record as well.
    const std::string buddy = UserLine(4, "최수아", 1) + "\bY\bY\bY\b팀\b바르토";  // 16 parts
    Apply(app, &TestCore::OnBuddyList, Packet(CMD_BUDDY_LIST, SUB_BUDDY_LIST_USERS, {twelve, buddy}));
    EXPECT_TRUE(app.org.FindUser(3));
    EXPECT_FALSE(app.buddies.FindBuddy(3));
    EXPECT_TRUE(app.buddies.IsBuddy(4));
    EXPECT_TRUE(app.buddies.GetBuddyCopy(4)->favourite);
    _ST_INFO st;
    ASSERT_TRUE(GetUserStatusInfo(4, st));
    EXPECT_EQ(st.name, "최수아");
    // The status comes from part 9 of the line, the last of the common fields. User 3 has none,
    // although that line carried the same letter.
    EXPECT_EQ(st.pcStatus, "X");
    EXPECT_FALSE(GetUserStatusInfo(3, st));
}

TEST(Handlers, RoomLeavingDependsOnTheRoomKind) {
    CoreFixture f(false);
    TestCore& app = *f.app;
    app.rooms.AddRoomRecord(kOneToOne, false);
    app.rooms.AddRoomRecord(kGroup, false);
    for (int seq : {1, 2}) app.rooms.FindRoom(1000)->AddMember(seq);
    for (int seq : {1, 2, 3}) app.rooms.FindRoom(2000)->AddMember(seq);

    // The acting user is the one who left. In a one-to-one room the other side's leaving changes
    // nothing, so the room can go on being used.
    Apply(app, &TestCore::OnRoomReply, Packet(CMD_ROOM, SUB_ROOM_LEFT_NOTICE, {"1000"}, 2));
    EXPECT_TRUE(app.rooms.FindRoom(1000)->FindMember(2, true));
    EXPECT_TRUE(app.rooms.FindRoom(1000)->IsActive());

    // In a group the same notice removes the member, taking the count from 3 to 2.
    Apply(app, &TestCore::OnRoomReply, Packet(CMD_ROOM, SUB_ROOM_LEFT_NOTICE, {"2000"}, 3));
    EXPECT_FALSE(app.rooms.FindRoom(2000)->FindMember(3, true));
    EXPECT_EQ(app.rooms.FindRoom(2000)->GetMemberCount(), 2);
    EXPECT_TRUE(app.rooms.FindRoom(2000)->IsActive());

    // This is the own leaving, told by another sub code, and it makes the room inactive.
    Apply(app, &TestCore::OnRoomReply, Packet(CMD_ROOM, SUB_ROOM_LEFT, {"1000"}, 1));
    EXPECT_FALSE(app.rooms.FindRoom(1000)->IsActive());
    EXPECT_TRUE(app.rooms.FindRoom(1000)->FindMember(1, true));  // one-to-one: members stay
}

TEST(Handlers, RoomRecordsMembersAndTitles) {
    CoreFixture f(false);
    TestCore& app = *f.app;
    // The first field is the room number and the second the record line, which starts with the
    // same number.
    Apply(app, &TestCore::OnRoomReply, Packet(CMD_ROOM, SUB_ROOM_RECORD, {"2000", kGroup}));
    ASSERT_TRUE(app.rooms.FindRoom(2000));
    Apply(app, &TestCore::OnRoomReply,
          Packet(CMD_ROOM, SUB_ROOM_MEMBER_LINES, {"2000", "1\b김민준\b\bY\b5", "2\b이서연\b\bY\b3", "3\b박지훈\b\bN\b0"}));
    auto room = app.rooms.FindRoom(2000);
    // Three lines came but the third says N in its fourth part, so that user is not counted.
    EXPECT_EQ(room->GetMemberCount(), 2);
    EXPECT_EQ(app.org.GetUserName(2), "이서연");
    Apply(app, &TestCore::OnRoomReply, Packet(CMD_ROOM, SUB_ROOM_TITLE_SET, {"2000", "새 제목", "Y"}));
    EXPECT_EQ(room->GetStoredTitle(), "새 제목");
    // Set by the third field of the title packet, the "Y".
    EXPECT_TRUE(room->GetField8());
    // Detail lines carry activity and read mark in parts 11 and 12.
    Apply(app, &TestCore::OnRoomReply, Packet(CMD_ROOM, SUB_ROOM_MEMBERS, {"2000", UserLine(3, "박지훈", 1) + "\bY\b9\bY"}));
    // The line has parts 0 to 10 from UserLine, then Y at 11 and 9 at 12. User 3, left out before,
    // is now active with read mark 9.
    EXPECT_TRUE(room->FindMember(3, true));
    EXPECT_EQ(room->GetMemberCopy(3)->readMark, 9);
    // Room list members for a room that is not there change nothing.
    Apply(app, &TestCore::OnRoomList, Packet(CMD_ROOM_LIST, SUB_ROOM_LIST_MEMBERS, {"3000", "1\b김민준\b\bY\b5"}));
    EXPECT_FALSE(app.rooms.FindRoom(3000));
}

TEST(Handlers, NewMessageBringsALeftOneToOneRoomBack) {
    // Connected, unlike the tests above, because the second half looks for a request that must
    // reach the peer.
    CoreFixture f;
    TestCore& app = *f.app;
    app.account.SetUserSeq(1);
    app.rooms.AddRoomRecord(kOneToOne, false);
    auto room = app.rooms.FindRoom(1000);
    room->AddMember(1);
    room->AddMember(2);
    // Puts the room in the state after the own user has left: the own membership and the room
    // itself are both inactive.
    room->SetMemberActive(1, false);
    room->SetActive(false);

    CNvPacket chat(CMD_CHAT, SUB_CHAT_NEW);
    chat.SetActingUser(2);
    chat.AddString("1000");
    // The message number. It becomes the sender's read mark below, since who writes a message has
    // also read up to it.
    chat.AddInt(77);
    chat.AddString("C");
    chat.AddString("20261205101010");
    chat.AddString("<다시> 안녕");
    chat.AddInt(2);
    chat.AddString("N");
    auto r = Received(chat);
    app.OnChatEvent(*r);
    EXPECT_TRUE(room->IsActive());
    EXPECT_TRUE(room->FindMember(1, true));
    EXPECT_EQ(room->GetMemberCopy(2)->readMark, 77);
    // The text is kept with its angle brackets escaped, so it can be put into HTML without being
    // taken for a tag.
    EXPECT_EQ(room->GetLastMsg(), "&lt;다시&gt; 안녕");
    EXPECT_EQ(room->GetLastMsgTime(), "20261205101010");

    // A message for a room that is not known asks for its record.
    Apply(app, &TestCore::OnChatEvent, Packet(CMD_CHAT, SUB_CHAT_NEW, {"5555"}, 2));
    const int i = f.peer.WaitFor(CMD_ROOM, SUB_ROOM_INFO);
    ASSERT_GE(i, 0);
    EXPECT_EQ(f.peer.Seen()[static_cast<std::size_t>(i)].texts, (std::vector<std::string>{"5555", "N"}));
    // Asking does not create the room; it appears once the server sends its record.
    EXPECT_FALSE(app.rooms.FindRoom(5555));
}

TEST(Handlers, CallSettingsDefaultsAndTheNextStepOfTheChain) {
    CoreFixture f;
    TestCore& app = *f.app;
    // Seven empty fields: the first two settings fall back to "O" and "N", the other five stay
    // empty. The reply also moves the sign-in on to the organisation list.
    Apply(app, &TestCore::OnCallSettingReply, Packet(CMD_CALL_SETTING, SUB_CALL_SETTING_REPLY, {"", "", "", "", "", "", ""}));
    EXPECT_EQ(app.options.CallSetting(1), "O");
    EXPECT_EQ(app.options.CallSetting(2), "N");
    for (int i = 3; i <= 7; ++i) EXPECT_EQ(app.options.CallSetting(i), "");
    EXPECT_GE(f.peer.WaitFor(CMD_ORG_LIST, SUB_ORG_LIST_REQUEST), 0);
}

TEST(Handlers, ProfileRepliesSendOnePendingChangeEach) {
    CoreFixture f;
    TestCore& app = *f.app;
    app.account.SetUserSeq(1);
    app.org.AddUserRecord("1\b김민준\b/photo/1.png\b과장\b\bVARTO\b010\b2001\bm@x\bX\b팀", 0, false);
    app.options.SetReceiveDevice("H");
    // Both changes wait at once. Each profile reply sends one of them, the photo first, so the
    // server is not given two changes together.
    app.account.SetPhotoChangePending(true);
    app.account.SetDeviceChangePending(true);
    Apply(app, &TestCore::OnProfileReply, Packet(CMD_PROFILE, SUB_PROFILE_CHANGED, {"R", "x"}));
    const int a = f.peer.WaitFor(CMD_PROFILE, SUB_PROFILE_CHANGE);
    ASSERT_GE(a, 0);
    EXPECT_EQ(f.peer.Seen()[static_cast<std::size_t>(a)].texts, (std::vector<std::string>{"I", "/photo/1.png"}));
    // The device change must not have gone out yet. WaitFor looks for 200 ms and gives -1 when no
    // such packet came.
    EXPECT_EQ(f.peer.WaitFor(CMD_PROFILE, SUB_PROFILE_DEVICE, 200), -1);
    Apply(app, &TestCore::OnProfileReply, Packet(CMD_PROFILE, SUB_PROFILE_CHANGED, {"I", "/photo/1.png"}));
    // The reply to the photo change releases the device change.
    const int b = f.peer.WaitFor(CMD_PROFILE, SUB_PROFILE_DEVICE);
    ASSERT_GE(b, 0);
    EXPECT_EQ(f.peer.Seen()[static_cast<std::size_t>(b)].texts, std::vector<std::string>{"H"});
    EXPECT_FALSE(app.account.PhotoChangePending());
    EXPECT_FALSE(app.account.DeviceChangePending());

    // The own settings of the chain: the device is stored, the call settings asked.
    Apply(app, &TestCore::OnProfileReply, Packet(CMD_PROFILE, SUB_PROFILE_SETTINGS_REPLY, {"L"}));
    EXPECT_EQ(app.options.ReceiveDevice(), "L");
    EXPECT_GE(f.peer.WaitFor(CMD_CALL_SETTING, SUB_CALL_SETTING_GET), 0);
}

TEST(Handlers, LoginReplyStatusLetterRules) {
    struct Case {
        std::string letter;
        std::string after;
        bool announced;
    };
    // "X" and an empty letter become "O", and "O" stays; in these three cases nothing is
    // announced. "A" is kept and sent to the server, as a status the user chose.
    for (const Case& c : {Case{"X", "O", false}, Case{"", "O", false}, Case{"O", "O", false}, Case{"A", "A", true}}) {
        CoreFixture f;
        f.app->account.SetStatusLetter(c.letter);
        // The fields must be added in this order, since the handler reads them by position; the
        // third is the own user line, which ends up in the organisation.
        CNvPacket reply(CMD_LOGIN, SUB_LOGIN_ACCEPTED);
        reply.AddInt(0);
        reply.AddInt(1);
        reply.AddString(UserLine(1, "김민준"));
        reply.AddInt(10);
        reply.AddString("VARTO");
        reply.AddInt(6);
        auto r = Received(reply);
        f.app->OnLoginReply(*r);
        EXPECT_EQ(f.app->account.StatusLetter(), c.after) << c.letter;
        // Waiting for this request first gives the count below a fixed point: packets arrive in
        // order, so a presence packet sent before it has been recorded by then.
        ASSERT_GE(f.peer.WaitFor(CMD_PROFILE, SUB_PROFILE_SETTINGS), 0);
        EXPECT_EQ(f.peer.Count(CMD_PRESENCE, SUB_PRESENCE_SET), c.announced ? 1 : 0) << c.letter;
        EXPECT_TRUE(f.app->org.GetUserCopy(1)->flag);  // the own record is forced active
    }
}

TEST(Handlers, RefusedLoginWithoutDialogRestartsTheSignIn) {
    CoreFixture f;
    f.app->loginBusy = 1;
    // Both options start at 1, so the zeros at the end show that the refusal cleared them.
    // Otherwise the restarted sign-in would use the refused password again without asking.
    f.app->options.SetAutoLogin(1);
    f.app->options.SetHideStart(1);
    CNvPacket refusal(CMD_LOGIN, SUB_ERROR);
    refusal.AddInt(RESULT_BAD_LOGIN);
    refusal.AddInt(0);
    refusal.AddString("");
    // Sent through the socket and not applied directly, so reading, dispatching and the handler
    // all take part.
    ASSERT_TRUE(f.peer.Send(refusal));
    ASSERT_TRUE(f.Pump([&] { return f.controller.Count(WM_START_SESSION, 0) == 1; }));
    // The packet's text field is empty, so the text comes from the result code.
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{"로그인 아이디 또는 패스워드가 일치하지않습니다"});
    EXPECT_EQ(f.app->loginBusy.load(), 0);
    EXPECT_EQ(f.controller.Count(WM_CONN_STATUS, CONN_LOGIN_FAILED), 1);
    EXPECT_EQ(f.app->options.AutoLogin(), 0);
    EXPECT_EQ(f.app->options.HideStart(), 0);
}

TEST(Handlers, RefusedLoginWithTheDialogOpenTellsTheDialog) {
    CoreFixture f;
    RecordingWindow dialog;
    // With a dialog registered, the refusal goes to it and the sign-in is not restarted, since the
    // user can correct the entry there.
    SetLoginDialogWindow(dialog.GetTargetHandle());
    CNvPacket refusal(CMD_LOGIN, SUB_ERROR);
    refusal.AddInt(RESULT_BAD_LOGIN);
    refusal.AddInt(0);
    ASSERT_TRUE(f.peer.Send(refusal));
    ASSERT_TRUE(f.Pump([&] { return dialog.Count(WM_APP_NOTICE, NOTICE_LOGIN_REFUSED) == 1; }));
    EXPECT_EQ(f.controller.Count(WM_START_SESSION, 0), 0);
    EXPECT_EQ(f.boxes->Shown()[0].caption, "Quen");
    // The dialog is destroyed before the fixture, so its handle has to be cleared here; the
    // fixture's own clearing would come too late.
    SetLoginDialogWindow(WindowHandle());
}

TEST(Handlers, ServerRefusalTextsAndActions) {
    struct Case {
        int code;
        std::string text;
        std::string shown;
        bool quits;
    };
    // The rows cover an unknown code, a text from the server that is shown as it is, a code with a
    // built-in text that also ends the program, and code 0, which shows nothing.
    const Case cases[] = {
        {17, "", "지정되지 않은 오류입니다 (17)", false},
        {14, "사용자 문구", "사용자 문구", false},
        {10, "", "서버측에서 연결을 종료했습니다", true},
        {0, "", "", false},
    };
    for (const Case& c : cases) {
        // A new fixture for each row starts with no recorded boxes or messages, so the exact
        // comparisons hold.
        CoreFixture f(false);
        CNvPacket p(CMD_CHAT, SUB_ERROR);
        p.AddInt(c.code);
        p.AddInt(0);
        p.AddString(c.text);
        auto r = Received(p);
        f.app->OnServerRefusal(*r);
        EXPECT_EQ(f.boxes->Texts(), c.shown.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.shown})
            << c.code;
        // Runs the queue so that a quit command posted to the controller is delivered before it is
        // counted.
        f.ui->RunFor(20);
        EXPECT_EQ(f.controller.Count(WM_COMMAND, IDOK), c.quits ? 1 : 0) << c.code;
    }
    // Without fields: the unknown-code text with -1.
    CoreFixture f(false);
    // No field to read a code from: -1 takes its place, and the text names it.
    CNvPacket empty(CMD_ROOM, SUB_ERROR);
    auto r = Received(empty);
    f.app->OnServerRefusal(*r);
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{"지정되지 않은 오류입니다 (-1)"});
}

TEST(Handlers, ForcedLogoutEndsTheConnectionForGood) {
    CoreFixture f;
    // Short, so that a reconnect started by mistake would fall well within the 300 ms run below.
    f.app->SetReconnectWait([] { return 50; });
    CNvPacket logout(CMD_LOGOUT, SUB_LOGOUT_FORCED);
    // Code 0 gives no reason, so the login window is asked for without a message box.
    logout.AddInt(0);
    ASSERT_TRUE(f.peer.Send(logout));
    ASSERT_TRUE(f.Pump([&] { return f.controller.Count(WM_SHOW_LOGIN, 0) == 1; }));
    EXPECT_FALSE(f.app->SocketThread());
    EXPECT_TRUE(f.boxes->Texts().empty());
    f.ui->RunFor(300);
    // The one connection is the fixture's own.
    EXPECT_EQ(f.peer.Accepted(), 1);  // nothing reconnects
    EXPECT_EQ(f.app->ReconnectWorkersStarted(), 0);
}

TEST(Handlers, ForcedLogoutWithACodeShowsItsText) {
    CoreFixture f;
    CNvPacket logout(CMD_LOGOUT, SUB_LOGOUT_FORCED);
    logout.AddInt(RESULT_OTHER_DEVICE);
    ASSERT_TRUE(f.peer.Send(logout));
    ASSERT_TRUE(f.Pump([&] { return f.boxes->Count() == 1; }));
    EXPECT_EQ(f.boxes->Texts()[0], "다른 디바이스에서 로그인했습니다");
}

TEST(Handlers, ALogoutByTheServerKeepsTheSavedAccountThroughTheEnd) {
    CoreFixture f;
    f.app->account.SetCredentials("VARTO", "demo", "demo1234");
    f.app->account.Save();  // as after the accepted login
    CNvPacket refusal(CMD_PRESENCE, SUB_ERROR);
    refusal.AddInt(RESULT_ADMIN_LOGOUT);
    ASSERT_TRUE(f.peer.Send(refusal));
    // The refusal makes the client log out, and waiting for its request shows that the handler has
    // reached that point.
    ASSERT_GE(f.peer.WaitFor(CMD_LOGOUT, SUB_LOGOUT_REQUEST), 0);
    // The account in memory is emptied while the stored one has to survive. The danger is the save
    // on destruction, which could write the emptied values over it.
    EXPECT_EQ(f.app->account.LoginId(), "");
    // The program ends: the account saves itself on the way out.
    f.app->Shutdown();
    // Destroying the core runs the account's own save now, before the registry is read. The
    // fixture's destructor copes with the missing core.
    f.app.reset();
    EXPECT_EQ(ReadRegString(kRegAccount, "CompanyCode"), "VARTO");
    EXPECT_EQ(ReadRegString(kRegAccount, "LoginID"), "demo");
    CMyInfo stored;
    // Keeps this reading copy from writing to the registry when it goes out of scope.
    stored.SetSaveOnDestroy(false);
    EXPECT_EQ(stored.Password(), "demo1234");
}

TEST(Handlers, EndOfRoomListEndsTheSignIn) {
    for (bool hideStart : {false, true}) {
        CoreFixture f(false);
        RecordingWindow dialog;
        SetLoginDialogWindow(dialog.GetTargetHandle());
        f.app->options.SetHideStart(hideStart ? 1 : 0);
        // Room 1 is added first but has the older date. The end of the list sorts the rooms newest
        // first, so room 2 must come out at index 0.
        f.app->rooms.AddRoomRecord("1\bS\b\bC\b\b20260101\b2\b0\bY\bY", false);
        f.app->rooms.AddRoomRecord("2\bS\b\bC\b\b20261201\b2\b0\bY\bY", false);
        Apply(*f.app, &TestCore::OnRoomList, Packet(CMD_ROOM_LIST, SUB_ROOM_LIST_END, {"R9"}));
        f.ui->RunFor(20);
        EXPECT_EQ(f.app->loginBusy.load(), 0);
        EXPECT_EQ(f.app->rooms.GetVersion(), "R9");
        EXPECT_EQ(f.app->rooms.Rooms().GetAt(0)->GetRoomId(), 2);
        // Closes an open login dialog as a success, with the hide option on or off.
        EXPECT_EQ(dialog.Count(WM_COMMAND, IDOK), 1);
        EXPECT_EQ(f.controller.Count(WM_CONN_STATUS, CONN_ONLINE), 1);
        // Starting hidden holds back just this message, the one on which the controller creates
        // the main window; the online status is still reported.
        EXPECT_EQ(f.controller.Count(WM_SESSION_READY, 0), hideStart ? 0 : 1);
        SetLoginDialogWindow(WindowHandle());
    }
}

TEST(Handlers, ContactsOnlyReloadIsOneShot) {
    CoreFixture f;
    TestCore& app = *f.app;
    app.contacts.AddRecord("1\b \b홍길동\b거래처\bM010\bO02\bH\bF\bE\ba\bb");
    // A version is set so that its loss can be seen: the reload request carries an empty one, and
    // the old contacts are removed at once.
    app.contacts.SetVersion("C1");
    app.ReloadContacts();
    const int i = f.peer.WaitFor(CMD_CONTACT_LIST, SUB_CONTACT_LIST_REQUEST);
    ASSERT_GE(i, 0);
    EXPECT_EQ(f.peer.Seen()[static_cast<std::size_t>(i)].texts, std::vector<std::string>{""});
    EXPECT_EQ(app.contacts.Contacts().GetCount(), 0);
    Apply(app, &TestCore::OnContactList, Packet(CMD_CONTACT_LIST, SUB_CONTACT_LIST_END, {}));
    // The first end of list belongs to the reload and uses up its mark, so the sign-in chain does
    // not go on to the rooms.
    EXPECT_EQ(f.peer.WaitFor(CMD_ROOM_LIST, SUB_ROOM_LIST_REQUEST, 200), -1);
    // The next sign-in's contact list goes on to the rooms.
    Apply(app, &TestCore::OnContactList, Packet(CMD_CONTACT_LIST, SUB_CONTACT_LIST_END, {}));
    EXPECT_GE(f.peer.WaitFor(CMD_ROOM_LIST, SUB_ROOM_LIST_REQUEST), 0);
    EXPECT_EQ(app.initialDownload.load(), 1);
}

TEST(Handlers, PresenceNoticesReachTheTableOrUnsubscribe) {
    CoreFixture f;
    TestCore& app = *f.app;
    // User 2 needs a buddy record here, since that is what makes the notice worth keeping.
    app.buddies.AddRecord("2\bN\bY");
    auto notice = Packet(CMD_PRESENCE, SUB_PRESENCE_CHANGED, {"P", "O"}, 2);
    auto r = Received(*notice);
    app.ApplyMainWindowStoreUpdates(*r);
    _ST_INFO st;
    ASSERT_TRUE(GetUserStatusInfo(2, st));
    // "P" names the phone, so just the phone status takes the "O" and the PC status stays empty.
    EXPECT_EQ(st.phoneStatus, "O");
    EXPECT_EQ(st.pcStatus, "");
    // Nobody follows user 9: the server is told to stop.
    auto other = Packet(CMD_PRESENCE, SUB_PRESENCE_CHANGED, {"M", "A"}, 9);
    auto r9 = Received(*other);
    app.ApplyMainWindowStoreUpdates(*r9);
    const int i = f.peer.WaitFor(CMD_PRESENCE, SUB_PRESENCE_UNWATCH);
    ASSERT_GE(i, 0);
    // The request holds one field, the integer 9, which is the acting user of the notice.
    EXPECT_EQ(f.peer.Seen()[static_cast<std::size_t>(i)].ints, std::vector<std::int32_t>{9});
    EXPECT_FALSE(GetUserStatusInfo(9, st));
}

}  // namespace
}  // namespace orvi::test
