/*
 * Checks two small things: where a new CVersionInfo gets its server address from, and that the
 * timed message box functions hand back the answer of the installed box provider. Both depend on
 * settings shared by the whole process, which the tests put back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/message_box.h"
#include "shared/version_info.h"

namespace orvi {
namespace {

TEST(CVersionInfo, FreshRecords) {
    CVersionInfo softphone;
    for (const std::string* s : {&softphone.ProtocolCD, &softphone.AppVer, &softphone.InstallURL, &softphone.ServerIP,
                                 &softphone.UploadURL, &softphone.DownloadURL, &softphone.ProfileRoot})
        EXPECT_TRUE(s->empty());

    ::unsetenv("ORVI_DEFAULT_SERVER");
    CVersionInfo messenger(true);
    EXPECT_EQ(messenger.ServerIP, "127.0.0.1");
    EXPECT_TRUE(messenger.AppVer.empty());
    EXPECT_TRUE(messenger.ProfileRoot.empty());

    ::setenv("ORVI_DEFAULT_SERVER", "10.1.2.3", 1);
    EXPECT_EQ(CVersionInfo(true).ServerIP, "10.1.2.3");
    SetDefaultServerAddress("msg.example.org");
    EXPECT_EQ(CVersionInfo(true).ServerIP, "msg.example.org");
    SetDefaultServerAddress("");
    ::unsetenv("ORVI_DEFAULT_SERVER");
}

TEST(MessageBoxTimeout, ReturnsWhatTheBoxAnswers) {
    auto boxes = std::make_shared<MessageBoxRecorder>();
    SetMessageBoxes(boxes);
    // The answer is set before the call, because the recorder replies at once instead of waiting
    // for a user.
    boxes->Answer(IDTIMEOUT);
    EXPECT_EQ(MessageBoxTimeoutW(WindowHandle(), "경고", "ORVIVoice", MB_OK | MB_ICONWARNING, 0, 1000), IDTIMEOUT);
    boxes->Answer(IDNO);
    EXPECT_EQ(MessageBoxTimeoutA(WindowHandle(), "a", "b", MB_YESNO, 0x412, 500), IDNO);
    auto shown = boxes->Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "경고");
    EXPECT_EQ(shown[0].timeoutMs, 1000u);
    EXPECT_EQ(shown[0].style, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(shown[1].timeoutMs, 500u);

    // No box can be shown: 0.
    struct NoBoxes : MessageBoxes {
        int Show(const MessageBoxRequest&) override { return 0; }
    };
    // Replaces the recorder, whose entries were already copied into shown.
    SetMessageBoxes(std::make_shared<NoBoxes>());
    EXPECT_EQ(MessageBoxTimeoutW(WindowHandle(), "x", "y", MB_OK, 0, 10), 0);
    SetMessageBoxes(nullptr);
}

}  // namespace
}  // namespace orvi
