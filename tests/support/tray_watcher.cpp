/*
 * Plays the desktop's side of a tray icon on a throwaway D-Bus session bus. PrivateSessionBus
 * starts the daemon and puts its address in the environment; TrayWatcher, given an address, owns
 * the watcher name there and serves it from a thread with its own GLib main context. Items
 * register through OnCall into a list shared with the test thread under mutex_. The test then
 * reads that list, queries an item with Call or Property, and turns a menu reply into plain text
 * with MenuLabels.
 */
#include "tests/support/tray_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

extern char** environ;

namespace orvi::test {

namespace {

// GDBus checks incoming calls against this description, so OnCall can rely on getting one string
// argument.
const char kWatcherXml[] = R"XML(<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
 </interface>
</node>)XML";

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        hadPrevious_ = true;
        previous_ = old;
    }
    int out[2];
    // Close-on-exec keeps these two descriptors out of the child; the dup2 below leaves it a copy
    // as its standard output, where it prints its address.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char prog[] = "dbus-daemon";
    char a1[] = "--session", a2[] = "--nofork", a3[] = "--print-address=1";
    char* argv[] = {prog, a1, a2, a3, nullptr};
    if (posix_spawnp(&pid_, prog, &fa, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // With this copy still open, the read below would block forever if the daemon died without
    // printing. Closed, it lets the read see end of file, and address_ stays empty.
    close(out[1]);
    if (pid_ > 0) {
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;
        address_ = line;
    }
    close(out[0]);
    if (!address_.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (hadPrevious_)
        setenv("DBUS_SESSION_BUS_ADDRESS", previous_.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TrayWatcher::TrayWatcher(const std::string& address) : address_(address) {
    std::promise<bool> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, &started] {
        context_ = g_main_context_new();
        // GDBus delivers calls to the context that is the thread's default at registration, so
        // this must come first; it makes OnCall and OnProperty run in this thread.
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        bool ok = false;
        conn_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (conn_) {
            info_ = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
            static const GDBusInterfaceVTable vtable = {&TrayWatcher::OnCall, &TrayWatcher::OnProperty, nullptr, {}};
            // The object is in place before the name is requested, so a client that sees the name
            // can already call it.
            reg_ = g_dbus_connection_register_object(conn_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable,
                                                     this, nullptr, nullptr);
            // In the D-Bus specification flag 4 means do not queue and reply 1 means primary
            // owner, so a name already taken leaves ok false.
            GVariant* r = g_dbus_connection_call_sync(
                conn_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (r) {
                guint reply = 0;
                g_variant_get(r, "(u)", &reply);
                g_variant_unref(r);
                ok = reg_ != 0 && reply == 1;
            }
        }
        started.set_value(ok);
        if (ok) g_main_loop_run(loop_);
        if (conn_) {
            if (reg_) g_dbus_connection_unregister_object(conn_, reg_);
            g_dbus_connection_close_sync(conn_, nullptr, nullptr);
            g_object_unref(conn_);
            conn_ = nullptr;
        }
        if (info_) g_dbus_node_info_unref(info_);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    });
    // Blocks until the thread has reported, so conn_, context_ and loop_ are set before other
    // methods use them.
    ok_ = ready.get();
}

TrayWatcher::~TrayWatcher() {
    if (ok_) {
        GMainLoop* loop = loop_;
        // Queues the quit in the thread's own context, so it takes effect even if g_main_loop_run
        // has not begun yet; a direct g_main_loop_quit at that moment would be lost.
        g_main_context_invoke(
            context_,
            [](gpointer l) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(l));
                return G_SOURCE_REMOVE;
            },
            loop);
    }
    if (thread_.joinable()) thread_.join();
}

void TrayWatcher::OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                         GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    auto* w = static_cast<TrayWatcher*>(self);
    if (std::string(method) == "RegisterStatusNotifierItem") {
        const gchar* service = nullptr;
        // The string is borrowed from params, hence the copy into the list. Sender :1.7
        // registering /Item is stored as :1.7, while org.example.Item is stored as given.
        g_variant_get(params, "(&s)", &service);
        std::lock_guard<std::mutex> lock(w->mutex_);
        // An item may name itself by its bus name or by a path of its sender's.
        w->registered_.push_back(service && service[0] == '/' ? std::string(sender) : std::string(service));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TrayWatcher::OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                  GError**, gpointer self) {
    auto* w = static_cast<TrayWatcher*>(self);
    const std::string p = name;
    if (p == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (p == "ProtocolVersion") return g_variant_new_int32(0);
    GVariantBuilder b;
    // Naming the array type lets the builder end without elements, as before the first
    // registration.
    g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
    std::lock_guard<std::mutex> lock(w->mutex_);
    for (const auto& s : w->registered_) g_variant_builder_add(&b, "s", s.c_str());
    return g_variant_builder_end(&b);
}

std::vector<std::string> TrayWatcher::Registered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registered_;
}

// Makes the blocking call on a helper thread while this thread keeps running pump, so an item
// served by the caller's own event loop can answer. The result is null on failure and otherwise
// the caller's to unref; error, when given, receives the message, or an empty string on success.
GVariant* TrayWatcher::Call(const std::string& dest, const std::string& path, const std::string& iface,
                            const std::string& method, GVariant* params, const std::function<void()>& pump,
                            std::string* error) {
    // Takes over a floating reference, so params stays valid until the unref after the join,
    // whatever the call does with its own.
    if (params) g_variant_ref_sink(params);
    std::atomic<bool> done{false};
    GVariant* result = nullptr;
    std::string message;
    std::thread caller([&] {
        GError* e = nullptr;
        result = g_dbus_connection_call_sync(conn_, dest.c_str(), path.c_str(), iface.c_str(), method.c_str(), params,
                                             nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
        if (e) {
            message = e->message;
            g_error_free(e);
        }
        done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < until) {
        if (pump) pump();
    }
    // The thread writes result and message by reference, so both may be read, and this frame left,
    // after the join alone. The call's own 5 s limit ends it.
    caller.join();
    if (params) g_variant_unref(params);
    if (error) *error = message;
    return result;
}

GVariant* TrayWatcher::Property(const std::string& dest, const std::string& path, const std::string& iface,
                                const std::string& name, const std::function<void()>& pump) {
    GVariant* r = Call(dest, path, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", iface.c_str(), name.c_str()), pump);
    if (!r) return nullptr;
    GVariant* boxed = nullptr;
    // The v format unpacks the variant, so the caller gets the value itself, such as a plain
    // string, with a reference to release.
    g_variant_get(r, "(v)", &boxed);
    g_variant_unref(r);
    return boxed;
}

// Needs no pump, because the bus daemon answers and not the test program. A failed call also gives
// false.
bool TrayWatcher::HasOwner(const std::string& name) {
    GVariant* r = g_dbus_connection_call_sync(conn_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                              G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (!r) return false;
    gboolean has = FALSE;
    g_variant_get(r, "(b)", &has);
    g_variant_unref(r);
    return has;
}

// Lists the root's direct children as id and text; deeper levels are not read. An item labelled
// Show with toggle-state 1 becomes "Show [x]", with 0 "Show [ ]", and one without a label becomes
// "-". The reply stays the caller's to release.
std::vector<std::pair<int, std::string>> MenuLabels(GVariant* reply) {
    std::vector<std::pair<int, std::string>> out;
    if (!reply) return out;
    guint32 revision = 0;
    GVariant* layout = nullptr;
    g_variant_get(reply, "(u@(ia{sv}av))", &revision, &layout);
    gint32 rootId = 0;
    GVariant* rootProps = nullptr;
    GVariantIter* children = nullptr;
    g_variant_get(layout, "(i@a{sv}av)", &rootId, &rootProps, &children);
    GVariant* child = nullptr;
    // Each step hands out a new reference to the unpacked child, so the body must release it along
    // with props and grand.
    while (g_variant_iter_next(children, "v", &child)) {
        gint32 id = 0;
        GVariant* props = nullptr;
        GVariantIter* grand = nullptr;
        g_variant_get(child, "(i@a{sv}av)", &id, &props, &grand);
        std::string label = "-";
        const gchar* text = nullptr;
        if (g_variant_lookup(props, "label", "&s", &text)) label = text;
        gint32 state = -1;
        if (g_variant_lookup(props, "toggle-state", "i", &state)) label += state ? " [x]" : " [ ]";
        out.emplace_back(id, label);
        g_variant_iter_free(grand);
        g_variant_unref(props);
        g_variant_unref(child);
    }
    g_variant_iter_free(children);
    g_variant_unref(rootProps);
    g_variant_unref(layout);
    return out;
}

}  // namespace orvi::test
