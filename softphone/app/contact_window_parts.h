#pragma once
// What the address book's entry dialogs and the contact card share: dragging the window
// by hand, a picture drawn fitted to its rectangle, the dotted separator, and a picture
// of the whole window for screenshots.

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include <functional>

#include "softphone/contacts/contact_card.h"

namespace orvi::softphone {

// The windows' size, and their header, separator and line colours.
constexpr int kContactWindowW = 322;
constexpr int kContactWindowH = 482;
extern const wxColour kContactHeader;     // RGB 242, 242, 242
extern const wxColour kContactSeparator;  // RGB 158, 150, 176

// The window follows the mouse while the left button is held on its own surface (the
// windows have no caption).
void EnableHandDrag(wxTopLevelWindow* window);

// Fills clip white and draws the whole image at target's corner, scaled by target's
// width over the image's, clipped to clip. Nothing but the fill for an invalid image.
void DrawPictureFitted(wxDC& dc, const wxImage& image, const contacts::PixelRect& target, const wxRect& clip);

// The dotted separator: one pixel, RGB 171, 171, 171, from (x, y) to (322 - x, y).
void DrawDottedLine(wxDC& dc, int x, int y);

// The window as a picture: its background, then its image buttons, labels, boxes and
// combos as they look (the toolkit's own controls drawn as their text).
wxBitmap RenderContactWindow(wxWindow* window, const std::function<void(wxDC&)>& background);

}  // namespace orvi::softphone
