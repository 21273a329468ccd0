// The layout rules of the dialog bases: anchors, grab zones, drag rectangles, saved
// rectangles, dialog units.
#include <gtest/gtest.h>

#include <map>

#include "messenger/core/persist/registry_access.h"
#include "messenger/ui/base_dlg.h"
#include "messenger/ui/ui_util.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Checks layout arithmetic with plain numbers and no window on screen. Tables of cases go straight
// through the anchor, hit-test and dialog-unit functions, and CAnchorList runs against a map of
// rectangles standing in for controls. That list remembers the last window size and moves controls
// by the difference, so the order of the size calls in its test matters. The saved rectangle makes
// a round trip through registry values, and the last tests cover colour values and font family
// lists.
TEST(Anchor, FlagsAndPrecedence) {
    const wxRect c(10, 20, 30, 40);
    struct Case {
        unsigned flags;
        wxRect expected;
    } cases[] = {
        {ANCHOR_MOVE_RIGHT, {110, 20, 30, 40}},
        {ANCHOR_MOVE_DOWN, {10, 70, 30, 40}},
        {ANCHOR_STRETCH_H | ANCHOR_STRETCH_V, {10, 20, 130, 90}},
        {ANCHOR_STRETCH_H | ANCHOR_MOVE_RIGHT, {10, 20, 130, 40}},          // only stretches
        {ANCHOR_STRETCH_H | ANCHOR_CENTER_H, {10, 20, 130, 40}},
        {ANCHOR_MOVE_RIGHT | ANCHOR_CENTER_H, {110, 20, 30, 40}},           // move wins over centring
        {ANCHOR_STRETCH_V | ANCHOR_MOVE_DOWN, {10, 20, 30, 90}},
        {ANCHOR_CENTER_H, {300 / 2 - 30 / 2, 20, 30, 40}},
        {ANCHOR_MOVE_RIGHT | ANCHOR_MOVE_DOWN | 0x100, {110, 70, 30, 40}},  // bits above 8 ignored
        {0x100, {10, 20, 30, 40}},
    };
    // The window grew by 100 x 50 and is now 300 wide. A stretch adds the growth to the size (30 +
    // 100 = 130), a move adds it to the position (10 + 100 = 110), and centring uses the new
    // width: 150 - 15 = 135.
    for (const auto& k : cases) EXPECT_EQ(ApplyAnchor(c, k.flags, 100, 50, 300), k.expected) << k.flags;
    // Centring uses integer division of both widths.
    EXPECT_EQ(ApplyAnchor(wxRect(0, 0, 31, 5), ANCHOR_CENTER_H, 0, 0, 101).x, 50 - 15);
}

// The getter answers false for an id that is not in the map, as for a missing control. The mover
// writes with operator[], so a wrong move of an unknown id would add an entry; the count of id 99
// below looks for that. Both callbacks hold this pointer, so the object must outlive them.
struct FakeControls {
    std::map<int, wxRect> rects;
    std::function<bool(int, wxRect&)> Get() {
        return [this](int id, wxRect& r) {
            auto it = rects.find(id);
            if (it == rects.end()) return false;
            r = it->second;
            return true;
        };
    }
    std::function<void(int, const wxRect&)> Move() {
        return [this](int id, const wxRect& r) { rects[id] = r; };
    }
};

TEST(AnchorList, FirstSizeRecordsMinimiseMovesNothingUnknownAndZeroSkipped) {
    CAnchorList list;
    list.AddAnchor(1, ANCHOR_MOVE_RIGHT);
    list.AddAnchor(2, ANCHOR_STRETCH_H | ANCHOR_STRETCH_V);
    list.AddAnchor(3, 0);
    list.AddAnchor(99, ANCHOR_MOVE_DOWN);  // the window has no control 99
    // An entry packs the flags into the upper 16 bits and the control id into the lower 16.
    EXPECT_EQ(list.Entries()[1], (static_cast<std::uint32_t>(ANCHOR_STRETCH_H | ANCHOR_STRETCH_V) << 16) | 2u);
    FakeControls f;
    f.rects = {{1, {200, 10, 20, 20}}, {2, {0, 40, 300, 200}}, {3, {5, 5, 5, 5}}};
    const auto start = f.rects;

    EXPECT_FALSE(list.OnSize(300, 300, false, f.Get(), f.Move()));  // the first size only records
    EXPECT_EQ(f.rects, start);
    EXPECT_FALSE(list.Resized());

    // Had the 0 x 0 of the minimised window been stored, the restore to 300 x 300 would count as
    // growth and push the controls out.
    EXPECT_FALSE(list.OnSize(0, 0, true, f.Get(), f.Move()));  // minimised: nothing, size kept
    EXPECT_EQ(list.LastWidth(), 300);
    EXPECT_TRUE(list.OnSize(300, 300, false, f.Get(), f.Move()));  // restored: no shift
    EXPECT_EQ(f.rects, start);

    // Growth is 100 x 50 from the size kept at the restore: control 1 goes from x 200 to 300,
    // control 2 from 300 x 200 to 400 x 250.
    EXPECT_TRUE(list.OnSize(400, 350, false, f.Get(), f.Move()));
    EXPECT_TRUE(list.Resized());
    EXPECT_EQ(f.rects[1], wxRect(300, 10, 20, 20));
    EXPECT_EQ(f.rects[2], wxRect(0, 40, 400, 250));
    EXPECT_EQ(f.rects[3], start.at(3));
    EXPECT_EQ(f.rects.count(99), 0u);

    list.Forget();  // destroyed: the next size is a first one again
    // With the old width of 400 still in place, this call would move control 1 by another 400, to
    // x 700.
    EXPECT_FALSE(list.OnSize(800, 800, false, f.Get(), f.Move()));
    EXPECT_EQ(f.rects[1], wxRect(300, 10, 20, 20));
}

TEST(ResizeZones, HitTest) {
    const int W = 400, H = 300;
    struct Case {
        int x, y;
        HitZone zone;
    } cases[] = {
        {3, 3, HitZone::TopLeft},      {0, 0, HitZone::TopLeft},     {396, 3, HitZone::TopRight},
        {396, 296, HitZone::BottomRight}, {3, 296, HitZone::BottomLeft}, {3, 150, HitZone::Left},
        {200, 3, HitZone::Top},        {396, 150, HitZone::Right},   {200, 296, HitZone::Bottom},
        {20, 20, HitZone::Client},     {5, 5, HitZone::Client},      {395, 295, HitZone::Client},
        {4, 295, HitZone::Left},       {396, 4, HitZone::TopRight},
    };
    // The border takes x from 0 to 4 on the left and from 396 on the right, so 5 and 395 are
    // already client area. The same holds for y with 295 and 296. A corner needs both coordinates
    // in the border, which is why (4, 295) is Left.
    for (const auto& k : cases) EXPECT_EQ(ResizeHitTest(k.x, k.y, W, H), k.zone) << k.x << "," << k.y;
}

TEST(ResizeZones, DragKeepsOppositeEdgeAndStopsAtMinimum) {
    const wxRect start(100, 100, 400, 300);
    const wxSize min(400, 300);
    // The start size equals the minimum, so growth passes and a shrink is held at 400 x 300.
    EXPECT_EQ(ApplyResizeDrag(HitZone::BottomRight, start, 50, 20, min), wxRect(100, 100, 450, 320));
    EXPECT_EQ(ApplyResizeDrag(HitZone::BottomRight, start, -80, -80, min), start);
    // The right edge stays at 500: x drops to 70 while the width grows to 430.
    EXPECT_EQ(ApplyResizeDrag(HitZone::TopLeft, start, -30, -10, min), wxRect(70, 90, 430, 310));
    EXPECT_EQ(ApplyResizeDrag(HitZone::TopLeft, start, 60, 60, min), start);  // right and bottom stay
    // A side zone takes one axis of the drag; the 99 on the other axis is ignored here and for
    // Top.
    EXPECT_EQ(ApplyResizeDrag(HitZone::Left, start, -10, 99, min), wxRect(90, 100, 410, 300));
    EXPECT_EQ(ApplyResizeDrag(HitZone::Top, start, 99, -10, min), wxRect(100, 90, 400, 310));
    EXPECT_EQ(ApplyResizeDrag(HitZone::TopRight, start, 10, -10, min), wxRect(100, 90, 410, 310));
    EXPECT_EQ(ApplyResizeDrag(HitZone::Client, start, 10, 10, min), start);
}

TEST(SavedRect, RuleAndNegativeCoordinatesThroughTheRegistry) {
    // The current window is 1000 x 700: a smaller saved rectangle is ignored.
    EXPECT_FALSE(ShouldApplySavedRect(wxRect(0, 0, 800, 600), wxSize(1000, 700)));
    EXPECT_TRUE(ShouldApplySavedRect(wxRect(0, 0, 1200, 800), wxSize(1000, 700)));
    EXPECT_TRUE(ShouldApplySavedRect(wxRect(0, 0, 1000, 700), wxSize(1000, 700)));
    // Both dimensions must reach the current size; the width of 1200 does not make up for the
    // height of 600.
    EXPECT_FALSE(ShouldApplySavedRect(wxRect(0, 0, 1200, 600), wxSize(1000, 700)));
    EXPECT_FALSE(ShouldApplySavedRect(FromSavedRect({}), wxSize(1000, 700)));  // nothing saved

    test::TempHome home;
    const wxRect window(-1280, -20, 1200, 800);  // on a monitor left of the first
    // Edges are kept as unsigned 32-bit values, so -1280 is stored as 0xFFFFFB00 and has to turn
    // negative again on the way back.
    const SavedWindowRect s = ToSavedRect(window);
    EXPECT_EQ(s.right, static_cast<std::uint32_t>(-80));  // exclusive: left + width
    WriteRegDword(kRegMainRect, kRectLeft, s.left);
    WriteRegDword(kRegMainRect, kRectTop, s.top);
    WriteRegDword(kRegMainRect, kRectRight, s.right);
    WriteRegDword(kRegMainRect, kRectBottom, s.bottom);
    // None of the four edges is 0, the default given to the reads, so a value lost on the way
    // would break the final comparison.
    SavedWindowRect back;
    back.left = ReadRegDword(kRegMainRect, kRectLeft, 0);
    back.top = ReadRegDword(kRegMainRect, kRectTop, 0);
    back.right = ReadRegDword(kRegMainRect, kRectRight, 0);
    back.bottom = ReadRegDword(kRegMainRect, kRectBottom, 0);
    EXPECT_EQ(FromSavedRect(back), window);
}

TEST(DialogUnits, Conversion) {
    struct Case {
        int dlu, x, y;
    } cases[] = {{0, 0, 0}, {1, 2, 2}, {4, 6, 8}, {22, 33, 41}, {200, 300, 375}, {188, 282, 353}, {3, 5, 6}, {-3, -5, -6}};
    // The table fits 6/4 pixels per unit across and 15/8 down, rounded to nearest with halves away
    // from zero: 188 down is 352.5 and gives 353, -3 across is -4.5 and gives -5.
    for (const auto& k : cases) {
        EXPECT_EQ(DluToPixelsX(k.dlu), k.x) << k.dlu;
        EXPECT_EQ(DluToPixelsY(k.dlu), k.y) << k.dlu;
    }
    EXPECT_EQ(DluRect(7, 8, 50, 14), wxRect(11, 15, 75, 26));
}

TEST(Colors, ColorRefIsBgr) {
    // Red sits in the lowest byte: 0x55 red, 0x56 green, 0x85 blue.
    const wxColour c = ColorFromRef(0x00855655);
    EXPECT_EQ(c.Red(), 0x55);
    EXPECT_EQ(c.Green(), 0x56);
    EXPECT_EQ(c.Blue(), 0x85);
    EXPECT_EQ(ColorToRef(c), 0x00855655u);
    EXPECT_EQ(ColorToRef(ColorFromRef(0xFF9B626F)), 0x009B626Fu);  // the high byte plays no part
}

TEST(Fonts, FaceKeptFirstWithStandIns) {
    for (const char* face : {kFaceGulimChe, kFaceDotumChe, kFaceArial}) {
        const std::string families = SkinFontFamilies(face);
        // A search by rfind from position 0 can match only at the start, so this tests for a
        // prefix. The comma checked next shows that at least one more family follows.
        EXPECT_EQ(families.rfind(face, 0), 0u) << families;
        EXPECT_NE(families.find(','), std::string::npos);
    }
    EXPECT_NE(SkinFontFamilies(kFaceGulimChe).find("NanumGothicCoding"), std::string::npos);
}

}  // namespace
}  // namespace orvi
