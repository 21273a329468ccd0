// The room menu, the sticker panel and the font of a real chat window signed in against
// the development server: a sticker sent to the demo buddy and answered, the favourite
// first in the history tab, keep on top, rename, invite from a one-to-one room, leave.

#include <gtest/gtest.h>

#include "messenger/windows/chat_extras.h"
#include "messenger/windows/room_title_dlg.h"
#include "messenger/windows/user_picker_iface.h"
#include "platform/winmsg.h"
#include "tests/messenger/windows/signed_in_rig.h"

namespace orvi::test {
namespace {

struct FakePicker : IUserPicker {
    int RunUserPicker(const WindowHandle&, const std::string&, std::string* seqs) override {
        initial = *seqs;
        *seqs = answer;
        return IDOK;
    }
    std::string answer, initial;
};

// Presses the window's menu button (the frame's own handler runs).
void PressMenu(CChatDlg& chat) {
    wxWindow* button = chat.FindWindow(IDC_CHAT_MENU);
    ASSERT_TRUE(button);
    wxCommandEvent press(wxEVT_BUTTON, IDC_CHAT_MENU);
    press.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(press);
}

TEST(ChatExtrasGui, StickerToTheDemoBuddyAndTheRoomMenu) {
    SignedInRig rig;
    ASSERT_TRUE(rig.Start());
    CChatWindowExtras& extras = rig.windows->ChatExtras();

    const std::int64_t buddyRoom = rig.BuddyRoom();
    ASSERT_GT(buddyRoom, 0);
    CChatDlg* chat = rig.Open(buddyRoom);
    ASSERT_TRUE(chat);
    IPageBridge& page = chat->Browser().Bridge();

    // The panel of the installed set: the history tab and five groups.
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, "document.querySelectorAll('#stickerGroups li').length") == 6; },
                          20000));
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kRows) >= 2; }, 20000));

    // A sticker alone, chosen on the page: sent, answered, first among the favourites.
    EXPECT_EQ(PageJsonInt(page, "(ShowHideSticker(), SelectTab('STK2'), "
                                "document.querySelectorAll('#containerSTK2 img')[0].click(), 0)"),
              0);
    ASSERT_TRUE(PumpUntil([&] { return chat->Logic().StickerNumber() == "02_01"; }, 10000));
    const int before = PageJsonInt(page, kRows);
    chat->OnSend();
    ASSERT_TRUE(PumpUntil([&] { return PageJsonInt(page, kRows) == before + 2; }, 10000));
    EXPECT_EQ(PageJsonText(page, kLastText), "스티커 고마워요! 😊");
    EXPECT_EQ(PageJsonInt(page, "document.querySelectorAll('#eventList .stickerBox img').length") >= 1, true);
    EXPECT_EQ(PageJsonText(page, "document.getElementById('containerSTK0').children[0].id"), "favStk_02_01");
    ASSERT_FALSE(rig.app->stickers.favouriteIds.empty());
    EXPECT_EQ(rig.app->stickers.favouriteIds[0], "02_01");
    EXPECT_EQ(rig.app->stickers.favouriteNames[0], "고양이");
    chat->SetSize(chat->GetSize() + wxSize(0, 1));
    EXPECT_TRUE(SaveViewScreenshot(chat->Browser().GetView(), "chat_sticker_sent"));

    // The options' font reaches the page.
    rig.app->options.SetFontFace("Serif");
    rig.app->options.SetFontSize(16);
    chat->ApplyFont();
    EXPECT_TRUE(PumpUntil([&] { return PageJsonText(page, "document.body.style.fontSize") == "16px"; }, 5000));

    // The menu: leaving is offered in a room that exists; keep on top toggles.
    std::vector<ChatMenuItem> shown;
    int pick = ID_CHAT_TOPMOST;
    extras.chooseMenuItem = [&](const std::vector<ChatMenuItem>& items) {
        shown = items;
        return pick;
    };
    PressMenu(*chat);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_TRUE(shown[1].enabled);
    EXPECT_TRUE(chat->HasFlag(wxSTAY_ON_TOP));
    PressMenu(*chat);
    EXPECT_TRUE(shown[4].checked);
    EXPECT_FALSE(chat->HasFlag(wxSTAY_ON_TOP));

    // Rename: the dialog sends the title, the server's notice renames the window.
    pick = ID_CHAT_RENAME;
    extras.runModal = [](wxDialog& d) {
        auto& dlg = dynamic_cast<CRoomChngDlg&>(d);
        dlg.TitleEdit()->SetValue(wxString::FromUTF8("데모와 한마디"));
        dlg.Save();
        return static_cast<int>(wxID_OK);
    };
    PressMenu(*chat);
    EXPECT_TRUE(PumpUntil([&] { return chat->Title() == "데모와 한마디"; }, 10000)) << chat->Title();

    // Invite from the one-to-one room: a new group chat with the peer; this one stays.
    FakePicker picker;
    picker.answer = "3";
    extras.picker = &picker;
    pick = ID_CHAT_INVITE;
    rig.last = nullptr;
    PressMenu(*chat);
    ASSERT_TRUE(rig.last);
    EXPECT_NE(rig.last, chat);
    EXPECT_EQ(rig.last->RoomId(), 0);
    EXPECT_TRUE(rig.last->MemberIds().Contains(2) && rig.last->MemberIds().Contains(3));
    EXPECT_EQ(chat->RoomId(), buddyRoom);

    // Leave, confirmed: the window closes.
    const auto open = rig.windows->MainWindow()->Logic().ChatWindows().size();
    rig.boxes->Answer(IDYES);
    pick = ID_CHAT_LEAVE;
    PressMenu(*chat);
    EXPECT_TRUE(PumpUntil([&] { return rig.windows->MainWindow()->Logic().ChatWindows().size() == open - 1; }, 10000));
    EXPECT_EQ(rig.boxes->Texts(), std::vector<std::string>{"대화방을 나가시겠습니까?\n-퇴장하면 대화 내역이 사라집니다."});
    extras.picker = nullptr;
    extras.chooseMenuItem = {};
    extras.runModal = {};
}

}  // namespace
}  // namespace orvi::test
