// The skin images the build writes into the install tree: every file the windows load,
// at the size its window needs, its states told apart, the colour key where it is drawn.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "platform/paths.h"

namespace orvi {
namespace {

std::string Skin(const std::string& folder, const std::string& name) {
    return PathJoin(PathJoin(ORVI_DIST_DIR, folder), name);
}

wxImage Load(const std::string& path, wxBitmapType type) {
    static wxInitializer init;  // the image handlers need the library set up
    static bool handlers = (wxInitAllImageHandlers(), true);
    (void)handlers;
    wxLogNull quiet;
    wxImage img;
    img.LoadFile(wxString::FromUTF8(path.c_str()), type);
    return img;
}

struct SkinFile {
    const char* name;
    int width, height;
};

// The bitmaps of resource/main/bmp with the sizes their windows take: ring pop-up buttons
// as given, the others their template rectangles in dialog units converted.
const SkinFile kBitmaps[] = {
    {"bg_about.bmp", 300, 200},         {"btn_close_w.bmp", 20, 20},       {"btn_default_w_u.bmp", 50, 24},
    {"btn_default_w_d.bmp", 50, 24},    {"btn_default_p_u.bmp", 50, 24},   {"btn_default_p_d.bmp", 50, 24},
    {"btn_long_p_u.bmp", 120, 24},      {"btn_long_p_d.bmp", 120, 24},     {"btn_pop_close_u.bmp", 20, 20},
    {"btn_pop_close_d.bmp", 20, 20},    {"btn_close2_u.bmp", 14, 15},      {"btn_close2_d.bmp", 14, 15},
    {"btn_tab_u.bmp", 108, 41},         {"btn_tab_d.bmp", 108, 41},        {"btn_img_change_u.bmp", 65, 23},
    {"img_setting_line.bmp", 400, 2},   {"bg_ring.bmp", 324, 243},         {"bg_ring_loss.bmp", 324, 243},
    {"btn_noti_call.bmp", 107, 44},     {"btn_noti_call_p.bmp", 107, 44},  {"btn_noti_send.bmp", 107, 44},
    {"btn_noti_send_p.bmp", 107, 44},   {"btn_noti_end.bmp", 107, 44},     {"btn_noti_end_p.bmp", 107, 44},
    {"btn_abs_call.bmp", 161, 44},      {"btn_abs_call_p.bmp", 161, 44},   {"btn_abs_close.bmp", 161, 44},
    {"btn_abs_close_p.bmp", 161, 44},   {"bg_slide.bmp", 100, 12},         {"btn_slide.bmp", 10, 12},
    {"bg_room_change.bmp", 360, 192},
};

TEST(SkinFiles, EveryBitmapAtItsSize) {
    for (const auto& f : kBitmaps) {
        const wxImage img = Load(Skin("resource/main/bmp", f.name), wxBITMAP_TYPE_BMP);
        ASSERT_TRUE(img.IsOk()) << f.name;
        EXPECT_EQ(img.GetWidth(), f.width) << f.name;
        EXPECT_EQ(img.GetHeight(), f.height) << f.name;
    }
    struct Picture {
        const char* name;
        wxBitmapType type;
        int size;
    } pictures[] = {{"img_nophoto_45.gif", wxBITMAP_TYPE_GIF, 45},
                    {"img_groupphoto_45.gif", wxBITMAP_TYPE_GIF, 45},
                    {"icon_update_quen.png", wxBITMAP_TYPE_PNG, 100}};
    for (const auto& p : pictures) {
        const wxImage img = Load(Skin("resource/main/images", p.name), p.type);  // the named format
        ASSERT_TRUE(img.IsOk()) << p.name;
        EXPECT_EQ(img.GetWidth(), p.size) << p.name;
        EXPECT_EQ(img.GetHeight(), p.size) << p.name;
    }
    // The softphone's skin comes from the same generator.
    EXPECT_TRUE(Load(Skin("ORVIVoice/skin", "IDP_BG_TOP.png"), wxBITMAP_TYPE_PNG).IsOk());
}

long Difference(const wxImage& a, const wxImage& b) {
    long d = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            d += std::abs(a.GetRed(x, y) - b.GetRed(x, y)) + std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) +
                 std::abs(a.GetBlue(x, y) - b.GetBlue(x, y));
    return d;
}

TEST(SkinFiles, StatesDifferAndKeyedButtonsHaveMagentaCorners) {
    const std::pair<const char*, const char*> states[] = {
        {"btn_default_w_u.bmp", "btn_default_w_d.bmp"}, {"btn_default_p_u.bmp", "btn_default_p_d.bmp"},
        {"btn_long_p_u.bmp", "btn_long_p_d.bmp"},       {"btn_pop_close_u.bmp", "btn_pop_close_d.bmp"},
        {"btn_close2_u.bmp", "btn_close2_d.bmp"},       {"btn_tab_u.bmp", "btn_tab_d.bmp"},
        {"btn_noti_call.bmp", "btn_noti_call_p.bmp"},   {"btn_noti_send.bmp", "btn_noti_send_p.bmp"},
        {"btn_noti_end.bmp", "btn_noti_end_p.bmp"},     {"btn_abs_call.bmp", "btn_abs_call_p.bmp"},
        {"btn_abs_close.bmp", "btn_abs_close_p.bmp"},   {"bg_ring.bmp", "bg_ring_loss.bmp"},
    };
    for (const auto& [up, down] : states) {
        const wxImage a = Load(Skin("resource/main/bmp", up), wxBITMAP_TYPE_BMP);
        const wxImage b = Load(Skin("resource/main/bmp", down), wxBITMAP_TYPE_BMP);
        ASSERT_TRUE(a.IsOk() && b.IsOk()) << up;
        // Told apart by more than one colour level per pixel on average.
        EXPECT_GT(Difference(a, b), static_cast<long>(a.GetWidth()) * a.GetHeight()) << up << " / " << down;
    }
    // Buttons drawn with the colour key: magenta outside the rounded corner, none inside.
    for (const char* keyed : {"btn_default_w_u.bmp", "btn_default_p_d.bmp", "btn_long_p_u.bmp", "btn_img_change_u.bmp",
                              "btn_slide.bmp"}) {
        const wxImage img = Load(Skin("resource/main/bmp", keyed), wxBITMAP_TYPE_BMP);
        ASSERT_TRUE(img.IsOk()) << keyed;
        EXPECT_TRUE(img.GetRed(0, 0) == 255 && img.GetGreen(0, 0) == 0 && img.GetBlue(0, 0) == 255) << keyed;
        const int cx = img.GetWidth() / 2, cy = img.GetHeight() / 2;
        EXPECT_FALSE(img.GetRed(cx, cy) == 255 && img.GetGreen(cx, cy) == 0 && img.GetBlue(cx, cy) == 255) << keyed;
    }
}

// Every group and sticker that the installed catalogue names has its tab, grid image and
// preview at their sizes, and no two stickers of a group look alike.
TEST(SkinFiles, TheStickerCatalogueHasItsImages) {
    const std::string ini = Skin("resource/sticker", "sticker.ini");
    const std::string dir = "resource/sticker";
    auto png = [&](const std::string& name, int size) {
        const wxImage img = Load(Skin(dir, name), wxBITMAP_TYPE_PNG);
        EXPECT_TRUE(img.IsOk()) << name;
        if (img.IsOk()) {
            EXPECT_EQ(img.GetWidth(), size) << name;
        }
        return img;
    };
    png("sticker_cate00.png", 28);
    int groups = 0;
    for (int g = 1; !GetPrivateProfileString("GROUP", "G" + std::to_string(g), "", ini).empty(); ++g) {
        ++groups;
        char id[32];
        std::snprintf(id, sizeof id, "%02d", g);
        png(std::string("sticker_cate") + id + ".png", 28);
        std::vector<wxImage> previews;
        const std::string section = "G" + std::to_string(g);
        for (int s = 1; !GetPrivateProfileString(section, "S" + std::to_string(s), "", ini).empty(); ++s) {
            std::snprintf(id, sizeof id, "%02d_%02d", g, s);
            png(std::string("sticker_s_") + id + ".png", 60);
            previews.push_back(png(std::string("sticker") + id + ".png", 120));
        }
        EXPECT_GE(previews.size(), 8u) << section;
        for (std::size_t a = 0; a < previews.size(); ++a)
            for (std::size_t b = a + 1; b < previews.size(); ++b)
                if (previews[a].IsOk() && previews[b].IsOk()) {
                    EXPECT_GT(Difference(previews[a], previews[b]), 120L * 120) << section << " " << a << "/" << b;
                }
    }
    EXPECT_EQ(groups, 5);
    EXPECT_EQ(GetPrivateProfileString("G1", "S1", "", ini), "웃음");
}

}  // namespace
}  // namespace orvi
