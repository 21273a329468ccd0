/*
 * Uploads files to the development server and checks both ends: the block's result, progress
 * reports and message boxes on this side, and the request as the server recorded it on the other.
 * Most tests call HttpFileUploadThreadProc directly on the test's thread with a block of their
 * own, which makes the outcome readable as soon as the call returns. Others go through
 * HttpFileUploadThread, which checks its arguments and starts a worker. Query parameters on the
 * upload URL make the server fail, drop the connection or pad its reply.
 */
#include <json/json.h>

#include "shared/http_upload.h"
#include "tests/shared/transfer_fixture.h"

namespace orvi::test {
namespace {

// The boundary is constant, which is what lets whole bodies be compared. In the body each
// delimiter has two more dashes in front, and the closing one has two behind as well.
const std::string kB = "-----------------------------7d21603b2e02ee";

struct Received {
    std::string method, contentType, body;
    int count = 0;
};

class UploadTest : public TransferTest {
protected:
    void SetUp() override {
        // The base class comes first: UploadBase() asks the server that it has just checked.
        TransferTest::SetUp();
        base = UploadBase();
        ASSERT_FALSE(base.empty());
    }
    // The server returns the recorded body as the reply's body and the rest in X-Upload headers.
    // If it does not answer with 200, the result stays empty with count 0.
    Received LastUpload() {
        httplib::Client c("127.0.0.1", server->WebPort());
        auto r = c.Get("/transfer/last-upload");
        Received out;
        if (r && r->status == 200) {
            out.method = r->get_header_value("X-Upload-Method");
            out.contentType = r->get_header_value("X-Upload-Content-Type");
            out.count = std::atoi(r->get_header_value("X-Upload-Count").c_str());
            out.body = r->body;
        }
        return out;
    }
    // Compared before and after an upload that must be refused, this shows that no request was
    // recorded.
    int UploadCount() { return LastUpload().count; }
    // A synchronous upload with a block the test keeps.
    int Upload(CHttpTransParam& block, const std::string& url, const std::string& path,
               std::vector<std::string> names = {}, std::vector<std::string> values = {}) {
        block.m_strURL = url;
        block.m_strPath = path;
        block.m_arrFieldNames = std::move(names);
        block.m_arrFieldValues = std::move(values);
        // Uploads made through this helper share one log, so reports of several uploads in a test
        // pile up and back() belongs to the latest.
        block.m_pfnCallback = log.Callback();
        return HttpFileUploadThreadProc(&block);
    }
    std::string File(const std::string& name, const std::string& data) {
        std::string p = home->Join(name);
        WriteFileAtomic(p, data);
        return p;
    }
    std::string base;
    ReportLog log;
};

TEST_F(UploadTest, TheBodyIsByteExact) {
    // The file's bytes end in a line break of their own, which must arrive in addition to the one
    // that closes the part.
    const std::string path = File("a.jpg", std::string("\x01\r\n", 3));
    CHttpTransParam block(false);
    ASSERT_EQ(Upload(block, base + "/upload/upload.aspx", path, {"id", "name"}, {"42", "홍길동"}), HTTP_TRANS_OK);
    const std::string expected = "--" + kB + "\r\n" +
                                 "Content-Disposition: form-data; name=\"id\"\r\n\r\n42\r\n"
                                 "--" + kB + "\r\n" +
                                 "Content-Disposition: form-data; name=\"name\"\r\n\r\n\xed\x99\x8d\xea\xb8\xb8\xeb\x8f\x99\r\n"
                                 "--" + kB + "\r\n" +
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n"
                                 "Content-Type: image/pjpeg\r\n\r\n" +
                                 std::string("\x01\r\n", 3) + "\r\n--" + kB + "--\r\n";
    Received got = LastUpload();
    // The upload goes out as GET although it carries a body, so a change of method would break
    // this check.
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.contentType, "multipart/form-data; boundary=" + kB);
    EXPECT_EQ(got.body, expected);

    // The reply is kept and parsed by the caller.
    Json::Value reply;
    ASSERT_TRUE(Json::Reader().parse(block.m_strResponse, reply)) << block.m_strResponse;
    EXPECT_EQ(reply["StatusCode"].asString(), "200");
    EXPECT_EQ(reply["FileName"].asString(), "a.jpg");
    EXPECT_EQ(reply["AttSize"].asString(), "3");
    EXPECT_EQ(reply["Fields"]["name"].asString(), "홍길동");

    auto reports = log.Reports();
    // At least two reports: one with 0 of 3 before any data, and the final one with 3 of 3.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_FALSE(reports.front().done);
    EXPECT_EQ(reports.front().progress, 0);
    EXPECT_EQ(reports.front().total, 3);
    EXPECT_TRUE(reports.back().done);
    EXPECT_EQ(reports.back().progress, 3);
    EXPECT_EQ(reports.back().total, 3);
    EXPECT_EQ(log.Response(), block.m_strResponse);
    EXPECT_TRUE(Texts().empty());
}

TEST_F(UploadTest, AKoreanFieldInTheKoreanCodePage) {
    const std::string path = File("k.png", "k");
    CHttpTransParam block(false);
    // The code page governs the bytes of the field value. In UTF-8 the same character would be the
    // three bytes EA B0 80, so finding two bytes between the blank line and the line break proves
    // the conversion.
    block.m_nCodePage = CP_KOREAN_CODEPAGE;
    ASSERT_EQ(Upload(block, base + "/upload/upload.aspx", path, {"memo"}, {"가"}), HTTP_TRANS_OK);
    EXPECT_NE(LastUpload().body.find("\r\n\r\n\xb0\xa1\r\n"), std::string::npos);  // 가 in CP949
}

TEST_F(UploadTest, AnEmptyFileAndALargeOne) {
    CHttpTransParam empty(false);
    // An empty file still gets its part, with headers and no data, and its final report says 0 of
    // 0.
    ASSERT_EQ(Upload(empty, base + "/upload/upload.aspx", File("e.jpg", "")), HTTP_TRANS_OK);
    EXPECT_EQ(LastUpload().body, "--" + kB + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"e.jpg\"\r\n" +
                                     "Content-Type: image/pjpeg\r\n\r\n\r\n--" + kB + "--\r\n");
    EXPECT_TRUE(log.Reports().back().done);
    EXPECT_EQ(log.Reports().back().progress, 0);
    EXPECT_EQ(log.Reports().back().total, 0);

    // A log of its own keeps the empty file's reports out of the step check below.
    ReportLog big;
    CHttpTransParam large(false);
    const std::string data = Pattern(300000);
    large.m_strURL = base + "/upload/upload.aspx";
    large.m_strPath = File("big.jpg", data);
    large.m_pfnCallback = big.Callback();
    ASSERT_EQ(HttpFileUploadThreadProc(&large), HTTP_TRANS_OK);
    const std::string body = LastUpload().body;
    EXPECT_NE(body.find(data), std::string::npos);
    auto reports = big.Reports();
    // Data goes out in pieces of at most 8192 bytes. 300000 / 8192 is 36 in whole numbers with
    // 5088 bytes left, so there are 37 pieces, and the opening report makes 38.
    ASSERT_GE(reports.size(), 300000u / 8192 + 2);
    for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i].progress - reports[i - 1].progress, 8192);
}

TEST_F(UploadTest, FileNamesAreQuotedSafelyAndLineBreaksInFieldsRefused) {
    CHttpTransParam block(false);
    ASSERT_EQ(Upload(block, base + "/upload/upload.aspx", File("a\"b.jpg", "q")), HTTP_TRANS_OK);
    // A raw quote would end the file name early in the header, so it is sent as %22. Line breaks
    // are replaced the same way, since they would start a new header line.
    EXPECT_NE(LastUpload().body.find("filename=\"a%22b.jpg\"\r\n"), std::string::npos);
    EXPECT_EQ(MultipartFileName("x\r\ny\"z"), "x%0D%0Ay%22z");

    const int before = UploadCount();
    // One pair has the break in the name and the other in the value, the latter a lone LF; either
    // is enough to refuse the upload. Unlike file names, fields are not rewritten.
    for (auto fields : {std::vector<std::string>{"a\r\nb", "v"}, std::vector<std::string>{"a", "v\nx"}}) {
        boxes->Clear();
        CHttpTransParam bad(false);
        EXPECT_EQ(Upload(bad, base + "/upload/upload.aspx", File("r.jpg", "r"), {fields[0]}, {fields[1]}),
                  HTTP_TRANS_FAIL);
        EXPECT_EQ(Texts(), std::vector<std::string>{"'Form Element' info is not correct (3)"});
    }
    // Both refusals came before anything was sent, so the server's count has not moved.
    EXPECT_EQ(UploadCount(), before);
}

TEST_F(UploadTest, MismatchedFields) {
    // Two names with one value are caught here before a worker starts, so the handle is false.
    // Calling the thread procedure directly runs into a second check with its own text.
    EXPECT_FALSE(HttpFileUploadThread(log.Callback(), false, CP_UTF8_CODEPAGE, WindowHandle(), 0, "",
                                      base + "/upload/upload.aspx", File("m.jpg", "m"), false, {"a", "b"}, {"1"}));
    EXPECT_EQ(Texts(), std::vector<std::string>{"업로드 파라메터 불일치"});
    boxes->Clear();
    CHttpTransParam block(false);
    EXPECT_EQ(Upload(block, base + "/upload/upload.aspx", File("m.jpg", "m"), {"a", "b"}, {"1"}), HTTP_TRANS_FAIL);
    EXPECT_EQ(Texts(), std::vector<std::string>{"'Form Element' info is not correct (2)"});
    // An empty URL also yields a false handle.
    EXPECT_FALSE(HttpFileUploadThread(log.Callback(), false, CP_UTF8_CODEPAGE, WindowHandle(), 0, "", "",
                                      File("m.jpg", "m"), false, {}, {}));
}

TEST_F(UploadTest, OnAWorker) {
    // The block is built inside this call, so the test sees the outcome only through the log and
    // has to wait for the worker before it reads it.
    SafeThreadHandle h = HttpFileUploadThread(log.Callback(), false, CP_UTF8_CODEPAGE, WindowHandle(), 1, "row",
                                              base + "/upload/upload.aspx", File("w.jpg", "www"), false, {"p"}, {"1"});
    ASSERT_TRUE(h);
    ASSERT_TRUE(h.Wait(10000));
    ASSERT_EQ(log.Finals(), 1u);
    EXPECT_NE(log.Response().find("\"StatusCode\":\"200\""), std::string::npos) << log.Response();
    // Reports arrive on the worker's thread, so a callback that touches the caller's data needs
    // its own locking.
    for (const auto& r : log.Reports()) EXPECT_NE(r.thread, std::this_thread::get_id());
}

TEST_F(UploadTest, ServerErrorsAndAnUnreadableFile) {
    CHttpTransParam e500(false);
    // An error status fails the upload even though the request arrived: a box names the status, no
    // final report is made and the reply is not kept.
    EXPECT_EQ(Upload(e500, base + "/upload/upload.aspx?status=500", File("s.jpg", "s")), HTTP_TRANS_FAIL);
    EXPECT_EQ(Texts(), std::vector<std::string>{"HTTP 서버 에러 발생\n(HTTP 오류 500)"});
    EXPECT_EQ(log.Finals(), 0u);
    EXPECT_TRUE(e500.m_strResponse.empty());

    boxes->Clear();
    CHttpTransParam closed(false);
    // Here the server closes the connection instead of answering, which gives a different text
    // from an error status.
    EXPECT_EQ(Upload(closed, base + "/upload/upload.aspx?close=1", File("s.jpg", "s")), HTTP_TRANS_FAIL);
    EXPECT_EQ(Texts(), std::vector<std::string>{"EndRequest Error"});

    boxes->Clear();
    CHttpTransParam missing(false);
    missing.m_bSilent = true;  // this box is shown in any case
    const std::string path = home->Join("no-such.jpg");
    EXPECT_EQ(Upload(missing, base + "/upload/upload.aspx", path), HTTP_TRANS_FAIL);
    EXPECT_EQ(Texts(), std::vector<std::string>{"File upload failed\n-" + path});
}

TEST_F(UploadTest, CancelAfterTheFirstReport) {
    const int before = UploadCount();
    // The hook runs inside the callback, so the flag is set before the first report returns. The
    // upload then stops with that single report, no box and nothing recorded by the server.
    log.onReport = [](CHttpTransParam* b) { b->m_bCancel = true; };
    CHttpTransParam block(false);
    EXPECT_EQ(Upload(block, base + "/upload/upload.aspx", File("c.jpg", Pattern(100000))), HTTP_TRANS_FAIL);
    EXPECT_EQ(log.Reports().size(), 1u);
    EXPECT_EQ(log.Finals(), 0u);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(UploadCount(), before);
}

TEST_F(UploadTest, AnUnreachableServer) {
    CHttpTransParam block(false);
    const std::string url = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/upload/upload.aspx";
    EXPECT_EQ(Upload(block, url, File("u.jpg", "u")), HTTP_TRANS_FAIL);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 tests for a prefix; what follows the dash is left open.
    EXPECT_EQ(texts[0].rfind("Internet Exception 3(12029)\n-", 0), 0u) << texts[0];
    EXPECT_NE(block.m_strErrorText.find("Internet Exception 3(12029)"), std::string::npos);
    EXPECT_EQ(log.Finals(), 0u);

    boxes->Clear();
    CHttpTransParam bad(false);
    // Silent suppresses the box but not the failure: the same bad URL fails again below and then
    // shows its text.
    bad.m_bSilent = true;
    EXPECT_EQ(Upload(bad, "not a url", File("u.jpg", "u")), HTTP_TRANS_FAIL);
    EXPECT_TRUE(Texts().empty());
    CHttpTransParam loud(false);
    EXPECT_EQ(Upload(loud, "not a url", File("u.jpg", "u")), HTTP_TRANS_FAIL);
    EXPECT_EQ(Texts(), std::vector<std::string>{"업로드 서버에 연결을 실패했습니다"});
}

TEST_F(UploadTest, ALongReplyIsDecodedIntact) {
    CHttpTransParam block(false);
    // The padding is 5000 characters of three bytes each, 15000 bytes in UTF-8. A reader that
    // decoded the reply piece by piece could cut a character at an edge, and the comparison below
    // would show it.
    ASSERT_EQ(Upload(block, base + "/upload/upload.aspx?pad=5000", File("p.jpg", "p")), HTTP_TRANS_OK);
    Json::Value reply;
    ASSERT_TRUE(Json::Reader().parse(block.m_strResponse, reply));
    std::string pad;
    for (int i = 0; i < 5000; ++i) pad += "가";
    EXPECT_EQ(reply["Pad"].asString(), pad);
}

TEST_F(UploadTest, DeleteAfterUploadRemovesTheFile) {
    // The block is created with true and never deleted here, unlike the blocks other tests keep on
    // the stack with false. The path is copied first because the block is not touched after the
    // call.
    auto* block = new CHttpTransParam(true);
    // The server is made to fail on purpose: the file must go even when the upload did not
    // succeed.
    block->m_strURL = base + "/upload/upload.aspx?status=500";
    block->m_strPath = File("z.zdr", "zip");
    block->m_bSilent = true;
    block->m_bDeleteAfterUpload = true;
    const std::string path = block->m_strPath;
    EXPECT_EQ(HttpFileUploadThreadProc(block), HTTP_TRANS_FAIL);
    EXPECT_FALSE(IsFileExist(path));
}

TEST_F(UploadTest, TheUploadPortPassesOtherRequestsOn) {
    // Takes what follows the last colon of the base URL, which is the port.
    std::string port = base.substr(base.rfind(':') + 1);
    httplib::Client c("127.0.0.1", std::atoi(port.c_str()));
    WriteFileAtomic(PathJoin(dataDir, "via.txt"), "via front");
    // A plain download sent to the upload port must be answered too, with the file just written to
    // the server's data folder.
    auto r = c.Get("/download/via.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "via front");
}

}  // namespace
}  // namespace orvi::test
