// The built-in pages with demo data: what the program pushes shows as the pages say, the
// commands they send, and a screenshot of each.

#include <fstream>
#include <sstream>

#include "messenger/pages/page_resources.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {
namespace {

// Resource ids handed to PageWindow::Open. The main, chat and picker pages are opened in the
// window kind of the same name; the transcript template is opened in a Chat window and is also
// looked up directly by its id as text.
constexpr int kMainPage = 163, kChatPage = 236, kPickerPage = 258, kTranscript = 161;

// The program's push of one record: the app values, then the function.
void Push(PageWindow& w, const std::string& fn, std::vector<std::string> values, const std::string& args) {
    // The list is positional: values[i] goes to slot i, slots past its end keep what a new
    // PageAppValues holds, and entries beyond the capacity are dropped without an error. Inserting
    // a value in the middle of a caller's list therefore shifts the meaning of those after it.
    PageAppValues v;
    for (std::size_t i = 0; i < values.size() && i < v.size(); ++i) v[i] = values[i];
    // The values go first because the page function picks them up when it runs; args carries only
    // the short \b-separated part. A failed ASSERT leaves this helper but not the calling test,
    // which goes on with its next line.
    ASSERT_TRUE(w.Bridge().SetPageAppValues(v));
    ASSERT_TRUE(w.Bridge().CallPageScript(fn, args));
}

// 2025-06-10 15:00 local time (a Tuesday).
void SetClock(PageWindow& w) { w.Run("setPageClock(new Date(2025, 5, 10, 15, 0, 0).getTime());"); }

class PagesTest : public ::testing::Test {
protected:
    // The box recorder is shared by the whole test program, so texts left by an earlier test would
    // otherwise be counted in this one's Alerts().
    void SetUp() override { PageBoxes()->Clear(); }
    std::vector<std::string> Alerts() { return PageBoxes()->Texts(); }
};

// ---- shared scripts ----

TEST_F(PagesTest, UtilityScriptTextsAndDates) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage));
    // Pins the page's idea of today to 2025-06-10. The cases below depend on it: 06-10 gives a
    // time, 06-09 gives 어제 even at 23:59, and 06-08 already falls back to the plain date.
    SetClock(w);
    struct Case {
        const char* expr;
        const char* want;
    } cases[] = {
        {"GetTimeDateString2('2025-06-10 00:30:00')", "오전 0:30"},
        {"GetTimeDateString2('2025-06-10 12:05:00')", "오후 12:05"},
        {"GetTimeDateString2('2025-06-10 13:07:00')", "오후 1:07"},
        {"GetTimeDateString2('2025-06-10 11:59:00')", "오전 11:59"},
        {"GetTimeDateString2('2025-06-09 23:59:00')", "어제"},
        {"GetTimeDateString2('2025-06-08 10:00:00')", "2025.6.8"},
        {"GetTimeDateString2('2024-03-05 10:00:00')", "2024.3.5"},
        {"GetTimeString('2025-06-10 09:05:00')", "오전 9:05"},
        {"GetTimeString('2025-06-10 23:00:00')", "오후 11:00"},
        {"GetDateString('2025-06-10 09:05:00')", "2025년 6월 10일 화요일"},
        {"getFileExt('a.B.TXT')", "txt"},
        {"getFileNameNoExt('report.2025.zdr')", "report.2025"},
        {"htmlEscape('<a href=\"x\">&\\'</a>')", "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;"},
        {"replaceAll('aaa','a','b')", "bbb"},
        {"getAppValue(99)", ""},
        {"ReplaceHttpLink(htmlEscape('see http://a.b/c?x=1&y=2 <b>'))",
         "see <a href=\"http://a.b/c?x=1&amp;y=2\" target=\"_blank\">http://a.b/c?x=1&amp;y=2</a> &lt;b&gt;"},
        {"ReplaceHttpLink(htmlEscape('www.a.com and a/www.b.com'))",
         "<a href=\"http://www.a.com\" target=\"_blank\">www.a.com</a> and a/www.b.com"},
        {"ReplaceHttpLink(htmlEscape('mail kim@x.co.kr.'))",
         "mail <a href=\"mailto:kim@x.co.kr\" target=\"_blank\">kim@x.co.kr</a>."},
        {"ReplaceHttpLink(htmlEscape('\"><script>http://x/\"<img>'))",
         "&quot;&gt;&lt;script&gt;<a href=\"http://x/\" target=\"_blank\">http://x/</a>&quot;&lt;img&gt;"},
    };
    // Points the table pins down: half past midnight is 0:30 and not 12:30, while 12:05 keeps its
    // 12. The link maker runs on already escaped text, so a URL continues across &amp; but ends
    // before &quot;, a www after a slash is left alone, and the full stop after a mail address
    // stays outside the link.
    for (const auto& c : cases) EXPECT_EQ(w.EvalString(c.expr), c.want) << c.expr;

    // setInfo: the flags by substring, exactly those named.
    ASSERT_TRUE(w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs("PHONE,SHARE_TAB")));
    EXPECT_EQ(w.EvalString("[g_usePhone,g_phoneAsterisk,g_noPstn,g_shareTab].join()"), "true,false,false,true");
    EXPECT_EQ(w.EvalString("String(g_mySEQ)"), "100");

    // A picture whose default fails too shows one alert with the default's URL.
    w.Run("var i=new Image();i.onerror=function(){onImgError(i,'res://Orvi/resource/main/images/missing.gif')};"
          "document.body.appendChild(i);i.src='res://Orvi/resource/main/images/none.gif';");
    // Image errors arrive asynchronously. First none.gif fails, then onImgError puts in
    // missing.gif, and the failure of that one raises the box, so the test has to pump events
    // until a text is recorded.
    ASSERT_TRUE(WaitFor([&] { return PageBoxes()->Count() >= 1; }));
    // Keeps pumping after the first box, so that a handler which went on retrying the broken
    // default would add a second text and fail the exact comparison below.
    PumpFor(300);
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"res://Orvi/resource/main/images/missing.gif"}));
}

// Checks that the arguments survive the trip from the page to the command list. A form feed inside
// an argument arrives as a space ("123\f4" becomes "123 4") and does not split it, and "a b" stays
// one argument.
TEST_F(PagesTest, SendersKeepEveryArgumentInItsPlace) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage));
    // WaitCommands counts from the start of the list, so the commands the page sent while loading,
    // such as InitRun, have to go before three new ones can be awaited and indexed from 0.
    w.commands.clear();
    w.Run("buddyPhoneReq('7','123\\f4','a b');favClick(document.createElement('img'),'8');CreateRoomD('3');");
    ASSERT_TRUE(w.WaitCommands(3));
    EXPECT_EQ(w.commands[0], (CStringArray{"Click2Call", "7", "LINE", "123 4", "a b"}));
    EXPECT_EQ(w.commands[1], (CStringArray{"BuddyFavorite", "8"}));
    EXPECT_EQ(w.commands[2], (CStringArray{"CreateRoomD", "3"}));
}

// Draws the profile card for another user, for the own user and for the school product type.
// setInfo comes first since the own seq 100, the phone flag and the product type decide which
// buttons and rows appear.
TEST_F(PagesTest, ProfileCard) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage));
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs("PHONE"));
    w.Bridge().CallPageScript("renderComplete", "");
    const std::vector<std::string> other = {"7", "김<b>철수</b>", "", "과장", "상태 <i>x</i>", "chulsoo.kim.long.address@example.com",
                                            "1234", "010-1111-2222", "교번1", "개발팀", "Y", "N"};
    // The arguments are the seq, the kind and a flag, joined by \b. The same record is pushed with
    // kind B and then with P, so the kind alone explains why the first leaves the card empty.
    Push(w, "ProfileDivWithAppValue", other, "7\bB\b1");
    EXPECT_EQ(w.EvalString("document.getElementById('profilediv').innerHTML"), "") << "kind B draws nothing";
    Push(w, "ProfileDivWithAppValue", other, "7\bP\b1");
    // Joins the button labels in document order, so one comparison covers which buttons exist and
    // their order. The expression is used again for the own card.
    const std::string buttons = "[].map.call(document.querySelectorAll('#profilediv button'),function(b){return b.textContent}).join('|')";
    EXPECT_EQ(w.EvalString(buttons), "1:1대화|동료삭제|내선|휴대폰");
    // textContent returning the tags literally shows that the name was put in as text. Had it been
    // parsed as markup, the result would be 김철수 without the <b>.
    EXPECT_EQ(w.EvalString("document.querySelector('#profilediv .userName').textContent"), "김<b>철수</b>");
    EXPECT_EQ(w.EvalString("document.querySelector('#profilediv .pintro').textContent"), "상태 <i>x</i>");
    // The address is cut after 20 characters and gets three dots: "chulsoo.kim.long.add" is 8 + 4
    // + 5 + 3 characters.
    EXPECT_NE(w.EvalString("document.getElementById('profilediv').textContent").find("메일: chulsoo.kim.long.add..."), std::string::npos);
    EXPECT_EQ(w.EvalString("document.querySelector('#profilediv .pfav').alt"), "즐겨찾기 등록");
    ASSERT_TRUE(w.SaveScreenshot("page_profile_card"));

    w.commands.clear();
    // Index 3 is the last of the four labels checked above, 휴대폰. It sends the HP variant with the
    // mobile number, not the extension 1234, and clicking it also closes the card.
    w.Run("document.querySelectorAll('#profilediv button')[3].click();");
    ASSERT_TRUE(w.WaitCommands(1));
    EXPECT_EQ(w.commands[0], (CStringArray{"Click2Call", "7", "HP", "010-1111-2222", "김<b>철수</b>"}));
    EXPECT_EQ(w.EvalString("document.getElementById('profilediv').style.display"), "none");

    std::vector<std::string> own = other;
    own[0] = "100";
    // Compared with the card above, the seq is now the own one and the last argument is 0 instead
    // of 1. The buttons change to the two for the own account and the department line reads (퇴직자).
    Push(w, "ProfileDivWithAppValue", own, "100\bP\b0");
    EXPECT_EQ(w.EvalString(buttons), "프로필 변경|패스워드 변경");
    EXPECT_EQ(w.EvalString("document.querySelector('#profilediv .pdept').textContent"), "(퇴직자)");

    // The product type "Quen" shows the school rows.
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs("PHONE", "Quen"));
    // The card on screen still belongs to seq 100, so user 7 is pushed again after the new setInfo
    // in order to be drawn under the new product type.
    Push(w, "ProfileDivWithAppValue", other, "7\bP\b1");
    EXPECT_NE(w.EvalString("document.querySelector('#profilediv .infoAreaMy').textContent").find("교번: 교번1"), std::string::npos);
}

// ---- main page ----

void PushBuddy(PageWindow& w, const std::string& seq, const std::string& name, const std::string& mobileState,
               const std::string& fav, const std::string& intro = "") {
    // Slot 7 is the mobile state and slot 8 the favourite flag. The number in slot 9 is built from
    // the seq, so buddy 3 has 010-0000-3 and a call command shows which row it came from.
    Push(w, "AddBuddyListWithAppValue", {seq, name, "", "대리", intro, "회사", "영업팀", mobileState, fav, "010-0000-" + seq}, seq);
}

// Reads the names in display order. The child selector limits the match to the buddy rows
// themselves, because the presence icons inside a row are li elements too and have no .userName,
// which would make the script throw.
std::string RowNames(PageWindow& w, const std::string& list) {
    return w.EvalString("[].map.call(document.querySelectorAll('#" + list +
                        " > li'),function(r){return r.querySelector('.userName').textContent}).join('|')");
}

// Runs the main page through one long session, in which later steps rely on the buddies and rooms
// earlier ones left behind. Moving or removing a push changes the counts, orders and icon states
// expected further down.
TEST_F(PagesTest, MainPageBuddiesRoomsAndPresence) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage, 420, 700));
    ASSERT_EQ(w.CommandsNamed("InitRun").size(), 1u) << "InitRun before the program set the own seq";
    SetClock(w);
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs("PHONE"));
    Push(w, "SetMyInfo", {"100", "나본인", "", "팀장", "오늘도 <화이팅>", "회사", "기획팀"}, "");
    w.Bridge().CallPageScript("InitBuddyListInfo", "");
    PushBuddy(w, "3", "최민수", "Y", "N", "<b>bold</b> 상태");
    PushBuddy(w, "1", "김영희", "X", "Y");
    PushBuddy(w, "2", "박지성", "", "N");
    PushBuddy(w, "1", "김영희", "X", "Y");  // twice: one row
    // The rows were pushed as 최민수, 김영희, 박지성 and come out sorted by name. A buddy with the
    // favourite flag Y appears in both lists, hence counts of 3 and 1 for three people.
    EXPECT_EQ(RowNames(w, "friendList"), "김영희|박지성|최민수");
    EXPECT_EQ(RowNames(w, "favoritList"), "김영희");
    EXPECT_EQ(w.EvalString("friendCount.textContent+favoritCount.textContent"), "(3명)(1명)");
    EXPECT_EQ(w.EvalString("document.querySelector('#fr_3 .balloon').textContent"), "<b>bold</b> 상태");
    EXPECT_EQ(w.EvalString("myIntro.textContent"), "오늘도 <화이팅>");
    w.Bridge().CallPageScript("UpdBuddyInfo", "2\bY");
    // The same update a second time has to leave one favourite row for buddy 2: the Y sets a
    // state, it neither toggles nor appends.
    w.Bridge().CallPageScript("UpdBuddyInfo", "2\bY");
    EXPECT_EQ(RowNames(w, "favoritList"), "김영희|박지성");

    // Presence: phone mode (icons from the mobile state; the phone icon calls by seq).
    const std::string icons = "[].map.call(document.querySelectorAll('#fr_SEQ ul.state li'),function(l){return l.className+':'+l.title}).join(',')";
    // Copies the expression and puts the seq in place of the SEQ marker, so the template in icons
    // stays intact for the next call.
    auto iconsOf = [&](const std::string& seq) {
        std::string e = icons;
        e.replace(e.find("SEQ"), 3, seq);
        return w.EvalString(e);
    };
    // Before a status arrives, the first icon follows the mobile state pushed with the buddy: Y
    // gives mobileOn, X gives mobileOff, and empty falls back to pcOff. The phone icon starts as
    // callOff in the three rows.
    EXPECT_EQ(iconsOf("3"), "mobileOn:모바일(사용중),callOff:전화기(오프라인)");
    EXPECT_EQ(iconsOf("1"), "mobileOff:모바일(오프라인),callOff:전화기(오프라인)");
    EXPECT_EQ(iconsOf("2"), "pcOff:PC(오프라인),callOff:전화기(오프라인)");
    struct Status {
        const char* args;
        const char* want;
    } table[] = {
        {"2\bO\b\b", "pcOn:PC(온라인),callOff:전화기(오프라인)"},
        {"2\bA\bB\b", "pcAway:PC(자리비움),callLine:전화기(사용중)"},
        {"2\bX\bO\bO", "mobileOn:모바일(온라인),callOn:전화기(온라인)"},
        {"2\bX\b\bN", "pcOff:PC(오프라인),callOn:전화기(온라인)"},
        {"2\bZ\bQ\b", "pcOff:PC(오프라인),callOn:전화기(온라인)"},
    };
    // The rows act on the same buddy and build on each other, so their order matters. The third
    // sets callOn; the fourth has an empty phone field and the fifth an unknown Q, and both still
    // read callOn. An unknown first field, Z, shows as pcOff.
    for (const auto& s : table) {
        w.Bridge().CallPageScript("setBuddyStatus", s.args);
        EXPECT_EQ(iconsOf("2"), s.want) << s.args;
    }
    w.commands.clear();
    w.Run("document.querySelector('#fr_3 li.callOff').click();");
    ASSERT_TRUE(w.WaitCommands(1));
    EXPECT_EQ(w.commands[0], (CStringArray{"Click2Call", "3", "HP", "010-0000-3", "최민수"}));

    // Rooms: built, updated, moved to the top, removed; the tab total follows.
    w.Bridge().CallPageScript("InitRoomListInfo", "");
    // Slot 5 is the kind of the last message, slot 6 its time, slot 7 the member count, slot 8 the
    // unread count and slot 9 whether the room still exists. The second argument, N here, says
    // whether to move the room to the top.
    Push(w, "ManageRoomObjWithAppValue", {"11", "S", "최민수", "", "안녕 <b>하세요</b>", "C", "2025-06-10 09:05:00", "2", "2", "Y"}, "11\bN");
    Push(w, "ManageRoomObjWithAppValue", {"12", "M", "기획 회의", "", "", "F", "2025-06-09 18:00:00", "5", "3", "Y"}, "12\bN");
    Push(w, "ManageRoomObjWithAppValue", {"13", "S", "김영희", "", "<i>x</i>", "T", "2024-03-05 10:00:00", "2", "0", "Y"}, "13\bN");
    const std::string rooms = "[].map.call(roomList.children,function(r){return r.id+'/'+r.querySelector('.timeArea').textContent+'/'+r.querySelector('.userComment').textContent}).join('|')";
    // The preview depends on the kind: C loses its tags (안녕 하세요), F shows 첨부파일 whatever the text,
    // and T keeps <i>x</i> as visible characters. The time column follows the pinned clock.
    EXPECT_EQ(w.EvalString(rooms), "ro_11/오전 9:05/안녕 하세요|ro_12/어제/첨부파일|ro_13/2024.3.5/<i>x</i>");
    // The tab shows the sum over the rooms: 2 + 3 + 0 = 5.
    EXPECT_EQ(w.EvalString("document.querySelector('#tabRO .in1').textContent"), "5");
    EXPECT_EQ(w.EvalString("document.querySelector('#ro_12 .mcount').textContent"), "5명");
    // Room 13 already exists, so this updates it, and the Y moves it to the front. Kind J comes
    // with an empty text and leaves the old preview standing, while the unread count goes from 0
    // to 4 and the total to 2 + 3 + 4 = 9.
    Push(w, "ManageRoomObjWithAppValue", {"13", "S", "김영희", "", "", "J", "2025-06-10 14:00:00", "2", "4", "Y"}, "13\bY");
    EXPECT_EQ(w.EvalString(rooms), "ro_13/오후 2:00/<i>x</i>|ro_11/오전 9:05/안녕 하세요|ro_12/어제/첨부파일");
    EXPECT_EQ(w.EvalString("document.querySelector('#tabRO .in1').textContent"), "9");
    // N in the last slot removes room 13 and takes its 4 unread off the total. For room 14, which
    // was not in the list, the same flag must neither create a row nor add its 1, so two rooms and
    // 9 - 4 = 5 remain.
    Push(w, "ManageRoomObjWithAppValue", {"13", "S", "", "", "", "C", "", "", "", "N"}, "13\bN");
    Push(w, "ManageRoomObjWithAppValue", {"14", "S", "", "", "", "C", "", "", "1", "N"}, "14\bN");
    EXPECT_EQ(w.EvalString("roomList.children.length+'/'+document.querySelector('#tabRO .in1').textContent"), "2/5");
    w.Bridge().CallPageScript("ResetRoomReadCount", "11\b0");
    w.Bridge().CallPageScript("ResetRoomReadCount", "12\b0");
    // With both counts reset the badge element itself is gone, not set to 0. String() turns the
    // missing element into the text "null"; a bare JSON null would read as an empty string.
    EXPECT_EQ(w.EvalString("String(document.querySelector('#tabRO .in1'))"), "null");
    Push(w, "ManageRoomObjWithAppValue", {"12", "M", "기획 회의", "", "", "F", "2025-06-09 18:00:00", "5", "3", "Y"}, "12\bN");

    // The buddy filter.
    w.Run("searchInput1.value='영';SearchFriendList();");
    // Only 김영희 contains 영, so one row stays visible. The two display values that follow show fo_s
    // still on and fo_1 hidden, which gives "1//none".
    EXPECT_EQ(w.EvalString("[].filter.call(friendList.children,function(r){return r.style.display!=='none'}).length+'/'+fo_s.style.display+'/'+fo_1.style.display"), "1//none");
    // Filters with an empty text first to bring the rows back, and only then writes the hint into
    // the box. Searching after that assignment would be a different call from the one made here.
    w.Run("searchInput1.value='';SearchFriendList();searchInput1.value='동료 내 이름 검색';");
    w.Bridge().CallPageScript("renderComplete", "");
    ASSERT_TRUE(w.SaveScreenshot("page_main_buddies"));
    w.Run("SelectTab('RO');");
    ASSERT_TRUE(w.SaveScreenshot("page_main_rooms"));
}

// Covers the icon pairs outside plain phone mode. The mode P_M wins over the PHONE flag in the
// first case: the pair is PC and mobile, with no phone icon.
TEST_F(PagesTest, PresenceIconsInTheOtherModes) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage));
    auto icons = [&] {
        return w.EvalString("[].map.call(document.querySelectorAll('#fr_5 ul.state li'),function(l){return l.className+':'+l.title}).join(',')");
    };
    struct Case {
        const char* moreInfo;
        const char* mode;
        const char* mobile;
        const char* initial;
        const char* status;  // setBuddyStatus arguments after the seq
        const char* after;
    } cases[] = {
        {"PHONE", "P_M", "Y", "pcOff:PC(오프라인),mobileOn:모바일(사용중)", "O\bX\bX", "pcOn:PC(온라인),mobileOff:모바일(오프라인)"},
        {"", "P_M", "X", "pcOff:PC(오프라인),mobileOff:모바일(오프라인)", "P\b\bN", "pcAway:PC(자리비움),mobileDown:"},
        {"", "P_M", "", "pcOff:PC(오프라인),mobileDown:미설치", "\b\bQ", "pcOff:PC(오프라인),mobileDown:미설치"},
        {"", "", "Y", "pcOff:PC(오프라인),mobileOn:모바일(사용중)", "A\bO\bX", "pcAway:PC(자리비움),mobileOn:모바일(사용중)"},
        {"", "", "X", "pcOff:PC(오프라인),mobileOff:모바일(미사용)", "O\b\b", "pcOn:PC(온라인),mobileOff:모바일(미사용)"},
        {"PHONE,ASTERISK", "", "", "pcOff:PC(오프라인),mobileDown:", "X\bB\bO", "pcOff:PC(오프라인),mobileDown:"},
    };
    // The mode is set before the buddy list is started afresh and buddy 5 is added again, so the
    // initial icons are drawn under that case's mode and mobile state and owe nothing to the
    // previous case.
    for (const auto& c : cases) {
        w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs(c.moreInfo, "ORVI", c.mode));
        w.Bridge().CallPageScript("InitBuddyListInfo", "");
        PushBuddy(w, "5", "정우성", c.mobile, "N");
        EXPECT_EQ(icons(), c.initial) << c.moreInfo << "/" << c.mode << "/" << c.mobile;
        w.Bridge().CallPageScript("setBuddyStatus", std::string("5\b") + c.status);
        // Only under P_M does the third status field change the mobile icon: X turns mobileOn into
        // mobileOff. Without that mode the same X leaves mobileOn as it was, and in the ASTERISK
        // case O leaves mobileDown. Under P_M an unknown Q changes nothing either.
        EXPECT_EQ(icons(), c.after) << c.moreInfo << "/" << c.mode << "/" << c.status;
    }
}

void PushDept(PageWindow& w, const std::string& seq, const std::string& name, const std::string& type,
              const std::string& parent, const std::string& order) {
    // Slot 3 is the type, R for the root and D for the others, slot 5 the parent's seq and slot 6
    // the order among siblings. The same seq pushed again replaces the earlier record.
    Push(w, "AddDeptObjWithAppValue", {seq, name, "C1", type, "1", parent, order, "1"}, seq);
}

// Follows the organisation tab from the company list through the tree and user table to the
// collaboration frame. Commands and alerts pile up across the steps, which is why some checks look
// at the end of a list and not at its start.
TEST_F(PagesTest, MainPageOrganisationTreeTableAndCollaboration) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage, 420, 760));
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs("PHONE"));
    w.Bridge().CallPageScript("renderComplete", "");
    w.Run("SelectTab('OR');");
    w.Bridge().CallPageScript("InitCompanyListInfo", "");
    w.Bridge().CallPageScript("AddCompanyObj", "C1\b본사");
    w.Bridge().CallPageScript("AddCompanyObj", "C2\b<지사>");
    w.Bridge().CallPageScript("FinalCompanyListInfo", "C1");
    EXPECT_EQ(w.EvalString("ddlCompany.value+'/'+ddlCompany.options[1].textContent"), "C1/<지사>");

    // No root department: the alert, and no tree.
    w.Bridge().CallPageScript("InitDeptListInfo", "");
    PushDept(w, "5", "영업", "D", "1", "1");
    w.Bridge().CallPageScript("FinalDeptListInfo", "");
    // Script calls are queued, so the box may not have been raised yet when the calls return.
    // Settle reads behind them, after which Alerts() is complete.
    w.Settle();
    EXPECT_EQ(Alerts(), (std::vector<std::string>{"NOT FOUND ROOT DEPT (1)"}));
    EXPECT_EQ(w.EvalString("orgTree.innerHTML"), "");

    w.Bridge().CallPageScript("InitDeptListInfo", "");
    PushDept(w, "1", "오르비 <본사>", "R", "0", "0");
    PushDept(w, "4", "총무팀", "D", "1", "2");
    PushDept(w, "3", "개발팀", "D", "1", "1");
    PushDept(w, "2", "기획팀", "D", "1", "1");
    PushDept(w, "6", "모바일파트", "D", "3", "1");
    PushDept(w, "9", "고아부서", "D", "77", "1");
    PushDept(w, "0", "영번", "D", "1", "1");
    PushDept(w, "4", "총무팀", "D", "1", "0");  // overwritten: now first
    // The tree is built here from the collected records, so a child may be pushed before its
    // siblings. Order 0 puts 총무팀 first; 개발팀 and 기획팀 tie at 1 and do not fall back to seq order,
    // since 3 comes before 2. A department whose parent 77 is unknown and the one with seq 0 are
    // left out.
    w.Bridge().CallPageScript("FinalDeptListInfo", "");
    const std::string labels = "[].map.call(document.querySelectorAll('#orgTree a'),function(a){return a.textContent}).join('|')";
    EXPECT_EQ(w.EvalString(labels), "오르비 <본사>|총무팀|개발팀|모바일파트|기획팀");
    // Node numbers follow the drawn order from 0: root 0, 총무팀 1, 개발팀 2, 모바일파트 3. A seq that was
    // left out of the tree gives -1 from findNodeNum and null from findNode.
    EXPECT_EQ(w.EvalString("g_orgTree.findNodeNum('6')+'/'+g_orgTree.findNode('6').name+'/'+g_orgTree.findNodeNum('9')+'/'+String(g_orgTree.findNode('9'))"),
              "3/모바일파트/-1/null");
    // The element holding the children of department 3, addressed by node number because that is
    // what the id is made of. It starts closed, so department 6 is not visible yet.
    const std::string shown = "document.getElementById('dg_orgTree'+g_orgTree.findNodeNum('3')).style.display";
    EXPECT_EQ(w.EvalString(shown), "none");
    w.commands.clear();
    w.Bridge().CallPageScript("RequestSelectOrgDept", "6");
    ASSERT_TRUE(w.WaitCommands(1));
    EXPECT_EQ(w.commands[0], (CStringArray{"RequestSelectOrgDept", "6"}));
    EXPECT_EQ(w.EvalString(shown), "block") << "openTo opened the parent";
    EXPECT_EQ(w.EvalString("document.querySelector('#orgTree a.nodeSel').textContent"), "모바일파트");
    // Link 4 in the order checked above is 기획팀, whose seq is 2. A click in the tree sends the same
    // command as a selection made by the program.
    w.Run("document.querySelectorAll('#orgTree a')[4].click();");
    ASSERT_TRUE(w.WaitCommands(2));
    EXPECT_EQ(w.commands[1], (CStringArray{"RequestSelectOrgDept", "2"}));
    EXPECT_EQ(w.EvalString("orgTree.innerHTML.indexOf('javascript:')"), "-1");

    // The user table: own user cannot be checked, 51 refused, the participant layer.
    w.Bridge().CallPageScript("InitUserListInfo", "");
    for (int i = 100; i < 152; ++i)
        Push(w, "AddUserObjWithAppValue", {std::to_string(i), "사용자" + std::to_string(i), "", "사원", "", "C1", "", "", "", "개발팀"},
             std::to_string(i));
    w.Bridge().CallPageScript("FinalUserListInfo", "");
    // Three clicks select two people: the own row 100 has a disabled box and stays unchecked.
    // "falsetrue" is checked followed by disabled.
    w.Run("orgRowClick('100');orgRowClick('101');orgRowClick('102');");
    EXPECT_EQ(w.EvalString("String(suc_100.checked)+suc_100.disabled+'/'+orgBuddyTalk.textContent"), "falsetrue/참여자(2명)");
    w.Run("toggleParticipants();");
    // The layer's height follows the number of participants at 26 pixels a row, so two give 52px
    // and one gives 26px.
    EXPECT_EQ(w.EvalString("orgBuddyUl.children.length+'/'+orgBuddyList.style.height"), "2/52px");
    // The first image belongs to participant 101. Removing it there also clears the box in the
    // table, so the two views of the selection stay in step and 102 alone goes into the room
    // request below.
    w.Run("orgBuddyUl.querySelector('img').click();");
    EXPECT_EQ(w.EvalString("orgBuddyUl.children.length+'/'+orgBuddyList.style.height+'/'+suc_101.checked"), "1/26px/false");
    w.commands.clear();
    w.Run("OrgChatStartReq();");
    ASSERT_TRUE(w.WaitCommands(1));
    EXPECT_EQ(w.commands[0], (CStringArray{"CreateRoomS", "102"}));
    ASSERT_TRUE(w.SaveScreenshot("page_main_organisation"));
    // Users 100 to 151 are 52 rows; without the own one 51 are checked, one more than the limit
    // allows. The missing-root alert is still in the list, so the new text is read from its end.
    w.Run("orgCheckAll(true);OrgChatStartReq();");
    w.Settle();
    EXPECT_EQ(Alerts().back(), "50명 이상의 사용자와 대화할 수 없습니다.");
    // Two refusals in a row, read back as the last two texts: starting a chat with nobody checked,
    // then searching while the box holds its own hint text, which counts as no search word.
    w.Run("orgCheckAll(false);OrgChatStartReq();searchInput2.value='조직도 내 이름 검색';SearchOrgList();");
    w.Settle();
    EXPECT_EQ(Alerts()[Alerts().size() - 2], "선택된 사용자가 없습니다.");
    EXPECT_EQ(Alerts().back(), "검색어를 입력해주세요");
    w.Run("orgRowClick('103');SetSelectOKWithAppValue('BUDDY');");
    // The count of two includes the CreateRoomS still in the list, since the refused requests in
    // between sent no command. The command itself does not name the chosen user; the page leaves
    // the seqs in app value 1, where the program reads them.
    ASSERT_TRUE(w.WaitCommands(2));
    EXPECT_EQ(w.commands.back(), (CStringArray{"SetSelectOKWithAppValue", "BUDDY"}));
    EXPECT_EQ(w.Bridge().GetPageAppValue(1), "103");

    // Collaboration: nothing while the tab is off; then one POST into the frame.
    w.Run("window.posted=[];HTMLFormElement.prototype.submit=function(){var f={};[].forEach.call(this.elements,function(e){f[e.name]=e.value});"
          "posted.push({method:this.method,target:this.target,action:this.action,fields:f});};");
    // submit is replaced by a recorder above, so a submitted form ends up in window.posted and
    // nothing goes over the network. The arguments are passed as a list, which keeps "p;a ss" in
    // one piece.
    w.Bridge().CallPageScriptArgs("RequestShareList", {"100", "kim", "p;a ss", "P", "tok", "C1", "https://share.invalid"});
    EXPECT_EQ(w.Eval("posted.length").asInt(), 0);
    EXPECT_EQ(w.EvalString("tabCF.style.display"), "none");
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs("SHARE_TAB"));
    EXPECT_EQ(w.EvalString("tabCF.style.display"), "");
    w.Bridge().CallPageScriptArgs("RequestShareList", {"100", "kim", "p;a ss", "P", "tok", "C1", "http://plain.invalid"});
    // The server address ends in a slash this time, and the expected action still has a single
    // slash before orvi. The call just before it uses http and must leave no entry, so exactly one
    // form is expected.
    w.Bridge().CallPageScriptArgs("RequestShareList", {"100", "kim", "p;a ss", "P", "tok", "C1", "https://share.invalid/"});
    const Json::Value posted = w.Eval("posted");
    ASSERT_EQ(posted.size(), 1u) << "never to an unencrypted server";
    EXPECT_EQ(posted[0]["method"].asString(), "post");
    EXPECT_EQ(posted[0]["target"].asString(), "orviShare");
    EXPECT_EQ(posted[0]["action"].asString(), "https://share.invalid/orvi/mKelLogin.do");
    EXPECT_EQ(posted[0]["fields"]["userId"].asString(), "kim");
    EXPECT_EQ(posted[0]["fields"]["password"].asString(), "p;a ss");
    EXPECT_EQ(posted[0]["fields"]["companyCode"].asString(), "C1");
    // Only user id, password and company code are posted; the seq, the P and the token that also
    // went into the call are not among the fields.
    EXPECT_EQ(posted[0]["fields"].size(), 3u);
    EXPECT_EQ(w.Eval("document.forms.length").asInt(), 0) << "the form does not stay in the page";
}

// The third part of the key command tells the program whether Esc met an open profile card: 0 for
// the first press with nothing open, 1 for the second after the card was drawn.
TEST_F(PagesTest, MainPageKeys) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Main, kMainPage));
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs());
    w.commands.clear();
    w.Bridge().CallPageScript("KeyEvent", "VK_ESCAPE");
    Push(w, "ProfileDivWithAppValue", {"7", "a"}, "7\bP\b1");
    w.Bridge().CallPageScript("KeyEvent", "VK_ESCAPE");
    ASSERT_TRUE(w.WaitCommands(2));
    EXPECT_EQ(w.commands[0], (CStringArray{"KeyEvent", "VK_ESCAPE", "0"}));
    EXPECT_EQ(w.commands[1], (CStringArray{"KeyEvent", "VK_ESCAPE", "1"}));
}

// ---- chat page ----

void PushEvent(PageWindow& w, const std::string& ev, const std::string& sender, const std::string& kind,
               const std::string& text, const std::string& date, const std::string& atEnd = "Y", const std::string& exist = "0") {
    // Slot 7 is the sender, 8 the kind, 9 the text and 10 the time. The arguments are the event
    // id, whether it goes at the end (N puts it at the front), a fixed 0 and exist. Senders other
    // than 100 get a name with tags in it, so their rows also test escaping.
    Push(w, "AddEventListWithAppValue", {ev, sender == "100" ? "나본인" : "이<b>영희</b>", "", "대리", "", "회사", "개발팀", sender, kind, text, date},
         ev + "\b" + atEnd + "\b0\b" + exist);
}

// Lists the ids in display order with the date bars among them, so the position of each bar is
// checked along with the events.
std::string EventIds(PageWindow& w) {
    return w.EvalString("[].map.call(eventList.children,function(r){return r.id}).join('|')");
}

TEST_F(PagesTest, ChatPageEvents) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage, 600, 700));
    SetClock(w);
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs());
    w.Bridge().CallPageScript("setRoomSeq", "55");
    w.Bridge().CallPageScript("SetResRoot", "res://Orvi/resource/main");
    PushEvent(w, "1", "7", "C", "안녕하세요 http://a.b/ &lt;b&gt;", "2025-06-09 10:00:00");
    PushEvent(w, "2", "100", "C", "네 <b>반갑</b>습니다", "2025-06-10 09:30:00");
    PushEvent(w, "2", "100", "C", "again", "2025-06-10 09:30:00");
    PushEvent(w, "3", "7", "J", "이영희,박지성,최민수", "2025-06-10 09:31:00");
    PushEvent(w, "4", "7", "J", "이영희", "2025-06-10 09:32:00");
    PushEvent(w, "5", "7", "E", "박<i>지성</i>", "2025-06-10 09:33:00");
    PushEvent(w, "6", "7", "F", R"({"FileName":"보고서<img src=x>.pdf","AttSEQ":"9&x=1","AttSize":"2048","ThumbURL":"","ImageWidth":0,"ImageHeight":0})",
              "2025-06-10 09:34:00");
    PushEvent(w, "7", "7", "S", R"({"name":"웃음<b>","file":"12","chat":"하하 <script>"})", "2025-06-10 09:35:00");
    PushEvent(w, "8", "7", "F", "not json", "2025-06-10 09:36:00");
    PushEvent(w, "0", "7", "C", "older", "2025-06-01 08:00:00", "N");
    // Event 0 goes to the front and gets a bar of its own above it. The second push of event 2
    // adds no row, and event 8, whose file record does not parse, adds none either.
    EXPECT_EQ(EventIds(w), "da_2025-06-01|ev_0|da_2025-06-09|ev_1|da_2025-06-10|ev_2|ev_3|ev_4|ev_5|ev_6|ev_7");
    // Rows and date bars are counted together: 8 events and 3 bars make 11.
    EXPECT_EQ(w.EvalString("ID_ChartLayers.textContent"), "객체수 : 11");
    EXPECT_EQ(w.EvalString("document.getElementById('da_2025-06-10').textContent"), "2025년 6월 10일 화요일");
    EXPECT_EQ(w.EvalString("ev_2.className+'/'+ev_1.className+'/'+ev_3.className"), "myTalk//message");
    EXPECT_EQ(w.EvalString("ev_1.querySelector('.content_msg').innerHTML"),
              "안녕하세요 <a href=\"http://a.b/\" target=\"_blank\">http://a.b/</a> &lt;b&gt;");
    EXPECT_EQ(w.EvalString("ev_2.querySelector('.content_msg b').textContent"), "반갑") << "chat text is the program's markup";
    EXPECT_EQ(w.EvalString("ev_1.querySelector('.name').textContent"), "이<b>영희</b>");
    // In a join the first name is the one who invites and the rest are the invited, so three names
    // give one inviter and two guests. Event 4 has just the inviter and keeps an empty row.
    EXPECT_EQ(w.EvalString("ev_3.textContent"), "이영희님이 박지성님, 최민수님을 초대했습니다");
    EXPECT_EQ(w.EvalString("ev_4.textContent"), "") << "a join with one name draws nothing";
    EXPECT_EQ(w.EvalString("ev_5.textContent"), "박<i>지성</i>님이 퇴장하셨습니다");
    EXPECT_EQ(w.EvalString("ev_6.querySelector('.fileName').textContent"), "보고서<img src=x>.pdf");
    EXPECT_EQ(w.EvalString("ev_6.querySelectorAll('img').length+''"), "2") << "the photo and the file icon only";
    EXPECT_EQ(w.EvalString("ev_7.querySelector('img.sticker').alt+'|'+ev_7.querySelector('.content_msg').textContent"), "웃음<b>|하하 <script>");
    // The path is the root given by SetResRoot followed by the sticker folder and the file number
    // from the JSON record.
    EXPECT_EQ(w.EvalString("ev_7.querySelector('img.sticker').getAttribute('src')"), "res://Orvi/resource/main/sticker/sticker_s_12.png");
    EXPECT_EQ(w.EvalString("ev_2.querySelector('input').name+'='+ev_2.querySelector('input').value"), "evn_100=2");

    // Downloads: the URL carries AttSEQ encoded; a running download is not started again.
    w.commands.clear();
    w.Run("ev_6.querySelectorAll('button')[1].click();ev_6.querySelectorAll('button')[1].click();");
    ASSERT_TRUE(w.WaitCommands(1));
    // WaitCommands returns with the first command, so a second one could still be on its way.
    // Pumping a little longer gives it time to arrive before the size is checked.
    PumpFor(100);
    ASSERT_EQ(w.commands.size(), 1u);
    EXPECT_EQ(w.commands[0], (CStringArray{"DownloadFile", "6", "보고서<img src=x>.pdf",
                                           "http://127.0.0.1:1/download?p_user_seq=100&p_device_type=P&p_token=tok-1&p_att_seq=9%26x%3D1",
                                           "2048", "attachment"}));
    w.Bridge().CallPageScript("DownloadProgress", "6\b40");
    // Progress below 100 sets the bar's width, and 100 empties the area altogether, so a finished
    // download leaves no full bar behind.
    EXPECT_EQ(w.EvalString("ev_6.querySelector('.downCrtlDiv .progress div').style.width"), "40%");
    w.Bridge().CallPageScript("DownloadProgress", "6\b100");
    EXPECT_EQ(w.EvalString("ev_6.querySelector('.downCrtlDiv').innerHTML"), "");
    w.Bridge().CallPageScript("SetUnReadCount", "2\b3");
    EXPECT_EQ(w.EvalString("ev_2.querySelector('.read').textContent"), "3");
    w.Bridge().CallPageScript("SetUnReadCount", "2\b0");
    EXPECT_EQ(w.EvalString("ev_2.querySelector('.read').textContent"), "");
    ASSERT_TRUE(w.SaveScreenshot("page_chat"));
    // The 7 is the sender's seq and not an event id: the new name shows on event 1, which that
    // user sent.
    w.Bridge().CallPageScript("updateEventUserInfo", "7\b이영희2\bnew.png");
    EXPECT_EQ(w.EvalString("ev_1.querySelector('.name').textContent"), "이영희2");
    w.Bridge().CallPageScript("DelEvent", "5");
    EXPECT_EQ(w.Eval("document.getElementById('ev_5')===null").asBool(), true);
}

TEST_F(PagesTest, ChatPageTrimsUploadsAndKeys) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kChatPage));
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs());
    // 2100 rows (one date bar and 2099 own events) cut to 2050, and the new oldest reported.
    w.Run("for(var i=1;i<=2098;i++){setAppValueAll(String(i),'나','','','','','','100','C','m'+i,'2025-06-10 09:00:00');"
          "AddEventListWithAppValue(String(i),'Y','0','0');}");
    // 2098 events plus their single date bar. The loop fills the values inside the page, so the
    // count stays just below the point where trimming starts.
    EXPECT_EQ(w.Eval("eventList.children.length").asInt(), 2099);
    w.commands.clear();
    // The row that reaches 2100. Events 50 to 2099 remain, which are 2050, and with the date bar
    // the list has 2051 children. ReflashMinSeq tells the program that 50 is now the oldest event
    // shown.
    PushEvent(w, "2099", "100", "C", "last", "2025-06-10 09:01:00");
    ASSERT_TRUE(w.WaitCommands(1));
    EXPECT_EQ(w.Eval("eventList.children.length").asInt(), 2051);
    EXPECT_EQ(w.EvalString("eventList.firstElementChild.className+'/'+eventList.children[1].id"), "dateBar/ev_50");
    EXPECT_EQ(w.commands[0], (CStringArray{"ReflashMinSeq", "50"}));

    // Uploads: 200 files, then the alert; two folders, then the alert; cancelling.
    w.commands.clear();
    w.Run("for(var i=0;i<201;i++)AddFileUpload('/tmp/f'+i,'f'+i+'.txt');AddFolderUpload('/a','a');AddFolderUpload('/b','b');AddFolderUpload('/c','c');");
    w.Settle();
    const auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0], "업로드 파일이 너무 많습니다.");
    EXPECT_EQ(alerts[1], "폴더는 한번에 하나만 전송할 수 있습니다");
    // 200 accepted files and two folders make 202 commands; the refused file and the refused
    // folder send none. Files and folders are numbered separately from 0, so the last command
    // carries folder_1.
    ASSERT_TRUE(w.WaitCommands(202));
    EXPECT_EQ(w.commands[0], (CStringArray{"SetFileUpload", "file_0", "/tmp/f0", "f0.txt"}));
    EXPECT_EQ(w.commands[201], (CStringArray{"SetFolderUpload", "folder_1", "/b", "b"}));
    w.commands.clear();
    w.Bridge().CallPageScript("UpLoadProgress", "folder_1\b70");
    EXPECT_EQ(w.EvalString("folder_1.querySelector('.progress div').style.width"), "70%");
    // The image in an upload row cancels it: the row disappears and the command names the same id
    // that SetFolderUpload or SetFileUpload announced.
    w.Run("folder_1.querySelector('img').click();file_3.querySelector('img').click();");
    ASSERT_TRUE(w.WaitCommands(2));
    EXPECT_EQ(w.commands[0], (CStringArray{"CancelFileUpload", "folder_1"}));
    EXPECT_EQ(w.commands[1], (CStringArray{"CancelFileUpload", "file_3"}));
    EXPECT_TRUE(w.Eval("!document.getElementById('folder_1')&&!document.getElementById('file_3')").asBool());
    // An ordinary file event with the same name as upload file_5 must not touch that upload row.
    // It is deleted again, so the next push meets the upload list as it was.
    PushEvent(w, "3000", "100", "F", R"({"FileName":"f5.txt","AttSEQ":"1"})", "2025-06-10 09:02:00");
    w.Bridge().CallPageScript("DelEvent", "3000");
    Push(w, "AddEventListWithAppValueFile", {"3001", "나", "", "", "", "", "", "100", "F", R"({"FileName":"f5.txt","AttSEQ":"1"})", "2025-06-10 09:02:00"},
         "3001\bfile_5\b0\b1");
    // The finished event takes the place of the upload row named in its arguments: it sits right
    // after file_4, and file_5 is gone. Had it been appended like other events, its neighbour
    // would be a later upload row.
    EXPECT_EQ(w.EvalString("document.getElementById('ev_3001').previousElementSibling.id+'/'+String(document.getElementById('file_5'))"), "file_4/null");
    // Pushed with a last argument of 1, the row shows its first button and hides the second, the
    // one that starts the download in ChatPageEvents.
    EXPECT_EQ(w.EvalString("ev_3001.querySelectorAll('button')[0].style.display+'/'+ev_3001.querySelectorAll('button')[1].style.display"), "/none");

    // Esc closes the member list first when it is open.
    w.commands.clear();
    w.Bridge().CallPageScript("InitUserList", "");
    Push(w, "AddUserListWithAppValue", {"7", "이영희"}, "7");
    w.Bridge().CallPageScript("EndUserList", "");
    w.Bridge().CallPageScript("KeyEvent", "VK_ESCAPE");
    w.Bridge().CallPageScript("KeyEvent", "VK_ESCAPE");
    ASSERT_TRUE(w.WaitCommands(2));
    EXPECT_EQ(w.commands[0], (CStringArray{"KeyEvent", "VK_ESCAPE", "1"}));
    EXPECT_EQ(w.commands[1], (CStringArray{"KeyEvent", "VK_ESCAPE", "0"}));
    EXPECT_EQ(w.EvalString("userlistdiv.style.display"), "none");
}

// ---- picker ----

TEST_F(PagesTest, PickerSelection) {
    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Picker, kPickerPage, 500, 500));
    w.Bridge().CallPageScript("setInfo", DemoSetInfoArgs());
    w.commands.clear();
    // The own seq 100 is dropped from the initial members, so four seqs lead to three requests.
    // The program answers such a request by pushing the selected user, which the loop below plays.
    w.Bridge().CallPageScript("setInitUserSEQs", "100,7,8,9");
    ASSERT_TRUE(w.WaitCommands(3));
    PumpFor(50);
    ASSERT_EQ(w.commands.size(), 3u);
    EXPECT_EQ(w.commands[0], (CStringArray{"AddSelectResult", "7"}));
    EXPECT_EQ(w.commands[1], (CStringArray{"AddSelectResult", "8"}));
    EXPECT_EQ(w.commands[2], (CStringArray{"AddSelectResult", "9"}));
    for (const char* s : {"7", "8", "9"}) Push(w, "AddSelectedUserObjWithAppValue", {s, std::string("기존") + s}, s);
    w.Bridge().CallPageScript("InitUserListInfo", "");
    Push(w, "AddUserObjWithAppValue", {"100", "나본인"}, "100");
    Push(w, "AddUserObjWithAppValue", {"7", "기존7", "", "과장", "", "", "", "", "", "개발팀"}, "7");
    Push(w, "AddUserObjWithAppValue", {"20", "신<b>규</b>", "", "사원", "", "", "", "", "", "영업팀"}, "20");
    Push(w, "AddBuddyListWithAppValue", {"21", "동료21", "", "대리", "", "", "기획팀", "Y", "N"}, "21");
    // Search results and buddies share one list in push order, and the own user 100 gets no row.
    // User 7 is already a member, so the row is there but its box is disabled.
    EXPECT_EQ(w.EvalString("[].map.call(searchResult.children,function(r){return r.id}).join('|')"),
              "search_userInfo_7|search_userInfo_20|search_userInfo_21");
    EXPECT_EQ(w.EvalString("String(document.querySelector('#search_userInfo_7 .uck').disabled)"), "true");
    w.commands.clear();
    w.Run("resultClick('7');resultClick('20');");
    ASSERT_TRUE(w.WaitCommands(1));
    PumpFor(50);
    ASSERT_EQ(w.commands.size(), 1u) << "an existing member does not react";
    EXPECT_EQ(w.commands[0], (CStringArray{"AddSelectResult", "20"}));
    Push(w, "AddSelectedUserObjWithAppValue", {"20", "신<b>규</b>"}, "20");
    Push(w, "AddSelectedUserObjWithAppValue", {"21", "동료21"}, "21");
    // The count covers the newly added users 20 and 21; the existing members 7, 8 and 9 are not in
    // it. New entries go to the front of the strip, and existing ones carry no image to remove
    // them with.
    EXPECT_EQ(w.EvalString("btnOK.innerHTML"), "확인 <span>(2)</span>");
    EXPECT_EQ(w.EvalString("selectResult.firstElementChild.id"), "select_userInfo_21");
    EXPECT_EQ(w.Eval("document.querySelectorAll('#select_userInfo_7 img').length").asInt(), 0);
    ASSERT_TRUE(w.SaveScreenshot("page_picker"));
    // Removing user 21 from the strip lowers the count and also unchecks the box in the result
    // list, so that row can be chosen again.
    w.Run("document.querySelector('#select_userInfo_21 img').click();");
    EXPECT_EQ(w.EvalString("btnOK.innerHTML+'/'+document.querySelector('#search_userInfo_21 .uck').checked"), "확인 <span>(1)</span>/false");
    w.commands.clear();
    w.Run("selectOk();");
    ASSERT_TRUE(w.WaitCommands(1));
    EXPECT_EQ(w.commands[0], (CStringArray{"SetSelectOKWithAppValue"}));
    // The command has no arguments; the result travels in the app values, seqs in 1 and names in
    // 2. Only the added user 20 is returned, not the members that were there from the start.
    EXPECT_EQ(w.Bridge().GetPageAppValue(1), "20");
    EXPECT_EQ(w.Bridge().GetPageAppValue(2), "신<b>규</b>");
    w.commands.clear();
    w.Run("AnswerKeyEnter();searchInput1.value=' 김 ';AnswerKeyEnter();");
    ASSERT_TRUE(w.WaitCommands(2));
    EXPECT_EQ(w.commands[0], (CStringArray{"SearchUserList", ""})) << "the placeholder goes as one space (trimmed by the parser)";
    EXPECT_EQ(w.commands[1], (CStringArray{"SearchUserList", "김"}));
    // The strip arrows.
    w.Run("stripRight();stripRight();stripRight();stripRight();");
    // Four entries are left: 20 and the three existing members. Each step right hides one from the
    // front, but the fourth call has no effect, since the last entry must stay visible. One step
    // left brings back the entry hidden last.
    EXPECT_EQ(w.EvalString("[].map.call(selectResult.children,function(i){return i.style.display==='none'?'h':'v'}).join('')"), "hhhv");
    w.Run("stripLeft();");
    EXPECT_EQ(w.EvalString("[].map.call(selectResult.children,function(i){return i.style.display==='none'?'h':'v'}).join('')"), "hhvv");
}

// ---- transcript template ----

TEST_F(PagesTest, TranscriptTemplateIsUtf16WithStubs) {
    PageResource res;
    ASSERT_TRUE(FindPageResource("161", res));
    // Guards the reads of the first bytes below, which would run past the end of an empty
    // resource. FF FE is the byte order mark of little-endian UTF-16, and the even size means no
    // half character at the end.
    ASSERT_GE(res.size, 4u);
    EXPECT_EQ(res.data[0], 0xFF);
    EXPECT_EQ(res.data[1], 0xFE);
    EXPECT_EQ(res.size % 2, 0u);
    std::u16string text;
    // Starts at 2 to skip the mark and joins the low byte with the high byte shifted up, so 5B 00
    // becomes 0x005B, the opening bracket. The bytes are combined by hand, so the result does not
    // depend on the machine's byte order.
    for (std::size_t i = 2; i + 1 < res.size; i += 2) text.push_back(static_cast<char16_t>(res.data[i] | (res.data[i + 1] << 8)));
    for (const char16_t* p : {u"[$TITLE$]", u"[$DOMAIN$]/styles/master.css", u"[$CONTENT$]", u"대화 저장화면에서는 기능이 제공되지 않습니다"})
        EXPECT_NE(text.find(p), std::u16string::npos);

    PageWindow w;
    ASSERT_TRUE(w.Open(WebWindowKind::Chat, kTranscript));
    w.Run("moreEvent();GetMoreEventList();openProfileDiv();openImageViewDiv();chatfileDownLoad();downloadFolderOpen();");
    w.Settle();
    // Six calls give six identical texts: in a saved transcript these functions exist as stubs, so
    // leftover handlers show a notice and do not fail on a missing name.
    EXPECT_EQ(Alerts(), std::vector<std::string>(6, "대화 저장화면에서는 기능이 제공되지 않습니다"));
    // The template is loaded without being filled in, so the title marker is still there as plain
    // text.
    EXPECT_EQ(w.EvalString("document.title"), "[$TITLE$]");
    ASSERT_TRUE(w.SaveScreenshot("page_transcript_template"));
}

}  // namespace
}  // namespace orvi::test
