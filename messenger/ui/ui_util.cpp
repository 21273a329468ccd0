/*
 * Converts packed colours and dialog units for wxWidgets, builds the skin fonts, and lets the user
 * drag a window by part of its surface. CBandDrag binds four mouse handlers to the surface: a
 * press records the start points and captures the mouse, each motion moves the window by the
 * distance from that start, and a release or a lost capture ends it, with dragging_ telling the
 * handlers whether a drag is running.
 */
#include "messenger/ui/ui_util.h"

#include <cmath>

namespace orvi {

wxColour ColorFromRef(std::uint32_t colorRef) {
    // For example 0x6D3D4B splits into red 0x4B, green 0x3D and blue 0x6D.
    return wxColour(static_cast<unsigned char>(colorRef & 0xFF), static_cast<unsigned char>((colorRef >> 8) & 0xFF),
                    static_cast<unsigned char>((colorRef >> 16) & 0xFF));
}

std::uint32_t ColorToRef(const wxColour& c) {
    return static_cast<std::uint32_t>(c.Red()) | (static_cast<std::uint32_t>(c.Green()) << 8) |
           (static_cast<std::uint32_t>(c.Blue()) << 16);
}

wxSize DluToPixels(int cx, int cy) { return wxSize(DluToPixelsX(cx), DluToPixelsY(cy)); }
wxRect DluRect(int x, int y, int cx, int cy) {
    return wxRect(DluToPixelsX(x), DluToPixelsY(y), DluToPixelsX(cx), DluToPixelsY(cy));
}

std::string SkinFontFamilies(const std::string& face) {
    // The two Korean fixed-pitch faces have a fixed-pitch stand-in; the rest a plain one.
    if (face == kFaceGulimChe || face == kFaceDotumChe) return face + ",NanumGothicCoding,NanumGothic,DejaVu Sans Mono";
    if (face == kFaceArial) return face + ",Liberation Sans,Nimbus Sans,DejaVu Sans,NanumGothic";
    return face + ",NanumGothic,DejaVu Sans";
}

wxFont MakeSkinFont(const std::string& face, int points, bool bold) {
    wxFontInfo info(points);
    info.FaceName(U8(SkinFontFamilies(face)));
    if (bold) info.Bold();
    return wxFont(info);
}

CBandDrag::CBandDrag(wxWindow* surface, wxTopLevelWindow* window, std::function<bool(const wxPoint&)> inBand)
    : surface_(surface), window_(window), inBand_(std::move(inBand)) {
    surface_->Bind(wxEVT_LEFT_DOWN, &CBandDrag::OnDown, this);
    surface_->Bind(wxEVT_MOTION, &CBandDrag::OnMove, this);
    surface_->Bind(wxEVT_LEFT_UP, &CBandDrag::OnUp, this);
    surface_->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CBandDrag::OnLost, this);
}

CBandDrag::~CBandDrag() {
    // The surface must still exist here; handlers left bound would call into a destroyed object.
    surface_->Unbind(wxEVT_LEFT_DOWN, &CBandDrag::OnDown, this);
    surface_->Unbind(wxEVT_MOTION, &CBandDrag::OnMove, this);
    surface_->Unbind(wxEVT_LEFT_UP, &CBandDrag::OnUp, this);
    surface_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &CBandDrag::OnLost, this);
    if (dragging_ && surface_->HasCapture()) surface_->ReleaseMouse();
}

void CBandDrag::OnDown(wxMouseEvent& e) {
    if (dragging_ || (inBand_ && !inBand_(e.GetPosition()))) {
        e.Skip();
        return;
    }
    dragging_ = true;
    // Screen coordinates, because positions inside the surface shift as the window itself moves.
    startMouse_ = wxGetMousePosition();
    startPos_ = window_->GetPosition();
    if (!surface_->HasCapture()) surface_->CaptureMouse();
}

void CBandDrag::OnMove(wxMouseEvent& e) {
    if (!dragging_) {
        e.Skip();
        return;
    }
    // The release may have gone unseen, so a motion without the button ends the drag.
    if (!e.LeftIsDown()) {
        Stop();
        return;
    }
    const wxPoint now = wxGetMousePosition();
    window_->Move(startPos_ + (now - startMouse_));
}

void CBandDrag::OnUp(wxMouseEvent& e) {
    if (!dragging_) {
        e.Skip();
        return;
    }
    Stop();
}

// The capture is already gone, so only the flag is reset and nothing is released.
void CBandDrag::OnLost(wxMouseCaptureLostEvent&) { dragging_ = false; }

void CBandDrag::Stop() {
    dragging_ = false;
    if (surface_->HasCapture()) surface_->ReleaseMouse();
}

}  // namespace orvi
