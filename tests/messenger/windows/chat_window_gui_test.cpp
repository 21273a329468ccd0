// The chat window on the real chat page under Xvfb, opened by the real main window of a
// session signed in against the development server: the newest events, paging back, a
// sent message coming back as an event, the demo buddy's answer, the receive-only room.

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>
#include <wx/dnd.h>
#include <wx/image.h>

#include <cstdlib>
#include <memory>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/registry_access.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/ui/img_dlg.h"
#include "messenger/windows/chat_dlg.h"
#include "messenger/windows/chat_transfers.h"
#include "messenger/windows/orvi_dlg.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/worker.h"
#include "tests/messenger/windows/signed_in_rig.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {
namespace {

TEST(ChatWindowGui, ShowsPagesBackSendsAndRefusesInReceiveOnlyRooms) {
    SignedInRig rig;
    ASSERT_TRUE(rig.Start());

    // The long room: the newest 50 events, then 50 older ones above them.
    const std::int64_t history = rig.RoomTitled("프로젝트 일지");
    ASSERT_GT(history, 0);
    CChatDlg* chat = rig.Open(history);
    ASSERT_TRUE(chat);
    IPageBridge& page = chat->Browser().Bridge();
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kRows) == 50; }, 20000)) << PageJsonInt(page, kRows);
    EXPECT_EQ(PageJsonText(page, kLastText), "일지 320: 검토 부탁드립니다.");
    EXPECT_EQ(PageJsonText(page, "document.getElementById('moreChatDiv').style.display"), "");
    const int newestMin = chat->Logic().MinSeq();
    EXPECT_EQ(PageJsonInt(page, "(moreEvent(), 0)"), 0);
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kRows) == 100; }, 20000)) << PageJsonInt(page, kRows);
    EXPECT_LT(chat->Logic().MinSeq(), newestMin);
    EXPECT_EQ(PageJsonText(page, kLastText), "일지 320: 검토 부탁드립니다.");
    EXPECT_EQ(chat->Title(), "프로젝트 일지");

    // A sent text comes back from the server as the newest event; the input empties.
    chat->Input()->SetValue(wxString::FromUTF8("<b>배포</b> 완료했습니다"));
    chat->OnSend();
    EXPECT_TRUE(chat->Input()->GetValue().empty());
    EXPECT_TRUE(PumpUntil([&] { return PageJsonText(page, kLastText) == "<b>배포</b> 완료했습니다"; }, 10000))
        << PageJsonText(page, kLastText);
    // The new event's scroll to the bottom comes once the burst is in.
    EXPECT_TRUE(PumpUntil([&] {
        return PageJsonInt(page, "(function(){var a=document.getElementById('autoHeight');"
                                 "return a.scrollHeight-a.scrollTop-a.clientHeight<=2?1:0;})()") == 1;
    }, 10000));
    EXPECT_EQ(PageJsonInt(page, kRows), 101);
    chat->SetSize(chat->GetSize() + wxSize(0, 1));
    EXPECT_TRUE(SaveViewScreenshot(chat->Browser().GetView(), "chat_window"));

    // The demo buddy answers in the one-to-one room.
    const std::int64_t buddyRoom = rig.BuddyRoom();
    ASSERT_GT(buddyRoom, 0);
    CChatDlg* buddy = rig.Open(buddyRoom);
    ASSERT_TRUE(buddy);
    IPageBridge& buddyPage = buddy->Browser().Bridge();
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(buddyPage, kRows) >= 2; }, 20000));
    const int before = PageJsonInt(buddyPage, kRows);
    buddy->Input()->SetValue(wxString::FromUTF8("안녕하세요"));
    buddy->OnSend();
    EXPECT_TRUE(PumpUntil([&] { return PageJsonInt(buddyPage, kRows) == before + 2; }, 10000));
    EXPECT_EQ(PageJsonText(buddyPage, kLastText), "\"안녕하세요\" 잘 받았어요.");

    // The receive-only room: the input is disabled with its text; nothing to send with.
    const std::int64_t notice = rig.RoomTitled("전사 공지");
    ASSERT_GT(notice, 0);
    CChatDlg* ro = rig.Open(notice);
    ASSERT_TRUE(ro);
    EXPECT_TRUE(ro->ReceiveOnly());
    EXPECT_FALSE(ro->Input()->IsEnabled());
    EXPECT_EQ(ro->Input()->GetValue().utf8_string(), "현재 대화방은 수신 전용으로 메시지 발신이 되지 않습니다");
    EXPECT_FALSE(ro->FindWindow(IDC_CHAT_SEND)->IsShown());
    EXPECT_TRUE(PumpUntil([&] { return PageJsonInt(ro->Browser().Bridge(), kRows) == 1; }, 20000));

    // Closing gives the shared rectangle; the main window's list lets the window go.
    const auto open = rig.windows->MainWindow()->Logic().ChatWindows().size();
    EXPECT_EQ(open, 3u);
    chat->Close(true);
    EXPECT_EQ(rig.windows->MainWindow()->Logic().ChatWindows().size(), 2u);
    EXPECT_GT(ReadRegDword(kRegChatRect, "rect_right", -1), 0);
    EXPECT_EQ(rig.boxes->Texts(), std::vector<std::string>{});
}

// The dialogs and the shell of the transfers: nothing modal, opens recorded.
struct RecordedDialogs : ITransferDialogs {
    bool PickFiles(void*, std::vector<std::string>*) override { return false; }
    bool PickFolder(void*, std::string*) override { return false; }
    int ShellOpen(const std::string& path) override {
        opened.push_back(path);
        return 42;
    }
    std::vector<std::string> opened;
};

TEST(ChatWindowGui, AFileDroppedOnTheWindowIsSentDownloadedAndOpened) {
    SignedInRig rig;
    RecordedDialogs dialogs;
    auto& services = rig.windows->ChatWindows().services;
    auto makeDefault = services.transfers;
    services.transfers = [&](CChatDlg& w) -> std::unique_ptr<IChatTransfers> {
        return std::make_unique<CChatTransfers>(w, w.Browser().Bridge(), dialogs, CChatTransfers::ForSession(w.App()));
    };
    ASSERT_TRUE(rig.Start());
    const std::int64_t buddyRoom = rig.BuddyRoom();
    ASSERT_GT(buddyRoom, 0);
    CChatDlg* chat = rig.Open(buddyRoom);
    ASSERT_TRUE(chat);
    IPageBridge& page = chat->Browser().Bridge();
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kRows) >= 1; }, 20000));
    const int before = PageJsonInt(page, kRows);

    // Dropped on the window: an upload row, then the own file event in its place.
    const std::string file = rig.home.Join("회의록.txt");
    ASSERT_TRUE(WriteFileAtomic(file, "안건: 배포 일정\n"));
    auto* target = dynamic_cast<wxFileDropTarget*>(chat->GetDropTarget());
    ASSERT_TRUE(target);
    wxArrayString names;
    names.Add(wxString::FromUTF8(file));
    target->OnDropFiles(0, 0, names);
    constexpr const char* kUploadRows = "document.querySelectorAll('#eventList li[id^=file_]').length";
    constexpr const char* kLastFile =
        "(function(){var r=document.querySelectorAll('#eventList li[id^=ev_]');if(!r.length)return '';"
        "var d=r[r.length-1].querySelector('[data-mode=attachment]');return d?d.getAttribute('data-name'):'';})()";
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kRows) == before + 1 && PageJsonInt(page, kUploadRows) == 0; },
                          20000))
        << PageJsonInt(page, kRows) << " " << PageJsonInt(page, kUploadRows);
    EXPECT_EQ(PageJsonText(page, kLastFile), "회의록.txt");

    // Its download button: the file lands in the download folder and the row offers it open.
    EXPECT_EQ(PageJsonInt(page, "(function(){var r=document.querySelectorAll('#eventList li[id^=ev_]');"
                                "r[r.length-1].querySelector('[data-mode=attachment]').click();return 0;})()"),
              0);
    const std::string got = PathJoin(rig.app->options.DownloadFolder(), "회의록.txt");
    ASSERT_TRUE(PumpUntil([&] { return chat->Transfers() && access(got.c_str(), F_OK) == 0 &&
                                       static_cast<CChatTransfers*>(chat->Transfers())->RunningCount() == 0; },
                          20000));
    std::string data;
    ASSERT_TRUE(ReadFile(got, data));
    EXPECT_EQ(data, "안건: 배포 일정\n");
    constexpr const char* kOpenShown =
        "(function(){var r=document.querySelectorAll('#eventList li[id^=ev_]');var b=r[r.length-1]"
        ".querySelector('[onclick^=openFile]');return b&&b.style.display!=='none'?1:0;})()";
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kOpenShown) == 1; }, 10000));
    EXPECT_EQ(PageJsonInt(page, "(function(){var r=document.querySelectorAll('#eventList li[id^=ev_]');"
                                "r[r.length-1].querySelector('[onclick^=openFile]').click();return 0;})()"),
              0);
    ASSERT_TRUE(PumpUntil([&] { return !dialogs.opened.empty(); }, 10000));
    EXPECT_EQ(dialogs.opened, std::vector<std::string>{got});
    chat->SetSize(chat->GetSize() + wxSize(0, 1));
    EXPECT_TRUE(SaveViewScreenshot(chat->Browser().GetView(), "chat_file_sent_and_downloaded"));

    // A picture comes back as a thumbnail whose click opens the preview over the window.
    const std::string picture = rig.home.Join("사진.png");
    wxImage image(40, 30);
    image.SetRGB(wxRect(0, 0, 40, 30), 30, 120, 200);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(picture), wxBITMAP_TYPE_PNG));
    wxArrayString pictures;
    pictures.Add(wxString::FromUTF8(picture));
    target->OnDropFiles(0, 0, pictures);
    constexpr const char* kThumbs = "document.querySelectorAll('#eventList img.thumbImg').length";
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kThumbs) == 1; }, 20000));
    auto previews = [] {
        int n = 0;
        for (wxWindow* w : wxTopLevelWindows) n += dynamic_cast<CImgDlg*>(w) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(PageJsonInt(page, "(document.querySelector('#eventList img.thumbImg').click(), 0)"), 0);
    EXPECT_TRUE(PumpUntil([&] { return previews() == 1; }, 10000));
    EXPECT_EQ(rig.boxes->Texts(), std::vector<std::string>{});
    services.transfers = makeDefault;
}

}  // namespace
}  // namespace orvi::test
