#include "softphone/app/tray_icon.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "platform/text.h"
#include "softphone/app/skin.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

class CTrayIcon::Icon : public wxTaskBarIcon {
public:
    explicit Icon(CTrayIcon* owner) : owner_(owner) {
        Bind(wxEVT_TASKBAR_LEFT_DOWN, [this](wxTaskBarIconEvent&) { owner_->Post(WM_LBUTTONDOWN); });
        Bind(wxEVT_TASKBAR_LEFT_UP, [this](wxTaskBarIconEvent&) { owner_->Post(WM_LBUTTONUP); });
        Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent&) { owner_->Post(WM_LBUTTONDBLCLK); });
        Bind(wxEVT_TASKBAR_RIGHT_DOWN, [this](wxTaskBarIconEvent&) { owner_->Post(WM_RBUTTONDOWN); });
        Bind(wxEVT_TASKBAR_RIGHT_UP, [this](wxTaskBarIconEvent&) { owner_->Post(WM_RBUTTONUP); });
        // A command chosen from a menu shown at the icon goes to the owner as WM_COMMAND.
        Bind(wxEVT_MENU, [this](wxCommandEvent& e) {
            PostToWindow(owner_->ownerHandle_, WM_COMMAND, static_cast<WPARAM>(e.GetId()), 0);
        });
    }

private:
    CTrayIcon* owner_;
};

std::string TrimTrayTip(const std::string& tip) { return TruncateUtf16(tip, CTrayIcon::kMaxTip); }

bool CTrayIcon::IsAvailable() { return wxTaskBarIcon::IsAvailable(); }

CTrayIcon::CTrayIcon() = default;

CTrayIcon::CTrayIcon(MessageTarget* owner, unsigned callbackMessage, const std::string& tip, const wxIcon& icon,
                     unsigned id) {
    Create(owner, callbackMessage, tip, icon, id);
    hidden_ = false;
}

CTrayIcon::~CTrayIcon() { RemoveIcon(); }

namespace {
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

bool CTrayIcon::Apply() {
    if (!icon_) icon_ = std::make_unique<Icon>(this);
    return icon_->SetIcon(image_.IsOk() ? image_ : BlankIcon(), wxString::FromUTF8(tip_));
}

bool CTrayIcon::Create(MessageTarget* owner, unsigned callbackMessage, const std::string& tip, const wxIcon& icon,
                       unsigned id) {
    enabled_ = false;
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
    if (icon_) {
        icon_->RemoveIcon();
        // wx deletes the icon object safely once pending events are done.
        icon_.release()->Destroy();
    }
    enabled_ = false;
}

void CTrayIcon::HideIcon() {
    if (!enabled_ || hidden_) return;
    if (icon_) icon_->RemoveIcon();
    hidden_ = true;
}

void CTrayIcon::ShowIcon() {
    if (!enabled_ || !hidden_) return;
    Apply();
    hidden_ = false;
}

void CTrayIcon::ReAddIcon() {
    HideIcon();
    ShowIcon();
}

bool CTrayIcon::SetIcon(const wxIcon& icon) {
    if (!enabled_) return false;
    image_ = icon;
    return hidden_ ? true : Apply();
}

bool CTrayIcon::SetIcon(const std::string& name) {
    if (!enabled_) return false;
    wxImage img = LoadSkinImage(name);
    if (!img.IsOk()) return false;
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    return SetIcon(icon);
}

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

void CTrayIcon::Post(unsigned mouseMessage) {
    if (!enabled_ || hidden_) return;
    PostToWindow(ownerHandle_, callback_, id_, static_cast<LPARAM>(mouseMessage));
}

void CTrayIcon::SimulateMouse(unsigned mouseMessage) { Post(mouseMessage); }

}  // namespace orvi::softphone
