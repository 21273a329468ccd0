#pragma once
// CVoipManager: the softphone's one driver of the SIP/RTP engine kit (platform/voip_kit.h).
// It starts the engine with one sound-device group and one conversation, registers one
// SIP account from the values the settings and the dial page hand it, places, holds,
// transfers and ends one call at a time, sends DTMF digits, and turns the engine's events
// into WM_CALL_STATE codes for a window of the softphone.
//
// This build ships no engine and nothing calls Start, so there is never an active call:
// every call operation logs its text and returns -1 (the in-call keypad reports that for
// each tone key).
//
// Threads: the UI thread calls the operations; the event thread (started by
// ConfigureEngine) waits for engine events and hands each call state to the notify window
// with the platform's waiting send. One mutex guards the active call, the hold flag and
// the notify target. Shutdown clears the target first (a pending send then returns
// without its handler running), then queues an exit event and joins the thread, so the UI
// thread never waits on a thread that waits on it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/messages.h"
#include "platform/voip_kit.h"
#include "platform/worker.h"

namespace orvi::softphone {

// A counting semaphore with a maximum count.
class CountingSemaphore {
public:
    explicit CountingSemaphore(int maximum) : max_(maximum) {}
    // False when the count is at its maximum already.
    bool Release();
    int Count() const;

private:
    mutable std::mutex mutex_;
    int count_ = 0;
    int max_;
};

class CVoipManager {
public:
    // Where the adapter's log lines go (the daily log in the program; a recorder in tests).
    using LogSink = std::function<void(voip::Severity, const std::string&)>;

    explicit CVoipManager(std::shared_ptr<voip::Engine> engine = voip::AbsentVoipEngine(),
                          LogSink sink = nullptr);
    ~CVoipManager();
    CVoipManager(const CVoipManager&) = delete;
    CVoipManager& operator=(const CVoipManager&) = delete;

    // Logging, engine, account; throws on failure (logged, started flag cleared).
    void Start();
    void ConfigureEngine();
    void CreateAccount();
    void DestroyAccount();
    // Stops and removes everything the start built; the engine's stop result.
    int CleanUp();
    // Stops the event thread: clears the notify target, queues an exit event, joins.
    void StopInterfaceThread();

    // The TLS decision: chain to a trusted root, validity, the host name.
    bool VerifyCertificate(const voip::CertificateInfo& info, void* userValue) const;
    // Trusted roots (PEM) in place of the system's (tests).
    void SetTrustedRoots(const std::string& pem) { trustedRootsPem_ = pem; }

    void SetNotifyWindow(const WindowHandle& window);

    int MakeCall();
    int HangUp();
    int ReleaseCall();
    int ToggleHold();
    int Transfer(const std::string& target);
    bool IsOnHold() const;
    int SendDtmf(char digit);

    void SetUser(const std::string& v) { user_ = v; }
    std::string GetUser() const { return user_; }
    void SetDomain(const std::string& v) { domain_ = v; }
    std::string GetDomain() const { return domain_; }
    void SetRegister(bool v) { register_ = v; }
    bool GetRegister() const { return register_; }
    void SetTransport(const std::string& v) { transport_ = v; }
    std::string GetTransport() const { return transport_; }
    void SetProxyAddress(const std::string& v) { proxyAddress_ = v; }
    std::string GetProxyAddress() const { return proxyAddress_; }
    void SetProxyPort(int v) { proxyPort_ = v; }
    int GetProxyPort() const { return proxyPort_; }
    void SetAuthId(const std::string& v) { authId_ = v; }
    std::string GetAuthId() const { return authId_; }
    void SetPassword(const std::string& v) { password_ = v; }
    std::string GetPassword() const { return password_; }
    void SetDestination(const std::string& v) { destination_ = v; }
    std::string GetDestination() const { return destination_; }
    void SetStarted(bool v) { started_ = v; }
    bool IsStarted() const { return started_; }

    // The options with no setter in this program (tests set them to reach their paths).
    void SetStunServer(const std::string& v) { stunServer_ = v; }
    void SetCodecOption(const std::string& v) { codecOption_ = v; }
    void SetAudioDevices(const std::string& in, const std::string& out) {
        audioIn_ = in;
        audioOut_ = out;
    }

    bool HasActiveCall() const;
    const CountingSemaphore& CallEndedSemaphore() const { return callEnded_; }
    const CountingSemaphore& AccountStatusSemaphore() const { return accountStatus_; }

private:
    void Log(voip::Severity s, const std::string& text) const;
    void InterfaceEventThread();
    // Handles one event; false when the loop ends.
    bool HandleEvent(voip::Event& e);
    void Notify(unsigned code, const std::string* number = nullptr);
    std::shared_ptr<voip::Call> ActiveCall() const;
    // Runs fn; an engine failure is logged and passed on.
    template <class Fn>
    int CallOperation(Fn fn);
    // Runs fn with the active call; without one logs the text and gives -1.
    template <class Fn>
    int WithActiveCall(const char* noCallText, Fn fn);

    std::shared_ptr<voip::Engine> engine_;
    LogSink sink_;
    CountingSemaphore callEnded_{1};
    CountingSemaphore accountStatus_{100};
    std::string user_, domain_;
    bool register_ = false;
    std::string transport_, proxyAddress_;
    int proxyPort_ = 0;
    std::string authId_, password_;
    std::string logSeverity_ = "NOTICE";
    std::string destination_;
    bool echoCanceller_ = false;
    std::string codecOption_, audioIn_, audioOut_, stunServer_;
    std::shared_ptr<voip::EventInterface> interface_;
    std::shared_ptr<voip::SipAccountConfig> accountConfig_;
    std::shared_ptr<voip::Account> account_;
    std::shared_ptr<voip::Conversation> conversation_;
    int facility_ = -1;
    std::shared_ptr<voip::AudioChannelGroup> group_;
    std::string trustedRootsPem_;
    bool started_ = false;

    mutable std::mutex mutex_;  // the active call, the hold flag and the notify target
    std::shared_ptr<voip::Call> activeCall_;
    bool onHold_ = false;
    WindowHandle notify_;  // SetNotifyWindow
    WindowHandle target_;  // the event thread's target, taken when it starts
    WorkerThread eventThread_;
};

// The process's adapter, created on the first call (UI thread only).
CVoipManager& GetVoipManager();

}  // namespace orvi::softphone
