/*
 * Checks the picture cache and the image holder it fills. A request first looks in the cache
 * folder; if the file is missing, a worker downloads it from a local picture server and the result
 * is handed over through the UI dispatcher, which the tests run by hand. The window then gets a
 * notice with the file path and the address of its image. Other tests destroy the window at
 * awkward moments, try names that point out of the folder, and load pictures directly from memory.
 */
#include "messenger/core/persist/image_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/worker.h"
#include "tests/messenger/core/persist/picture_server.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// A 3 x 2 PNG (header only: enough for the picture holder, which reads format and size).
std::string Png(int w, int h) {
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end: 8 bytes of signature, 4 of chunk length and 4 of chunk name.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width and then height, each as four bytes with the highest first: 3 becomes 00 00 00 03.
    for (int v : {w, h})
        for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    // The rest of the header fields bring the total to 16 + 8 + 5 = 29 bytes, a size the decoder
    // test relies on.
    s += std::string("\x08\x02\0\0\0", 5);
    return s;
}

// A 4 x 4 BMP header.
std::string Bmp() {
    // 14 bytes of file header and 40 of info header. Width and height start at offsets 18 and 22
    // with the lowest byte first, so setting one byte to 4 is enough.
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    s[18] = 4;
    s[22] = 4;
    return s;
}

// What a notice said, copied while the message is handled, so the checks need not touch its
// parameter block later.
struct Notice {
    WPARAM kind;
    std::string path;
    std::uintptr_t userValue;
    ImageFormat formatSeen;
};

// Stands in for a window that owns a picture and records the notices about it.
class PictureWindow : public MessageTarget {
public:
    // Detaching comes before the members are destroyed, so a late hand-over can no longer reach
    // the image through the handle.
    ~PictureWindow() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == kImageNoticeMessage) {
            auto* block = reinterpret_cast<CHttpTransParam*>(lParam);
            // The format is read from the window's own image at this moment, which shows whether
            // the picture was in place before the notice.
            notices.push_back({wParam, block->m_strPath, block->m_nUserValue, image.Format()});
        }
        return 0;
    }
    CImage image;
    std::vector<Notice> notices;
};

bool IsFile(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Installs a dispatcher, a message box recorder and a profile root for the whole process, and
// serves files from a folder in the temporary home.
class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(dispatcher);
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        ASSERT_TRUE(MakeDirs(home.Join("srv/profile/upload")));
        ASSERT_TRUE(WriteFileAtomic(home.Join("srv/profile/upload/a.png"), Png(3, 2)));
        ASSERT_TRUE(WriteFileAtomic(home.Join("srv/profile/upload/bad.png"), "this is no picture"));
        ASSERT_TRUE(WriteFileAtomic(home.Join("default.bmp"), Bmp()));
        server = std::make_unique<test::PictureServer>(home.Join("srv"));
        root = server->Base() + "/profile";
        // The lambda reads the member at each call, so a test can change root after SetUp.
        SetProfileRootSource([this] { return root; });
    }
    void TearDown() override {
        // Must come first: workers may still need the dispatcher and the server. After that the
        // profile root source is removed, because it points into this fixture.
        WaitForWorkers();
        SetProfileRootSource(nullptr);
        SetMessageBoxes(nullptr);
        SetUiDispatcher(nullptr);
    }
    void WaitForWorkers() { ASSERT_TRUE(test::WaitForWorkers(*dispatcher)); }

    test::TempHome home;
    std::shared_ptr<QueueDispatcher> dispatcher;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<test::PictureServer> server;
    std::string root;
};

TEST_F(ImageCacheTest, CacheFileNamesStayInsideTheirFolder) {
    const std::string profile = ProfileCacheDir();
    EXPECT_EQ(profile, PathJoin(UserCacheDir(), "orvi_profile"));
    EXPECT_EQ(ImageCacheDir(), PathJoin(UserCacheDir(), "orvi_chache"));
    // Slashes become underscores, and the user number with one more underscore goes in front,
    // hence the two in 12__upload_a.png. A user of -1 gets no prefix.
    EXPECT_EQ(ProfilePhotoCachePath(12, "/upload/a.png"), PathJoin(profile, "12__upload_a.png"));
    EXPECT_EQ(ProfilePhotoCachePath(-1, "/upload/a.png"), PathJoin(profile, "_upload_a.png"));
    struct Case {
        int user;
        std::string photo;
    };
    // Parent folders, empty names, backslashes and a line break: each must still give a plain file
    // name directly in the cache folder.
    const Case hostile[] = {{-1, ".."}, {-1, "."}, {-1, ""}, {5, "../../etc/passwd"}, {-1, "..\\..\\x"},
                            {-1, "a\nb"}, {-1, "/"}};
    for (const auto& c : hostile) {
        std::string p = ProfilePhotoCachePath(c.user, c.photo);
        // If a separator were left in the name, the parent would be a deeper or a different
        // folder.
        EXPECT_EQ(PathParent(p), profile) << c.photo;
        std::string name = PathFileName(p);
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
        EXPECT_EQ(name.find('\n'), std::string::npos);
    }
    for (const std::string& n : {std::string("../../../evil.png"), std::string(".."), std::string("."),
                                 std::string(""), std::string("a/b\\c")}) {
        std::string p = CachedImagePath(n);
        EXPECT_EQ(PathParent(p), ImageCacheDir()) << n;
        EXPECT_NE(PathFileName(p), "..");
        EXPECT_NE(PathFileName(p), ".");
    }
}

TEST_F(ImageCacheTest, AMissingPhotoIsDownloadedCachedAndAnnounced) {
    PictureWindow w;
    LoadProfilePhoto(w.GetTargetHandle(), &w.image, 12, "/upload/a.png", home.Join("default.bmp"));
    EXPECT_EQ(w.image.Format(), ImageFormat::Bmp);  // the default until the photo is there
    EXPECT_TRUE(w.notices.empty());
    // The hand-over takes place only while the dispatcher runs, which is why no notice could have
    // come before this line.
    ASSERT_TRUE(dispatcher->RunUntil([&] { return !w.notices.empty(); }, 10000));
    ASSERT_EQ(w.notices.size(), 1u);
    const std::string file = PathJoin(ProfileCacheDir(), "12__upload_a.png");
    EXPECT_EQ(w.notices[0].kind, static_cast<WPARAM>(kImageReadyKind));
    EXPECT_EQ(w.notices[0].path, file);
    // The address of the image tells a window with several pictures which one is ready.
    EXPECT_EQ(w.notices[0].userValue, reinterpret_cast<std::uintptr_t>(&w.image));
    EXPECT_EQ(w.notices[0].formatSeen, ImageFormat::Png);  // in place before the notice
    EXPECT_EQ(w.image.GetWidth(), 3);
    EXPECT_EQ(w.image.GetHeight(), 2);
    EXPECT_TRUE(IsFile(file));
    struct stat st {};
    ASSERT_EQ(stat(ProfileCacheDir().c_str(), &st), 0);
    // The cache folder is created for its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(boxes->Count(), 0u);
}

TEST_F(ImageCacheTest, ACachedPhotoIsUsedAtOnceWithoutADownload) {
    ASSERT_TRUE(MakeDirs(ProfileCacheDir()));
    // The cached picture is 7 x 5 and the server's is 3 x 2, so the width shows where the image
    // came from.
    ASSERT_TRUE(WriteFileAtomic(ProfilePhotoCachePath(12, "/upload/a.png"), Png(7, 5)));
    PictureWindow w;
    LoadProfilePhoto(w.GetTargetHandle(), &w.image, 12, "/upload/a.png", home.Join("default.bmp"));
    // Announced before the call returns, from the cache.
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_EQ(w.image.GetWidth(), 7);
    // Gives a wrongly started download time to show up in the request count and in a second
    // notice.
    WaitForWorkers();
    EXPECT_EQ(server->Requests(), 0);
    EXPECT_EQ(w.notices.size(), 1u);
}

TEST_F(ImageCacheTest, AnEmptyPhotoPathLoadsOnlyTheDefault) {
    PictureWindow w;
    LoadProfilePhoto(w.GetTargetHandle(), &w.image, 12, "", home.Join("default.bmp"));
    EXPECT_EQ(w.image.Format(), ImageFormat::Bmp);
    WaitForWorkers();
    EXPECT_TRUE(w.notices.empty());
    EXPECT_EQ(server->Requests(), 0);
}

TEST_F(ImageCacheTest, AFailedDownloadKeepsTheDefaultAndSaysNothing) {
    PictureWindow w;
    LoadProfilePhoto(w.GetTargetHandle(), &w.image, 12, "/upload/missing.png", home.Join("default.bmp"));
    // Makes sure the download was really tried; otherwise the silence checked below would prove
    // nothing.
    ASSERT_TRUE(dispatcher->RunUntil([&] { return server->Requests() > 0; }, 10000));
    WaitForWorkers();
    EXPECT_TRUE(w.notices.empty());
    EXPECT_EQ(w.image.Format(), ImageFormat::Bmp);
    // A failed download must leave no file, since the next call would take it for a cached photo.
    EXPECT_FALSE(IsFile(ProfilePhotoCachePath(12, "/upload/missing.png")));
    EXPECT_EQ(boxes->Count(), 0u);  // silent
}

TEST_F(ImageCacheTest, AFileThatIsNoPictureLeavesTheImageEmptyAndIsAnnounced) {
    PictureWindow w;
    LoadProfilePhoto(w.GetTargetHandle(), &w.image, 3, "/upload/bad.png", home.Join("default.bmp"));
    ASSERT_TRUE(dispatcher->RunUntil([&] { return !w.notices.empty(); }, 10000));
    // The download itself succeeded, so the default picture has been replaced. The notice still
    // comes and the window has to cope with an empty image.
    EXPECT_TRUE(w.image.IsNull());
}

// The window goes away while its picture is still on the way: its image is never touched.
TEST_F(ImageCacheTest, AnOwnerDestroyedDuringTheDownloadIsNotTouched) {
    root = server->Base() + "/profile/slow/300";
    auto w = std::make_unique<PictureWindow>();
    LoadProfilePhoto(w->GetTargetHandle(), &w->image, 12, "/upload/a.png", "");
    // Destroys the window together with the image whose address the download was given.
    w.reset();
    // Serves the hand-over after the window is gone. Writing to the image now would touch freed
    // memory.
    WaitForWorkers();
    EXPECT_EQ(boxes->Count(), 0u);
}

// The picture arrived, but the window is destroyed before the UI thread takes it.
TEST_F(ImageCacheTest, AnOwnerDestroyedBeforeTheHandOverIsNotTouched) {
    auto w = std::make_unique<PictureWindow>();
    // Takes a complete address and a cache name, whereas a profile photo is given as a path below
    // the profile root.
    LoadCachedImage(w->GetTargetHandle(), &w->image, server->Base() + "/profile/upload/a.png", "chat1.png");
    // Let the worker finish without serving the UI thread: the hand-over waits in the queue.
    for (int i = 0; i < 1000 && Workers().RunningCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Workers().RunningCount(), 0u);
    // The file is written by the worker, so it is in the cache even though nobody has taken the
    // picture yet.
    EXPECT_TRUE(IsFile(CachedImagePath("chat1.png")));
    w.reset();
    dispatcher->RunFor(20);  // the queued hand-over finds no window
}

TEST_F(ImageCacheTest, HostileChatPictureNamesStayInsideTheCache) {
    PictureWindow w;
    const std::string url = server->Base() + "/profile/upload/a.png";
    LoadCachedImage(w.GetTargetHandle(), &w.image, url, "../../../evil.png");
    ASSERT_TRUE(dispatcher->RunUntil([&] { return !w.notices.empty(); }, 10000));
    EXPECT_EQ(PathParent(w.notices[0].path), ImageCacheDir());
    EXPECT_TRUE(IsFile(w.notices[0].path));
    // Looks where the name would lead if its parent steps were followed.
    EXPECT_FALSE(IsFile(PathJoin(PathParent(UserCacheDir()), "evil.png")));
    EXPECT_FALSE(IsFile(home.Join("evil.png")));
    // The second time it comes from the cache.
    int requests = server->Requests();
    LoadCachedImage(w.GetTargetHandle(), &w.image, url, "../../../evil.png");
    // The notice from the cache comes during the call, so no dispatcher run is needed, and the
    // request count stays the same.
    EXPECT_EQ(w.notices.size(), 2u);
    EXPECT_EQ(server->Requests(), requests);
}

TEST_F(ImageCacheTest, TheServerRefusesPathsOutsideItsFolder) {
    // The file really exists next to the profile folder, so a refusal is not just a missing file.
    ASSERT_TRUE(WriteFileAtomic(home.Join("srv/secret.txt"), "secret"));
    httplib::Client cli(server->Base());
    for (const char* p : {"/profile/../secret.txt", "/profile/%2e%2e/secret.txt", "/profile/upload/..%2f..%2fsecret.txt",
                          "/profile/slow/1/../secret.txt"}) {
        auto res = cli.Get(p);
        // No answer at all is accepted as well as an error reply; only the content must not come
        // back.
        if (res) {
            EXPECT_NE(res->body, "secret") << p;
        }
    }
    // A normal path must still work, or a server that refuses everything would pass.
    auto ok = cli.Get("/profile/upload/a.png");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, Png(3, 2));
}

TEST(ImageTest, FormatsAreRecognisedAndGarbageIsNot) {
    CImage img;
    EXPECT_TRUE(img.LoadFromMemory(Png(3, 2)));
    EXPECT_EQ(img.Format(), ImageFormat::Png);
    EXPECT_TRUE(img.LoadFromMemory(Bmp()));
    EXPECT_EQ(img.GetWidth(), 4);
    // A short first segment is followed by the frame header, which holds the height before the
    // width: 00 0A is 10 and 00 14 is 20. The length is given because of the zero bytes.
    const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x00\x0A\x00\x14\x03", 18);
    EXPECT_TRUE(img.LoadFromMemory(jpeg + std::string(16, '\0')));
    EXPECT_EQ(img.Format(), ImageFormat::Jpeg);
    EXPECT_EQ(img.GetWidth(), 20);
    EXPECT_EQ(img.GetHeight(), 10);
    // Nothing at all, signatures without a size behind them, a width of zero and plain text. The
    // holder still has a picture from before, so IsNull also proves that a failed load empties it.
    for (const std::string& bad : {std::string(), std::string("GIF89a"), std::string("\xFF\xD8\xFF", 3),
                                   Png(0, 5), std::string("BM") + std::string(10, '\0'), std::string(100, 'x')}) {
        EXPECT_FALSE(img.LoadFromMemory(bad));
        EXPECT_TRUE(img.IsNull());
    }
    EXPECT_FALSE(img.Load("/nonexistent/file.png"));
}

TEST(ImageTest, TheBuiltInAnimationLoads) {
    CImage img;
    ASSERT_TRUE(LoadGifResource(img));
    EXPECT_EQ(img.Format(), ImageFormat::Gif);
    EXPECT_EQ(img.GetWidth(), 16);
    EXPECT_EQ(img.GetHeight(), 16);
    // A GIF file ends with a semicolon, so the resource is there to its last byte.
    EXPECT_EQ(img.Bytes().back(), ';');
}

TEST(ImageTest, TheInstalledDecoderDecides) {
    int calls = 0;
    SetImageDecoder([&](const std::string& bytes) -> std::shared_ptr<const void> {
        ++calls;
        // The limit lies between the two test pictures: the BMP has 54 bytes and passes, the PNG
        // has 29 and does not.
        if (bytes.size() < 30) return nullptr;
        return std::make_shared<int>(42);
    });
    CImage img;
    EXPECT_TRUE(img.LoadFromMemory(Bmp()));
    ASSERT_TRUE(img.Native());
    // Native gives back the very object the decoder made, here the number 42.
    EXPECT_EQ(*static_cast<const int*>(img.Native().get()), 42);
    EXPECT_FALSE(img.LoadFromMemory(Png(3, 2)));  // 29 bytes: the decoder refuses
    EXPECT_FALSE(img.LoadFromMemory("garbage"));   // not even offered
    // The BMP and the PNG were offered. The text was turned away by its format before the decoder
    // was asked.
    EXPECT_EQ(calls, 2);
    // The decoder is set for the whole process and refers to the local counter, so it must be
    // removed before this test returns.
    SetImageDecoder(nullptr);
}

}  // namespace
}  // namespace orvi
