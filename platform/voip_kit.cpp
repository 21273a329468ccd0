/*
 * Turns severities, account statuses and event types into their fixed names, and supplies an
 * engine for a build that has none. AbsentVoipEngine hands that engine out like a real one; its
 * operations end in Absent, which throws VoipError. GetLog is the exception: it returns a log,
 * whose own operations then throw. The name functions keep no state.
 */
#include "platform/voip_kit.h"

namespace orvi::voip {

namespace {

// Indexed by the value of Severity, so the order must match the enum: Warning is 4 and finds
// "WARNING". A new level needs an entry here and a change to the 8 in both functions below.
const char* const kSeverityNames[] = {"EMERGENCY", "ALERT",  "CRITICAL", "ERROR",
                                      "WARNING",   "NOTICE", "INFO",     "DEBUG"};

// Being noreturn, it lets overrides with a result, such as Stop or BuildConversation, do without a
// return statement.
[[noreturn]] void Absent() {
    throw VoipError("The VoIP engine is not available in this build");
}

class AbsentLog : public Log {
public:
    void Start() override { Absent(); }
    void Stop() override { Absent(); }
    void SetConsoleEcho(bool) override { Absent(); }
    void SetAllLevels(Severity) override { Absent(); }
    int RegisterFacility(const std::string&) override { Absent(); }
    void SetLevel(int, Severity) override { Absent(); }
    void Write(int, Severity, const std::string&) override { Absent(); }
};

// Overrides each pure virtual of Engine; one added there must be added here too, or
// AbsentVoipEngine no longer compiles.
class AbsentEngine : public Engine {
public:
    // Does not throw, so GetLog().Start() fails in Start, not in the lookup.
    Log& GetLog() override { return log_; }
    void Start(SamplingRate) override { Absent(); }
    int Stop() override { Absent(); }
    void Install(const std::string&) override { Absent(); }
    void StartSipService() override { Absent(); }
    void StopSipService() override { Absent(); }
    void SetCertificateVerifier(CertificateVerifier, void*) override { Absent(); }
    TransportType TransportByName(const std::string&) override { Absent(); }
    void SetInformation(const std::string&, const std::string&) override { Absent(); }
    std::vector<std::string> CodecNames() override { Absent(); }
    void SetPreferredCodecs(const std::string&, const std::vector<std::string>&) override { Absent(); }
    void InitAudioSubsystem() override { Absent(); }
    void DestroyAudioSubsystem() override { Absent(); }
    std::shared_ptr<AudioChannelGroup> BuildChannelGroup(SamplingRate, EchoCanceller, int) override {
        Absent();
    }
    void DestroyChannelGroup(std::shared_ptr<AudioChannelGroup>) override { Absent(); }
    std::shared_ptr<Conversation> BuildConversation() override { Absent(); }
    void DestroyConversation(std::shared_ptr<Conversation>) override { Absent(); }
    std::shared_ptr<EventInterface> BuildInterface() override { Absent(); }
    void DestroyInterface(std::shared_ptr<EventInterface>) override { Absent(); }
    std::shared_ptr<SipAccountConfig> BuildAccountConfig() override { Absent(); }
    void DestroyAccountConfig(std::shared_ptr<SipAccountConfig>) override { Absent(); }

private:
    // Part of the engine, so a reference from GetLog is good only while the engine lives.
    AbsentLog log_;
};

}  // namespace

Severity SeverityByName(const std::string& name) {
    // The match is exact, case included: "WARNING" gives Warning, while "warning" or an empty name
    // gives Notice.
    for (int i = 0; i < 8; ++i)
        if (name == kSeverityNames[i]) return static_cast<Severity>(i);
    return Severity::Notice;
}

const char* SeverityName(Severity s) {
    const int i = static_cast<int>(s);
    // The range test keeps a value cast from a stray integer, such as 9, from reading past the
    // table. Its fallback matches that of SeverityByName.
    return i >= 0 && i < 8 ? kSeverityNames[i] : "NOTICE";
}

const char* AccountStatusName(AccountStatus s) {
    // Without a default case, a compiler can warn when a new enumerator has no name here; the
    // return below the switch catches values outside the enum.
    switch (s) {
        case AccountStatus::Unregistered:
            return "UNREGISTERED";
        case AccountStatus::Registering:
            return "REGISTERING";
        case AccountStatus::ProxyRegistered:
            return "PROXY_REGISTERED";
        case AccountStatus::P2PRegistered:
            return "P2P_REGISTERED";
        case AccountStatus::Failed:
            return "FAILED";
    }
    return "UNKNOWN";
}

const char* EventTypeName(Event::Type t) {
    // The results are string literals: they stay valid for the whole run and must not be freed.
    switch (t) {
        case Event::Type::Exit:
            return "EXIT";
        case Event::Type::AccountStatus:
            return "ACCOUNT_STATUS";
        case Event::Type::AccountError:
            return "ACCOUNT_ERROR";
        case Event::Type::CallIncoming:
            return "CALL_INCOMING";
        case Event::Type::CallOutgoing:
            return "CALL_OUTGOING";
        case Event::Type::CallDialing:
            return "CALL_DIALING";
        case Event::Type::CallRingback:
            return "CALL_RINGBACK";
        case Event::Type::CallActive:
            return "CALL_ACTIVE";
        case Event::Type::CallHoldStateLocal:
            return "CALL_HOLD_STATE_LOCAL";
        case Event::Type::CallHoldStatePeer:
            return "CALL_HOLD_STATE_PEER";
        case Event::Type::CallError:
            return "CALL_ERROR";
        case Event::Type::CallHangup:
            return "CALL_HANGUP";
        case Event::Type::DirectCallNamedEvent:
            return "DIRECT_CALL_NAMED_EVENT";
        case Event::Type::DirectCallTransferRequest:
            return "DIRECT_CALL_TRANSFER_REQUEST";
        case Event::Type::DirectCallTransferSuccess:
            return "DIRECT_CALL_TRANSFER_SUCCESS";
        case Event::Type::DirectCallTransferFail:
            return "DIRECT_CALL_TRANSFER_FAIL";
    }
    return "UNKNOWN";
}

std::shared_ptr<Engine> AbsentVoipEngine() {
    // Each call makes a new engine, and building it does not throw VoipError. A caller learns that
    // there is no engine from its first operation, not from a null pointer.
    return std::make_shared<AbsentEngine>();
}

}  // namespace orvi::voip
