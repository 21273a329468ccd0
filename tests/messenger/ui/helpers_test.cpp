// Path, picture-size and monitor rules of the drawing helpers.
#include <gtest/gtest.h>

#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/monitors.h"
#include "messenger/ui/path_helpers.h"

namespace orvi {
namespace {

// A backslash and a slash count equally as separators. A trailing separator is ignored for the
// last folder name but leaves nothing after the cut. Without a dot the whole input comes back, and
// the last dot is searched for across the entire path, so "dir.v2/file" gives "v2/file".
TEST(PathHelpers, BothSeparators) {
    struct Case {
        const char* in;
        const char* lastFolder;
        const char* afterSeparator;
        const char* afterDot;
        const char* extension;
    } cases[] = {
        {"C:\\a\\b\\", "b", "", "C:\\a\\b\\", "C:\\a\\b\\"},
        {"C:\\a\\b", "b", "b", "C:\\a\\b", "C:\\a\\b"},
        {"/home/u/b/", "b", "", "/home/u/b/", "/home/u/b/"},
        {"/home/u\\mixed/a.tar.gz", "a.tar.gz", "a.tar.gz", "gz", "gz"},
        {"a.tar.gz", "a.tar.gz", "a.tar.gz", "gz", "gz"},
        {"README", "README", "README", "README", "README"},
        {"", "", "", "", ""},
        {"/", "", "", "/", "/"},
        {"dir.v2/file", "file", "file", "v2/file", "v2/file"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(GetLastFolderName(k.in), k.lastFolder) << k.in;
        EXPECT_EQ(CutToLastBackslash(k.in), k.afterSeparator) << k.in;
        EXPECT_EQ(CutToLastDot(k.in), k.afterDot) << k.in;
        EXPECT_EQ(GetFileExtension(k.in), k.extension) << k.in;
    }
}

// The cuts remove at most 1000 separators. From 1001 copies of "x\" one is left, giving "x\end",
// and 1001 dots leave ".gz". GetFileExtension() has no such limit in this case and still returns
// "gz".
TEST(PathHelpers, CutsStopAfterAThousandSeparators) {
    std::string many;
    for (int i = 0; i < 1001; ++i) many += "x\\";
    EXPECT_EQ(CutToLastBackslash(many + "end"), "x\\end");
    std::string dots(1000, '.');
    EXPECT_EQ(CutToLastDot(dots + "gz"), "gz");
    EXPECT_EQ(CutToLastDot("." + dots + "gz"), ".gz");
    EXPECT_EQ(GetFileExtension("." + dots + "gz"), "gz");
}

// With fit, the picture is scaled to lie wholly inside the area, enlarging small ones: 50x30 in
// 100x100 becomes 100x60. Without it only the width is matched, so 100x200 keeps its height of 200
// and overflows. A zero width yields an empty size.
TEST(ImageDrawSize, FitAndFillWidth) {
    struct Case {
        int pw, ph, w, h;
        bool fit;
        wxSize expected;
    } cases[] = {
        {200, 100, 100, 100, true, {100, 50}},  {200, 100, 100, 100, false, {100, 50}},
        {100, 200, 100, 100, true, {50, 100}},  {100, 200, 100, 100, false, {100, 200}},
        {45, 45, 100, 100, true, {100, 100}},   {50, 30, 100, 100, true, {100, 60}},
        {0, 10, 100, 100, true, {0, 0}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ImageDrawSize(k.pw, k.ph, k.w, k.h, k.fit), k.expected) << k.pw << "x" << k.ph << " " << k.fit;
}

// Right edges are exclusive, so x 1920 belongs to the second monitor. An empty monitor list gives
// empty rectangles.
TEST(Monitors, PointWorkAreaAndOffScreenRules) {
    const std::vector<MonitorInfo> two = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
        {{1920, 0, 1280, 1024}, {1920, 30, 1280, 994}},
    };
    EXPECT_EQ(MonitorRectFromPoint(two, {10, 10}), two[0].rect);
    EXPECT_EQ(MonitorRectFromPoint(two, {1920, 5}), two[1].rect);
    EXPECT_TRUE(MonitorRectFromPoint(two, {-1, 5}).IsEmpty());
    EXPECT_TRUE(MonitorRectFromPoint({}, {0, 0}).IsEmpty());
    // Overlapping monitors: the first in enumeration order wins.
    EXPECT_EQ(MonitorRectFromPoint({two[1], {{1900, 0, 200, 200}, {}}}, {1950, 5}), two[1].rect);

    EXPECT_EQ(NearestWorkArea(two, {100, 100}), two[0].workArea);
    EXPECT_EQ(NearestWorkArea(two, {5000, 500}), two[1].workArea);  // beyond the right monitor
    EXPECT_EQ(NearestWorkArea(two, {-300, 500}), two[0].workArea);
    EXPECT_TRUE(NearestWorkArea({}, {0, 0}).IsEmpty());

    // A window left on a second monitor that was disconnected.
    const std::vector<MonitorInfo> one = {two[0]};
    // The window's centre decides, not its overlap. At x 1800 with width 400, 120 columns are
    // still on the 1920 wide monitor, yet the window counts as off.
    EXPECT_TRUE(IsOffAllMonitors(one, wxRect(2200, 100, 400, 300)));
    EXPECT_FALSE(IsOffAllMonitors(one, wxRect(1700, 100, 400, 300)));  // centre at 1900: still on
    EXPECT_TRUE(IsOffAllMonitors(one, wxRect(1800, 100, 400, 300)));   // centre at 2000
}

}  // namespace
}  // namespace orvi
