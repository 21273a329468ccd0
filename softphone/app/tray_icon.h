#pragma once
// CTrayIcon: one icon in the desktop's notification area, with a tip and a callback
// message. Mouse actions on the icon reach the owner window as the callback message
// (wParam the icon id, lParam the mouse message: WM_RBUTTONUP, WM_LBUTTONDBLCLK, ...),
// posted through the platform's messages; the owner decides what they mean.
//
// The icon is a StatusNotifierItem where the desktop has a watcher for one, else the
// toolkit's XEmbed icon (platform/gui/desktop_tray.h). A desktop with neither is not an
// error: Create then fails and the owner minimises instead of hiding into the tray.

#include <wx/icon.h>
#include <wx/menu.h>

#include <functional>

#include "platform/gui/desktop_tray.h"

#include <memory>
#include <string>

#include "platform/messages.h"

namespace orvi::softphone {

// Mouse messages as the other platform numbers them.
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;

class CTrayIcon {
public:
    // Longest tip, in UTF-16 units.
    static constexpr std::size_t kMaxTip = 127;

    CTrayIcon();
    CTrayIcon(MessageTarget* owner, unsigned callbackMessage, const std::string& tip, const wxIcon& icon,
              unsigned id);
    virtual ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon; false (and every later call a no-op) when the owner is missing or
    // the desktop refuses it. An invalid icon shows a blank one until SetIcon.
    bool Create(MessageTarget* owner, unsigned callbackMessage, const std::string& tip, const wxIcon& icon,
                unsigned id);
    void RemoveIcon();
    void HideIcon();
    void ShowIcon();
    void ReAddIcon();
    bool SetIcon(const wxIcon& icon);
    // From the skin folder by name or number.
    bool SetIcon(const std::string& name);
    bool SetIcon(int id);
    // One of the toolkit's stock icons (wxART_INFORMATION, ...).
    bool SetSystemIcon(const std::string& artId);
    wxIcon GetIcon() const;
    bool SetTipText(const std::string& tip);
    bool SetTipText(unsigned textId);
    std::string GetTipText() const;
    bool SetNotifyWindow(MessageTarget* owner);
    MessageTarget* GetNotifyWindow() const;
    // The owner's handler for the callback may call this; the class does nothing itself.
    virtual LRESULT OnNotify(WPARAM wParam, LPARAM lParam);

    // Shows a menu at the icon (for the owner's right-click handling); false when there
    // is no icon.
    bool PopupMenu(wxMenu* menu);
    // The menu the desktop asks for when it shows the item's menu itself.
    void SetMenuProvider(std::function<wxMenu*()> provider) { menuProvider_ = std::move(provider); }
    DesktopTray::Kind GetKind() const;
    std::string BusName() const;

    bool Enabled() const { return enabled_; }
    bool Hidden() const { return hidden_; }
    unsigned Id() const { return id_; }
    unsigned CallbackMessage() const { return callback_; }
    // True when the desktop has a notification area to show icons in (either kind).
    static bool IsAvailable();
    // Simulates a mouse action on the icon (tests): posts the callback as the desktop would.
    void SimulateMouse(unsigned mouseMessage);

private:
    bool Apply();
    void Post(unsigned mouseMessage);

    std::unique_ptr<DesktopTray> icon_;
    std::function<wxMenu*()> menuProvider_;
    bool enabled_ = false;
    bool hidden_ = false;
    MessageTarget* owner_ = nullptr;
    WindowHandle ownerHandle_;
    unsigned callback_ = 0;
    unsigned id_ = 0;
    wxIcon image_;
    std::string tip_;
};

// The tip cut to kMaxTip UTF-16 units.
std::string TrimTrayTip(const std::string& tip);

}  // namespace orvi::softphone
