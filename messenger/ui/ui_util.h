#pragma once
// Small pieces every dialog of the kit uses: colours written as 0x00BBGGRR, dialog units
// for dialogs laid out in code, the skin fonts, and dragging a window by a band.
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/toplevel.h>

#include <cstdint>
#include <functional>
#include <string>

#include "messenger/ui/dialog_units.h"

namespace orvi {

// UTF-8 text to the toolkit (a narrow literal would be empty under the C locale).
inline wxString U8(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
inline wxString U8(const char* text) { return wxString::FromUTF8(text); }
inline std::string ToU8(const wxString& text) { return std::string(text.utf8_str()); }

// A colour written as the other platform writes it: 0x00BBGGRR (red in the low byte).
wxColour ColorFromRef(std::uint32_t colorRef);
std::uint32_t ColorToRef(const wxColour& colour);

// Dialog units (DluToPixelsX, DluToPixelsY in dialog_units.h): the same on every machine,
// whatever fonts it has (the toolkit's own conversion follows the dialog's actual font,
// which a fallback font changes).
wxSize DluToPixels(int cx, int cy);
// A rectangle given as x, y, width, height in dialog units.
wxRect DluRect(int x, int y, int cx, int cy);
inline wxRect DluRect(const DluBox& b) { return wxRect(b.Left(), b.Top(), b.Width(), b.Height()); }

// The faces of the skin.
inline constexpr const char* kFaceGulimChe = "굴림체";
inline constexpr const char* kFaceDotumChe = "돋움체";
inline constexpr const char* kFaceArial = "Arial";
// The font family list handed to the text layout: the face itself first (used wherever
// it is installed), then the installed faces that stand in for it (the Nanum fonts carry
// the Korean glyphs).
std::string SkinFontFamilies(const std::string& face);
// A font of the face at the given point size; bold is weight 700.
wxFont MakeSkinFont(const std::string& face, int points, bool bold = false);

// Drags a top-level window by a band: a left press inside the band (the whole window
// when no test is given) captures the mouse, and the window follows it until the button
// is released. Bound to `surface`, the window that receives the band's mouse events.
class CBandDrag {
public:
    CBandDrag(wxWindow* surface, wxTopLevelWindow* window, std::function<bool(const wxPoint&)> inBand = {});
    ~CBandDrag();
    CBandDrag(const CBandDrag&) = delete;
    CBandDrag& operator=(const CBandDrag&) = delete;
    bool Dragging() const { return dragging_; }

private:
    void OnDown(wxMouseEvent& e);
    void OnMove(wxMouseEvent& e);
    void OnUp(wxMouseEvent& e);
    void OnLost(wxMouseCaptureLostEvent& e);
    void Stop();
    wxWindow* surface_;
    wxTopLevelWindow* window_;
    std::function<bool(const wxPoint&)> inBand_;
    bool dragging_ = false;
    wxPoint startMouse_;
    wxPoint startPos_;
};

}  // namespace orvi
