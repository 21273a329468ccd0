/*
 * Builds a fixed-size skinned dialog around one text box and keeps that text and the counter label
 * in step. An edit event runs LimitTitle first and UpdateCounter second, so the counter shows the
 * length left after a cut. Save reads the box back, hands a packet to the callback given at
 * construction and closes through Finish, which the cancel buttons share. The dialog keeps no
 * title of its own: the text box holds the only copy.
 */
#include "messenger/windows/room_title_dlg.h"

#include "messenger/core/app/app_env.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/ui/button_d.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"
#include "messenger/windows/room_actions.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace orvi {

namespace {
// The window is 360 x 192 pixels; its controls are placed by the template's units in its
// 8-point font (x * 3 / 2, y * 13 / 8).
constexpr int kWidth = 360, kHeight = 192;
// Both conversions round to the nearest pixel, halves up. The title box Units8(15, 56, 202, 12)
// becomes x 23, y 91, width 303, height 20.
wxRect Units8(int x, int y, int cx, int cy) {
    auto px = [](int v) { return (v * 3 + 1) / 2; };
    auto py = [](int v) { return (v * 13 + 4) / 8; };
    return wxRect(px(x), py(y), px(cx), py(cy));
}

void SkinButton(CButtonD* b, const char* up, const char* down, bool whiteText) {
    b->transparent = true;
    b->colorKey = 0xFF00FF;
    b->drawText = true;
    b->textAlign = TA_CENTER;
    b->textXOffset = b->textYOffset = 0;
    if (whiteText) b->textColor = b->activeTextColor = 0xFFFFFF;
    b->LoadStateBitmaps(GetSkinBitmapPath(up), GetSkinBitmapPath(down), GetSkinBitmapPath(down));
}
}  // namespace

// A character outside the basic plane takes two UTF-16 units, so a single U+1F600 gives "( 2 / 20
// )".
std::string RoomTitleCounterText(const std::string& text) {
    return "( " + std::to_string(Utf16Length(text)) + " / " + std::to_string(kRoomTitleUnits) + " )";
}

CRoomChngDlg::CRoomChngDlg(wxWindow* parent, int anchorX, int anchorY, const std::string& title, std::int64_t roomId,
                           SendPacketFn send)
    : CBaseDlg(parent, wxID_ANY, U8("대화방 이름 변경"), wxSize(kWidth, kHeight), wxBORDER_SIMPLE),
      roomId_(roomId),
      send_(std::move(send)) {
    SetBackgroundColorRef(0xFFFFFF);
    SetFont(MakeSkinFont(kFaceGulimChe, 9));
    headingFont_ = MakeSkinFont(kFaceGulimChe, 9, true);
    LoadBitmapFile(GetSkinBitmapPath("bg_room_change.bmp"), background_);

    close_ = new CButtonD(this, IDC_CLOSE, "X", Units8(220, 7, 14, 14));
    close_->SetTipText(U8("닫기"));
    close_->LoadStateBitmaps(GetSkinBitmapPath("btn_pop_close_u.bmp"), GetSkinBitmapPath("btn_pop_close_d.bmp"),
                             GetSkinBitmapPath("btn_pop_close_d.bmp"));
    save_ = new CButtonD(this, IDC_SAVE, U8("저장"), Units8(66, 95, 50, 14));
    SkinButton(save_, "btn_default_p_u.bmp", "btn_default_p_d.bmp", true);
    cancel_ = new CButtonD(this, IDC_CANCEL, U8("취소"), Units8(126, 95, 50, 14));
    SkinButton(cancel_, "btn_default_w_u.bmp", "btn_default_w_d.bmp", false);

    const wxRect er = Units8(15, 56, 202, 12);
    edit_ = new wxTextCtrl(this, IDC_TITLE, U8(TruncateUtf16(title, kRoomTitleUnits)), er.GetPosition(),
                           wxSize(er.width, -1), wxBORDER_SIMPLE);
    const wxRect cr = Units8(186, 77, 30, 8);
    // The label keeps the right edge of the template's box but is 60 pixels wide instead of 45, so
    // it grows to the left and starts at 323 - 60 = 263.
    counter_ = new wxStaticText(this, IDC_COUNTER, "3/20", wxPoint(cr.GetRight() - 60, cr.y), wxSize(60, -1),
                                wxALIGN_RIGHT | wxST_NO_AUTORESIZE);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); }, IDC_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, IDC_CLOSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Finish(wxID_CANCEL); }, IDC_CANCEL);
    edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        LimitTitle();
        UpdateCounter();
    });

    Move(anchorX - GetClientSize().x, anchorY);
    // The edit handler was bound after the box received its first text, so the placeholder in the
    // counter is replaced here.
    UpdateCounter();
    edit_->SetFocus();
}

std::string CRoomChngDlg::TitleText() const { return ToU8(edit_->GetValue()); }
std::string CRoomChngDlg::CounterText() const { return ToU8(counter_->GetLabel()); }

void CRoomChngDlg::UpdateCounter() { counter_->SetLabel(U8(RoomTitleCounterText(TitleText()))); }

// The edit holds at most 20 UTF-16 units (the toolkit's own limit counts characters).
void CRoomChngDlg::LimitTitle() {
    if (limiting_) return;
    const std::string text = TitleText();
    if (Utf16Length(text) <= kRoomTitleUnits) return;
    limiting_ = true;
    const long at = edit_->GetInsertionPoint();
    // ChangeValue raises no text event, unlike SetValue, so the cut does not start another round
    // of the handler.
    edit_->ChangeValue(U8(TruncateUtf16(text, kRoomTitleUnits)));
    // The caret returns to its old place, or to the end if the cut removed that place: from 22 in
    // a 22-letter text it lands at 20.
    edit_->SetInsertionPoint(std::min<long>(at, edit_->GetLastPosition()));
    limiting_ = false;
}

void CRoomChngDlg::Save() {
    const std::string title = TitleText();
    if (title.empty()) {
        ShowMessageBox(WindowHandle(), "방제목을 입력하세요", "ORVI", MB_OK);
        edit_->SetFocus();
        return;
    }
    // The callback's result is not read, so OK means that a title was entered, not that the server
    // took it.
    if (auto p = MakeRoomTitlePacket(roomId_, title); p && send_) send_(std::move(p));
    Finish(wxID_OK);
}

// EndModal is valid only while a modal loop runs; a dialog shown modeless is hidden instead and
// stays alive for its owner.
void CRoomChngDlg::Finish(int code) {
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

void CRoomChngDlg::OnCustomPaint(wxDC& dc) {
    if (background_.IsOk()) DrawBitmap(background_, dc, 0, 0);
    dc.SetFont(headingFont_);
    dc.SetTextForeground(ColorFromRef(0x6D3D4B));
    dc.DrawText(U8("대화방 이름 변경"), 16, 14);
}

bool CRoomChngDlg::OnPreKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // Save may open a message box or end the modal loop, so it runs after this key event has
        // been handled.
        CallAfter([this] { Save(); });
        return true;
    }
    return false;
}

}  // namespace orvi
