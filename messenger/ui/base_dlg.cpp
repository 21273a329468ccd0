/*
 * Gives windows a painted backdrop and key handling, and separately lets them be resized by
 * dragging their borders while anchored children follow. CBaseDlgCore and CResizeCore are each
 * attached to an existing window, bind their handlers to it and unbind them in their destructors,
 * so the window must still be usable then. A border drag sets the window's size, the size event
 * that follows reaches the anchor list, and the list shifts or stretches the children by the
 * change since the last recorded size. The rectangle math sits in free functions that need no
 * window.
 */
#include "messenger/ui/base_dlg.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdio>

#include "messenger/core/persist/registry_access.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"

namespace orvi {

// ---- anchors ----

wxRect ApplyAnchor(const wxRect& control, unsigned flags, int dx, int dy, int newClientWidth) {
    flags &= 0xFF;
    wxRect r = control;
    // On each axis the first matching flag wins, stretching before moving before centring.
    // Centring ignores the old x and dx: a control 100 wide in a client area of 500 goes to 250 -
    // 50 = 200.
    if (flags & ANCHOR_STRETCH_H)
        r.width += dx;
    else if (flags & ANCHOR_MOVE_RIGHT)
        r.x += dx;
    else if (flags & ANCHOR_CENTER_H)
        r.x = newClientWidth / 2 - control.width / 2;
    if (flags & ANCHOR_STRETCH_V)
        r.height += dy;
    else if (flags & ANCHOR_MOVE_DOWN)
        r.y += dy;
    return r;
}

void CAnchorList::AddAnchor(int controlId, unsigned flags) {
    // Flags go in the high 16 bits and the id in the low 16, so OnSize reads ids back as 0 to
    // 65535. An id added twice would be moved twice per size change.
    entries_.push_back((static_cast<std::uint32_t>(flags) << 16) | (static_cast<std::uint32_t>(controlId) & 0xFFFF));
}

bool CAnchorList::OnSize(int w, int h, bool minimised, const std::function<bool(int, wxRect&)>& getRect,
                         const std::function<void(int, const wxRect&)>& moveTo) {
    // Leaves the last size alone, so the restore that follows is measured against the size before
    // minimising and not against a tiny one.
    if (minimised) return false;
    const int dx = w - lastWidth_, dy = h - lastHeight_;
    bool moved = false;
    // A last width of 0 means that no size is recorded yet: that call only sets the baseline.
    // Later ones apply the difference to the controls' current rectangles, so 400 to 460 adds 60.
    if (lastWidth_ != 0) {
        resized_ = true;
        for (std::uint32_t entry : entries_) {
            const int id = static_cast<int>(entry & 0xFFFF);
            const unsigned flags = (entry >> 16) & 0xFF;
            wxRect r;
            if (!flags || !getRect(id, r)) continue;
            moveTo(id, ApplyAnchor(r, flags, dx, dy, w));
            moved = true;
        }
    }
    lastWidth_ = w;
    lastHeight_ = h;
    return moved;
}

void CAnchorList::Forget() {
    // The anchors stay in the list; the zero width turns the next OnSize into a new baseline.
    lastWidth_ = lastHeight_ = 0;
    resized_ = false;
}

// ---- grab zones ----

HitZone ResizeHitTest(int rx, int ry, int W, int H) {
    const int z = kResizeZone;
    // Corners are tested before the edges, since a point in a corner also meets the test of an
    // edge. The bottom-left corner is sorted out within the left-edge case.
    if (rx < z && ry < z) return HitZone::TopLeft;
    if (rx > W - z && ry < z) return HitZone::TopRight;
    if (rx > W - z && ry > H - z) return HitZone::BottomRight;
    if (rx < z) return ry > H - z ? HitZone::BottomLeft : HitZone::Left;
    if (ry < z) return HitZone::Top;
    if (rx > W - z) return HitZone::Right;
    if (ry > H - z) return HitZone::Bottom;
    return HitZone::Client;
}

wxRect ApplyResizeDrag(HitZone zone, const wxRect& start, int dx, int dy, const wxSize& minimum) {
    const bool left = zone == HitZone::Left || zone == HitZone::TopLeft || zone == HitZone::BottomLeft;
    const bool right = zone == HitZone::Right || zone == HitZone::TopRight || zone == HitZone::BottomRight;
    const bool top = zone == HitZone::Top || zone == HitZone::TopLeft || zone == HitZone::TopRight;
    const bool bottom = zone == HitZone::Bottom || zone == HitZone::BottomLeft || zone == HitZone::BottomRight;
    wxRect r = start;
    // At least 1 by 1, also when the minimum is empty, as it is after OnDestroy.
    const int minW = std::max(minimum.x, 1), minH = std::max(minimum.y, 1);
    if (left) {
        r.width = std::max(start.width - dx, minW);
        // Computed from the clamped width, so the right edge stays put. Start x 100, width 300,
        // minimum 200 and dx 250 give width 200 and x 200, with the right edge still at 400. The
        // top edge works the same way.
        r.x = start.x + start.width - r.width;
    } else if (right) {
        r.width = std::max(start.width + dx, minW);
    }
    if (top) {
        r.height = std::max(start.height - dy, minH);
        r.y = start.y + start.height - r.height;
    } else if (bottom) {
        r.height = std::max(start.height + dy, minH);
    }
    return r;
}

// ---- saved window rectangles ----

SavedWindowRect ToSavedRect(const wxRect& w) {
    SavedWindowRect s;
    // Negative coordinates, as on a monitor left of the primary one, wrap to large unsigned
    // values; FromSavedRect casts them back to signed, so -8 survives the round trip.
    s.left = static_cast<std::uint32_t>(w.x);
    s.top = static_cast<std::uint32_t>(w.y);
    s.right = static_cast<std::uint32_t>(w.x + w.width);
    s.bottom = static_cast<std::uint32_t>(w.y + w.height);
    return s;
}

wxRect FromSavedRect(const SavedWindowRect& s) {
    const auto l = static_cast<std::int32_t>(s.left), t = static_cast<std::int32_t>(s.top);
    const auto r = static_cast<std::int32_t>(s.right), b = static_cast<std::int32_t>(s.bottom);
    return wxRect(l, t, r - l, b - t);
}

bool ShouldApplySavedRect(const wxRect& saved, const wxSize& current) {
    // A saved rectangle smaller than the window in either direction is refused, and so is an empty
    // one, such as four zeros.
    return saved.width >= current.x && saved.height >= current.y && saved.width > 0 && saved.height > 0;
}

// ---- CBaseDlgCore ----

void CBaseDlgCore::AttachBase(wxWindow* window) {
    window_ = window;
    window_->SetBackgroundColour(ColorFromRef(colorRef_));
    window_->Bind(wxEVT_PAINT, &CBaseDlgCore::OnPaint, this);
    window_->Bind(wxEVT_CHAR_HOOK, &CBaseDlgCore::OnCharHook, this);
    window_->Bind(wxEVT_ACTIVATE, &CBaseDlgCore::OnActivate, this);
}

CBaseDlgCore::~CBaseDlgCore() {
    if (!window_) return;
    window_->Unbind(wxEVT_PAINT, &CBaseDlgCore::OnPaint, this);
    window_->Unbind(wxEVT_CHAR_HOOK, &CBaseDlgCore::OnCharHook, this);
    window_->Unbind(wxEVT_ACTIVATE, &CBaseDlgCore::OnActivate, this);
}

void CBaseDlgCore::SetBackgroundColorRef(std::uint32_t colorRef) {
    // Keeps the low 24 bits. Before AttachBase the colour is only stored, and AttachBase applies
    // it.
    colorRef_ = colorRef & 0xFFFFFF;
    if (window_) {
        window_->SetBackgroundColour(ColorFromRef(colorRef_));
        window_->Refresh(false);
    }
}

void CBaseDlgCore::RenderBackdrop(wxDC& dc, const wxRect& area) {
    // Shifts the drawing so that the window's point area.x, area.y lands at 0,0 of the dc. A child
    // at 40,60 thus gets exactly the piece of backdrop that lies behind it, while OnCustomPaint
    // keeps using window coordinates.
    dc.SetDeviceOrigin(-area.x, -area.y);
    dc.SetBrush(wxBrush(ColorFromRef(colorRef_)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(area);
    dc.SetFont(window_->GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    OnCustomPaint(dc);
    // Callers go on drawing in their own coordinates after this.
    dc.SetDeviceOrigin(0, 0);
}

void CBaseDlgCore::OnPaint(wxPaintEvent&) {
    PaintBuffered(window_, [this](wxDC& dc) { RenderBackdrop(dc, wxRect(window_->GetClientSize())); });
}

void CBaseDlgCore::OnCharHook(wxKeyEvent& e) {
    if (OnPreKeyDown(e)) return;  // consumed: neither the control nor the window sees it
    // The dialog manager's part for a modal dialog: Escape cancels, Enter ends with the
    // affirmative id unless the focused control takes Enter itself (a multi-line edit, a
    // button).
    auto* dialog = dynamic_cast<wxDialog*>(window_);
    if (dialog && dialog->IsModal() && !e.HasModifiers()) {
        const int key = e.GetKeyCode();
        if (key == WXK_ESCAPE) {
            // wxID_ANY is the toolkit's default and names no particular button, so it is turned
            // into a plain cancel.
            dialog->EndModal(dialog->GetEscapeId() == wxID_ANY ? wxID_CANCEL : dialog->GetEscapeId());
            return;
        }
        if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
            wxWindow* focus = wxWindow::FindFocus();
            auto* text = dynamic_cast<wxTextCtrl*>(focus);
            const bool takesEnter = (text && text->IsMultiLine()) || dynamic_cast<wxButton*>(focus);
            if (!takesEnter) {
                dialog->EndModal(dialog->GetAffirmativeId());
                return;
            }
        }
    }
    // Without this the key would stop here and the focused control would never get it.
    e.Skip();
}

void CBaseDlgCore::OnActivate(wxActivateEvent& e) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window_);
    // A minimised window counts as inactive even when the event reports activation.
    active_ = e.GetActive() && !(top && top->IsIconized());
    e.Skip();
}

CBaseDlgCore* BaseCoreOf(wxWindow* window) { return window ? dynamic_cast<CBaseDlgCore*>(window) : nullptr; }

void PaintParentBackdrop(wxWindow* control, wxDC& dc) {
    wxWindow* parent = control->GetParent();
    const wxRect area = control->GetRect();
    // The control's rectangle is in the parent's client coordinates, which is what RenderBackdrop
    // expects. A parent without a core, or no parent at all, gets a flat fill from 0,0 instead.
    if (CBaseDlgCore* core = BaseCoreOf(parent)) {
        core->RenderBackdrop(dc, area);
        return;
    }
    dc.SetBrush(wxBrush(parent ? parent->GetBackgroundColour() : *wxWHITE));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(area.GetSize()));
}


// ---- CResizeCore ----

void CResizeCore::AttachResize(wxTopLevelWindow* window, int templateId) {
    window_ = window;
    templateId_ = templateId;
    // The size at this moment becomes the smallest one the window can be dragged to, so attach
    // only once the window has its intended size.
    minimum_ = window->GetSize();
    window->SetMinSize(minimum_);
    window->SetMaxSize(wxDefaultSize);
    window->Bind(wxEVT_SIZE, &CResizeCore::OnSize, this);
    window->Bind(wxEVT_MOTION, &CResizeCore::OnMotion, this);
    window->Bind(wxEVT_LEFT_DOWN, &CResizeCore::OnLeftDown, this);
    window->Bind(wxEVT_LEFT_UP, &CResizeCore::OnLeftUp, this);
    window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &CResizeCore::OnCaptureLost, this);
    window->Bind(wxEVT_DESTROY, &CResizeCore::OnDestroy, this);
    // The first size is the creation size: it only records itself.
    const wxSize client = window->GetClientSize();
    anchors_.OnSize(client.x, client.y, false, [](int, wxRect&) { return false; }, [](int, const wxRect&) {});
}

CResizeCore::~CResizeCore() {
    if (!window_) return;
    if (window_->HasCapture()) window_->ReleaseMouse();
    window_->Unbind(wxEVT_SIZE, &CResizeCore::OnSize, this);
    window_->Unbind(wxEVT_MOTION, &CResizeCore::OnMotion, this);
    window_->Unbind(wxEVT_LEFT_DOWN, &CResizeCore::OnLeftDown, this);
    window_->Unbind(wxEVT_LEFT_UP, &CResizeCore::OnLeftUp, this);
    window_->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &CResizeCore::OnCaptureLost, this);
    window_->Unbind(wxEVT_DESTROY, &CResizeCore::OnDestroy, this);
}

void CResizeCore::OnSize(wxSizeEvent&) {
    // Not passed on: the toolkit's frame would stretch a lone child over the whole
    // window. Anchors place the children; a sizer, when one is set, still lays out.
    if (!window_) return;
    if (window_->GetSizer()) window_->Layout();
    // Returning before the anchors keeps their last size valid through minimising, which is why
    // false can be passed below.
    if (window_->IsIconized()) return;
    const wxSize client = window_->GetClientSize();
    anchors_.OnSize(
        client.x, client.y, false,
        [this](int id, wxRect& r) {
            wxWindow* c = window_->FindWindow(id);
            // FindWindow also matches the window itself; without this test an anchor carrying its
            // id would resize the window from inside its own size handler.
            if (!c || c == window_) return false;
            r = c->GetRect();
            return true;
        },
        [this](int id, const wxRect& r) {
            if (wxWindow* c = window_->FindWindow(id)) c->SetSize(r);
        });
}

HitZone CResizeCore::ZoneAt(const wxPoint& p) const {
    if (!resizable_ || !window_) return HitZone::Client;
    const wxSize s = window_->GetSize();
    return ResizeHitTest(p.x, p.y, s.x, s.y);
}

namespace {
wxStockCursor CursorFor(HitZone z) {
    switch (z) {
        case HitZone::Left:
        case HitZone::Right: return wxCURSOR_SIZEWE;
        case HitZone::Top:
        case HitZone::Bottom: return wxCURSOR_SIZENS;
        case HitZone::TopLeft:
        case HitZone::BottomRight: return wxCURSOR_SIZENWSE;
        case HitZone::TopRight:
        case HitZone::BottomLeft: return wxCURSOR_SIZENESW;
        case HitZone::Client: break;
    }
    return wxCURSOR_ARROW;
}
}  // namespace

void CResizeCore::OnMotion(wxMouseEvent& e) {
    if (dragZone_ != HitZone::Client) {
        // The release was missed, so the drag ends here instead of following a pointer with no
        // button held.
        if (!e.LeftIsDown()) {
            EndDrag();
            return;
        }
        // Screen coordinates are needed because a left or top drag moves the window under the
        // pointer. The offset is taken from the press, not from the last motion, so clamping at
        // the minimum leaves no lasting error.
        const wxPoint now = wxGetMousePosition();
        const wxRect r = ApplyResizeDrag(dragZone_, dragStart_, now.x - dragMouse_.x, now.y - dragMouse_.y, minimum_);
        if (r != window_->GetRect()) window_->SetSize(r);
        return;
    }
    const HitZone z = ZoneAt(e.GetPosition());
    window_->SetCursor(wxCursor(CursorFor(z)));
    e.Skip();
}

void CResizeCore::OnLeftDown(wxMouseEvent& e) {
    const HitZone z = ZoneAt(e.GetPosition());
    if (z == HitZone::Client) {
        e.Skip();
        return;
    }
    dragZone_ = z;
    dragMouse_ = wxGetMousePosition();
    dragStart_ = window_->GetRect();
    // With the capture, motion and the release still arrive when the pointer leaves the window.
    if (!window_->HasCapture()) window_->CaptureMouse();
}

void CResizeCore::OnLeftUp(wxMouseEvent& e) {
    if (dragZone_ == HitZone::Client) {
        e.Skip();
        return;
    }
    EndDrag();
}

void CResizeCore::OnCaptureLost(wxMouseCaptureLostEvent& e) {
    // The capture is already gone, so only the state is reset; EndDrag is for the case where it
    // may still be held.
    dragZone_ = HitZone::Client;
    e.Skip();
}

void CResizeCore::EndDrag() {
    dragZone_ = HitZone::Client;
    if (window_->HasCapture()) window_->ReleaseMouse();
}

void CResizeCore::OnDestroy(wxWindowDestroyEvent& e) {
    // Destroy events of children travel up to the window too, and those must not clear the state.
    if (e.GetEventObject() == window_) {
        minimum_ = wxSize();
        anchors_.Forget();
    }
    e.Skip();
}

void CResizeCore::LoadWindowRect(const std::string& keyPath) {
    if (!window_) return;
    SavedWindowRect s;
    s.left = ReadRegDword(keyPath, kRectLeft, 0);
    s.top = ReadRegDword(keyPath, kRectTop, 0);
    s.right = ReadRegDword(keyPath, kRectRight, 0);
    s.bottom = ReadRegDword(keyPath, kRectBottom, 0);
    const wxRect saved = FromSavedRect(s);
    if (ShouldApplySavedRect(saved, window_->GetSize())) {
        // The resulting size event runs OnSize, so anchored children follow the restored size.
        window_->SetSize(saved);
        window_->Refresh();
    }
}

void CResizeCore::SaveWindowRect(const std::string& keyPath) {
    // A maximised window is not saved, which leaves the rectangle stored earlier in place.
    if (!window_ || window_->IsMaximized()) return;
    const SavedWindowRect s = ToSavedRect(window_->GetRect());
    WriteRegDword(keyPath, kRectLeft, s.left);
    WriteRegDword(keyPath, kRectTop, s.top);
    WriteRegDword(keyPath, kRectRight, s.right);
    WriteRegDword(keyPath, kRectBottom, s.bottom);
}

std::string CResizeCore::GetTemplateIdText() const {
    char buf[16];
    // Lowercase hex without a prefix: 219 gives "db" and 293 gives "125".
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(templateId_));
    return buf;
}

}  // namespace orvi
