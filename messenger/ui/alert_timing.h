#pragma once
// The timing of the pop-ups without a window: the fading alert's fade-in, hold and
// fade-out, the call pop-up's fade-in, the corner and stacking positions, and keeping a
// dragged pop-up inside the work area.
//
// A fader drives its window through PopupSurface: timers by number (a timer's period is
// raised to kMinTimerMs, as the desktop does for shorter ones), the opacity, the hiding.
// The window calls OnTimer for every tick of its timers, in the order they come.
#include <wx/gdicmn.h>

#include <cstdint>
#include <vector>

#include "messenger/ui/monitors.h"

namespace orvi {

inline constexpr int TIMER_ALERT_HOLD = 444;
inline constexpr int TIMER_ALERT_FADEIN = 445;
inline constexpr int TIMER_ALERT_FADEOUT = 446;
// The shortest timer period; shorter ones (0 included) are raised to it.
inline constexpr unsigned kMinTimerMs = 10;
// The vertical step between stacked call pop-ups.
inline constexpr int kRingSlotStep = 36;

class PopupSurface {
public:
    virtual ~PopupSurface() = default;
    // (Re)starts timer id with the period; a running timer of that id is replaced.
    virtual void SetTimer(int id, unsigned periodMs) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void ApplyAlpha(std::uint8_t alpha) = 0;
    virtual void HideWindow() = 0;
};

// The period a timer really gets.
inline unsigned EffectiveTimerPeriod(unsigned periodMs) { return periodMs < kMinTimerMs ? kMinTimerMs : periodMs; }

// The fading alert: from 125 up by 5 to the maximum, the hold, then down by 5 to 0 and
// hidden. Each phase's timer id is kept while it runs (0 otherwise).
class CAlertFader {
public:
    explicit CAlertFader(PopupSurface& surface) : surface_(surface) {}
    // Alpha 125 applied, maximum 255, the fade-in started with period fade / 51. Timers
    // of an earlier showing that still run are left running.
    void Start(unsigned fadeMs, unsigned holdMs);
    void OnTimer(int id);
    // Kills the fade-in, fade-out and hold timers and hides the window.
    void Hide();

    std::uint8_t Alpha() const { return alpha_; }
    int FadeInTimer() const { return fadeIn_; }
    int HoldTimer() const { return hold_; }
    int FadeOutTimer() const { return fadeOut_; }
    unsigned FadeMs() const { return fadeMs_; }
    unsigned HoldMs() const { return holdMs_; }
    // The fades' tick period as asked (before the minimum applies).
    unsigned TickPeriod() const { return fadeMs_ / (maxAlpha_ / 5); }

private:
    void Apply(std::uint8_t alpha);
    PopupSurface& surface_;
    int hold_ = 0, fadeIn_ = 0, fadeOut_ = 0;
    unsigned fadeMs_ = 0, holdMs_ = 0;
    std::uint8_t alpha_ = 0;
    std::uint8_t maxAlpha_ = 255;
};

// The call pop-up's fade-in: from 0 up by 20 to 255 at the shortest period, then fully
// opaque until the owner hides it.
class CRingFader {
public:
    explicit CRingFader(PopupSurface& surface) : surface_(surface) {}
    void Start();
    void OnTimer(int id);
    std::uint8_t Alpha() const { return alpha_; }
    int FadeInTimer() const { return fadeIn_; }

private:
    PopupSurface& surface_;
    int fadeIn_ = 0;
    std::uint8_t alpha_ = 0;
    std::uint8_t maxAlpha_ = 255;
};

// The primary monitor's work area: the monitor that holds (0, 0), else the first one;
// empty without monitors.
wxRect PrimaryWorkArea(const std::vector<MonitorInfo>& monitors);
// The work area of the monitor nearest to the rectangle (the largest overlap, else the
// shortest distance); false without monitors.
bool NearestMonitorWorkArea(const std::vector<MonitorInfo>& monitors, const wxRect& rect, wxRect& work);

// Edges of a rectangle, as the clamp tests them.
enum class WorkEdge { Top, Bottom, Left, Right };
// True when the rectangle crosses `edge` of the work area of the monitor nearest to it;
// `work` is then that work area. False without monitors.
bool IsRectOutsideWorkEdge(const std::vector<MonitorInfo>& monitors, const wxRect& rect, WorkEdge edge,
                           wxRect& work);
// Moves the rectangle back inside the work area, one edge per call: the first edge of the
// primary work area it crosses (top, bottom, left, right) is tested again against the
// nearest monitor's work area and, when crossed there too, the rectangle is shifted (size
// unchanged) onto that edge. A rectangle on a monitor that reaches further stays.
void ClampRectToWorkArea(const std::vector<MonitorInfo>& monitors, wxRect& rect);
void ClampRectToWorkArea(wxRect& rect);  // over EnumMonitors()

// The pop-ups' corner: x = work right (exclusive) - width - 1, y = work bottom - height,
// lifted by 36 pixels per slot; `raised` lifts it one height more.
wxPoint PopupCornerPosition(const wxRect& work, const wxSize& size, int slot = 0, bool raised = false);

}  // namespace orvi
