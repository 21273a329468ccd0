/*
 * Runs the two settings dialogs modally on the stack and gives them callbacks into the session and
 * main window. While the password dialog is open, password_ points at it, which both blocks a
 * second one and routes server packets to it.
 */
#include "messenger/windows/settings_dialogs.h"

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/opt_main_dlg.h"
#include "messenger/ui/upd_pw_dlg.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/voice_bridge.h"
#include "platform/winmsg.h"

namespace orvi {

void ApplyFontToChatWindows(const std::vector<IChatWindow*>& chats) {
    // A snapshot: a window may leave the list while it applies.
    const std::vector<IChatWindow*> list = chats;
    // A window that is no IChatFontTarget gives null and is skipped.
    for (IChatWindow* chat : list)
        if (auto* target = dynamic_cast<IChatFontTarget*>(chat)) target->ApplyFont();
}

CSettingsDialogs::CSettingsDialogs(COrviAppCore& app) : app_(app) {}

CSettingsDialogs::~CSettingsDialogs() = default;

SettingsContext CSettingsDialogs::Context() {
    SettingsContext c;
    c.app = &app_;
    // Without a main window both callbacks stay unset. Otherwise they keep the pointer held now,
    // but read the chat list when called.
    if (main_) {
        CMainWindowLogic* main = main_;
        c.updateMyInfoOnPage = [main] { main->UpdateMyInfoOnPage(); };
        c.applyFontToChats = [main] { ApplyFontToChatWindows(main->ChatWindows()); };
    }
    COrviAppCore* app = &app_;
    c.sendVoiceNumberNotice = [app](int on, const std::string& number) { SendVoiceNumberNotice(*app, on, number); };
    return c;
}

int CSettingsDialogs::RunOptions(const WindowHandle&) {
    COptMainDlg dlg(Context());
    const int result = dlg.DoModal();
    return result;
}

int CSettingsDialogs::RunPasswordDialog(const WindowHandle&) {
    if (password_) return IDCANCEL;
    CUpdPwDlg dlg(Context());
    password_ = &dlg;
    const int result = dlg.DoModal();
    // Cleared before dlg is destroyed, so later packets find no dialog.
    password_ = nullptr;
    return result;
}

void CSettingsDialogs::OnServerPacket(CNvPacket& packet) {
    if (password_) password_->OnServerPacket(packet);
}

}  // namespace orvi
