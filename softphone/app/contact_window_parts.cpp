/*
 * Helpers for windows without a caption: dragging by event handlers bound to the window, drawing
 * of fitted pictures and dotted lines, and a picture of the whole window. The picture is built in
 * layers, with the background first, then RenderChildren, then a loop that draws text boxes,
 * combos and labels on top.
 */
#include "softphone/app/contact_window_parts.h"

#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <memory>

#include "softphone/app/call_window_parts.h"
#include "softphone/app/skin.h"

namespace orvi::softphone {

const wxColour kContactHeader(242, 242, 242);
const wxColour kContactSeparator(158, 150, 176);

void EnableHandDrag(wxTopLevelWindow* window) {
    struct Drag {
        bool on = false;
        wxPoint offset;
    };
    // The handlers run long after this function returns, so they own the drag state jointly.
    auto drag = std::make_shared<Drag>();
    window->Bind(wxEVT_LEFT_DOWN, [window, drag](wxMouseEvent& e) {
        drag->on = true;
        // Where the window was gripped, from its top left corner: a window at (100, 100) pressed
        // at screen (130, 120) gives (30, 20), and a pointer at (200, 200) then moves it to (170,
        // 180).
        drag->offset = window->ClientToScreen(e.GetPosition()) - window->GetPosition();
        // Capture keeps the motion and release events coming when the pointer outruns the window.
        if (!window->HasCapture()) window->CaptureMouse();
    });
    window->Bind(wxEVT_MOTION, [window, drag](wxMouseEvent& e) {
        if (drag->on && e.LeftIsDown()) window->Move(window->ClientToScreen(e.GetPosition()) - drag->offset);
    });
    window->Bind(wxEVT_LEFT_UP, [window, drag](wxMouseEvent&) {
        drag->on = false;
        if (window->HasCapture()) window->ReleaseMouse();
    });
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, [drag](wxMouseCaptureLostEvent&) { drag->on = false; });
    // Destroy events of child windows also travel up to here, hence the object test; a window must
    // not be destroyed while it holds the capture.
    window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == window && window->HasCapture()) window->ReleaseMouse();
        e.Skip();
    });
}

void DrawPictureFitted(wxDC& dc, const wxImage& image, const contacts::PixelRect& target, const wxRect& clip) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // Filled before the checks, so an earlier picture is wiped even when there is no new one.
    dc.DrawRectangle(clip);
    if (!image.IsOk() || target.width <= 0 || target.height <= 0 || clip.IsEmpty()) return;
    wxDCClipper clipper(dc, clip);
    DrawImage(dc, image, target.x, target.y, target.width, target.height);
}

void DrawDottedLine(wxDC& dc, int x, int y) {
    dc.SetPen(wxPen(wxColour(171, 171, 171), 1, wxPENSTYLE_DOT));
    dc.DrawLine(x, y, kContactWindowW - x, y);
}

wxBitmap RenderContactWindow(wxWindow* window, const std::function<void(wxDC&)>& background) {
    const wxSize size = window->GetClientSize();
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC dc(bmp);
    background(dc);
    RenderChildren(dc, window);
    for (wxWindow* child : window->GetChildren()) {
        // Dialogs opened from the window are in its child list too, but do not lie on its surface.
        if (!child->IsShown() || child->IsTopLevel()) continue;
        wxString text;
        bool framed = true;
        if (auto* phone = dynamic_cast<CPhoneEdit*>(child)) {
            text = phone->GetValue();
            framed = (phone->GetWindowStyle() & wxBORDER_NONE) == 0;
        } else if (auto* box = dynamic_cast<wxTextCtrl*>(child)) {
            text = box->GetValue();
        } else if (auto* combo = dynamic_cast<wxChoice*>(child)) {
            text = combo->GetStringSelection();
        } else if (auto* label = dynamic_cast<CFontStatic*>(child)) {
            // The label paints from its own (0, 0), so it gets its own bitmap; the inner block
            // ends that DC before the bitmap is drawn.
            wxBitmap part(child->GetSize().x, child->GetSize().y, 24);
            {
                wxMemoryDC pdc(part);
                label->Render(pdc);
            }
            dc.DrawBitmap(part, child->GetPosition());
            continue;
        } else {
            continue;
        }
        const wxRect r = child->GetRect();
        dc.SetPen(framed ? wxPen(wxColour(200, 200, 200)) : *wxTRANSPARENT_PEN);
        dc.SetBrush(child->IsEnabled() ? wxBrush(child->GetBackgroundColour()) : wxBrush(wxColour(236, 236, 236)));
        dc.DrawRectangle(r);
        dc.SetFont(child->GetFont());
        dc.SetTextForeground(child->GetForegroundColour());
        wxDCClipper clip(dc, r);
        // Framed controls have their text set in by 4 pixels; borderless ones start at their
        // corner.
        dc.DrawText(text, r.x + (framed ? 4 : 0), r.y + (framed ? 4 : 0));
    }
    // The bitmap has to leave the DC before the caller can use it.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

}  // namespace orvi::softphone
