/*
 * Draws a slider from a channel image and a thumb image and turns mouse drags and keys into a
 * position between two limits. One pair of formulas maps positions to pixels along the axis and
 * back, so painting and dragging agree on where the thumb is. A press captures the mouse and
 * starts a drag, moves change the position, and a release, a lost capture or disabling ends it.
 * Only user input posts events to the parent; a position set by code just repaints.
 */
#include "messenger/ui/bitmap_slider.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>

#include "messenger/ui/base_dlg.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"

namespace orvi {

wxDEFINE_EVENT(EVT_SLIDER_DRAGGING, wxCommandEvent);
wxDEFINE_EVENT(EVT_SLIDER_RELEASED, wxCommandEvent);

// The centre travels over the length left after both margins and the thumb. With length 200,
// margins 10 and 10, thumb 20 and range 0 to 100 the travel is 160, so position 50 gives 10 + 80 +
// 10 = 100. An empty range puts the thumb at the start instead of dividing by zero.
int ThumbCentre(const SliderAxis& a, int p) {
    const int range = a.maximum - a.minimum;
    const double share = range != 0 ? static_cast<double>(p - a.minimum) / range : 0.0;
    return a.marginStart + static_cast<int>(share * (a.length - a.marginEnd - a.thumb - a.marginStart)) + a.thumb / 2;
}

// Inverse of ThumbCentre, but both truncate, so a round trip can lose a step: in the example
// geometry above, position 33 has its centre at 72, and pixel 72 gives 32.5, cut to 32.
int PositionOfPixel(const SliderAxis& a, int c) {
    const int span = a.length - a.marginEnd - a.marginStart - a.thumb;
    if (span <= 0) return a.minimum;
    return static_cast<int>(static_cast<double>(c - a.thumb / 2 - a.marginStart) / span * (a.maximum - a.minimum) +
                            a.minimum);
}

// Steps past a limit stop there: 95 with a page of 20 in 0 to 100 becomes 115, then 100. The
// result is written only for a key the slider takes, and true comes back even when the limit left
// the position unchanged.
bool SliderKeyPosition(int key, int p, int minimum, int maximum, int page, int* result) {
    switch (key) {
        case WXK_PAGEUP: p -= page; break;
        case WXK_PAGEDOWN: p += page; break;
        case WXK_END: p = maximum; break;
        case WXK_HOME: p = minimum; break;
        case WXK_RIGHT:
        case WXK_DOWN: p += 1; break;
        case WXK_LEFT:
        case WXK_UP: p -= 1; break;
        default: return false;
    }
    *result = std::clamp(p, std::min(minimum, maximum), std::max(minimum, maximum));
    return true;
}

namespace {
// The bitmap with its key-coloured pixels masked out.
wxBitmap Masked(const wxBitmap& bitmap, std::uint32_t key, int keyX, int keyY) {
    // The sampled colour is packed as 0x00BBGGRR: red 16, green 32, blue 48 become 0x302010.
    if (key == kKeyFromPixel) {
        const wxImage img = bitmap.ConvertToImage();
        const int x = std::clamp(keyX, 0, img.GetWidth() - 1), y = std::clamp(keyY, 0, img.GetHeight() - 1);
        key = static_cast<std::uint32_t>(img.GetRed(x, y)) | (static_cast<std::uint32_t>(img.GetGreen(x, y)) << 8) |
              (static_cast<std::uint32_t>(img.GetBlue(x, y)) << 16);
    }
    return KeyedBitmap(bitmap, key);
}
}  // namespace

CBitmapSlider::CBitmapSlider(wxWindow* parent, wxWindowID id, const wxRect& rect) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS brings the arrow keys to OnKey instead of leaving them to dialog navigation.
    Create(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxWANTS_CHARS);
    width_ = rect.width;
    height_ = rect.height;
    Bind(wxEVT_PAINT, &CBitmapSlider::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CBitmapSlider::OnDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CBitmapSlider::OnDown, this);
    Bind(wxEVT_MOTION, &CBitmapSlider::OnMove, this);
    Bind(wxEVT_LEFT_UP, &CBitmapSlider::OnUp, this);
    Bind(wxEVT_KEY_DOWN, &CBitmapSlider::OnKey, this);
    Bind(wxEVT_SET_FOCUS, &CBitmapSlider::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CBitmapSlider::OnFocus, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CBitmapSlider::OnLost, this);
}

CBitmapSlider::~CBitmapSlider() {
    if (HasCapture()) ReleaseMouse();
}

bool CBitmapSlider::LoadChannelBitmaps(const std::string& channel, const std::string& active, bool transparent,
                                       std::uint32_t key, int keyX, int keyY) {
    if (channel.empty()) {
        channel_ = activeChannel_ = wxBitmap();
        Refresh();
        return true;
    }
    // Loading into locals first leaves the current images and size alone when the channel file
    // fails.
    wxBitmap c, a;
    if (!LoadBitmapFile(channel, c)) return false;
    if (!active.empty() && !LoadBitmapFile(active, a)) {
        channel_ = activeChannel_ = wxBitmap();
        return false;
    }
    channel_ = transparent ? Masked(c, key, keyX, keyY) : c;
    activeChannel_ = a.IsOk() ? (transparent ? Masked(a, key, keyX, keyY) : a) : wxBitmap();
    width_ = c.GetWidth();
    height_ = c.GetHeight();
    SetSize(wxSize(width_, height_));
    SetMinSize(wxSize(width_, height_));
    transparentChannel_ = transparent;
    Refresh();
    return true;
}

bool CBitmapSlider::LoadThumbBitmaps(const std::string& thumb, const std::string& active, bool transparent,
                                     std::uint32_t key, int keyX, int keyY) {
    if (thumb.empty()) {
        thumb_ = activeThumb_ = wxBitmap();
        thumbWidth_ = thumbHeight_ = 0;
        Refresh();
        return true;
    }
    wxBitmap t, a;
    if (!LoadBitmapFile(thumb, t)) return false;
    if (!active.empty() && !LoadBitmapFile(active, a)) {
        thumb_ = activeThumb_ = wxBitmap();
        thumbWidth_ = thumbHeight_ = 0;
        return false;
    }
    thumb_ = transparent ? Masked(t, key, keyX, keyY) : t;
    activeThumb_ = a.IsOk() ? (transparent ? Masked(a, key, keyX, keyY) : a) : wxBitmap();
    thumbWidth_ = t.GetWidth();
    thumbHeight_ = t.GetHeight();
    // Without a channel the axis is measured on the control itself; a channel loaded later
    // replaces these sizes.
    if (!channel_.IsOk()) {
        const wxSize s = GetClientSize();
        width_ = s.x;
        height_ = s.y;
    }
    transparentThumb_ = transparent;
    Refresh();
    return true;
}

void CBitmapSlider::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    // Brings the old position into the new limits: 80 becomes 50 when the range shrinks to 0 to
    // 50.
    SetPos(position_);
}

void CBitmapSlider::SetPos(int p) {
    position_ = std::clamp(p, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
    Refresh();
}

void CBitmapSlider::SetMargins(int left, int top, int right, int bottom) {
    marginLeft_ = left;
    marginTop_ = top;
    marginRight_ = right;
    marginBottom_ = bottom;
    Refresh();
}

void CBitmapSlider::SetSliderEnabled(bool on) {
    enabled_ = on;
    // Ends a running drag without EVT_SLIDER_RELEASED.
    if (!on) {
        dragging_ = false;
        if (HasCapture()) ReleaseMouse();
    }
    Refresh();
}

SliderAxis CBitmapSlider::Axis() const {
    SliderAxis a;
    a.minimum = minimum_;
    a.maximum = maximum_;
    a.length = vertical_ ? height_ : width_;
    a.thumb = vertical_ ? thumbHeight_ : thumbWidth_;
    a.marginStart = vertical_ ? marginTop_ : marginLeft_;
    a.marginEnd = vertical_ ? marginBottom_ : marginRight_;
    return a;
}

void CBitmapSlider::Post(const wxEventType& type) {
    wxWindow* parent = GetParent();
    if (!parent) return;
    auto* e = new wxCommandEvent(type, GetId());
    e->SetInt(position_);
    e->SetEventObject(this);
    // wxQueueEvent takes ownership of e and delivers it later, so the position in the event may
    // differ from GetPos by the time the parent handles it.
    wxQueueEvent(parent->GetEventHandler(), e);
}

void CBitmapSlider::DragTo(int mouse) {
    const SliderAxis a = Axis();
    const int low = a.marginStart + a.thumb / 2, high = a.length - a.marginEnd - a.thumb / 2;
    // Keeps the centre where the thumb fits between the margins. std::clamp needs ordered bounds,
    // hence the max for a thumb too long for the channel.
    const int target = std::clamp(mouse - grabOffset_, low, std::max(low, high));
    // Comparing pixels, not positions, keeps a press without movement from shifting the position:
    // at 33 the centre 72 would convert back to 32.
    if (target == ThumbCentre(a, position_)) return;
    position_ = std::clamp(PositionOfPixel(a, target), std::min(minimum_, maximum_), std::max(minimum_, maximum_));
    Refresh();
    Post(EVT_SLIDER_DRAGGING);
}

void CBitmapSlider::OnDown(wxMouseEvent& e) {
    if (!enabled_) return;
    if (!HasCapture()) CaptureMouse();
    SetFocus();
    dragging_ = true;
    const int along = vertical_ ? e.GetY() : e.GetX();
    const int d = along - ThumbCentrePixel();
    const int half = (vertical_ ? thumbHeight_ : thumbWidth_) / 2;
    // A press on the thumb keeps its distance from the centre, so the thumb does not jump;
    // elsewhere the centre moves to the mouse. With centre 100 and thumb 20, a press at 106 stores
    // 6 and one at 130 stores 0.
    grabOffset_ = std::abs(d) <= half ? d : 0;
    DragTo(along);
    // DragTo returns early when the thumb stays put, but the active thumb image must still appear.
    Refresh();
}

void CBitmapSlider::OnMove(wxMouseEvent& e) {
    if (!enabled_ || !dragging_) return;
    DragTo(vertical_ ? e.GetY() : e.GetX());
}

void CBitmapSlider::OnUp(wxMouseEvent&) {
    if (!enabled_ || !dragging_) return;
    if (HasCapture()) ReleaseMouse();
    dragging_ = false;
    Refresh();
    Post(EVT_SLIDER_RELEASED);
}

// The capture is already gone, so nothing is released here; the position stays as dragged and no
// EVT_SLIDER_RELEASED follows.
void CBitmapSlider::OnLost(wxMouseCaptureLostEvent&) { dragging_ = false; }

void CBitmapSlider::OnKey(wxKeyEvent& e) {
    if (!enabled_) return;
    int next = position_;
    if (!SliderKeyPosition(e.GetKeyCode(), position_, minimum_, maximum_, page_, &next)) {
        e.Skip();  // Tab and the rest: as usual
        return;
    }
    position_ = next;
    Refresh();
    Post(EVT_SLIDER_RELEASED);
}

void CBitmapSlider::OnFocus(wxFocusEvent& e) {
    focused_ = e.GetEventType() == wxEVT_SET_FOCUS;
    Refresh();
    e.Skip();
}

void CBitmapSlider::Render(wxDC& dc) {
    const wxSize size = GetClientSize();
    if (!channel_.IsOk() || transparentChannel_) PaintParentBackdrop(this, dc);
    const SliderAxis a = Axis();
    const int centre = ThumbCentre(a, position_);
    if (channel_.IsOk()) {
        if (activeChannel_.IsOk() && enabled_) {
            // From the start to the thumb's centre the active channel, beyond it the channel.
            const wxRect active = vertical_ ? wxRect(0, 0, width_, centre) : wxRect(0, 0, centre, height_);
            const wxRect rest = vertical_ ? wxRect(0, centre, width_, height_ - centre)
                                          : wxRect(centre, 0, width_ - centre, height_);
            {
                // The inner scope ends this clip before the next one: wx intersects nested
                // clipping regions, and as these two rectangles do not overlap, the active part
                // would vanish.
                wxDCClipper clip(dc, rest);
                dc.DrawBitmap(channel_, 0, 0, transparentChannel_);
            }
            wxDCClipper clip(dc, active);
            dc.DrawBitmap(activeChannel_, 0, 0, transparentChannel_);
        } else {
            dc.DrawBitmap(channel_, 0, 0, transparentChannel_);
        }
    }
    if (thumb_.IsOk() && enabled_) {
        const wxBitmap& t = dragging_ && activeThumb_.IsOk() ? activeThumb_ : thumb_;
        // Subtracting half the thumb undoes the half added in ThumbCentre. Across the axis the top
        // margin (left when vertical) places the thumb.
        const wxPoint at = vertical_ ? wxPoint(marginLeft_, centre - thumbHeight_ / 2)
                                     : wxPoint(centre - thumbWidth_ / 2, marginTop_);
        dc.DrawBitmap(t, at, transparentThumb_);
    }
    if (drawFocusRect_ && focused_ && enabled_) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(wxRect(size));
    }
}

void CBitmapSlider::OnPaint(wxPaintEvent&) {
    PaintBuffered(this, [this](wxDC& dc) { Render(dc); });
}

}  // namespace orvi
