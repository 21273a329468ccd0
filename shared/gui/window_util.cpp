/*
 * Centres, shows and flashes wxWidgets windows. CenterWindowOn gets its position from
 * CenteredOrigin, and the functions that take a window do nothing when it is null.
 */
#include "shared/gui/window_util.h"

#include <wx/toplevel.h>

namespace orvi {

wxPoint CenteredOrigin(const wxRect& reference, const wxSize& size) {
    // Left + left + width is twice the centre: left 100 and width 300 give 500 / 2 = 250, so a
    // window 80 wide starts at 210.
    const int cx = (reference.GetLeft() + reference.GetLeft() + reference.GetWidth()) / 2;
    const int cy = (reference.GetTop() + reference.GetTop() + reference.GetHeight()) / 2;
    return wxPoint(cx - size.GetWidth() / 2, cy - size.GetHeight() / 2);
}

bool CenterWindowOn(wxWindow* window, wxWindow* reference) {
    if (!window) return false;
    if (!reference) return true;
    wxPoint origin = CenteredOrigin(reference->GetScreenRect(), window->GetSize());
    // Move places a child in its parent's client coordinates, but origin is in screen coordinates.
    if (!window->IsTopLevel() && window->GetParent()) origin = window->GetParent()->ScreenToClient(origin);
    window->Move(origin);
    window->Refresh();
    return true;
}

void ShowAndActivate(wxWindow* window, int /*unused*/, bool focus) {
    if (!window) return;
    window->Show();
    window->Raise();
    if (focus) window->SetFocus();
}

void FlashWindowAlert(wxWindow* window, bool flag) {
    auto* top = window ? wxDynamicCast(wxGetTopLevelParent(window), wxTopLevelWindow) : nullptr;
    if (top) top->RequestUserAttention(flag ? wxUSER_ATTENTION_ERROR : wxUSER_ATTENTION_INFO);
}

}  // namespace orvi
