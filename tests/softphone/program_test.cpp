// The ORVIVoice program itself beside a fake messenger: it announces itself, takes its
// identity from the answer, asks again until it gets one, and runs only once.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window_link.h"
#include "shared/voice_link.h"
#include "softphone/contacts/http_client.h"
#include "tests/softphone/child_process.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi {
namespace {

const char* const kProgram = ORVI_DIST_DIR "/ORVIVoice/ORVIVoice";

class SoftphoneProgramTest : public ::testing::Test {
protected:
    // The history page asks the web service as soon as the identity comes: a development
    // server that knows the fake messenger's identities answers it.
    static void SetUpTestSuite() { web = new test::DevServerProcess(); }
    static void TearDownTestSuite() {
        delete web;
        web = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(web->Ok());
        for (const char* id : {"user=5150&token=S3CRET-T0KEN", "user=1001&token=secret-token"}) {
            contacts::GenericHTTPClient client;
            ASSERT_TRUE(client.Request(web->WebBase() + "/_test/contacts/identity?" + id,
                                       contacts::GenericHTTPClient::kPostForm));
        }
        setenv("ORVI_SOFTPHONE_WEB_BASE", web->WebBase().c_str(), 1);
    }
    void TearDown() override { unsetenv("ORVI_SOFTPHONE_WEB_BASE"); }
    static inline test::DevServerProcess* web = nullptr;

    std::unique_ptr<test::ChildProcess> StartMessenger(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {SOFTPHONE_FAKE_MESSENGER, "--record", record};
        args.insert(args.end(), extra.begin(), extra.end());
        auto m = std::make_unique<test::ChildProcess>(args);
        EXPECT_TRUE(Wait([] { return FindLinkWindow(kMessengerWindowClass, kMessengerWindowTitle); }, 5000));
        return m;
    }
    static bool Wait(const std::function<bool()>& pred, int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // The start records the fake messenger has received.
    int StartRecords() {
        std::ifstream in(record);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            std::istringstream is(line);
            unsigned long dw = 0, size = 0;
            std::string hex;
            is >> dw >> size >> hex;
            // sVal0 starts at byte 4: "S" is 53 00.
            if (dw == 1 && size == 1508 && hex.substr(0, 12) == "020000005300") ++n;
        }
        return n;
    }
    static std::string Log() {
        std::string b;
        char date[16];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(date, sizeof date, "%Y%m%d", &tm);
        ReadFile(PathJoin(UserStateDir(), std::string("Log/ORVIShare") + date + ".log"), b);
        std::u16string s;
        for (std::size_t i = 0; i + 1 < b.size(); i += 2)
            s += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
        return Utf16ToUtf8(s);
    }

    test::TempHome home;
    std::string record = home.Join("messenger.txt");
};

TEST_F(SoftphoneProgramTest, StartsAnnouncesItselfTakesItsIdentityAndRunsOnlyOnce) {
    auto messenger = StartMessenger({"--seq", "5150", "--token", "S3CRET-T0KEN", "--ext", "4321"});
    test::ChildProcess first({kProgram, "ORVI"});  // the messenger passes one argument; it is not read
    ASSERT_TRUE(first.Ok());
    ASSERT_TRUE(Wait([] { return FindLinkWindow("ORVIVoice", "ORVIVoice"); }, 10000));
    ASSERT_TRUE(Wait([&] { return StartRecords() >= 1; }, 5000));
    // The answer arrived and was logged, without the token.
    ASSERT_TRUE(Wait([] { return Log().find("ORVI->Voice(Recv)nMenu:1, sVal0:S, sVal1:5150, sVal2:****, sVal3:4321") !=
                                  std::string::npos; },
                     5000))
        << Log();
    EXPECT_EQ(Log().find("S3CRET"), std::string::npos);
    struct stat st;
    EXPECT_EQ(stat(PathJoin(UserDataDir(), "ORVIVoice.INI").c_str(), &st), 0) << "the profile exists";

    // A second start ends at once, without a window.
    const auto t0 = std::chrono::steady_clock::now();
    test::ChildProcess second({kProgram});
    EXPECT_EQ(second.Wait(5000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(FindLinkWindows("ORVIVoice", "ORVIVoice").size(), 1u);

    // Answered: no more start records.
    const int starts = StartRecords();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(StartRecords(), starts);

    // The messenger's close ends it; then a new start succeeds.
    EXPECT_TRUE(PostLinkClose("ORVIVoice", "ORVIVoice"));
    EXPECT_EQ(first.Wait(5000), 0);
    test::ChildProcess third({kProgram});
    EXPECT_TRUE(Wait([] { return FindLinkWindow("ORVIVoice", "ORVIVoice"); }, 10000));
    EXPECT_TRUE(PostLinkClose("ORVIVoice", "ORVIVoice"));
    EXPECT_EQ(third.Wait(5000), 0);
    messenger->WriteLine("quit");
}

// The desktop session's end (SIGTERM), Ctrl+C and a closed terminal close the softphone
// as its close box does: a clean end, and a new start runs.
TEST_F(SoftphoneProgramTest, EndingSignalsCloseItAsItsCloseBoxDoes) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        test::ChildProcess softphone({kProgram});
        ASSERT_TRUE(Wait([] { return FindLinkWindow("ORVIVoice", "ORVIVoice"); }, 10000));
        ASSERT_EQ(::kill(softphone.Pid(), sig), 0);
        EXPECT_EQ(softphone.Wait(10000), 0);
        EXPECT_FALSE(FindLinkWindow("ORVIVoice", "ORVIVoice"));
    }
}

TEST_F(SoftphoneProgramTest, AsksAgainUntilTheMessengerAnswers) {
    // The softphone starts first: its start record finds nobody.
    test::ChildProcess softphone({kProgram});
    ASSERT_TRUE(Wait([] { return FindLinkWindow("ORVIVoice", "ORVIVoice"); }, 10000));
    // The messenger comes up and ignores the first start record.
    auto messenger = StartMessenger({"--ignore-starts", "1"});
    ASSERT_TRUE(Wait([&] { return StartRecords() >= 1; }, 4000)) << "sent when the messenger's window appeared";
    ASSERT_TRUE(Wait([&] { return StartRecords() >= 2; }, 6000)) << "and again a few seconds later";
    ASSERT_TRUE(Wait([] { return Log().find("ORVI->Voice(Recv)nMenu:1, sVal0:S, sVal1:1001") != std::string::npos; },
                     5000));
    const int starts = StartRecords();
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_EQ(StartRecords(), starts) << "no more once answered";
    EXPECT_TRUE(PostLinkClose("ORVIVoice", "ORVIVoice"));
    EXPECT_EQ(softphone.Wait(5000), 0);
    messenger->WriteLine("quit");
}

}  // namespace
}  // namespace orvi
