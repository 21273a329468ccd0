/*
 * Keeps one notification-area icon for an owner window and posts the desktop's activations of it
 * to that window as messages. The image, tip and ids are stored first and Apply then pushes them
 * to the desktop, creating the DesktopTray on first use. A change made while the icon is hidden is
 * therefore only stored, and appears with the next ShowIcon. Until Create succeeds, enabled_ stays
 * false, the setters return false and Post sends nothing.
 */
#include "softphone/app/tray_icon.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "platform/text.h"
#include "softphone/app/skin.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

std::string TrimTrayTip(const std::string& tip) { return TruncateUtf16(tip, CTrayIcon::kMaxTip); }

bool CTrayIcon::IsAvailable() { return DesktopTray::Available() != DesktopTray::Kind::kNone; }

CTrayIcon::CTrayIcon() = default;

CTrayIcon::CTrayIcon(MessageTarget* owner, unsigned callbackMessage, const std::string& tip, const wxIcon& icon,
                     unsigned id) {
    Create(owner, callbackMessage, tip, icon, id);
    hidden_ = false;
}

CTrayIcon::~CTrayIcon() { RemoveIcon(); }

namespace {
// InitAlpha leaves an image without a mask fully opaque, so each of the 256 alpha bytes is cleared
// to make the icon invisible while it still holds its place.
wxIcon BlankIcon() {
    wxImage img(16, 16);
    img.InitAlpha();
    unsigned char* a = img.GetAlpha();
    for (int i = 0; i < 16 * 16; ++i) a[i] = 0;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    return icon;
}
}  // namespace

// The DesktopTray is built once and survives hiding; RemoveIcon is what drops it. Its handlers
// capture this, so the object must stay where it is, which the deleted copy operations ensure.
bool CTrayIcon::Apply() {
    if (!icon_) {
        DesktopTray::Handlers h;
        h.activate = [this] { Post(WM_LBUTTONDBLCLK); };
        h.menu = [this]() -> wxMenu* { return menuProvider_ ? menuProvider_() : nullptr; };
        // A command chosen from a menu shown at the icon goes to the owner as WM_COMMAND.
        h.command = [this](int id) { PostToWindow(ownerHandle_, WM_COMMAND, static_cast<WPARAM>(id), 0); };
        icon_ = std::make_unique<DesktopTray>("ORVIVoice", std::move(h));
    }
    return icon_->Show(image_.IsOk() ? image_ : BlankIcon(), tip_) != DesktopTray::Kind::kNone;
}

bool CTrayIcon::Create(MessageTarget* owner, unsigned callbackMessage, const std::string& tip, const wxIcon& icon,
                       unsigned id) {
    enabled_ = false;
    // Messages go to the owner's handle, so an owner without a live window is refused before any
    // field changes.
    if (!owner || !owner->GetTargetHandle().IsWindow()) return false;
    owner_ = owner;
    ownerHandle_ = owner->GetTargetHandle();
    callback_ = callbackMessage;
    id_ = id;
    image_ = icon;
    tip_ = TrimTrayTip(tip);
    enabled_ = Apply();
    return enabled_;
}

void CTrayIcon::RemoveIcon() {
    if (!enabled_) return;
    icon_.reset();
    enabled_ = false;
}

// Takes the icon off the desktop but keeps icon_, image_ and tip_, which ShowIcon needs to put it
// back.
void CTrayIcon::HideIcon() {
    if (!enabled_ || hidden_) return;
    if (icon_) icon_->Remove();
    hidden_ = true;
}

void CTrayIcon::ShowIcon() {
    if (!enabled_ || !hidden_) return;
    Apply();
    hidden_ = false;
}

// An icon that was already hidden ends up shown, because HideIcon then does nothing and ShowIcon
// still runs.
void CTrayIcon::ReAddIcon() {
    HideIcon();
    ShowIcon();
}

bool CTrayIcon::SetIcon(const wxIcon& icon) {
    if (!enabled_) return false;
    image_ = icon;
    // While hidden, storing the image counts as success; applying it now would bring the icon
    // back.
    return hidden_ ? true : Apply();
}

bool CTrayIcon::SetIcon(const std::string& name) {
    if (!enabled_) return false;
    wxImage img = LoadSkinImage(name);
    // A skin image that cannot be loaded leaves the present icon in place.
    if (!img.IsOk()) return false;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    return SetIcon(icon);
}

// The number is used as a decimal name, so 147 looks up the skin image "147".
bool CTrayIcon::SetIcon(int id) { return SetIcon(std::to_string(id)); }

bool CTrayIcon::SetSystemIcon(const std::string& artId) {
    if (!enabled_) return false;
    const wxIcon icon = wxArtProvider::GetIcon(wxString::FromUTF8(artId), wxART_OTHER, wxSize(16, 16));
    if (!icon.IsOk()) return false;
    return SetIcon(icon);
}

wxIcon CTrayIcon::GetIcon() const { return enabled_ ? image_ : wxIcon(); }

bool CTrayIcon::SetTipText(const std::string& tip) {
    if (!enabled_) return false;
    tip_ = TrimTrayTip(tip);
    return hidden_ ? true : Apply();
}

bool CTrayIcon::SetTipText(unsigned textId) { return SetTipText(theApp.LoadText(textId)); }

std::string CTrayIcon::GetTipText() const { return enabled_ ? tip_ : std::string(); }

bool CTrayIcon::SetNotifyWindow(MessageTarget* owner) {
    if (!enabled_ || !owner) return false;
    owner_ = owner;
    ownerHandle_ = owner->GetTargetHandle();
    return true;
}

MessageTarget* CTrayIcon::GetNotifyWindow() const { return ownerHandle_.Target(); }

LRESULT CTrayIcon::OnNotify(WPARAM, LPARAM) { return 1; }

bool CTrayIcon::PopupMenu(wxMenu* menu) {
    if (!enabled_ || !icon_ || !menu) return false;
    return icon_->PopupMenu(menu);
}

DesktopTray::Kind CTrayIcon::GetKind() const { return enabled_ && icon_ ? icon_->GetKind() : DesktopTray::Kind::kNone; }

std::string CTrayIcon::BusName() const { return icon_ ? icon_->BusName() : std::string(); }

void CTrayIcon::Post(unsigned mouseMessage) {
    if (!enabled_ || hidden_) return;
    PostToWindow(ownerHandle_, callback_, id_, static_cast<LPARAM>(mouseMessage));
}

void CTrayIcon::SimulateMouse(unsigned mouseMessage) { Post(mouseMessage); }

}  // namespace orvi::softphone
