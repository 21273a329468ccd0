#pragma once
// What the call windows, the in-call keypad and the dial page share: their skinned
// buttons and read-only text fields, the caller's picture in its box, the keyboard's key
// map in toolkit codes, and a picture of the page with its children for screenshots.

#include <wx/dc.h>
#include <wx/event.h>
#include <wx/image.h>

#include <array>
#include <string>

#include "softphone/app/gdip_button.h"
#include "softphone/app/small_controls.h"
#include "softphone/core/dial_logic.h"

namespace orvi::softphone {

// A skinned button: standard and alternate image (alt 0: none), caption, placement.
CGdipButton* MakeSkinButton(wxWindow* parent, int id, int stdImage, int altImage, const wxRect& rect,
                            const wxString& caption = wxEmptyString);
// A read-only, centred text field with its colours and font.
CPhoneEdit* MakeInfoEdit(wxWindow* parent, int id, const wxRect& rect, const wxColour& back,
                         const wxColour& text, const wxFont& font);
// The call windows' text font: 14 pixels, bold, the main face. The number font: 16 pixels.
wxFont CallTextFont();
wxFont NumberFont();

// A picture file as an image (invalid when it cannot be read).
wxImage LoadCallerPicture(const std::string& path);
// Draws the picture into its box at the window's box origin: white fill, clipped.
void DrawCallerPicture(wxDC& dc, const wxImage& picture, int originX, int originY);

// The key map for a toolkit key-down.
DialKeyAction DialActionForKey(int wxKeyCode, bool shift);

// The twelve keys of the dial page and the in-call keypad, in the order 1..9, *, 0, #.
struct DialKey {
    int id;
    char ch;
    int stdImage, altImage;
    int column, row;
};
extern const DialKey kDialKeys[12];
const DialKey* DialKeyById(int id);
// Makes the twelve keys in their grid (96 x 44, 106 and 54 pixels apart) from `top`.
void MakeDialKeys(wxWindow* parent, std::array<CGdipButton*, 12>& keys, int top);

// Draws the page's visible children (buttons, pictures, text fields) over what dc holds.
void RenderChildren(wxDC& dc, wxWindow* page);

// A text by number as a toolkit string.
wxString Text(unsigned id);

}  // namespace orvi::softphone
