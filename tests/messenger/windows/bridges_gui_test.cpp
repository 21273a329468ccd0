// The main window's bridges under Xvfb, signed in against the development server: the
// softphone started beside the window gets the identity, a server call event opens a call
// pop-up and reaches the softphone while the ring plays on, another user's one-to-one
// collaboration request is answered Yes and its join starts the collaboration program, and
// the built softphone started by the window logs the identity it got.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/windows/orvi_dlg.h"
#include "platform/paths.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "platform/window_link.h"
#include "platform/worker.h"
#include "tests/integration/signin_fixture.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/hex_text.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

#include <httplib.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

namespace orvi::test {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string GetFrom(const std::string& webBase, const std::string& path) {
    httplib::Client client(webBase);
    auto res = client.Get(path.c_str());
    return res && res->status == 200 ? res->body : "";
}

// The records the fake softphone got, as "kind/sub-kind/number".
std::vector<std::string> SoftphoneRecords(const std::string& file) {
    std::vector<std::string> out;
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("copy ", 0) != 0) continue;
        const std::string bytes = UnhexText(line.substr(line.rfind(' ') + 1));
        VOICE_LINK_DATA r;
        ClearVoiceRecord(r);
        std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        out.push_back(GetVoiceField(r.sVal0) + "/" + GetVoiceField(r.sVal1) + "/" + GetVoiceField(r.sVal2));
    }
    return out;
}

bool Has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// The softphone's log of today, as text.
std::string SoftphoneLog() {
    char date[16];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(date, sizeof date, "%Y%m%d", &tm);
    const std::string b = ReadText(PathJoin(UserStateDir(), std::string("Log/ORVIShare") + date + ".log"));
    std::u16string s;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        s += static_cast<char16_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
    return Utf16ToUtf8(s);
}

TEST(BridgesGui, SoftphoneCallsAndCollaborationAgainstTheServer) {
    DevServerProcess server;
    ASSERT_TRUE(server.Ok());
    TempHome home;
    setenv("ORVI_WEB_BASE", server.WebBase().c_str(), 1);
    setenv("ORVI_MESSAGING_PORT", std::to_string(server.MsgPort()).c_str(), 1);
    auto boxes = PageBoxes();
    boxes->Clear();
    // Every entry of the built program folder the messenger reads, beside the fakes.
    const std::string dist = ORVI_DIST_DIR;
    const std::string prog = home.Join("prog");
    ASSERT_TRUE(MakeDirs(prog));
    for (const auto& e : std::filesystem::directory_iterator(dist)) {
        const std::string name = e.path().filename().string();
        if (name != kSoftphoneFolder) ASSERT_EQ(symlink(e.path().c_str(), PathJoin(prog, name).c_str()), 0);
    }
    const std::string phoneDir = PathJoin(prog, kSoftphoneFolder);
    ASSERT_TRUE(MakeDirs(phoneDir));
    ASSERT_EQ(symlink(ORVI_FAKE_SOFTPHONE, PathJoin(phoneDir, kSoftphoneProgram).c_str()), 0);
    ASSERT_TRUE(MakeDirs(PathJoin(prog, "ORVIShare")));
    ASSERT_EQ(symlink(ORVI_FAKE_ORVISHARE, PathJoin(prog, "ORVIShare/ORVIShare").c_str()), 0);
    setenv("ORVI_PROGRAM_DIR", prog.c_str(), 1);
    const std::string phoneRecord = home.Join("softphone.txt"), shareRecord = home.Join("share.txt");
    setenv("ORVI_FAKE_SOFTPHONE_RECORD", phoneRecord.c_str(), 1);
    setenv("ORVI_FAKE_SOFTPHONE_START_MS", "200", 1);
    setenv("ORVI_FAKE_SHARE_RECORD", shareRecord.c_str(), 1);
    auto sound = std::make_shared<RecordingSoundPlayer>();
    SetSoundPlayer(sound);

    auto app = std::make_unique<COrviAppCore>();
    app->account.SetCredentials("VARTO", "demo", "demo1234");
    app->options.SetAutoLogin(1);
    app->InitCore();
    CStandInWindows windows(*app);
    auto* controller = new CMainDlg(*app, windows, [] {});
    ASSERT_TRUE(controller->Open());
    ASSERT_TRUE(PumpUntil([&] { return windows.MainWindow() && !windows.MainWindow()->Logic().StartPending(); }, 30000));
    COrviDlg* main = windows.MainWindow();
    const int own = app->account.UserSeq();

    // The window started the softphone; its start record got the identity, then the move.
    ASSERT_TRUE(PumpUntil([&] { return !SoftphoneRecords(phoneRecord).empty(); }, 15000)) << ReadText(phoneRecord);
    EXPECT_EQ(SoftphoneRecords(phoneRecord)[0], "S/" + std::to_string(own) + "/" + app->account.Token());
    EXPECT_EQ(ReadText(phoneRecord).rfind("argv 0 \n", 0), 0u) << ReadText(phoneRecord);
    EXPECT_TRUE(PumpUntil([&] { return ReadText(phoneRecord).find("\nmove ") != std::string::npos; }, 10000));

    // The server's ring: a pop-up, the record at the softphone, the ring still playing.
    const std::string caller = "2\b이서연\b\b대리\b\b\b\b\b\b\b개발팀";
    httplib::Client web(server.WebBase());
    auto res = web.Post(("/_test/voice/event?user=" + std::to_string(own) + "&kind=R&line=7002&seq=2&other=" +
                         std::to_string(own) + "&phone=7002&caller=" + httplib::detail::encode_query_param(caller))
                            .c_str());
    ASSERT_TRUE(res && res->body == "1");
    ASSERT_TRUE(PumpUntil([&] { return main->RingPopups().GetCount() == 1; }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return Has(SoftphoneRecords(phoneRecord), "R//7002"); }, 10000));
    CRingingDlg* popup = main->RingPopups().At(0);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Key(), "S2");
    EXPECT_EQ(popup->NameLine(), "이서연 대리");
    EXPECT_TRUE(sound->Playing());
    ASSERT_EQ(sound->Started().size(), 1u);
    EXPECT_EQ(sound->Started()[0], SoundResourcePath(kSoundAlert));
    if (PumpUntil([&] { return popup->IsShownOnScreen(); }, 3000)) {
        PumpFor(300);
        const wxSize size = popup->GetClientSize();
        wxBitmap shot(size.x, size.y);
        {
            wxClientDC from(popup);
            wxMemoryDC to(shot);
            to.Blit(0, 0, size.x, size.y, &from, 0, 0);
        }
        EXPECT_TRUE(shot.ConvertToImage().SaveFile(PathJoin(TestOutputDir(), "bridge_ring_popup.png"), wxBITMAP_TYPE_PNG));
    }
    // The softphone's answer closes it.
    VOICE_LINK_DATA accept = MakeVoiceRecord(kVoiceLinkFromSoftphone, "A");
    SetVoiceField(accept.sVal2, "7002");
    ASSERT_TRUE(SendVoiceLinkRecord(kMessengerWindowClass, kMessengerWindowTitle, accept));
    ASSERT_TRUE(PumpUntil([&] { return main->RingPopups().At(0) == nullptr; }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return GetFrom(server.WebBase(), "/_test/voice/log").find(" 50/11 A||7002|") !=
                                       std::string::npos; }, 5000));

    // 이서연 asks for a collaboration in room 88; the window asks, Yes goes back to her.
    RawClient other(server.MsgPort());
    ASSERT_TRUE(other.Login("seoyeon", "demo1234"));
    auto share = [&](const char* word) {
        CNvPacket p(CMD_SERVICE, SUB_SERVICE_SHARE);
        for (const char* s : {"88", "S", word, "2\b이서연\bp2.jpg\b대리"}) p.AddString(s);
        p.AddInt(own);
        return other.Send(p, true);
    };
    boxes->Answer(IDYES);
    ASSERT_TRUE(share("Q"));
    const std::string answered = "1 92/5>2 88|S|Q|Y|2";
    ASSERT_TRUE(PumpUntil([&] { return GetFrom(server.WebBase(), "/_test/voice/log").find(answered) !=
                                       std::string::npos; }, 10000))
        << GetFrom(server.WebBase(), "/_test/voice/log");
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"이서연 대리(님)으로 부터 협업 요청이 왔습니다\n협업툴을 실행하시겠습니까?"});
    EXPECT_TRUE(ReadText(shareRecord).empty());
    ASSERT_TRUE(share("E"));
    ASSERT_TRUE(PumpUntil([&] { return !ReadText(shareRecord).empty(); }, 10000));
    EXPECT_EQ(ReadText(shareRecord), "5 88|김민준|과장|2|" + std::to_string(main->Serial()) + "\n");

    // The built softphone, started by the window, logs the identity it got.
    PostLinkClose(kSoftphoneWindowClass, kSoftphoneWindowTitle);
    ASSERT_TRUE(PumpUntil([&] { return !FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle); }, 10000));
    unlink(PathJoin(phoneDir, kSoftphoneProgram).c_str());
    rmdir(phoneDir.c_str());
    ASSERT_EQ(symlink(PathJoin(dist, kSoftphoneFolder).c_str(), phoneDir.c_str()), 0);
    EXPECT_TRUE(main->Softphone().StartSoftphoneResult());
    ASSERT_TRUE(PumpUntil([&] { return SoftphoneLog().find("****") != std::string::npos; }, 30000)) << SoftphoneLog();
    EXPECT_NE(SoftphoneLog().find(std::to_string(own)), std::string::npos);

    // The window's end posts the softphone its close; the softphone this test had started is
    // ended by its id should it still be busy with its own pages.
    LinkWindow phone;
    ASSERT_TRUE(FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle, &phone));
    main->DestroyMainWindow();
    windows.DestroyMainWindow();
    if (!PumpUntil([&] { return !FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle); }, 5000)) {
        ::kill(phone.pid, SIGKILL);
        PumpUntil([&] { return !FindLinkWindow(kSoftphoneWindowClass, kSoftphoneWindowTitle); }, 5000);
    }
    controller->Stop();
    controller->Destroy();
    PumpFor(50);
    app->Shutdown();
    Workers().StopAndJoinAll();
    Workers().Reopen();
    app.reset();
    SetSoundPlayer(nullptr);
    unsetenv("ORVI_PROGRAM_DIR");
    unsetenv("ORVI_WEB_BASE");
    unsetenv("ORVI_MESSAGING_PORT");
}

}  // namespace
}  // namespace orvi::test
