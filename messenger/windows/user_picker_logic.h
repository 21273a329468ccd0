#pragma once
// The user picker's behaviour without the toolkit: the picker page filled with the own
// buddies, the server's search results and the chosen users, and its confirmation. The
// dialog (CUserSelect2Dlg) hands it the page's commands, its notices and the page's
// loads; search replies reach the dialog's window through the live-window registry (the
// main window routes a CMD_USER_SEARCH reply by the serial in its echo).

#include <cstdint>
#include <string>

#include "messenger/windows/page_bridge.h"
#include "platform/messages.h"
#include "shared/text_util.h"

namespace orvi {

class COrviAppCore;
class CNvPacket;

class IUserPickerHost {
public:
    virtual ~IUserPickerHost() = default;
    virtual WindowHandle PickerHandle() const = 0;
    // The dialog's serial in the live-window registry: the search's requester.
    virtual std::uint32_t PickerSerial() const = 0;
    // Ends the dialog with IDOK or IDCANCEL.
    virtual void EndPicker(int result) = 0;
};

class CUserPickerLogic {
public:
    CUserPickerLogic(COrviAppCore& app, IPageBridge& page, IUserPickerHost& host);

    // Set by the opener before the page loads.
    std::string kindWord = "수신자";
    std::string initialSeqs;  // joined by ","
    // After IDOK: the chosen users in the page's order, joined by ",".
    std::string resultSeqs, resultNames;

    // Every completed load of the page: setInfo, the initial users, the buddies.
    void OnPageReady();
    void OnPageCommand(const CStringArray& args);
    // WM_APP_NOTICE: kind 2 a lent packet (a search reply), kind 3 a key (13, 27).
    LRESULT OnAppNotice(WPARAM kind, LPARAM lParam);

    void ShowBuddies();
    void SearchUsers(const std::string& text);
    void AddSelectedUser(int userSeq);
    void OnSearchReply(CNvPacket& packet);

private:
    COrviAppCore& app_;
    IPageBridge& page_;
    IUserPickerHost& host_;
};

}  // namespace orvi
