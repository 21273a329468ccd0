/*
 * Finds monitors by screen point and brings a window whose centre has left the desktop back into
 * view. EnumMonitors takes a fresh snapshot, and the functions that accept a monitor list only
 * read it, so EnsureWindowOnMonitor makes its whole decision on one list. The source behind the
 * snapshot is the shared state here, and a mutex guards it.
 */
#include "messenger/ui/monitors.h"

#include <wx/display.h>

#include "shared/gui/window_util.h"

#include <climits>
#include <mutex>

namespace orvi {

namespace {
std::mutex g_sourceMutex;
MonitorSource g_source;

std::vector<MonitorInfo> ToolkitMonitors() {
    std::vector<MonitorInfo> list;
    const unsigned n = wxDisplay::GetCount();
    for (unsigned i = 0; i < n; ++i) {
        wxDisplay d(i);
        list.push_back({d.GetGeometry(), d.GetClientArea()});
    }
    return list;
}

// Zero inside the rectangle, otherwise measured to its last pixel: for a 1920x1080 monitor at (0,
// 0) the point (2000, 1100) gives dx = 81 and dy = 21, so 6561 + 441 = 7002.
long long DistanceSquared(const wxRect& r, const wxPoint& p) {
    const long long dx = p.x < r.x ? r.x - p.x : (p.x >= r.x + r.width ? p.x - (r.x + r.width - 1) : 0);
    const long long dy = p.y < r.y ? r.y - p.y : (p.y >= r.y + r.height ? p.y - (r.y + r.height - 1) : 0);
    return dx * dx + dy * dy;
}
}  // namespace

void SetMonitorSource(MonitorSource source) {
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_source = std::move(source);
}

std::vector<MonitorInfo> EnumMonitors() {
    MonitorSource source;
    {
        // Only the copy is made under the lock. The source runs outside it, so it may call
        // SetMonitorSource itself without a deadlock.
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : ToolkitMonitors();
}

wxRect MonitorRectFromPoint(const std::vector<MonitorInfo>& monitors, const wxPoint& point) {
    for (const auto& m : monitors)
        if (m.rect.Contains(point)) return m.rect;
    return wxRect();
}

wxRect GetMonitorRectFromPoint(const wxPoint& point) { return MonitorRectFromPoint(EnumMonitors(), point); }

wxRect NearestWorkArea(const std::vector<MonitorInfo>& monitors, const wxPoint& point) {
    const MonitorInfo* best = nullptr;
    long long bestDistance = LLONG_MAX;
    for (const auto& m : monitors) {
        const long long d = DistanceSquared(m.rect, point);
        // Strictly less, so the earlier monitor wins a tie. The distance is to the whole monitor,
        // so a point over a panel still selects that monitor.
        if (d < bestDistance) {
            bestDistance = d;
            best = &m;
        }
    }
    return best ? best->workArea : wxRect();
}

wxRect GetNearestWorkArea(const wxPoint& point) { return NearestWorkArea(EnumMonitors(), point); }

bool IsOffAllMonitors(const std::vector<MonitorInfo>& monitors, const wxRect& window) {
    // Only the centre counts: a 400-pixel-wide window at x = 1800 has its centre at 2000, off a
    // lone 1920-pixel monitor although 120 columns are still on it.
    const wxPoint centre(window.x + window.width / 2, window.y + window.height / 2);
    return MonitorRectFromPoint(monitors, centre).IsEmpty();
}

bool EnsureWindowOnMonitor(wxWindow* window) {
    if (!window) return false;
    const std::vector<MonitorInfo> monitors = EnumMonitors();
    // The empty check must come first, because front() below needs at least one monitor.
    if (monitors.empty() || !IsOffAllMonitors(monitors, window->GetScreenRect())) return false;
    // On the owner when the owner can be seen, else on the first monitor's work area.
    wxRect reference = monitors.front().workArea;
    wxWindow* owner = window->GetParent();
    if (owner && !IsOffAllMonitors(monitors, owner->GetScreenRect())) reference = owner->GetScreenRect();
    window->Move(CenteredOrigin(reference, window->GetSize()));
    return true;
}

}  // namespace orvi
