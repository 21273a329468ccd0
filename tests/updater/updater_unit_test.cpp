// The updater's pieces without a server: command line, status texts, entry names,
// signatures and the unpacking over a program folder.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "tests/updater/updater_test_util.h"
#include "updater/command_line.h"
#include "updater/http_download.h"
#include "updater/package_install.h"
#include "updater/package_signature.h"
#include "updater/updater_flow.h"
#include "updater/updater_texts.h"
#include "updater/zip_archive.h"

namespace orvi::updater {
namespace {

using test::Snapshot;
using test::WriteFile;
using test::WriteZip;
using test::ZipItem;

// Name and title count only as a pair: with three arguments the lone name is dropped and both
// defaults stay, with four or more the third and fourth are used and the rest is ignored. An empty
// URL decides the status even when a name and a title follow it.
TEST(UpdaterCommandLine, ArgumentsAndDefaults) {
    struct Case {
        std::vector<std::string> argv;
        ArgsStatus status;
        std::string url, name, title;
    } cases[] = {
        {{"OrviRun"}, ArgsStatus::NoArguments, "", "Orvi", "ORVI_MESSENGER_CLIENT"},
        {{"OrviRun", ""}, ArgsStatus::EmptyUrl, "", "Orvi", "ORVI_MESSENGER_CLIENT"},
        {{"OrviRun", "", "ORVIVoice", "ORVIVoice"}, ArgsStatus::EmptyUrl, "", "Orvi", "ORVI_MESSENGER_CLIENT"},
        {{"OrviRun", "http://h/p.zip"}, ArgsStatus::Ok, "http://h/p.zip", "Orvi", "ORVI_MESSENGER_CLIENT"},
        // A program name without a title: both defaults apply.
        {{"OrviRun", "http://h/p.zip", "ORVIVoice"}, ArgsStatus::Ok, "http://h/p.zip", "Orvi",
         "ORVI_MESSENGER_CLIENT"},
        {{"OrviRun", "http://h/p.zip", "ORVIVoice", "ORVIVoice"}, ArgsStatus::Ok, "http://h/p.zip", "ORVIVoice",
         "ORVIVoice"},
        {{"OrviRun", "http://h/p.zip", "A", "B", "extra"}, ArgsStatus::Ok, "http://h/p.zip", "A", "B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.size());
        UpdaterArgs a = ParseUpdaterArgs(c.argv);
        EXPECT_EQ(a.status, c.status);
        if (c.status != ArgsStatus::Ok) continue;
        EXPECT_EQ(a.packageUrl, c.url);
        EXPECT_EQ(a.programName, c.name);
        EXPECT_EQ(a.windowTitle, c.title);
    }
    EXPECT_EQ(PackageFilePath("/opt/orvi", "Orvi"), "/opt/orvi/Orvi.zip");
    EXPECT_EQ(ProgramFilePath("/opt/orvi", "ORVIVoice"), "/opt/orvi/ORVIVoice");
}

// The hooks stand for the steps with an effect outside RunUpdater: finding the window, running the
// update, starting the program. They bump one counter, so a count of 0 shows that a bad command
// line ends the flow before the first of them.
TEST(UpdaterCommandLine, MissingOrEmptyUrlShowsItsTextAndTouchesNothing) {
    auto boxes = std::make_shared<MessageBoxRecorder>();
    SetMessageBoxes(boxes);
    int touched = 0;
    UpdaterHooks hooks;
    hooks.findWindow = [&](const std::string&) { ++touched; return false; };
    hooks.startProgram = [&](const std::string&) { ++touched; };
    hooks.runUpdate = [&](const UpdateJob&) { ++touched; return UpdateOutcome{}; };
    EXPECT_EQ(RunUpdater({"OrviRun"}, "/nonexistent", hooks), FlowEnd::NoArguments);
    EXPECT_EQ(RunUpdater({"OrviRun", ""}, "/nonexistent", hooks), FlowEnd::EmptyUrl);
    EXPECT_EQ(touched, 0);
    ASSERT_EQ(boxes->Count(), 2u);
    EXPECT_EQ(boxes->Texts()[0], "업데이트 실행 정보가 없습니다");
    EXPECT_EQ(boxes->Texts()[1], "업데이트 실행 정보 오류가 발견되었습니다 (1)");
    EXPECT_EQ(boxes->Shown()[0].caption, "메신저 업그레이드");
    SetMessageBoxes(nullptr);
}

// The rows sit on the edges of the ranges: 300 and 302 share one text, 400, 404 and 405 have their
// own, 401 and 499 stand for the other 4xx codes, 500 and 599 enclose the 5xx codes, and 204 and
// 600 lie outside all of these.
TEST(UpdaterDownload, StatusTexts) {
    struct Case {
        int status;
        const char* text;
    } cases[] = {
        {302, "HTTP Information Return\n(Error Code:302)"},
        {300, "HTTP Information Return\n(Error Code:300)"},
        {400, "해석되지 않는 요청 수행\n(HTTP 오류 400)"},
        {404, "요청된 URL에 파일이 존재하지 않습니다\n(HTTP 오류 404)"},
        {405, "서버에서 지원되지 않는 요청 시도\n(HTTP 오류 405)"},
        {401, "HTTP Request 에러 발생\n(HTTP 오류 401)"},
        {499, "HTTP Request 에러 발생\n(HTTP 오류 499)"},
        {500, "HTTP 서버 에러 발생\n(HTTP 오류 500)"},
        {599, "HTTP 서버 에러 발생\n(HTTP 오류 599)"},
        {204, "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 204)"},
        {600, "HTTP 정의 되지않은 에러 발생\n(HTTP 오류 600)"},
    };
    for (const auto& c : cases) EXPECT_EQ(DownloadStatusErrorText(c.status), c.text) << c.status;
}

// Covers a text that is no URL, two other schemes, and the right scheme without a host. They share
// the "no connection" message, and the refusal may not leave an empty target file behind.
TEST(UpdaterDownload, UrlsThatNameNoHttpServerAreRefusedBeforeAnyRequest) {
    orvi::test::TempHome home;
    const std::string file = home.Join("p.zip");
    for (const char* url : {"not a url", "file:///etc/passwd", "ftp://127.0.0.1/p.zip", "http://"}) {
        DownloadResult r = HttpDownloadFile(url, file, nullptr, {});
        EXPECT_FALSE(r.ok) << url;
        EXPECT_EQ(r.message, kTextNoConnection) << url;
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Backslashes count as separators, empty and "." parts are dropped, and a ".." part refuses the
// name even where it would stay inside, as in "a/..". Only a whole part counts, so "..a/b.."
// passes. "./" is accepted with an empty result because nothing remains of it, while an empty
// stored name is refused.
TEST(UpdaterEntryNames, AcceptedAndRefused) {
    struct Case {
        const char* stored;
        bool ok;
        const char* relative;
    } cases[] = {
        {"Orvi", true, "Orvi"},
        {"resource/skin/a.png", true, "resource/skin/a.png"},
        {"resource\\skin\\a.png", true, "resource/skin/a.png"},
        {"./a//b/./c", true, "a/b/c"},
        {"dir/", true, "dir"},
        {"..a/b..", true, "..a/b.."},
        {"./", true, ""},
        {"", false, ""},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"a/..", false, ""},
        {"..\\x", false, ""},
        {"a\\..\\..\\x", false, ""},
        {"/etc/passwd", false, ""},
        {"\\etc\\passwd", false, ""},
        {"//server/share/x", false, ""},
        {"C:/Windows/x", false, ""},
        {"c:x", false, ""},
        {"C:\\x", false, ""},
    };
    for (const auto& c : cases) {
        // The marker makes a missing write visible: "./" must set the result to an empty string,
        // which a fresh string would be anyway. After a refusal the result is not checked, so
        // nothing is promised about it.
        std::string rel = "unchanged";
        EXPECT_EQ(CheckEntryName(c.stored, &rel), c.ok) << c.stored;
        if (c.ok) {
            EXPECT_EQ(rel, c.relative) << c.stored;
        }
    }
}

TEST(UpdaterSignature, KeyAndSignatureForms) {
    std::string bytes;
    EXPECT_TRUE(DecodeBase64("AAEC", &bytes));
    // The length is given because the data starts with a zero byte; built from the bare literal
    // the string would be empty.
    EXPECT_EQ(bytes, std::string("\x00\x01\x02", 3));
    EXPECT_TRUE(DecodeBase64("AAE=", &bytes));
    EXPECT_EQ(bytes.size(), 2u);
    EXPECT_TRUE(DecodeBase64(" AA\nE= ", &bytes));
    EXPECT_FALSE(DecodeBase64("AA=E", &bytes));
    EXPECT_FALSE(DecodeBase64("AAE", &bytes));
    EXPECT_FALSE(DecodeBase64("AA*E", &bytes));

    orvi::test::TempHome home;
    const std::string dir = home.Join("prog");
    MakeDirs(dir);
    unsetenv(kSigningKeyEnv);
    EXPECT_FALSE(LoadSigningKey(dir).configured);
    const std::string key32 = EncodeBase64(std::string(32, 'k'));
    WriteFile(PathJoin(dir, "OrviRun.ini"), "[Update]\nPackageSigningKey=" + key32 + "\n");
    SigningKey k = LoadSigningKey(dir);
    EXPECT_TRUE(k.configured && k.valid);
    EXPECT_EQ(k.raw, std::string(32, 'k'));
    // The ini file still holds a good key here, so the invalid result also shows that the variable
    // goes first and that a broken value does not fall back to the file. Twelve characters without
    // padding decode to nine bytes, not 32.
    setenv(kSigningKeyEnv, "bm90IGEga2V5", 1);  // set but not 32 bytes: never taken as "no key"
    k = LoadSigningKey(dir);
    EXPECT_TRUE(k.configured);
    EXPECT_FALSE(k.valid);
    unsetenv(kSigningKeyEnv);
}

TEST(UpdaterSignature, VerifiesTheFileBytes) {
    orvi::test::TempHome home;
    EVP_PKEY* pkey = nullptr;
    EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    ASSERT_EQ(EVP_PKEY_keygen_init(kctx), 1);
    ASSERT_EQ(EVP_PKEY_keygen(kctx, &pkey), 1);
    EVP_PKEY_CTX_free(kctx);
    // Raw Ed25519 public keys have 32 bytes and signatures 64. OpenSSL writes into the caller's
    // buffer, so both strings need their full size beforehand.
    std::string pub(32, '\0');
    size_t len = 32;
    EVP_PKEY_get_raw_public_key(pkey, reinterpret_cast<unsigned char*>(pub.data()), &len);
    const std::string data = "package bytes";
    std::string sig(64, '\0');
    size_t slen = 64;
    EVP_MD_CTX* mctx = EVP_MD_CTX_new();
    // The digest argument stays null because Ed25519 does its own hashing. OpenSSL signs with it
    // in one call over the whole message, which is why no update step appears.
    EVP_DigestSignInit(mctx, nullptr, nullptr, nullptr, pkey);
    EVP_DigestSign(mctx, reinterpret_cast<unsigned char*>(sig.data()), &slen,
                   reinterpret_cast<const unsigned char*>(data.data()), data.size());
    EVP_MD_CTX_free(mctx);
    EVP_PKEY_free(pkey);

    const std::string file = home.Join("p.zip");
    WriteFile(file, data);
    std::string decoded;
    ASSERT_TRUE(DecodeSignature(sig, &decoded));
    EXPECT_TRUE(VerifyFileSignature(file, decoded, pub));
    ASSERT_TRUE(DecodeSignature(EncodeBase64(sig) + "\n", &decoded));
    EXPECT_TRUE(VerifyFileSignature(file, decoded, pub));
    // One flipped bit is enough. The length stays 64, so the refusal comes from the check itself
    // and not from the signature's form.
    std::string bad = sig;
    bad[10] ^= 0x40;
    EXPECT_FALSE(VerifyFileSignature(file, bad, pub));
    WriteFile(file, data + "x");
    EXPECT_FALSE(VerifyFileSignature(file, sig, pub));
    EXPECT_FALSE(DecodeSignature("short", &decoded));
}

// count entries that each claim almost 4 GiB (the most one entry can claim here).
std::vector<ZipItem> ManyHugeEntries(int count) {
    std::vector<ZipItem> items;
    // 0xFFFFFFFE is one below 0xFFFFFFFF, with which the zip format marks a size kept in the Zip64
    // field. The data is a single "x", so 60000 entries claim about 258 TB together while the
    // archive stays small. Numbered names keep them from being duplicates.
    for (int i = 0; i < count; ++i) items.push_back({"h" + std::to_string(i), "x", S_IFREG | 0644, false, 0xFFFFFFFELL});
    return items;
}

class UpdaterInstall : public ::testing::Test {
protected:
    // The package lies beside the program folder, not in it; otherwise writing it would show up in
    // Snapshot(dir) and spoil the comparisons. No package below names keep.txt, so it must survive
    // the installs.
    void SetUp() override {
        dir = home.Join("prog");
        MakeDirs(dir);
        WriteFile(PathJoin(dir, "Orvi"), "old program", 0755);
        WriteFile(PathJoin(dir, "resource/old.txt"), "old resource");
        WriteFile(PathJoin(dir, "keep.txt"), "kept");
        package = home.Join("package.zip");
    }
    // EXPECT instead of ASSERT, because the fatal form returns without a value and so works only
    // in void functions. A failed write is still reported, but the install runs all the same.
    InstallResult Install(const std::vector<ZipItem>& items) {
        EXPECT_TRUE(WriteZip(package, items));
        return InstallPackage(package, dir);
    }
    // Nothing is left of the updater's working folders.
    void ExpectNoWorkFolders() {
        // Looks at the top level of the program folder only. rfind with start 0 can match at
        // position 0 alone, which makes it a test for the prefix.
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            EXPECT_NE(name.rfind(".OrviRun-", 0), 0u) << name;
        }
    }
    orvi::test::TempHome home;
    std::string dir;
    std::string package;
};

TEST_F(UpdaterInstall, EntriesLandAtTheirPathsWithTheirModes) {
    auto before = Snapshot(dir);
    InstallResult r = Install({
        {"Orvi", "new program", S_IFREG | 0755},
        {"resource\\skin\\a.png", "png", S_IFREG | 0644},
        {"docs/", "", S_IFDIR | 0755, true},
        {"plain.txt", "no unix attributes", 0},
        {"Orvi", "newer program", S_IFREG | 0700},  // a later entry of the same name wins
    });
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(test::ReadText(PathJoin(dir, "Orvi")), "newer program");
    EXPECT_EQ(test::ReadText(PathJoin(dir, "resource/skin/a.png")), "png");
    EXPECT_EQ(test::ReadText(PathJoin(dir, "resource/old.txt")), "old resource");
    EXPECT_EQ(test::ReadText(PathJoin(dir, "keep.txt")), "kept");
    EXPECT_TRUE(std::filesystem::is_directory(PathJoin(dir, "docs")));
    struct stat st;
    ASSERT_EQ(::stat(PathJoin(dir, "Orvi").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(PathJoin(dir, "plain.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(PathJoin(dir, "resource/skin/a.png").c_str(), &st), 0);
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    // The time has to be the one stored in the archive, not the moment of unpacking. Zip keeps
    // local time without a zone, so it is read back with localtime_r; tm_year counts from 1900,
    // hence 124 for 2024.
    EXPECT_EQ(tm.tm_year, 2024 - 1900);
    ExpectNoWorkFolders();
}

TEST_F(UpdaterInstall, EmptyPackageChangesNothing) {
    auto before = Snapshot(dir);
    InstallResult r = Install({});
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(UpdaterInstall, HostileEntriesAreRefusedBeforeAnythingIsWritten) {
    // A folder link inside the program folder that leads out of it.
    const std::string outside = home.Join("outside");
    MakeDirs(outside);
    ASSERT_EQ(::symlink(outside.c_str(), PathJoin(dir, "escape").c_str()), 0);
    // This link leads to a folder inside the program folder. As the counterpart of "escape" it
    // shows that links are judged by where they lead, not refused as such.
    ASSERT_EQ(::symlink(PathJoin(dir, "resource").c_str(), PathJoin(dir, "inner").c_str()), 0);
    // Taken after the links are made, since they belong to the picture. No case may change the
    // folder, so one picture serves the whole loop; a case that leaves something behind makes the
    // later ones fail too.
    auto before = Snapshot(dir);
    struct Case {
        const char* what;
        ZipItem hostile;
    } cases[] = {
        {"dot-dot", {"../evil", "x", S_IFREG | 0644}},
        {"dot-dot deeper", {"resource/../../evil", "x", S_IFREG | 0644}},
        {"dot-dot with backslashes", {"resource\\..\\..\\evil", "x", 0}},
        {"absolute", {"/tmp/orvi-evil-absolute", "x", S_IFREG | 0644}},
        {"drive letter", {"C:\\evil", "x", 0}},
        {"symbolic link", {"link", "/etc/passwd", S_IFLNK | 0777}},
        {"through a link that leads outside", {"escape/evil", "x", S_IFREG | 0644}},
        {"folder through a link that leads outside", {"escape/sub/", "", S_IFDIR | 0755, true}},
        {"working folder name", {".OrviRun-staging-abc/x", "x", S_IFREG | 0644}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The hostile entry comes last: the good ones before it must not be written either.
        InstallResult r = Install({{"Orvi", "new", S_IFREG | 0755}, {"new/file.txt", "n", S_IFREG | 0644}, c.hostile});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message.rfind(kTextRefusedEntry, 0), 0u) << r.message;
        EXPECT_EQ(Snapshot(dir), before);
        // Checked apart, because the picture of the program folder records a link by its target,
        // not by what lies behind it.
        EXPECT_TRUE(std::filesystem::is_empty(outside));
        ExpectNoWorkFolders();
        std::error_code ec;
        EXPECT_FALSE(std::filesystem::exists("/tmp/orvi-evil-absolute", ec));
    }
    // A link that stays inside the folder is followed.
    InstallResult r = Install({{"inner/via-link.txt", "v", S_IFREG | 0644}});
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(test::ReadText(PathJoin(dir, "resource/via-link.txt")), "v");
}

TEST_F(UpdaterInstall, DamagedPackageLeavesTheFolderAsItWas) {
    auto before = Snapshot(dir);
    ASSERT_TRUE(WriteZip(package, {{"Orvi", "new program", S_IFREG | 0755},
                                   {"big.bin", std::string(100000, 'z'), S_IFREG | 0644}}));
    // Spoil the compressed bytes of the last entry.
    std::string bytes = test::ReadText(package);
    // The name occurs first in the local header, in front of the data, and again in the directory
    // at the archive's end. Seven characters skip "big.bin", 40 more lead into the compressed
    // stream, and the XOR with a nonzero value changes each byte it touches.
    const std::size_t at = bytes.find("big.bin") + 7 + 40;
    ASSERT_LT(at, bytes.size());
    for (std::size_t i = at; i < at + 20 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteFile(package, bytes);
    InstallResult r = InstallPackage(package, dir);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(Snapshot(dir), before);
    ExpectNoWorkFolders();

    WriteFile(package, "this is not a zip archive");
    r = InstallPackage(package, dir);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(Snapshot(dir), before);
}

TEST_F(UpdaterInstall, StrangePackagesFailWithoutTouchingTheFolder) {
    auto before = Snapshot(dir);
    const std::string good = "new program";
    struct Case {
        const char* what;
        std::vector<ZipItem> items;
        std::string patchFrom = {}, patchTo = {};  // bytes replaced in the written archive
        std::string firstText = {};                // the description starts with it, when given
    } cases[] = {
        {"a file and a folder of the same name", {{"x", "f", S_IFREG | 0644}, {"x/", "", S_IFDIR | 0755, true}}},
        {"a folder and a file of the same name", {{"x/", "", S_IFDIR | 0755, true}, {"x", "f", S_IFREG | 0644}}},
        {"a file and a file below it", {{"y", "f", S_IFREG | 0644}, {"y/z", "g", S_IFREG | 0644}}},
        {"a file below a later file", {{"y/z", "g", S_IFREG | 0644}, {"y", "f", S_IFREG | 0644}}},
        {"a name with a NUL byte", {{"evil@name", "x", S_IFREG | 0644}}, "evil@name", std::string("evil\0name", 9)},
        {"a name longer than the reader takes", {{std::string(5000, 'n'), "x", S_IFREG | 0644}}},
        {"a name part longer than the system allows", {{"d/" + std::string(300, 'n'), "x", S_IFREG | 0644}}},
        // Zip bombs: an entry is never written beyond its declared size (and the reader
        // takes sizes only up to 4 GiB), and sizes that together do not fit on the disk
        // are refused before anything is written.
        {"a declared size beyond any disk", {{"huge", "small", S_IFREG | 0644, false, 1LL << 50}}},
        {"sizes that together exceed any disk", ManyHugeEntries(60000), "", "", kTextNoRoom},
        {"more data than the declared size", {{"bomb", std::string(4 << 20, '\0'), S_IFREG | 0644, false, 16}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A good entry goes first in each package. If files were replaced as they are read, "Orvi"
        // would already be new when the strange entry fails, and the comparison below would show
        // it.
        c.items.insert(c.items.begin(), {"Orvi", good, S_IFREG | 0755});
        ASSERT_TRUE(WriteZip(package, c.items));
        // Has to follow the writing of the archive. It is asserted because without the replacement
        // the name would be an ordinary one and the case would prove nothing.
        if (!c.patchFrom.empty()) {
            ASSERT_TRUE(test::PatchFile(package, c.patchFrom, c.patchTo));
        }
        InstallResult r = InstallPackage(package, dir);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        if (!c.firstText.empty()) {
            EXPECT_EQ(r.message.rfind(c.firstText, 0), 0u) << r.message;
        }
        EXPECT_EQ(Snapshot(dir), before);
        ExpectNoWorkFolders();
    }
}

// Uses ZipArchive directly, since InstallPackage leaves no working files after a failure from
// which to tell how much was written. The entry holds 8 MiB of zeros and claims 16 bytes.
TEST_F(UpdaterInstall, AnEntryIsNeverWrittenBeyondItsDeclaredSize) {
    ASSERT_TRUE(WriteZip(package, {{"bomb", std::string(8 << 20, '\0'), S_IFREG | 0644, false, 16}}));
    ZipArchive zip;
    zip.Open(package);
    ASSERT_EQ(zip.Count(), 1u);
    EXPECT_EQ(zip.Entry(0).size, 16u);
    const std::string out = home.Join("out.bin");
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_THROW(zip.ExtractTo(0, fd), ZipError);
    ::close(fd);
    // At most, not exactly: the exception may come before or after the first 16 bytes are written.
    EXPECT_LE(std::filesystem::file_size(out), 16u);
}

TEST_F(UpdaterInstall, FailureWhileMovingPutsTheOldFilesBack) {
    // "zz" is a folder in the program folder and a file in the package: the move fails
    // after "Orvi" and "resource/old.txt" were already replaced.
    WriteFile(PathJoin(dir, "zz/inside.txt"), "folder content");
    auto before = Snapshot(dir);
    InstallResult r = Install({{"Orvi", "new", S_IFREG | 0755},
                               {"resource/old.txt", "new resource", S_IFREG | 0644},
                               {"brand/new/file", "n", S_IFREG | 0644},
                               {"zz", "a file now", S_IFREG | 0644}});
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    // Equality also means that the new folders "brand" and "brand/new" are gone, not just that the
    // replaced files have their old content back.
    EXPECT_EQ(Snapshot(dir), before);
    ExpectNoWorkFolders();
}

}  // namespace
}  // namespace orvi::updater
