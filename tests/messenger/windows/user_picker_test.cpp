// The user picker's behaviour without a display: the recording page bridge, the session
// core on a loopback peer, and a fake dialog.

#include <gtest/gtest.h>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/page_bridge.h"
#include "messenger/windows/user_picker_logic.h"
#include "tests/messenger/core/app/core_peer.h"

namespace orvi::test {
namespace {

// Builds a store record of eleven parts separated by backspaces: the sequence is part 0, the name
// part 1 and the department part 10. Changing the order here would shift what the picker hands to
// the page.
std::string UserLine(int seq, const std::string& name, const std::string& dept = "개발팀") {
    return std::to_string(seq) + "\b" + name + "\bp.jpg\b대리\b안녕\bVARTO\b010\b20\bu@x\bX\b" + dept;
}

// Stands in for the dialog: the results passed to EndPicker pile up in order instead of closing a
// window. The fixed serial 77 comes back in the search packet as "77;0".
struct FakePicker : IUserPickerHost {
    WindowHandle PickerHandle() const override { return WindowHandle(); }
    std::uint32_t PickerSerial() const override { return 77; }
    void EndPicker(int result) override { ended.push_back(result); }
    std::vector<int> ended;
};

// The members are built in declaration order, and logic takes the core, the page and the host in
// its constructor, so it has to stay last.
struct PickerRig {
    PickerRig() : f(true), logic(*f.app, page, host) {
        f.app->account.SetUserSeq(12);
        f.app->account.SetCompanyCode("VARTO");
        f.app->companies.AddRecord("VARTO\b바르토\bY");
        // User 12 is the signed-in user, 5 and 7 become buddies below, and 34 is known to the
        // store but is no buddy. A buddy list therefore has two rows, and 34 can only appear
        // through a search or as a chosen user.
        for (auto [seq, name] : {std::pair{12, "나"}, {34, "정우진"}, {5, "강하은"}, {7, "박서준"}})
            f.app->org.AddUserRecord(UserLine(seq, name), 0, false);
        f.app->buddies.AddRecord("5\bN\bY");
        f.app->buddies.AddRecord("7\bN\bY");
        logic.kindWord = "대화상대";
    }
    // Shortens each recorded call to its name and first argument, such as "setAppValueAll:34". A
    // call without arguments is just its name.
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        for (const auto& c : page.calls) out.push_back(c.function + (c.args.empty() ? "" : ":" + c.args[0]));
        return out;
    }
    CoreFixture f;
    CRecordingPageBridge page;
    FakePicker host;
    CUserPickerLogic logic;
};

TEST(UserPicker, PageStartWithTheInitialUsersThenBuddiesAndTheChosenOnes) {
    PickerRig r;
    r.logic.initialSeqs = "12,34";
    r.logic.OnPageReady();
    // A copy, because the recording is cleared further down.
    const auto calls = r.page.calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].function, "setInfo");
    EXPECT_EQ(calls[0].args.size(), 9u);
    EXPECT_EQ(calls[0].args[1], "12");
    // The page asks for the members but the own user (its own rule, tested with the page).
    EXPECT_EQ(calls[1].function, "setInitUserSEQs");
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"12,34"});
    // One call for each buddy record, 5 and 7.
    EXPECT_EQ(r.page.CallsOf("AddBuddyListWithAppValue").size(), 2u);
    r.page.Clear();
    r.logic.OnPageCommand({"AddSelectResult", "34"});
    r.logic.OnPageCommand({"AddSelectResult", "999"});  // not in the store: nothing
    EXPECT_EQ(r.Calls(), (std::vector<std::string>{"setAppValueAll:34", "AddSelectedUserObjWithAppValue:34"}));
    // The values go through the page's numbered slots: the department, part 10 of the user record,
    // arrives in slot 9.
    EXPECT_EQ(r.page.appValues[9], "개발팀");
    // Without initial users the page is told "0".
    r.page.Clear();
    r.logic.initialSeqs.clear();
    r.logic.OnPageReady();
    EXPECT_EQ(r.page.CallsOf("setInitUserSEQs")[0].args, std::vector<std::string>{"0"});
}

// The choice is read from the page's value slots, sequences in slot 0 and names in slot 1. With
// both still empty, confirming shows the message built from kindWord and leaves the dialog open.
TEST(UserPicker, ConfirmationNeedsAChoice) {
    PickerRig r;
    r.logic.OnPageCommand({"SetSelectOKWithAppValue"});
    EXPECT_TRUE(r.host.ended.empty());
    EXPECT_EQ(r.f.boxes->Texts(), std::vector<std::string>{"대화상대를 선택해 주세요"});
    r.page.appValues[0] = "5,7";
    r.page.appValues[1] = "강하은,박서준";
    r.logic.OnPageCommand({"SetSelectOKWithAppValue"});
    EXPECT_EQ(r.host.ended, std::vector<int>{IDOK});
    EXPECT_EQ(r.logic.resultSeqs, "5,7");
    EXPECT_EQ(r.logic.resultNames, "강하은,박서준");
    r.logic.OnPageCommand({"closeThis"});
    EXPECT_EQ(r.host.ended.back(), IDCANCEL);
}

TEST(UserPicker, SearchGoesToTheServerAndItsReplyFillsTheList) {
    PickerRig r;
    // An empty text (the page sends one space) shows the buddies again.
    r.logic.OnPageCommand({"SearchUserList", " "});
    EXPECT_EQ(r.page.CallsOf("AddBuddyListWithAppValue").size(), 2u);
    r.page.Clear();
    r.logic.OnPageCommand({"SearchUserList", " 정 "});
    // The list is emptied as the search goes out, before a reply has come.
    EXPECT_EQ(r.Calls(), std::vector<std::string>{"InitUserListInfo"});
    // The packet reaches the loopback peer asynchronously, so the test waits for its index; a
    // negative index means it never came.
    const int at = r.f.peer.WaitFor(CMD_USER_SEARCH, SUB_USER_SEARCH_REQUEST);
    ASSERT_GE(at, 0);
    const SeenPacket sent = r.f.peer.Seen()[static_cast<std::size_t>(at)];
    // The first field carries the dialog's serial, which the reply repeats. The search text in the
    // last field has lost the spaces around it.
    EXPECT_EQ(sent.texts[0], "77;0");
    EXPECT_EQ(sent.texts[1], "VARTO");
    EXPECT_EQ(sent.ints[2], 0);
    EXPECT_EQ(sent.texts[3], "정");
    // The reply: known users with at least three pieces, in order; the end is read over.
    r.page.Clear();
    // Of the four rows, "5\ba" has only two pieces and 999 is not in the store, so both are
    // dropped; 34 and 7 remain.
    auto reply = Packet(CMD_USER_SEARCH, SUB_USER_SEARCH_RESULTS, {"77;0", "34\ba\bb", "5\ba", "999\ba\bb", "7\ba\bb"});
    // The notice carries the packet's bare address in its LPARAM; the test's own pointer keeps the
    // packet alive during the call.
    EXPECT_EQ(r.logic.OnAppNotice(NOTICE_PACKET, reinterpret_cast<LPARAM>(reply.get())), 0);
    auto end = Packet(CMD_USER_SEARCH, SUB_USER_SEARCH_END, {"77;0"});
    r.logic.OnAppNotice(NOTICE_PACKET, reinterpret_cast<LPARAM>(end.get()));
    const auto rows = r.page.CallsOf("AddUserObjWithAppValue");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].args[0], "34");
    EXPECT_EQ(rows[1].args[0], "7");
}

TEST(UserPicker, EnterSearchesAndEscCloses) {
    PickerRig r;
    // A return of 1 marks the key as handled, and 0, as for key 65 below, leaves it alone. Enter
    // only tells the page, which starts the search itself, so the dialog stays open.
    EXPECT_EQ(r.logic.OnAppNotice(NOTICE_BROWSER_KEY, 13), 1);
    EXPECT_EQ(r.page.CallsOf("AnswerKeyEnter").size(), 1u);
    EXPECT_TRUE(r.host.ended.empty());
    EXPECT_EQ(r.logic.OnAppNotice(NOTICE_BROWSER_KEY, 27), 1);
    EXPECT_EQ(r.host.ended, std::vector<int>{IDCANCEL});
    EXPECT_EQ(r.logic.OnAppNotice(NOTICE_BROWSER_KEY, 65), 0);
    // Too few texts and unknown commands do nothing.
    r.logic.OnPageCommand({"SearchUserList"});
    r.logic.OnPageCommand({"KeyEvent", "13", "0"});
    // The one call left is AnswerKeyEnter from the first key.
    EXPECT_TRUE(r.page.calls.size() == 1u);
}

}  // namespace
}  // namespace orvi::test
