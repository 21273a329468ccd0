/*
 * Fills the picker page with people and turns its commands into a result. The list shows either
 * the buddies or search hits. A search runs in two halves: SearchUsers sends the request with the
 * dialog's serial, and the reply comes back later through OnAppNotice to OnSearchReply. Rows are
 * sent by setting the page's app values and then calling a script function, so the two calls must
 * stay together in that order.
 */
#include "messenger/windows/user_picker_logic.h"

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/directory_push.h"
#include "messenger/windows/main_window_logic.h"
#include "messenger/windows/web_browser.h"
#include "platform/message_box.h"

namespace orvi {

CUserPickerLogic::CUserPickerLogic(COrviAppCore& app, IPageBridge& page, IUserPickerHost& host)
    : app_(app), page_(page), host_(host) {}

void CUserPickerLogic::OnPageReady() {
    const MyInfoData a = app_.account.Snapshot();
    const std::string parts[] = {app_.companyGroupCode, std::to_string(a.userSeq), a.token, WebServerBaseUrl(),
                                 kPageSkinRoot, kPageImageRoot, app_.GetProfileRoot(), app_.GetDownloadUrl(),
                                 app_.deviceLabel};
    std::string text;
    // Comparing addresses finds the first part, which gets no separator before it. The nine parts
    // are joined by eight \b characters, and an empty part keeps its place, so the position of the
    // others does not shift.
    for (const std::string& part : parts) text += (&part == parts ? "" : "\b") + part;
    page_.CallPageScript("setInfo", text);
    // "0" tells the page that nobody is taking part yet.
    page_.CallPageScript("setInitUserSEQs", initialSeqs.empty() ? "0" : initialSeqs);
    ShowBuddies();
}

void CUserPickerLogic::OnPageCommand(const CStringArray& args) {
    if (args.empty()) return;
    const std::string& cmd = args[0];
    if (cmd == "SearchUserList") {
        if (args.size() < 2) return;
        // A search for blanks only brings the buddy list back instead of asking the server.
        const std::string text = TrimText(args[1]);
        if (text.empty())
            ShowBuddies();
        else
            SearchUsers(text);
    } else if (cmd == "AddSelectResult") {
        if (args.size() < 2) return;
        AddSelectedUser(WToI(args[1]));
    } else if (cmd == "SetSelectOKWithAppValue") {
        // The page's selection is read from app values 1 and 2. Without a chosen user the picker
        // stays open and asks for one, so IDOK implies a non-empty resultSeqs.
        resultSeqs = page_.GetPageAppValue(1);
        resultNames = page_.GetPageAppValue(2);
        if (!resultSeqs.empty())
            host_.EndPicker(IDOK);
        else
            ShowMessageBox(host_.PickerHandle(), kindWord + "를 선택해 주세요", kSiteCaption);
    } else if (cmd == "closeThis") {
        host_.EndPicker(IDCANCEL);
    }
}

LRESULT CUserPickerLogic::OnAppNotice(WPARAM kind, LPARAM lParam) {
    if (kind == NOTICE_PACKET) {
        auto* p = reinterpret_cast<CNvPacket*>(lParam);
        // The packet is lent, so it is used up within this call. Packets of other commands are
        // ignored.
        if (p && p->Command() == CMD_USER_SEARCH) OnSearchReply(*p);
        return 0;
    }
    if (kind == NOTICE_BROWSER_KEY) {
        // 1 reports the key as handled: Enter is passed to the page, Escape cancels. Other keys
        // fall through to 0.
        if (lParam == 13) {
            page_.CallPageScript("AnswerKeyEnter", "");
            return 1;
        }
        if (lParam == 27) {
            host_.EndPicker(IDCANCEL);
            return 1;
        }
    }
    return 0;
}

void CUserPickerLogic::ShowBuddies() {
    page_.CallPageScript("InitUserListInfo", "");
    const DirectoryStores s{app_.companies, app_.org, app_.buddies};
    std::vector<CBuddyObj> buddies;
    // The buddies are copied first and sent after the walk has ended, so no page call runs inside
    // ForEach.
    app_.buddies.Buddies().ForEach([&](const std::shared_ptr<CBuddyObj>& b) { buddies.push_back(*b); });
    for (const CBuddyObj& b : buddies) AddBuddyListItem(page_, s, b, "AddBuddyListWithAppValue");
}

void CUserPickerLogic::SearchUsers(const std::string& text) {
    // The list is emptied at the request, not at the reply, since OnSearchReply only adds rows.
    page_.CallPageScript("InitUserListInfo", "");
    app_.RequestUserSearch(app_.account.CompanyCode(), text, static_cast<int>(host_.PickerSerial()), 0);
}

void CUserPickerLogic::AddSelectedUser(int userSeq) {
    auto user = app_.org.GetUserCopy(userSeq);
    // A user the directory does not know, or one whose flag is zero, is left out without a
    // message.
    if (!user || !user->flag) return;
    const DirectoryStores s{app_.companies, app_.org, app_.buddies};
    page_.SetPageAppValues(OrgUserAppValues(s, *user, app_.org.GetUserDeptName(userSeq)));
    page_.CallPageScript("AddSelectedUserObjWithAppValue", std::to_string(userSeq));
}

void CUserPickerLogic::OnSearchReply(CNvPacket& p) {
    if (p.SubCode() != SUB_USER_SEARCH_RESULTS) return;
    const DirectoryStores s{app_.companies, app_.org, app_.buddies};
    // Each field from kLines on is one hit, split at \b. Lines with fewer than three parts are
    // skipped. Only the first part, the user's sequence, is used; the rest of the row comes from
    // the local directory, so a hit unknown there is not shown.
    for (int i = user_search_results::kLines, n = p.GetFieldCount(); i < n; ++i) {
        CStringArray parts;
        SplitString(p.GetString(i), parts, '\b');
        if (parts.size() < 3) continue;
        auto user = app_.org.GetUserCopy(WToI(parts[0]));
        if (!user) continue;
        page_.SetPageAppValues(OrgUserAppValues(s, *user, user->deptText));
        page_.CallPageScript("AddUserObjWithAppValue", parts[0]);
    }
}

}  // namespace orvi
