#pragma once
// The options dialog and the password change as the main window opens them (menu 32779
// and the page command editProfile; the page command editPassWD). The program hands one
// CSettingsDialogs to MainWindowServices and tells it the main window's logic once the
// window exists: the profile card and the chat windows' font go through it.

#include <memory>
#include <vector>

#include "messenger/ui/opt_common.h"
#include "messenger/windows/chat_window_iface.h"
#include "messenger/windows/options_dialog_iface.h"
#include "messenger/windows/password_dialog_iface.h"

namespace orvi {

class COrviAppCore;
class CMainWindowLogic;
class CUpdPwDlg;

// Every chat window of the list that takes a font (IChatFontTarget) applies it.
void ApplyFontToChatWindows(const std::vector<IChatWindow*>& chats);

class CSettingsDialogs : public IOptionsDialog, public IPasswordDialog {
public:
    explicit CSettingsDialogs(COrviAppCore& app);
    ~CSettingsDialogs() override;
    void SetMainWindow(CMainWindowLogic* main) { main_ = main; }
    // The context the dialogs get: the session, the main window's card and chat list,
    // the forward-number notice.
    SettingsContext Context();

    int RunOptions(const WindowHandle& owner) override;
    int RunPasswordDialog(const WindowHandle& owner) override;
    bool IsOpen() const override { return password_ != nullptr; }
    void OnServerPacket(CNvPacket& packet) override;

private:
    COrviAppCore& app_;
    CMainWindowLogic* main_ = nullptr;
    CUpdPwDlg* password_ = nullptr;
};

}  // namespace orvi
