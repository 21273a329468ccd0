// The chat window's behaviour without a display: the recording page bridge, real stores
// and a fake window host that keeps what would go to the server.

#include <gtest/gtest.h>

#include <algorithm>

#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/chat_window_logic.h"

namespace orvi {
namespace {

// Number of the signed-in user. The fixture gives it a user record and passes it to the logic, so
// events with this sender count as the user's own echo and user 5 is the other side.
constexpr int kOwn = 1;

// Turns a packet under construction into a received one: it closes the frame if it is still
// writable, then parses the finished bytes again. The tests therefore read fields that went
// through the wire format, not values left in the builder.
std::unique_ptr<CNvPacket> Parsed(CNvPacket& built) {
    if (built.IsWritable()) built.Finish();
    return CNvPacket::FromBytes(built.Start(), static_cast<std::size_t>(built.FrameLength()));
}

// A plain copy of what was sent, so a test can compare fields after the packet itself has been
// destroyed.
struct SentPacket {
    std::uint16_t command, sub;
    std::vector<std::string> texts;  // every field as text (ints in decimal)
};

// Stands in for the window: every call is counted or stored, and the tests steer the answers
// through active, connected and confirm. The two ways of closing have separate counters, because
// the CloseWindow command must post while Escape and leaving the room must send.
class FakeChatHost : public IChatWindowHost {
public:
    void PostClose() override { ++posted; }
    void SendClose() override { ++closed; }
    bool IsActive() const override { return active; }
    void ShowOrFlash(bool show) override { flashes.push_back(show); }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    // The question goes into the same list as plain messages, so an expectation on messages sees
    // both in the order they appeared.
    bool Confirm(const std::string& text) override {
        messages.push_back(text);
        return confirm;
    }
    bool IsConnected() const override { return connected; }
    void Reconnect() override { ++reconnects; }
    // Takes ownership of the packet and keeps just its decoded fields. It reports success even
    // when connected is false, so a send refused for lack of a connection has to be refused by the
    // logic before it gets here.
    bool SendPacket(std::unique_ptr<CNvPacket> packet) override {
        auto p = Parsed(*packet);
        SentPacket s{p->Command(), p->SubCode(), {}};
        for (int i = 0; i < p->GetFieldCount(); ++i) {
            std::uint8_t type = 0;
            p->GetField(i, &type);
            // The type written by GetField decides the reader: 2 is an integer field and is stored
            // in decimal, anything else is read as a string. An event number 50 thus compares as
            // "50".
            s.texts.push_back(type == 2 ? std::to_string(p->GetInt(i)) : p->GetString(i));
        }
        sent.push_back(std::move(s));
        return true;
    }
    void ResetRoomReadCount(std::int64_t roomId) override { resets.push_back(roomId); }
    void RequestRoomInfo(const std::string& id) override { roomInfos.push_back(id); }
    void ForwardCommand(const CStringArray& args) override { forwarded.push_back(args); }
    void RefreshRoomInfo() override { ++refreshes; }

    // Picks the packets of one command and sub-code, in sending order. The result is a fresh
    // vector and may be empty, so a test that calls back() or indexes it relies on at least one
    // match.
    std::vector<SentPacket> Of(std::uint16_t cmd, std::uint16_t sub) const {
        std::vector<SentPacket> out;
        for (const auto& s : sent)
            if (s.command == cmd && s.sub == sub) out.push_back(s);
        return out;
    }

    bool active = true, connected = true, confirm = true;
    int posted = 0, closed = 0, reconnects = 0, refreshes = 0;
    std::vector<bool> flashes;
    std::vector<std::string> messages, roomInfos;
    std::vector<std::int64_t> resets;
    std::vector<CStringArray> forwarded;
    std::vector<SentPacket> sent;
};

// Builds a user record with fields separated by \b. The photo name follows from the number, so
// UserLine(5, ...) carries p5.jpg, which the tests look for later; VARTO is the key under which
// the fixture registers the company name.
std::string UserLine(int seq, const std::string& name) {
    return std::to_string(seq) + "\b" + name + "\bp" + std::to_string(seq) + ".jpg\b대리\b안녕\bVARTO\b010\b20\bu@x\bX\b개발팀";
}

// Builds an event record of six \b-separated fields: number, kind, sender, time, text and a
// closing 0. A record with fewer fields, as the paging test sends once, must be skipped.
std::string EventRecord(int n, const std::string& kind = "C", int sender = 5, const std::string& msg = "hi") {
    return std::to_string(n) + "\b" + kind + "\b" + std::to_string(sender) + "\b20261201120000\b" + msg + "\b0";
}

// A logic object on a recording page, a fake host and real stores that already know the company
// and the users 1 and 5. Packets are handed in synchronously, so a test can check the page and the
// host right after each call.
struct ChatFixture {
    explicit ChatFixture(std::int64_t roomId = 1000, const std::string& kind = "S") {
        companies.AddRecord("VARTO\b바르토\bY");
        org.AddUserRecord(UserLine(kOwn, "나자신"), 0, false);
        org.AddUserRecord(UserLine(5, "정우진"), 0, false);
        // The 77 identifies this window. It goes out in the room creation request, and the reply
        // carries it back in front of the new room's id.
        logic = std::make_unique<CChatWindowLogic>(
            CChatWindowLogic::Deps{page, host, org, companies, rooms, favourites, kOwn, true}, 77);
        // Without this call the logic ignores page commands, as the early case below shows. Room
        // id 0 means that the room does not exist yet.
        logic->SetRoom(roomId, kind, "5,1");
    }
    // Registers the room under the logic's current id. Each pair is a member's number and its read
    // mark, the number of the last event that member has read; unread counts are worked out from
    // these marks.
    std::shared_ptr<CRoomObj> AddRoom(const std::string& kind, std::vector<std::pair<int, int>> members) {
        auto room = rooms.AddRoomRecord(std::to_string(logic->RoomId()) + "\b" + kind + "\b\bC\bhi\b20261201\b2\b2\bY\bY",
                                        false);
        for (auto [seq, mark] : members) room->SetMemberState(room->AddMember(seq)->key, true, mark);
        return room;
    }
    // Sends a chat packet whose first field is the room id, followed by one string field per
    // record. An empty list gives a packet with the room id alone, which is how the list end and
    // the read notice are sent.
    void Chat(std::uint16_t sub, std::vector<std::string> records) {
        CNvPacket p(CMD_CHAT, sub);
        p.AddString(std::to_string(logic->RoomId()));
        for (auto& r : records) p.AddString(r);
        logic->OnRoomPacket(*Parsed(p));
    }
    // Sends a single live event. Unlike a list record, its parts are separate typed fields, and
    // the sender travels as the packet's acting user instead of as a field.
    void NewEvent(std::uint16_t sub, int n, const std::string& msg, int sender = 5, const std::string& kind = "C") {
        CNvPacket p(CMD_CHAT, sub);
        p.SetActingUser(sender);
        p.AddString(std::to_string(logic->RoomId()));
        p.AddInt(n);
        p.AddString(kind);
        p.AddString("20261201120000");
        p.AddString(msg);
        p.AddInt(0);
        p.AddString("N");
        logic->OnRoomPacket(*Parsed(p));
    }
    // Passes the texts through without adding the room id, because the first field differs: the
    // creation reply starts with the window's number, the other replies used here with the room
    // id.
    void Room(std::uint16_t sub, std::vector<std::string> texts) {
        CNvPacket p(CMD_ROOM, sub);
        for (auto& t : texts) p.AddString(t);
        logic->OnRoomPacket(*Parsed(p));
    }
    // Event numbers the page was handed by AddEventListWithAppValue, with their at-end flag.
    std::vector<std::string> Pushed() const {
        // Joins the number and the flag into one string: "151Y" is event 151 added at the end,
        // "150N" is event 150 placed above the others.
        std::vector<std::string> out;
        for (const auto& c : page.CallsOf("AddEventListWithAppValue")) out.push_back(c.args[0] + c.args[1]);
        return out;
    }
    // Both ends are included: Range(151, 200) gives 50 records.
    std::vector<std::string> Range(int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back(EventRecord(i));
        return out;
    }

    CRecordingPageBridge page;
    FakeChatHost host;
    COrgManger org;
    CCompManger companies;
    CRoomManager rooms;
    FavouriteStickers favourites;
    // Declared last and therefore destroyed first, while the page, the host and the stores it was
    // built on still exist.
    std::unique_ptr<CChatWindowLogic> logic;
};

// A return value of true cancels the navigation. The chat page and about:blank load; web addresses
// are stopped; local paths and file URLs are stopped too but reported through onDrop; an appscript
// URL is stopped and treated as a command.
TEST(ChatNavigation, Table) {
    struct Case {
        const char* url;
        bool cancelled;
        bool command;
        bool dropped;
    } cases[] = {
        {"res://Orvi/236", false, false, false},
        {"res://Orvi/", true, false, false},
        {"http://example.com/", true, false, false},
        {"https://example.com/", true, false, false},
        {"C:\\data\\a.txt", true, false, true},
        {"file:///home/u/a.txt", true, false, true},
        {"appscript:ToApp(KeyEvent\fVK_ESCAPE\f1)", true, true, false},
        {"about:blank", false, false, false},
    };
    // A new fixture for each case keeps the drops and forwarded commands of one URL out of the
    // next one's counts.
    for (const auto& c : cases) {
        ChatFixture f;
        std::vector<std::string> drops;
        f.logic->onDrop = [&](const std::string& path) { drops.push_back(path); };
        EXPECT_EQ(f.logic->OnBeforeNavigate(c.url), c.cancelled) << c.url;
        EXPECT_EQ(drops.size(), c.dropped ? 1u : 0u) << c.url;
        if (c.dropped && std::string(c.url).rfind("file://", 0) == 0) {
            EXPECT_EQ(drops[0], "/home/u/a.txt");
        }
        EXPECT_EQ(f.host.forwarded.size(), 0u) << c.url;  // KeyEvent is the chat page's own
    }
}

TEST(ChatCommands, ShortEarlyAndUnknown) {
    ChatFixture f;
    // A second logic on the same page and host that has not been given a room. Both of its
    // commands would have an effect after SetRoom, so the zero counts show that the missing room
    // stops them.
    CChatWindowLogic early({f.page, f.host, f.org, f.companies, f.rooms, f.favourites, kOwn, true}, 1);
    early.OnPageCommand({"KeyEvent", "VK_ESCAPE", "0"});  // no room set yet
    early.OnPageCommand({"CreateRoomS", "5"});
    EXPECT_EQ(f.host.closed, 0);
    EXPECT_TRUE(f.host.forwarded.empty());

    // Each of these known commands lacks its last argument. They must be dropped before the
    // arguments are read, with no call to the page or the host.
    for (CStringArray shortOne : {CStringArray{"KeyEvent", "VK_ESCAPE"}, CStringArray{"ReflashMinSeq"},
                                  CStringArray{"SetSticker", "3"}, CStringArray{"openProfileDiv", "5"}})
        f.logic->OnPageCommand(shortOne);
    EXPECT_EQ(f.host.closed, 0);
    EXPECT_TRUE(f.page.calls.empty());
    EXPECT_TRUE(f.host.forwarded.empty());

    // A command for the main window is forwarded with its name and arguments unchanged, whereas
    // RequestRoomCreate below leaves the count at 1.
    f.logic->OnPageCommand({"CreateRoomS", "5"});
    ASSERT_EQ(f.host.forwarded.size(), 1u);
    EXPECT_EQ(f.host.forwarded[0], (CStringArray{"CreateRoomS", "5"}));
    f.logic->OnPageCommand({"RequestRoomCreate"});
    EXPECT_EQ(f.host.forwarded.size(), 1u);
    f.logic->OnPageCommand({"CloseWindow"});
    EXPECT_EQ(f.host.posted, 1);
}

// Both the key and the status have to match: Escape with 1 and Return with 0 do nothing, and
// Escape with 0 closes the window once.
TEST(ChatCommands, KeyEventClosesOnlyWithStatusZero) {
    ChatFixture f;
    f.logic->OnPageCommand({"KeyEvent", "VK_ESCAPE", "1"});
    f.logic->OnPageCommand({"KeyEvent", "VK_RETURN", "0"});
    EXPECT_EQ(f.host.closed, 0);
    f.logic->OnPageCommand({"KeyEvent", "VK_ESCAPE", "0"});
    EXPECT_EQ(f.host.closed, 1);
}

// The argument becomes the lowest event number kept. The link changes between 49 (hidden) and 50
// (shown), and of the events 40 to 60 those below 50 leave the list.
TEST(ChatCommands, ReflashMinSeqSetsTheMoreLinkAndDropsOlderEvents) {
    ChatFixture f;
    f.Chat(SUB_CHAT_EVENT_LIST, f.Range(40, 60));
    f.page.Clear();
    f.logic->OnPageCommand({"ReflashMinSeq", "49"});
    EXPECT_EQ(f.page.CallsOf("SetMoreChatDivDisplay").back().args, (std::vector<std::string>{"none"}));
    f.logic->OnPageCommand({"ReflashMinSeq", "50"});
    EXPECT_EQ(f.page.CallsOf("SetMoreChatDivDisplay").back().args, (std::vector<std::string>{"block"}));
    ASSERT_FALSE(f.logic->Events().empty());
    EXPECT_EQ(f.logic->Events().front()->key, 50);
    EXPECT_EQ(f.logic->MinSeq(), 50);
    // The next request must start from the new minimum. With the old one, 40, the events 40 to 49
    // that were just dropped would be skipped when paging back.
    f.logic->RequestEventList();
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_EVENTS).back().texts, (std::vector<std::string>{"1000", "50"}));
}

TEST(ChatEvents, InitRunAndPaging) {
    ChatFixture f;
    ChatPageInfo info{"VARTO", "T0K", "https://web", "res://m", "res://i", "https://p", "https://d"};
    // InitRun hands the page its settings and room type and asks for events with the bound 0,
    // which stands for the newest page. Later requests carry the lowest number held, meaning
    // events below it.
    f.logic->InitRun(info);
    ASSERT_EQ(f.page.CallsOf("setInfo").size(), 1u);
    EXPECT_EQ(f.page.CallsOf("setInfo")[0].args,
              (std::vector<std::string>{"VARTO", "1", "T0K", "https://web", "res://m", "res://i", "https://p",
                                        "https://d", "PHONE"}));
    EXPECT_EQ(f.page.CallsOf("setRoomType")[0].args, (std::vector<std::string>{"S"}));
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_EVENTS).back().texts, (std::vector<std::string>{"1000", "0"}));

    // Newest page: 50 records out of order, one duplicate, one short record.
    std::vector<std::string> records = f.Range(151, 200);
    // The logic has to sort and filter: 52 records go in reversed, with 170 twice and 171 once
    // more in a short form, and 50 events come out in rising order from 151 to 200.
    std::reverse(records.begin(), records.end());
    records.push_back(EventRecord(170));
    records.push_back("171\bC\b5\bshort");
    f.Chat(SUB_CHAT_EVENT_LIST, records);
    f.Chat(SUB_CHAT_EVENT_LIST_END, {});
    auto pushed = f.Pushed();
    ASSERT_EQ(pushed.size(), 50u);
    EXPECT_EQ(pushed.front(), "151Y");
    EXPECT_EQ(pushed.back(), "200Y");
    // The page of 50 events leaves the link shown; the 11 events of the following page hide it.
    EXPECT_EQ(f.page.CallsOf("SetMoreChatDivDisplay").back().args[0], "block");
    EXPECT_EQ(f.page.CallsOf("ScrollBottom").back().args[0], "0");

    // The "more" link: the page below 151, pushed newest first above the rest.
    f.page.Clear();
    f.logic->OnPageCommand({"RequestEventList"});
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_EVENTS).back().texts, (std::vector<std::string>{"1000", "151"}));
    f.Chat(SUB_CHAT_EVENT_LIST, f.Range(140, 150));
    f.Chat(SUB_CHAT_EVENT_LIST_END, {});
    EXPECT_EQ(f.page.CallsOf("SetPreScrollH").size(), 1u);
    pushed = f.Pushed();
    ASSERT_EQ(pushed.size(), 11u);
    // Every older event goes in above those already there, so the falling order 150 to 140 ends up
    // on the page as 140 to 150.
    EXPECT_EQ(pushed.front(), "150N");
    EXPECT_EQ(pushed.back(), "140N");
    EXPECT_EQ(f.page.CallsOf("AddEventListWithAppValue")[0].args[2], "151");
    EXPECT_EQ(f.page.CallsOf("SetMoreChatDivDisplay").back().args[0], "none");
    // After an older page the call carries 151, the lowest number before paging, where the first
    // page passed 0.
    EXPECT_EQ(f.page.CallsOf("ScrollBottom").back().args[0], "151");

    // A reload starts over with the newest page.
    f.logic->InitRun(info);
    EXPECT_TRUE(f.logic->Events().empty());
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_EVENTS).back().texts, (std::vector<std::string>{"1000", "0"}));
}

TEST(ChatEvents, NewEventsEscapingDuplicatesAndDeletion) {
    ChatFixture f;
    f.host.active = false;
    // The window is inactive, so the event asks the host to flash. Positions in appValues are
    // fixed: 1 holds the sender's name, 5 the company's name and 9 the text, which must be
    // HTML-escaped because it is inserted into the page.
    f.NewEvent(SUB_CHAT_NEW, 10, "<b>x</b>");
    ASSERT_EQ(f.page.CallsOf("AddEventListWithAppValue").size(), 1u);
    EXPECT_EQ(f.page.appValues[9], "&lt;b&gt;x&lt;/b&gt;");
    EXPECT_EQ(f.page.appValues[1], "정우진");
    EXPECT_EQ(f.page.appValues[5], "바르토");
    EXPECT_EQ(f.host.flashes, (std::vector<bool>{false}));
    EXPECT_EQ(f.page.CallsOf("ScrollBottom").size(), 1u);
    f.page.Clear();
    // Duplicates are recognised by the event number alone: the text differs here, yet nothing
    // reaches the page.
    f.NewEvent(SUB_CHAT_NEW, 10, "again");
    EXPECT_TRUE(f.page.calls.empty());
    f.NewEvent(SUB_CHAT_SENT, 11, "mine", kOwn);
    EXPECT_EQ(f.host.flashes.size(), 1u);  // the own echo does not flash

    // A deletion has to remove the event from the page and from the logic's own list. Of 10 and
    // 11, just 11 remains.
    CNvPacket del(CMD_CHAT, SUB_CHAT_DELETED);
    del.AddString("1000");
    del.AddInt(10);
    f.logic->OnRoomPacket(*Parsed(del));
    EXPECT_EQ(f.page.CallsOf("DelEvent").back().args[0], "10");
    EXPECT_EQ(f.logic->Events().size(), 1u);
    // With the window's deferred scroll, a new event asks for it instead of scrolling.
    int deferred = 0;
    f.logic->scrollToBottomLater = [&] { ++deferred; };
    f.page.Clear();
    f.NewEvent(SUB_CHAT_SENT, 12, "later", kOwn);
    EXPECT_EQ(deferred, 1);
    EXPECT_TRUE(f.page.CallsOf("ScrollBottom").empty());

    // A packet with no room id is reported to the user and not processed further.
    CNvPacket noRoom(CMD_CHAT, SUB_CHAT_EVENT_LIST_END);
    noRoom.AddString("");
    f.logic->OnRoomPacket(*Parsed(noRoom));
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{"ROOM ID NOT FOUND"}));
}

// Sender 9 has no user record, so the event shows a placeholder name and the logic asks for the
// room's information. When the senders arrive, the store is searched again and the page is
// corrected.
TEST(ChatEvents, UnknownSenderResolvedAfterRoomSenders) {
    ChatFixture f;
    f.Chat(SUB_CHAT_EVENT_LIST, {EventRecord(1, "C", 9)});
    f.Chat(SUB_CHAT_EVENT_LIST_END, {});
    EXPECT_EQ(f.page.appValues[1], "(알수없음)");
    EXPECT_EQ(f.host.roomInfos, (std::vector<std::string>{"1000"}));
    f.org.AddUserRecord(UserLine(9, "강하은"), 0, false);
    f.Room(SUB_ROOM_SENDERS, {"1000"});
    ASSERT_EQ(f.page.CallsOf("updateEventUserInfo").size(), 1u);
    EXPECT_EQ(f.page.CallsOf("updateEventUserInfo")[0].args, (std::vector<std::string>{"9", "강하은", "p9.jpg"}));
    // The sender is no longer waiting to be resolved, so a second reply must not update the page
    // again.
    f.Room(SUB_ROOM_SENDERS, {"1000"});
    EXPECT_EQ(f.page.CallsOf("updateEventUserInfo").size(), 1u);
}

TEST(ChatEvents, UnreadCountsAndReadMarks) {
    ChatFixture f;
    // The count of an event is the number of members whose read mark lies below it. With marks 3
    // and 1, event 2 is unread by user 5 alone and gives 1; event 4 is above both marks and gives
    // 2.
    f.AddRoom("S", {{kOwn, 3}, {5, 1}});
    f.host.active = false;
    f.Chat(SUB_CHAT_EVENT_LIST, {EventRecord(2), EventRecord(4)});
    f.Chat(SUB_CHAT_EVENT_LIST_END, {});
    EXPECT_TRUE(f.host.Of(CMD_CHAT, SUB_CHAT_READ).empty());  // inactive: nothing marked read
    std::vector<std::string> counts;
    for (const auto& c : f.page.CallsOf("SetUnReadCount")) counts.push_back(c.args[0] + ":" + c.args[1]);
    EXPECT_EQ(counts, (std::vector<std::string>{"2:1", "4:2"}));

    f.host.active = true;
    // Activation marks everything up to the highest event, 4, as read and resets the room's own
    // unread counter on the host.
    f.logic->SendReadMark();
    ASSERT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_READ).size(), 1u);
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_READ)[0].texts, (std::vector<std::string>{"1000", "4"}));
    EXPECT_EQ(f.host.resets, (std::vector<std::int64_t>{1000}));

    // Once the server has taken the mark, activations send nothing more.
    f.rooms.FindRoom(1000)->SetMemberReadMark(kOwn, 4);
    f.logic->SendReadMark();
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_READ).size(), 1u);
    // Counts go to the page only when they change: a new event brings its own and the
    // one the own mark now covers; the peer's read mark only those it changes.
    auto shownCounts = [&] {
        std::vector<std::string> out;
        for (const auto& c : f.page.CallsOf("SetUnReadCount")) out.push_back(c.args[0] + ":" + c.args[1]);
        f.page.Clear();
        return out;
    };
    f.page.Clear();
    // The marks are now 4 and 1. Event 4 drops from 2 to 1, the new event 6 lies above both marks
    // and gives 2, and event 2 stays at 1, so it is not sent.
    f.NewEvent(SUB_CHAT_NEW, 6, "again");
    EXPECT_EQ(shownCounts(), (std::vector<std::string>{"4:1", "6:2"}));
    // The notice carries no marks; the logic reads them from the room. With user 5 at 6, events 2
    // and 4 fall to 0, while event 6 is still above the own mark 4 and keeps 1.
    f.rooms.FindRoom(1000)->SetMemberReadMark(5, 6);
    f.Chat(SUB_CHAT_READ_NOTICE, {});
    EXPECT_EQ(shownCounts(), (std::vector<std::string>{"2:0", "4:0", "6:1"}));
    f.Chat(SUB_CHAT_READ_NOTICE, {});
    EXPECT_EQ(shownCounts(), std::vector<std::string>{});

    // Rooms other than "S" and "M" keep no read marks.
    ChatFixture x(2000, "X");
    x.AddRoom("X", {{kOwn, 0}});
    x.Chat(SUB_CHAT_EVENT_LIST, {EventRecord(5)});
    x.Chat(SUB_CHAT_EVENT_LIST_END, {});
    EXPECT_TRUE(x.host.Of(CMD_CHAT, SUB_CHAT_READ).empty());
    EXPECT_TRUE(x.page.CallsOf("SetUnReadCount").empty());
}

// A long text is cut into pieces of at most 1000 UTF-16 units, not bytes: 가 takes three bytes but
// counts as one unit. After 999 letters a cut at 1000 would split the emoji's pair, so the first
// piece ends at 999 and the second holds the pair and the b, 3 units.
TEST(ChatSend, PiecesInUtf16Units) {
    const std::string emoji = "\xF0\x9F\x98\x80";  // two units
    struct Case {
        std::string text;
        std::vector<std::size_t> units;
    } cases[] = {
        {std::string(999, 'a'), {999}},
        {std::string(1000, 'a'), {1000}},
        {std::string(2500, 'a'), {1000, 1000, 500}},
        {std::string(999, 'a') + emoji + "b", {999, 3}},  // the pair is not cut
        {std::string(998, 'a') + emoji + "b", {1000, 1}},
        {std::string(500, 'a') + "가", {501}},
    };
    for (const auto& c : cases) {
        ChatFixture f;
        EXPECT_TRUE(f.logic->OnSend(c.text));
        auto sent = f.host.Of(CMD_CHAT, SUB_CHAT_SEND);
        ASSERT_EQ(sent.size(), c.units.size());
        std::string joined;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].texts[0], "1000");
            EXPECT_EQ(sent[i].texts[1], "C");
            EXPECT_EQ(Utf16Length(sent[i].texts[2]), c.units[i]);
            joined += sent[i].texts[2];
        }
        // Joining the pieces must give back the input exactly, so no character is lost or doubled
        // at a cut.
        EXPECT_EQ(joined, c.text);
    }
}

TEST(ChatSend, CleaningChecksAndRefusals) {
    ChatFixture f;
    // Control characters become spaces and the line feed stays. The \b and \f matter most, since
    // they separate the fields of records and the arguments of page commands.
    EXPECT_TRUE(f.logic->OnSend("a\tb\fc\ad\be\vf\ng"));
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_SEND).back().texts[2], "a b c d e f\ng");
    EXPECT_EQ(f.page.CallsOf("HideSticker").size(), 1u);

    EXPECT_FALSE(f.logic->OnSend(""));
    EXPECT_EQ(f.host.messages.back(), "대화내용을 입력해주세요");

    // The text is refused but a reconnect is started, so the user can send again once the
    // connection is back.
    f.host.connected = false;
    EXPECT_FALSE(f.logic->OnSend("hello"));
    EXPECT_EQ(f.host.messages.back(), "통신을 재연결하는 중입니다. 잠시만 기다려 주세요");
    EXPECT_EQ(f.host.reconnects, 1);

    // A room of kind N is receive-only; the refusal comes before any packet is built for the host.
    ChatFixture n(3000, "N");
    EXPECT_FALSE(n.logic->OnSend("hello"));
    EXPECT_EQ(n.host.messages, (std::vector<std::string>{"현재 대화방은 수신 전용으로 메시지 발신이 되지 않습니다"}));
    EXPECT_TRUE(n.host.sent.empty());
}

TEST(ChatSend, Stickers) {
    ChatFixture f;
    // The number arrives with spaces around it and is trimmed. With a sticker chosen the text
    // limit is 500 units: 501 is refused and 500 is accepted further down.
    f.logic->OnPageCommand({"SetSticker", " 01_02 ", "웃음 \"크게\""});
    EXPECT_EQ(f.logic->StickerNumber(), "01_02");
    EXPECT_FALSE(f.logic->OnSend(std::string(501, 'a')));
    EXPECT_EQ(f.host.messages.back(), "스티커 메시지는 500 이상 글자를 첨부할 수 없습니다");
    EXPECT_TRUE(f.host.sent.empty());

    EXPECT_TRUE(f.logic->OnSend(""));  // a sticker alone
    ASSERT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_SEND).size(), 1u);
    // A sticker message has kind S, and its content is a JSON object with the name, the file and
    // the text. The quotes in the name must be escaped or the object would end early.
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_SEND)[0].texts[1], "S");
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_SEND)[0].texts[2], "{\"name\":\"웃음 \\\"크게\\\"\", \"file\":\"01_02\", \"chat\":\"\"}");
    // The sticker is still selected after the previous send, so this text goes out with it as
    // well; the selection ends when the page sends an empty one.
    EXPECT_TRUE(f.logic->OnSend(std::string(500, 'a')));
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_SEND).size(), 2u);
    EXPECT_EQ(MakeStickerContent("a\\b", "1", "x\ny\x01"), "{\"name\":\"a\\\\b\", \"file\":\"1\", \"chat\":\"x\\ny\\u0001\"}");
    // The page clears the selection after HideSticker.
    f.logic->OnPageCommand({"SetSticker", "", ""});
    EXPECT_TRUE(f.logic->OnSend("plain"));
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_SEND).back().texts[1], "C");
}

// Numbers and names are parallel lists, newest first, with at most 12 entries. Using an entry
// again moves it to the front without adding a second one, so 1, 2, 1 gives the order 1, 2.
TEST(ChatSend, Favourites) {
    FavouriteStickers fav;
    fav.Use("1", "a");
    fav.Use("2", "b");
    fav.Use("1", "a");
    EXPECT_EQ(fav.numbers, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(fav.names, (std::vector<std::string>{"a", "b"}));
    // Eleven more entries make 13, one over the limit, so the last one drops out. That is 2,
    // because 1 was used again after it.
    for (int i = 3; i <= 13; ++i) fav.Use(std::to_string(i), "n" + std::to_string(i));
    ASSERT_EQ(fav.numbers.size(), 12u);
    EXPECT_EQ(fav.numbers.front(), "13");
    EXPECT_EQ(fav.numbers.back(), "1");  // "2", the oldest, went
    EXPECT_EQ(std::count(fav.numbers.begin(), fav.numbers.end(), "2"), 0);
    EXPECT_EQ(fav.names.size(), 12u);
    // Lists of different lengths can no longer be matched by index, so Use refuses the new entry
    // and empties both.
    fav.names.pop_back();
    EXPECT_FALSE(fav.Use("14", "x"));
    EXPECT_TRUE(fav.numbers.empty());
    EXPECT_TRUE(fav.names.empty());
}

// Room id 0 means the first send has to create the room. The 2001 units make three pieces and
// "next" a fourth; all of them wait, and the second send must not ask for another room.
TEST(ChatSend, LongTextBeforeTheRoomExistsWaitsWhole) {
    ChatFixture f(0, "S");
    EXPECT_TRUE(f.logic->OnSend(std::string(1000, 'a') + std::string(1000, 'b') + "c"));
    EXPECT_TRUE(f.logic->OnSend("next"));
    auto creates = f.host.Of(CMD_ROOM, SUB_ROOM_CREATE);
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].texts, (std::vector<std::string>{"77", "5", "1"}));
    EXPECT_TRUE(f.host.Of(CMD_CHAT, SUB_CHAT_SEND).empty());
    EXPECT_EQ(f.logic->PendingCount(), 4u);

    // The reply is matched by the window's number 77. The id is 1000 times 2^32 plus 123, so
    // storing it in 32 bits anywhere would leave 123.
    f.Room(SUB_ROOM_CREATED, {"77", "4294967296123"});
    EXPECT_EQ(f.logic->RoomId(), 4294967296123);
    EXPECT_EQ(f.page.CallsOf("setRoomSeq").back().args[0], "4294967296123");
    // The waiting pieces go out in the order they were typed, now with the real room id, and the
    // queue is empty afterwards.
    auto sent = f.host.Of(CMD_CHAT, SUB_CHAT_SEND);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].texts[0], "4294967296123");
    EXPECT_EQ(sent[0].texts[2], std::string(1000, 'a'));
    EXPECT_EQ(sent[1].texts[2], std::string(1000, 'b'));
    EXPECT_EQ(sent[2].texts[2], "c");
    EXPECT_EQ(sent[3].texts[2], "next");
    EXPECT_EQ(f.logic->PendingCount(), 0u);
    EXPECT_EQ(f.host.Of(CMD_ROOM, SUB_ROOM_CREATE).size(), 1u);
}

TEST(ChatEvents, RoomRepliesRefreshAndLeave) {
    ChatFixture f;
    // Changes to the room's members or title just refresh the shown information, including the
    // notice that someone left; the reply to the user's own leaving closes the window.
    for (int sub : {SUB_ROOM_INVITE_REPLY, SUB_ROOM_INVITE_NOTICE, SUB_ROOM_TITLE_SET, SUB_ROOM_LEFT_NOTICE}) f.Room(static_cast<std::uint16_t>(sub), {"1000"});
    EXPECT_EQ(f.host.refreshes, 4);
    f.Room(SUB_ROOM_LEFT, {"1000"});
    EXPECT_EQ(f.host.closed, 1);
}


// ---- the frame's rules ----

TEST(ChatFrame, TitleShorteningAndLayout) {
    // One unit per character: a title fits below `available` units of width.
    const auto width = [](const std::string& t) { return static_cast<int>(Utf16Length(t)); };
    struct Case {
        const char* title;
        int available;
        const char* drawn;
    } cases[] = {
        {"다섯글자다", 1, "다섯글자다"},            // 5 units or fewer: never shortened
        {"일곱글자제목임", 8, "일곱글자제목임"},     // fits whole
        {"일곱글자제목임", 7, "일곱글자제목..."},    // longest fitting prefix, then "..."
        {"일곱글자제목임", 2, "일곱글자제목..."},    // not even 6 fit: the 6-unit prefix
        {"abcde\xF0\x9F\x98\x80xyz", 7, "abcde..."},  // never half of a surrogate pair
    };
    for (const auto& c : cases) EXPECT_EQ(ShortenChatTitle(c.title, c.available, width), c.drawn) << c.title;
    const std::string forty(40, 'x');
    // The dots are not counted in the width: 19 letters are the longest prefix below 20, and the
    // drawn title is 22 units long.
    EXPECT_EQ(ShortenChatTitle(forty, 20, width), std::string(19, 'x') + "...");

    // The photo and the title move together: both stand 20 further right when the argument is
    // false, keeping 55 between them.
    EXPECT_EQ(ChatTitleLayoutFor(true).photoX, 5);
    EXPECT_EQ(ChatTitleLayoutFor(true).titleX, 60);
    EXPECT_EQ(ChatTitleLayoutFor(false).photoX, 25);
    EXPECT_EQ(ChatTitleLayoutFor(false).titleX, 80);
    // A higher slider value gives a lower alpha, and values above 100 are held at 100, so the
    // window cannot become fully transparent.
    EXPECT_EQ(ChatAlphaForSlider(0), 255);
    EXPECT_EQ(ChatAlphaForSlider(100), 55);
    EXPECT_EQ(ChatAlphaForSlider(150), 55);
}

// One letter may concern the PC icon, the mobile icon or both, and an empty name means that no
// icon is given for that side. N has no icon either but sets the extra flag, which tells it apart
// from an unknown letter such as Q.
TEST(ChatFrame, StatusIconTable) {
    struct Case {
        const char* letter;
        const char* pc;
        const char* mobile;
        bool clearsMobile;
    } cases[] = {
        {"O", "ic_status_pc_on.gif", "ic_status_mobile_on.gif", false},
        {"X", "ic_status_pc_off.gif", "ic_status_mobile_off.gif", false},
        {"A", "ic_status_pc_empty.gif", "", false},
        {"B", "ic_status_pc_empty.gif", "", false},
        {"Y", "", "ic_status_mobile_on.gif", false},
        {"N", "", "", true},
        {"Q", "", "", false},
    };
    for (const auto& c : cases) {
        bool cleared = false;
        EXPECT_EQ(ChatStatusIcon(c.letter, false), c.pc) << c.letter;
        EXPECT_EQ(ChatStatusIcon(c.letter, true, &cleared), c.mobile) << c.letter;
        EXPECT_EQ(cleared, c.clearsMobile) << c.letter;
    }
}

TEST(ChatFrame, EventMenuHitAndDelete) {
    struct Case {
        const char *id, *cls, *text;
        int kind, number;
    } cases[] = {
        {"ev_120", "myTalk", "안녕", kHitTalkEvent, 120},
        {"ev_121", "", "", kHitTalkEvent, 121},      // no text: delete only
        {"ev_122", "message", "입장", 0, 0},        // a system message: no menu
        {"moreChatDiv", "pre_chat", "", 0, 0},
        {"", "", "", 0, 0},
    };
    // The number is read from an id of the form ev_ plus digits, and the class can still rule the
    // event out: ev_122 is a system message and yields kind 0 and number 0.
    for (const auto& c : cases) {
        const ChatHit hit = ClassifyChatHit(c.id, c.cls, c.text);
        EXPECT_EQ(hit.kind, c.kind) << c.id;
        EXPECT_EQ(hit.eventNumber, c.number) << c.id;
    }
    ChatFixture f;
    f.logic->SetHit(ClassifyChatHit("ev_121", "", ""));
    // Declining returns false and sends nothing; accepting sends one delete packet with the room
    // and event number. The question is asked both times.
    f.host.confirm = false;
    EXPECT_FALSE(f.logic->DeleteHitEvent());
    f.host.confirm = true;
    EXPECT_TRUE(f.logic->DeleteHitEvent());
    ASSERT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_DELETE).size(), 1u);
    EXPECT_EQ(f.host.Of(CMD_CHAT, SUB_CHAT_DELETE)[0].texts, (std::vector<std::string>{"1000", "121"}));
    EXPECT_EQ(f.host.messages, (std::vector<std::string>{"해당 대화를 삭제하시겠습니까?", "해당 대화를 삭제하시겠습니까?"}));
}

// The window's members become referrers: the first refresh subscribes them in one
// CMD_PRESENCE 31, a second one sends nothing; the window's end unsubscribes in one 34.
TEST(ChatFrame, RoomInfoAndPresenceSubscriptions) {
    ChatFixture f(0, "M");
    f.org.AddUserRecord(UserLine(6, "강하은"), 0, false);
    CTBuddyManager referrers;
    CBuddyManager buddies;
    // A second logic on the same fixture, because the fixture's own one is built without the two
    // presence managers and so would not show the subscriptions.
    CChatWindowLogic logic({f.page, f.host, f.org, f.companies, f.rooms, f.favourites, kOwn, true, &referrers, &buddies},
                           9);
    logic.SetRoom(0, "M", "5,6,1,77");
    const ChatRoomView& view = logic.RefreshRoomInfo();
    EXPECT_EQ(view.title, "정우진, 강하은");  // the own user and unknown 77 left out
    EXPECT_EQ(view.memberCount, 2);
    EXPECT_EQ(view.peer, 0);  // a group room has no peer
    logic.RefreshRoomInfo();
    auto watch = f.host.Of(CMD_PRESENCE, SUB_PRESENCE_WATCH);
    ASSERT_EQ(watch.size(), 1u);
    // The subscription covers every listed member, even the own user and the unknown 77, although
    // the title and the member count leave these two out.
    EXPECT_EQ(watch[0].texts, (std::vector<std::string>{"5", "6", "1", "77"}));
    logic.ReleasePresence();
    auto unwatch = f.host.Of(CMD_PRESENCE, SUB_PRESENCE_UNWATCH);
    ASSERT_EQ(unwatch.size(), 1u);
    EXPECT_EQ(unwatch[0].texts.size(), 4u);

    // One-to-one: the peer and its photo.
    ChatFixture one;
    const ChatRoomView& v = one.logic->RefreshRoomInfo();
    EXPECT_EQ(v.peer, 5);
    EXPECT_EQ(v.title, "정우진");
    EXPECT_EQ(v.peerPhoto, "p5.jpg");

    // The member list: users the store knows, between InitUserList and EndUserList.
    logic.ShowMemberList();
    const auto rows = f.page.CallsOf("AddUserListWithAppValue");
    ASSERT_EQ(rows.size(), 3u);  // 5, 6 and the own user; 77 is unknown
    EXPECT_EQ(f.page.CallsOf("EndUserList").size(), 1u);
}

}  // namespace
}  // namespace orvi
