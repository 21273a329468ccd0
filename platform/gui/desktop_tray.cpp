/*
 * Puts the program's icon in the notification area, over D-Bus or through the toolkit.
 * DesktopTray::Show first tries Sni, which opens its own session bus connection, exports an item
 * and a menu object and registers with the watcher; if that fails it tries XEmbed. Both read the
 * icon, tip and handlers from the owning DesktopTray, so a change is stored there before it is
 * announced. Bus requests come back through Sni's static callbacks, which build a fresh menu for
 * each menu query or click and queue the owner's handlers until after the reply. Remove takes
 * either kind down, and Show can follow it again.
 */
#include "platform/gui/desktop_tray.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/taskbar.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace orvi {

namespace {

// Used three ways: the bus name to look for and watch, the call's destination and, since the two
// are spelled alike, the interface that holds RegisterStatusNotifierItem.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// The registration sends just a bus name, without a path, so the desktop looks for the item at
// this conventional path. Changing it would leave the item registered but not found.
constexpr const char* kItemPath = "/StatusNotifierItem";
// Exported by Start and also handed out as the item's Menu property. Both take it from here, so
// the desktop is led to the object that really answers.
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

// GDBus checks incoming traffic against this description: a method or property that is not
// declared here is refused before it reaches ItemCall or ItemProperty. A new member therefore
// needs an entry here as well as a branch there. The interface name must equal kItemInterface,
// under which Emit sends the signals.
const char kItemXml[] = R"XML(<node>
 <interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
 </interface>
</node>)XML";

// The argument types here are what MenuCall's g_variant_get formats rely on, as GDBus turns away a
// call whose signature differs. GetLayout's i, i, as is unpacked with "(ii@as)", and its u and
// (ia{sv}av) are packed with "(u(i@a{sv}av))". Change a type in both places together.
const char kMenuXml[] = R"XML(<node>
 <interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout">
   <arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/>
   <arg type="as" name="propertyNames" direction="in"/>
   <arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/>
  </method>
  <method name="GetGroupProperties">
   <arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/>
   <arg type="a(ia{sv})" name="properties" direction="out"/>
  </method>
  <method name="GetProperty">
   <arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/>
   <arg type="v" name="value" direction="out"/>
  </method>
  <method name="Event">
   <arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/>
   <arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/>
  </method>
  <method name="EventGroup">
   <arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/>
  </method>
  <method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
  <method name="AboutToShowGroup">
   <arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/>
   <arg type="ai" name="idErrors" direction="out"/>
  </method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ia{as})" name="removedProps"/></signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
 </interface>
</node>)XML";

// The session bus's address: the environment's, else the user's runtime socket. Never
// one that would have to be started.
std::string SessionBusAddress() {
    // A variable that is set but empty counts as unset and falls through to the runtime directory.
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) return env;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        const std::string path = std::string(run) + "/bus";
        // The path must exist and be a socket; otherwise the result is an empty string, which
        // ConnectSessionBus takes as no bus. With XDG_RUNTIME_DIR=/run/user/1000 the answer is
        // unix:path=/run/user/1000/bus.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + path;
    }
    return {};
}

// A connection of our own to the session bus (so that no other user of the process's
// shared connection is disturbed); null when there is no bus.
GDBusConnection* ConnectSessionBus() {
    const std::string address = SessionBusAddress();
    if (address.empty()) return nullptr;
    GError* error = nullptr;
    // Blocks until the connection is made or fails. The message bus flag makes GDBus say Hello to
    // the bus, without which the bus would not accept further calls. The caller owns the result
    // and must close and unref it, as Available and ~Sni do.
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (error) g_error_free(error);
    return c;
}

// Waits for the bus at most 2000 ms, on the calling thread. An error or a timeout is reported as
// false, so callers cannot tell a silent bus from a missing name.
bool NameHasOwner(GDBusConnection* c, const char* name) {
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                              G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    if (error) g_error_free(error);
    if (!r) return false;
    gboolean has = FALSE;
    g_variant_get(r, "(b)", &has);
    g_variant_unref(r);
    return has;
}

// ARGB32 in network byte order, as the item's pixmaps are.
GVariant* IconPixmaps(const wxIcon& icon) {
    // The result is a floating reference that the GVariant or reply it is put into takes over. An
    // icon that is not OK, or that cannot be converted, gives an empty array rather than null, so
    // the property still has its declared type.
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(iiay)"));
    if (icon.IsOk()) {
        wxBitmap bmp;
        bmp.CopyFromIcon(icon);
        wxImage img = bmp.ConvertToImage();
        if (img.IsOk()) {
            const int w = img.GetWidth(), h = img.GetHeight();
            std::vector<guchar> bytes;
            // The cast comes first so that the product is computed in size_t, not int. A 22 by 22
            // icon needs 22 * 22 * 4 = 1936 bytes.
            bytes.reserve(static_cast<std::size_t>(w) * h * 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // An alpha channel wins over a mask, and without either the pixel is opaque.
                    // The four bytes are pushed one at a time in the order A, R, G, B, so the
                    // result does not depend on the machine's byte order: opaque pure red goes out
                    // as 255, 0xFF, 0, 0.
                    guchar a = 255;
                    if (img.HasAlpha())
                        a = img.GetAlpha(x, y);
                    else if (img.HasMask() && img.IsTransparent(x, y))
                        a = 0;
                    bytes.push_back(a);
                    bytes.push_back(img.GetRed(x, y));
                    bytes.push_back(img.GetGreen(x, y));
                    bytes.push_back(img.GetBlue(x, y));
                }
            // Copies the pixels, so the vector may go at the end of the block. The "@ay" below
            // then takes over the floating array.
            GVariant* data = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.data(), bytes.size(), 1);
            g_variant_builder_add(&list, "(ii@ay)", w, h, data);
        }
    }
    return g_variant_builder_end(&list);
}

// One entry of the menu as the bus shows it.
struct MenuEntry {
    int id = 0;
    std::string label;
    bool separator = false;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
};

// Toolkit separators share one id, but the bus needs a distinct one for each entry. They are
// numbered from here in menu order, so the first two get 1000000 and 1000001. The caller's command
// ids must stay below this, and must not be 0, which GetLayout uses for the root.
constexpr int kSeparatorIdBase = 1000000;

// Copies out what the bus needs, so the wxMenu can be deleted straight afterwards. A null menu
// gives an empty list. Entries keep the menu's order, and the list is flat.
std::vector<MenuEntry> MenuEntries(wxMenu* menu) {
    std::vector<MenuEntry> out;
    if (!menu) return out;
    int separators = 0;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        MenuEntry e;
        if (item->IsSeparator()) {
            e.separator = true;
            e.id = kSeparatorIdBase + separators++;
        } else {
            e.id = item->GetId();
            // The bus's labels take "_" for a mnemonic: a plain underscore is doubled.
            const std::string text = item->GetItemLabelText().utf8_string();
            // Going byte by byte is fine in UTF-8, since the byte for "_" does not occur inside a
            // multi-byte character. "save_as" becomes "save__as".
            for (char ch : text) {
                if (ch == '_') e.label += '_';
                e.label += ch;
            }
            e.checkable = item->IsCheckable();
            // IsCheckable is asked first because the toolkit asserts when IsChecked is called on
            // an item that cannot be checked.
            e.checked = item->IsCheckable() && item->IsChecked();
            e.enabled = item->IsEnabled();
        }
        out.push_back(e);
    }
    return out;
}

// Returns a floating a{sv}: a caller either packs it into another variant, which takes it over, or
// sinks it, as GetProperty does. The toggle keys are present just for checkable items, so their
// absence tells the desktop to draw a plain entry.
GVariant* EntryProperties(const MenuEntry& e) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    if (e.separator) {
        g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
    } else {
        g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(e.label.c_str()));
        g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(e.enabled));
        if (e.checkable) {
            g_variant_builder_add(&props, "{sv}", "toggle-type", g_variant_new_string("checkmark"));
            g_variant_builder_add(&props, "{sv}", "toggle-state", g_variant_new_int32(e.checked ? 1 : 0));
        }
    }
    return g_variant_builder_end(&props);
}

// Counts bus names taken in this process, so two trays, or one shown again after Remove, do not
// ask for the same name. In process 4321 the first is org.kde.StatusNotifierItem-4321-1 and the
// next ends in -2.
std::atomic<int> g_itemCount{0};

}  // namespace

// ---- the StatusNotifierItem ----

class DesktopTray::Sni {
public:
    explicit Sni(DesktopTray& owner) : owner_(owner), alive_(std::make_shared<bool>(true)) {}

    // Also cleans up after a Start that gave up halfway, which is why each member is tested before
    // it is released. The order matters: queued handler calls are disarmed first, then the
    // callbacks that hold this object's pointer are removed, and last the connection is flushed
    // and closed.
    ~Sni() {
        *alive_ = false;
        if (cancel_) {
            // Ends a registration call that is still waiting. Its callback may run after this
            // object is gone, which is why Registered gets no user data and touches no member.
            g_cancellable_cancel(cancel_);
            g_object_unref(cancel_);
        }
        if (watch_) g_bus_unwatch_name(watch_);
        if (conn_) {
            if (itemReg_) g_dbus_connection_unregister_object(conn_, itemReg_);
            if (menuReg_) g_dbus_connection_unregister_object(conn_, menuReg_);
            // Answers already queued (the click that ends the program) go out first.
            g_dbus_connection_flush_sync(conn_, nullptr, nullptr);
            // This also gives up the bus name, which belongs to the connection, so the watcher
            // sees the item leave.
            g_dbus_connection_close_sync(conn_, nullptr, nullptr);
            g_object_unref(conn_);
        }
        if (itemInfo_) g_dbus_node_info_unref(itemInfo_);
        if (menuInfo_) g_dbus_node_info_unref(menuInfo_);
    }

    // False when there is no bus or no watcher on it.
    bool Start() {
        // On a false return, whatever was already made stays in the members for the destructor to
        // release. The bus calls made here are synchronous, so a bus that does not answer can hold
        // up the UI thread for 2000 ms per call.
        conn_ = ConnectSessionBus();
        if (!conn_ || !NameHasOwner(conn_, kWatcherName)) return false;
        busName_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" + std::to_string(++g_itemCount);
        GError* error = nullptr;
        // With this flag a name that is already taken is refused at once instead of leaving us
        // waiting in line for it. Reply 1 means that this connection now owns the name.
        GVariant* r = g_dbus_connection_call_sync(conn_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", busName_.c_str(), 4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
        if (error) g_error_free(error);
        if (!r) return false;
        guint reply = 0;
        g_variant_get(r, "(u)", &reply);
        g_variant_unref(r);
        if (reply != 1) return false;  // not the primary owner
        itemInfo_ = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
        menuInfo_ = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
        if (!itemInfo_ || !menuInfo_) return false;
        // The null slot is the property setter, which is not needed because both descriptions
        // declare their properties read-only.
        static const GDBusInterfaceVTable itemVTable = {&Sni::ItemCall, &Sni::ItemProperty, nullptr, {}};
        static const GDBusInterfaceVTable menuVTable = {&Sni::MenuCall, &Sni::MenuProperty, nullptr, {}};
        // Passes this as bare user data with no destroy notification, so the destructor must
        // unregister the object before Sni's memory goes. An id of 0 means that the registration
        // failed. interfaces[0] is the single interface in each description.
        itemReg_ = g_dbus_connection_register_object(conn_, kItemPath, itemInfo_->interfaces[0], &itemVTable, this,
                                                     nullptr, nullptr);
        menuReg_ = g_dbus_connection_register_object(conn_, kMenuPath, menuInfo_->interfaces[0], &menuVTable, this,
                                                     nullptr, nullptr);
        if (!itemReg_ || !menuReg_) return false;
        // Made before the watch, because WatcherAppeared passes it to its call. The watch in turn
        // comes after both objects are exported, so a watcher that reads the item as soon as it
        // hears of it finds the properties and menu in place.
        cancel_ = g_cancellable_new();
        // Registered now, and again whenever a watcher (re)appears (the desktop's shell
        // restarted).
        watch_ = g_bus_watch_name_on_connection(conn_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                &Sni::WatcherAppeared, nullptr, this, nullptr);
        return true;
    }

    const std::string& BusName() const { return busName_; }

    // The signals sent this way carry no value: the desktop answers by reading the property again
    // through ItemProperty. So the owner's icon_ or tip_ must be updated before the call, as
    // SetIcon and SetTip do.
    void Emit(const char* signal) {
        if (conn_) g_dbus_connection_emit_signal(conn_, nullptr, kItemPath, kItemInterface, signal, nullptr, nullptr);
    }

private:
    // Asynchronous, because it runs in the main loop and a slow watcher would otherwise freeze the
    // UI for up to 5000 ms. There is no counterpart for a watcher that vanishes: the objects stay
    // exported and wait for the next one.
    static void WatcherAppeared(GDBusConnection* c, const gchar*, const gchar*, gpointer self) {
        auto* s = static_cast<Sni*>(self);
        g_dbus_connection_call(c, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                               g_variant_new("(s)", s->busName_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                               s->cancel_, &Sni::Registered, nullptr);
    }

    // The call has to be finished even though its result is unused, since that is what hands over
    // the reply or the error to be freed.
    static void Registered(GObject* source, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        GVariant* r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (r) g_variant_unref(r);
        if (error) g_error_free(error);  // a watcher that refuses leaves the item unseen
    }

    // Runs fn after the bus call has been answered (a command may open a modal box),
    // unless the tray is gone by then.
    void Later(std::function<void()> fn) {
        // An unset handler is dropped here, so callers can pass theirs on without testing it.
        if (!wxTheApp || !fn) return;
        // Captures the flag and not this, since Sni may be deleted before the queued call runs. By
        // then the flag is false or already freed, and both cases skip fn.
        std::weak_ptr<bool> alive = alive_;
        wxTheApp->CallAfter([alive, fn] {
            if (auto a = alive.lock(); a && *a) fn();
        });
    }

    static void ItemCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                         GDBusMethodInvocation* invocation, gpointer self) {
        auto* s = static_cast<Sni*>(self);
        const std::string m = method;
        if (m == "Activate" || m == "SecondaryActivate") {
            // A copy of the handler, so that it stays valid while it runs even if it removes or
            // destroys the tray. Primary and secondary activation share the same handler.
            auto activate = s->owner_.handlers_.activate;
            s->Later(activate);
        }
        // ContextMenu and Scroll: the menu is the Menu object's, a scroll means nothing.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // Values are read from the owner at the moment of the request and nothing is cached here. The
    // variants returned are floating and GDBus takes them over.
    static GVariant* ItemProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                  GError** error, gpointer self) {
        auto* s = static_cast<Sni*>(self);
        const std::string p = name;
        const DesktopTray& o = s->owner_;
        if (p == "Category") return g_variant_new_string("ApplicationStatus");
        if (p == "Id" || p == "Title") return g_variant_new_string(o.id_.c_str());
        if (p == "Status") return g_variant_new_string("Active");
        if (p == "WindowId") return g_variant_new_int32(0);
        if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName") return g_variant_new_string("");
        if (p == "IconPixmap") return IconPixmaps(o.icon_);
        if (p == "ToolTip") {
            // No clear is needed for this builder: g_variant_new ends and consumes it. The tip's
            // tuple holds icon name, pixmaps, title and text, so the id is shown as the title and
            // tip_ as the text under it.
            GVariantBuilder none;
            g_variant_builder_init(&none, G_VARIANT_TYPE("a(iiay)"));
            return g_variant_new("(sa(iiay)ss)", "", &none, o.id_.c_str(), o.tip_.c_str());
        }
        // Tells the desktop that a primary click should send Activate instead of opening the menu.
        if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (p == "Menu") return g_variant_new_object_path(kMenuPath);
        // A null return must come with the error set, because GDBus turns that error into the
        // reply.
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return nullptr;
    }

    // Calls the owner's menu handler, which hands over ownership of the menu it makes, and keeps
    // plain copies of the entries. As layout queries, property queries and clicks all come through
    // here, the handler runs often: it should be quick, free of side effects, and give the same
    // command the same id each time. Without a handler, or with a null menu, the list is empty.
    std::vector<MenuEntry> CurrentMenu() {
        wxMenu* menu = owner_.handlers_.menu ? owner_.handlers_.menu() : nullptr;
        std::vector<MenuEntry> entries = MenuEntries(menu);
        delete menu;
        return entries;
    }

    // Each branch answers the invocation exactly once and returns; a branch that forgot to would
    // leave the desktop waiting for its timeout. Methods that need entries get them from
    // CurrentMenu and find them by id, so no menu state is kept between calls apart from
    // revision_.
    static void MenuCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
        auto* s = static_cast<Sni*>(self);
        const std::string m = method;
        if (m == "GetLayout") {
            gint32 parent = 0, depth = -1;
            // The null skips the list of wanted property names, so the reply carries the full set
            // of properties whatever was asked for.
            g_variant_get(params, "(ii@as)", &parent, &depth, nullptr);
            const std::vector<MenuEntry> entries = s->CurrentMenu();
            GVariantBuilder children;
            g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
            GVariant* rootProps = nullptr;
            gint32 rootId = 0;
            if (parent == 0) {
                // Depth 0 asks for the root alone, and -1 for all levels. As the menu has a single
                // level below the root, 1 and -1 give the same answer.
                if (depth != 0)
                    for (const MenuEntry& e : entries) {
                        GVariantBuilder none;
                        // Each child is sent with an empty child list of its own. The builder is
                        // consumed by the g_variant_new below, so a new one is needed on each
                        // pass.
                        g_variant_builder_init(&none, G_VARIANT_TYPE("av"));
                        g_variant_builder_add(&children, "v",
                                              g_variant_new("(i@a{sv}av)", e.id, EntryProperties(e), &none));
                    }
                GVariantBuilder props;
                g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
                g_variant_builder_add(&props, "{sv}", "children-display", g_variant_new_string("submenu"));
                rootProps = g_variant_builder_end(&props);
            } else {
                // A parent other than 0 names a single entry, which is answered with its own
                // properties and no children.
                rootId = parent;
                MenuEntry found;
                bool ok = false;
                for (const MenuEntry& e : entries)
                    if (e.id == parent) {
                        found = e;
                        ok = true;
                    }
                if (!ok) {
                    // On this path the builder is not consumed by a reply, so it has to be
                    // released by hand.
                    g_variant_builder_clear(&children);
                    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                          "no item %d", parent);
                    return;
                }
                rootProps = EntryProperties(found);
            }
            // The revision goes up with each layout that is sent, starting at 1. The reply
            // consumes both rootProps and the children builder.
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(u(i@a{sv}av))", ++s->revision_, rootId, rootProps, &children));
            return;
        }
        if (m == "GetGroupProperties") {
            GVariantIter* ids = nullptr;
            g_variant_get(params, "(ai@as)", &ids, nullptr);
            const std::vector<MenuEntry> entries = s->CurrentMenu();
            GVariantBuilder out;
            g_variant_builder_init(&out, G_VARIANT_TYPE("a(ia{sv})"));
            gint32 id;
            // Ids that are not in the menu are left out without an error: for 5 and 99 in a menu
            // that has just 5, the reply holds one element. The iterator was allocated by
            // g_variant_get and must be freed after the loop.
            while (g_variant_iter_next(ids, "i", &id))
                for (const MenuEntry& e : entries)
                    if (e.id == id) g_variant_builder_add(&out, "(i@a{sv})", id, EntryProperties(e));
            g_variant_iter_free(ids);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &out));
            return;
        }
        if (m == "GetProperty") {
            gint32 id = 0;
            const gchar* name = nullptr;
            // "&s" borrows the string from params, so name must not be freed and is valid for the
            // length of this call.
            g_variant_get(params, "(i&s)", &id, &name);
            for (const MenuEntry& e : s->CurrentMenu())
                if (e.id == id) {
                    // Sinks the floating reference so that this code owns the dictionary and can
                    // free it after the lookup. The value found has its own reference, and so
                    // outlives props and needs its own unref once the reply is packed.
                    GVariant* props = g_variant_ref_sink(EntryProperties(e));
                    GVariant* v = g_variant_lookup_value(props, name, nullptr);
                    g_variant_unref(props);
                    if (v) {
                        g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", v));
                        g_variant_unref(v);
                        return;
                    }
                }
            // Reached for an unknown id and also for a property the entry lacks, such as "label"
            // on a separator.
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no property");
            return;
        }
        if (m == "Event") {
            gint32 id = 0;
            const gchar* eventId = nullptr;
            g_variant_get(params, "(i&svu)", &id, &eventId, nullptr, nullptr);
            // Other events, such as hovering or opening, are acknowledged and have no effect.
            // Clicked merely queues the command, so the reply below still goes out before the
            // command runs.
            if (std::string(eventId) == "clicked") s->Clicked(id);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        if (m == "EventGroup") {
            GVariantIter* events = nullptr;
            g_variant_get(params, "(a(isvu))", &events);
            gint32 id;
            const gchar* eventId;
            GVariant* data;
            guint32 time;
            // Each step gives a new reference to data, which must be dropped on each pass, while
            // eventId is borrowed from the message. Several clicks in one group are queued in the
            // order they arrive.
            while (g_variant_iter_next(events, "(i&svu)", &id, &eventId, &data, &time)) {
                if (std::string(eventId) == "clicked") s->Clicked(id);
                g_variant_unref(data);
            }
            g_variant_iter_free(events);
            GVariantBuilder none;
            g_variant_builder_init(&none, G_VARIANT_TYPE("ai"));
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &none));
            return;
        }
        if (m == "AboutToShow") {
            // The layout is made afresh on every request: nothing to update first.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
            return;
        }
        // Both lists are empty for the same reason that AboutToShow answers false: no item needs
        // an update and no id is reported as wrong.
        if (m == "AboutToShowGroup") {
            GVariantBuilder a, b;
            g_variant_builder_init(&a, G_VARIANT_TYPE("ai"));
            g_variant_builder_init(&b, G_VARIANT_TYPE("ai"));
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(aiai)", &a, &b));
            return;
        }
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s",
                                              method);
    }

    void Clicked(int id) {
        // Only an item of the menu as it stands now (a stale or made-up id does nothing).
        bool known = false;
        // The menu is built anew for this check, so an item that was disabled after the desktop
        // drew it is refused, as is a separator's id.
        for (const MenuEntry& e : CurrentMenu())
            if (e.id == id && !e.separator && e.enabled) known = true;
        if (!known) return;
        // Copied for the same reason as in ItemCall: the command may end the program and take the
        // tray with it.
        auto command = owner_.handlers_.command;
        if (command) Later([command, id] { command(id); });
    }

    // Fixed answers that need no object, so the user data is ignored.
    static GVariant* MenuProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                  GError** error, gpointer) {
        const std::string p = name;
        if (p == "Version") return g_variant_new_uint32(3);
        if (p == "TextDirection") return g_variant_new_string("ltr");
        if (p == "Status") return g_variant_new_string("normal");
        if (p == "IconThemePath") return g_variant_new_strv(nullptr, 0);
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
        return nullptr;
    }

    // Must outlive this object. It does, because ~DesktopTray calls Remove, which deletes Sni
    // while the owner's members are still intact.
    DesktopTray& owner_;
    // True while this object lives. Later hands out weak references to it, and the destructor
    // clears it before anything else.
    std::shared_ptr<bool> alive_;
    GDBusConnection* conn_ = nullptr;
    GDBusNodeInfo* itemInfo_ = nullptr;
    GDBusNodeInfo* menuInfo_ = nullptr;
    // Ids given by GDBus; 0 means not registered, and the destructor skips it.
    guint itemReg_ = 0, menuReg_ = 0, watch_ = 0;
    GCancellable* cancel_ = nullptr;
    std::string busName_;
    guint32 revision_ = 0;
};

// ---- the toolkit's XEmbed icon ----

class DesktopTray::XEmbed : public wxTaskBarIcon {
public:
    // The handlers are called directly, not through Later, since no bus caller is waiting for a
    // reply here. They are looked up in the owner at the time of each event.
    explicit XEmbed(DesktopTray& owner) : owner_(owner) {
        Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) {
            if (owner_.handlers_.activate) owner_.handlers_.activate();
        });
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            if (owner_.handlers_.command) owner_.handlers_.command(e.GetId());
        });
    }

protected:
    // The toolkit shows the returned menu and deletes it afterwards, so the handler must return a
    // new one each time. Null shows no menu.
    wxMenu* CreatePopupMenu() override { return owner_.handlers_.menu ? owner_.handlers_.menu() : nullptr; }

private:
    DesktopTray& owner_;
};

// ---- DesktopTray ----

DesktopTray::DesktopTray(const std::string& id, Handlers handlers) : id_(id), handlers_(std::move(handlers)) {}

// Remove has to run here in the body: icon_ and tip_ are declared after sni_ and would otherwise
// be destroyed before it, while Sni still refers to its owner.
DesktopTray::~DesktopTray() { Remove(); }

// Opens a connection just for the question and closes it again, so it costs a round trip to the
// bus on each call. It does not promise the same kind from Show, where Start has further steps
// that can fail.
DesktopTray::Kind DesktopTray::Available() {
    if (GDBusConnection* c = ConnectSessionBus()) {
        const bool watcher = NameHasOwner(c, kWatcherName);
        g_dbus_connection_close_sync(c, nullptr, nullptr);
        g_object_unref(c);
        if (watcher) return Kind::kStatusNotifier;
    }
    return wxTaskBarIcon::IsAvailable() ? Kind::kXEmbed : Kind::kNone;
}

// The icon and tip are stored before Start, because the desktop may read them as soon as the item
// is registered. When an icon is already shown its kind is kept and no second one is made; to
// choose again, call Remove first.
DesktopTray::Kind DesktopTray::Show(const wxIcon& icon, const std::string& tip) {
    icon_ = icon;
    tip_ = tip;
    if (kind_ != Kind::kNone) {
        SetIcon(icon);
        return kind_;
    }
    auto sni = std::make_unique<Sni>(*this);
    if (sni->Start()) {
        sni_ = std::move(sni);
        kind_ = Kind::kStatusNotifier;
        return kind_;
    }
    // Closes the bus connection and drops whatever Start had exported before the toolkit's icon is
    // tried.
    sni.reset();
    if (wxTaskBarIcon::IsAvailable()) {
        xembed_ = std::make_unique<XEmbed>(*this);
        if (xembed_->SetIcon(icon, wxString::FromUTF8(tip))) {
            kind_ = Kind::kXEmbed;
            return kind_;
        }
        // Destroy hands the object to the toolkit for deletion, so the pointer must be released
        // and not reset, which would delete it a second time. kind_ is still kNone here, and that
        // is what gets returned.
        xembed_->Destroy();
        xembed_.release();
    }
    return kind_;
}

// At most one of sni_ and xembed_ is set. With neither, the icon is just stored.
void DesktopTray::SetIcon(const wxIcon& icon) {
    icon_ = icon;
    if (sni_) sni_->Emit("NewIcon");
    if (xembed_) xembed_->SetIcon(icon_, wxString::FromUTF8(tip_));
}

void DesktopTray::SetTip(const std::string& tip) {
    tip_ = tip;
    if (sni_) sni_->Emit("NewToolTip");
    // The toolkit sets icon and tip in one call, so the stored icon is sent along unchanged.
    if (xembed_) xembed_->SetIcon(icon_, wxString::FromUTF8(tip_));
}

// Does nothing harmful when no icon is shown. The id and handlers stay, so a later Show works and
// takes a new bus name.
void DesktopTray::Remove() {
    sni_.reset();
    if (xembed_) {
        xembed_->RemoveIcon();
        // The toolkit deletes it once its pending events are done.
        xembed_.release()->Destroy();
    }
    kind_ = Kind::kNone;
}

// A menu passed in remains the caller's. One made by the handler is owned here and deleted on
// return, and a null from the handler gives false.
bool DesktopTray::PopupMenu(wxMenu* menu) {
    if (!xembed_) return false;
    if (menu) return xembed_->PopupMenu(menu);
    if (!handlers_.menu) return false;
    std::unique_ptr<wxMenu> own(handlers_.menu());
    return own && xembed_->PopupMenu(own.get());
}

std::string DesktopTray::BusName() const { return sni_ ? sni_->BusName() : std::string(); }

}  // namespace orvi
