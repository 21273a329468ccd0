#pragma once
// A private session bus for tray tests (its own dbus-daemon, DBUS_SESSION_BUS_ADDRESS
// pointed at it while it lives) and a small StatusNotifierWatcher on it, served on a
// thread of its own. Calls to a registered item are made from another thread, so the
// test's UI thread can keep pumping the toolkit's loop, where the item answers.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvi::test {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    bool Ok() const { return !address_.empty(); }
    const std::string& Address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::string previous_;
    bool hadPrevious_ = false;
};

class TrayWatcher {
public:
    // Owns org.kde.StatusNotifierWatcher on the bus at address.
    explicit TrayWatcher(const std::string& address);
    ~TrayWatcher();
    bool Ok() const { return ok_; }
    // The services items registered, in order.
    std::vector<std::string> Registered() const;
    // Whether a bus name has an owner now.
    bool HasOwner(const std::string& name);
    // A method call to another peer, made on a worker thread while pump() runs here;
    // null on failure (the error text in *error).
    GVariant* Call(const std::string& dest, const std::string& path, const std::string& iface,
                   const std::string& method, GVariant* params, const std::function<void()>& pump,
                   std::string* error = nullptr);
    // A property of a peer's object (org.freedesktop.DBus.Properties.Get), unboxed.
    GVariant* Property(const std::string& dest, const std::string& path, const std::string& iface,
                       const std::string& name, const std::function<void()>& pump);

private:
    void Run();
    static void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                       GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                GError** error, gpointer self);

    std::string address_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* conn_ = nullptr;
    GDBusNodeInfo* info_ = nullptr;
    guint reg_ = 0;
    bool ok_ = false;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> registered_;
};

// The labels of a com.canonical.dbusmenu GetLayout reply's top items ("-" for separators),
// with their ids.
std::vector<std::pair<int, std::string>> MenuLabels(GVariant* layoutReply);

}  // namespace orvi::test
