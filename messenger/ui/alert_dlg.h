#pragma once
// The messenger's transient pop-ups: borderless windows at the bottom-right corner of the
// work area that never take the keyboard focus, stay above other windows and have no
// taskbar entry.
//
// CPopupWindow is what both kinds share: wx timers by number behind PopupSurface (or
// manual timers that tests fire), the opacity seam, the corner placement, the drag with
// the left button kept inside the work area, and painting through a painter.
//
// CAlertDialog (the message notification's base, CAlertStyle painters) fades in, holds
// and fades out (CAlertFader); CRingDialog (the call pop-up's base, CRingStyle painters)
// fades in and stays (CRingFader) and is stacked above the taskbar by slot.
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <memory>

#include "messenger/ui/alert_timing.h"
#include "messenger/ui/base_dlg.h"

namespace orvi {

// The dialog templates of the two kinds.
inline constexpr int IDD_ALERT_DIALOG = 219;
inline constexpr int IDD_RING_DIALOG = 293;

// The opacity seam: every opacity a pop-up applies goes here when set (tests record it),
// else to the toolkit's SetTransparent where the desktop can show it.
using PopupOpacitySink = std::function<void(wxWindow* popup, std::uint8_t alpha)>;
void SetPopupOpacitySink(PopupOpacitySink sink);

// The picture of an image as the toolkit draws it (invalid for an empty image).
class CImage;
wxImage DecodeImageBytes(const CImage& image);

// Draws a flat bump edge around the client area (the default painters' frame).
void DrawBumpFrame(wxWindow* window, wxDC& dc);

class CPopupWindow : public CBaseFrame, public PopupSurface {
public:
    CPopupWindow(const wxSize& size, const wxString& title = wxString());
    ~CPopupWindow() override;

    // ---- PopupSurface ----
    void SetTimer(int id, unsigned periodMs) override;
    void KillTimer(int id) override;
    void ApplyAlpha(std::uint8_t alpha) override;
    void HideWindow() override { Hide(); }

    // Tests: timers only recorded (RunningTimers), ticks fired by FireTimer.
    void UseManualTimers();
    std::map<int, unsigned> RunningTimers() const;
    bool TimerRuns(int id) const { return RunningTimers().count(id) != 0; }
    void FireTimer(int id) { OnPopupTimer(id); }

    // Shows the window without activating it (the focus stays where it was) and places it
    // at `pos`, above other windows.
    void ShowAtWithoutFocus(const wxPoint& pos);
    // Moves the window to pos and keeps it there: a window manager that places the window
    // by its own rule once it is mapped is overruled; a drag ends the keeping.
    void PlaceAt(const wxPoint& pos);
    // The rectangle the drag would give for a pointer at `screen` (kept in the work area).
    bool Dragging() const { return dragging_; }

protected:
    // Every tick of a timer of this window, by number.
    virtual void OnPopupTimer(int id) = 0;
    // The painter's two steps for this paint (background first, then the frame).
    virtual bool PaintBackground(wxDC& dc) = 0;
    virtual void PaintFrame(wxDC& dc) = 0;
    // Starts the drag at a press (client coordinates), as a left press does.
    void BeginDrag(const wxPoint& clientPoint);

    void OnCustomPaint(wxDC& dc) override;
    // Enter and Escape close the pop-up as a dialog's OK and cancel would: it hides.
    bool OnPreKeyDown(wxKeyEvent& e) override;

    void OnLeftDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void OnMotion(wxMouseEvent& e);
    void OnCaptureLost(wxMouseCaptureLostEvent& e);

private:
    void OnWxTimer(wxTimerEvent& e);
    std::map<int, std::unique_ptr<wxTimer>> timers_;
    std::map<int, unsigned> manual_;
    bool manualTimers_ = false;
    bool dragging_ = false;
    wxPoint anchor_;
    bool keepPlace_ = false;
    wxPoint place_;
};

// ---- the fading alert ----

// What paints a pop-up: its frame and, if it wants, its background. The fading alert and the
// call pop-up each take their own kind of painter; both kinds share this shape.
class CPopupStyle {
public:
    virtual ~CPopupStyle() = default;
    virtual void DrawFrame(wxWindow* window, wxDC& dc) = 0;
    // True when it painted the background; false leaves the window's own background.
    virtual bool EraseBackground(wxWindow* window, wxDC& dc) = 0;
    // Once, while the window initialises, before the first paint.
    virtual void Attach(wxWindow* window) = 0;
};

// The plain painter of either kind: the raised frame, the window's own background.
template <class Style>
class CPopupStyleDefault : public Style {
public:
    void DrawFrame(wxWindow* window, wxDC& dc) override { DrawBumpFrame(window, dc); }
    bool EraseBackground(wxWindow*, wxDC&) override { return false; }
    void Attach(wxWindow*) override {}
};

class CAlertStyle : public CPopupStyle {};
class CAlertStyleDefault : public CPopupStyleDefault<CAlertStyle> {};

// A pop-up with its fader and the style that paints it: the timers drive the fader.
template <class Style, class Fader>
class CStyledPopup : public CPopupWindow {
public:
    template <class... Args>
    explicit CStyledPopup(Args&&... args) : CPopupWindow(std::forward<Args>(args)...), fader_(*this) {}

    void SetPainter(Style* painter) { painter_ = painter; }

protected:
    void OnPopupTimer(int id) override { fader_.OnTimer(id); }
    bool PaintBackground(wxDC& dc) override { return painter_ && painter_->EraseBackground(this, dc); }
    void PaintFrame(wxDC& dc) override {
        if (painter_) painter_->DrawFrame(this, dc);
    }

    Fader fader_;
    Style* painter_ = nullptr;
};

class CAlertDialog : public CStyledPopup<CAlertStyle, CAlertFader> {
public:
    explicit CAlertDialog(const wxSize& size);

    // Shows the window at the primary work area's corner (alpha 125) and starts the fade-in.
    void ShowAlert(unsigned fadeMs, unsigned holdMs);
    // Kills the fade-in, fade-out and hold timers and hides the window.
    void HideAlert() { fader_.Hide(); }
    // The hook at the end of a subclass's initialisation.
    virtual void InitAlert() {}

    const CAlertFader& Fader() const { return fader_; }
};

// ---- the call pop-up base ----

class CRingStyle : public CPopupStyle {};
class CRingStyleDefault : public CPopupStyleDefault<CRingStyle> {};

class CRingDialog : public CStyledPopup<CRingStyle, CRingFader> {
public:
    CRingDialog(const wxSize& size, const wxString& title);

    // Shows the pop-up at the corner (alpha 0) and starts the fade-in; a second call
    // starts it again from 0.
    void ShowRing();
    // Stacking positions: slot 0 of PlaceAboveTray is ShowRing's; raised is one height
    // higher. Opacity, visibility and timers are untouched.
    void PlaceAboveTray(int slot);
    void PlaceAboveTrayRaised(int slot);
    virtual void InitRing() {}

    const CRingFader& Fader() const { return fader_; }

private:
    void Place(int slot, bool raised);
};

}  // namespace orvi
