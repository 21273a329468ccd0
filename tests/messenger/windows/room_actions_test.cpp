// The chat window's room menu and actions without a display: the real chat logic and
// stores, fakes of the window, the picker and the transfer services.

#include <gtest/gtest.h>

#include "messenger/core/persist/account_info.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/chat_window_logic.h"
#include "messenger/windows/room_actions.h"
#include "messenger/windows/user_picker_iface.h"
#include "platform/winmsg.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Sends menu commands and direct calls to the room actions and reads the outcome from what the
// fakes recorded. A test builds a RoomFixture, sets the answers that the picker, the dialogs and
// the link will give, and only then runs the command, because the fakes answer at once with what
// they hold. Packets are kept as text after a round trip through bytes, so an expected packet is a
// plain list of strings. Tests that need the room in the store call StoreRoom before the action;
// the others work from the window's own room id, kind and members.
constexpr int kOwn = 1;

// Every field as text (ints in decimal), after a round trip through the wire form.
std::vector<std::string> Fields(CNvPacket& built) {
    // A packet can come here still open for writing or already finished; only an open one is
    // finished, so both can be read back from their bytes.
    if (built.IsWritable()) built.Finish();
    auto p = CNvPacket::FromBytes(built.Start(), static_cast<std::size_t>(built.FrameLength()));
    // The first entry joins command and subcode, as in "10/51" for leaving a room; the packet's
    // own fields start at index 1.
    std::vector<std::string> out{std::to_string(p->Command()) + "/" + std::to_string(p->SubCode())};
    for (int i = 0; i < p->GetFieldCount(); ++i) {
        std::uint8_t type = 0;
        p->GetField(i, &type);
        // Type 2 is read with GetInt and printed in decimal, any other type with GetString, so a
        // test compares strings however the field was written.
        out.push_back(type == 2 ? std::to_string(p->GetInt(i)) : p->GetString(i));
    }
    return out;
}

// Takes the place of the chat window. It always reports itself active and connected, so linkUp is
// the one switch that makes an action fail here.
class Host : public IChatWindowHost {
public:
    void PostClose() override {}
    void SendClose() override { ++closed; }
    bool IsActive() const override { return true; }
    void ShowOrFlash(bool) override {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool IsConnected() const override { return true; }
    void Reconnect() override {}
    // Takes ownership, so the packet is gone on return and only its text stays. With the link down
    // nothing is recorded and the caller gets false.
    bool SendPacket(std::unique_ptr<CNvPacket> packet) override {
        if (!linkUp) return false;
        sent.push_back(Fields(*packet));
        return true;
    }
    void ResetRoomReadCount(std::int64_t) override {}
    void RequestRoomInfo(const std::string&) override {}
    void ForwardCommand(const CStringArray&) override {}
    void RefreshRoomInfo() override { ++refreshes; }

    bool linkUp = true;
    int closed = 0, refreshes = 0;
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> sent;
};

// Answers the questions and dialogs from public fields set beforehand, and records what it was
// asked to do.
class Window : public IRoomActionsHost {
public:
    bool AskYesNo(const std::string& text) override {
        asked.push_back(text);
        return yes;
    }
    WindowHandle Handle() const override { return {}; }
    void EnableWindow(bool enable) override { enabling.push_back(enable); }
    bool OpenGroupChat(const std::string& seqs) override {
        groupChats.push_back(seqs);
        return true;
    }
    void SetTopMost(bool on) override { topMost.push_back(on); }
    void RunRoomTitleDialog() override { ++titleDialogs; }
    // Keeps the face it was given before overwriting it. Both values are written even when the
    // dialog reports a cancel, so a caller that used them regardless would be caught.
    bool RunChatOptionDialog(std::string* face, int* size) override {
        optionFaceIn = *face;
        *face = chosenFace;
        *size = chosenSize;
        return optionsOk;
    }

    bool yes = true, optionsOk = true;
    std::string chosenFace, optionFaceIn;
    int chosenSize = 0, titleDialogs = 0;
    std::vector<std::string> asked, groupChats;
    std::vector<bool> enabling, topMost;
};

class Picker : public IUserPicker {
public:
    // The list goes in and out through the same string: the members offered are saved first, then
    // replaced by the answer, also when the result is a cancel.
    int RunUserPicker(const WindowHandle&, const std::string& kindWord, std::string* seqs) override {
        word = kindWord;
        initial = *seqs;
        *seqs = answer;
        return result;
    }
    int result = IDOK;
    // The marker tells a picker that never ran from one that was opened with an empty list.
    std::string answer, word, initial = "(not run)";
};

struct Downloads : IChatDownloads {
    void OpenDownloadFolder(int eventNumber) override { opened.push_back(eventNumber); }
    std::vector<int> opened;
};
struct Transcript : IChatTranscript {
    void SaveTranscript() override { ++saved; }
    int saved = 0;
};

// Builds a comma list with both ends included: 1 to 3 gives "1,2,3". A start above the end gives
// an empty string.
std::string Seqs(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

struct RoomFixture {
    RoomFixture(std::int64_t roomId, const std::string& kind, const std::string& members = "1,5") {
        options.SetSaveOnDestroy(false);
        // Only users 1, 5 and 7 get a record. Users picked in the tests beyond these, such as 8 or
        // 49, are unknown to the organisation store.
        for (int seq : {1, 5, 7})
            org.AddUserRecord(std::to_string(seq) + "\b사용자" + std::to_string(seq) + "\bp.jpg\b대리\b\bVARTO\b\b\b\bX\b팀",
                              0, false);
        chat = std::make_unique<CChatWindowLogic>(
            CChatWindowLogic::Deps{page, host, org, companies, rooms, favourites, kOwn, true}, 77);
        chat->SetRoom(roomId, kind, members);
        actions = std::make_unique<CRoomActions>(CRoomActions::Deps{*chat, host, window, page, org, rooms, options, kOwn,
                                                                    &picker, &transcript, &downloads});
    }
    // The room in the store with these active members.
    void StoreRoom(const std::string& kind, const std::string& members) {
        // The id is taken from the chat, so the stored room and the window's room are the same
        // one. The members are not part of this text; they are added one by one below.
        auto room = rooms.AddRoomRecord(std::to_string(chat->RoomId()) + "\b" + kind + "\b\bC\bhi\b20261201\b2\b0\bY\bY",
                                        false);
        CNvUIntArray ids;
        ids.AddFromText(members);
        for (int i = 0; i < ids.GetSize(); ++i) room->AddMember(static_cast<int>(ids.GetAt(i)));
    }

    // Declared first, so the temporary home exists before the options and stores are built and is
    // removed after them.
    test::TempHome home;
    COptionInfo options;
    CRecordingPageBridge page;
    Host host;
    Window window;
    Picker picker;
    Downloads downloads;
    Transcript transcript;
    COrgManger org;
    CCompManger companies;
    CRoomManager rooms;
    FavouriteStickers favourites;
    // The chat and the actions are built from the members above, and the actions also from the
    // chat. Declared last in this order, they are destroyed first, while everything they were
    // given still exists.
    std::unique_ptr<CChatWindowLogic> chat;
    std::unique_ptr<CRoomActions> actions;
};

// "Q", the empty kind and "SS" stand for unknown kinds: they keep the profile layer and lose the
// rest. "SS" also shows that the whole text is matched, not just its first letter.
TEST(RoomKinds, Table) {
    struct Case {
        const char* kind;
        bool send, group, marks, profile;
    } cases[] = {
        {"S", true, false, true, true},    {"M", true, true, true, true},   {"X", true, true, false, true},
        {"N", false, true, false, true},   {"B", false, false, false, false}, {"Q", false, false, false, true},
        {"", false, false, false, true},   {"SS", false, false, false, true},
    };
    for (const auto& c : cases) {
        const ChatRoomRights r = ChatRoomKindRights(c.kind);
        EXPECT_EQ(r.canSend, c.send) << c.kind;
        EXPECT_EQ(r.groupLayout, c.group) << c.kind;
        EXPECT_EQ(r.readMarks, c.marks) << c.kind;
        EXPECT_EQ(r.profileLayer, c.profile) << c.kind;
    }
}

TEST(RoomMenu, ItemsLeaveOnlyWithARoomNoneForReceiveOnly) {
    EXPECT_TRUE(ChatRoomMenu("N", 10, false).empty());
    EXPECT_TRUE(ChatRoomMenu("B", 10, false).empty());

    const auto menu = ChatRoomMenu("M", 10, false);
    std::vector<int> ids;
    for (const auto& item : menu) ids.push_back(item.id);
    // The entry with id 0 takes a place of its own at index 3, which puts keep-on-top at index 4,
    // where the next test reads it.
    EXPECT_EQ(ids, (std::vector<int>{ID_CHAT_INVITE, ID_CHAT_LEAVE, ID_CHAT_RENAME, 0, ID_CHAT_TOPMOST,
                                     ID_CHAT_SAVE_TRANSCRIPT, ID_CHAT_OPEN_DOWNLOADS}));
    EXPECT_EQ(menu[1].text, "대화방 나가기");
    EXPECT_TRUE(menu[1].enabled);
    // Room id 0 means that no room exists yet; the leave item stays at index 1 but is disabled.
    EXPECT_FALSE(ChatRoomMenu("S", 0, false)[1].enabled);
}

TEST(RoomMenu, KeepOnTopTogglesAndChecks) {
    RoomFixture f(10, "S");
    // The menu is asked for again on every check, so the mark has to come from state that the
    // actions keep between commands.
    auto checked = [&] { return f.actions->Menu()[4].checked; };
    EXPECT_FALSE(checked());
    EXPECT_TRUE(f.actions->OnCommand(ID_CHAT_TOPMOST));
    EXPECT_TRUE(checked());
    f.actions->OnCommand(ID_CHAT_TOPMOST);
    EXPECT_FALSE(checked());
    EXPECT_EQ(f.window.topMost, (std::vector<bool>{true, false}));
}

TEST(RoomMenu, CommandsReachTheirServices) {
    RoomFixture f(10, "S");
    EXPECT_TRUE(f.actions->OnCommand(ID_CHAT_OPEN_DOWNLOADS));
    EXPECT_TRUE(f.actions->OnCommand(ID_CHAT_SAVE_TRANSCRIPT));
    EXPECT_TRUE(f.actions->OnCommand(ID_CHAT_RENAME));
    EXPECT_FALSE(f.actions->OnCommand(32830));  // the event menu's, not the room menu's
    // The room menu belongs to no single event, so the folder is opened with event number 0.
    EXPECT_EQ(f.downloads.opened, std::vector<int>{0});
    EXPECT_EQ(f.transcript.saved, 1);
    EXPECT_EQ(f.window.titleDialogs, 1);
}

TEST(Invite, WithoutARoomWidensTheMembersOnly) {
    RoomFixture f(0, "S", "1,5");
    // User 5 is already a member and is picked again, to show that the lists are merged and not
    // appended.
    f.picker.answer = "5,7";
    f.actions->OnCommand(ID_CHAT_INVITE);
    EXPECT_EQ(f.picker.word, "대화상대");
    EXPECT_EQ(f.picker.initial, "1,5");
    // The window is disabled while the picker runs and enabled again afterwards, in that order.
    EXPECT_EQ(f.window.enabling, (std::vector<bool>{false, true}));
    EXPECT_TRUE(f.chat->MemberIds().SameSet(CNvUIntArray{1, 5, 7}));
    // The size is checked as well as the set: "1,5" and "5,7" must give three members, with 5 held
    // once.
    EXPECT_EQ(f.chat->MemberIds().GetSize(), 3);
    EXPECT_EQ(f.chat->RoomId(), 0);
    EXPECT_EQ(f.host.refreshes, 1);
    EXPECT_TRUE(f.host.sent.empty());
}

TEST(Invite, OneToOneOpensAGroupChatWithThePeer) {
    RoomFixture f(10, "S");
    f.StoreRoom("S", "1,5");
    f.picker.answer = "7,8,9";
    f.actions->OnInviteMembers();
    EXPECT_EQ(f.picker.initial, "1,5");
    // The picked users come first, then the peer, 5. The own number, 1, is left out, and room 10
    // stays open as it was.
    EXPECT_EQ(f.window.groupChats, std::vector<std::string>{"7,8,9,5"});
    EXPECT_TRUE(f.host.sent.empty());
    EXPECT_EQ(f.chat->RoomId(), 10);
    EXPECT_EQ(f.host.closed, 0);
}

// The limit counts the members already in the room: 48 and 2 picked make 50, which is sent; 48 and
// 3 make 51, which is refused with a message and no packet.
TEST(Invite, GroupRoomWithinTheLimitOfFifty) {
    struct Case {
        const char* picked;
        bool sent;
    } cases[] = {{"49,50", true}, {"49,50,51", false}};
    for (const auto& c : cases) {
        // The room id does not fit in 32 bits, so a narrowing on the way to the packet would show
        // in the first field.
        RoomFixture f(5000000000LL, "M", Seqs(1, 48));
        f.StoreRoom("M", Seqs(1, 48));
        f.picker.answer = c.picked;
        f.actions->OnInviteMembers();
        EXPECT_EQ(f.picker.initial, Seqs(1, 48));
        if (c.sent) {
            ASSERT_EQ(f.host.sent.size(), 1u) << c.picked;
            // After the room id comes one field for each newly picked user; the 48 present members
            // are not repeated.
            EXPECT_EQ(f.host.sent[0], (std::vector<std::string>{"10/11", "5000000000", "49", "50"}));
            EXPECT_TRUE(f.host.messages.empty());
        } else {
            EXPECT_TRUE(f.host.sent.empty()) << c.picked;
            EXPECT_EQ(f.host.messages, std::vector<std::string>{"대화방에 50명 이상 대화할 수 없습니다"});
        }
    }
}

TEST(Invite, NothingForReceiveOnlyOrCancel) {
    RoomFixture n(10, "N");
    n.actions->OnInviteMembers();
    // A receive-only room is refused before the picker opens.
    EXPECT_EQ(n.picker.initial, "(not run)");
    EXPECT_EQ(n.host.messages, std::vector<std::string>{"현재 대화방은 수신 전용으로 메시지 발신이 되지 않습니다"});

    RoomFixture c(10, "M");
    c.StoreRoom("M", "1,5");
    c.picker.result = IDCANCEL;
    // The answer is filled in despite the cancel, so the result code alone has to stop the
    // invitation.
    c.picker.answer = "7";
    c.actions->OnInviteMembers();
    EXPECT_TRUE(c.host.sent.empty());
    EXPECT_EQ(c.window.enabling, (std::vector<bool>{false, true}));
}

TEST(Leave, AsksOnceThenLeavesAndCloses) {
    // The room is not put in the store: the window's own room id is enough to leave.
    RoomFixture yes(5000000000LL, "M");
    yes.actions->OnCommand(ID_CHAT_LEAVE);
    EXPECT_EQ(yes.window.asked, std::vector<std::string>{"대화방을 나가시겠습니까?\n-퇴장하면 대화 내역이 사라집니다."});
    EXPECT_EQ(yes.host.sent, (std::vector<std::vector<std::string>>{{"10/51", "5000000000"}}));
    EXPECT_EQ(yes.host.closed, 1);

    RoomFixture no(10, "M");
    no.window.yes = false;
    no.actions->OnLeaveRoom();
    EXPECT_TRUE(no.host.sent.empty());
    EXPECT_EQ(no.host.closed, 0);

    RoomFixture down(10, "M");  // not handed to the link: the window stays open
    down.host.linkUp = false;
    down.actions->OnLeaveRoom();
    EXPECT_EQ(down.host.closed, 0);
}

// With room id 0 there is nothing to leave on the server, so both the question and the packet are
// skipped and the window just closes.
TEST(Leave, WithoutARoomClosesWithoutAsking) {
    RoomFixture f(0, "S");
    f.actions->OnLeaveRoom();
    EXPECT_TRUE(f.window.asked.empty());
    EXPECT_TRUE(f.host.sent.empty());
    EXPECT_EQ(f.host.closed, 1);
}

TEST(ChatOptions, StoresTheChoiceAndAppliesTheFont) {
    struct Case {
        bool ok;
        const char* face;
        int size;
        const char* storedFace;
        int storedSize;
        const char* pageFont;  // "" when the page is not told
    } cases[] = {
        {true, "나눔고딕", 14, "나눔고딕", 14, "나눔고딕\b14"},
        {true, "Serif", 0, "Serif", 12, "Serif\b12"},  // 0 and below keep the size
        {true, "Serif", -3, "Serif", 12, "Serif\b12"},
        {false, "Serif", 20, "", 12, ""},
    };
    for (const auto& c : cases) {
        RoomFixture f(10, "S");
        // Each case starts from a fresh fixture with no face and size 12, so a kept value can be
        // told from a stored one and the page calls do not add up over the cases.
        f.options.SetFontFace("");
        f.options.SetFontSize(12);
        f.window.optionsOk = c.ok;
        f.window.chosenFace = c.face;
        f.window.chosenSize = c.size;
        f.actions->OnCommand(ID_CHAT_OPTIONS);
        EXPECT_EQ(f.options.FontFace(), c.storedFace) << c.face << c.size;
        EXPECT_EQ(f.options.FontSize(), c.storedSize) << c.face << c.size;
        const auto calls = f.page.CallsOf("changeFont");
        // For the cancelled case the dialog still returned "Serif" and 20; neither may reach the
        // options or the page.
        if (*c.pageFont) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].args[0] + "\b" + calls[0].args[1], c.pageFont);
        } else {
            EXPECT_TRUE(calls.empty());
        }
    }
    // The default is an empty face with size 12; a difference in either one is enough.
    EXPECT_FALSE(ChatFontDiffersFromDefault("", 12));
    EXPECT_TRUE(ChatFontDiffersFromDefault("", 11));
    EXPECT_TRUE(ChatFontDiffersFromDefault("Serif", 12));
}

TEST(RoomTitle, RenameCarriesTheFullRoomId) {
    // The second id is one above the largest signed 32-bit number, the first value that a 32-bit
    // field would turn negative.
    for (std::int64_t id : {std::int64_t{7}, std::int64_t{2147483648LL}, std::int64_t{5000000000LL}}) {
        auto p = MakeRoomTitlePacket(id, "새 이름 \"1\"");
        ASSERT_TRUE(p);
        EXPECT_EQ(Fields(*p), (std::vector<std::string>{"10/31", std::to_string(id), "새 이름 \"1\"", "Y"}));
    }
}

}  // namespace
}  // namespace orvi
