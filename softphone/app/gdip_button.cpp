/*
 * Draws a push button from skin images and turns mouse input into clicks. The first Render after
 * the standard image is loaded composes each look over a copy of the parent's background; later
 * paints pick one of the stored bitmaps through state_. Since these looks are built once, images
 * and background have to be supplied before that first paint. Mouse handlers change pressed_ and
 * state_ and ask for a repaint, and a press followed by a release inside sends the button event.
 */
#include "softphone/app/gdip_button.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/tooltip.h>

#include "platform/text.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

CGdipButton::CGdipButton() { Init(); }

CGdipButton::CGdipButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size) {
    Init();
    Create(parent, id, label, pos, size);
}

CGdipButton::~CGdipButton() {
    // A window must not be destroyed while it still holds the mouse capture, which can happen if
    // the button goes away during a press.
    if (HasCapture()) ReleaseMouse();
}

void CGdipButton::Init() { captionFont_ = MakePixelFont(theApp.m_strFontFace, 12); }

bool CGdipButton::Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // When the native window cannot be made, the button gets neither label nor handlers.
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)) return false;
    SetLabel(label);
    Bind(wxEVT_PAINT, &CGdipButton::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &CGdipButton::OnEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &CGdipButton::OnLeftDown, this);
    // A double click counts as a second press.
    Bind(wxEVT_LEFT_DCLICK, &CGdipButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CGdipButton::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CGdipButton::OnMotion, this);
    Bind(wxEVT_ENTER_WINDOW, &CGdipButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CGdipButton::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CGdipButton::OnCaptureLost, this);
    return true;
}

// Follows the loaded standard image; until one is loaded the button asks for 24 by 24.
wxSize CGdipButton::DoGetBestSize() const {
    if (hasStd_) return wxSize(std_.m_pBitmap.GetWidth(), std_.m_pBitmap.GetHeight());
    return wxSize(24, 24);
}

bool CGdipButton::LoadStdImage(int id, const char* type) {
    // If loading fails, BuildSurfaces refuses to run and the button draws nothing.
    hasStd_ = std_.Load(id, type);
    return hasStd_;
}

bool CGdipButton::LoadAltImage(int id, const char* type) {
    state_.hasAlternate = true;
    hasAltImage_ = alt_.Load(id, type);
    return hasAltImage_;
}

void CGdipButton::EnableToggle(bool on) { state_.EnableToggle(on); }
void CGdipButton::EnableHoverImage(bool on) { state_.EnableHoverImage(on); }

void CGdipButton::SetImage(int set) {
    state_.SetImage(set);
    Refresh();
}

void CGdipButton::SetTooltipText(const wxString& text, bool activate) {
    // Set even for an empty text, which otherwise leaves the present tooltip alone.
    tooltipMade_ = true;
    if (text.empty()) return;
    tooltip_ = text;
    // The delay, in milliseconds, is a setting of the whole application and not of this button.
    wxToolTip::SetDelay(2000);
    if (activate) SetToolTip(tooltip_);
    else UnsetToolTip();
}

void CGdipButton::SetTooltipTextId(unsigned textId, bool activate) {
    // From the program's own table.
    const std::string text = LoadText(nullptr, textId);
    if (text.empty()) return;
    SetTooltipText(wxString::FromUTF8(text), activate);
}

void CGdipButton::RemoveTooltip() {
    if (!tooltipMade_) return;
    UnsetToolTip();
    tooltipMade_ = false;
}

// Rebuilds what lies behind the button without reading the screen. A parent that is no
// SkinBackground contributes just its background colour.
wxImage CGdipButton::CaptureParentBackground() const {
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return wxImage();
    wxBitmap bmp(size.x, size.y, 24);
    {
        // The inner block ends the memory DC, and so releases the bitmap, before the bitmap is
        // converted.
        wxMemoryDC dc(bmp);
        wxWindow* parent = GetParent();
        dc.SetBackground(wxBrush(parent ? parent->GetBackgroundColour() : GetBackgroundColour()));
        dc.Clear();
        if (auto* skin = dynamic_cast<SkinBackground*>(parent)) {
            const wxRect rect = GetRect();
            // The parent draws in its own coordinates. For a button at (262, 90) the origin moves
            // to (-262, -90), so the parent's pixel (262, 90) lands on the button's (0, 0).
            dc.SetDeviceOrigin(-rect.x, -rect.y);
            skin->DrawSkinBackground(dc, rect);
            dc.SetDeviceOrigin(0, 0);
        }
    }
    return bmp.ConvertToImage();
}

void CGdipButton::CaptureBackground(const wxBitmap& parentPicture) {
    if (!parentPicture.IsOk()) return;
    const wxRect rect = GetRect();
    // Only the part of the button lying within the picture can be copied; the rest stays black. A
    // button starting at x = -5 has its part pasted at 5, after five black columns.
    const wxRect inside = rect.Intersect(wxRect(0, 0, parentPicture.GetWidth(), parentPicture.GetHeight()));
    if (inside.IsEmpty()) return;
    wxImage img(rect.width, rect.height);
    img.SetRGB(wxRect(0, 0, rect.width, rect.height), 0, 0, 0);
    wxImage part = parentPicture.GetSubBitmap(inside).ConvertToImage();
    img.Paste(part, inside.x - rect.x, inside.y - rect.y);
    background_ = img;
}

// Each early return leaves built_ false, so the next paint tries again, for instance once the
// button has a size.
void CGdipButton::BuildSurfaces() {
    if (built_ || !hasStd_) return;
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    // A background given through CaptureBackground is used only if it still has the button's exact
    // size; otherwise a new one is taken from the parent.
    if (!background_.IsOk() || background_.GetWidth() != size.x || background_.GetHeight() != size.y)
        background_ = CaptureParentBackground();
    if (!background_.IsOk()) return;

    // Each look starts from a fresh copy of the background, with its alpha removed so that the
    // result is opaque. A missing image leaves just the background. The offset of 1 makes the
    // pressed look.
    auto compose = [&](const wxImage* image, int offset, bool stretch) {
        wxImage out = background_.Copy();
        if (out.HasAlpha()) out.ClearAlpha();
        if (image && image->IsOk()) {
            const wxImage drawn = stretch && (image->GetWidth() != size.x || image->GetHeight() != size.y)
                                      ? image->Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH)
                                      : *image;
            BlendImage(out, drawn, offset, offset);
        }
        return out;
    };
    surfaces_.clear();
    bitmaps_.clear();
    surfaces_[ButtonSurface::Standard] = compose(&std_.m_pBitmap, 0, true);
    surfaces_[ButtonSurface::StandardPressed] = compose(&std_.m_pBitmap, 1, true);
    const wxImage grey = GreyImage(std_.m_pBitmap);
    // Drawn at its own size, where the other looks are stretched to the button.
    surfaces_[ButtonSurface::Greyed] = compose(&grey, 0, false);
    if (state_.hasAlternate) {
        // A failed alternate image still produces an alternate look, made of the background alone.
        const wxImage* alt = hasAltImage_ ? &alt_.m_pBitmap : nullptr;
        surfaces_[ButtonSurface::Alternate] = compose(alt, 0, true);
        surfaces_[ButtonSurface::AlternatePressed] = compose(alt, 1, true);
    }
    for (const auto& [kind, image] : surfaces_) bitmaps_[kind] = wxBitmap(image);
    // A look that state_ has already recorded is kept.
    if (state_.current == ButtonSurface::None) state_.current = ButtonSurface::Standard;
    built_ = true;
}

wxImage CGdipButton::SurfaceImage(ButtonSurface surface) const {
    auto it = surfaces_.find(surface);
    return it == surfaces_.end() ? wxImage() : it->second;
}

bool CGdipButton::Render(wxDC& dc) {
    BuildSurfaces();
    if (!built_) return false;
    const ButtonSurface wanted = state_.Select(pressed_);
    auto it = bitmaps_.find(wanted);
    // A look the button lacks keeps what it showed before.
    if (it != bitmaps_.end()) state_.current = wanted;
    auto shown = bitmaps_.find(state_.current);
    if (shown == bitmaps_.end()) return false;
    dc.DrawBitmap(shown->second, 0, 0, false);
    // The grey look carries no caption, and neither does an id for which CaptionStyleFor has no
    // style.
    if (state_.current == ButtonSurface::Greyed) return true;
    const auto style = CaptionStyleFor(GetId(), state_.hovering);
    if (!style) return true;
    const wxString label = wxString::FromUTF8(TruncateUtf16(GetLabel().utf8_string(), 259));
    if (label.empty()) return true;
    dc.SetFont(captionFont_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(wxColour(style->colour.r, style->colour.g, style->colour.b));
    wxRect rect(wxPoint(0, 0), GetClientSize());
    if (style->leftAligned) {
        // Left-aligned captions start 40 pixels in, and the width shrinks by the same amount to
        // keep the right edge.
        rect.x += 40;
        rect.width -= 40;
        dc.DrawLabel(label, rect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    } else {
        dc.DrawLabel(label, rect, wxALIGN_CENTER);
    }
    return true;
}

void CGdipButton::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

void CGdipButton::HandleMouseDown() {
    pressed_ = true;
    state_.OnPress();
    Refresh();
}

void CGdipButton::HandleMouseUp(bool inside) {
    // The old value is kept because pressed_ must be reset before the event goes out. A click
    // needs both a press still in force and a release inside.
    const bool wasPressed = pressed_;
    pressed_ = false;
    Refresh();
    if (!inside || !wasPressed) return;
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    // The handler may destroy this button: nothing of it is touched afterwards.
    ProcessWindowEvent(click);
}

void CGdipButton::HandleEnter() {
    state_.OnHover();
    Refresh();
}

void CGdipButton::HandleLeave() {
    state_.OnLeave();
    Refresh();
}

void CGdipButton::OnLeftDown(wxMouseEvent&) {
    // With the capture the release arrives even if the pointer has left the button, so the press
    // always ends in OnLeftUp or OnCaptureLost.
    if (!HasCapture()) CaptureMouse();
    capturing_ = true;
    HandleMouseDown();
}

void CGdipButton::OnLeftUp(wxMouseEvent& e) {
    const bool inside = wxRect(wxPoint(0, 0), GetClientSize()).Contains(e.GetPosition());
    if (HasCapture()) ReleaseMouse();
    // Capture and flag are cleared before HandleMouseUp, since the click handler it runs may
    // destroy the button.
    const bool was = capturing_;
    capturing_ = false;
    if (was) HandleMouseUp(inside);
}

void CGdipButton::OnMotion(wxMouseEvent& e) {
    if (!capturing_) return;
    const bool inside = wxRect(wxPoint(0, 0), GetClientSize()).Contains(e.GetPosition());
    // Dragging out lifts the pressed look and dragging back restores it; a repaint is asked for
    // only when that changes.
    if (inside != pressed_) {
        pressed_ = inside;
        Refresh();
    }
}

void CGdipButton::OnEnter(wxMouseEvent&) { HandleEnter(); }

void CGdipButton::OnLeave(wxMouseEvent&) {
    // While the mouse is held the hover state stays, and OnMotion alone tracks whether the pointer
    // is inside.
    if (capturing_) return;
    HandleLeave();
}

// Another window took the capture, so the press is dropped without a click. wxWidgets expects
// every window that captures the mouse to handle this event.
void CGdipButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    capturing_ = false;
    pressed_ = false;
    Refresh();
}

}  // namespace orvi::softphone
