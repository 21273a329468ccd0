// The user picker on the real picker page against the development server: signed in by
// the real sign-in controller, the picker's search goes out with its serial and the reply,
// routed by the main window, fills its list; confirming hands back the choice.

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

#include "messenger/windows/user_select_dlg.h"
#include "tests/messenger/windows/signed_in_rig.h"

namespace orvi::test {
namespace {

int JsonInt(IPageBridge& page, const std::string& expression) {
    Json::Value v;
    Json::Reader().parse(page.ReadPageJson(expression), v);
    return v.isNumeric() ? v.asInt() : -1;
}

TEST(UserPickerGui, SearchReplyReachesThePickerAndTheChoiceComesBack) {
    SignedInRig r;
    ASSERT_TRUE(r.Start());
    COrviAppCore* app = r.app.get();
    CStandInWindows& windows = *r.windows;
    auto boxes = r.boxes;
    {
        auto* picker = new CUserSelect2Dlg(windows.MainWindow(), *app);
        picker->reference = windows.MainWindow();
        picker->Logic().kindWord = "대화상대";
        picker->Logic().initialSeqs = std::to_string(app->account.UserSeq());
        picker->Show();
        ASSERT_TRUE(picker->Browser().NavigateResource(258));
        IPageBridge& page = picker->Browser().Bridge();
        const std::string rows = "document.querySelectorAll('#searchResult [id^=search_userInfo_]').length";
        // The buddies first.
        ASSERT_TRUE(PumpUntil([&] { return JsonInt(page, rows) > 0; }, 20000));
        // The confirm and cancel buttons lie inside the dialog's page, not below its edge.
        EXPECT_EQ(JsonInt(page, "btnOK.getBoundingClientRect().bottom <= window.innerHeight ? 1 : 0"), 1);
        // The department word finds 최수아 (4) of 모바일개발팀, no buddy of the demo account.
        // Commands go out from queued calls, as from the user's clicks (never from inside a
        // synchronous read, which the command's own reads would nest in).
        page.ReadPageJson("(function(){document.getElementById('searchInput1').value='개발';return 1;})()");
        page.CallPageScript("SearchUserList", "");
        ASSERT_TRUE(PumpUntil([&] { return JsonInt(page, "document.querySelectorAll('#search_userInfo_4').length") == 1; },
                              20000));
        EXPECT_EQ(JsonInt(page, "document.querySelectorAll('#search_userInfo_12').length"), 0);  // another company
        EXPECT_TRUE(SaveViewScreenshot(picker->Browser().GetView(), "user_picker_search"));
        const int chosen = 4;
        page.CallPageScript("resultClick", std::to_string(chosen));
        ASSERT_TRUE(PumpUntil([&] { return JsonInt(page, "document.querySelectorAll('#selectResult [id^=select_userInfo_]').length") == 1; }, 10000));
        page.CallPageScript("selectOk", "");
        ASSERT_TRUE(PumpUntil([&] { return !picker->IsShown(); }, 20000)) << boxes->Count();
        EXPECT_EQ(picker->Logic().resultSeqs, std::to_string(chosen));
        EXPECT_EQ(boxes->Texts(), std::vector<std::string>{});
        picker->Destroy();
        PumpFor(50);
    }
}

}  // namespace
}  // namespace orvi::test
