#pragma once
// CGdipButton: the softphone's skinned push button. It shows a PNG skin image composed
// over its parent's picture behind it, with a pressed look (the image one pixel right
// and down), an optional alternate image (hover, toggled or chosen by the owner), a grey
// look, and a caption whose colour and place follow the control id. Each look is
// composed once into a cached surface on the first paint after the standard image is
// loaded. A click sends wxEVT_BUTTON with the control id to the parent; two quick clicks
// count as two clicks; the grey look is only a look, it still reports clicks.

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/image.h>

#include <map>

#include "softphone/core/control_logic.h"
#include "softphone/app/skin.h"

namespace orvi::softphone {

class CGdipButton : public wxControl {
public:
    CGdipButton();
    CGdipButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size);
    ~CGdipButton() override;
    bool Create(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size);

    // Loads the image of that number (type "PNG"); true when it loaded.
    bool LoadStdImage(int id, const char* type = "PNG");
    // The same for the alternate image; the button has an alternate look whatever the outcome.
    bool LoadAltImage(int id, const char* type = "PNG");
    void EnableToggle(bool on);
    void EnableHoverImage(bool on);
    // 0 standard, 1 alternate, 2 grey; repaints.
    void SetImage(int set);
    void SetTooltipText(const wxString& text, bool activate = true);
    void SetTooltipTextId(unsigned textId, bool activate = true);
    void RemoveTooltip();
    // Takes a new background from the given picture of the parent's client area.
    void CaptureBackground(const wxBitmap& parentPicture);

    const GdipButtonState& State() const { return state_; }
    bool SurfacesBuilt() const { return built_; }
    // A composed look (invalid before the surfaces are built or for a look it lacks).
    wxImage SurfaceImage(ButtonSurface surface) const;
    // Draws the look the button shows now (surface and caption) into dc at (0, 0), as a
    // paint does; false when there is nothing to draw.
    bool Render(wxDC& dc);
    bool IsPressed() const { return pressed_; }

    // Simulated input, as the mouse gives it (used by the event handlers and by tests).
    void HandleMouseDown();
    void HandleMouseUp(bool inside);
    void HandleEnter();
    void HandleLeave();

private:
    void Init();
    void BuildSurfaces();
    wxImage CaptureParentBackground() const;
    void OnPaint(wxPaintEvent&);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnLeftDown(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnMotion(wxMouseEvent&);
    void OnEnter(wxMouseEvent&);
    void OnLeave(wxMouseEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    wxSize DoGetBestSize() const override;

    GdipButtonState state_;
    bool built_ = false;
    bool pressed_ = false;
    bool capturing_ = false;
    CGdiPlusBitmapResource std_;
    CGdiPlusBitmapResource alt_;
    bool hasStd_ = false;
    bool hasAltImage_ = false;
    wxString tooltip_;
    bool tooltipMade_ = false;
    wxFont captionFont_;
    wxImage background_;
    std::map<ButtonSurface, wxImage> surfaces_;
    std::map<ButtonSurface, wxBitmap> bitmaps_;
};

}  // namespace orvi::softphone
