#pragma once
// Monitors of the desktop and keeping windows on a visible one. Every rule reads the
// monitors through one source: the toolkit's displays in the programs, rectangles
// injected by tests.
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <functional>
#include <vector>

namespace orvi {

struct MonitorInfo {
    wxRect rect;      // the whole monitor, screen coordinates
    wxRect workArea;  // without panels and docks
};
using MonitorSource = std::function<std::vector<MonitorInfo>()>;

// Replaces the source (an empty function restores the toolkit's displays).
void SetMonitorSource(MonitorSource source);
// Every monitor in enumeration order.
std::vector<MonitorInfo> EnumMonitors();

// The rectangle of the first monitor that contains the point; empty when none does.
wxRect MonitorRectFromPoint(const std::vector<MonitorInfo>& monitors, const wxPoint& point);
wxRect GetMonitorRectFromPoint(const wxPoint& point);
// The work area of the monitor that contains the point, else of the monitor nearest to
// it (for pop-ups placed in a corner); empty without monitors.
wxRect NearestWorkArea(const std::vector<MonitorInfo>& monitors, const wxPoint& point);
wxRect GetNearestWorkArea(const wxPoint& point);
// True when the centre of the window rectangle lies on no monitor.
bool IsOffAllMonitors(const std::vector<MonitorInfo>& monitors, const wxRect& window);
// Centres the window (on its parent, else on the screen) when its centre lies on no
// monitor; true when it was moved.
bool EnsureWindowOnMonitor(wxWindow* window);

}  // namespace orvi
