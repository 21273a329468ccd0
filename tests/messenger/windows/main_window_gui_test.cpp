// The main window on the real page under Xvfb, signed in against the development server
// by the real sign-in controller: the filled page, live notices, hiding and showing, and
// its destruction.

#include <gtest/gtest.h>
#include <json/json.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <memory>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/registry_access.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/windows/orvi_dlg.h"
#include "messenger/windows/web_browser.h"
#include "messenger/windows/window_registry.h"
#include "platform/message_box.h"
#include "platform/window_link.h"
#include "platform/worker.h"
#include "tests/messenger/windows/signed_in_rig.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

#include <httplib.h>

namespace orvi::test {
namespace {

int PostTo(const std::string& webBase, const std::string& pathAndQuery) {
    httplib::Client client(webBase);
    client.set_connection_timeout(5);
    auto res = client.Post(pathAndQuery.c_str());
    return res ? res->status : 0;
}

// What the page shows, as <test output>/<name>.png.
bool SaveWindowShot(COrviDlg* w, const std::string& name) {
    // A new size makes the view lay out and paint what the page now holds.
    w->SetSize(w->GetSize() + wxSize(0, 1));
    return SaveViewScreenshot(w->Browser().GetView(), name);
}

TEST(MainWindowGui, SignsInToAFilledPageThatFollowsTheServer) {
    SignedInRig rig;
    ASSERT_TRUE(rig.server.Ok());
    DevServerProcess& server = rig.server;
    auto boxes = rig.boxes;
    COrviAppCore* app = rig.app.get();
    CStandInWindows& windows = *rig.windows;
    CMainDlg* controller = rig.controller;
    std::vector<std::string> popups;
    windows.SetMessagePopup([&](const std::string& text, int sender, int, std::int64_t room) {
        popups.push_back(text + "|" + std::to_string(sender) + "|" + std::to_string(room));
    });
    ASSERT_TRUE(controller->Open());

    // The main window appears with every buddy and room of the stores on its page.
    ASSERT_TRUE(PumpUntil([&] { return windows.MainWindow() && !windows.MainWindow()->Logic().StartPending(); }, 30000));
    COrviDlg* main = windows.MainWindow();
    IPageBridge& page = main->Browser().Bridge();
    int buddies = 0;
    app->buddies.Buddies().ForEach([&](const std::shared_ptr<CBuddyObj>& b) {
        if (b->flag && app->org.FindUser(b->key)) ++buddies;
    });
    ASSERT_GT(buddies, 0);
    EXPECT_TRUE(PumpUntil([&] { return PageJsonInt(page, "document.querySelectorAll('#friendList > *').length") == buddies; }, 10000));
    EXPECT_EQ(PageJsonInt(page, "document.querySelectorAll('#roomList [id^=ro_]').length"), app->rooms.GetCount());
    EXPECT_GT(PageJsonInt(page, "document.querySelectorAll('#orgTree a').length"), 3);
    EXPECT_TRUE(FindLinkWindow(kMainWindowClass, kMainWindowTitle));
    EXPECT_TRUE(main->IsShown());

    // A buddy's presence notice changes its icon.
    int buddy = 0;
    app->buddies.Buddies().ForEach([&](const std::shared_ptr<CBuddyObj>& b) {
        if (!buddy && b->flag) buddy = b->key;
    });
    const std::string icon = "document.querySelector('#fr_" + std::to_string(buddy) + " ul.state li').className";
    const std::string before = PageJsonText(page, icon);
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/presence?user=" + std::to_string(buddy) + "&status=A"), 200);
    EXPECT_TRUE(PumpUntil([&] { return PageJsonText(page, icon) != before && !PageJsonText(page, icon).empty(); }, 10000))
        << before;

    // A new message in a room without a window raises the room's badge and the total.
    std::int64_t roomId = 0;
    int writer = 0;
    app->rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) {
        if (roomId) return;
        const CNvUIntArray ids = r->GetMemberIds(true);
        for (unsigned m : ids)
            if (int(m) != app->account.UserSeq()) {
                roomId = r->GetRoomId();
                writer = int(m);
                break;
            }
    });
    ASSERT_GT(roomId, 0);
    const std::string badge = "(function(){var b=document.querySelector('#ro_" + std::to_string(roomId) +
                              " .in1');return b?b.textContent:'';})()";
    const std::string total = "(function(){var b=document.querySelector('#tabRO .in1');return b?b.textContent:'';})()";
    const int unread = app->rooms.FindRoom(roomId)->GetUnreadCount();
    ASSERT_EQ(PostTo(server.WebBase(), "/_test/demo/chat?room=" + std::to_string(roomId) +
                                           "&user=" + std::to_string(writer) + "&text=hello"),
              200)
        << roomId << " " << writer;
    EXPECT_TRUE(PumpUntil([&] { return PageJsonText(page, badge) == std::to_string(unread + 1); }, 10000))
        << PageJsonText(page, badge);
    EXPECT_FALSE(PageJsonText(page, total).empty());
    EXPECT_EQ(popups, std::vector<std::string>{"hello|" + std::to_string(writer) + "|" + std::to_string(roomId)});
    EXPECT_EQ(PageJsonText(page, "document.getElementById('loadingdiv').style.display"), "none");
    EXPECT_TRUE(SaveWindowShot(main, "main_window"));

    // X hides the window; the tray's open shows it again.
    main->Logic().OnCommand(ID_MAIN_CLOSE);
    EXPECT_FALSE(main->IsShown());
    controller->OnOpen();
    EXPECT_TRUE(main->IsShown());

    // Destruction with three chat windows open closes them all, saves the rectangle once
    // and gives up the window's name.
    std::vector<std::uint32_t> chatSerials;
    app->rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) {
        if (chatSerials.size() >= 3) return;
        if (IChatWindow* chat = main->Logic().CreateRoomR(std::to_string(r->GetRoomId())))
            chatSerials.push_back(chat->Serial());
    });
    ASSERT_EQ(chatSerials.size(), 3u);
    EXPECT_EQ(main->Logic().ChatWindows().size(), 3u);
    for (std::uint32_t serial : chatSerials) EXPECT_TRUE(FindLiveWindow(serial).IsWindow());
    PumpFor(200);
    main->DestroyMainWindow();
    windows.DestroyMainWindow();
    EXPECT_EQ(main->RectSaves(), 1);
    EXPECT_TRUE(main->Logic().ChatWindows().empty());
    PumpFor(100);
    for (std::uint32_t serial : chatSerials) EXPECT_FALSE(FindLiveWindow(serial).IsWindow());
    EXPECT_FALSE(FindLinkWindow(kMainWindowClass, kMainWindowTitle));
    EXPECT_GT(ReadRegDword(kRegMainRect, "rect_right", -1), 0);
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{});
}

// A box a page command shows runs its own loop, in which the window may be ended (the
// program's exit, a logout): the frame stays until the command's handler has returned.
class EndingBoxes : public MessageBoxes {
public:
    std::function<void()> whileShown;
    int shown = 0;
    int Show(const MessageBoxRequest&) override {
        ++shown;
        if (whileShown) whileShown();
        return IDOK;
    }
};

TEST(MainWindowGui, AWindowEndedUnderItsPageCommandGoesWhenTheCommandHasReturned) {
    SignedInRig r;
    ASSERT_TRUE(r.Start());
    wxWeakRef<COrviDlg> main(r.windows->MainWindow());
    IPageBridge& page = main->Browser().Bridge();
    auto boxes = std::make_shared<EndingBoxes>();
    bool keptDuringTheCommand = false;
    boxes->whileShown = [&] {
        r.windows->DestroyMainWindow();
        wxTheApp->ProcessIdle();  // idle time: a frame whose deletion was due goes here
        keptDuringTheCommand = main.get() != nullptr;
    };
    SetMessageBoxes(boxes);
    // No buddy chosen: the command reads the selection from the page, then shows its box.
    // (Queued calls: a synchronous read of the page that goes would never come back.)
    page.SetPageAppValues({});
    page.CallPageScript("SetSelectOKWithAppValue", "BUDDY");
    EXPECT_TRUE(PumpUntil([&] { return boxes->shown == 1; }, 10000));
    EXPECT_TRUE(keptDuringTheCommand);
    EXPECT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return !main;
    }, 10000)) << "and it goes afterwards";
    SetMessageBoxes(r.boxes);
}

}  // namespace
}  // namespace orvi::test
