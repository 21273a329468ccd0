/*
 * Drives a VoIP engine for one call at a time and reports its progress to a window. Start brings
 * up the engine, audio and event interface, then the SIP account; CleanUp takes them down again.
 * An event thread waits on the interface, updates the active call and sends state messages, while
 * other threads ask for calls, holds or tones through the public operations. Both sides share the
 * active call, the hold flag and the window handles under mutex_, which is released before calls
 * into the engine or a window.
 */
#include "softphone/core/voip_manager.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "softphone/core/call_controller.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

using voip::Event;
using voip::Severity;

// Adds one permit without waiting. At the maximum it refuses and returns false: with a maximum of
// 1, a second Release in a row leaves the count at 1.
bool CountingSemaphore::Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= max_) return false;
    ++count_;
    return true;
}

int CountingSemaphore::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

namespace {

// A device index as decimal text; -1 (the default device) with a warning otherwise.
int DeviceIndex(const std::string& text, const char* warning) {
    // stoi accepts leading digits and ignores what follows, so the used length is compared with
    // the whole text: "3" gives 3, while "3x" uses one of two characters and falls back to -1.
    // Text without a number, or a number too large for int, throws and ends at the same fallback.
    std::size_t used = 0;
    int v = -1;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty()) {
        std::printf("%s\n", warning);
        return -1;
    }
    return v;
}

}  // namespace

// Without an engine the manager works on the one AbsentVoipEngine() supplies, and without a sink
// its messages go to the application's daily log.
CVoipManager::CVoipManager(std::shared_ptr<voip::Engine> engine, LogSink sink)
    : engine_(engine ? std::move(engine) : voip::AbsentVoipEngine()), sink_(std::move(sink)) {
    if (!sink_) sink_ = [](Severity, const std::string& text) { theApp.WriteLog(text); };
}

// An exception leaving a destructor would end the process, so failures of the engine are caught
// here. The thread is stopped first; the second stop inside CleanUp then finds nothing to join and
// returns.
CVoipManager::~CVoipManager() {
    StopInterfaceThread();
    try {
        CleanUp();
    } catch (const std::exception& e) {
        Log(Severity::Emergency, std::string("Clean Up Exception: ") + e.what());
    }
    Log(Severity::Info, "Stopping Logging...");
    try {
        engine_->GetLog().Stop();
    } catch (const std::exception&) {
    }
}

void CVoipManager::Log(Severity s, const std::string& text) const {
    if (sink_) sink_(s, text);
}

// ---- start and stop ----

void CVoipManager::Start() {
    // Whatever fails is logged and thrown on as a VoipError, so callers handle one type. A failure
    // in ConfigureEngine or CreateAccount has already been logged there and appears a second time
    // here. Objects built before the failure stay in their members until CleanUp.
    try {
        voip::Log& log = engine_->GetLog();
        log.Start();
        log.SetConsoleEcho(true);
        log.SetAllLevels(voip::SeverityByName(logSeverity_));
        facility_ = log.RegisterFacility("ORVIVoicePC");
        // Set after SetAllLevels, because that call would otherwise overwrite the level of this
        // facility.
        log.SetLevel(facility_, Severity::Info);
        Log(Severity::Info, "Starting InstaVoIP...");
        ConfigureEngine();
        CreateAccount();
        Log(Severity::Info, "Registered! Waiting for an incoming call!");
        started_ = true;
    } catch (const std::exception& e) {
        started_ = false;
        const std::string what = e.what();
        Log(Severity::Emergency, "Initialize VOIP Exception: " + what);
        throw voip::VoipError(what);
    }
}

void CVoipManager::ConfigureEngine() {
    try {
        engine_->Start(voip::SamplingRate::Wideband16kHz);
        Log(Severity::Info, "Configuring InstaVoIP...");
        engine_->Install("ilbc");
        engine_->Install("speex");
        engine_->Install("aec");
        engine_->StartSipService();

        Log(Severity::Info, "Initializing Audio...");
        const auto canceller = echoCanceller_ ? voip::EchoCanceller::Aec : voip::EchoCanceller::None;
        engine_->InitAudioSubsystem();
        group_ = engine_->BuildChannelGroup(voip::SamplingRate::Wideband16kHz, canceller, 0);
        // The value "list" only prints the devices and selects none. Otherwise a selection needs
        // both texts: with just one of them filled, neither device is selected here.
        if (audioIn_ == "list") {
            const auto devices = group_->Devices();
            for (std::size_t i = 0; i < devices.size(); ++i) {
                const auto& d = devices[i];
                std::cout << i << ". " << (d.inputChannels < 1 ? "OUT: " : "IN : ") << d.name << " via "
                          << d.hostInterface << ((d.defaultInput || d.defaultOutput) ? " DEFAULT" : "")
                          << "\n";
            }
        } else if (!audioIn_.empty() && !audioOut_.empty()) {
            const int in =
                DeviceIndex(audioIn_, "WARNING: Invalid Audio In Index, using default audio device!");
            const int out =
                DeviceIndex(audioOut_, "WARNING: Invalid Audio Out Index, using default audio device!");
            group_->SelectInputDevice(in);
            group_->SelectOutputDevice(out);
        }
        group_->Activate();
        group_->SetChannelFlag(voip::ChannelFlag::RxNoiseSuppression, true);
        group_->SetChannelFlag(voip::ChannelFlag::RxAutoGainControl, false);
        group_->SetChannelFlag(voip::ChannelFlag::TxAutoGainControl, false);

        conversation_ = engine_->BuildConversation();
        conversation_->AddLocalAudio();

        Log(Severity::Info, "Starting Interface thread...");
        interface_ = engine_->BuildInterface();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The window is taken over here, so SetNotifyWindow must be called before Start. A
            // window set later takes effect at the next pass through this method, since Notify
            // reads target_ and not notify_.
            target_ = notify_;
        }
        // The thread copies interface_ as it begins, so the pointer has to be assigned first. It
        // starts before the interface does, so that events have a reader from the outset.
        if (!eventThread_.Joinable()) eventThread_.Start([this] { InterfaceEventThread(); });
        interface_->Start();

        // From here on there are only codec options; a step needed on every start belongs above
        // this return.
        if (codecOption_.empty()) return;
        std::printf("WARNING! The codec list option is not fully implemented yet, sorry!\n");
        if (codecOption_ == "list") {
            std::string names;
            // The separator is added only once names holds something, so "A" and "B" become "A, B"
            // with no leading comma.
            for (const auto& n : engine_->CodecNames()) names += (names.empty() ? "" : ", ") + n;
            std::printf("Codec List: %s\n", names.c_str());
        } else if (codecOption_ == "wb") {
            engine_->SetPreferredCodecs("user", {"G722", "SPEEX_WB", "DVI4_WB", "G711U"});
        } else if (codecOption_ == "lb") {
            engine_->SetPreferredCodecs("user", {"SPEEX", "ILBC30", "G711U"});
        }
    } catch (const std::exception& e) {
        started_ = false;
        const std::string what = e.what();
        Log(Severity::Emergency, "Initialization Exception: " + what);
        throw voip::VoipError(what);
    }
}

// Needs the interface built by ConfigureEngine. The configuration is filled completely before
// AddAccount receives it, and activation comes last. Optional settings are written only when they
// have a value, so an empty one is left to the engine.
void CVoipManager::CreateAccount() {
    try {
        Log(Severity::Info, "Creating SIP Account...");
        accountConfig_ = engine_->BuildAccountConfig();
        voip::SipAccountConfig& c = *accountConfig_;
        // The explicit std::string matters where Set also takes a bool: a bare literal is a
        // pointer, and overload resolution prefers turning that into bool over building a string.
        c.Set("label", std::string("DemoApp Account"));
        c.Set("enabled", true);
        c.Set("user", user_);
        c.Set("sip.domain", domain_);
        c.Set("sip.register", register_);
        if (!proxyAddress_.empty()) c.Set("sip.proxy.address", proxyAddress_);
        c.Set("sip.proxy.port", proxyPort_);
        if (!authId_.empty()) c.Set("sip.authentication.username", authId_);
        if (!password_.empty()) c.Set("sip.authentication.password", password_);
        const voip::TransportType transport = engine_->TransportByName(transport_);
        c.Set("sip.transport", transport);
        if (transport == voip::TransportType::Tls) {
            // The callback captures this, so the manager must outlive the engine's use of it. It
            // is installed before the accounts are activated, so that it is in place for their
            // first connection.
            engine_->SetCertificateVerifier([this](const voip::CertificateInfo& info,
                                                   void* user) { return VerifyCertificate(info, user); },
                                            nullptr);
            c.Set("sip.rtp.security.preference", voip::ProtectionOption::Require);
        }
        c.Set("display_name", " " + user_);
        c.Set("sip.keep_alive.enabled", true);
        c.Set("sip.keep_alive.type", std::string("sip"));
        c.Set("sip.rtp.audio_encoder.dtmf.mode", std::string("both"));
        c.Set("sip.rtp.audio_encoder.dtmf.fixed_length", false);
        if (!stunServer_.empty()) {
            engine_->SetInformation("network.stun.server", stunServer_);
            c.Set("sip.stun", true);
        }
        if (!interface_) throw voip::VoipError("no event interface");
        account_ = interface_->AddAccount(accountConfig_);
        Log(Severity::Info, "Activating accounts...");
        interface_->ActivateAccounts();
    } catch (const std::exception& e) {
        started_ = false;
        const std::string what = e.what();
        Log(Severity::Emergency, "Activating SIP Exception: " + what);
        throw voip::VoipError(what);
    }
}

// Takes the account off the interface but keeps accountConfig_, which CleanUp destroys. A missing
// interface is thrown inside the try, so it is logged and reported in the same way as an engine
// failure.
void CVoipManager::DestroyAccount() {
    try {
        Log(Severity::Info, "Destroying SIP Account...");
        if (!interface_) throw voip::VoipError("no event interface");
        interface_->RemoveAccount(account_);
    } catch (const std::exception& e) {
        const std::string what = e.what();
        Log(Severity::Emergency, "Destroying SIP Exception: " + what);
        throw voip::VoipError(what);
    }
}

// Ends the event thread and waits for it; a call with no thread running only clears the target. It
// must be called from another thread, because it joins. The lock is released before the join,
// since the event thread takes mutex_ while handling an event and the two would otherwise wait for
// each other.
void CVoipManager::StopInterfaceThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = WindowHandle();
    }
    if (!eventThread_.Joinable()) return;
    // A send the thread waits in now gives up without its handler running.
    eventThread_.RequestStop();
    if (interface_) {
        try {
            // Wakes a thread blocked in WaitEvent, which the stop request alone might not reach.
            // If posting fails, the failure is logged and the join still follows.
            interface_->PostExit();
        } catch (const std::exception& e) {
            Log(Severity::Emergency, std::string("Exiting Interface thread Exception: ") + e.what());
        }
    }
    eventThread_.Join();
}

// Tears down in the reverse direction of the start, after stopping the thread that uses these
// objects. Each pointer is reset once its object is destroyed, so a repeated call skips it; the
// last three engine calls run each time. An exception leaves at once with the remaining members
// still set, and a later call resumes from them. The result is that of the engine's Stop.
int CVoipManager::CleanUp() {
    StopInterfaceThread();
    if (interface_) {
        Log(Severity::Info, "Deactivating accounts...");
        interface_->DeactivateAccounts();
        Log(Severity::Info, "Exiting Interface thread...");
        engine_->DestroyInterface(interface_);
        interface_.reset();
        if (accountConfig_) engine_->DestroyAccountConfig(accountConfig_);
        accountConfig_.reset();
        account_.reset();
    }
    if (conversation_) {
        Log(Severity::Info, "Cleaning up conversation...");
        engine_->DestroyConversation(conversation_);
        conversation_.reset();
    }
    if (group_) {
        Log(Severity::Info, "Cleaning up audio...");
        group_->Deactivate();
        engine_->DestroyChannelGroup(group_);
        group_.reset();
    }
    engine_->DestroyAudioSubsystem();
    Log(Severity::Info, "Stopping InstaVoIP...");
    engine_->StopSipService();
    return engine_->Stop();
}

// ---- certificate ----

bool CVoipManager::VerifyCertificate(const voip::CertificateInfo& info, void*) const {
    const std::vector<std::string> chain = info.ChainDer();
    const std::string host = info.HostName();
    if (chain.empty() || host.empty()) return false;
    X509_STORE* store = X509_STORE_new();
    STACK_OF(X509)* untrusted = sk_X509_new_null();
    X509* leaf = nullptr;
    X509_STORE_CTX* ctx = nullptr;
    bool ok = false;
    // The loop runs once; break serves as a jump to the shared release code below, where each
    // pointer is either null or owned.
    do {
        if (!store || !untrusted) break;
        // Configured roots replace the system's default ones rather than adding to them. A text
        // holding no readable certificate therefore leaves the store empty and verification fails.
        if (trustedRootsPem_.empty()) {
            if (X509_STORE_set_default_paths(store) != 1) break;
        } else {
            BIO* bio = BIO_new_mem_buf(trustedRootsPem_.data(), static_cast<int>(trustedRootsPem_.size()));
            if (!bio) break;
            while (X509* root = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
                X509_STORE_add_cert(store, root);
                // The store holds its own reference, so this one has to be given back.
                X509_free(root);
            }
            BIO_free(bio);
        }
        bool parsed = true;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            // d2i_X509 moves the pointer it is given, hence a local copy for each certificate.
            const unsigned char* p = reinterpret_cast<const unsigned char*>(chain[i].data());
            X509* cert = d2i_X509(nullptr, &p, static_cast<long>(chain[i].size()));
            if (!cert) {
                parsed = false;
                break;
            }
            // The first entry is the certificate being checked. The others go in as untrusted:
            // they may help build the path to a root but are not trusted by themselves. The stack
            // takes them over, and sk_X509_pop_free releases them with it.
            if (i == 0)
                leaf = cert;
            else
                sk_X509_push(untrusted, cert);
        }
        if (!parsed || !leaf) break;
        ctx = X509_STORE_CTX_new();
        if (!ctx || X509_STORE_CTX_init(ctx, store, leaf, untrusted) != 1) break;
        X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_SERVER);
        X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx);
        // Only stores the expected name; the comparison happens inside X509_verify_cert, so this
        // must come before it.
        if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) break;
        ok = X509_verify_cert(ctx) == 1;
    } while (false);
    // The context goes first because it refers to the store, the leaf and the stack without owning
    // them.
    if (ctx) X509_STORE_CTX_free(ctx);
    if (leaf) X509_free(leaf);
    if (untrusted) sk_X509_pop_free(untrusted, X509_free);
    if (store) X509_STORE_free(store);
    return ok;
}

// ---- the event thread ----

void CVoipManager::SetNotifyWindow(const WindowHandle& window) {
    std::lock_guard<std::mutex> lock(mutex_);
    notify_ = window;
}

void CVoipManager::Notify(unsigned code, const std::string* number) {
    // The handle is copied and the lock released before sending. The send waits for the receiver,
    // which may call back into methods that take mutex_, so holding it here could block both
    // sides.
    WindowHandle target;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target = target_;
    }
    // The number lives in the event thread until the waiting send has returned; the
    // receiver copies it while it handles the message.
    SendToWindow(target, WM_CALL_STATE, code, reinterpret_cast<LPARAM>(number));
}

// Returns a shared copy, so the call object stays alive for the caller even if the event thread
// clears activeCall_ meanwhile.
std::shared_ptr<voip::Call> CVoipManager::ActiveCall() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return activeCall_;
}

bool CVoipManager::HasActiveCall() const {
    return ActiveCall() != nullptr;
}

// Takes one event at a time, handles it and gives it back to the interface, even when handling
// threw. A failed handler costs only its own event, whereas a failed wait or a null event ends the
// loop. The local copy keeps the interface object alive for as long as the thread runs, and every
// way out of the loop leads to its Stop.
void CVoipManager::InterfaceEventThread() {
    std::shared_ptr<voip::EventInterface> iface = interface_;
    for (;;) {
        std::unique_ptr<Event> e;
        try {
            e = iface->WaitEvent();
        } catch (const std::exception& ex) {
            Log(Severity::Emergency, std::string("Interface Exception: ") + ex.what());
            break;
        }
        if (!e) break;
        bool more = true;
        try {
            more = HandleEvent(*e);
        } catch (const std::exception& ex) {
            Log(Severity::Emergency, std::string("Interface Exception: ") + ex.what());
        }
        try {
            iface->ReleaseEvent(std::move(e));
        } catch (const std::exception&) {
        }
        if (!more || CurrentThreadStopRequested()) break;
    }
    try {
        iface->Stop();
    } catch (const std::exception&) {
    }
    Log(Severity::Info, "Interface thread is exiting.");
}

// Returns false only for the exit event. The log line is built up along the way and written at the
// end, so it appears after any window message, and an exception from a case drops it.
bool CVoipManager::HandleEvent(Event& e) {
    std::string line = std::string("Iface Message: ") + voip::EventTypeName(e.type) + " --> ";
    bool more = true;
    switch (e.type) {
        case Event::Type::Exit:
            line += "Bye!";
            more = false;
            break;
        case Event::Type::AccountStatus:
            line += voip::AccountStatusName(e.status);
            accountStatus_.Release();
            break;
        case Event::Type::AccountError:
            line += e.errorName;
            break;
        case Event::Type::CallIncoming: {
            const std::string remote = e.call ? e.call->RemoteParty() : std::string();
            bool accepted = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Test and assignment share one lock, so a MakeCall on another thread can't slip
                // in between. A call arriving while another is active is rejected, and the window
                // isn't told.
                if (!activeCall_) {
                    activeCall_ = e.call;
                    accepted = true;
                }
            }
            if (!accepted) {
                line += "Rejecting incoming call from '" + remote + "'! Only one call is allowed!";
                if (e.call) e.call->Reject();
                break;
            }
            if (conversation_) conversation_->PlayTone(voip::Tone::Ringtone);
            line += "Accepting incoming call from '" + remote + "'";
            // Must outlive the Notify below, which passes its address; as a local of this case it
            // lasts until the waiting send has returned.
            const std::string number = e.call ? e.call->RemoteNumber() : std::string();
            Notify(CALL_STATE_INCOMING, &number);
            break;
        }
        case Event::Type::CallOutgoing:
            line += " Invoking Dial...";
            // Dialling happens here and not in MakeCall, which only creates the call and sets its
            // destination.
            if (e.call) e.call->Dial();
            break;
        case Event::Type::CallDialing:
            line += " Dialing...";
            break;
        case Event::Type::CallRingback:
            line += " Ringing...";
            if (conversation_) conversation_->PlayTone(voip::Tone::Ringback);
            break;
        case Event::Type::CallActive:
            line += " Call is active, adding to conversation! Codec: ";
            if (e.call) {
                line += e.call->AudioCodecName() + "; Peer: " + e.call->PeerAddress() + ":" +
                        std::to_string(e.call->PeerPort());
            }
            if (conversation_) {
                // The ringtone or ringback must end before the call's audio joins the
                // conversation.
                conversation_->StopTone();
                if (e.call) conversation_->AddCall(e.call);
            }
            Notify(CALL_STATE_ACTIVE);
            break;
        case Event::Type::CallHoldStateLocal:
            line += e.on ? "You have put the call ON hold!" : "You have taken the call OFF hold!";
            break;
        case Event::Type::CallHoldStatePeer:
            line +=
                e.on ? "You have been put ON hold by the peer!" : "You have been taken OFF hold by the peer!";
            // Only a hold by the peer is sent to the window. A local hold is just logged here,
            // because ToggleHold keeps that flag itself.
            Notify(e.on ? CALL_STATE_HELD : CALL_STATE_RESUMED);
            break;
        case Event::Type::CallError:
            line += " err=" + std::to_string(e.errorNumber) + "; \"" + e.errorName + "\"! Cleaning up!";
            if (conversation_) {
                conversation_->StopTone();
                if (e.call) conversation_->RemoveCall(e.call);
            }
            if (e.call) e.call->Release();
            callEnded_.Release();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Cleared before Notify, so a window that reacts by asking HasActiveCall gets
                // false.
                activeCall_.reset();
            }
            Notify(CALL_STATE_ENDED);
            break;
        case Event::Type::CallHangup: {
            // The window is told while the call is still active, and the send waits for it. If its
            // handler calls ReleaseCall, activeCall_ is already empty at the test below, and the
            // call isn't released a second time.
            Notify(CALL_STATE_ENDED);
            bool active;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                active = e.call && e.call == activeCall_;
            }
            if (!active) {
                line += " Hangup received for call that isn't the active call, ignoring!";
                break;
            }
            line += " Call is hungup! Removing from conversation and cleaning up!";
            if (conversation_) {
                conversation_->StopTone();
                conversation_->RemoveCall(e.call);
            }
            e.call->Release();
            callEnded_.Release();
            std::lock_guard<std::mutex> lock(mutex_);
            // Compared again because another thread may have stored a new call while this one was
            // being released; that one must stay.
            if (activeCall_ == e.call) activeCall_.reset();
            break;
        }
        case Event::Type::DirectCallNamedEvent:
            line += std::string(" DTMF ") + e.digit;
            break;
        case Event::Type::DirectCallTransferRequest:
            line += " Auto Accepting!";
            if (e.call) e.call->AcceptTransfer();
            break;
        case Event::Type::DirectCallTransferSuccess:
            line += " Awesome!";
            break;
        case Event::Type::DirectCallTransferFail:
            line += " Awww, shucks!";
            break;
    }
    Log(Severity::Info, line);
    return more;
}

// ---- call operations ----

template <class Fn>
int CVoipManager::CallOperation(Fn fn) {
    // Gives the call operations one contract: a negative result when the request can't be made
    // now, and a logged VoipError when the engine throws.
    try {
        return fn();
    } catch (const std::exception& e) {
        const std::string what = e.what();
        Log(Severity::Emergency, "Call Outgoing Exception: " + what);
        throw voip::VoipError(what);
    }
}

// Hands fn a shared copy of the active call, or logs noCallText and returns -1 when there is none.
// fn runs without mutex_ held; several callers lock it themselves, and locking a std::mutex twice
// on one thread is undefined.
template <class Fn>
int CVoipManager::WithActiveCall(const char* noCallText, Fn fn) {
    return CallOperation([&] {
        auto call = ActiveCall();
        if (!call) {
            Log(Severity::Info, noCallText);
            return -1;
        }
        return fn(call);
    });
}

int CVoipManager::MakeCall() {
    return CallOperation([&] {
        if (!account_) return -1;
        const voip::AccountStatus s = account_->Status();
        // Registration is checked at each attempt, since it can be lost after Start. Either kind
        // will do; any other status gives -1 without creating a call.
        if (s != voip::AccountStatus::ProxyRegistered && s != voip::AccountStatus::P2PRegistered) return -1;
        if (destination_.empty()) return -1;
        Log(Severity::Info, "Registered! Creating Call to '" + destination_ + "'...");
        std::shared_ptr<voip::Call> call = account_->CreateCall();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Stored before the destination is set, so events which that step sets off already
            // find this call as the active one, and an incoming call is turned away.
            activeCall_ = call;
        }
        call->SetDestination(destination_);
        return 0;
    });
}

// Asks the engine to end the call but keeps activeCall_; the event thread clears it when the
// hangup event arrives. ReleaseCall, by contrast, drops the call at once without waiting for an
// event.
int CVoipManager::HangUp() {
    return WithActiveCall("There isn't an active call! Can't hang up a call that doesn't exist!",
                          [&](const std::shared_ptr<voip::Call>& call) {
                              if (conversation_) conversation_->StopTone();
                              call->HangUp();
                              return 0;
                          });
}

int CVoipManager::ReleaseCall() {
    return WithActiveCall("There isn't an active call! Can't hang up a call that doesn't exist!",
                          [&](const std::shared_ptr<voip::Call>& call) {
                              if (conversation_) conversation_->StopTone();
                              call->Release();
                              std::lock_guard<std::mutex> lock(mutex_);
                              // The event thread may have changed activeCall_ since the copy was
                              // taken, so only this same call is cleared.
                              if (activeCall_ == call) activeCall_.reset();
                              return 0;
                          });
}

int CVoipManager::ToggleHold() {
    return WithActiveCall("There isn't an active call! Can't go on hold!",
                          [&](const std::shared_ptr<voip::Call>& call) {
                              // The direction comes from the call's own state, not from onHold_.
                              // The flag changes only after Resume or Hold has returned, so an
                              // exception leaves it as it was.
                              if (call->GetHoldState() != voip::HoldState::None) {
                                  call->Resume();
                                  std::lock_guard<std::mutex> lock(mutex_);
                                  onHold_ = false;
                              } else {
                                  call->Hold();
                                  std::lock_guard<std::mutex> lock(mutex_);
                                  onHold_ = true;
                              }
                              return 0;
                          });
}

int CVoipManager::Transfer(const std::string& target) {
    return WithActiveCall("There isn't an active call! Can't tranfer something that doesn't exist!",
                          [&](const std::shared_ptr<voip::Call>& call) {
                              // Only starts the transfer and leaves the active call in place;
                              // success or failure comes later as an event, which is logged.
                              call->Transfer(target);
                              return 0;
                          });
}

bool CVoipManager::IsOnHold() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return onHold_;
}

int CVoipManager::SendDtmf(char digit) {
    return WithActiveCall("There isn't an active call! Can't send DTMF!",
                          [&](const std::shared_ptr<voip::Call>& call) {
                              Log(Severity::Info, std::string("Sending DTMF '") + digit + "'");
                              call->SendDtmf(digit);
                              if (group_) group_->PlayLocalDtmf(digit);
                              // Holds the caller for 250 ms, which spaces out digits sent in a row
                              // from one thread: four digits take at least a second. A window
                              // thread calling this stands still for that time.
                              std::this_thread::sleep_for(std::chrono::milliseconds(250));
                              return 0;
                          });
}

CVoipManager& GetVoipManager() {
    // Created on the first call, which the language makes thread-safe for a local static. Its
    // destructor doesn't run at exit, so an orderly shutdown has to call CleanUp itself.
    static CVoipManager* manager = new CVoipManager();  // kept for the life of the process
    return *manager;
}

}  // namespace orvi::softphone
