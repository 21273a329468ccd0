#pragma once
// CButtonD: a push button drawn from bitmap files, one per state (up, down, hover,
// disabled), optionally through a colour key so that the window shows through, with an
// optional caption over the bitmap, a tooltip, a hover state (only with a hover
// bitmap), and a toggle or radio-group mode. It sends wxEVT_BUTTON with its id.
//
// The owner sets the public settings right after construction, then loads the bitmaps
// (which sizes the button to the up bitmap).
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/font.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvi {

class CButtonD;
// The radio group of toggle buttons; the owner keeps it alive as long as its buttons.
using ButtonGroup = std::vector<CButtonD*>;

enum class ButtonImage { Up, Down, Hover, Disabled };

// The state bits the choice looks at (as the other platform's owner-draw item state).
struct ButtonItemState {
    bool disabled = false;
    bool selected = false;  // pressed
    bool defaultButton = false;
    bool checked = false;
};

// Which image a button shows. Not in toggle mode: disabled, else down when pressed, else
// hover when default or hovered, else down when checked, else up. In toggle mode: down
// when checked, else hover when default or hovered, else up. An image that is not loaded
// falls back to up.
ButtonImage ChooseButtonImage(const ButtonItemState& state, bool toggleMode, bool checked, bool hover,
                              const bool loaded[4]);

// Text alignment flags of the caption (as the other platform's text alignment).
inline constexpr unsigned TA_LEFT = 0;
inline constexpr unsigned TA_RIGHT = 2;
inline constexpr unsigned TA_CENTER = 6;

class CButtonD : public wxControl {
public:
    // rect: where the button sits in the parent's client area (its size follows the up
    // bitmap once loaded).
    CButtonD(wxWindow* parent, wxWindowID id, const wxString& caption, const wxRect& rect);
    ~CButtonD() override;

    // Nothing unless up and down are both given; hover and disabled when given. A file
    // that does not load leaves that state's image as it was. Resizes to the up bitmap.
    void LoadStateBitmaps(const std::string& up, const std::string& down, const std::string& hover = {},
                          const std::string& disabled = {});
    void SetTipText(const wxString& text);
    void SetTextFont(const wxFont& font) { font_ = font; }
    bool IsChecked() const { return checked; }
    void SetChecked(bool on);
    bool IsHover() const { return hover_; }
    bool IsPressed() const { return pressed_; }
    bool HasImage(ButtonImage image) const { return images_[static_cast<int>(image)].IsOk(); }
    // The image the button shows now.
    ButtonImage CurrentImage() const;
    // The layout rectangle: the button's place in the parent, sized to the up bitmap.
    const wxRect& LayoutRect() const { return layout_; }
    // Draws the button as it looks now into dc at (0, 0) (its own paint goes through it).
    void Render(wxDC& dc);

    // Settings of the owner.
    bool checked = false;
    bool toggleMode = false;
    bool transparent = false;
    bool drawText = false;
    int bitmapX = 0, bitmapY = 0;
    unsigned textAlign = TA_CENTER;
    int textXOffset = 0, textYOffset = 0;
    std::uint32_t colorKey = 0xFF00FF;
    std::uint32_t textColor = 0;
    std::uint32_t activeTextColor = 0;
    ButtonGroup* group = nullptr;

protected:
    wxSize DoGetBestSize() const override { return layout_.GetSize(); }

private:
    void OnPaint(wxPaintEvent& e);
    void OnDown(wxMouseEvent& e);
    void OnUp(wxMouseEvent& e);
    void OnEnter(wxMouseEvent& e);
    void OnLeave(wxMouseEvent& e);
    void OnLost(wxMouseCaptureLostEvent& e);
    void Resize();
    wxBitmap images_[4];
    wxFont font_;
    wxRect layout_;
    bool hover_ = false;
    bool pressed_ = false;
};

}  // namespace orvi
