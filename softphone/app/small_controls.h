#pragma once
// The softphone's small skinned controls:
//   CCustomButton  a flat grey push button with white text and a raised or sunken edge;
//   CFlatCombo     a read-only combo box whose face is painted from three skin images;
//   CFontStatic    a text label with its own font, colour, style and background;
//   CPhoneEdit     an edit with its own colours that forces alphanumeric input while it
//                  has the focus and keeps its change notifications to itself;
//   CMemDC1        an off-screen picture that lands on its target when it is destroyed.

#include <wx/control.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/odcombo.h>
#include <wx/textctrl.h>

#include <memory>
#include <optional>
#include <string>

#include "softphone/core/control_logic.h"

namespace orvi::softphone {

class CCustomButton : public wxControl {
public:
    CCustomButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size);
    bool IsPressed() const { return pressed_; }
    // Draws the button as a paint does.
    void Render(wxDC& dc);
    void HandleMouseDown();
    void HandleMouseUp(bool inside);

private:
    void OnPaint(wxPaintEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    bool pressed_ = false;
};

class CFlatCombo : public wxOwnerDrawnComboBox {
public:
    CFlatCombo(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    // Skin image numbers of the left, right and middle pieces (0: none); no repaint.
    void SetBitmaps(int left, int right, int middle);
    void SetSelectedColors(const wxColour& back, const wxColour& text);
    void SetNormalColors(const wxColour& back, const wxColour& text);
    // The face: the three pieces, the inner fill by focus and the selection's text.
    void PaintFace(wxDC& dc, const wxRect& rect);
    // The inner rectangle: the client without the side pieces, 10 pixels in at top and bottom.
    static wxRect InnerRect(const wxRect& client, int leftWidth, int rightWidth);

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;

private:
    int left_ = 0, right_ = 0, middle_ = 0;
    std::optional<wxColour> selBack_, selText_, normBack_, normText_;
};

class CFontStatic : public wxControl {
public:
    CFontStatic(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size);
    // Stores the colour and turns the background fill on.
    void SetBackground(const wxColour& colour);
    void SetFontStyle(const std::string& face, int height, const wxColour& colour, unsigned flags);
    void SetStyleFlags(unsigned flags) { style_.SetStyleFlags(flags); }
    const FontStaticStyle& Style() const { return style_; }
    const std::string& FaceName() const { return face_; }
    int FontHeight() const { return height_; }
    // Draws the label as a paint does.
    void Render(wxDC& dc);

private:
    void OnPaint(wxPaintEvent&);
    void OnClick(wxMouseEvent&);
    FontStaticStyle style_;
    bool backgroundFill_ = false;
    std::string face_ = "MS Sans Serif";
    wxColour textColour_{0, 0, 0};
    wxColour background_;
    int height_ = 8;
};

class CPhoneEdit : public wxTextCtrl {
public:
    CPhoneEdit(wxWindow* parent, int id, const wxString& value, const wxPoint& pos, const wxSize& size,
               long style = 0);
    void SetTextColor(const wxColour& colour);
    void SetBackColor(const wxColour& colour);
    // The hint (kept, not painted) and the conversion mode forced while focused.
    void SetHintText(const wxString& hint, std::uint32_t conversionMode);
    const wxString& HintText() const { return hint_; }
    // Replaces the input-method backend (tests).
    void SetInputMethodBackend(std::unique_ptr<InputMethodBackend> backend) { ime_ = std::move(backend); }
    const InputModeForcer& InputMode() const { return forcer_; }
    void HandleSetFocus();
    void HandleKillFocus();

private:
    void OnSetFocus(wxFocusEvent&);
    void OnKillFocus(wxFocusEvent&);
    void OnText(wxCommandEvent&) {}
    wxString hint_;
    InputModeForcer forcer_;
    std::unique_ptr<InputMethodBackend> ime_;
};

class CMemDC1 {
public:
    // area all zero: the target's clipping box (or its whole size).
    CMemDC1(wxDC& target, const wxRect& area = wxRect(), bool copyFirst = false);
    ~CMemDC1();
    CMemDC1(const CMemDC1&) = delete;
    CMemDC1& operator=(const CMemDC1&) = delete;
    // Where to draw: the off-screen picture, or the target itself for a printer.
    wxDC& DC();
    bool IsOffScreen() const { return offScreen_; }
    const wxRect& Area() const { return area_; }

private:
    wxDC& target_;
    wxRect area_;
    bool offScreen_ = true;
    wxBitmap bitmap_;
    std::unique_ptr<wxMemoryDC> memory_;
};

}  // namespace orvi::softphone
