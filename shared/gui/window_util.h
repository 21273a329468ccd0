#pragma once
// Window helpers that need a real window.

#include <wx/gdicmn.h>
#include <wx/window.h>

namespace orvi {

// The top-left corner that centres a size on a rectangle (integer division).
wxPoint CenteredOrigin(const wxRect& reference, const wxSize& size);
// False for no window; true and nothing else for no reference; otherwise moves window,
// keeping its size, so that its centre lies on the reference window's centre; true.
bool CenterWindowOn(wxWindow* window, wxWindow* reference);
// Shows the window, raises it and, with focus set, gives it the focus.
void ShowAndActivate(wxWindow* window, int unused, bool focus);
// Asks the desktop to draw attention to the window (flag: until it is activated).
void FlashWindowAlert(wxWindow* window, bool flag);

}  // namespace orvi
