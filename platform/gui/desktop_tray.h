#pragma once
// The program's icon in the desktop's notification area, whichever kind the desktop has:
//   - a StatusNotifierItem on the session bus (KDE, GNOME with the AppIndicator
//     extension, XFCE, Cinnamon...) when a StatusNotifierWatcher is there: the item with
//     its icon and tip, and its menu as a com.canonical.dbusmenu object, over GDBus;
//   - otherwise the toolkit's XEmbed tray icon, when the desktop has a tray manager;
//   - otherwise none (Kind::kNone): the owner then minimises windows that would hide
//     into the tray and keeps the menu's commands reachable from its windows.
//
// Everything runs on the UI thread: the bus calls are handled in the toolkit's main loop.
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names (or $XDG_RUNTIME_DIR/bus);
// no bus is ever started for it.

#include <wx/icon.h>
#include <wx/menu.h>

#include <functional>
#include <memory>
#include <string>

namespace orvi {

class DesktopTray {
public:
    enum class Kind { kNone, kStatusNotifier, kXEmbed };

    struct Handlers {
        // A double click on the icon (the item's Activate).
        std::function<void()> activate;
        // The menu to show now (the caller's ids); null for none. The tray owns it.
        std::function<wxMenu*()> menu;
        // A menu item was chosen: its id.
        std::function<void(int id)> command;
    };

    // id: the item's name for the desktop ("Orvi", "ORVIVoice").
    DesktopTray(const std::string& id, Handlers handlers);
    ~DesktopTray();
    DesktopTray(const DesktopTray&) = delete;
    DesktopTray& operator=(const DesktopTray&) = delete;

    // Shows the icon with its tip on the first kind the desktop offers; the kind taken.
    Kind Show(const wxIcon& icon, const std::string& tip);
    void SetIcon(const wxIcon& icon);
    void SetTip(const std::string& tip);
    // Takes the icon away (Show puts it back).
    void Remove();
    Kind GetKind() const { return kind_; }
    bool Shown() const { return kind_ != Kind::kNone; }
    // For the XEmbed icon: shows the menu (the handlers' one when null) at the icon;
    // false otherwise (a StatusNotifierItem's menu is shown by the desktop).
    bool PopupMenu(wxMenu* menu = nullptr);

    // The desktop's offer without showing anything: a watcher on the session bus, else
    // the toolkit's tray, else none.
    static Kind Available();
    // The item's bus name while it is a StatusNotifierItem (tests); empty otherwise.
    std::string BusName() const;

private:
    class Sni;
    class XEmbed;
    std::string id_;
    Handlers handlers_;
    Kind kind_ = Kind::kNone;
    std::unique_ptr<Sni> sni_;
    std::unique_ptr<XEmbed> xembed_;
    wxIcon icon_;
    std::string tip_;
};

}  // namespace orvi
