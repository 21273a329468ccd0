/*
 * Exercises the file, INI, shell-error and system helpers against real files in a temporary home,
 * with message boxes going to a recorder. The fixture installs a new recorder and makes a work
 * folder before each test, so box counts and file names start from a known state. A test writes
 * its input with Touch, calls a helper, then compares the return value, the strings changed in
 * place or the boxes recorded. The recorder is installed for the whole process, which is why
 * TearDown takes it out again.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/app_message.h"
#include "shared/file_util.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read at once. An existing file is overwritten. A failed open is not reported here; it surfaces
// in the expectations that follow.
void Touch(const std::string& path, const std::string& data = "x") {
    std::ofstream(path, std::ios::binary) << data;
}

class FileUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        SetApplicationTitle("ORVI");
        dir = home.Join("d");
        MakeDirs(dir);
    }
    void TearDown() override { SetMessageBoxes(nullptr); }
    test::TempHome home;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::string dir;
};

// The counter goes before the last dot of the file name, or at the end when there is none, and the
// first free number wins. With a.txt and a(1).txt on disk, a.txt becomes a(2).txt. A path that is
// not taken comes back as it was.
TEST_F(FileUtilTest, MakeUniqueFileName) {
    Touch(dir + "/a.txt");
    Touch(dir + "/a(1).txt");
    Touch(dir + "/README");
    Touch(dir + "/x.tar.gz");
    MakeDirs(dir + "/v1.0");
    Touch(dir + "/v1.0/notes");
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {dir + "/a.txt", true, dir + "/a(2).txt"},
        {dir + "/README", true, dir + "/README(1)"},
        {dir + "/x.tar.gz", true, dir + "/x.tar(1).gz"},
        {dir + "/v1.0/notes", true, dir + "/v1.0/notes(1)"},  // the dot of the folder does not count
        {dir + "/missing.txt", true, dir + "/missing.txt"},
    };
    for (const auto& c : cases) {
        // The path is both input and output, so each case works on a copy.
        std::string p = c.in;
        EXPECT_EQ(MakeUniqueFileName(p, 100), c.ok) << c.in;
        EXPECT_EQ(p, c.out) << c.in;
    }
    // All counters taken: false and the path unchanged.
    Touch(dir + "/f.bin");
    // Takes f(1) to f(4) beside f.bin. The limit is exclusive: 5 tries counters up to 4 and fails,
    // while 6 also reaches the free f(5).
    for (int i = 1; i < 5; ++i) Touch(dir + "/f(" + std::to_string(i) + ").bin");
    std::string p = dir + "/f.bin";
    EXPECT_FALSE(MakeUniqueFileName(p, 5));
    EXPECT_EQ(p, dir + "/f.bin");
    EXPECT_TRUE(MakeUniqueFileName(p, 6));
    EXPECT_EQ(p, dir + "/f(5).bin");
}

TEST_F(FileUtilTest, FilesAndFolders) {
    EXPECT_EQ(GetMyDocumentsSubFolder(""), "");
    // The call must leave the folder on disk, and IsFileExist counts a folder as existing.
    std::string sub = GetMyDocumentsSubFolder("Orvi 받은 파일");
    EXPECT_EQ(sub, PathJoin(DocumentsDir(), "Orvi 받은 파일"));
    EXPECT_TRUE(IsFileExist(sub));
    EXPECT_FALSE(IsFileExist(""));
    EXPECT_FALSE(IsFileExist(dir + "/nothing"));
    Touch(dir + "/five", "12345");
    EXPECT_EQ(GetFileSizeByPath(dir + "/five"), 5);
    // A missing file and an empty path give 0, so a size of 0 does not prove that the file exists.
    EXPECT_EQ(GetFileSizeByPath(dir + "/nothing"), 0);
    EXPECT_EQ(GetFileSizeByPath(""), 0);

    // Marker values show that a missing file leaves all three strings untouched instead of
    // clearing them.
    std::string c = "keep", a = "keep", w = "keep";
    GetFileTimeTexts(dir + "/nothing", c, a, w);
    EXPECT_EQ(c + a + w, "keepkeepkeep");
    GetFileTimeTexts(dir + "/five", c, a, w);
    // The real times vary from run to run, so the shape alone is compared; regex_match demands
    // that the whole string fits.
    std::regex form(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    EXPECT_TRUE(std::regex_match(c, form)) << c;
    EXPECT_TRUE(std::regex_match(a, form)) << a;
    EXPECT_TRUE(std::regex_match(w, form)) << w;

    std::string name = GetModuleFileNameOnly();
    // This is the name of the running test program, so renaming that build target means changing
    // it here too.
    EXPECT_EQ(name, "shared_tests");
    EXPECT_EQ(GetModuleFileNameOnly(), name);
}

TEST_F(FileUtilTest, IniValues) {
    const std::string ini = dir + "/ORVIVoice.INI";
    Touch(ini, "[GENERAL_SETTINGS]\r\nWord=abc\r\nNum=42x\r\nEmpty=\r\nNeg=-3\r\nLong=" + std::string(300, 'L') +
                   "\r\n");
    // The default serves a missing key alone. A key that is present but has no leading number
    // gives 0, and trailing text is dropped, so 42x reads as 42. The lower-case "neg" finds Neg,
    // as section and key names ignore case.
    struct IntCase {
        const char* key;
        int def;
        int value;
    } ints[] = {{"Missing", 7, 7}, {"Word", 7, 0}, {"Num", 7, 42}, {"Empty", 7, 0}, {"neg", 7, -3}};
    for (const auto& c : ints) EXPECT_EQ(GetIniInt("general_settings", c.key, c.def, ini), c.value) << c.key;
    EXPECT_EQ(GetIniString("GENERAL_SETTINGS", "Word", "d", ini), "abc");
    EXPECT_EQ(GetIniString("GENERAL_SETTINGS", "Missing", "d", ini), "d");
    // Long values are cut to 259 characters, so 41 of the 300 are lost.
    EXPECT_EQ(GetIniString("GENERAL_SETTINGS", "Long", "", ini), std::string(259, 'L'));
    EXPECT_EQ(GetIniString("GENERAL_SETTINGS", "Word", "", dir + "/none.ini"), "");

    // The section is not in the file yet, so the write has to add it. The last check of this test
    // makes sure the older section survives both writes.
    EXPECT_TRUE(WriteIniString("SERVER_SETTINGS", "Host", "127.0.0.1", ini));
    EXPECT_TRUE(WriteIniInt("SERVER_SETTINGS", "Port", -5000, ini));
    EXPECT_EQ(GetIniString("server_settings", "host", "", ini), "127.0.0.1");
    EXPECT_EQ(GetIniInt("SERVER_SETTINGS", "Port", 0, ini), -5000);
    EXPECT_EQ(GetIniString("GENERAL_SETTINGS", "Word", "", ini), "abc");
}

TEST_F(FileUtilTest, ShellErrorTexts) {
    // 42 counts as success: the result is 1 and no box appears. The three failing codes below
    // return 0 and add one box each, in call order.
    EXPECT_EQ(ShowShellExecuteError(42), 1);
    EXPECT_EQ(boxes->Count(), 0u);
    EXPECT_EQ(ShowShellExecuteError(31), 0);
    EXPECT_EQ(ShowShellExecuteError(4), 0);
    EXPECT_EQ(ShowShellExecuteError(0), 0);
    auto shown = boxes->Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text,
              "There is no application associated with the given file name extension. This error \nwill also be "
              "returned if you attempt to print a file that is not printable.");
    EXPECT_EQ(shown[0].caption, "ORVI");
    // Code 4 has no text of its own and gets the general one.
    EXPECT_EQ(shown[1].text, "Undefined Error Occur!");
    EXPECT_EQ(shown[2].text, "The operating system is out of memory or resources.");

    struct Case {
        unsigned code;
        const char* text;
    } cases[] = {
        {2, "실행파일을 찾을 수 없습니다."},
        {3, "실행경로를 찾을 수 없습니다."},
        {5, "파일 실행이 거부되었습니다"},
        {8, "실행하기 위한 메모리가 부족합니다"},
        {32, "실행시 공유 위반이 발생하였습니다"},
        {1155, "실행파일을 확장자를 인식할 수 없습니다"},
        {1156, "DDE 트랜젝션 실패"},
        {1157, "실행에 필요한 DLL파일을 찾을 수 없습니다"},
        {1223, "실행이 취소되었습니다"},
        {1460, "RunAsAdmin Fail : 0x5b4\n"},
    };
    // This helper returns its text and shows nothing. A code without an entry is printed in hex:
    // 1460 is 0x5b4.
    for (const auto& c : cases) EXPECT_EQ(GetRunErrorText(c.code), c.text) << c.code;
}

TEST_F(FileUtilTest, RunAsAdminReportsAMissingProgram) {
    EXPECT_FALSE(RunAsAdmin(WindowHandle(), dir + "/no-such-program", "-a \"b c\""));
    // Stops the test here if no box came, since the next line indexes the first one.
    ASSERT_EQ(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Texts()[0], "실행파일을 찾을 수 없습니다.");
}

TEST_F(FileUtilTest, SystemQueries) {
    EXPECT_TRUE(IsVistaOrLater());
    EXPECT_FALSE(IsIEProtectedMode());
    // The host name's first IPv4 address, as the older resolver names it; empty only
    // when the name has none.
    char host[256] = {};
    // One byte is held back so that the zeroed buffer stays terminated even if the name is cut.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string expected;
    if (hostent* h = ::gethostbyname(host); h && h->h_addrtype == AF_INET && h->h_addr_list[0]) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, h->h_addr_list[0], text, sizeof text);
        expected = text;
    }
    const std::string ip = GetLocalIPAddress();
    EXPECT_EQ(ip, expected);
    EXPECT_EQ(ip.empty(), expected.empty());
    EXPECT_TRUE(ip.empty() || std::regex_match(ip, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << ip;
    EXPECT_FALSE(IsValidWindow(WindowHandle()));
    BusyWait(0, 1000);  // returns (a plain count)
}

}  // namespace
}  // namespace orvi
