/*
 * Shows a push button as one of up to four bitmaps, chosen afresh at each paint from the pressed,
 * hover, checked and enabled states. Loading the images gives the button its size, and until an up
 * image is loaded only the parent's backdrop is painted. A press captures the mouse and in toggle
 * mode changes the check at once; the click is sent on release, and only inside the button. Group
 * members share one list, through which a press clears the others.
 */
#include "messenger/ui/button_d.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <cmath>

#include "messenger/ui/base_dlg.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"

namespace orvi {

ButtonImage ChooseButtonImage(const ButtonItemState& s, bool toggleMode, bool checked, bool hover, const bool loaded[4]) {
    ButtonImage pick;
    if (!toggleMode) {
        if (s.disabled)
            pick = ButtonImage::Disabled;
        else if (s.selected)
            pick = ButtonImage::Down;
        else if (s.defaultButton || hover)
            pick = ButtonImage::Hover;
        else if (s.checked)
            pick = ButtonImage::Down;
        else
            pick = ButtonImage::Up;
    } else if (checked) {
        pick = ButtonImage::Down;
    } else {
        pick = s.defaultButton || hover ? ButtonImage::Hover : ButtonImage::Up;
    }
    // The array is indexed by ButtonImage, the same order in which LoadStateBitmaps fills images_.
    return loaded[static_cast<int>(pick)] ? pick : ButtonImage::Up;
}

CButtonD::CButtonD(wxWindow* parent, wxWindowID id, const wxString& caption, const wxRect& rect) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE);
    SetLabel(caption);
    Bind(wxEVT_PAINT, &CButtonD::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CButtonD::OnDown, this);
    // wx reports the second press of a fast pair as a double click; without this binding that
    // press would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CButtonD::OnDown, this);
    Bind(wxEVT_LEFT_UP, &CButtonD::OnUp, this);
    Bind(wxEVT_ENTER_WINDOW, &CButtonD::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CButtonD::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CButtonD::OnLost, this);
}

CButtonD::~CButtonD() {
    if (HasCapture()) ReleaseMouse();
}

void CButtonD::LoadStateBitmaps(const std::string& up, const std::string& down, const std::string& hover,
                                const std::string& disabled) {
    if (up.empty() || down.empty()) return;
    LoadBitmapFile(up, images_[0]);
    LoadBitmapFile(down, images_[1]);
    if (!hover.empty()) LoadBitmapFile(hover, images_[2]);
    if (!disabled.empty()) LoadBitmapFile(disabled, images_[3]);
    Resize();
}

void CButtonD::Resize() {
    if (!images_[0].IsOk()) return;
    const wxPoint at = GetPosition();
    layout_ = wxRect(at, wxSize(images_[0].GetWidth(), images_[0].GetHeight()));
    SetSize(layout_);
    SetMinSize(layout_.GetSize());
    Refresh();
}

void CButtonD::SetTipText(const wxString& text) { SetToolTip(text); }

// Touches only this button: no event is sent, and the other buttons of a group keep their check.
void CButtonD::SetChecked(bool on) {
    checked = on;
    Refresh();
}

ButtonImage CButtonD::CurrentImage() const {
    ButtonItemState s;
    s.disabled = !IsEnabled();
    s.selected = pressed_;
    const bool loaded[4] = {images_[0].IsOk(), images_[1].IsOk(), images_[2].IsOk(), images_[3].IsOk()};
    return ChooseButtonImage(s, toggleMode, checked, hover_, loaded);
}

void CButtonD::Render(wxDC& dc) {
    const wxSize client = GetClientSize();
    PaintParentBackdrop(this, dc);
    if (layout_.IsEmpty()) return;
    const wxBitmap& image = images_[static_cast<int>(CurrentImage())];
    if (transparent)
        DrawTransparentBitmap(dc, image, bitmapX, bitmapY, colorKey);
    else
        DrawBitmap(image, dc, bitmapX, bitmapY, client.x, client.y);
    if (!drawText || !IsEnabled()) return;
    const wxString text = GetLabel();
    if (text.empty()) return;
    dc.SetFont(font_.IsOk() ? font_ : (GetParent() ? GetParent()->GetFont() : GetFont()));
    dc.SetTextForeground(ColorFromRef(checked || pressed_ ? activeTextColor : textColor));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize t = dc.GetTextExtent(text);
    int x = client.x / 2 + textXOffset;
    // TA_CENTER (6) contains the TA_RIGHT bit (2), so the full mask is tested first. With a client
    // width of 100, a 40 pixel text and no offset, x is 30 centred, 10 right and 50 left.
    if ((textAlign & TA_CENTER) == TA_CENTER)
        x -= t.x / 2;
    else if (textAlign & TA_RIGHT)
        x -= t.x;
    const int y = client.y / 2 - static_cast<int>(std::ceil(t.y / 2.0)) + textYOffset;
    dc.DrawText(text, x, y);
}

void CButtonD::OnPaint(wxPaintEvent&) {
    PaintBuffered(this, [this](wxDC& dc) { Render(dc); });
}

void CButtonD::OnDown(wxMouseEvent&) {
    if (!IsEnabled()) return;
    if (toggleMode) {
        if (group) {
            // Returns before pressed_ is set, so the release that follows sends no click.
            if (checked) return;  // the selected button of a group: no click
            for (CButtonD* b : *group) {
                if (!b) continue;
                b->checked = b == this;
                b->Refresh();
            }
        } else {
            // The check flips on the press, so a release outside the button sends no click but
            // leaves it flipped.
            checked = !checked;
        }
    }
    pressed_ = true;
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void CButtonD::OnUp(wxMouseEvent& e) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    hover_ = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
    // The captured mouse reports releases outside the button too; those cancel the click.
    if (!wasPressed || !IsEnabled() || !wxRect(GetClientSize()).Contains(e.GetPosition())) return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    // Runs the handler at once and comes last, so the handler sees the released state and nothing
    // here touches the button afterwards.
    ProcessWindowEvent(click);
}

void CButtonD::OnEnter(wxMouseEvent& e) {
    e.Skip();
    // A pointer that arrives with the left button held gets no highlight.
    if (!images_[2].IsOk() || e.LeftIsDown()) return;
    hover_ = true;
    Refresh();
}

void CButtonD::OnLeave(wxMouseEvent& e) {
    e.Skip();
    if (!hover_) return;
    hover_ = false;
    Refresh();
}

void CButtonD::OnLost(wxMouseCaptureLostEvent&) {
    // Cancels the click without undoing a check that OnDown already changed.
    pressed_ = false;
    Refresh();
}

}  // namespace orvi
