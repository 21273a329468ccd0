// The tray icon on the desktop's session bus: a StatusNotifierItem with its menu when a
// watcher is there (a private bus with a small test watcher), nothing where the desktop
// offers no tray at all (the test display has no XEmbed tray manager).

#include "platform/gui/desktop_tray.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "tests/support/tray_watcher.h"
#include "tests/support/wx_test_support.h"

namespace orvi {
namespace {

wxIcon SquareIcon() {
    wxImage img(8, 8);
    img.SetRGB(wxRect(0, 0, 8, 8), 0x20, 0x40, 0x80);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    return icon;
}

struct Recorded {
    int activations = 0;
    std::vector<int> commands;
};

DesktopTray::Handlers Handlers(Recorded& r, bool* topMost) {
    DesktopTray::Handlers h;
    h.activate = [&r] { ++r.activations; };
    h.menu = [topMost] {
        auto* m = new wxMenu;
        m->Append(101, wxString::FromUTF8("열기"));
        m->AppendCheckItem(102, wxString::FromUTF8("항상 위에 두기"))->Check(*topMost);
        m->AppendSeparator();
        m->Append(103, wxString::FromUTF8("종료"));
        return m;
    };
    h.command = [&r](int id) { r.commands.push_back(id); };
    return h;
}

const auto kPump = [] { test::PumpFor(5); };

TEST(DesktopTray, AWatcherSeesTheItemItsTipAndItsMenu) {
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Ok()) << "dbus-daemon";
    test::TrayWatcher watcher(bus.Address());
    ASSERT_TRUE(watcher.Ok());
    EXPECT_EQ(DesktopTray::Available(), DesktopTray::Kind::kStatusNotifier);

    Recorded rec;
    bool topMost = true;
    DesktopTray tray("Orvi", Handlers(rec, &topMost));
    ASSERT_EQ(tray.Show(SquareIcon(), "Orvi서버에 접속을 시도합니다."), DesktopTray::Kind::kStatusNotifier);
    const std::string name = tray.BusName();
    ASSERT_FALSE(name.empty());
    ASSERT_TRUE(test::PumpUntil([&] { return watcher.Registered() == std::vector<std::string>{name}; }));

    // The item's properties, as a desktop reads them.
    GVariant* id = watcher.Property(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Id", kPump);
    ASSERT_TRUE(id);
    EXPECT_STREQ(g_variant_get_string(id, nullptr), "Orvi");
    g_variant_unref(id);
    GVariant* menuPath = watcher.Property(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Menu", kPump);
    ASSERT_TRUE(menuPath);
    EXPECT_STREQ(g_variant_get_string(menuPath, nullptr), "/MenuBar");
    g_variant_unref(menuPath);
    GVariant* pixmaps =
        watcher.Property(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "IconPixmap", kPump);
    ASSERT_TRUE(pixmaps);
    ASSERT_EQ(g_variant_n_children(pixmaps), 1u);
    gint32 w = 0, h = 0;
    GVariant* bytes = nullptr;
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &w, &h, &bytes);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    gsize n = 0;
    const auto* px = static_cast<const guchar*>(g_variant_get_fixed_array(bytes, &n, 1));
    ASSERT_EQ(n, 8u * 8u * 4u);
    EXPECT_EQ(px[0], 0xff);  // ARGB, network order
    EXPECT_EQ(px[1], 0x20);
    EXPECT_EQ(px[3], 0x80);
    g_variant_unref(bytes);
    g_variant_unref(pixmaps);

    tray.SetTip("온라인");
    GVariant* tip = watcher.Property(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "ToolTip", kPump);
    ASSERT_TRUE(tip);
    const gchar* title = nullptr;
    const gchar* text = nullptr;
    g_variant_get(tip, "(&sa(iiay)&s&s)", nullptr, nullptr, &title, &text);
    EXPECT_STREQ(title, "Orvi");
    EXPECT_STREQ(text, "온라인");
    g_variant_unref(tip);

    // The menu, made afresh for each request (the check follows the option).
    GVariant* layout = watcher.Call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                    g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), kPump);
    ASSERT_TRUE(layout);
    auto labels = test::MenuLabels(layout);
    g_variant_unref(layout);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0], std::make_pair(101, std::string("열기")));
    EXPECT_EQ(labels[1], std::make_pair(102, std::string("항상 위에 두기 [x]")));
    EXPECT_EQ(labels[2].second, "-");
    EXPECT_EQ(labels[3], std::make_pair(103, std::string("종료")));
    topMost = false;
    layout = watcher.Call(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                          g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), kPump);
    ASSERT_TRUE(layout);
    EXPECT_EQ(test::MenuLabels(layout)[1].second, "항상 위에 두기 [ ]");
    g_variant_unref(layout);

    // A click on an item runs its command; a separator or an unknown id does nothing; the
    // item's activation (a double click) opens.
    for (int item : {103, labels[2].first, 999}) {
        GVariant* r = watcher.Call(name, "/MenuBar", "com.canonical.dbusmenu", "Event",
                                   g_variant_new("(isvu)", item, "clicked", g_variant_new_int32(0), 0u), kPump);
        ASSERT_TRUE(r);
        g_variant_unref(r);
    }
    GVariant* r = watcher.Call(name, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                               g_variant_new("(ii)", 10, 10), kPump);
    ASSERT_TRUE(r);
    g_variant_unref(r);
    ASSERT_TRUE(test::PumpUntil([&] { return rec.activations == 1 && !rec.commands.empty(); }));
    test::PumpFor(50);
    EXPECT_EQ(rec.commands, std::vector<int>{103});

    // Taken away: the name goes, and the desktop with it.
    tray.Remove();
    EXPECT_EQ(tray.GetKind(), DesktopTray::Kind::kNone);
    EXPECT_TRUE(test::PumpUntil([&] { return !watcher.HasOwner(name); }));
}

TEST(DesktopTray, NoWatcherAndNoTrayManagerMeansNoTray) {
    test::PrivateSessionBus bus;  // a bus, but nobody watching for items on it
    ASSERT_TRUE(bus.Ok());
    EXPECT_EQ(DesktopTray::Available(), DesktopTray::Kind::kNone);
    Recorded rec;
    bool topMost = false;
    DesktopTray tray("Orvi", Handlers(rec, &topMost));
    EXPECT_EQ(tray.Show(SquareIcon(), "tip"), DesktopTray::Kind::kNone);
    EXPECT_FALSE(tray.Shown());
    EXPECT_FALSE(tray.PopupMenu());
    tray.SetTip("no one sees it");  // harmless
}

}  // namespace
}  // namespace orvi
