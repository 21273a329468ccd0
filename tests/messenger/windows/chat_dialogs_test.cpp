// The chat font option dialog and the room title dialog as windows on a display of their
// own, with screenshots.
#include <gtest/gtest.h>

#include <cstdlib>

#include "messenger/core/protocol/packet.h"
#include "messenger/ui/ui_util.h"
#include "messenger/windows/chat_option_dlg.h"
#include "messenger/windows/room_title_dlg.h"
#include "platform/message_box.h"
#include "tests/messenger/ui/gui_util.h"

namespace orvi {
namespace {

using test::PumpFor;
using test::PumpUntil;

class ChatDialogs : public test::WindowTest {
protected:
    // Shows the window at the position it already has, so a place chosen by the dialog's
    // constructor is kept.
    void ShowNow(wxWindow* w) { ShowAt(w, w->GetPosition()); }
};

TEST(ChatOptionRules, SizeTextAndFaces) {
    // Leading blanks and a sign are accepted and reading stops at the first other character, so
    // "12px" gives 12. Text without a leading number gives 0, and a negative size is passed
    // through.
    const std::pair<const char*, int> sizes[] = {{"11", 11}, {" 14", 14}, {"12px", 12}, {"abc", 0},
                                                 {"", 0},     {"-3", -3}, {"+9", 9}};
    for (const auto& [text, size] : sizes) EXPECT_EQ(ParseChatOptionSize(text), size) << text;
    // Names that start with "@" and empty names are dropped, and the rest keep their order.
    EXPECT_EQ(ChatOptionFaces({"Sans", "@Gulim", "Serif", "", "나눔고딕"}),
              (std::vector<std::string>{"Sans", "Serif", "나눔고딕"}));
}

const std::vector<std::string> kFaces{"Sans", "@Vertical", "Serif", "나눔고딕"};

TEST_F(ChatDialogs, ChatOptionShowsTheCurrentFaceAndSize) {
    auto* dlg = Keep(new CChatOption(nullptr, "일이삼사오육칠팔구십일이삼사오육칠팔구십초과", 5000000000LL, "Serif", 14, kFaces));
    // The name has 22 characters and is cut to 20, which removes the final 초과. The room number
    // does not fit in 32 bits, so the next check would catch a narrowing.
    EXPECT_EQ(dlg->Title(), "일이삼사오육칠팔구십일이삼사오육칠팔구십");
    EXPECT_EQ(dlg->RoomId(), 5000000000LL);
    ASSERT_EQ(dlg->FaceBox()->GetCount(), 3u);  // the vertical face is left out
    EXPECT_EQ(ToU8(dlg->FaceBox()->GetString(2)), "나눔고딕");
    EXPECT_EQ(ToU8(dlg->FaceBox()->GetStringSelection()), "Serif");
    EXPECT_EQ(dlg->SizeBox()->GetCount(), 11u);
    EXPECT_EQ(dlg->SizeBox()->GetSelection(), 5);  // 14
    ShowNow(dlg);
    test::SaveScreenshot(test::GrabWindow(dlg), "chat_option.png");
    dlg->PictureEdit()->SetValue("/tmp/bg.png");
    // Confirm takes the values from the controls, so the picture typed just before it is included.
    dlg->Confirm();
    EXPECT_EQ(dlg->Face(), "Serif");
    EXPECT_EQ(dlg->Size(), 14);
    EXPECT_EQ(dlg->Picture(), "/tmp/bg.png");
}

TEST_F(ChatDialogs, ChatOptionOddSizesAndMissingFaces) {
    // A size the list lacks is typed text and comes back as it was.
    auto* odd = Keep(new CChatOption(nullptr, "방", 1, "Serif", 11, kFaces));
    // The list has no 11, so nothing is selected and the number stands in the box as text. Confirm
    // must read that text and not the selection.
    EXPECT_EQ(odd->SizeBox()->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(ToU8(odd->SizeBox()->GetValue()), "11");
    odd->Confirm();
    EXPECT_EQ(odd->Size(), 11);

    // A face that is not installed: no selection, an empty face; a typed non-number: 0.
    auto* missing = Keep(new CChatOption(nullptr, "방", 1, "없는글꼴", 12, kFaces));
    EXPECT_EQ(missing->FaceBox()->GetSelection(), wxNOT_FOUND);
    // Typed text goes through the same rule as "abc" above, hence the size 0.
    missing->SizeBox()->SetValue("크게");
    missing->Confirm();
    EXPECT_EQ(missing->Face(), "");
    EXPECT_EQ(missing->Size(), 0);

    // The installed faces: none of the vertical ones.
    auto* installed = Keep(new CChatOption(nullptr, "방", 1, "", 12));
    for (unsigned i = 0; i < installed->FaceBox()->GetCount(); ++i)
        EXPECT_NE(installed->FaceBox()->GetString(i)[0], '@');
}

struct Sent {
    std::vector<std::vector<std::string>> packets;
    // Reads each packet back from its frame bytes, so the tests see what would be sent. The
    // function keeps a pointer to this object, which must outlive any use of it by the dialog.
    CRoomChngDlg::SendPacketFn Fn() {
        return [this](std::unique_ptr<CNvPacket> p) {
            auto r = CNvPacket::FromBytes(p->Start(), static_cast<std::size_t>(p->FrameLength()));
            std::vector<std::string> f{std::to_string(r->Command()) + "/" + std::to_string(r->SubCode())};
            for (int i = 0; i < r->GetFieldCount(); ++i) f.push_back(r->GetString(i));
            packets.push_back(f);
            return true;
        };
    }
};

TEST_F(ChatDialogs, RoomTitleCountsAndLimitsTheTitle) {
    Sent sent;
    auto* dlg = Keep(new CRoomChngDlg(nullptr, 700, 200, "개발팀 회의", 7, sent.Fn()));
    // The given x is the right edge: with a width of 360 the dialog starts at 340.
    EXPECT_EQ(dlg->GetPosition(), wxPoint(700 - 360, 200));
    EXPECT_EQ(dlg->GetClientSize(), wxSize(360, 192));
    EXPECT_EQ(dlg->CounterText(), "( 6 / 20 )");
    ShowNow(dlg);
    test::SaveScreenshot(test::GrabWindow(dlg), "room_title.png");

    dlg->TitleEdit()->SetValue(U8("가나다라마바사아자차카타파하가나다라마바사아"));
    // 22 characters are cut to the first 20, and the counter shows the length after the cut.
    EXPECT_EQ(dlg->TitleText(), "가나다라마바사아자차카타파하가나다라마바");
    EXPECT_EQ(dlg->CounterText(), "( 20 / 20 )");
    // An emoji takes two units: after 19 characters it does not fit.
    dlg->TitleEdit()->SetValue(U8("가나다라마바사아자차카타파하가나다라마\xF0\x9F\x98\x80"));
    // 19 + 2 = 21 units exceed the limit of 20, so the emoji is dropped whole and not split in
    // half.
    EXPECT_EQ(dlg->TitleText(), "가나다라마바사아자차카타파하가나다라마");
    EXPECT_EQ(dlg->CounterText(), "( 19 / 20 )");
    // A longer old title arrives cut.
    auto* longOld = Keep(new CRoomChngDlg(nullptr, 700, 200, std::string(30, 'a'), 7, sent.Fn()));
    EXPECT_EQ(longOld->TitleText(), std::string(20, 'a'));
    // Typing and cutting send nothing; a packet needs Save.
    EXPECT_TRUE(sent.packets.empty());
}

TEST_F(ChatDialogs, RoomTitleSavesTheFullRoomIdAndRefusesAnEmptyTitle) {
    Sent sent;
    auto* dlg = Keep(new CRoomChngDlg(nullptr, 700, 200, "옛 이름", 5000000000LL, sent.Fn()));
    ShowNow(dlg);
    dlg->TitleEdit()->SetValue("");
    dlg->Save();
    // An empty title brings a message, sends nothing and leaves the dialog open, so the user can
    // correct it.
    EXPECT_EQ(boxes_->Texts(), std::vector<std::string>{"방제목을 입력하세요"});
    EXPECT_TRUE(sent.packets.empty());
    EXPECT_TRUE(dlg->IsShown());

    dlg->TitleEdit()->SetValue(U8("새 이름"));
    dlg->Save();
    ASSERT_EQ(sent.packets.size(), 1u);
    // The room number arrives with all its digits, although it is larger than 32 bits can hold.
    // After the send the dialog hides itself.
    EXPECT_EQ(sent.packets[0], (std::vector<std::string>{"10/31", "5000000000", "새 이름", "Y"}));
    EXPECT_FALSE(dlg->IsShown());
}

}  // namespace
}  // namespace orvi
