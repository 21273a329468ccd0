#pragma once
// The SIP/RTP engine kit the softphone's engine adapter drives, as the adapter sees it:
// the engine, its log, SIP account configurations with named options, accounts, calls,
// the event interface, a conversation, a sound-device channel group and the server
// certificate handed to a TLS check.
//
// Every operation reports a failure by throwing an exception derived from
// std::exception. No engine ships with this build: AbsentVoipEngine() gives one whose
// every operation throws. Tests use a fake engine of their own.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace orvi::voip {

enum class Severity { Emergency, Alert, Critical, Error, Warning, Notice, Info, Debug };
// "EMERGENCY" ... "DEBUG"; Notice for a name it does not know.
Severity SeverityByName(const std::string& name);
const char* SeverityName(Severity s);

enum class SamplingRate { Narrowband8kHz, Wideband16kHz };
enum class EchoCanceller { None, Aec };
enum class TransportType { Udp, Tcp, Tls };
enum class ProtectionOption { None, Prefer, Require };
enum class AccountStatus { Unregistered, Registering, ProxyRegistered, P2PRegistered, Failed };
enum class HoldState { None, Local, Peer, Both };
enum class Tone { Ringtone, Ringback, Busy };
enum class ChannelFlag { RxNoiseSuppression, RxAutoGainControl, TxAutoGainControl };

const char* AccountStatusName(AccountStatus s);

class VoipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Log {
public:
    virtual ~Log() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SetConsoleEcho(bool on) = 0;
    virtual void SetAllLevels(Severity level) = 0;
    virtual int RegisterFacility(const std::string& name) = 0;
    virtual void SetLevel(int facility, Severity level) = 0;
    virtual void Write(int facility, Severity level, const std::string& text) = 0;
};

using OptionValue = std::variant<bool, int, std::string, TransportType, ProtectionOption>;

class SipAccountConfig {
public:
    virtual ~SipAccountConfig() = default;
    // A named option ("label", "enabled", "user", "display_name", "sip.domain", ...).
    virtual void Set(const std::string& name, const OptionValue& value) = 0;
};

class Call {
public:
    virtual ~Call() = default;
    virtual std::string RemoteParty() const = 0;
    virtual std::string RemoteNumber() const = 0;
    virtual void SetDestination(const std::string& destination) = 0;
    virtual void Dial() = 0;
    virtual void HangUp() = 0;
    virtual void Release() = 0;
    virtual void Reject() = 0;
    virtual HoldState GetHoldState() const = 0;
    virtual void Hold() = 0;
    virtual void Resume() = 0;
    virtual void Transfer(const std::string& target) = 0;
    virtual void SendDtmf(char digit) = 0;
    virtual void AcceptTransfer() = 0;
    // Of the call's RTP audio channel.
    virtual std::string AudioCodecName() const = 0;
    virtual std::string PeerAddress() const = 0;
    virtual int PeerPort() const = 0;
};

class Account {
public:
    virtual ~Account() = default;
    virtual AccountStatus Status() const = 0;
    virtual std::shared_ptr<Call> CreateCall() = 0;
};

// One event of the event interface.
struct Event {
    enum class Type {
        Exit,
        AccountStatus,
        AccountError,
        CallIncoming,
        CallOutgoing,
        CallDialing,
        CallRingback,
        CallActive,
        CallHoldStateLocal,
        CallHoldStatePeer,
        CallError,
        CallHangup,
        DirectCallNamedEvent,
        DirectCallTransferRequest,
        DirectCallTransferSuccess,
        DirectCallTransferFail,
    };
    Type type = Type::Exit;
    std::shared_ptr<Call> call;
    AccountStatus status = AccountStatus::Unregistered;  // AccountStatus
    std::string errorName;                               // AccountError, CallError
    int errorNumber = 0;                                 // CallError
    bool on = false;                                     // hold events: put on hold
    char digit = 0;                                      // DirectCallNamedEvent
};
// "EXIT", "ACCOUNT_STATUS", ... as the log lines name them.
const char* EventTypeName(Event::Type t);

class EventInterface {
public:
    virtual ~EventInterface() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Blocks until the next event.
    virtual std::unique_ptr<Event> WaitEvent() = 0;
    // Hands a handled event back.
    virtual void ReleaseEvent(std::unique_ptr<Event> event) = 0;
    // Queues an Exit event, so that a waiting WaitEvent returns.
    virtual void PostExit() = 0;
    virtual std::shared_ptr<Account> AddAccount(std::shared_ptr<SipAccountConfig> config) = 0;
    virtual void RemoveAccount(std::shared_ptr<Account> account) = 0;
    virtual void ActivateAccounts() = 0;
    virtual void DeactivateAccounts() = 0;
};

class Conversation {
public:
    virtual ~Conversation() = default;
    virtual void PlayTone(Tone tone) = 0;
    virtual void StopTone() = 0;
    virtual void AddCall(std::shared_ptr<Call> call) = 0;
    virtual void RemoveCall(std::shared_ptr<Call> call) = 0;
    virtual void AddLocalAudio() = 0;
};

struct AudioDevice {
    std::string name, hostInterface;
    int inputChannels = 0;
    bool defaultInput = false, defaultOutput = false;
};

class AudioChannelGroup {
public:
    virtual ~AudioChannelGroup() = default;
    virtual std::vector<AudioDevice> Devices() const = 0;
    virtual void SelectInputDevice(int index) = 0;  // -1: the default device
    virtual void SelectOutputDevice(int index) = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void SetChannelFlag(ChannelFlag flag, bool on) = 0;
    // Plays a DTMF tone on the local channel.
    virtual void PlayLocalDtmf(char digit) = 0;
};

// The server certificate of a TLS connection: the chain as the server sent it (DER,
// leaf first) and the host name that was asked for.
class CertificateInfo {
public:
    virtual ~CertificateInfo() = default;
    virtual std::vector<std::string> ChainDer() const = 0;
    virtual std::string HostName() const = 0;
};
using CertificateVerifier = std::function<bool(const CertificateInfo& info, void* userValue)>;

class Engine {
public:
    virtual ~Engine() = default;
    virtual Log& GetLog() = 0;
    virtual void Start(SamplingRate rate) = 0;
    virtual int Stop() = 0;
    // "ilbc", "speex", "aec".
    virtual void Install(const std::string& component) = 0;
    virtual void StartSipService() = 0;
    virtual void StopSipService() = 0;
    virtual void SetCertificateVerifier(CertificateVerifier verifier, void* userValue) = 0;
    virtual TransportType TransportByName(const std::string& name) = 0;
    virtual void SetInformation(const std::string& key, const std::string& value) = 0;
    virtual std::vector<std::string> CodecNames() = 0;
    virtual void SetPreferredCodecs(const std::string& list, const std::vector<std::string>& codecs) = 0;

    virtual void InitAudioSubsystem() = 0;
    virtual void DestroyAudioSubsystem() = 0;
    virtual std::shared_ptr<AudioChannelGroup> BuildChannelGroup(SamplingRate rate, EchoCanceller canceller,
                                                                 int flags) = 0;
    virtual void DestroyChannelGroup(std::shared_ptr<AudioChannelGroup> group) = 0;
    virtual std::shared_ptr<Conversation> BuildConversation() = 0;
    virtual void DestroyConversation(std::shared_ptr<Conversation> conversation) = 0;
    virtual std::shared_ptr<EventInterface> BuildInterface() = 0;
    virtual void DestroyInterface(std::shared_ptr<EventInterface> iface) = 0;
    virtual std::shared_ptr<SipAccountConfig> BuildAccountConfig() = 0;
    virtual void DestroyAccountConfig(std::shared_ptr<SipAccountConfig> config) = 0;
};

// The engine of this build: none. Every operation throws VoipError.
std::shared_ptr<Engine> AbsentVoipEngine();

}  // namespace orvi::voip
