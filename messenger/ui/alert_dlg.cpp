/*
 * Gives the pop-up windows their shared behaviour: placing without taking the focus, dragging,
 * timers and opacity, with the alert and ring windows adding how they appear. place_, keepPlace_
 * and dragging_ work together: a placed window returns to its place when something else moves it,
 * until the user drags it. Timers run either as real wxTimers or, in manual mode, as mere records
 * of id and period. Both kinds of window start their fader before they are shown, so the first
 * visible frame already has the starting opacity.
 */
#include "messenger/ui/alert_dlg.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/pen.h>

#include <mutex>

#include "messenger/core/persist/image.h"
#include "messenger/ui/draw_helpers.h"

namespace orvi {

namespace {
// Guards g_sink, which is set and read through separate functions.
std::mutex g_sinkMutex;
PopupOpacitySink g_sink;

// No taskbar entry, above other windows, no decoration: X11 has no place "behind the
// taskbar", so the pop-ups stay on top instead.
constexpr long kPopupStyle = wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW;
}  // namespace

// An empty sink switches ApplyAlpha back to the window's own transparency.
void SetPopupOpacitySink(PopupOpacitySink sink) {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
}

// Returns an invalid wxImage for a null image or undecodable bytes, so check IsOk before using the
// result.
wxImage DecodeImageBytes(const CImage& image) {
    if (image.IsNull()) return wxImage();
    EnsureImageHandlers();
    wxMemoryInputStream in(image.Bytes().data(), image.Bytes().size());
    wxImage decoded;
    wxLogNull quiet;  // a file that is no picture stays empty
    decoded.LoadFile(in);
    return decoded;
}

// The transparent brush leaves the content already painted, so call this after the background. In
// a 200 x 100 window the outer line is 200 x 100 at 0,0 and the inner one 198 x 98 at 1,1.
void DrawBumpFrame(wxWindow* window, wxDC& dc) {
    const wxSize s = window->GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A bump edge: raised outer line, sunken inner line.
    dc.SetPen(wxPen(wxColour(255, 255, 255)));
    dc.DrawRectangle(0, 0, s.x, s.y);
    dc.SetPen(wxPen(wxColour(160, 160, 160)));
    dc.DrawRectangle(1, 1, s.x - 2, s.y - 2);
}

// ---- CPopupWindow ----

CPopupWindow::CPopupWindow(const wxSize& size, const wxString& title)
    : CBaseFrame(nullptr, wxID_ANY, title, size, kPopupStyle) {
    Bind(wxEVT_LEFT_DOWN, &CPopupWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPopupWindow::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CPopupWindow::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPopupWindow::OnCaptureLost, this);
    Bind(wxEVT_TIMER, &CPopupWindow::OnWxTimer, this);
    // The controls keep the places they were given: a frame would stretch a lone child
    // (the notice's close button) over its whole client area.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Refresh(); });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        // The move back waits until the current event is done, and the test is repeated then
        // because a drag or a new place may have come in between.
        if (keepPlace_ && !dragging_ && GetPosition() != place_)
            CallAfter([this] {
                if (keepPlace_ && !dragging_ && GetPosition() != place_) Move(place_);
            });
        e.Skip();
    });
    // A close request (the close button, the desktop) only hides the pop-up: the owner
    // keeps it for the next showing, and running timers go on until they end.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // A close that cannot be vetoed is passed on to the default handling, which destroys the
        // window.
        if (!e.CanVeto()) {
            e.Skip();
            return;
        }
        e.Veto();
        Hide();
    });
}

// wxWidgets does not allow a window to be destroyed while it holds the mouse capture.
CPopupWindow::~CPopupWindow() {
    for (auto& t : timers_) t.second->Stop();
    if (HasCapture()) ReleaseMouse();
}

// Setting an id again restarts its timer with the new period. In manual mode nothing fires; the
// period is just noted for RunningTimers.
void CPopupWindow::SetTimer(int id, unsigned periodMs) {
    periodMs = EffectiveTimerPeriod(periodMs);
    if (manualTimers_) {
        manual_[id] = periodMs;
        return;
    }
    auto& timer = timers_[id];
    if (!timer) timer = std::make_unique<wxTimer>(this, id);
    timer->Start(static_cast<int>(periodMs));
}

// The wxTimer object is stopped but stays in the map, so the next SetTimer with this id reuses it.
void CPopupWindow::KillTimer(int id) {
    manual_.erase(id);
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->Stop();
}

// Timers already running are stopped and not carried over into the manual list, so switch before
// setting any that should appear there.
void CPopupWindow::UseManualTimers() {
    for (auto& t : timers_) t.second->Stop();
    manualTimers_ = true;
}

std::map<int, unsigned> CPopupWindow::RunningTimers() const {
    if (manualTimers_) return manual_;
    std::map<int, unsigned> running;
    for (const auto& t : timers_)
        if (t.second->IsRunning()) running[t.first] = static_cast<unsigned>(t.second->GetInterval());
    return running;
}

void CPopupWindow::OnWxTimer(wxTimerEvent& e) { OnPopupTimer(e.GetId()); }

void CPopupWindow::ApplyAlpha(std::uint8_t alpha) {
    PopupOpacitySink sink;
    {
        // The sink is copied under the lock and called outside it, so a sink that calls
        // SetPopupOpacitySink does not deadlock.
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink) {
        sink(this, alpha);
        return;
    }
    if (CanSetTransparent()) SetTransparent(alpha);
}

void CPopupWindow::PlaceAt(const wxPoint& pos) {
    // Stored before the move, so the move handler sees the window at its expected place and does
    // not correct it.
    place_ = pos;
    keepPlace_ = true;
    Move(pos);
}

void CPopupWindow::ShowAtWithoutFocus(const wxPoint& pos) {
    PlaceAt(pos);
    if (!IsShown()) ShowWithoutActivating();
    // Repeated because a window manager may choose its own place for a window when it is first
    // shown.
    Move(pos);
}

void CPopupWindow::OnCustomPaint(wxDC& dc) {
    PaintBackground(dc);
    PaintFrame(dc);
}

bool CPopupWindow::OnPreKeyDown(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (key != WXK_ESCAPE && key != WXK_RETURN && key != WXK_NUMPAD_ENTER) return false;
    // Close goes through the close handler above, so Escape and Enter hide the pop-up and do not
    // destroy it.
    Close();
    return true;
}

// A second call during a drag keeps the first anchor. keepPlace_ is cleared so the move handler
// does not pull the window back; it stays where it is dropped until the next PlaceAt.
void CPopupWindow::BeginDrag(const wxPoint& clientPoint) {
    if (dragging_) return;
    anchor_ = clientPoint;
    if (!HasCapture()) CaptureMouse();
    dragging_ = true;
    keepPlace_ = false;
}

void CPopupWindow::OnLeftDown(wxMouseEvent& e) {
    BeginDrag(e.GetPosition());
    e.Skip();
}

void CPopupWindow::OnMotion(wxMouseEvent& e) {
    if (dragging_) {
        wxRect r = GetScreenRect();
        // With the anchor at 10,10 and the pointer at 15,12 the window moves by 5,2, which brings
        // the pointer back over the anchor.
        r.Offset(e.GetPosition().x - anchor_.x, e.GetPosition().y - anchor_.y);
        ClampRectToWorkArea(r);
        SetSize(r);
        Refresh();
    }
    e.Skip();
}

void CPopupWindow::OnLeftUp(wxMouseEvent& e) {
    if (dragging_) {
        if (HasCapture()) ReleaseMouse();
        dragging_ = false;
    }
    e.Skip();
}

// The capture is already gone, so there is nothing to release; wxWidgets expects a window that
// captures the mouse to handle this event.
void CPopupWindow::OnCaptureLost(wxMouseCaptureLostEvent&) { dragging_ = false; }

// ---- CAlertDialog ----

CAlertDialog::CAlertDialog(const wxSize& size) : CStyledPopup(size) {}

void CAlertDialog::ShowAlert(unsigned fadeMs, unsigned holdMs) {
    const wxRect work = PrimaryWorkArea(EnumMonitors());
    const wxSize size = GetSize();
    fader_.Start(fadeMs, holdMs);  // alpha 125 before the window shows
    ShowAtWithoutFocus(PopupCornerPosition(work, size));
}

// ---- CRingDialog ----

CRingDialog::CRingDialog(const wxSize& size, const wxString& title) : CStyledPopup(size, title) {}

void CRingDialog::ShowRing() {
    const wxRect work = PrimaryWorkArea(EnumMonitors());
    fader_.Start();  // alpha 0: invisible until the fade-in
    ShowAtWithoutFocus(PopupCornerPosition(work, GetSize()));
}

// Moves the window without showing it, and makes the new position the one it is held at, even
// after a drag.
void CRingDialog::Place(int slot, bool raised) {
    const wxRect work = PrimaryWorkArea(EnumMonitors());
    PlaceAt(PopupCornerPosition(work, GetSize(), slot, raised));
}

void CRingDialog::PlaceAboveTray(int slot) { Place(slot, false); }
void CRingDialog::PlaceAboveTrayRaised(int slot) { Place(slot, true); }

}  // namespace orvi
