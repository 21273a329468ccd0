// The updater's whole run against the development server on loopback, with a fake
// messenger that owns the window title and a temporary program folder whose programs
// are scripts that record their start.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "tests/updater/updater_test_util.h"
#include "updater/package_signature.h"
#include "updater/updater_flow.h"
#include "updater/updater_texts.h"
#include "updater/zip_archive.h"

namespace orvi::updater {
namespace {

using test::ReadText;
using test::Snapshot;
using test::WriteFile;

// The second box of a failed run, after the one that gives the reason.
constexpr const char* kFailed = "프로그램 업그레이드 실패";

// The old and new programs are scripts that append their tag to one log, so the log tells which
// version the updater started. The boxes and the names to be killed are recorded too, and each
// test compares these traces with the state of the program folder.
class UpdaterFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Ok());
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        unsetenv(kSigningKeyEnv);
        dir = home.Join("prog");
        starts = home.Join("starts.log");
        WriteFile(PathJoin(dir, "Orvi"), test::StartRecorderScript("v1", starts), 0755);
        WriteFile(PathJoin(dir, "resource/a.txt"), "old");
        // The package does not contain this file, so it shows whether an update leaves files it
        // does not bring untouched.
        WriteFile(PathJoin(dir, "OrviRun"), "the updater itself", 0755);
        updates = PathJoin(server.DataDir(), "data/updates");
        // The new version, zipped by the server on request.
        WriteFile(PathJoin(updates, "Orvi/Orvi"), test::StartRecorderScript("v2", starts), 0755);
        WriteFile(PathJoin(updates, "Orvi/resource/a.txt"), "new");
        WriteFile(PathJoin(updates, "Orvi/resource/added/b.txt"), "added");
        // Takes the place of ending processes by name: it notes the name and returns 0, so nothing
        // is ended and a stubborn messenger stays alive.
        hooks.killByName = [this](const std::string& name) {
            killed.push_back(name);
            return 0;
        };
    }
    void TearDown() override {
        unsetenv(kSigningKeyEnv);
        SetMessageBoxes(nullptr);
    }
    std::string Url(const std::string& path) const { return server.WebBase() + "/update/" + path; }
    void UseServerKey() { UseKeyOf(server); }
    // The function returns void because the ASSERT macros need it. A failed ASSERT leaves this
    // function but not the test that called it.
    static void UseKeyOf(const orvi::test::DevServerProcess& from) {
        std::string key = ReadText(PathJoin(from.DataDir(), "data/update-devkey.pub"));
        while (!key.empty() && (key.back() == '\n' || key.back() == ' ')) key.pop_back();
        // A key of 32 bytes is 44 characters in Base64: 11 groups of four, the last one padded.
        ASSERT_EQ(key.size(), 44u);
        setenv(kSigningKeyEnv, key.c_str(), 1);
    }
    // Counts the places where the line and its newline occur, going on after each match.
    // "ready\nIDOK\nclosed\n" gives 1 for "IDOK". The start of the line is not checked, so the
    // text must not be the end of another line.
    static int CountLines(const std::string& text, const std::string& line) {
        int n = 0;
        std::size_t at = 0;
        while ((at = text.find(line + "\n", at)) != std::string::npos) {
            ++n;
            at += line.size() + 1;
        }
        return n;
    }

    orvi::test::TempHome home;
    orvi::test::DevServerProcess server;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::string dir, starts, updates;
    UpdaterHooks hooks;
    std::vector<std::string> killed;
};

TEST_F(UpdaterFlow, FullUpdateClosesDownloadsUnpacksAndStartsTheNewVersion) {
    UseServerKey();
    const std::string record = home.Join("fake.log");
    // Not stubborn: this one closes at the first IDOK, which is why a single request is expected
    // below.
    test::FakeMessenger fake("ORVI_MESSENGER_CLIENT", record, false);
    ASSERT_TRUE(fake.Ready());

    EXPECT_EQ(RunUpdater({"OrviRun", Url("Orvi.zip")}, dir, hooks), FlowEnd::Updated);

    EXPECT_TRUE(fake.Ended(5000));
    EXPECT_EQ(CountLines(ReadText(record), "IDOK"), 1);
    EXPECT_TRUE(killed.empty());  // it closed when asked
    // The streamed text is evaluated only when the check fails, so the index is used only when
    // there is a box.
    EXPECT_TRUE(boxes->Texts().empty()) << boxes->Texts()[0];
    EXPECT_EQ(ReadText(PathJoin(dir, "resource/a.txt")), "new");
    EXPECT_EQ(ReadText(PathJoin(dir, "resource/added/b.txt")), "added");
    EXPECT_EQ(ReadText(PathJoin(dir, "OrviRun")), "the updater itself");
    EXPECT_FALSE(std::filesystem::exists(PathJoin(dir, "Orvi.zip")));  // the package is deleted
    // The new program is started, with no arguments.
    EXPECT_TRUE(test::WaitForText(starts, "v2 0\n"));
    // The wait above has already seen the new program's line, so the log is no longer empty when
    // the old tag is looked for.
    EXPECT_EQ(ReadText(starts).find("v1"), std::string::npos);
}

TEST_F(UpdaterFlow, PackageOfTheVeryFolderTheUpdaterWritesIntoInstallsWhole) {
    // As in the demo: the server offers the install tree itself, and the updater downloads
    // into that tree before it asks for the signature.
    orvi::test::DevServerProcess own({"--update-source", dir});
    ASSERT_TRUE(own.Ok());
    // The package comes from the second server, so the key has to be read from that server's data
    // folder and not from the fixture's.
    UseKeyOf(own);
    auto before = Snapshot(dir);

    EXPECT_EQ(RunUpdater({"OrviRun", own.WebBase() + "/update/Orvi.zip"}, dir, hooks), FlowEnd::Updated);

    EXPECT_TRUE(boxes->Texts().empty()) << boxes->Texts()[0];
    // The source and the target are one folder, so a correct update changes nothing. A package
    // zipped into itself and unpacked again would show up here as an extra entry.
    EXPECT_EQ(Snapshot(dir), before);  // the same programs, the package gone
    // The package holds the installed script itself, so its tag is still v1.
    EXPECT_TRUE(test::WaitForText(starts, "v1 0\n"));
}

TEST_F(UpdaterFlow, MessengerThatWillNotCloseIsAskedTenTimesAndNothingChanges) {
    const std::string record = home.Join("fake.log");
    // Stubborn: it records each IDOK but keeps its window, and the hook ends nothing either, so
    // the updater has to give up by itself.
    test::FakeMessenger fake("ORVI_MESSENGER_CLIENT", record, true);
    ASSERT_TRUE(fake.Ready());
    auto before = Snapshot(dir);

    EXPECT_EQ(RunUpdater({"OrviRun", Url("Orvi.zip")}, dir, hooks), FlowEnd::CannotClose);

    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"실행중인 프로그램을 종료할 수 없습니다"});
    EXPECT_EQ(CountLines(ReadText(record), "IDOK"), 10);
    // Each of the ten requests is followed by one attempt to end the program by its default name.
    EXPECT_EQ(killed, std::vector<std::string>(10, "Orvi"));
    EXPECT_EQ(Snapshot(dir), before);
    // Gives a program started by mistake time to write its line before the log is checked to be
    // empty.
    usleep(200 * 1000);
    EXPECT_EQ(ReadText(starts), "");  // it still runs: nothing is started
}

// The process id keeps the name apart from other programs, since the real function that ends
// processes runs in this test. Eight letters and at most seven digits also stay within the 15
// characters Linux keeps of a process name.
TEST_F(UpdaterFlow, ProgramNameAndTitleFromTheCommandLineAndEndingByName) {
    // A messenger under a name of its own that ignores the ask: it is ended by name
    // (only processes of this user, only after it was asked), and the update goes on.
    const std::string name = "orvifake" + std::to_string(getpid());
    const std::string copy = home.Join("bin/" + name);
    MakeDirs(PathParent(copy));
    // The fake messenger runs from a copy with the chosen name, so that its process can be found
    // by that name.
    std::filesystem::copy_file(test::FakeMessengerPath(), copy);
    ::chmod(copy.c_str(), 0755);
    const std::string title = "TITLE-" + name;
    const std::string record = home.Join("fake.log");
    test::FakeMessenger fake(title, record, true, copy);
    ASSERT_TRUE(fake.Ready());
    WriteFile(PathJoin(dir, name), test::StartRecorderScript("named", starts), 0755);
    // The server zips the folder called name into name.zip, and the program inside it has the same
    // name again.
    WriteFile(PathJoin(updates, name + "/" + name), test::StartRecorderScript("named-v2", starts), 0755);
    hooks.killByName = nullptr;  // the platform's

    EXPECT_EQ(RunUpdater({"OrviRun", Url(name + ".zip"), name, title}, dir, hooks), FlowEnd::Updated);

    EXPECT_TRUE(fake.Ended(5000));
    // One request and no more: after it the process was ended by name, so there was no second
    // round.
    EXPECT_EQ(CountLines(ReadText(record), "IDOK"), 1);
    EXPECT_TRUE(boxes->Texts().empty());
    EXPECT_FALSE(std::filesystem::exists(PathJoin(dir, name + ".zip")));
    EXPECT_TRUE(test::WaitForText(starts, "named-v2 0\n"));
}

// No fake messenger runs here. Without a window the updater goes straight on to the download and
// never tries to end a program by name.
TEST_F(UpdaterFlow, NoWindowAtTheFirstLookEndsNothing) {
    test::WriteZip(PathJoin(updates, "empty.zip"), {});
    auto before = Snapshot(dir);
    EXPECT_EQ(RunUpdater({"OrviRun", Url("empty.zip")}, dir, hooks), FlowEnd::Updated);
    EXPECT_TRUE(killed.empty());
    EXPECT_TRUE(boxes->Texts().empty());
    EXPECT_EQ(Snapshot(dir), before);  // an empty package: nothing written, package deleted
    EXPECT_TRUE(test::WaitForText(starts, "v1 0\n"));
}

TEST_F(UpdaterFlow, RefusedPackagesLeaveTheOldFolderAndStartTheOldProgram) {
    // In these three packages a valid program comes before the bad entry. Since the folder must
    // stay as it was, that first entry may not be installed either: the package is refused as a
    // whole.
    ASSERT_TRUE(test::WriteZip(PathJoin(updates, "dotdot.zip"),
                               {{"Orvi", "x", S_IFREG | 0755}, {"../../evil", "x", S_IFREG | 0644}}));
    ASSERT_TRUE(test::WriteZip(PathJoin(updates, "absolute.zip"),
                               {{"Orvi", "x", S_IFREG | 0755}, {"/tmp/orvi-evil-abs", "x", S_IFREG | 0644}}));
    ASSERT_TRUE(test::WriteZip(PathJoin(updates, "symlink.zip"),
                               {{"Orvi", "x", S_IFREG | 0755}, {"resource", "/etc", S_IFLNK | 0777}}));
    const std::string refused = kTextRefusedEntry;
    // One refused package a row. A key comes from the server or from otherKey, or none is set, and
    // firstText needs to match only the start of the box because some messages go on with details.
    struct Case {
        const char* what;
        std::string path;
        bool signingKey;  // a key is configured
        std::string otherKey;
        std::string firstText;  // the start of the first box
    } cases[] = {
        {"dot-dot entry", "dotdot.zip", false, "", refused},
        {"absolute entry", "absolute.zip", false, "", refused},
        {"symbolic link", "symlink.zip", false, "", refused},
        {"truncated download", "truncated/100/Orvi.zip", false, "", kTextSizeMismatch},
        {"bad signature", "badsig/Orvi.zip", true, "", kTextBadSignature},
        {"signed with another key", "Orvi.zip", false, EncodeBase64(std::string(32, 'q')), kTextBadSignature},
        {"no such package", "missing.zip", false, "", "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)"},
        {"hostile package even when signed", "dotdot.zip", true, "", refused},
        {"unreachable server", "http://127.0.0.1:1/update/Orvi.zip", false, "", "서버에 연결할 수 없습니다"},
    };
    // The cases share one folder and one server. This works because each run must leave the folder
    // unchanged, so the next one starts from the same state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes->Clear();
        // Empties the log, so that the start recorded by the case before cannot satisfy the wait
        // at the end of this one.
        WriteFile(starts, "");
        // Clears the key of the case before; rows without a key must not inherit one.
        unsetenv(kSigningKeyEnv);
        if (c.signingKey) UseServerKey();
        if (!c.otherKey.empty()) setenv(kSigningKeyEnv, c.otherKey.c_str(), 1);
        auto before = Snapshot(dir);

        // Rows that begin with "http" are whole addresses; the others are paths below the server's
        // update route.
        const std::string url = c.path.rfind("http", 0) == 0 ? c.path : Url(c.path);
        EXPECT_EQ(RunUpdater({"OrviRun", url}, dir, hooks), FlowEnd::Failed);

        auto texts = boxes->Texts();
        // Stops the test here if the number differs, because both elements are read next.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].rfind(c.firstText, 0), 0u) << texts[0];
        EXPECT_EQ(texts[1], kFailed);
        EXPECT_EQ(Snapshot(dir), before);  // byte for byte, no package left behind
        EXPECT_TRUE(test::WaitForText(starts, "v1 0\n"));  // the old program runs again
        // The snapshot covers just the program folder, so the target of the absolute entry is
        // looked for separately.
        EXPECT_FALSE(std::filesystem::exists("/tmp/orvi-evil-abs"));
    }
}

TEST_F(UpdaterFlow, ServerOffersItsKeyAndSignsWhatItServes) {
    // The key route gives the same text as the key file beside the server's data.
    const std::string keyFile = ReadText(PathJoin(server.DataDir(), "data/update-devkey.pub"));
    std::string served;
    DownloadResult r = HttpDownloadToMemory(Url("devkey.pub"), served, 4096, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(served, keyFile);
    // A prebuilt file is served as it is.
    ASSERT_TRUE(test::WriteZip(PathJoin(updates, "prebuilt.zip"), {{"a", "b", S_IFREG | 0644}}));
    const std::string local = home.Join("prebuilt.zip");
    r = HttpDownloadFile(Url("prebuilt.zip"), local, nullptr, {});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(ReadText(local), ReadText(PathJoin(updates, "prebuilt.zip")));
    std::string sigBody, sig, key;
    // The signature is served under the package's name with .sig added. It is checked against the
    // downloaded copy with the key from the file, which ties all three together.
    ASSERT_TRUE(HttpDownloadToMemory(Url("prebuilt.zip.sig"), sigBody, 4096, {}).ok);
    ASSERT_TRUE(DecodeSignature(sigBody, &sig));
    ASSERT_TRUE(DecodeBase64(keyFile, &key));
    EXPECT_TRUE(VerifyFileSignature(local, sig, key));
}

TEST_F(UpdaterFlow, ServerRebuildsAZippedFolderWhenANameChanges) {
    // A rename to an anagram keeps size, time and mode: the package must still change.
    const std::string folder = PathJoin(updates, "anagram");
    WriteFile(PathJoin(folder, "ab"), "x");
    const std::string local = home.Join("anagram.zip");
    // Downloads the package anew on each call and lists its entries in archive order, so two calls
    // show whether the server built it again.
    auto names = [&] {
        std::vector<std::string> out;
        EXPECT_TRUE(HttpDownloadFile(Url("anagram.zip"), local, nullptr, {}).ok);
        ZipArchive zip;
        zip.Open(local);
        for (std::size_t i = 0; i < zip.Count(); ++i) out.push_back(zip.Entry(i).name);
        return out;
    };
    EXPECT_EQ(names(), std::vector<std::string>{"ab"});
    // Both names have the same letters: a plain sum of their bytes is 97 + 98 = 195 either way, so
    // a check for changes has to notice the order too.
    ASSERT_EQ(::rename(PathJoin(folder, "ab").c_str(), PathJoin(folder, "ba").c_str()), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"ba"});
}

}  // namespace
}  // namespace orvi::updater
