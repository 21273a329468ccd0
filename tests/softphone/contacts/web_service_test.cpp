// The web service's request URLs, the reply check, the record readers and the request
// routines against the development server's demo address book and call history.

#include <cstdlib>
#include <optional>

#include "softphone/contacts/call_history.h"
#include "softphone/core/dial_logic.h"
#include "tests/softphone/contacts/contacts_fixture.h"

namespace orvi::contacts::test {
namespace {

// Covers the pure functions first, which build URLs, pack numbers and read JSON, using fixed texts
// and no server. The later tests follow a whole exchange: a request routine returns the reply
// text, CheckReply sorts it into ok, refused or parse failure, and ReadContactList or ReadCallLog
// turns its root into records. Changes are confirmed by asking the server for the list again.
// Those tests share one server process and rely on SetUp's reset, and on count=1 to end a switched
// reply mode.
const WebEndpoints kFixed("http://w.example", WebIdentity{"17", "a+b"});
// The token "a+b" must go out as "a%2bb", because a bare plus in a query is commonly decoded as a
// blank. The hex digits are lower case.
const std::string kId = "?p_user_seq=17&p_device_type=P&p_token=a%2bb";

// The values are chosen to give the encoding and packing something to do: UTF-8 bytes, a blank,
// plus signs, a line feed and gaps between the numbers.
ContactFields SampleFields() {
    ContactFields f;
    // Creating sends this path whole, while updating sends only "/2026/p.jpg", the part after
    // "profileimage".
    f.profileImage = "/up/profileimage/2026/p.jpg";
    f.name = "\xea\xb0\x80 b";  // U+AC00, a blank, b
    f.tag = "x+y";
    f.numbers = {"", "M010-1", "", "O2001", ""};
    f.email = "a+b@x.kr";
    f.memo = "l1\nl2";
    return f;
}

TEST(WebEndpointsTest, ExactUrlOfEveryEndpoint) {
    // The encoded form of SampleFields. A blank becomes %20 and not a plus, and a line feed %0a,
    // while "@" stays as it is. The numbers from the second and fourth slots arrive as p_number1
    // and p_number2, and the empty ones are still sent.
    const std::string fields =
        "&p_name=%ea%b0%80%20b&p_tag=x%2by&p_number1=M010-1&p_number2=O2001&p_number3=&p_number4=&p_number5="
        "&p_email=a%2bb@x.kr&p_memo=l1%0al2";
    // The push takes its send type from the last argument, true for C and false for R, and drops
    // the dashes from both numbers, so "02-55" becomes "0255". The picture page's address is the
    // one without an identity; the upload sends that as form fields.
    struct Case {
        std::string got, want;
    } cases[] = {
        {kFixed.ContactList(), "http://w.example/Contact/RetrieveContactList.aspx" + kId},
        {kFixed.SearchContact("O", "\xea\xb0\x80 b"),
         "http://w.example/Contact/SearchContactList.aspx" + kId +
             "&p_search_type=O&p_company_code=QN&p_search_keyword=%ea%b0%80%20b"},
        {kFixed.SearchContact("C", "@./\\-_:+"),
         "http://w.example/Contact/SearchContactList.aspx" + kId +
             "&p_search_type=C&p_company_code=QN&p_search_keyword=@./\\-_:%2b"},
        {kFixed.CreateContact(SampleFields()),
         "http://w.example/Contact/CreateContact.aspx" + kId + "&p_profile_image=/up/profileimage/2026/p.jpg" + fields},
        {kFixed.UpdateContact("9", SampleFields()),
         "http://w.example/Contact/UpdateContact.aspx" + kId + "&p_contact_seq=9&p_profile_image=/2026/p.jpg" + fields},
        {kFixed.DeleteContact("9"), "http://w.example/Contact/DeleteContact.aspx" + kId + "&p_contact_seq=9"},
        {kFixed.CallHistory(), "http://w.example/Contact/RetrieveCallHistory.aspx" + kId + "&p_count=50"},
        {kFixed.DeleteCallHistory("5001"),
         "http://w.example/Contact/DeleteCallHistory.aspx" + kId + "&p_call_log_seq=5001"},
        {kFixed.FmcPush("010-1234-5678", "2001", true),
         "http://w.example/Extern/FmcPush.aspx" + kId + "&p_send_type=C&p_sender_dn=01012345678&p_receiver_dn=2001"},
        {kFixed.FmcPush("1", "02-55", false),
         "http://w.example/Extern/FmcPush.aspx" + kId + "&p_send_type=R&p_sender_dn=1&p_receiver_dn=0255"},
        {kFixed.ProfileSave(), "http://w.example/Contact/ContactProfileSave.aspx"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(WebEndpointsTest, NumberPackingAndPicturePath) {
    using N = std::array<std::string, 5>;
    // Filled numbers move to the front in their old order and the empty slots gather at the end.
    EXPECT_EQ(PackNumbers(N{"", "M1", "", "O2", ""}), (N{"M1", "O2", "", "", ""}));
    EXPECT_EQ(PackNumbers(N{"", "", "", "", "H5"}), (N{"H5", "", "", "", ""}));
    EXPECT_EQ(PackNumbers(N{"A", "B", "C", "D", "E"}), (N{"A", "B", "C", "D", "E"}));

    // The cut comes after the first "profileimage", so a second one stays in the path. A text
    // without that word passes through unchanged.
    EXPECT_EQ(ProfileImageForUpdate("http://h/profileimage/a/profileimage/b.jpg"), "/a/profileimage/b.jpg");
    EXPECT_EQ(ProfileImageForUpdate("/sub/b.jpg"), "/sub/b.jpg");
    EXPECT_EQ(ProfileImageForUpdate(""), "");
}

TEST(WebEndpointsTest, BaseFromEnvironmentThenSettingThenDefault) {
    // Both variables are cleared first, as the environment the tests were started from may have
    // them set.
    unsetenv("ORVI_SOFTPHONE_WEB_BASE");
    unsetenv("ORVI_WEB_BASE");
    EXPECT_EQ(WebServiceBase(), "http://uc.varto.example");
    // All trailing slashes go, here two, because the endpoints append paths that begin with one.
    EXPECT_EQ(WebServiceBase("http://set.example//"), "http://set.example");
    // From here each step adds a stronger source while the weaker ones stay set: the setting
    // yields to ORVI_WEB_BASE, and that yields to ORVI_SOFTPHONE_WEB_BASE.
    setenv("ORVI_WEB_BASE", "http://web.example/", 1);
    EXPECT_EQ(WebServiceBase("http://set.example"), "http://web.example");
    setenv("ORVI_SOFTPHONE_WEB_BASE", "http://phone.example", 1);
    EXPECT_EQ(WebServiceBase("http://set.example"), "http://phone.example");
    // The environment belongs to the whole process, so values left behind would reach later tests.
    unsetenv("ORVI_SOFTPHONE_WEB_BASE");
    unsetenv("ORVI_WEB_BASE");
}

TEST(ReplyCheckTest, StatusCodeMustBeTheText200) {
    // Only the text "200" is ok. The number 200, "200 " and ["200"] are refusals, and their
    // ErrorMessage is still read. An ErrorMessage that is an object gives an empty message. A
    // parse failure covers broken JSON and also valid JSON whose root is not an object, such as
    // the array; comments inside the JSON are accepted.
    struct Case {
        const char* reply;
        ReplyCheck::Status status;
        const char* message;
    } cases[] = {
        {R"({"StatusCode":"200"})", ReplyCheck::kOk, ""},
        {"/* note */ {\"StatusCode\":\"200\", // line\n \"X\":1}", ReplyCheck::kOk, ""},
        {R"({"StatusCode":"200 ","ErrorMessage":"spaced"})", ReplyCheck::kRefused, "spaced"},
        {R"({"StatusCode":"500","ErrorMessage":"실패했습니다"})", ReplyCheck::kRefused, "실패했습니다"},
        {R"({"ErrorMessage":"no code"})", ReplyCheck::kRefused, "no code"},
        {R"({"StatusCode":"500"})", ReplyCheck::kRefused, ""},
        {R"({"StatusCode":200,"ErrorMessage":"numeric"})", ReplyCheck::kRefused, "numeric"},
        {R"({"StatusCode":["200"],"ErrorMessage":"array"})", ReplyCheck::kRefused, "array"},
        {R"({"StatusCode":"500","ErrorMessage":{"a":1}})", ReplyCheck::kRefused, ""},
        {"<html>Server Error</html>", ReplyCheck::kParseFailed, ""},
        {"", ReplyCheck::kParseFailed, ""},
        {R"(["StatusCode","200"])", ReplyCheck::kParseFailed, ""},
        {R"({"StatusCode":"200")", ReplyCheck::kParseFailed, ""},
    };
    for (const Case& c : cases) {
        const ReplyCheck r = CheckReply(c.reply);
        EXPECT_EQ(r.status, c.status) << c.reply;
        EXPECT_EQ(r.message, c.message) << c.reply;
    }
    // JsonCpp throws when nesting passes its stack limit, so very deep input has to end as an
    // ordinary parse failure and not as an exception leaving CheckReply.
    EXPECT_EQ(CheckReply(std::string(100000, '[')).status, ReplyCheck::kParseFailed);
}

TEST(ReplyCheckTest, FieldsReadAsText) {
    Json::Value v;
    ASSERT_TRUE(CheckReply(R"({"StatusCode":"200","s":"텍스트","n":null,"i":-12,"u":4000000000,"r":1.5,
        "t":true,"f":false,"a":[1],"o":{"x":"y"}})")
                    .Ok());
    // The root is assigned to a value of its own because the ReplyCheck is a temporary that ends
    // with this statement.
    v = CheckReply(R"({"StatusCode":"200","s":"텍스트","n":null,"i":-12,"u":4000000000,"r":1.5,
        "t":true,"f":false,"a":[1],"o":{"x":"y"}})")
            .root;
    // 4000000000 is beyond a signed 32-bit integer and must not turn negative. Null, arrays,
    // objects and missing names all read as empty text, so a caller cannot tell them apart.
    const std::pair<const char*, const char*> cases[] = {{"s", "텍스트"}, {"n", ""},   {"i", "-12"},
                                                          {"u", "4000000000"}, {"r", "1.5"}, {"t", "true"},
                                                          {"f", "false"}, {"a", ""},   {"o", ""},
                                                          {"missing", ""}};
    for (const auto& c : cases) EXPECT_EQ(JsonText(v, c.first), c.second) << c.first;
    // JsonCpp does not allow a lookup by name on a text or an array, so JsonText has to check the
    // type before it looks.
    EXPECT_EQ(JsonText(Json::Value("text"), "s"), "");
    EXPECT_EQ(JsonText(v["a"], "s"), "");
}

TEST(ReplyCheckTest, RecordReadersSkipWhatIsNotARecord) {
    const ReplyCheck r = CheckReply(R"({"StatusCode":"200",
        "ContactList":[{"CONTACT_SEQ":7,"NAME":"이서연","NUMBER2":"M010"}, "junk", null],
        "CallLog":[{"CALL_LOG_SEQ":"5001","SEND_YN":"Y","CALL_RESULT":"0","START_DATE":"2026-12-24 09:12:03"}, 3]})");
    ASSERT_TRUE(r.Ok());
    const auto contacts = ReadContactList(r.root);
    ASSERT_EQ(contacts.size(), 1u);
    // The reply has the number 7 and the record has text, the form in which the update and delete
    // requests take it.
    EXPECT_EQ(contacts[0].contactSeq, "7");
    EXPECT_EQ(contacts[0].name, "이서연");
    // Reply fields count from 1 and the array from 0, so NUMBER2 is at index 1. Reading keeps the
    // empty slot before it; packing happens only on sending.
    EXPECT_EQ(contacts[0].numbers[1], "M010");
    EXPECT_EQ(contacts[0].numbers[0], "");
    const auto calls = ReadCallLog(r.root);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].callLogSeq, "5001");
    EXPECT_EQ(calls[0].startDate, "2026-12-24 09:12:03");

    // A list of the wrong type and a missing list both give no records, just as an empty list
    // would. The status has to be checked separately.
    EXPECT_TRUE(ReadContactList(CheckReply(R"({"StatusCode":"200","ContactList":"x"})").root).empty());
    EXPECT_TRUE(ReadCallLog(CheckReply(R"({"StatusCode":"200"})").root).empty());
}

TEST(PictureFileNameTest, LastSegmentOrNothing) {
    // A name needs a slash before it. An empty last segment, "." and "..", and names with a tab or
    // a backslash give nothing. Only the last segment is looked at, so the ".." in "x/../a.jpg"
    // does no harm to "a.jpg".
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/p/a.jpg", "a.jpg"}, {"http://h/p/", ""},        {"nofolder.jpg", ""},
        {"http://h/p/.", ""},          {"http://h/p/..", ""},       {"http://h/p/a\tb.jpg", ""},
        {"http://h/p/a\\..\\b", ""},   {"http://h/x/../a.jpg", "a.jpg"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureFileName(c.first), c.second) << c.first;
}

using WebServiceTest = WebServiceFixture;

TEST_F(WebServiceTest, DemoBookAndHistoryForAKnownIdentity) {
    const WebService svc = Service();
    ReplyCheck r = CheckReply(svc.RequestContactList());
    ASSERT_TRUE(r.Ok());
    const auto contacts = ReadContactList(r.root);
    // At least two contacts also makes the access to contacts[0] below valid.
    ASSERT_GE(contacts.size(), 2u);
    EXPECT_FALSE(contacts[0].name.empty());
    // Every stored number carries one of the type letters the pages know.
    for (const auto& c : contacts)
        for (const auto& n : c.numbers)
            if (!n.empty()) EXPECT_NE(std::string("MLCHF").find(n[0]), std::string::npos) << c.name << ": " << n;

    r = CheckReply(svc.RequestCallHistory());
    ASSERT_TRUE(r.Ok());
    const auto calls = ReadCallLog(r.root);
    ASSERT_GE(calls.size(), 3u);
    // The flags are gathered over the whole list because the demo history must contain all three
    // kinds, Y, N and no value, in whatever order.
    bool yes = false, no = false, none = false;
    for (const auto& c : calls) {
        yes = yes || c.sendYn == "Y";
        no = no || c.sendYn == "N";
        none = none || c.sendYn.empty();
    }
    EXPECT_TRUE(yes && no && none);

    // A portrait the history names is a picture served by the same server.
    GenericHTTPClient client;
    for (const auto& c : calls)
        if (!c.calledImage.empty()) {
            ASSERT_TRUE(client.Request(c.calledImage));
            // "BM" is the signature at the start of a Windows bitmap, so this shows that picture
            // bytes came back and not an error page.
            EXPECT_EQ(client.GetRawResponse().substr(0, 2), "BM");
            break;
        }

    // The organisation search: the demo organisation's people by name.
    r = CheckReply(svc.RequestSearchContact("O", "\xec\x9d\xb4"));  // "이"
    ASSERT_TRUE(r.Ok());
    EXPECT_FALSE(ReadContactList(r.root).empty());
}

TEST_F(WebServiceTest, UnknownIdentityIsRefused) {
    // User 1 is registered, but with the token 700001, so this shows that the pair is checked and
    // not the user alone.
    const ReplyCheck r = CheckReply(Service("1", "999").RequestContactList());
    EXPECT_EQ(r.status, ReplyCheck::kRefused);
    EXPECT_FALSE(r.message.empty());
}

TEST_F(WebServiceTest, CreateUpdateDeleteRoundTrip) {
    const WebService svc = Service();
    ContactFields f = SampleFields();
    f.profileImage.clear();  // the server takes only pictures it stored (profile_upload_test)
    ReplyCheck r = CheckReply(svc.RequestCreateContact(f));
    ASSERT_TRUE(r.Ok());
    // The reply to a create carries the new record's number; the update and delete below address
    // the contact by it.
    const std::string seq = JsonText(r.root, "ContactSeq");
    ASSERT_FALSE(seq.empty());

    // Asks the server for the list on each call, so it shows what is stored now and not what was
    // sent.
    auto find = [&](const std::string& s) -> std::optional<ContactRecord> {
        for (const auto& c : ReadContactList(CheckReply(svc.RequestContactList()).root))
            if (c.contactSeq == s) return c;
        return std::nullopt;
    };
    auto made = find(seq);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "\xea\xb0\x80 b");
    EXPECT_EQ(made->email, "a+b@x.kr");  // the plus arrives as a plus
    EXPECT_EQ(made->memo, "l1\nl2");
    // The sample has these numbers in the second and fourth slots. They come back in the first
    // two, since they were packed before sending.
    EXPECT_EQ(made->numbers[0], "M010-1");
    EXPECT_EQ(made->numbers[1], "O2001");

    f.name = "새 이름";
    ASSERT_TRUE(CheckReply(svc.RequestUpdateContact(seq, f)).Ok());
    EXPECT_EQ(find(seq)->name, "새 이름");

    ASSERT_TRUE(CheckReply(svc.RequestDeleteContact(seq)).Ok());
    EXPECT_FALSE(find(seq));
    // A second delete is refused, and the update after it does not bring the contact back, so a
    // caller has to expect a refusal for a number that is already gone.
    EXPECT_EQ(CheckReply(svc.RequestDeleteContact(seq)).status, ReplyCheck::kRefused);
    EXPECT_EQ(CheckReply(svc.RequestUpdateContact(seq, f)).status, ReplyCheck::kRefused);
}

TEST_F(WebServiceTest, HistoryDeleteSendsTheSequenceNumber) {
    const WebService svc = Service();
    const auto calls = ReadCallLog(CheckReply(svc.RequestCallHistory()).root);
    ASSERT_FALSE(calls.empty());
    ASSERT_TRUE(CheckReply(svc.RequestDeleteCallHistory(calls[0].callLogSeq)).Ok());
    // Must come before the next service request, which would replace the recorded target.
    EXPECT_NE(LastTarget().find("&p_call_log_seq=" + calls[0].callLogSeq), std::string::npos);
    EXPECT_EQ(ReadCallLog(CheckReply(svc.RequestCallHistory()).root).size(), calls.size() - 1);
    EXPECT_EQ(CheckReply(svc.RequestDeleteCallHistory(calls[0].callLogSeq)).status, ReplyCheck::kRefused);
}

TEST_F(WebServiceTest, HistoryDeleteGoesOnlyAfterTheServerAgrees) {
    const WebService svc = Service();
    CallHistoryBook book;
    // From here the book and the server each hold the history. The failed attempts must leave the
    // book alone, and the successful one must shorten both.
    book.Load(ReadCallLog(CheckReply(svc.RequestCallHistory()).root));
    ASSERT_GE(book.Records().size(), 2u);
    const std::size_t n = book.Records().size();
    // A copy and not a reference, because the successful delete removes the record this text comes
    // from.
    const std::string first = book.Records()[0].callLogSeq;
    std::string message;

    // A reply that is not JSON: the parse-failure text, the row stays.
    Post("/_test/contacts/mode?reply=nonjson&count=1");
    // On a parse failure the message becomes the text the caller passed in. This request also uses
    // up the switched reply, so the later attempts get real answers.
    EXPECT_FALSE(DeleteHistoryEntry(svc, book, first, "0", "Failed to parse configuration\n", message));
    EXPECT_EQ(message, "Failed to parse configuration\n");
    EXPECT_EQ(book.Records().size(), n);

    // A refusal: its message, the row stays.
    EXPECT_FALSE(DeleteHistoryEntry(Service("1", "bad"), book, first, "0", "parse", message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(book.Records().size(), n);

    ASSERT_TRUE(DeleteHistoryEntry(svc, book, first, "0", "parse", message)) << message;
    EXPECT_NE(LastTarget().find("&p_call_log_seq=" + first), std::string::npos);
    EXPECT_EQ(book.Records().size(), n - 1);
    // The book's entries have to shrink together with its records.
    EXPECT_EQ(book.Entries().size(), n - 1);
    EXPECT_EQ(ReadCallLog(CheckReply(svc.RequestCallHistory()).root).size(), n - 1);
}

TEST_F(WebServiceTest, ServerSwitchesReachTheCheck) {
    const WebService svc = Service();
    // The request routines return only text, so a transfer that fails, such as an oversized body,
    // shows up as a parse failure and has no status of its own. The numeric case is valid JSON
    // with the wrong type of code and is therefore refused.
    const std::pair<const char*, ReplyCheck::Status> cases[] = {
        {"nonjson", ReplyCheck::kParseFailed}, {"empty", ReplyCheck::kParseFailed},
        {"500", ReplyCheck::kParseFailed},     {"numeric", ReplyCheck::kRefused},
        {"oversized", ReplyCheck::kParseFailed},
    };
    for (const auto& c : cases) {
        Post(std::string("/_test/contacts/mode?reply=") + c.first + "&count=1");
        EXPECT_EQ(CheckReply(svc.RequestContactList()).status, c.second) << c.first;
        // The second request shows that the count of 1 is spent and that a bad reply has no effect
        // on the next call.
        EXPECT_TRUE(CheckReply(svc.RequestContactList()).Ok()) << "after " << c.first;
    }
}

TEST_F(WebServiceTest, PushHookSendsThroughTheService) {
    InstallFmcPush(Service());
    // An ASSERT because the next line calls the hook, and an empty one must stop the test here.
    ASSERT_TRUE(softphone::FmcPushHook());
    // The numbers go in as dialled and arrive without dashes; the "C" becomes p_send_type.
    softphone::FmcPushHook()("010-1234-5678", "2001", "C");
    EXPECT_NE(LastTarget().find("/Extern/FmcPush.aspx?p_user_seq=1&p_device_type=P&p_token=700001"
                                "&p_send_type=C&p_sender_dn=01012345678&p_receiver_dn=2001"),
              std::string::npos);

    // Clears the target recorded above, so that an empty one below means the hook with no identity
    // sent nothing.
    Post("/_test/contacts/reset");
    InstallFmcPush(Service("", ""));
    softphone::FmcPushHook()("1", "2", "C");
    EXPECT_EQ(LastTarget(), "");
    // The hook outlives this test, so it is emptied to keep later code from sending through the
    // service installed here.
    softphone::FmcPushHook() = nullptr;
}

}  // namespace
}  // namespace orvi::contacts::test
