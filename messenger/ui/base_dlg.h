#pragma once
// The bases of every messenger window.
//
// CBaseDlg (over wxDialog) and CBaseFrame (over wxFrame, for the main and chat windows)
// give a window a solid background colour, flicker-free painting through a memory DC
// that the derived window decorates in OnCustomPaint, a key hook that sees every key
// press before the window's own key handling (OnPreKeyDown; true consumes the key), and
// an "is active" flag.
//
// CResizeDlg and CResizeFrame add borderless resizing by the window's own code (5-pixel
// grab zones along the edges, the mouse captured while dragging), a minimum size equal
// to the size at creation, anchored child controls that follow the window's edges, and
// the window rectangle saved in and restored from the registry.
//
// The logic lives in CBaseDlgCore and CResizeCore, which bind themselves to the window;
// the templates only put them over the toolkit's window class. The pure rules (anchors,
// grab zones, drag rectangles, the saved-rectangle rule) are free functions below.
#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

// ---- anchors ----
inline constexpr unsigned ANCHOR_MOVE_RIGHT = 0x01;
inline constexpr unsigned ANCHOR_MOVE_DOWN = 0x02;
inline constexpr unsigned ANCHOR_CENTER_H = 0x04;
inline constexpr unsigned ANCHOR_STRETCH_H = 0x08;
inline constexpr unsigned ANCHOR_STRETCH_V = 0x10;

// The control's new rectangle when the window's client area changed by dx, dy and is now
// newClientWidth wide. Only the low 8 bits of the flags count; of the horizontal flags
// one acts (0x08, then 0x01, then 0x04), of the vertical 0x10 before 0x02.
wxRect ApplyAnchor(const wxRect& control, unsigned flags, int dx, int dy, int newClientWidth);

// The anchored controls of one window: entries (flags << 16) | control id, in the order
// they were added. The first size only records itself, so the layout as created is the
// layout at the creation size; a minimised window moves nothing.
class CAnchorList {
public:
    void AddAnchor(int controlId, unsigned flags);
    const std::vector<std::uint32_t>& Entries() const { return entries_; }
    // Applies a new client size. getRect gives a control's rectangle in client
    // coordinates (false for a control the window does not have); moveTo places it.
    // True when controls were moved (from the second size on).
    bool OnSize(int clientWidth, int clientHeight, bool minimised, const std::function<bool(int, wxRect&)>& getRect,
                const std::function<void(int, const wxRect&)>& moveTo);
    void Forget();  // the window is gone: sizes forgotten
    bool Resized() const { return resized_; }
    int LastWidth() const { return lastWidth_; }
    int LastHeight() const { return lastHeight_; }

private:
    std::vector<std::uint32_t> entries_;
    int lastWidth_ = 0;
    int lastHeight_ = 0;
    bool resized_ = false;
};

// ---- grab zones ----
enum class HitZone { Client, Left, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };
inline constexpr int kResizeZone = 5;
// The zone under a point at (rx, ry) from the window's top-left corner of a W x H window.
HitZone ResizeHitTest(int rx, int ry, int width, int height);
// The window rectangle after dragging a zone by (dx, dy) from start, never below the
// minimum size (the opposite edge stays where it was).
wxRect ApplyResizeDrag(HitZone zone, const wxRect& start, int dx, int dy, const wxSize& minimum);

// ---- saved window rectangles ----
// The four DWORD values: left, top, right and bottom in screen coordinates, right and
// bottom exclusive. Negative coordinates are stored as their 32-bit two's complement.
struct SavedWindowRect {
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
SavedWindowRect ToSavedRect(const wxRect& window);
wxRect FromSavedRect(const SavedWindowRect& saved);
// Applied only when the saved rectangle is at least as wide and as high as the window.
bool ShouldApplySavedRect(const wxRect& saved, const wxSize& current);
inline constexpr const char* kRectLeft = "rect_left";
inline constexpr const char* kRectTop = "rect_top";
inline constexpr const char* kRectRight = "rect_right";
inline constexpr const char* kRectBottom = "rect_bottom";

// ---- the bases ----
class CBaseDlgCore {
public:
    // Unbinds the handlers: the window outlives this part of the object while it is torn
    // down, and must not call into it.
    virtual ~CBaseDlgCore();
    // Decoration over the background, drawn into the memory DC of each paint.
    virtual void OnCustomPaint(wxDC& dc) = 0;
    // Every key press, before the window's own handling; true consumes it.
    virtual bool OnPreKeyDown(wxKeyEvent& event) = 0;

    bool IsActiveFlag() const { return active_; }
    // The background colour as 0x00BBGGRR; white unless the derived window sets another.
    void SetBackgroundColorRef(std::uint32_t colorRef);
    std::uint32_t BackgroundColorRef() const { return colorRef_; }
    // Paints what the window shows under its controls (background and OnCustomPaint) for
    // the client rectangle `area`, with area's top-left corner at dc's (0, 0). Controls
    // drawn with a colour key put it under their keyed pixels.
    void RenderBackdrop(wxDC& dc, const wxRect& area);
    wxWindow* SurfaceWindow() const { return window_; }

protected:
    void AttachBase(wxWindow* window);

private:
    void OnPaint(wxPaintEvent& e);
    void OnCharHook(wxKeyEvent& e);
    void OnActivate(wxActivateEvent& e);
    wxWindow* window_ = nullptr;
    bool active_ = false;
    std::uint32_t colorRef_ = 0xFFFFFF;
};

// What a window's drawing surface is: the base core of a kit window, or null.
CBaseDlgCore* BaseCoreOf(wxWindow* window);
// Paints into dc at (0, 0) what a child control's parent shows under it: the parent's
// backdrop when it is a kit window, else its background colour.
void PaintParentBackdrop(wxWindow* control, wxDC& dc);

class CResizeCore {
public:
    virtual ~CResizeCore();
    // Appends an anchor entry; called by derived constructors, before or after creation.
    void AddAnchor(int controlId, unsigned flags) { anchors_.AddAnchor(controlId, flags); }
    void SetResizable(bool on) { resizable_ = on; }
    bool Resizable() const { return resizable_; }
    wxSize MinimumSize() const { return minimum_; }
    const CAnchorList& Anchors() const { return anchors_; }
    // Applies the rectangle saved under the registry key (see ShouldApplySavedRect).
    void LoadWindowRect(const std::string& keyPath);
    // Stores the window rectangle under the key; nothing for a maximised window.
    void SaveWindowRect(const std::string& keyPath);
    // True while a zone is being dragged.
    bool ResizeDragging() const { return dragZone_ != HitZone::Client; }
    // The zone at a point of the window's own client area.
    HitZone ZoneAt(const wxPoint& clientPoint) const;
    std::string GetTemplateIdText() const;

protected:
    void AttachResize(wxTopLevelWindow* window, int templateId);

private:
    void OnSize(wxSizeEvent& e);
    void OnMotion(wxMouseEvent& e);
    void OnLeftDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void OnCaptureLost(wxMouseCaptureLostEvent& e);
    void OnDestroy(wxWindowDestroyEvent& e);
    void EndDrag();
    wxTopLevelWindow* window_ = nullptr;
    int templateId_ = 0;
    bool resizable_ = true;
    wxSize minimum_;
    CAnchorList anchors_;
    HitZone dragZone_ = HitZone::Client;
    wxPoint dragMouse_;
    wxRect dragStart_;
};

template <class Base>
class CBaseDlgT : public Base, public CBaseDlgCore {
public:
    // size is the client size (the skin's windows have no border, so also the window's).
    // A window without a resize border keeps its size through size hints: the desktop's
    // toolkit would shrink a fixed-size window to what its children ask for, which for
    // windows laid out in code is nothing.
    CBaseDlgT(wxWindow* parent, wxWindowID id, const wxString& title, const wxSize& size, long style) {
        Base::SetBackgroundStyle(wxBG_STYLE_PAINT);
        Base::Create(parent, id, title, wxDefaultPosition, size, style | wxRESIZE_BORDER);
        if (size.IsFullySpecified() && Base::GetClientSize() != size) Base::SetClientSize(size);
        if (!(style & wxRESIZE_BORDER)) Base::SetSizeHints(Base::GetSize(), Base::GetSize());
        AttachBase(this);
    }
};

template <class Base>
class CResizeDlgT : public CBaseDlgT<Base>, public CResizeCore {
public:
    CResizeDlgT(wxWindow* parent, wxWindowID id, const wxString& title, const wxSize& size, long style,
                int templateId = 0)
        : CBaseDlgT<Base>(parent, id, title, size, style | wxRESIZE_BORDER) {
        AttachResize(this, templateId);
    }
};

// A child page with the same background, painting and key hook (the settings pages).
class CBasePanel : public wxPanel, public CBaseDlgCore {
public:
    CBasePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style = wxTAB_TRAVERSAL) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Create(parent, id, pos, size, style);
        AttachBase(this);
    }
};

using CBaseDlg = CBaseDlgT<wxDialog>;
using CBaseFrame = CBaseDlgT<wxFrame>;
using CResizeDlg = CResizeDlgT<wxDialog>;
using CResizeFrame = CResizeDlgT<wxFrame>;

}  // namespace orvi
