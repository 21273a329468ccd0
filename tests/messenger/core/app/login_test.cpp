// The login dialog's behaviour without a window: the cached company list, its refresh,
// the company box, and the login press against a test web server and a loopback peer.

#include <gtest/gtest.h>

#include <filesystem>

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/company_list.h"
#include "messenger/core/app/login_logic.h"
#include "messenger/core/protocol/commands.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shared/file_util.h"
#include "tests/messenger/core/app/core_peer.h"
#include "tests/messenger/core/app/test_web.h"

namespace orvi::test {
namespace {

// Joins the two texts into one JSON record without escaping, so callers must pass values that hold
// no quote or backslash. Commas between records are the caller's job.
std::string Company(const std::string& code, const std::string& name) {
    return R"({"COMPANY_CODE":")" + code + R"(","COMPANY_NAME":")" + name + R"("})";
}

TEST(CompanyListLoad, CasesOfTheCachedFile) {
    TempHome home;
    const std::string path = home.Join("CompanyList.jsn");
    std::string many = R"({"CompanyList":[)";
    // A three-digit record takes about 51 bytes in UTF-8, comma included, so 450 of them come to
    // roughly 22,700 bytes, past the 20,480 checked below. With far fewer records the large-file
    // case would no longer test a large file.
    for (int i = 0; i < 450; ++i) many += (i ? "," : "") + Company("C" + std::to_string(i), "회사" + std::to_string(i));
    many += "]}";
    ASSERT_GT(many.size(), 20u * 1024);
    // A record without a name, or with a name that isn't text, is skipped while its neighbours
    // still load: the first row holds A and B and ends with one company. A missing list key counts
    // as an empty list, but a key holding an object instead of an array is Unexpected.
    struct Case {
        const char* what;
        std::string text;
        CompanyListLoad result;
        int companies;
        const char* message;
    } cases[] = {
        {"no name", R"({"CompanyList":[{"COMPANY_CODE":"A"},)" + Company("B", "비") + "]}", CompanyListLoad::Loaded, 1, ""},
        {"name no text", R"({"CompanyList":[{"COMPANY_CODE":"A","COMPANY_NAME":[1]}]})", CompanyListLoad::Loaded, 0, ""},
        {"key absent", R"({"Other":1})", CompanyListLoad::Loaded, 0, ""},
        {"an object", R"({"CompanyList":{"COMPANY_CODE":"A"}})", CompanyListLoad::Unexpected, 0, ""},
        {"broken JSON", R"({"CompanyList":[)", CompanyListLoad::Unparsable, 0, "회사목록 정보 분석 실패"},
        {"20 KiB, read whole", many, CompanyListLoad::Loaded, 450, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFileAtomic(path, c.text));
        // The store is new for each case, so the expected count is what this one file yields, not
        // a running total.
        CCompManger store;
        EXPECT_EQ(ReadCompanyListInto(path, store), c.result);
        EXPECT_EQ(store.Companies().GetCount(), c.companies);
        // Unexpected maps to an empty message while Unparsable has a text, so the two results
        // can't be merged without changing what the user sees.
        EXPECT_EQ(CompanyListLoadMessage(c.result), c.message);
        EXPECT_EQ(store.GetPendingCount(), 0);
    }
    CCompManger store;
    EXPECT_EQ(ReadCompanyListInto(home.Join("missing.jsn"), store), CompanyListLoad::Unreadable);
    EXPECT_EQ(CompanyListLoadMessage(CompanyListLoad::Unreadable), "기관 정보 획득을 실패했습니다 (2)");
    // A 600-character name keeps 499.
    ASSERT_TRUE(WriteFileAtomic(path, R"({"CompanyList":[)" + Company("LONG", std::string(600, 'n')) + "]}"));
    ASSERT_EQ(ReadCompanyListInto(path, store), CompanyListLoad::Loaded);
    EXPECT_EQ(store.GetCompName("LONG"), std::string(499, 'n'));
}

// The dialog's controls, recorded; its window hands messages to the logic.
class FakeLoginHost : public ILoginDialogHost, public MessageTarget {
public:
    // Detaches while this class's members still exist. Once the base destructors run, the override
    // below and its logic pointer are already gone.
    ~FakeLoginHost() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND && wParam == IDOK) ++closedOk;
        // The pointer is null until LoginRig has built the logic and again while it tears down.
        // Messages in those spans are swallowed with 0.
        if (logic) logic->OnWindowMessage(message, wParam, lParam);
        return 0;
    }
    WindowHandle DialogHandle() const override { return GetTargetHandle(); }
    std::string LoginIdText() const override { return id; }
    std::string PasswordText() const override { return password; }
    void SetLoginTexts(const std::string& i, const std::string& p) override {
        id = i;
        password = p;
    }
    bool AutoLoginTicked() const override { return autoTicked; }
    void SetAutoLoginTicked(bool on) override { autoTicked = on; }
    // Clearing also drops the selection, so a refill has to select again or the box stays at -1.
    void ClearCompanies() override {
        items.clear();
        selected = -1;
    }
    void AddCompany(const std::string& name) override { items.push_back(name); }
    // Stores the index unchecked, which lets a test leave the box pointing past the end of the
    // list.
    void SelectCompany(int index) override { selected = index; }
    int SelectedCompany() const override { return selected; }
    void ShowCompanyBox(bool show) override { boxShown = show; }
    void FocusLoginId() override { ++focused; }
    // BeginWait and EndWait move one counter up and down, so 1 means a wait is open and 0 means
    // every start had its end.
    void BeginWait() override { ++waiting; }
    void EndWait() override { --waiting; }
    void StartTimer(int, int) override { ++timers; }
    void KillTimer(int) override {}

    // Not owned: LoginRig holds the object and must clear this pointer before destroying it.
    CLoginLogic* logic = nullptr;
    std::string id, password;
    bool autoTicked = false;
    std::vector<std::string> items;
    int selected = -1;
    bool boxShown = false;  // hidden at start
    int focused = 0, waiting = 0, timers = 0, closedOk = 0;
};

// The logic takes references to the app core and the host, so both are declared before it. Members
// die in reverse order, which keeps the web server alive until the host and the core are gone.
struct LoginRig {
    LoginRig() : f(false) {
        // The last argument overwrites the variable, so each rig points at its own server and not
        // at the one of an earlier test.
        setenv("ORVI_WEB_BASE", web.Base().c_str(), 1);
        f.app->account.SetCredentials("VARTO", "demo", "demo1234");
        logic = std::make_unique<CLoginLogic>(*f.app, host);
        host.logic = logic.get();
        SetLoginDialogWindow(host.GetTargetHandle());
    }
    ~LoginRig() {
        // Cut first, so a message that arrives while the logic is being destroyed isn't passed to
        // it. The registered window is cleared before the host, a member, goes away.
        host.logic = nullptr;
        logic.reset();
        SetLoginDialogWindow(WindowHandle());
    }
    void AddCompanies(const std::vector<std::pair<std::string, std::string>>& companies) {
        // A store record is code, name and a Y or N flag, separated by backspace characters. Y
        // makes the company selectable; N keeps it out of the box.
        for (const auto& [code, name] : companies) f.app->companies.AddRecord(code + "\b" + name + "\bY");
    }
    std::vector<std::string> Boxes() const { return f.boxes->Texts(); }
    TestWeb web;
    CoreFixture f;
    FakeLoginHost host;
    std::unique_ptr<CLoginLogic> logic;
};

TEST(LoginDialogLogic, CompanyBoxFollowsTheStore) {
    LoginRig r;
    // Empty store: the box is left as it was.
    r.logic->RefillCompanies();
    EXPECT_TRUE(r.host.items.empty());
    EXPECT_FALSE(r.host.boxShown);
    // One company: selected and the box hidden.
    r.f.app->account.SetCredentials("NOPE", "demo", "demo1234");
    r.AddCompanies({{"VARTO", "바르토"}});
    // The saved code matches no company here, yet the only one there is gets selected anyway.
    r.logic->OnAppNotice(NOTICE_COMPANY_LIST);
    EXPECT_EQ(r.host.items, std::vector<std::string>{"바르토"});
    EXPECT_EQ(r.host.selected, 0);
    EXPECT_FALSE(r.host.boxShown);
    // Several: shown; a saved code that matches none selects nothing, and the press says so.
    r.AddCompanies({{"VARTOSYS", "바르토시스템"}, {"OFF", "꺼짐"}});
    r.f.app->companies.AddRecord("OFF\b꺼짐\bN");
    // The second OFF record carries N and overrides the earlier Y, so three known codes leave two
    // rows.
    r.logic->OnAppNotice(NOTICE_COMPANY_LIST);
    EXPECT_EQ(r.host.items, (std::vector<std::string>{"바르토", "바르토시스템"}));  // only selectable ones
    // The codes run parallel to the box rows: row 1 is VARTOSYS, which is how a selected index
    // leads back to a code.
    EXPECT_EQ(r.logic->CompanyCodes(), (std::vector<std::string>{"VARTO", "VARTOSYS"}));
    EXPECT_TRUE(r.host.boxShown);
    EXPECT_EQ(r.host.selected, -1);
    r.host.SetLoginTexts("demo", "demo1234");
    r.logic->OnLogin(true);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{"회사를 선택해 주세요"});
    // The saved code selects its company.
    r.f.app->account.SetCredentials("VARTOSYS", "demo", "demo1234");
    r.logic->RefillCompanies();
    EXPECT_EQ(r.host.selected, 1);
    EXPECT_GT(r.host.focused, 0);
}

TEST(LoginDialogLogic, PressRefusalsInOrder) {
    LoginRig r;
    // An empty store is told even with messages off.
    r.logic->OnLogin(false);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{"기관정보 확인 중 입니다\n잠시만 기다려 주세요"});
    r.f.boxes->Clear();
    r.AddCompanies({{"VARTO", "바르토"}, {"VARTOSYS", "바르토시스템"}});
    r.logic->RefillCompanies();
    struct Case {
        // Each row has one fault and is otherwise valid, so the message tells which check refused.
        // Index 5 is past the two companies added above, which is reported differently from no
        // selection at all.
        int item;
        std::string id, password;
        const char* message;
    } cases[] = {
        {-1, "demo", "pw", "회사를 선택해 주세요"},
        {5, "demo", "pw", "회사 정보가 유실되었습니다"},
        {0, "", "pw", "ID를 입력해 주세요"},
        {0, "demo", "", "PW를 입력해 주세요"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        r.host.selected = c.item;
        r.host.SetLoginTexts(c.id, c.password);
        r.f.boxes->Clear();
        r.logic->OnLogin(true);
        EXPECT_EQ(r.Boxes(), std::vector<std::string>{c.message});
        // The continue notice (kind 8) shows nothing and sends nothing.
        r.f.boxes->Clear();
        r.logic->OnAppNotice(NOTICE_CONTINUE_LOGIN);
        EXPECT_TRUE(r.Boxes().empty());
        EXPECT_FALSE(r.logic->LoginInProgress());
    }
    // The refusals come before any network use: no version request and no connection.
    EXPECT_EQ(r.web.versionRequests.load(), 0);
    EXPECT_EQ(r.f.peer.Accepted(), 0);
}

TEST(LoginDialogLogic, PressChecksTheVersionThenLogsInAndASecondPressWaits) {
    LoginRig r;
    r.AddCompanies({{"VARTO", "바르토"}});
    r.logic->RefillCompanies();
    r.host.SetLoginTexts("demo", "demo1234");
    r.host.autoTicked = true;
    // Holding back the server's answer keeps the first press unfinished, so the second one is sure
    // to land while it is running.
    r.web.Stall();
    r.logic->OnLogin(true);
    EXPECT_TRUE(r.logic->LoginInProgress());
    EXPECT_EQ(r.host.waiting, 1);
    r.logic->OnLogin(true);
    EXPECT_EQ(r.Boxes(), std::vector<std::string>{"접속 진행 중 입니다\n잠시만 기다려 주세요"});
    r.web.Release();
    // The hello shows that the version check passed and the connection was made. Pump must run for
    // this, as the test goes on only when its condition holds.
    ASSERT_TRUE(r.f.Pump([&] { return r.f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST) >= 1; }));
    EXPECT_EQ(r.host.waiting, 0);
    EXPECT_EQ(r.f.app->options.AutoLogin(), 1);
    EXPECT_EQ(r.f.app->freshLogin.load(), 1);
    EXPECT_EQ(r.web.versionRequests.load(), 1);
    // The wait display has ended, but the login still counts as in progress until a notice settles
    // it. The two states must not be tied together.
    EXPECT_TRUE(r.logic->LoginInProgress());
    // A refusal clears the flag: the next press tries again.
    r.logic->OnAppNotice(NOTICE_LOGIN_REFUSED);
    EXPECT_FALSE(r.logic->LoginInProgress());
    r.logic->OnLogin(true);
    EXPECT_TRUE(r.logic->LoginInProgress());
    // The version is asked for again on the new press; the first answer isn't reused.
    ASSERT_TRUE(r.f.Pump([&] { return r.web.versionRequests.load() == 2; }));
}

TEST(LoginDialogLogic, FailedVersionCheckSendsNoLoginAndALaterPressRetries) {
    LoginRig r;
    r.AddCompanies({{"VARTO", "바르토"}});
    r.logic->RefillCompanies();
    r.host.SetLoginTexts("demo", "demo1234");
    r.host.autoTicked = true;
    // Set to 1 beforehand so that the 0 expected later proves the failure switched it off.
    r.f.app->options.SetAutoLogin(1);
    r.web.versionFails = true;
    r.logic->OnLogin(true);
    ASSERT_TRUE(r.f.Pump([&] { return !r.logic->LoginInProgress(); }));
    EXPECT_EQ(r.f.app->options.AutoLogin(), 0);
    EXPECT_FALSE(r.host.autoTicked);
    ASSERT_EQ(r.f.boxes->Count(), 1u);
    EXPECT_FALSE(r.Boxes()[0].empty());
    EXPECT_EQ(r.host.waiting, 0);
    // Gives a wrongly started connection 50 ms to show up before the count is checked.
    r.f.ui->RunFor(50);
    EXPECT_EQ(r.f.peer.Accepted(), 0);
    r.web.versionFails = false;
    r.logic->OnLogin(true);
    ASSERT_TRUE(r.f.Pump([&] { return r.f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST) >= 1; }));
}

TEST(LoginDialogLogic, OpeningLoadsTheCacheRefreshesItAndStartsTheAutomaticLogin) {
    LoginRig r;
    r.f.app->options.SetAutoLogin(1);
    ASSERT_TRUE(WriteFileAtomic(GetCompanyListPath(), R"({"CompanyList":[)" + Company("VARTO", "바르토") + "]}"));
    // The server's list has one company more than the cached one, so a box with two rows can only
    // come from the refresh.
    r.web.SetCompanyBody(R"({"CompanyList":[)" + Company("VARTO", "바르토") + "," + Company("NEW", "새회사") + "]}");
    r.logic->Init();
    EXPECT_EQ(r.host.id, "demo");
    EXPECT_EQ(r.host.password, "demo1234");
    EXPECT_TRUE(r.host.autoTicked);
    EXPECT_TRUE(r.logic->LoginInProgress());  // started from the cached list
    ASSERT_TRUE(r.f.Pump([&] { return r.host.items.size() == 2; }));
    EXPECT_TRUE(r.host.boxShown);
    EXPECT_EQ(r.f.app->companies.GetCompName("NEW"), "새회사");
    ASSERT_TRUE(r.f.Pump([&] { return r.f.peer.Count(CMD_HELLO, SUB_HELLO_REQUEST) >= 1; }));
}

TEST(LoginDialogLogic, OpeningWithAFailingRefreshShowsItsErrorAndKeepsTheCachedList) {
    LoginRig r;
    const std::string old = R"({"CompanyList":[)" + Company("VARTO", "바르토") + "]}";
    ASSERT_TRUE(WriteFileAtomic(GetCompanyListPath(), old));
    r.web.companyFails = true;
    r.logic->Init();
    EXPECT_EQ(r.host.items, std::vector<std::string>{"바르토"});
    // The counter also rises for a refresh that failed, which makes it the signal to wait for when
    // nothing in the box changes.
    ASSERT_TRUE(r.f.Pump([&] { return r.logic->RefreshesEnded() == 1; }));
    EXPECT_GE(r.f.boxes->Count(), 1u);  // the download's own report
    EXPECT_EQ(r.host.items, std::vector<std::string>{"바르토"});
    std::string text;
    ASSERT_TRUE(ReadFile(GetCompanyListPath(), text));
    EXPECT_EQ(text, old);
    // A broken cache says so; the store keeps what it had.
    ASSERT_TRUE(WriteFileAtomic(GetCompanyListPath(), "{broken"));
    r.f.boxes->Clear();
    r.web.companyFails = false;
    r.web.SetCompanyBody("{broken");
    r.logic->Init();
    // The count runs on across both Init calls, hence 2. The same message is expected twice: once
    // for the cached file and once for the downloaded body.
    ASSERT_TRUE(r.f.Pump([&] { return r.logic->RefreshesEnded() == 2; }));
    EXPECT_EQ(r.Boxes(), (std::vector<std::string>{"회사목록 정보 분석 실패", "회사목록 정보 분석 실패"}));
    EXPECT_EQ(r.host.items, std::vector<std::string>{"바르토"});
}

TEST(LoginDialogLogic, FailedRefreshKeepsTheOldCache) {
    LoginRig r;
    const std::string cache = GetCompanyListPath();
    const std::string old = R"({"CompanyList":[)" + Company("VARTO", "바르토") + "]}";
    ASSERT_TRUE(WriteFileAtomic(cache, old));
    r.web.companyFails = true;
    RecordingWindow target;
    // The outcome is posted to the target window as message 7000, with 0 for failure or 1 for
    // success. The 5 comes back unchanged in lParam, so a receiver can tell which refresh it
    // belongs to.
    CompanyListRefresh refresh{BuildCompanyListUrl(r.web.Base(), "Quen"), cache, target.GetTargetHandle(), 7000, 5,
                               true};
    ASSERT_TRUE(StartCompanyListRefresh(refresh));
    ASSERT_TRUE(r.f.Pump([&] { return target.Count(7000, 0) == 1; }));
    std::string text;
    ASSERT_TRUE(ReadFile(cache, text));
    EXPECT_EQ(text, old);
    EXPECT_EQ(target.Messages()[0].lParam, 5);
    r.web.companyFails = false;
    r.web.SetCompanyBody(R"({"CompanyList":[]})");
    ASSERT_TRUE(StartCompanyListRefresh(refresh));
    ASSERT_TRUE(r.f.Pump([&] { return target.Count(7000, 1) == 1; }));
    ASSERT_TRUE(ReadFile(cache, text));
    EXPECT_EQ(text, R"({"CompanyList":[]})");
    // No partial file is left beside the cache.
    int files = 0;
    // Matches any name containing CompanyList, so a leftover temporary file named after the cache
    // would raise the count to 2.
    for (const auto& e : std::filesystem::directory_iterator(UserCacheDir()))
        if (e.path().filename().string().find("CompanyList") != std::string::npos) ++files;
    EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace orvi::test
