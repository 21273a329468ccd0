#pragma once
// A session signed in against a development server of its own, with its main window and
// the chat windows it opens (the chat window tests).

#include <cstdlib>
#include <memory>
#include <string>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/main_dlg.h"
#include "messenger/standin_windows.h"
#include "messenger/windows/chat_dlg.h"
#include "messenger/windows/orvi_dlg.h"
#include "platform/message_box.h"
#include "platform/worker.h"
#include "tests/pages/page_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {

// Page reads: the event rows, and the text of the newest one.
inline constexpr const char* kRows = "document.querySelectorAll('#eventList li[id^=ev_]').length";
inline constexpr const char* kLastText =
    "(function(){var r=document.querySelectorAll('#eventList li[id^=ev_]');"
    "if(!r.length)return '';var m=r[r.length-1].querySelector('.content_msg');return m?m.textContent:'';})()";

// A signed-in session with its main window, against a development server of its own.
struct SignedInRig {
    SignedInRig() {
        setenv("ORVI_WEB_BASE", server.WebBase().c_str(), 1);
        setenv("ORVI_MESSAGING_PORT", std::to_string(server.MsgPort()).c_str(), 1);
        boxes = PageBoxes();
        boxes->Clear();
        app = std::make_unique<COrviAppCore>();
        app->account.SetCredentials("VARTO", "demo", "demo1234");
        app->options.SetAutoLogin(1);
        app->InitCore();
        windows = std::make_unique<CStandInWindows>(*app);
        windows->ChatWindows().onCreated = [this](CChatDlg& w) { last = &w; };
        controller = new CMainDlg(*app, *windows, [] {});
    }
    ~SignedInRig() {
        windows->DestroyMainWindow();
        controller->Stop();
        controller->Destroy();
        PumpFor(50);
        app->Shutdown();
        Workers().StopAndJoinAll();
        Workers().Reopen();
        windows.reset();
        app.reset();
        unsetenv("ORVI_WEB_BASE");
        unsetenv("ORVI_MESSAGING_PORT");
    }
    bool Start() {
        return server.Ok() && controller->Open() &&
               PumpUntil([&] { return windows->MainWindow() && !windows->MainWindow()->Logic().StartPending(); }, 30000);
    }
    std::int64_t RoomTitled(const std::string& title) {
        std::int64_t id = 0;
        app->rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) {
            if (r->GetStoredTitle() == title) id = r->GetRoomId();
        });
        return id;
    }
    // The one-to-one room with the demo buddy (user 2); 0 when there is none.
    std::int64_t BuddyRoom() {
        std::int64_t id = 0;
        app->rooms.Rooms().ForEach([&](const std::shared_ptr<CRoomObj>& r) {
            const CNvUIntArray ids = r->GetMemberIds(true);
            if (r->GetKind() == "S" && ids.GetSize() == 2 && (ids[0] == 2 || ids[1] == 2)) id = r->GetRoomId();
        });
        return id;
    }
    // Opens (or shows) the room's chat window; null when none came.
    CChatDlg* Open(std::int64_t roomId) {
        last = nullptr;
        windows->MainWindow()->Logic().CreateRoomR(std::to_string(roomId));
        return last;
    }

    DevServerProcess server;
    TempHome home;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<COrviAppCore> app;
    std::unique_ptr<CStandInWindows> windows;
    CMainDlg* controller = nullptr;
    CChatDlg* last = nullptr;
};

}  // namespace orvi::test
