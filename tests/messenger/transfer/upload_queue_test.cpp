/*
 * Drives an UploadQueue through a recording host, with real files in a fresh temporary folder. The
 * tests play both outside parties: the page, which answers an added row through OnSetFileUpload or
 * OnSetFolderUpload, and the upload worker, which reports through OnUploadEnded and OnUploadDone.
 * What the queue did is read back from the host's messages, rows and started lists. The order of
 * calls matters: rows are added first, then answered, and files start one after another once the
 * rows are answered.
 */
#include "messenger/transfer/upload_queue.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace orvi::transfer;

namespace {

// Calls are kept in order, so sequence can be checked as well as content. File rows and folder
// rows share one list, a folder being recorded by its archive path, and a yes/no question is
// logged among the messages.
struct FakeHost : UploadHost {
    std::vector<std::string> messages, rows, started;
    bool answer = true;
    bool startOk = true;
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    bool AskYesNo(const std::string& t) override {
        messages.push_back(t);
        return answer;
    }
    void AddFileRow(const std::string& path, const std::string&) override { rows.push_back(path); }
    void AddFolderRow(const std::string& archive, const std::string&) override { rows.push_back(archive); }
    bool StartUpload(const std::string& row, const std::string&, bool) override {
        started.push_back(row);
        return startOk;
    }
};

struct QueueTest : ::testing::Test {
    QueueTest() {
        std::string t = (fs::temp_directory_path() / "upload-test-XXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs the writable buffer of t; the assignment
        // copies the result before t goes away.
        dir = ::mkdtemp(t.data());
    }
    ~QueueTest() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Sets the length of an empty file instead of writing data, so a file of kUploadLimit + 1
    // bytes is cheap to make.
    std::string File(const std::string& name, std::uintmax_t size) {
        const std::string p = dir + "/" + name;
        std::ofstream(p).close();
        fs::resize_file(p, size);  // sparse
        return p;
    }
    std::string dir;
    FakeHost host;
};

// The name goes into the JSON unescaped, so it must hold no quote or backslash.
std::string Event(const std::string& name) { return "{\"FileName\":\"" + name + "\",\"AttSeq\":\"1\"}"; }

}  // namespace

TEST_F(QueueTest, LimitIsInclusiveAndOneOfThreeTooBigStillSendsTheOthersInTurn) {
    UploadQueue q(host, dir + "/staging");
    const std::string a = File("a.bin", kUploadLimit), big = File("big.bin", kUploadLimit + 1), c = File("c.bin", 1);
    q.AddPicked({a, big, c});
    EXPECT_EQ(host.rows, (std::vector<std::string>{a, c}));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "100 M byte 이상의 파일을 전송할 수 없습니다.");
    // Three picked, one refused: the refused file gets a message but neither a row nor a place in
    // the count.
    EXPECT_EQ(q.PendingCount(), 2u);

    q.OnSetFileUpload("file_0", a, "a.bin");
    EXPECT_TRUE(host.started.empty()) << "starts once every row is known";
    q.OnSetFileUpload("file_1", c, "c.bin");
    EXPECT_EQ(host.started, (std::vector<std::string>{"file_0"}));

    EXPECT_FALSE(q.CanPick()) << "a press while pending";
    EXPECT_EQ(host.messages.back(), "아직 파일을 전송중입니다.\r\n나중에 다시 시도하세요");

    q.OnUploadDone();  // a stray WM_UPLOAD_DONE while one runs starts nothing
    EXPECT_EQ(host.started.size(), 1u);
    q.OnUploadEnded("file_0", true);
    // Another member's file of the same name takes nothing.
    EXPECT_EQ(q.TakeUploadByFileName(Event("a.bin"), false), "");
    // Taking hands out the element id for the file name; the second argument tells whether the
    // event is the user's own.
    EXPECT_EQ(q.TakeUploadByFileName(Event("a.bin"), true), "file_0");
    q.OnUploadDone();
    EXPECT_EQ(host.started, (std::vector<std::string>{"file_0", "file_1"}));
    q.OnUploadDone();  // never a duplicate of an element already uploaded
    EXPECT_EQ(host.started.size(), 2u);
    q.OnUploadEnded("file_1", true);
    EXPECT_EQ(q.TakeUploadByFileName(Event("c.bin"), true), "file_1");
    EXPECT_TRUE(q.CanPick());
}

TEST_F(QueueTest, FailureDropsTheElementAndTheNextStarts) {
    UploadQueue q(host, dir + "/staging");
    const std::string a = File("a.bin", 5), b = File("b.bin", 5);
    q.AddPicked({a, b});
    q.OnSetFileUpload("file_0", a, "a.bin");
    q.OnSetFileUpload("file_1", b, "b.bin");
    // A failed upload brings no file event to wait for, so the queue moves on to file_1 without
    // any OnUploadDone.
    q.OnUploadEnded("file_0", false);
    EXPECT_EQ(host.started, (std::vector<std::string>{"file_0", "file_1"}));
    EXPECT_EQ(q.PendingCount(), 1u);
    // The file event before the worker's end notice: the next one still starts.
    EXPECT_EQ(q.TakeUploadByFileName(Event("b.bin"), true), "file_1");
    EXPECT_EQ(q.PendingCount(), 0u);
}

TEST_F(QueueTest, FolderIsPackedPrivatelyUploadedAndRemoved) {
    UploadQueue q(host, dir + "/staging");
    fs::create_directories(dir + "/Report/sub");
    File("Report/sub/x.txt", 3);
    File("Report.zdr", 7);  // a user's file of the package's name beside the folder
    // Packing happens inside this call, after the yes/no question, so the archive and its row
    // exist when it returns.
    q.AddDropped({dir + "/Report"});
    const std::string archive = dir + "/staging/Report.zdr";
    ASSERT_EQ(host.rows, (std::vector<std::string>{archive}));
    // Exactly 0700: the group and others have no access to staged packages.
    EXPECT_EQ(fs::status(dir + "/staging").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(q.PendingCount(), 0u) << "a folder does not wait in the file list";
    // The path has the package's file name but lies outside the staging folder, so it must not be
    // accepted, nor removed later.
    EXPECT_FALSE(q.OnSetFolderUpload("folder_0", dir + "/Report.zdr")) << "not a package made here";
    ASSERT_TRUE(q.OnSetFolderUpload("folder_0", archive));
    EXPECT_FALSE(q.OnSetFolderUpload("folder_1", archive)) << "once only";
    q.OnUploadEnded("folder_0", true);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(fs::file_size(dir + "/Report.zdr"), 7u);

    // Answering no leaves neither an archive in staging nor a new row.
    host.answer = false;
    q.AddDropped({dir + "/Report"});
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(host.rows.size(), 1u);

    // A package whose row the page never answered goes with the window's queue.
    host.answer = true;
    {
        // The inner scope ends this queue's life while its package is still unanswered, so its
        // destructor has to delete the archive.
        UploadQueue other(host, dir + "/staging");
        other.AddDropped({dir + "/Report"});
        EXPECT_TRUE(fs::exists(archive));
    }
    EXPECT_FALSE(fs::exists(archive));
}
