/*
 * One recorder, created by the engine, is shared with every object that logs, so steps taken on
 * the log, interface, account, calls, conversation and audio group land in one list whose order a
 * test can check. A test reaches the inner objects through the engine: `iface` is null until
 * BuildInterface runs, and its `account` and `config` are null until AddAccount runs. Nothing here
 * reacts by itself: dialling or activating accounts only leaves a text, and a test must inject the
 * events and set the account status that should follow. Some operations, such as codec preferences
 * and log writes, leave no trace at all.
 */
#pragma once
// A fake VoIP engine for the adapter's tests: it records the options and the calls made
// on it (one text per operation, in order), and its event interface delivers the events
// a test injects.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/voip_kit.h"

namespace orvi::test {

// Each access takes the lock, so one thread can add entries while another reads. Ops() returns a
// copy for the same reason: the caller can walk it while the list still grows.
class FakeVoipRecorder {
public:
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        ops_.push_back(s);
    }
    std::vector<std::string> Ops() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return ops_;
    }
    // Matches the whole text of an entry: "out.dial" is found, "dial" alone is not. The result
    // says nothing about order or count; use Ops() for those.
    bool Has(const std::string& s) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& o : ops_)
            if (o == s) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> ops_;
};

// Entries are prefixed with the call's name, so a call named "out" logs "out.dial" and
// "out.destination 7001". SetDestination leaves `number_` alone, so RemoteNumber() keeps returning
// what the constructor was given.
class FakeCall : public voip::Call {
public:
    FakeCall(std::shared_ptr<FakeVoipRecorder> rec, std::string name, std::string number)
        : rec_(std::move(rec)), name_(std::move(name)), number_(std::move(number)) {}
    std::string RemoteParty() const override { return name_; }
    std::string RemoteNumber() const override { return number_; }
    void SetDestination(const std::string& d) override { rec_->Add(name_ + ".destination " + d); }
    void Dial() override { rec_->Add(name_ + ".dial"); }
    void HangUp() override { rec_->Add(name_ + ".hangup"); }
    void Release() override { rec_->Add(name_ + ".release"); }
    void Reject() override { rec_->Add(name_ + ".reject"); }
    voip::HoldState GetHoldState() const override { return hold_; }
    // The state changes at once and no event is raised. GetHoldState() therefore reports only None
    // or Local.
    void Hold() override {
        hold_ = voip::HoldState::Local;
        rec_->Add(name_ + ".hold");
    }
    void Resume() override {
        hold_ = voip::HoldState::None;
        rec_->Add(name_ + ".resume");
    }
    void Transfer(const std::string& t) override { rec_->Add(name_ + ".transfer " + t); }
    void SendDtmf(char d) override { rec_->Add(name_ + ".dtmf " + std::string(1, d)); }
    void AcceptTransfer() override { rec_->Add(name_ + ".accept-transfer"); }
    std::string AudioCodecName() const override { return "G722"; }
    std::string PeerAddress() const override { return "10.0.0.2"; }
    int PeerPort() const override { return 4000; }

private:
    std::shared_ptr<FakeVoipRecorder> rec_;
    std::string name_, number_;
    voip::HoldState hold_ = voip::HoldState::None;
};

class FakeAccount : public voip::Account {
public:
    explicit FakeAccount(std::shared_ptr<FakeVoipRecorder> rec) : rec_(std::move(rec)) {}
    voip::AccountStatus Status() const override { return status; }
    // Every outgoing call is a new object with the same name "out" and an empty number, so the
    // entries of two such calls cannot be told apart.
    std::shared_ptr<voip::Call> CreateCall() override {
        rec_->Add("account.create-call");
        return std::make_shared<FakeCall>(rec_, "out", "");
    }
    // No code in the fake changes this, not even ActivateAccounts(); it stays Unregistered until a
    // test assigns it.
    voip::AccountStatus status = voip::AccountStatus::Unregistered;

private:
    std::shared_ptr<FakeVoipRecorder> rec_;
};

// The map keeps the last value of each option while `order` keeps every Set. Setting a=1, b=2, a=3
// leaves options a=3, b=2 and order a, b, a. The mutex is public so that a test can hold it while
// reading the two.
class FakeAccountConfig : public voip::SipAccountConfig {
public:
    void Set(const std::string& name, const voip::OptionValue& value) override {
        std::lock_guard<std::mutex> lock(mutex);
        options[name] = value;
        order.push_back(name);
    }
    std::mutex mutex;
    std::map<std::string, voip::OptionValue> options;
    std::vector<std::string> order;
};

class FakeInterface : public voip::EventInterface {
public:
    explicit FakeInterface(std::shared_ptr<FakeVoipRecorder> rec) : rec_(std::move(rec)) {}
    void Start() override { rec_->Add("iface.start"); }
    void Stop() override { rec_->Add("iface.stop"); }
    std::unique_ptr<voip::Event> WaitEvent() override {
        std::unique_lock<std::mutex> lock(mutex_);
        // Testing the queue in the predicate covers both an event injected before the wait began
        // and a wake-up meant for WaitReleased, which shares this condition variable.
        cv_.wait(lock, [&] { return !queue_.empty(); });
        auto e = std::move(queue_.front());
        queue_.pop_front();
        return e;
    }
    // Takes ownership, so the event is destroyed once the call is over; only the count remains. It
    // notifies all because a single wake-up could go to a thread in WaitEvent and leave
    // WaitReleased asleep.
    void ReleaseEvent(std::unique_ptr<voip::Event>) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++released;
        cv_.notify_all();
    }
    // The exit is a default-constructed event at the back of the queue, so events injected earlier
    // are delivered first.
    void PostExit() override { Inject(voip::Event{}); }
    std::shared_ptr<voip::Account> AddAccount(std::shared_ptr<voip::SipAccountConfig> c) override {
        rec_->Add("iface.add-account");
        // Null if the configuration did not come from the fake engine. A second AddAccount
        // replaces both `config` and `account`.
        config = std::dynamic_pointer_cast<FakeAccountConfig>(c);
        account = std::make_shared<FakeAccount>(rec_);
        return account;
    }
    void RemoveAccount(std::shared_ptr<voip::Account>) override { rec_->Add("iface.remove-account"); }
    void ActivateAccounts() override { rec_->Add("iface.activate"); }
    void DeactivateAccounts() override { rec_->Add("iface.deactivate"); }

    void Inject(voip::Event e) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::make_unique<voip::Event>(std::move(e)));
        cv_.notify_all();
    }
    // Waits until `n` events in all were handed back.
    bool WaitReleased(int n, int timeoutMs = 5000) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The count runs from the interface's creation and is never reset: after two released
        // events, waiting for one more means n = 3. Returns false on timeout.
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return released >= n; });
    }

    std::shared_ptr<FakeAccountConfig> config;
    std::shared_ptr<FakeAccount> account;
    // Guarded by the private `mutex_`, so WaitReleased is the way to check it while another thread
    // handles events.
    int released = 0;

private:
    std::shared_ptr<FakeVoipRecorder> rec_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<voip::Event>> queue_;
};

class FakeLog : public voip::Log {
public:
    explicit FakeLog(std::shared_ptr<FakeVoipRecorder> rec) : rec_(std::move(rec)) {}
    void Start() override { rec_->Add("log.start"); }
    void Stop() override { rec_->Add("log.stop"); }
    void SetConsoleEcho(bool) override {}
    void SetAllLevels(voip::Severity s) override {
        rec_->Add(std::string("log.levels ") + voip::SeverityName(s));
    }
    int RegisterFacility(const std::string& n) override {
        rec_->Add("log.facility " + n);
        // Every facility gets the same id; SetLevel and Write ignore it.
        return 7;
    }
    void SetLevel(int, voip::Severity) override {}
    void Write(int, voip::Severity, const std::string&) override {}

private:
    std::shared_ptr<FakeVoipRecorder> rec_;
};

class FakeConversation : public voip::Conversation {
public:
    explicit FakeConversation(std::shared_ptr<FakeVoipRecorder> rec) : rec_(std::move(rec)) {}
    void PlayTone(voip::Tone t) override {
        // Any tone other than Ringtone is recorded as ringback.
        rec_->Add(t == voip::Tone::Ringtone ? "tone.ring" : "tone.ringback");
    }
    void StopTone() override { rec_->Add("tone.stop"); }
    void AddCall(std::shared_ptr<voip::Call>) override { rec_->Add("conversation.add"); }
    void RemoveCall(std::shared_ptr<voip::Call>) override { rec_->Add("conversation.remove"); }
    void AddLocalAudio() override {}

private:
    std::shared_ptr<FakeVoipRecorder> rec_;
};

class FakeGroup : public voip::AudioChannelGroup {
public:
    explicit FakeGroup(std::shared_ptr<FakeVoipRecorder> rec) : rec_(std::move(rec)) {}
    // No devices are offered, yet the select methods record whatever index they get, unchecked.
    std::vector<voip::AudioDevice> Devices() const override { return {}; }
    void SelectInputDevice(int i) override { rec_->Add("audio.in " + std::to_string(i)); }
    void SelectOutputDevice(int i) override { rec_->Add("audio.out " + std::to_string(i)); }
    void Activate() override {}
    void Deactivate() override {}
    void SetChannelFlag(voip::ChannelFlag, bool) override {}
    void PlayLocalDtmf(char d) override { rec_->Add("audio.dtmf " + std::string(1, d)); }

private:
    std::shared_ptr<FakeVoipRecorder> rec_;
};

class FakeVoipEngine : public voip::Engine {
public:
    FakeVoipEngine() : rec(std::make_shared<FakeVoipRecorder>()), log_(rec) {}
    voip::Log& GetLog() override { return log_; }
    void Start(voip::SamplingRate) override {
        rec->Add("engine.start");
        // Thrown after the entry is added, so a failed start still shows "engine.start".
        if (failStart) throw voip::VoipError("no sound device");
    }
    int Stop() override {
        rec->Add("engine.stop");
        return 0;
    }
    void Install(const std::string& c) override { rec->Add("install " + c); }
    void StartSipService() override { rec->Add("sip.start"); }
    void StopSipService() override { rec->Add("sip.stop"); }
    // Keeps the verifier so that a test can call it directly; the context pointer is dropped.
    void SetCertificateVerifier(voip::CertificateVerifier v, void*) override {
        rec->Add("certificate-callback");
        verifier = std::move(v);
    }
    // The match is exact and case-sensitive: "tls" or an empty name gives Udp.
    voip::TransportType TransportByName(const std::string& n) override {
        if (n == "TLS") return voip::TransportType::Tls;
        if (n == "TCP") return voip::TransportType::Tcp;
        return voip::TransportType::Udp;
    }
    void SetInformation(const std::string& k, const std::string& v) override {
        rec->Add("info " + k + "=" + v);
    }
    std::vector<std::string> CodecNames() override { return {"G722", "G711U"}; }
    void SetPreferredCodecs(const std::string&, const std::vector<std::string>&) override {}
    void InitAudioSubsystem() override {}
    void DestroyAudioSubsystem() override {}
    std::shared_ptr<voip::AudioChannelGroup> BuildChannelGroup(voip::SamplingRate, voip::EchoCanceller,
                                                               int) override {
        return std::make_shared<FakeGroup>(rec);
    }
    void DestroyChannelGroup(std::shared_ptr<voip::AudioChannelGroup>) override {}
    std::shared_ptr<voip::Conversation> BuildConversation() override {
        return std::make_shared<FakeConversation>(rec);
    }
    void DestroyConversation(std::shared_ptr<voip::Conversation>) override {}
    std::shared_ptr<voip::EventInterface> BuildInterface() override {
        iface = std::make_shared<FakeInterface>(rec);
        return iface;
    }
    // Only records. `iface` still holds the object, so a test can inspect it after shutdown.
    void DestroyInterface(std::shared_ptr<voip::EventInterface>) override { rec->Add("iface.destroy"); }
    std::shared_ptr<voip::SipAccountConfig> BuildAccountConfig() override {
        return std::make_shared<FakeAccountConfig>();
    }
    void DestroyAccountConfig(std::shared_ptr<voip::SipAccountConfig>) override {}

    // Must stay declared before `log_`: members are initialised in declaration order, and `log_`
    // copies this pointer.
    std::shared_ptr<FakeVoipRecorder> rec;
    std::shared_ptr<FakeInterface> iface;
    voip::CertificateVerifier verifier;
    bool failStart = false;

private:
    FakeLog log_;
};

}  // namespace orvi::test
