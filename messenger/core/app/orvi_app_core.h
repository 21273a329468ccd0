#pragma once
// The messenger's session core: the state the application object owns (account,
// options, server information, stores, local database, cipher state, the socket
// thread), every outgoing request, the single send path with its reconnect rule, the
// dispatcher of received packets with the login download chain and the socket-thread
// handlers, and the version check with the upgrade start.
//
// It knows no toolkit: it reaches the windows only through the program-wide window
// handles (app_windows.h) with posted and sent messages, and shows boxes through the
// platform's message boxes. COrviApp (the wx application object) is built on it;
// tests drive it directly.
//
// Threads: requests run on any thread; the handlers run on the socket thread. Every
// flag and pointer shared between threads is atomic or behind a lock. Shutdown() stops
// and joins the reconnect worker and the socket thread before anything is torn down.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messenger/core/app/app_env.h"
#include "messenger/core/persist/account_info.h"
#include "messenger/core/persist/local_db.h"
#include "messenger/core/protocol/payload_cipher.h"
#include "messenger/core/protocol/sock_thread.h"
#include "messenger/core/stores/stores.h"
#include "platform/messages.h"
#include "shared/safe_thread.h"
#include "shared/version_info.h"

namespace orvi {

// The own phone record of the login reply (sub-code 100); text 0 is the own extension.
struct _ST_PHONE_INFO {
    std::array<std::string, 7> texts;
};

class COrviAppCore : public ISockThreadEvents {
public:
    // Construction steps of the application object: flags, folders and URLs, the
    // account and the options loaded from the registry. Installs itself as TheApp().
    COrviAppCore();
    ~COrviAppCore() override;
    COrviAppCore(const COrviAppCore&) = delete;
    COrviAppCore& operator=(const COrviAppCore&) = delete;

    // The start-up steps that need no window: stickers, the local database, the
    // presence table.
    void InitCore();
    // Stops and joins the reconnect worker and the socket threads (no more handlers run
    // afterwards). Idempotent.
    void Shutdown();
    // After the workers are joined: saves the favourite stickers and closes the database.
    // Idempotent; the destructor runs it too.
    void SaveAndClose();
    bool ShuttingDown() const { return quitting_.load(); }

    // ---- requests ----
    void Login(const std::string& companyCode, const std::string& loginId, const std::string& password);
    void SendMyStatus(const std::string& letter);
    void Logout();
    void Connect();
    void RequestOrgList();
    void RequestRoomInfo(const std::string& roomIdText, bool force, bool refresh);
    void RequestMySettings();
    void SetReceiveDevice(const std::string& device);
    void RequestCallSettings();
    void SendPhotoChange();
    void SendReceiveDevice();
    // Reloads the address book alone: the end of this one contact list does not go on
    // to the room list; later sign-ins run the whole chain again.
    void ReloadContacts();
    void SendLeaveRoom(std::int64_t roomId);
    bool SendBuddyAdd(int userSeq);
    bool ConfirmBuddyDelete(const WindowHandle& owner, int userSeq);
    void RequestUserSearch(const std::string& search, const std::string& second, int windowId, int tag);
    // The steps of the login download chain after the organisation: each asks for one
    // list with the store's version.
    void RequestBuddyList();
    void RequestContactList();
    void RequestRoomList();
    // Stops watching the presence of a user who is neither a buddy nor a referrer.
    void SendPresenceUnwatch(int userSeq);
    // The first packet on a new connection.
    void SendHello();

    // ---- send path and connection events ----
    // Takes ownership of a finished packet. False (packet freed, a connect started) when
    // the link is down.
    bool SendPacket(std::unique_ptr<CNvPacket> packet);
    int OnSocketConnected(CAsyncSockEx* socket, int error) override;
    void OnSocketClosed() override;
    void DispatchPacket(CNvPacket& packet) override;
    // The packets of one read of the socket. Each runs its socket-thread part (decipher,
    // refusal, its command's handler) in turn, and the main window sees each one after it;
    // packets without a socket-thread handler (presence notices among them) go to the
    // window together, in one waiting send, so a burst costs one visit of the UI thread
    // instead of one per packet. The window has seen every earlier packet before any
    // socket-thread handler runs, so the order of the packets and of their effects on the
    // stores is exactly that of one packet at a time.
    void DispatchPackets(std::vector<std::unique_ptr<CNvPacket>>& packets) override;
    void StartReconnect();

    // The store side of what the main window does with a dispatched packet on the UI
    // thread: presence notices and answers into the presence table (a notice of a user
    // nobody follows unsubscribes it), the mobile status of an added buddy, profile texts
    // of the own and other users. The main window calls it first for every packet it is
    // handed, then updates its page.
    void ApplyMainWindowStoreUpdates(CNvPacket& packet);

    // ---- version check and upgrade ----
    // One version check on a worker. The worker fills result, info and errors, sets done
    // and then posts the message given to StartVersionCheck (wParam the run's number);
    // nothing of the application is touched there.
    struct VersionCheckRun {
        unsigned number = 0;
        std::atomic<bool> done{false};
        int result = -1;  // as CheckServerVersion
        CVersionInfo info;
        std::string errors;
        SafeThreadHandle worker;
    };
    // Starts the check of the version reply on a worker; null when no worker starts.
    // RequestStop on the run's worker ends its download at the next block.
    std::shared_ptr<VersionCheckRun> StartVersionCheck(const std::string& companyCode, const std::string& loginId,
                                                       const WindowHandle& target, unsigned message);
    // On the UI thread, for a finished run: the server information it read is stored
    // (unless it failed) and the upgrade is offered as CheckVersionAndPrompt does.
    bool FinishVersionCheck(const VersionCheckRun& run, int* checkResult, std::string& errors);
    int CheckServerVersion(std::string& errors, const std::string& companyCode, const std::string& loginId);
    // Runs the check (result in *checkResult) and, when the version differs, asks
    // whether to upgrade and starts the updater on Yes. True when an upgrade was offered.
    bool CheckVersionAndPrompt(const std::string& companyCode, const std::string& loginId, int* checkResult,
                               std::string& errors);
    // Starts the updater with the install URL as its one argument and ends the
    // messenger; false (the messenger goes on, the failure shown) when it cannot start.
    bool StartUpdater();
    // The question after a check that found another version; true when it was asked.
    bool OfferUpgrade();
    // Ends the program from any thread: the login dialog's close command, then IDOK to
    // the sign-in controller.
    void CloseAndQuit();

    // ---- state ----
    std::atomic<int> loginBusy{1};
    std::atomic<int> loginPending{0};
    std::atomic<int> freshLogin{0};
    std::atomic<int> initialDownload{1};
    static constexpr int orgMode = 1;
    const std::string companyGroupCode = "Quen";
    const std::string deviceLabel = "PHONE ";

    CMyInfo account;
    COptionInfo options;
    CCompManger companies;
    COrgManger org;
    CBuddyManager buddies;
    CContactManager contacts;
    CRoomManager rooms;
    CTBuddyManager referrers;
    CLocalDb localDb;
    StickerCatalogue stickers;
    CipherState cipher;

    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& ProgramFolderUrl() const { return programFolderUrl_; }
    std::string DatabasePath() const;

    CVersionInfo GetServerInfo() const;
    void SetServerInfo(const CVersionInfo& info);
    std::string GetProfileRoot() const;
    // Where profile photos are fetched from (the image caches' root source, set at start):
    // the server information's ProfileRoot when it is an http or https address, else
    // that text below the web server base URL (the base alone before any version reply).
    std::string ProfilePhotoRoot() const;
    std::string GetDownloadUrl() const;
    _ST_PHONE_INFO GetPhoneInfo() const;

    std::shared_ptr<CSendThread> SocketThread() const;
    bool IsConnected() const;
    // Connected and the login on this connection accepted: what may show as online.
    bool IsSignedIn() const;
    CAsyncSockEx* Socket() const { return socket_.load(); }
    bool ReconnectWaiting() const;

    // ---- for tests and benchmarks ----
    // The reconnect wait in ms; by default DefaultReconnectWaitMs().
    void SetReconnectWait(std::function<int()> wait);
    // How long the hello and the login wait for the server's reply before the connection
    // is ended and the reconnect starts.
    static constexpr int kReplyWaitMs = 30000;
    void SetReplyWait(int ms) { replyWaitMs_ = ms; }
    // max(1000, r mod 60000) with r a 15-bit pseudo-random number: 1 to 32.767 s.
    static int DefaultReconnectWaitMs();
    // Runs on the socket thread when the room list ends a sign-in.
    void SetSessionReadyHook(std::function<void()> hook);
    // How a logout ends the companion programs (by program name); by default
    // TerminateProcessesByName. Tests replace it: they must never end processes of
    // other tests that happen to carry those names.
    void SetProgramTerminator(std::function<void(const std::string&)> terminate);
    int ConnectFailures() const { return connectFailures_.load(); }
    int ConnectSuccesses() const { return connectSuccesses_.load(); }
    int ReconnectWorkersStarted() const { return reconnectsStarted_.load(); }
    int SessionsReady() const { return sessionsReady_.load(); }

protected:
    // Handlers of the socket thread (commands of the server).
    void OnHelloReply(CNvPacket& p);
    void OnLoginReply(CNvPacket& p);
    void OnLogoutNotice(CNvPacket& p);
    void OnCompanyList(CNvPacket& p);
    void OnOrgList(CNvPacket& p);
    void OnBuddyList(CNvPacket& p);
    void OnContactList(CNvPacket& p);
    void OnRoomList(CNvPacket& p);
    void OnBuddyChange(CNvPacket& p);
    void OnRoomReply(CNvPacket& p);
    void ApplyRoomMembers(std::int64_t roomId, CNvPacket& p, int layout);
    void OnChatEvent(CNvPacket& p);
    void OnProfileReply(CNvPacket& p);
    void OnCallSettingReply(CNvPacket& p);
    void OnUserSearchReply(CNvPacket& p);
    void OnServerRefusal(CNvPacket& p);
    using PacketHandler = void (COrviAppCore::*)(CNvPacket&);
    // The socket-thread handler of a command; null for commands that have none.
    static PacketHandler SocketHandlerOf(std::uint16_t command);
    void DispatchInOrder(CNvPacket* const* packets, std::size_t count);

private:
    std::uint32_t ReconnectThreadProc();
    // True when the calling thread is the current socket thread (events of a retired
    // thread are ignored).
    bool OnCurrentSocketThread() const;
    void DropSocketThread(bool afterQueued);
    void SendConnStatus(int code);

    std::string programFolder_;
    std::string programFolderUrl_;

    mutable std::mutex serverInfoMutex_;
    CVersionInfo serverInfo_{true};
    mutable std::mutex phoneMutex_;
    _ST_PHONE_INFO phone_;

    mutable std::mutex sockMutex_;
    std::shared_ptr<CSendThread> sockThread_;
    // Threads told to end (forced logout) that may still be winding down; joined at
    // shutdown, released once they have ended.
    std::vector<std::shared_ptr<CSendThread>> retired_;
    std::atomic<CAsyncSockEx*> socket_{nullptr};

    mutable std::mutex reconnectMutex_;
    SafeThreadHandle reconnectWorker_;
    bool reconnectWaiting_ = false;
    // Reconnect workers whose procedure has not returned yet (Shutdown waits for 0).
    std::atomic<int> reconnectRunning_{0};
    std::function<int()> reconnectWait_;

    std::function<void()> sessionReadyHook_;
    std::function<void(const std::string&)> terminateProgram_;
    std::atomic<bool> contactsOnlyReload_{false};
    std::atomic<int> replyWaitMs_{kReplyWaitMs};
    std::atomic<bool> signedIn_{false};
    std::atomic<bool> quitting_{false};
    std::atomic<bool> shutDown_{false};
    std::atomic<bool> closed_{false};
    std::shared_ptr<CStInfoTable> statusTable_;

    std::atomic<int> connectFailures_{0};
    std::atomic<int> connectSuccesses_{0};
    std::atomic<int> reconnectsStarted_{0};
    std::atomic<int> sessionsReady_{0};
};

// The application object, or null outside its lifetime.
COrviAppCore* TheApp();

}  // namespace orvi
