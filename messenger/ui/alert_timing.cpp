/*
 * Steps the opacity of pop-ups on numbered timer ticks and works out where a pop-up may sit on the
 * monitors. A fader is set going by Start and advances through OnTimer; the timer ids it holds are
 * its state, 0 meaning that the phase is not running. The geometry consists of plain functions
 * over a monitor list, where the clamp relies on the nearest-monitor search, which goes by overlap
 * first and by distance second.
 */
#include "messenger/ui/alert_timing.h"

#include <climits>

namespace orvi {

// ---- the fading alert ----

void CAlertFader::Apply(std::uint8_t alpha) {
    alpha_ = alpha;
    surface_.ApplyAlpha(alpha);
}

void CAlertFader::Start(unsigned fadeMs, unsigned holdMs) {
    alpha_ = 125;
    maxAlpha_ = 255;
    surface_.ApplyAlpha(alpha_);
    holdMs_ = holdMs;
    fadeMs_ = fadeMs;
    fadeIn_ = TIMER_ALERT_FADEIN;
    // TickPeriod divides the fadeMs_ set above by 51, so that field must be set first: 1000 ms
    // gives a tick every 19 ms, while 400 ms gives 7, which is raised to 10.
    surface_.SetTimer(TIMER_ALERT_FADEIN, EffectiveTimerPeriod(TickPeriod()));
}

void CAlertFader::OnTimer(int id) {
    if (fadeIn_ != 0 && id == fadeIn_) {
        // The sum is an int, so it cannot wrap. From 125, 26 ticks reach 255 exactly; the 27th
        // gives 260 and starts the hold.
        if (alpha_ + 5 > maxAlpha_) {
            Apply(maxAlpha_);
            surface_.KillTimer(fadeIn_);
            fadeIn_ = 0;
            hold_ = TIMER_ALERT_HOLD;
            surface_.SetTimer(TIMER_ALERT_HOLD, EffectiveTimerPeriod(holdMs_));
        } else {
            Apply(static_cast<std::uint8_t>(alpha_ + 5));
        }
    } else if (hold_ != 0 && id == hold_) {
        surface_.KillTimer(hold_);
        hold_ = 0;
        fadeOut_ = TIMER_ALERT_FADEOUT;
        surface_.SetTimer(TIMER_ALERT_FADEOUT, EffectiveTimerPeriod(TickPeriod()));
    } else if (fadeOut_ != 0) {
        // Tested before subtracting, because a result below 0 would wrap in the 8-bit alpha. From
        // 255, 51 ticks reach 0 and the next one hides the window.
        if (alpha_ < 5) {
            Apply(0);
            surface_.KillTimer(fadeOut_);
            fadeOut_ = 0;
            Hide();
        } else {
            Apply(static_cast<std::uint8_t>(alpha_ - 5));
        }
    }
}

void CAlertFader::Hide() {
    // The loop goes over the fields themselves, so a killed id is also cleared and a tick still
    // queued for it does nothing in OnTimer.
    for (int* t : {&fadeIn_, &fadeOut_, &hold_}) {
        if (*t != 0) {
            surface_.KillTimer(*t);
            *t = 0;
        }
    }
    surface_.HideWindow();
}

// ---- the call pop-up's fade-in ----

void CRingFader::Start() {
    alpha_ = 0;
    maxAlpha_ = 255;
    surface_.ApplyAlpha(0);
    fadeIn_ = TIMER_ALERT_FADEIN;
    surface_.SetTimer(TIMER_ALERT_FADEIN, EffectiveTimerPeriod(0));
}

void CRingFader::OnTimer(int id) {
    if (fadeIn_ == 0 || id != fadeIn_) return;
    // 12 ticks lead to 240; the 13th would give 260, so it sets 255 and stops the timer.
    if (alpha_ + 20 > maxAlpha_) {
        alpha_ = maxAlpha_;
        surface_.ApplyAlpha(alpha_);
        surface_.KillTimer(fadeIn_);
        fadeIn_ = 0;
    } else {
        alpha_ = static_cast<std::uint8_t>(alpha_ + 20);
        surface_.ApplyAlpha(alpha_);
    }
}

// ---- work areas ----

wxRect PrimaryWorkArea(const std::vector<MonitorInfo>& monitors) {
    for (const auto& m : monitors)
        if (m.rect.Contains(wxPoint(0, 0))) return m.workArea;
    return monitors.empty() ? wxRect() : monitors.front().workArea;
}

namespace {
long long Overlap(const wxRect& a, const wxRect& b) {
    const wxRect i = a.Intersect(b);
    return i.IsEmpty() ? 0 : static_cast<long long>(i.width) * i.height;
}

// Touching spans count as 1 apart, so that 0 means a real overlap: 0 to 100 against 100 to 150
// gives 1.
long long Gap(int aStart, int aEnd, int bStart, int bEnd) {  // ends exclusive
    if (aEnd <= bStart) return bStart - aEnd + 1;
    if (bEnd <= aStart) return aStart - bEnd + 1;
    return 0;
}

long long DistanceSquared(const wxRect& a, const wxRect& b) {
    const long long dx = Gap(a.x, a.x + a.width, b.x, b.x + b.width);
    const long long dy = Gap(a.y, a.y + a.height, b.y, b.y + b.height);
    return dx * dx + dy * dy;
}

int Right(const wxRect& r) { return r.x + r.width; }    // exclusive
int Bottom(const wxRect& r) { return r.y + r.height; }  // exclusive

bool Crosses(const wxRect& rect, WorkEdge edge, const wxRect& w) {
    switch (edge) {
        case WorkEdge::Top: return rect.y < w.y;
        case WorkEdge::Bottom: return Bottom(rect) > Bottom(w);
        case WorkEdge::Left: return rect.x < w.x;
        case WorkEdge::Right: return Right(rect) > Right(w);
    }
    return false;
}
}  // namespace

bool NearestMonitorWorkArea(const std::vector<MonitorInfo>& monitors, const wxRect& rect, wxRect& work) {
    const MonitorInfo* best = nullptr;
    long long bestOverlap = 0;
    for (const auto& m : monitors) {
        const long long o = Overlap(m.rect, rect);
        if (o > bestOverlap) {
            bestOverlap = o;
            best = &m;
        }
    }
    if (!best) {
        long long bestDistance = LLONG_MAX;
        for (const auto& m : monitors) {
            const long long d = DistanceSquared(m.rect, rect);
            if (d < bestDistance) {
                bestDistance = d;
                best = &m;
            }
        }
    }
    if (!best) return false;
    work = best->workArea;
    return true;
}

bool IsRectOutsideWorkEdge(const std::vector<MonitorInfo>& monitors, const wxRect& rect, WorkEdge edge,
                           wxRect& work) {
    if (!NearestMonitorWorkArea(monitors, rect, work)) return false;
    return Crosses(rect, edge, work);
}

void ClampRectToWorkArea(const std::vector<MonitorInfo>& monitors, wxRect& rect) {
    const wxRect primary = PrimaryWorkArea(monitors);
    if (monitors.empty()) return;
    for (WorkEdge edge : {WorkEdge::Top, WorkEdge::Bottom, WorkEdge::Left, WorkEdge::Right}) {
        // With a work area of 1920x1040 at 0,0 and a 200x200 rectangle at 1800,900, the bottom
        // (1100) is crossed first and y becomes 840; only the next call finds the right edge and
        // sets x to 1720.
        if (!Crosses(rect, edge, primary)) continue;
        wxRect w;
        if (IsRectOutsideWorkEdge(monitors, rect, edge, w)) {
            switch (edge) {
                case WorkEdge::Top: rect.y = w.y; break;
                case WorkEdge::Bottom: rect.y = Bottom(w) - rect.height; break;
                case WorkEdge::Left: rect.x = w.x; break;
                case WorkEdge::Right: rect.x -= Right(rect) - Right(w); break;
            }
        }
        return;  // one edge per call
    }
}

void ClampRectToWorkArea(wxRect& rect) { ClampRectToWorkArea(EnumMonitors(), rect); }

// In a 1920x1040 work area at 0,0, a 200x100 pop-up in slot 2 gets x 1719 and y 1040 - 100 - 72 =
// 868, or 768 when raised.
wxPoint PopupCornerPosition(const wxRect& work, const wxSize& size, int slot, bool raised) {
    const int x = Right(work) - size.x - 1;
    const int y = Bottom(work) - (raised ? 2 * size.y : size.y) - kRingSlotStep * slot;
    return wxPoint(x, y);
}

}  // namespace orvi
