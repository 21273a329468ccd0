#pragma once
// CBitmapSlider: a slider drawn from a channel bitmap and a thumb bitmap (each with an
// optional "active" form), reporting to its parent with two queued events:
//   EVT_SLIDER_DRAGGING (WM_SLIDER_DRAGGING 10449): the position changed while dragging;
//   EVT_SLIDER_RELEASED (WM_SLIDER_RELEASED 10450): the button was released or a key
//   moved the position.
// Both carry the control's id (GetId) and the position (GetInt).
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/event.h>

#include <cstdint>
#include <string>

namespace orvi {

inline constexpr int WM_SLIDER_DRAGGING = 10449;  // WM_USER + 9425
inline constexpr int WM_SLIDER_RELEASED = 10450;  // WM_USER + 9426
wxDECLARE_EVENT(EVT_SLIDER_DRAGGING, wxCommandEvent);
wxDECLARE_EVENT(EVT_SLIDER_RELEASED, wxCommandEvent);

// A key colour standing for the colour of the bitmap's pixel at (key x, key y).
inline constexpr std::uint32_t kKeyFromPixel = 0xFF000000;

// The slider's geometry along its axis (horizontal: width, thumb width, left and right
// margins; vertical: the same with height, thumb height, top and bottom margins).
struct SliderAxis {
    int minimum = 0, maximum = 100;
    int length = 0;       // channel width (or height)
    int thumb = 0;        // thumb width (or height)
    int marginStart = 0;  // left (or top)
    int marginEnd = 0;    // right (or bottom)
};
// The thumb centre pixel of a position.
int ThumbCentre(const SliderAxis& a, int position);
// The position of a pixel (not clamped).
int PositionOfPixel(const SliderAxis& a, int pixel);
// The position after a key; false for keys the slider does not take.
bool SliderKeyPosition(int keyCode, int position, int minimum, int maximum, int page, int* result);

class CBitmapSlider : public wxControl {
public:
    CBitmapSlider(wxWindow* parent, wxWindowID id, const wxRect& rect);
    ~CBitmapSlider() override;

    // An empty channel path unloads the channel (true). Otherwise loads it (false on
    // failure), with transparent its mask from the key colour (kKeyFromPixel: the pixel at
    // keyX, keyY); an active channel when given (its failure unloads both, false). The
    // control takes the channel's size.
    bool LoadChannelBitmaps(const std::string& channel, const std::string& active, bool transparent,
                            std::uint32_t key = 0xFF00FF, int keyX = 0, int keyY = 0);
    bool LoadThumbBitmaps(const std::string& thumb, const std::string& active, bool transparent,
                          std::uint32_t key = 0xFF00FF, int keyX = 0, int keyY = 0);

    void SetRange(int minimum, int maximum);
    void SetPos(int position);  // clamped
    int GetPos() const { return position_; }
    int GetRangeMin() const { return minimum_; }
    int GetRangeMax() const { return maximum_; }
    void SetPageSize(int page) { page_ = page; }
    void SetMargins(int left, int top, int right, int bottom);
    void SetVertical(bool on) { vertical_ = on; }
    void SetDrawFocusRect(bool on) { drawFocusRect_ = on; }
    // While off the control ignores mouse and keys and draws no thumb.
    void SetSliderEnabled(bool on);
    bool SliderEnabled() const { return enabled_; }
    bool Dragging() const { return dragging_; }
    SliderAxis Axis() const;
    // The thumb centre of the current position.
    int ThumbCentrePixel() const { return ThumbCentre(Axis(), position_); }
    void Render(wxDC& dc);

private:
    void OnPaint(wxPaintEvent& e);
    void OnDown(wxMouseEvent& e);
    void OnMove(wxMouseEvent& e);
    void OnUp(wxMouseEvent& e);
    void OnKey(wxKeyEvent& e);
    void OnFocus(wxFocusEvent& e);
    void OnLost(wxMouseCaptureLostEvent& e);
    void Post(const wxEventType& type);
    void DragTo(int mouseAlongAxis);

    int maximum_ = 100, minimum_ = 0, position_ = 0, page_ = 20;
    int width_ = 0, height_ = 0, thumbWidth_ = 0, thumbHeight_ = 0;
    int marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
    int grabOffset_ = 0;
    bool vertical_ = false, dragging_ = false, focused_ = false, drawFocusRect_ = true, enabled_ = true;
    bool transparentChannel_ = false, transparentThumb_ = false;
    wxBitmap channel_, activeChannel_, thumb_, activeThumb_;  // masked when transparent
};

}  // namespace orvi
