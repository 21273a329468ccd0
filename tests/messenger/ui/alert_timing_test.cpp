// The pop-ups' timing and placement without a window: the fading alert's opacity steps,
// hold and fade-out; the call pop-up's fade-in; the corner and stacking slots; keeping a
// dragged rectangle inside the work area over injected monitors.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "messenger/ui/alert_timing.h"

namespace orvi {
namespace {

// Records what a fader does to its window; the test fires the ticks.
struct FakeSurface : PopupSurface {
    std::map<int, unsigned> running;  // id -> period
    std::vector<int> alphas;
    int hides = 0;
    void SetTimer(int id, unsigned periodMs) override { running[id] = periodMs; }
    void KillTimer(int id) override { running.erase(id); }
    void ApplyAlpha(std::uint8_t a) override { alphas.push_back(a); }
    void HideWindow() override { ++hides; }
    bool Runs(int id) const { return running.count(id) != 0; }
};

std::vector<int> Range(int from, int to, int step) {
    std::vector<int> v;
    for (int a = from; step > 0 ? a <= to : a >= to; a += step) v.push_back(a);
    return v;
}

TEST(AlertFader, FadesInHoldsFadesOutAndHides) {
    FakeSurface s;
    CAlertFader f(s);
    f.Start(2500, 5000);  // NotiSec 5: fade 2500 ms, hold 5000 ms
    EXPECT_EQ(s.alphas, std::vector<int>{125});
    EXPECT_EQ(s.running.at(TIMER_ALERT_FADEIN), 49u);  // 2500 / 51
    for (int i = 0; i < 26; ++i) f.OnTimer(TIMER_ALERT_FADEIN);
    EXPECT_EQ(s.alphas, Range(125, 255, 5));  // 255 after 26 ticks
    EXPECT_FALSE(s.Runs(TIMER_ALERT_HOLD));
    f.OnTimer(TIMER_ALERT_FADEIN);  // the 27th starts the hold
    EXPECT_FALSE(s.Runs(TIMER_ALERT_FADEIN));
    EXPECT_EQ(s.running.at(TIMER_ALERT_HOLD), 5000u);
    EXPECT_EQ(f.Alpha(), 255);

    f.OnTimer(TIMER_ALERT_HOLD);
    EXPECT_FALSE(s.Runs(TIMER_ALERT_HOLD));
    EXPECT_EQ(s.running.at(TIMER_ALERT_FADEOUT), 49u);
    s.alphas.clear();
    for (int i = 0; i < 51; ++i) f.OnTimer(TIMER_ALERT_FADEOUT);
    EXPECT_EQ(s.alphas, Range(250, 0, -5));
    EXPECT_EQ(s.hides, 0);
    f.OnTimer(TIMER_ALERT_FADEOUT);  // the 52nd hides
    EXPECT_EQ(s.hides, 1);
    EXPECT_TRUE(s.running.empty());
}

TEST(AlertFader, ShortFadeGetsTheMinimumPeriodAndStillStepsByFive) {
    FakeSurface s;
    CAlertFader f(s);
    f.Start(50, 100);
    EXPECT_EQ(f.TickPeriod(), 0u);
    EXPECT_EQ(s.running.at(TIMER_ALERT_FADEIN), kMinTimerMs);
    f.OnTimer(TIMER_ALERT_FADEIN);
    EXPECT_EQ(f.Alpha(), 130);
}

TEST(AlertFader, NewShowingDuringAnOldHoldFadesOutWhenThatHoldEnds) {
    FakeSurface s;
    CAlertFader f(s);
    f.Start(510, 1000);
    for (int i = 0; i < 27; ++i) f.OnTimer(TIMER_ALERT_FADEIN);
    ASSERT_TRUE(s.Runs(TIMER_ALERT_HOLD));
    f.Start(510, 1000);  // the old hold keeps running
    EXPECT_TRUE(s.Runs(TIMER_ALERT_HOLD));
    EXPECT_EQ(f.Alpha(), 125);
    f.OnTimer(TIMER_ALERT_HOLD);
    EXPECT_TRUE(s.Runs(TIMER_ALERT_FADEOUT));
    EXPECT_TRUE(s.Runs(TIMER_ALERT_FADEIN));
    f.OnTimer(TIMER_ALERT_FADEIN);
    EXPECT_EQ(f.Alpha(), 130);
    f.OnTimer(TIMER_ALERT_FADEOUT);
    EXPECT_EQ(f.Alpha(), 125);
}

TEST(AlertFader, HideKillsEveryTimerAndUnknownTicksChangeNothing) {
    FakeSurface s;
    CAlertFader f(s);
    f.Hide();  // nothing running: only hides
    EXPECT_EQ(s.hides, 1);
    f.Start(510, 1000);
    f.OnTimer(999);  // a timer of nobody (no fade-out running)
    EXPECT_EQ(s.alphas.size(), 1u);
    f.Hide();
    EXPECT_TRUE(s.running.empty());
    EXPECT_EQ(f.FadeInTimer(), 0);
}

TEST(RingFader, FadesFromZeroByTwentyThenStops) {
    FakeSurface s;
    CRingFader f(s);
    f.Start();
    EXPECT_EQ(s.running.at(TIMER_ALERT_FADEIN), kMinTimerMs);
    for (int i = 0; i < 13; ++i) f.OnTimer(TIMER_ALERT_FADEIN);
    std::vector<int> want = Range(0, 240, 20);
    want.push_back(255);
    EXPECT_EQ(s.alphas, want);
    EXPECT_FALSE(s.Runs(TIMER_ALERT_FADEIN));
    f.OnTimer(TIMER_ALERT_FADEIN);  // no timer any more: nothing
    EXPECT_EQ(s.alphas.size(), want.size());

    f.Start();  // a second showing restarts from 0
    EXPECT_EQ(f.Alpha(), 0);
    f.OnTimer(TIMER_ALERT_FADEIN);
    EXPECT_EQ(f.Alpha(), 20);
    f.Start();
    EXPECT_EQ(f.Alpha(), 0);
}

TEST(PopupPlacement, CornerAndSlots) {
    const wxRect work(0, 0, 1280, 994);  // bottom 994 exclusive
    const wxSize size(324, 243);
    EXPECT_EQ(PopupCornerPosition(work, size), wxPoint(1280 - 324 - 1, 994 - 243));
    EXPECT_EQ(994 - PopupCornerPosition(work, size, 2).y, 315);
    EXPECT_EQ(994 - PopupCornerPosition(work, size, 2, true).y, 558);
    EXPECT_EQ(PopupCornerPosition(wxRect(100, 50, 800, 600), wxSize(10, 10)), wxPoint(889, 640));
}

TEST(ClampRectToWorkArea, EdgesOverInjectedMonitors) {
    const std::vector<MonitorInfo> one{{wxRect(0, 0, 1280, 1024), wxRect(0, 0, 1280, 994)}};
    // Primary at the origin; a secondary to its right that reaches 300 px higher.
    const std::vector<MonitorInfo> two{one[0], {wxRect(1280, -300, 1280, 1324), wxRect(1280, -300, 1280, 1324)}};
    struct Case {
        const char* what;
        const std::vector<MonitorInfo>* monitors;
        wxRect in, out;
    } cases[] = {
        {"inside stays", &one, {100, 100, 200, 100}, {100, 100, 200, 100}},
        {"past the top", &one, {100, -30, 200, 100}, {100, 0, 200, 100}},
        {"past the bottom snaps back", &one, {100, 950, 200, 100}, {100, 894, 200, 100}},
        {"past the left", &one, {-20, 100, 200, 100}, {0, 100, 200, 100}},
        {"past the right", &one, {1200, 100, 200, 100}, {1080, 100, 200, 100}},
        {"taller than the work area: top only", &one, {100, -10, 200, 1100}, {100, 0, 200, 1100}},
        {"onto a higher secondary: kept", &two, {1400, -100, 200, 100}, {1400, -100, 200, 100}},
        {"above the secondary's top too", &two, {1400, -350, 200, 100}, {1400, -300, 200, 100}},
    };
    for (const auto& c : cases) {
        wxRect r = c.in;
        ClampRectToWorkArea(*c.monitors, r);
        EXPECT_EQ(r, c.out) << c.what;
    }
    wxRect r(5, -5, 10, 10);
    ClampRectToWorkArea({}, r);  // no monitors: unchanged
    EXPECT_EQ(r, wxRect(5, -5, 10, 10));
}

}  // namespace
}  // namespace orvi
