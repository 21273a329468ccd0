/*
 * Implements small controls that mostly paint themselves, and an off-screen DC. The button and the
 * label keep their drawing in Render, which the paint handlers call and which also works on
 * another DC whose origin lies at the control's corner. The combo box draws through the hooks of
 * wxOwnerDrawnComboBox, and its image and colour setters only store values that the next paint
 * picks up. CMemDC1 collects drawing in a bitmap and copies it to its target when destroyed.
 */
#include "softphone/app/small_controls.h"

#include <wx/dcclient.h>
#include <wx/dcprint.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <vector>

#include "platform/message_box.h"
#include "platform/text.h"
#include "softphone/app/skin.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

// ---- CCustomButton ----

CCustomButton::CCustomButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size) {
    // Set before Create, so the window starts out with it and leaves the whole background to
    // OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    SetLabel(label);
    Bind(wxEVT_PAINT, &CCustomButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CCustomButton::OnLeftDown, this);
    // The second press of a fast double click comes as a double-click event instead of a press;
    // without this line it would be lost.
    Bind(wxEVT_LEFT_DCLICK, &CCustomButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CCustomButton::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CCustomButton::OnCaptureLost, this);
}

void CCustomButton::Render(wxDC& dc) {
    const wxRect rect(wxPoint(0, 0), GetClientSize());
    const wxColour face(125, 125, 125);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(rect);
    // A two-pixel edge: light above and left when raised, dark when sunken.
    const wxColour light(200, 200, 200), dark(60, 60, 60);
    const wxColour& tl = pressed_ ? dark : light;
    const wxColour& br = pressed_ ? light : dark;
    dc.SetPen(wxPen(tl));
    dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
    dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetLeft(), rect.GetBottom());
    dc.SetPen(wxPen(br));
    // DrawLine leaves out its end point, hence the + 1 to reach the lower right corner. On an 80 x
    // 20 button the line runs to 80 and colours pixels 0 to 79.
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
    dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
    dc.SetFont(MakePixelFont(theApp.m_strFontFace, 12));
    dc.SetTextForeground(*wxWHITE);
    dc.SetTextBackground(face);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString text = wxString::FromUTF8(TruncateUtf16(GetLabel().utf8_string(), 259));
    const wxSize ext = dc.GetTextExtent(text);
    dc.DrawText(text, (rect.width - ext.x) / 2, (rect.height - ext.y) / 2);
}

void CCustomButton::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

void CCustomButton::HandleMouseDown() {
    pressed_ = true;
    Refresh();
}

// A click needs a press that began on this button and a release inside it. The flag is copied
// before it is cleared, and the event goes out last, so its handler finds the button already
// raised.
void CCustomButton::HandleMouseUp(bool inside) {
    const bool was = pressed_;
    pressed_ = false;
    Refresh();
    if (!was || !inside) return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

void CCustomButton::OnLeftDown(wxMouseEvent&) {
    // With the mouse captured, the release arrives even outside the button, and pressed_ does not
    // stay set. The test keeps captures and releases paired.
    if (!HasCapture()) CaptureMouse();
    HandleMouseDown();
}

void CCustomButton::OnLeftUp(wxMouseEvent& e) {
    // Released before the click goes out, so a handler that opens a window does not run under the
    // capture.
    if (HasCapture()) ReleaseMouse();
    HandleMouseUp(wxRect(wxPoint(0, 0), GetClientSize()).Contains(e.GetPosition()));
}

// The capture is gone already and must not be released here. The press is dropped without a click.
void CCustomButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    pressed_ = false;
    Refresh();
}

// ---- CFlatCombo ----

CFlatCombo::CFlatCombo(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, pos, size, 0, nullptr, wxCB_READONLY) {}

void CFlatCombo::SetBitmaps(int left, int right, int middle) {
    left_ = left;
    right_ = right;
    middle_ = middle;
}

void CFlatCombo::SetSelectedColors(const wxColour& back, const wxColour& text) {
    selBack_ = back;
    selText_ = text;
}

void CFlatCombo::SetNormalColors(const wxColour& back, const wxColour& text) {
    normBack_ = back;
    normText_ = text;
}

// Leaves the area between the side images, less 10 pixels at top and bottom. A client of 200 x 30
// at (0, 0) with side images of 4 and 20 gives x 4, y 10 and 176 x 10; a height of 20 or less
// leaves nothing.
wxRect CFlatCombo::InnerRect(const wxRect& client, int leftWidth, int rightWidth) {
    wxRect r = client;
    r.x += leftWidth;
    r.width -= leftWidth + rightWidth;
    r.y += 10;
    r.height -= 20;
    return r;
}

void CFlatCombo::PaintFace(wxDC& dc, const wxRect& client) {
    const wxImage left = left_ ? LoadSkinImage(left_) : wxImage();
    const wxImage right = right_ ? LoadSkinImage(right_) : wxImage();
    const wxImage middle = middle_ ? LoadSkinImage(middle_) : wxImage();
    const int lw = left.IsOk() ? left.GetWidth() : 0;
    const int rw = right.IsOk() ? right.GetWidth() : 0;
    if (left.IsOk()) DrawImage(dc, left, client.x, client.y);
    if (right.IsOk()) DrawImage(dc, right, client.GetRight() + 1 - rw, client.y);
    // The guard matters because DrawImage takes a width of 0 or less as not given and would draw
    // the middle at its natural size.
    if (middle.IsOk() && client.width - lw - rw > 0)
        DrawImage(dc, middle, client.x + lw, client.y, client.width - lw - rw, middle.GetHeight());

    const wxRect inner = InnerRect(client, lw, rw);
    wxWindow* focus = wxWindow::FindFocus();
    const bool focused = focus && (focus == this || IsDescendant(focus));
    std::optional<wxColour> back, text;
    // When no window of the program has the focus, both colours stay unset: the inner area is not
    // filled and the text takes the system colour. A descendant holding the focus counts as the
    // combo itself.
    if (focus) {
        back = focused ? selBack_ : normBack_;
        text = focused ? selText_ : normText_;
    }
    if (back) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(*back));
        dc.DrawRectangle(inner);
    }
    dc.SetTextForeground(text ? *text : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetFont(MakePointFont(theApp.m_strFontFace2, 10));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxRect textRect = client;
    textRect.x += 10;
    textRect.width -= 10;
    const wxString value = GetValue();
    const wxSize ext = dc.GetTextExtent(value);
    dc.DrawText(value, textRect.x, textRect.y + (textRect.height - ext.y) / 2);
}

void CFlatCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (item == wxNOT_FOUND) return;
    if (flags & wxODCB_PAINTING_CONTROL) {
        const_cast<CFlatCombo*>(this)->PaintFace(dc, rect);
        return;
    }
    // Items of the list: the system's plain look with the owner's colours.
    const bool sel = (flags & wxODCB_PAINTING_SELECTED) != 0;
    const std::optional<wxColour>& text = sel ? selText_ : normText_;
    dc.SetTextForeground(text ? *text : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.SetFont(MakePointFont(theApp.m_strFontFace2, 10));
    const wxString s = GetString(static_cast<unsigned>(item));
    const wxSize ext = dc.GetTextExtent(s);
    dc.DrawText(s, rect.x + 3, rect.y + (rect.height - ext.y) / 2);
}

void CFlatCombo::OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const {
    if (flags & wxODCB_PAINTING_CONTROL) return;  // the face paints itself
    const bool sel = (flags & wxODCB_PAINTING_SELECTED) != 0;
    const std::optional<wxColour>& back = sel ? selBack_ : normBack_;
    if (!back) {
        wxOwnerDrawnComboBox::OnDrawBackground(dc, rect, item, flags);
        return;
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(*back));
    dc.DrawRectangle(rect);
}

// ---- CFontStatic ----

CFontStatic::CFontStatic(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE);
    SetLabel(label);
    Bind(wxEVT_PAINT, &CFontStatic::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &CFontStatic::OnClick, this);
}

void CFontStatic::SetBackground(const wxColour& colour) {
    background_ = colour;
    backgroundFill_ = true;
}

void CFontStatic::SetFontStyle(const std::string& face, int height, const wxColour& colour, unsigned flags) {
    face_ = face;
    height_ = height;
    textColour_ = colour;
    SetStyleFlags(flags);
}

namespace {

// Breaks text into lines no wider than width: at line feeds, between words, and inside
// a word that is wider than a whole line.
std::vector<wxString> WrapLines(wxDC& dc, const wxString& text, int width) {
    std::vector<wxString> lines;
    for (const wxString& para : wxSplit(text, '\n', '\0')) {
        wxString line;
        wxString word;
        // Ends the pending word. With room for 10 equal characters, hello and big join into one
        // line; world no longer fits, so that line is stored and world starts the next. Repeated
        // spaces find the word empty and fold into one.
        auto flushWord = [&]() {
            if (word.empty()) return;
            const wxString candidate = line.empty() ? word : line + " " + word;
            if (dc.GetTextExtent(candidate).x <= width || line.empty()) {
                line = candidate;
            } else {
                lines.push_back(line);
                line = word;
            }
            // A single word wider than the line is cut by characters.
            while (dc.GetTextExtent(line).x > width && line.length() > 1) {
                // Both lower limits of 1 make each turn cut off at least one character, so the
                // loop ends even at width 0. With room for 5 equal characters, abcdefghijkl leaves
                // abcde and fghij as lines and kl open for the next word.
                size_t n = line.length() - 1;
                while (n > 1 && dc.GetTextExtent(line.Left(n)).x > width) --n;
                lines.push_back(line.Left(n));
                line = line.Mid(n);
            }
            word.clear();
        };
        for (wxUniChar c : para) {
            if (c == ' ') flushWord();
            else word += c;
        }
        flushWord();
        // Pushed even when empty, so blank lines between line feeds keep their height.
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

void CFontStatic::Render(wxDC& dc) {
    const wxRect rect(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(backgroundFill_ ? background_ : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(rect);
    dc.SetTextForeground(textColour_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxFontInfo info(wxSize(0, height_ > 0 ? height_ : 8));
    info.FaceName(ResolveFontFace(face_)).Family(wxFONTFAMILY_DEFAULT);
    if (style_.bold) info.Weight(wxFONTWEIGHT_HEAVY);
    info.Italic(style_.italic).Underlined(style_.underline).Strikethrough(style_.strikeOut);
    info.AntiAliased(style_.antialiased);
    wxFont font(info);
    if (!font.IsOk()) {
        ShowMessageBox(WindowHandle(), "Font could not be created!", "", MB_OK);
        return;
    }
    dc.SetFont(font);
    const int lineHeight = dc.GetCharHeight();
    int y = rect.y;
    for (const wxString& line : WrapLines(dc, GetLabel(), rect.width)) {
        const int w = dc.GetTextExtent(line).x;
        // Centre wins over right. A line of 30 pixels in a width of 100 starts at 35 when centred
        // and at 99 + 1 - 30 = 70 when right.
        const int x = style_.centre ? rect.x + (rect.width - w) / 2 : style_.right ? rect.GetRight() + 1 - w : rect.x;
        dc.DrawText(line, x, y);
        y += lineHeight;
        // A line that starts inside is drawn even if it is cut below: at height 26 and line height
        // 15 the lines at 0 and 15 appear, and 30 ends the loop.
        if (y > rect.GetBottom()) break;
    }
}

void CFontStatic::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

void CFontStatic::OnClick(wxMouseEvent& e) {
    // The label tells its parent of clicks.
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
    e.Skip();
}

// ---- CPhoneEdit ----

CPhoneEdit::CPhoneEdit(wxWindow* parent, int id, const wxString& value, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxTextCtrl(parent, id, value, pos, size, style), ime_(MakeDefaultInputMethodBackend()) {
    SetForegroundColour(wxColour(0, 0, 0));
    SetBackgroundColour(wxColour(255, 255, 255));
    Bind(wxEVT_SET_FOCUS, &CPhoneEdit::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CPhoneEdit::OnKillFocus, this);
    // Change notifications stay here: the parent gets none.
    Bind(wxEVT_TEXT, &CPhoneEdit::OnText, this);
}

void CPhoneEdit::SetTextColor(const wxColour& colour) { SetForegroundColour(colour); }
void CPhoneEdit::SetBackColor(const wxColour& colour) { SetBackgroundColour(colour); }

void CPhoneEdit::SetHintText(const wxString& hint, std::uint32_t conversionMode) {
    hint_ = hint;
    forcer_.forcedMode = conversionMode;
}

void CPhoneEdit::HandleSetFocus() {
    if (ime_) forcer_.OnSetFocus(*ime_);
    if (GetValue().empty()) Refresh();
}

void CPhoneEdit::HandleKillFocus() {
    if (ime_) forcer_.OnKillFocus(*ime_);
    if (GetValue().empty()) Refresh();
}

void CPhoneEdit::OnSetFocus(wxFocusEvent& e) {
    // Skipped so that the native control still gets the event and can show its caret.
    e.Skip();
    HandleSetFocus();
}

void CPhoneEdit::OnKillFocus(wxFocusEvent& e) {
    HandleKillFocus();
    e.Skip();
}

// ---- CMemDC1 ----

CMemDC1::CMemDC1(wxDC& target, const wxRect& area, bool copyFirst) : target_(target), area_(area) {
#if wxUSE_PRINTING_ARCHITECTURE
    offScreen_ = dynamic_cast<wxPrinterDC*>(&target) == nullptr;
#endif
    if (!offScreen_) return;
    // An empty rectangle at (0, 0) stands for everything: first the clipping box, then, if that is
    // empty, the full DC size. An empty one elsewhere, such as at (5, 5), is kept and ends in
    // direct drawing.
    if (area_.IsEmpty() && area_.x == 0 && area_.y == 0) {
        wxCoord x = 0, y = 0, w = 0, h = 0;
        target.GetClippingBox(&x, &y, &w, &h);
        area_ = wxRect(x, y, w, h);
        if (area_.IsEmpty()) area_ = wxRect(wxPoint(0, 0), target.GetSize());
    }
    if (area_.IsEmpty()) {
        offScreen_ = false;
        return;
    }
    bitmap_.Create(area_.width, area_.height, 24);
    memory_ = std::make_unique<wxMemoryDC>(bitmap_);
    // Lets callers draw in the target's coordinates: with the area at (50, 20), that point lands
    // on bitmap pixel (0, 0).
    memory_->SetDeviceOrigin(-area_.x, -area_.y);
    // Without this copy the bitmap's contents are undefined at first, and the caller must paint
    // all of it before the destructor copies it out.
    if (copyFirst) memory_->Blit(area_.x, area_.y, area_.width, area_.height, &target_, area_.x, area_.y);
}

// The picture reaches the target only here, so the target must outlive this object.
CMemDC1::~CMemDC1() {
    if (!offScreen_ || !memory_) return;
    target_.Blit(area_.x, area_.y, area_.width, area_.height, memory_.get(), area_.x, area_.y);
    memory_->SelectObject(wxNullBitmap);
}

wxDC& CMemDC1::DC() { return offScreen_ && memory_ ? static_cast<wxDC&>(*memory_) : target_; }

}  // namespace orvi::softphone
