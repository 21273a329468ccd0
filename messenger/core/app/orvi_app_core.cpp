/*
 * Keeps the messenger's single server connection alive from start to exit and decides when the
 * program must be upgraded. Packets go out through one send path. When the link is down, that path
 * drops the packet and connects at once, while a failed or closed connection starts a worker that
 * waits a random time before connecting again. Socket events count just when they come from the
 * socket thread currently held, so a replaced thread can no longer change the state. The quitting
 * flag, tested again under the locks, keeps new threads from appearing during shutdown, which must
 * end the workers before the database is closed.
 */
#include "messenger/core/app/orvi_app_core.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/app_windows.h"
#include "messenger/core/app/version_check.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/protocol/commands.h"
#include "platform/paths.h"
#include "platform/random15.h"
#include "platform/shell.h"
#include "platform/worker.h"
#include "shared/file_util.h"
#include "shared/http_download.h"

namespace orvi {

namespace {

std::atomic<COrviAppCore*> g_app{nullptr};

// The lower bound keeps a small draw from reconnecting almost at once: 400 becomes 1000 ms, while
// 20000 stays 20000 ms.
int DefaultReconnectWait() { return std::max(1000, Rand15() % 60000); }

// Waits for done() on any thread. On the UI thread the waiting keeps running the calls
// queued for it, so a worker blocked in a send to a window can finish.
void WaitPumping(const std::function<bool()>& done) {
    auto ui = GetUiDispatcher();
    const bool onUi = ui && ui->IsUiThread();
    // The condition is tested before the first sleep, so a wait that is already over costs
    // nothing. There is no time limit: the caller must have told the awaited thread to end.
    while (!done()) {
        if (onUi) ui->Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

COrviAppCore* TheApp() { return g_app.load(); }

int COrviAppCore::DefaultReconnectWaitMs() { return DefaultReconnectWait(); }

COrviAppCore::COrviAppCore() : reconnectWait_(DefaultReconnectWait) {
    programFolder_ = GetProgramFolder();
    programFolderUrl_ = GetProgramFolderUrl();
    g_app.store(this);
    SetProfileRootSource([this] { return ProfilePhotoRoot(); });
}

// The photo root source goes first because its lambda holds this object. Shutdown then ends the
// threads that may still use the stores, and after that SaveAndClose closes them.
COrviAppCore::~COrviAppCore() {
    SetProfileRootSource(nullptr);
    Shutdown();
    SaveAndClose();
    COrviAppCore* self = this;
    // The global pointer is cleared just when it still names this object, so a core created later
    // stays installed. The exchange writes to its first argument on failure, hence the local copy.
    g_app.compare_exchange_strong(self, nullptr);
}

std::string COrviAppCore::DatabasePath() const { return CLocalDb::DefaultPath(); }

void COrviAppCore::InitCore() {
    // What downloads of an earlier run that was killed left behind.
    SweepStaleDownloads({UserCacheDir(), GetUpdateDir(), ProfileCacheDir(), ImageCacheDir()});
    stickers.Load(PathJoin(GetResourceDir(), "sticker", "sticker.ini"));
    localDb.Open(DatabasePath());
    // A table that somebody else installed is left in place. statusTable_ remembers our own, so
    // that SaveAndClose removes no other.
    if (!GetStInfoTable()) {
        statusTable_ = std::make_shared<CStInfoTable>();
        SetStInfoTable(statusTable_);
    }
}

void COrviAppCore::Shutdown() {
    if (shutDown_.exchange(true)) return;
    // Set before the mutex is taken: StartReconnect tests the flag again under that mutex, so a
    // worker is either visible here or not started at all.
    quitting_ = true;
    // The reconnect worker first (its wait ends at once), so it starts no new thread.
    SafeThreadHandle worker;
    {
        std::lock_guard<std::mutex> lock(reconnectMutex_);
        worker = reconnectWorker_;
    }
    if (worker) worker.RequestStop();
    // Every worker, also one that has left its wait and is connecting: none of them may
    // still run once the core goes.
    WaitPumping([&] { return reconnectRunning_.load() == 0; });
    DropSocketThread(false);
}

void COrviAppCore::SaveAndClose() {
    if (closed_.exchange(true)) return;
    stickers.SaveFavourites();
    localDb.Close();
    if (statusTable_ && GetStInfoTable() == statusTable_) SetStInfoTable(nullptr);
}

CVersionInfo COrviAppCore::GetServerInfo() const {
    std::lock_guard<std::mutex> lock(serverInfoMutex_);
    return serverInfo_;
}

void COrviAppCore::SetServerInfo(const CVersionInfo& info) {
    std::lock_guard<std::mutex> lock(serverInfoMutex_);
    serverInfo_ = info;
}

std::string COrviAppCore::GetProfileRoot() const { return GetServerInfo().ProfileRoot; }
// Builds the photo address with exactly one slash added where the root lacks one: "photos" becomes
// the base plus "/photos", and "/photos" is appended as it stands.
std::string COrviAppCore::ProfilePhotoRoot() const {
    const std::string root = GetProfileRoot();
    if (root.rfind("http://", 0) == 0 || root.rfind("https://", 0) == 0) return root;
    const std::string base = WebServerBaseUrl();
    if (root.empty()) return base;
    return base + (root.front() == '/' ? "" : "/") + root;
}

std::string COrviAppCore::GetDownloadUrl() const { return GetServerInfo().DownloadURL; }

_ST_PHONE_INFO COrviAppCore::GetPhoneInfo() const {
    std::lock_guard<std::mutex> lock(phoneMutex_);
    return phone_;
}

// Returns a shared pointer, so the thread object stays alive for the caller even if
// DropSocketThread swaps it out meanwhile.
std::shared_ptr<CSendThread> COrviAppCore::SocketThread() const {
    std::lock_guard<std::mutex> lock(sockMutex_);
    return sockThread_;
}

bool COrviAppCore::IsConnected() const {
    auto t = SocketThread();
    return t && t->IsConnected();
}

// DropSocketThread leaves signedIn_ untouched, so the flag alone could outlive the link; the
// connection is tested as well.
bool COrviAppCore::IsSignedIn() const { return signedIn_.load() && IsConnected(); }

bool COrviAppCore::ReconnectWaiting() const {
    std::lock_guard<std::mutex> lock(reconnectMutex_);
    return reconnectWaiting_;
}

void COrviAppCore::SetReconnectWait(std::function<int()> wait) {
    std::lock_guard<std::mutex> lock(reconnectMutex_);
    reconnectWait_ = wait ? std::move(wait) : std::function<int()>(DefaultReconnectWait);
}

void COrviAppCore::SetSessionReadyHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(reconnectMutex_);
    sessionReadyHook_ = std::move(hook);
}

void COrviAppCore::SetProgramTerminator(std::function<void(const std::string&)> terminate) {
    std::lock_guard<std::mutex> lock(reconnectMutex_);
    terminateProgram_ = std::move(terminate);
}

void COrviAppCore::SendConnStatus(int code) {
    WindowHandle controller = GetControllerWindow();
    if (controller.IsWindow()) SendToWindow(controller, WM_CONN_STATUS, static_cast<WPARAM>(code), 0);
}

bool COrviAppCore::OnCurrentSocketThread() const {
    auto t = SocketThread();
    return t && t->IsCurrentThread();
}

// Takes the current thread out of use in one of two ways. With afterQueued it is asked to quit and
// parked in retired_ without waiting, so the thread itself may call this. Otherwise it is stopped
// and joined together with the threads parked earlier.
void COrviAppCore::DropSocketThread(bool afterQueued) {
    std::shared_ptr<CSendThread> t;
    std::vector<std::shared_ptr<CSendThread>> retired;
    {
        std::lock_guard<std::mutex> lock(sockMutex_);
        // From here on SocketThread() gives null, so late events of the old thread fail the
        // OnCurrentSocketThread test and start no reconnect.
        t.swap(sockThread_);
        if (afterQueued) {
            // The thread ends after the messages it already has (it may be the caller).
            if (t) {
                t->PostQuit();
                retired_.push_back(std::move(t));
            }
            socket_ = nullptr;
            return;
        }
        retired.swap(retired_);
    }
    socket_ = nullptr;
    if (t) retired.push_back(std::move(t));
    // The waiting is done without sockMutex_, because a thread that is winding down may still need
    // it in SocketThread().
    for (auto& r : retired) {
        if (r->IsCurrentThread()) continue;  // cannot wait for itself
        r->RequestStop();
        // Pumps before joining: a plain Join on the UI thread would block for good if the socket
        // thread were inside a send to a window.
        WaitPumping([&] { return !r->IsRunning(); });
        r->Join();
    }
}

// ---- connect, send path, reconnect ----

void COrviAppCore::Connect() {
    if (quitting_) return;
    std::unique_lock<std::mutex> lock(sockMutex_);
    // Again under the lock: Shutdown drops the thread under it, so no thread is started
    // after that.
    if (quitting_) return;
    // Retired threads that have ended are released here, so repeated logouts do not pile them up
    // until shutdown. Those still running stay for a later call.
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (!(*it)->IsRunning() && !(*it)->IsCurrentThread()) {
            (*it)->Join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
    // A running thread is reused and told to reconnect, so there are never two current socket
    // threads. The local pointer keeps it alive once the lock is released.
    if (sockThread_ && sockThread_->IsRunning()) {
        auto t = sockThread_;
        lock.unlock();
        t->PostReconnect();
        return;
    }
    auto t = std::make_shared<CSendThread>(this);
    t->SetServer(GetServerInfo().ServerIP, MessagingServerPort());
    // Stored while the lock is held, so the first event of the new thread, which looks itself up
    // through SocketThread(), finds it.
    sockThread_ = t;
    if (!t->Start()) {
        sockThread_.reset();
        // Unlocked before the box, which would otherwise hold up the other users of the socket
        // thread for as long as it is open.
        lock.unlock();
        ShowCoreMessage("Connection 쓰레드 생성 실패");
    }
}

bool COrviAppCore::SendPacket(std::unique_ptr<CNvPacket> packet) {
    if (!packet) return false;
    auto t = SocketThread();
    if (!t || !t->IsConnected()) {
        // The command is read before the packet is freed, as it decides below whether the user is
        // told. Keep-alive and presence packets fail silently. The dropped packet is not queued
        // for the new connection, so the caller has to send it again.
        const std::uint16_t cmd = packet->Command();
        packet.reset();
        if (quitting_) return false;
        if (cmd != CMD_KEEPALIVE && cmd != CMD_PRESENCE)
            ShowCoreMessage("통신을 재연결하는 중입니다. 잠시만 기다려 주세요");
        Connect();
        return false;
    }
    cipher.Encipher(*packet);
    return t->PostSend(std::move(packet));
}

// Returns 1 when the connection is taken into use and 0 when it failed or the event is ignored.
// The cipher state belongs to one connection, so it is reset on both paths, on success before the
// hello goes out.
int COrviAppCore::OnSocketConnected(CAsyncSockEx* socket, int error) {
    if (!OnCurrentSocketThread() || quitting_) return 0;
    if (error != 0) {
        ++connectFailures_;
        SendConnStatus(CONN_SERVER_FAILED);
        socket_ = nullptr;
        cipher.Reset();
        StartReconnect();
        return 0;
    }
    ++connectSuccesses_;
    socket_ = socket;
    signedIn_ = false;
    cipher.Reset();
    // A server that accepted the connection but never answers must not hold the
    // messenger: without the hello reply the connection ends and is made again.
    if (auto t = SocketThread()) t->ExpectReply(replyWaitMs_.load());
    SendHello();
    return 1;
}

void COrviAppCore::OnSocketClosed() {
    if (!OnCurrentSocketThread() || quitting_) return;
    socket_ = nullptr;
    // Cleared before the status is sent, so a window that asks IsSignedIn() while handling it
    // already gets false.
    signedIn_ = false;
    cipher.Reset();
    // The tray no longer shows the session that ended.
    SendConnStatus(CONN_OFFLINE);
    StartReconnect();
}

void COrviAppCore::StartReconnect() {
    if (quitting_) return;
    auto t = SocketThread();
    if (t && t->IsConnected()) {
        t->PostReconnect();
        return;
    }
    std::lock_guard<std::mutex> lock(reconnectMutex_);
    // Under the lock: Shutdown sets the flag before it looks for the worker.
    if (quitting_ || reconnectWaiting_) return;
    // One waiting worker is enough: while this flag is set, further calls return above.
    reconnectWaiting_ = true;
    ++reconnectsStarted_;
    // Counted before the thread exists; if the worker counted itself, Shutdown could read 0 just
    // before it began to run.
    ++reconnectRunning_;
    reconnectWorker_ = CreateSafeThread([this]() { return ReconnectThreadProc(); });
    if (!reconnectWorker_) {
        reconnectWaiting_ = false;
        --reconnectRunning_;
    }
}

std::uint32_t COrviAppCore::ReconnectThreadProc() {
    // Declared first, so it is destroyed after the other locals and the count falls last.
    struct Running {
        std::atomic<int>& count;
        ~Running() { --count; }  // the last touch of the core, also when something throws
    } running{reconnectRunning_};
    std::function<int()> wait;
    {
        std::lock_guard<std::mutex> lock(reconnectMutex_);
        // Copied so that the wait function runs without the mutex.
        wait = reconnectWait_;
    }
    const int ms = wait ? wait() : DefaultReconnectWait();
    // False when the sleep was cut short by a stop request; then neither the status nor the
    // connect follows.
    const bool slept = InterruptibleSleep(ms);
    if (slept && !quitting_) SendConnStatus(CONN_CONNECTING);
    {
        // Cleared before connecting: a connect that fails at once must be able to start
        // the next worker.
        std::lock_guard<std::mutex> lock(reconnectMutex_);
        reconnectWaiting_ = false;
    }
    if (slept && !quitting_) Connect();
    return 0;
}

// ---- version check and upgrade ----

int COrviAppCore::CheckServerVersion(std::string& errors, const std::string& companyCode,
                                     const std::string& loginId) {
    // The check works on a copy that is stored for results of 0 and above, so a failed check
    // leaves the earlier server information whole.
    CVersionInfo info = GetServerInfo();
    const int result = CheckServerVersionAt(WebServerBaseUrl(), GetUpdateDir(), companyCode, loginId, info, errors);
    if (result >= 0) SetServerInfo(info);
    return result;
}

std::shared_ptr<COrviAppCore::VersionCheckRun> COrviAppCore::StartVersionCheck(const std::string& companyCode,
                                                                              const std::string& loginId,
                                                                              const WindowHandle& target,
                                                                              unsigned message) {
    static std::atomic<unsigned> numbers{0};
    // Shared by the caller and the worker, so a caller that gives up may drop its pointer while
    // the worker is still writing.
    auto run = std::make_shared<VersionCheckRun>();
    run->number = ++numbers;
    run->info = GetServerInfo();
    const std::string webBase = WebServerBaseUrl();
    const std::string updateDir = GetUpdateDir();
    run->worker = CreateSafeThread([run, webBase, updateDir, companyCode, loginId, target, message]() -> std::uint32_t {
        run->result = CheckServerVersionAt(webBase, updateDir, companyCode, loginId, run->info, run->errors);
        // Set after the result, info and errors: whoever reads true here may read those fields
        // too.
        run->done = true;
        PostToWindow(target, message, run->number, 0);
        return 0;
    });
    if (!run->worker) return nullptr;
    return run;
}

bool COrviAppCore::FinishVersionCheck(const VersionCheckRun& run, int* checkResult, std::string& errors) {
    if (checkResult) *checkResult = run.result;
    if (!run.errors.empty()) AppendErrorText(errors, run.errors);
    // Stored before the offer, because OfferUpgrade reads the install URL from the stored
    // information. A result of 0 stores and offers nothing, -1 does neither.
    if (run.result >= 0) SetServerInfo(run.info);
    return run.result == 1 && OfferUpgrade();
}

bool COrviAppCore::CheckVersionAndPrompt(const std::string& companyCode, const std::string& loginId,
                                         int* checkResult, std::string& errors) {
    const int result = CheckServerVersion(errors, companyCode, loginId);
    if (checkResult) *checkResult = result;
    return result == 1 && OfferUpgrade();
}

bool COrviAppCore::OfferUpgrade() {
    if (GetServerInfo().InstallURL.empty()) {
        // Nothing to install: say so and go on with this version.
        ShowCoreMessage("업데이트 실행 정보가 없습니다");
        return false;
    }
    // The answer does not change the return value: No, or an updater that fails to start, still
    // gives true.
    if (ShowCoreMessage("최신버전이 존재합니다.\n업그레이드 하시겠습니까?", MB_YESNO) == IDYES) StartUpdater();
    return true;
}

bool COrviAppCore::StartUpdater() {
    const std::string url = GetServerInfo().InstallURL;
    if (url.empty()) {
        ShowCoreMessage("업데이트 실행 정보가 없습니다");
        return false;
    }
    ShellExecuteInfo info;
    info.verb = "open";
    info.file = GetUpdaterPath();
    info.parameters = {url};
    info.show = SW_SHOW;
    // ShellExecute reports success with an instance value above 32; lower values are error codes.
    // The messenger quits just after a successful start.
    if (ShellExecuteEx(info) && info.instApp > 32) {
        CloseAndQuit();
        return true;
    }
    // The system error is preferred: with lastError 0 and instApp 2, the text is that of error 2.
    std::string text = GetRunErrorText(static_cast<unsigned>(info.lastError ? info.lastError : info.instApp));
    if (text.empty()) text = "업데이트 프로그램을 실행할 수 없습니다";
    ShowCoreMessage(text);
    return false;
}

// Both commands are posted, so the call returns before either window has handled them.
void COrviAppCore::CloseAndQuit() {
    WindowHandle login = GetLoginDialogWindow();
    if (login.IsWindow()) PostToWindow(login, WM_COMMAND, ID_LOGIN_CLOSE, 0);
    PostToWindow(GetControllerWindow(), WM_COMMAND, IDOK, 0);
}

}  // namespace orvi
