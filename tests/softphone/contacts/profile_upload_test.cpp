// The picture upload step, the development server's picture page and its TLS port.
#include "softphone/contacts/profile_upload.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/paths.h"
#include "shared/http/curl_http.h"
#include "shared/http_trans_param.h"
#include "shared/http_upload.h"
#include "tests/softphone/contacts/contacts_fixture.h"

namespace orvi::contacts::test {
namespace {

// Exercises the picture upload in layers. RunProfileUpload first gets a runner that only records,
// which shows its checks, form fields and messages without a network, and ReadUploadReply is fed
// reply texts from a table. The page tests then use a real transfer and hand-built multipart
// bodies against the development server, following a picture from the upload through its
// sub-folder into a contact and back. The last test changes the client's static trusted roots,
// which reach beyond a single client, and changes them again before it ends.
const WebIdentity kIdentity{"1", "700001"};

// A runner that only records what it was handed.
struct RecordingRunner {
    std::vector<UploadRequest> requests;
    // Returned from each call as it stands at that moment, so a test can change it between runs to
    // play a finished or a broken transfer.
    UploadRun answer;
    UploadRunner Runner() {
        // The lambda keeps a pointer to this recorder, so the recorder must outlive the runner and
        // stay where it is.
        return [this](const UploadRequest& r) {
            requests.push_back(r);
            return answer;
        };
    }
};

// A file of the given length without writing its bytes.
std::string SparseFile(const orvi::test::TempHome& home, const char* name, off_t length) {
    const std::string path = home.Join(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    // Sets only the length; the unwritten range reads as zeros, and on file systems with sparse
    // files it takes almost no space. That keeps files at the upload limit cheap.
    EXPECT_EQ(::ftruncate(fd, length), 0);
    ::close(fd);
    return path;
}

TEST(ProfileUploadStepTest, ChecksBeforeAnythingIsSent) {
    orvi::test::TempHome home;
    RecordingRunner rec;
    rec.answer.finished = true;
    rec.answer.response = R"({"StatusCode":"200","ProfileSubDir":"/1/p1.png"})";

    // The limit is inclusive: a file of exactly kMaxProfileImageBytes goes to the runner, and one
    // byte more is stopped before it.
    const std::string limit = SparseFile(home, "limit.jpg", kMaxProfileImageBytes);
    UploadOutcome out = RunProfileUpload(kIdentity, "P", "http://h/Contact/ContactProfileSave.aspx", limit, rec.Runner());
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.subDir, "/1/p1.png");
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_EQ(rec.requests[0].path, limit);
    // Names and values are parallel lists, and the order counts: the page refuses a form whose
    // first field is not p_user_seq.
    EXPECT_EQ(rec.requests[0].names, (std::vector<std::string>{"p_user_seq", "p_device_type", "p_token"}));
    EXPECT_EQ(rec.requests[0].values, (std::vector<std::string>{"1", "P", "700001"}));

    const std::string over = SparseFile(home, "over.jpg", kMaxProfileImageBytes + 1);
    out = RunProfileUpload(kIdentity, "P", "u", over, rec.Runner());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, "Can not transfer files over 100 M byte");
    EXPECT_FALSE(out.sent);

    const std::string missing = home.Join("missing.jpg");
    out = RunProfileUpload(kIdentity, "P", "u", missing, rec.Runner());
    // The text carries the path as it was given and the system's number for a missing file, which
    // is 2 (ENOENT) on Linux.
    EXPECT_EQ(out.message, "[" + missing + "]File Open Fail!\nError Code : 2");

    // Without the identity nothing is sent and nothing is said.
    for (const WebIdentity& id : {WebIdentity{"", "t"}, WebIdentity{"1", ""}}) {
        // The file is the one that passed above, so only the empty half of the identity can stop
        // the run. Either half is enough.
        out = RunProfileUpload(id, "P", "u", limit, rec.Runner());
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.message, "");
        EXPECT_FALSE(out.sent);
    }
    // Still the single request from the first run: the oversized file, the missing file and the
    // incomplete identities never reached the runner.
    EXPECT_EQ(rec.requests.size(), 1u);

    // A transfer that did not finish (closed, refused by the server).
    rec.answer.finished = false;
    // The recorded answer still holds the good JSON, but an unfinished transfer is decided before
    // the reply text counts. The outcome is marked as sent because the runner was called.
    out = RunProfileUpload(kIdentity, "P", "u", limit, rec.Runner());
    EXPECT_EQ(out.message, "File Upload Fail!");
    EXPECT_TRUE(out.sent);
}

// A refusal's text depends on ErrorMessage: "500" with "disk full" gives "500) disk full", and
// with an empty message "Error Code: 500". A missing StatusCode leaves the front empty, hence ")
// x". The code is compared as exact text, so "200 " with its blank is a refusal. A numeric 200 is
// an analysis failure here, whereas CheckReply calls the same value refused. A null sub-folder
// reads as empty, but an array fails the analysis.
TEST(ProfileUploadStepTest, ReplyTable) {
    struct {
        const char* reply;
        bool ok;
        const char* message;
        const char* subDir;
    } cases[] = {
        {R"({"StatusCode":"200","ErrorMessage":"","ProfileURL":"u","ProfileSubDir":"/1/a.png"})", true, "", "/1/a.png"},
        {R"({"StatusCode":"200"})", true, "", ""},  // no sub-folder: an empty picture value
        {R"({"StatusCode":"500","ErrorMessage":""})", false, "Error Code: 500", ""},
        {R"({"StatusCode":"500","ErrorMessage":"disk full"})", false, "500) disk full", ""},
        {R"({"ErrorMessage":"x"})", false, ") x", ""},
        {R"({"StatusCode":"200 "})", false, "Error Code: 200 ", ""},
        {"", false, "File Upload Fail! (No answer)", ""},
        {"<html>", false, "Information Analysis Fail!", ""},
        {"[1]", false, "Information Analysis Fail!", ""},
        {R"({"StatusCode":200})", false, "Information Analysis Fail!", ""},
        {R"({"StatusCode":"200","ProfileSubDir":["a"]})", false, "Information Analysis Fail!", ""},
        {R"({"StatusCode":"200","ProfileSubDir":null} // kept)", true, "", ""},
    };
    for (const auto& c : cases) {
        const UploadOutcome out = ReadUploadReply(c.reply);
        EXPECT_EQ(out.ok, c.ok) << c.reply;
        EXPECT_EQ(out.message, c.message) << c.reply;
        EXPECT_EQ(out.subDir, c.subDir) << c.reply;
    }
}

class ProfilePageTest : public WebServiceFixture {
protected:
    // The upload address is asked from the server on each call and not assumed to equal Base().
    static std::string UploadBase() { return Get("/transfer/upload-base"); }
    static std::string PageUrl() { return UploadBase() + "/Contact/ContactProfileSave.aspx"; }
    // The shared upload on this thread (no dialog).
    static UploadRunner DirectRunner() {
        return [](const UploadRequest& r) {
            CHttpTransParam block(false);
            block.m_bSilent = true;
            block.m_strURL = r.url;
            block.m_strPath = r.path;
            block.m_arrFieldNames = r.names;
            block.m_arrFieldValues = r.values;
            UploadRun run;
            // Only a return of 0 counts as finished. The response is copied out in both cases, and
            // RunProfileUpload looks at the finished flag first.
            run.finished = HttpFileUpload(&block) == 0;
            run.response = block.m_strResponse;
            return run;
        };
    }
    // A GET with a body, as the upload sends it.
    static std::string RawGet(const std::string& contentType, const std::string& body) {
        // Declared before the handle because locals are destroyed in reverse order: the buffer
        // given to the handle must still exist when the handle is cleaned up.
        char errbuf[CURL_ERROR_SIZE] = {};
        http::CurlHandle h = http::NewHandle(errbuf);
        std::string reply;
        curl_easy_setopt(h.get(), CURLOPT_URL, PageUrl().c_str());
        // Setting POSTFIELDS makes libcurl send a POST. This option replaces only the method word,
        // so the request goes out as a GET and still has its body.
        curl_easy_setopt(h.get(), CURLOPT_CUSTOMREQUEST, "GET");
        // libcurl keeps the pointer and does not copy, so the body must stay alive until the
        // transfer returns. The explicit size on the next line spares it a strlen, which would
        // stop at a zero byte.
        curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // The header list is not copied either and must outlive the transfer. Naming Content-Type
        // here replaces the urlencoded type that libcurl would add for POSTFIELDS.
        http::CurlList headers(curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str()));
        curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
        // The unary plus turns the lambda into a plain function pointer, which a variadic argument
        // needs. The callback must return the full s * n, because libcurl aborts the transfer on
        // any other count.
        curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION,
                         +[](char* d, std::size_t s, std::size_t n, void* u) {
                             static_cast<std::string*>(u)->append(d, s * n);
                             return s * n;
                         });
        curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &reply);
        EXPECT_EQ(curl_easy_perform(h.get()), CURLE_OK);
        return reply;
    }
    // A part starts with its own delimiter and ends with CRLF, so several can be joined by plain
    // concatenation in whatever order a test wants.
    static std::string Part(const std::string& boundary, const std::string& name, const std::string& value) {
        return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    }
    // The fields must be parts already joined with the same boundary. The result ends in "--" and
    // CRLF, four bytes; the case that cuts off four bytes leaves an ordinary delimiter where the
    // closing one belongs.
    static std::string Form(const std::string& b, const std::string& fields, const std::string& fileHead,
                            const std::string& bytes) {
        return fields + "--" + b + "\r\n" + fileHead + "\r\n\r\n" + bytes + "\r\n--" + b + "--\r\n";
    }
};

TEST_F(ProfilePageTest, AnUploadedPictureBecomesTheContactsPicture) {
    orvi::test::TempHome home;
    const std::string picture = home.Join(u8"사진.png");
    // Eight signature bytes and 20000 of filler make the 20008 bytes that the download below must
    // return.
    ASSERT_TRUE(WriteFileAtomic(picture, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20000, 'x')));
    UploadOutcome out = RunProfileUpload(kIdentity, "P", PageUrl(), picture, DirectRunner());
    ASSERT_TRUE(out.ok) << out.message;
    // A search with rfind from position 0 can match only at the start, so this tests for the
    // prefix: the sub-folder begins with the user's number.
    ASSERT_EQ(out.subDir.rfind("/1/", 0), 0u) << out.subDir;

    ContactFields f;
    f.name = u8"사진 있는 사람";
    f.numbers[0] = "M01099990000";
    f.profileImage = out.subDir;
    ASSERT_TRUE(CheckReply(Service().RequestCreateContact(f)).Ok());
    const auto list = ReadContactList(CheckReply(Service().RequestContactList()).root);
    // Must be an ASSERT: the next line takes back(), which is undefined on an empty vector. The
    // new contact is expected at the end of the list.
    ASSERT_FALSE(list.empty());
    const ContactRecord& added = list.back();
    EXPECT_NE(added.profileImage.find("/Contact/profileimage/1/"), std::string::npos) << added.profileImage;
    // The picture is served at its address, and an update sends it back by the part
    // after "profileimage", which the server takes as the same picture.
    EXPECT_EQ(WebGet(added.profileImage).size(), 20008u);
    EXPECT_EQ(ProfileImageForUpdate(added.profileImage), out.subDir);
    // This is the full address as the list gave it, not the sub-folder. The update request cuts it
    // down itself, so a caller can send a record's picture back unchanged.
    f.profileImage = added.profileImage;
    ASSERT_TRUE(CheckReply(Service().RequestUpdateContact(added.contactSeq, f)).Ok());
    EXPECT_EQ(ReadContactList(CheckReply(Service().RequestContactList()).root).back().profileImage,
              added.profileImage);

    // Another user's picture, or a path outside the pictures, is refused.
    f.profileImage = "/2/p1.png";
    EXPECT_EQ(CheckReply(Service().RequestCreateContact(f)).message, u8"사진 경로가 올바르지 않습니다");
    // The path begins with the user's own folder, so a test of the prefix alone would accept it;
    // the steps upwards have to be noticed too.
    f.profileImage = "/1/../../ports";
    EXPECT_FALSE(CheckReply(Service().RequestCreateContact(f)).Ok());

    // An unknown identity: "401", nothing stored.
    Post("/_test/contacts/reset");
    // The reset has also dropped the identity that SetUp registered, so the same upload that
    // worked above is now refused.
    out = RunProfileUpload(kIdentity, "P", PageUrl(), picture, DirectRunner());
    EXPECT_EQ(out.message, u8"401) 인증 정보가 올바르지 않습니다");
    // A switched server: the transfer ends without a reply it could use.
    Post("/_test/contacts/identity?user=1&token=700001");
    // The count of 1 limits the switched reply to one request, so nothing has to be switched back.
    Post("/_test/contacts/mode?reply=500&count=1");
    out = RunProfileUpload(kIdentity, "P", PageUrl(), picture, DirectRunner());
    EXPECT_EQ(out.message, "File Upload Fail!");
}

TEST_F(ProfilePageTest, ThePageChecksFieldsFilePartAndBoundary) {
    // The dashes are part of the boundary value itself; each delimiter in the body puts two more
    // in front of it.
    const std::string b = "-----------------------------7d21603b2e02ee";
    const std::string type = "multipart/form-data; boundary=" + b;
    const std::string fields = Part(b, "p_user_seq", "1") + Part(b, "p_device_type", "P") + Part(b, "p_token", "700001");
    const std::string file = "Content-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\nContent-Type: image/pjpeg";
    // The intact form has to pass first. The rows below each spoil something in it, so their
    // refusals can be put down to that change.
    EXPECT_TRUE(CheckReply(RawGet(type, Form(b, fields, file, "JPEG"))).Ok());

    struct {
        std::string contentType, body, error;
    } cases[] = {
        {"multipart/form-data; boundary=other", Form(b, fields, file, "JPEG"), "the body does not begin with the boundary"},
        {type, Form(b, fields, file, "JPEG").substr(0, Form(b, fields, file, "JPEG").size() - 4),
         "the body does not end with the closing boundary"},
        {"application/octet-stream", Form(b, fields, file, "JPEG"), "not a multipart form"},
        {"multipart/form-data", Form(b, fields, file, "JPEG"), "no boundary"},
        {type, Form(b, Part(b, "p_device_type", "P") + Part(b, "p_user_seq", "1") + Part(b, "p_token", "700001"), file, "J"),
         "field 1 is not p_user_seq"},
        {type, Form(b, Part(b, "p_user_seq", "1") + Part(b, "p_device_type", "P"), file, "J"),
         "three fields and one file expected"},
        {type, Form(b, fields, "Content-Disposition: form-data; name=\"picture\"; filename=\"a.jpg\"\r\nContent-Type: image/pjpeg", "J"),
         "the last part is not the file part"},
        {type, Form(b, fields, "Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\nContent-Type: image/png", "J"),
         "the file part is not image/pjpeg"},
        {type, Form(b, fields, file, ""), "an empty file"},
        {type, Form(b, Part(b, "p_user_seq", "1") + Part(b, "p_device_type", "P") + Part(b, "p_token", "9"), file, "J"),
         u8"인증 정보가 올바르지 않습니다"},
    };
    for (const auto& c : cases) {
        const ReplyCheck check = CheckReply(RawGet(c.contentType, c.body));
        // The status must be kRefused and not kParseFailed: the page answers a malformed form with
        // a readable JSON object that names the complaint.
        EXPECT_EQ(check.status, ReplyCheck::kRefused) << c.error;
        EXPECT_EQ(check.message, c.error);
    }
}

TEST_F(ProfilePageTest, HttpsGoesOverTheTlsPortWithItsCertificateChecked) {
    // Without a TLS port the first request would fail as well and look just like a rejected
    // certificate.
    ASSERT_GT(g_server->TlsPort(), 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(g_server->TlsPort()) +
                            "/Contact/RetrieveContactList.aspx?p_user_seq=1&p_device_type=P&p_token=700001";
    GenericHTTPClient client;
    // The system's roots do not know the development server's certificate.
    EXPECT_FALSE(client.Request(url));
    // The certificate is checked during the handshake, before any HTTP is sent, so the server has
    // no target to record.
    EXPECT_EQ(LastTarget(), "");
    // The setting is static and takes effect on the client that already exists: the same object
    // that failed above now succeeds.
    GenericHTTPClient::SetTrustedRoots(g_server->TlsCertFile());
    EXPECT_TRUE(client.Request(url));
    EXPECT_TRUE(CheckReply(client.GetResponseText()).Ok()) << client.GetResponseText();
    EXPECT_EQ(LastTarget(), "/Contact/RetrieveContactList.aspx?p_user_seq=1&p_device_type=P&p_token=700001");
    // The same port asked in plain HTTP gives no reply.
    EXPECT_FALSE(client.Request("http://127.0.0.1:" + std::to_string(g_server->TlsPort()) + "/_test/contacts/last"));
    // The static setting would outlast this test, so it is changed again here. The checks since it
    // was set are EXPECTs, which do not leave the function early, so this line is reached even
    // when one fails.
    GenericHTTPClient::SetTrustedRoots("");
}

}  // namespace
}  // namespace orvi::contacts::test
