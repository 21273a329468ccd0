// The version check, the upgrade start and the company list.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "messenger/core/app/company_list.h"
#include "messenger/core/app/version_check.h"
#include "messenger/core/persist/image_cache.h"
#include "platform/paths.h"
#include "shared/file_util.h"
#include "tests/messenger/core/app/core_peer.h"

namespace orvi::test {
namespace {

// A web server with one version reply.
class VersionServer {
public:
    // Serves the version reply from a thread of its own on a free local port. The port is bound
    // before the thread starts, so Base() is already right, and the constructor returns only once
    // the server is running, so a test can send its request at once.
    VersionServer() {
        server_.Get("/pub/verinfo.aspx", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on server threads while SetBody comes from the test thread, so both
            // take the same mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            company_ = req.get_param_value("p_comp_group_code");
            login_ = req.get_param_value("p_login_id");
            // The target is kept as it came over the wire, still encoded, while the two parameters
            // above are decoded by httplib. A test can therefore check both the encoding and the
            // round trip.
            target_ = req.target;
            res.set_content(body_, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stopping makes listen_after_bind return, and the join must follow before the members go,
    // because the thread and the handler use them through this.
    ~VersionServer() {
        server_.stop();
        thread_.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void SetBody(std::string body) {
        std::lock_guard<std::mutex> lock(mutex_);
        body_ = std::move(body);
    }
    // Values of the latest request. They are read without the lock, so look at them only after the
    // call that sent the request has returned.
    std::string company_, login_, target_;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string body_;
};

// The reply that counts as the same version: its AppVer gives result 0, and its ServerIP and
// ProfileRoot are then taken over.
const char* const kSame =
    R"({"ProtocolCD":"1","AppVer":"1.0.2.1","InstallURL":"","ServerIP":"10.0.0.5","UploadURL":"u","DownloadURL":"d","ProfileRoot":"p"})";

TEST(VersionCheck, RepliesGiveSameDifferentOrFailure) {
    TempHome home;
    VersionServer web;
    const std::string dir = home.Join("update");
    struct Case {
        std::string body;
        int result;
        std::string error;
    };
    // Result 0 is the same version, 1 a different one and -1 an unusable reply. A reply without
    // AppVer counts as different, not as a failure. The last case is valid JSON with the matching
    // AppVer, yet its 9000 bytes of padding make it fail, so the size of a reply matters as well
    // as its content.
    const Case cases[] = {
        {kSame, 0, ""},
        {R"({"AppVer":"1.0.2.2","InstallURL":"http://x/p.zip"})", 1, ""},
        {R"({"ProtocolCD":"1"})", 1, ""},
        {"not json", -1, "업데이트 정보 분석 실패"},
        {R"({"AppVer":)" + std::string(4000, '['), -1, "업데이트 정보 분석 실패"},
        {R"({"AppVer":"1.0.2.1","Pad":")" + std::string(9000, 'x') + "\"}", -1, "업데이트 정보 분석 실패"},
    };
    for (const Case& c : cases) {
        web.SetBody(c.body);
        CVersionInfo info(false);
        // An address set beforehand shows whether the check overwrote it: it must change for
        // result 0 and stay for the others.
        info.ServerIP = "192.0.2.1";
        std::string errors;
        EXPECT_EQ(CheckServerVersionAt(web.Base(), dir, "VARTO", "demo", info, errors), c.result) << c.body.substr(0, 40);
        EXPECT_EQ(errors, c.error);
        // Holds for failed replies too, so an old reply can never be taken for the next one.
        EXPECT_FALSE(IsFileExist(PathJoin(dir, "verinfo.txt")));  // read and deleted
        if (c.result == 0) {
            EXPECT_EQ(info.ServerIP, "10.0.0.5");
            EXPECT_EQ(info.ProfileRoot, "p");
        } else {
            // A reply without ServerIP keeps the address the messenger had.
            EXPECT_EQ(info.ServerIP, "192.0.2.1");
        }
    }
    // No server at all.
    CVersionInfo info(false);
    // With text already in the string, the failure is added behind a \b separator. In the loop
    // above the string started empty and the message stood there without one.
    std::string errors = "앞";
    // Relies on nothing listening on this local port, so the connection itself fails.
    EXPECT_EQ(CheckServerVersionAt("http://127.0.0.1:9", dir, "VARTO", "demo", info, errors), -1);
    EXPECT_NE(errors.find("\b업데이트 정보 획득을 실패했습니다 (1)"), std::string::npos);
}

TEST(VersionCheck, CompanyAndLoginAreUrlEncoded) {
    TempHome home;
    VersionServer web;
    web.SetBody(kSame);
    CVersionInfo info(false);
    std::string errors;
    // An unencoded & would end the company value early and give a further parameter, and a raw
    // blank would break the request line. Getting both strings back whole shows that they were
    // encoded.
    EXPECT_EQ(CheckServerVersionAt(web.Base(), home.Join("u"), "바르토&1", "a b=c", info, errors), 0);
    EXPECT_EQ(web.company_, "바르토&1");
    EXPECT_EQ(web.login_, "a b=c");
    // rfind with position 0 finds a match only at the start, so this is a test for the beginning
    // of the target, including the order of the fixed parameters.
    EXPECT_EQ(web.target_.rfind("/pub/verinfo.aspx?p_device_type=P&p_comp_group_type=C&", 0), 0u);
    // The & becomes %26 and the blank %20, not a plus sign.
    EXPECT_EQ(BuildVersionUrl("http://h", "A&B", "x y"),
              "http://h/pub/verinfo.aspx?p_device_type=P&p_comp_group_type=C&p_comp_group_code=A%26B&p_login_id=x%20y");
}


TEST(VersionCheck, ProfilePhotosComeFromTheServersRootOrBelowTheWebBase) {
    CoreFixture f(false);
    // The base ends in a slash on purpose. The expected roots show that it is dropped when the
    // base stands alone and not doubled when a path follows.
    setenv("ORVI_WEB_BASE", "http://web.example:8080/", 1);
    const struct {
        const char* profileRoot;
        const char* root;
    } cases[] = {
        {"", "http://web.example:8080"},  // before any version reply
        {"http://pics.example/p/", "http://pics.example/p/"},
        {"https://pics.example/p/", "https://pics.example/p/"},
        {"/upload/profile/", "http://web.example:8080/upload/profile/"},
        {"upload/profile/", "http://web.example:8080/upload/profile/"},
    };
    // An absolute http or https root is used unchanged. A relative one goes below the web base
    // with exactly one slash between them, so upload/profile/ and /upload/profile/ give the same
    // address.
    for (const auto& c : cases) {
        CVersionInfo info = f.app->GetServerInfo();
        info.ProfileRoot = c.profileRoot;
        f.app->SetServerInfo(info);
        EXPECT_EQ(CurrentProfileRoot(), c.root) << c.profileRoot;  // what the picture caches fetch from
    }
    // The environment belongs to the whole process, so a value left behind would reach the tests
    // that run later.
    unsetenv("ORVI_WEB_BASE");
}

TEST(Upgrade, InstallUrlReachesTheUpdaterAsOneArgument) {
    CoreFixture f(false);
    const std::string record = WriteFakeUpdater(f.home);
    CVersionInfo info = f.app->GetServerInfo();
    // The blanks matter: split at them, the address would reach the updater as three arguments
    // instead of one.
    info.InstallURL = "http://127.0.0.1/update/Orvi 1.0.3 setup.zip";
    f.app->SetServerInfo(info);
    EXPECT_TRUE(f.app->StartUpdater());
    // The updater runs on its own time, so its record file is awaited while the fixture keeps
    // pumping.
    ASSERT_TRUE(f.Pump([&] { return IsFileExist(record); }));
    std::string args;
    ReadFile(record, args);
    EXPECT_EQ(args, "1\nhttp://127.0.0.1/update/Orvi 1.0.3 setup.zip\n");
    // The command that ends the messenger is counted only after the UI queue has had time to
    // deliver it.
    f.ui->RunFor(20);
    EXPECT_EQ(f.controller.Count(WM_COMMAND, IDOK), 1);  // the messenger ends
    unsetenv("ORVI_PROGRAM_DIR");
}

TEST(Upgrade, MissingUpdaterOrUrlKeepsTheMessengerRunning) {
    CoreFixture f(false);
    TempHome& home = f.home;
    // Points to a folder that was not created, so there is an address to install from but no
    // updater to start.
    setenv("ORVI_PROGRAM_DIR", home.Join("empty").c_str(), 1);
    CVersionInfo info = f.app->GetServerInfo();
    info.InstallURL = "http://127.0.0.1/p.zip";
    f.app->SetServerInfo(info);
    EXPECT_FALSE(f.app->StartUpdater());
    // A failed start shows exactly one message and, as checked below, sends no command to end the
    // messenger.
    ASSERT_EQ(f.boxes->Count(), 1u);
    EXPECT_FALSE(f.boxes->Texts()[0].empty());
    f.ui->RunFor(20);
    EXPECT_EQ(f.controller.Count(WM_COMMAND, IDOK), 0);
    unsetenv("ORVI_PROGRAM_DIR");

    // A newer version without a package: no question, the failure, and on with this one.
    VersionServer web;
    web.SetBody(R"({"AppVer":"9.9.9.9","InstallURL":"","ServerIP":"127.0.0.1"})");
    setenv("ORVI_WEB_BASE", web.Base().c_str(), 1);
    // Drops the box from the first half, so the list compared at the end holds only what this
    // check shows.
    f.boxes->Clear();
    int result = 0;
    std::string errors;
    // The return value and the result differ here: the version is reported as different (1), but
    // the call still returns false because no upgrade was started.
    EXPECT_FALSE(f.app->CheckVersionAndPrompt("VARTO", "demo", &result, errors));
    EXPECT_EQ(result, 1);
    // Comparing the whole list also proves that no question was shown before the failure.
    EXPECT_EQ(f.boxes->Texts(), std::vector<std::string>{"업데이트 실행 정보가 없습니다"});
}

TEST(CompanyList, ParsedWholeWithNamesBoundedAndBadElementsSkipped) {
    // Each element takes about 50 bytes, so 400 of them make roughly 20 KB.
    std::string big = R"({"CompanyList":[)";
    for (int i = 0; i < 400; ++i) {
        if (i) big += ",";
        big += R"({"COMPANY_CODE":"C)" + std::to_string(i) + R"(","COMPANY_NAME":"회사)" + std::to_string(i) + "\"}";
    }
    // Of these four extra elements only the last is usable. A null code, a missing name and a bare
    // number are skipped without spoiling the rest, which gives 400 + 1 = 401 lines.
    big += R"(,{"COMPANY_CODE":null,"COMPANY_NAME":"x"},{"COMPANY_CODE":"N"},7,{"COMPANY_CODE":"L","COMPANY_NAME":")" +
           std::string(700, 'a') + "\"}]}";
    // Guards the test's own input: it has to be larger than 8192 bytes to show that a long list is
    // not cut.
    ASSERT_GT(big.size(), 8192u);
    std::vector<std::string> lines;
    ASSERT_TRUE(ParseCompanyListText(big, lines));
    ASSERT_EQ(lines.size(), 401u);
    // Each line is the code, the name and Y, joined by \b.
    EXPECT_EQ(lines[0], "C0\b회사0\bY");
    EXPECT_EQ(lines[399], "C399\b회사399\bY");
    // The name of 700 bytes is cut to 499, while its code and the final Y stay.
    EXPECT_EQ(lines[400], "L\b" + std::string(499, 'a') + "\bY");

    // The vector still holds the 401 lines from above, so finding it empty after these failures
    // shows that a failed parse clears it.
    EXPECT_FALSE(ParseCompanyListText("{\"CompanyList\":{}}", lines));
    EXPECT_FALSE(ParseCompanyListText("[", lines));
    // Nesting deeper than the JSON reader allows is a bad reply, not a crash.
    EXPECT_FALSE(ParseCompanyListText("{\"CompanyList\":" + std::string(5000, '['), lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(BuildCompanyListUrl("http://h", "Quen"),
              "http://h/Extern/CompanyList.aspx?p_app_type=UC&p_device_type=P&p_comp_group_code=Quen");
}

TEST(CompanyList, FilesAboveTheBoundAreNotParsed) {
    TempHome home;
    const std::string path = home.Join("CompanyList.jsn");
    // The text is valid JSON with a good company in it, and the padding alone is as long as the
    // limit. Only the size can be the reason for the refusal.
    std::string text = R"({"CompanyList":[{"COMPANY_CODE":"A","COMPANY_NAME":"에이"}],"Pad":")" +
                       std::string(kCompanyListLimit, ' ') + "\"}";
    ASSERT_TRUE(WriteFileAtomic(path, text));
    std::vector<std::string> lines;
    EXPECT_FALSE(ParseCompanyListFile(path, lines));
    // The same company without the padding is accepted from the same path.
    ASSERT_TRUE(WriteFileAtomic(path, R"({"CompanyList":[{"COMPANY_CODE":"A","COMPANY_NAME":"에이"}]})"));
    EXPECT_TRUE(ParseCompanyListFile(path, lines));
    EXPECT_EQ(lines, std::vector<std::string>{"A\b에이\bY"});
    EXPECT_FALSE(ParseCompanyListFile(home.Join("missing"), lines));
}

}  // namespace
}  // namespace orvi::test
