/*
 * Runs the login dialog's logic apart from its window, which it reaches through the host
 * interface. Init fills the dialog from the cache and starts a list refresh; OnLogin checks the
 * input and starts a version check on a worker. The check's message or its time limit leads to
 * FinishAttempt, which logs in, reports a failure or leaves the field to an upgrade. inProgress_
 * spans the whole attempt, and versionCheck_ marks the check still being waited for. Worker
 * results come back as window messages through OnWindowMessage.
 */
#include "messenger/core/app/login_logic.h"

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/company_list.h"
#include "messenger/core/app/signin_controller.h"
#include "shared/file_util.h"
#include "shared/text_util.h"

namespace orvi {

std::string PasswordResetUrl() { return WebServerBaseUrl() + "/OrviMsg/initPassword.do"; }

CLoginLogic::CLoginLogic(COrviAppCore& app, ILoginDialogHost& host)
    : app_(app), host_(host), versionCheckLimitMs_(kVersionCheckLimitMs) {}

CLoginLogic::~CLoginLogic() { StopVersionCheck(); }

void CLoginLogic::Box(const std::string& text) { ShowTitleMessage(host_.DialogHandle(), text); }

// The order matters for auto login: OnLogin reads the id and password back from the dialog and
// needs a company list, so the texts and the cache come first. It does not wait for the refresh
// started here.
void CLoginLogic::Init() {
    RefillCompanies();
    host_.SetLoginTexts(app_.account.LoginId(), app_.account.Password());
    const std::string file = GetCompanyListPath();
    if (IsFileExist(file)) LoadCache(file);
    CompanyListRefresh refresh;
    refresh.url = BuildCompanyListUrl(WebServerBaseUrl(), app_.companyGroupCode);
    refresh.cachePath = file;
    refresh.target = host_.DialogHandle();
    refresh.doneMessage = WM_LOGIN_COMPANY_REFRESHED;
    refresh.silent = false;  // its failures are shown, owned by the dialog
    StartCompanyListRefresh(refresh);
    if (app_.options.AutoLogin() == 1) {
        host_.SetAutoLoginTicked(true);
        OnLogin(true);
    }
}

void CLoginLogic::LoadCache(const std::string& path) {
    const CompanyListLoad r = ReadCompanyListInto(path, app_.companies);
    if (r == CompanyListLoad::Loaded) {
        RefillCompanies();
        return;
    }
    const std::string text = CompanyListLoadMessage(r);
    if (!text.empty()) ShowCoreMessage(text);
}

void CLoginLogic::RefillCompanies() {
    host_.ClearCompanies();
    codes_.clear();
    // Collected first, so the dialog is not called from inside ForEach. codes_ is then filled in
    // step with the dialog's entries, and OnLogin uses the selected index to look up the code.
    std::vector<std::pair<std::string, std::string>> items;  // code, name
    app_.companies.Companies().ForEach([&](const std::shared_ptr<CCompObj>& c) {
        if (c->flag) items.emplace_back(c->code, c->name);
    });
    for (const auto& [code, name] : items) {
        host_.AddCompany(name);
        codes_.push_back(code);
    }
    if (app_.companies.FindByCode(app_.account.CompanyCode())) {
        const std::string saved = app_.account.CompanyCode();
        for (std::size_t i = 0; i < codes_.size(); ++i)
            if (codes_[i] == saved) {
                host_.SelectCompany(static_cast<int>(i));
                break;
            }
    }
    const int count = app_.companies.Companies().GetCount();
    if (count == 1) {
        host_.SelectCompany(0);
        host_.ShowCompanyBox(false);
    } else if (count > 1) {
        host_.ShowCompanyBox(true);
    }
    host_.FocusLoginId();
}

// With messages false the refusals stay silent, except for an empty company store, which is
// reported either way.
void CLoginLogic::OnLogin(bool messages) {
    const std::string loginId = host_.LoginIdText();
    const std::string password = host_.PasswordText();
    auto refuse = [&](const char* text) {
        if (messages) Box(text);
    };
    if (inProgress_) return refuse("접속 진행 중 입니다\n잠시만 기다려 주세요");
    if (app_.companies.Companies().GetCount() == 0) return Box("기관정보 확인 중 입니다\n잠시만 기다려 주세요");
    const int item = host_.SelectedCompany();
    if (item < 0) return refuse("회사를 선택해 주세요");
    // The store may have changed since the box was filled, so the code behind the selection is
    // looked up again.
    if (static_cast<std::size_t>(item) >= codes_.size() || !app_.companies.FindByCode(codes_[item]))
        return refuse("회사 정보가 유실되었습니다");
    const std::string code = codes_[item];
    if (loginId.empty()) return refuse("ID를 입력해 주세요");
    if (password.empty()) return refuse("PW를 입력해 주세요");

    // The version check waits for the web server: on a worker; its end goes on below.
    inProgress_ = true;
    // Kept because the dialog's fields can change while the check runs; the login uses what was
    // checked.
    pendingCode_ = code;
    pendingId_ = loginId;
    pendingPassword_ = password;
    host_.BeginWait();
    versionCheck_ = app_.StartVersionCheck(code, loginId, host_.DialogHandle(), WM_LOGIN_VERSION_CHECKED);
    // No worker means no message will come, so the attempt is ended here as a failed check.
    if (!versionCheck_) {
        FinishAttempt(-1, "", false);
        return;
    }
    host_.StartTimer(TIMER_LOGIN_VERSION_CHECK, versionCheckLimitMs_);
}

void CLoginLogic::OnVersionChecked(unsigned number) {
    // A check given up earlier may still have its message queued: if check 3 timed out and check 4
    // is running, number 3 does not match and is dropped.
    if (!versionCheck_ || versionCheck_->number != number || !versionCheck_->done) return;  // given up meanwhile
    host_.KillTimer(TIMER_LOGIN_VERSION_CHECK);
    // Taken out of the member before it is evaluated, so a message handled meanwhile finds no
    // check to finish twice.
    const std::shared_ptr<COrviAppCore::VersionCheckRun> run = std::move(versionCheck_);
    versionCheck_.reset();
    int result = -1;
    std::string errors;
    const bool offered = app_.FinishVersionCheck(*run, &result, errors);
    FinishAttempt(result, errors, offered);
}

void CLoginLogic::FinishAttempt(int result, const std::string& errors, bool offered) {
    host_.EndWait();
    // The swap empties the member on every path; the password lives on in the local just until
    // this call returns.
    std::string password;
    password.swap(pendingPassword_);
    if (offered) {
        // The upgrade path owns what follows; a later press may try again.
        inProgress_ = false;
        return;
    }
    // The tick is stored before the result is looked at; a result of -1 below switches both the
    // option and the tick off again.
    if (host_.AutoLoginTicked()) app_.options.SetAutoLogin(1);
    app_.freshLogin = 1;
    if (result == -1) {
        // No login was sent: the next press tries again.
        inProgress_ = false;
        app_.options.SetAutoLogin(0);
        host_.SetAutoLoginTicked(false);
        std::string text = errors;
        for (char& c : text)
            if (c == '\b') c = '\n';
        Box(text.empty() ? std::string("서버 정보를 확인하지 못했습니다") : text);
        return;
    }
    // inProgress_ stays set here, so further presses are refused until NOTICE_LOGIN_REFUSED clears
    // it.
    app_.Login(pendingCode_, pendingId_, password);
}

LRESULT CLoginLogic::OnAppNotice(WPARAM kind) {
    switch (kind) {
        case NOTICE_COMPANY_LIST: RefillCompanies(); break;
        case NOTICE_CONTINUE_LOGIN: OnLogin(false); break;
        case NOTICE_LOGIN_REFUSED: inProgress_ = false; break;
        default: break;
    }
    return 0;
}

bool CLoginLogic::OnWindowMessage(unsigned message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_APP_NOTICE: OnAppNotice(wParam); return true;
        case WM_LOGIN_VERSION_CHECKED: OnVersionChecked(static_cast<unsigned>(wParam)); return true;
        case WM_LOGIN_COMPANY_REFRESHED:
            // A failed refresh was reported by the download and kept the old cache.
            if (wParam) LoadCache(GetCompanyListPath());
            ++refreshesEnded_;
            return true;
        case WM_TIMER:
            if (static_cast<int>(wParam) != TIMER_LOGIN_VERSION_CHECK) return false;
            // Stopped by hand because a window timer keeps firing. If the check's own message was
            // handled first, versionCheck_ is empty and the late tick does nothing more.
            host_.KillTimer(TIMER_LOGIN_VERSION_CHECK);
            if (versionCheck_) {
                StopVersionCheck();
                FinishAttempt(-1, "", false);
            }
            return true;
        default: return false;
    }
}

void CLoginLogic::Close() {
    host_.KillTimer(TIMER_LOGIN_VERSION_CHECK);
    StopVersionCheck();
}

// Asks the worker to stop and drops the run, so a message it still posts fails the test in
// OnVersionChecked. Without a check it does nothing, so Close and the destructor may both call it.
void CLoginLogic::StopVersionCheck() {
    if (versionCheck_) versionCheck_->worker.RequestStop();
    versionCheck_.reset();
}

}  // namespace orvi
