// The VoIP engine adapter: without an engine (this build), and over the fake engine with
// injected events and a recording notify window.
#include "softphone/core/voip_manager.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <algorithm>

#include "softphone/core/call_controller.h"
#include "tests/softphone/fake_voip_engine.h"

namespace orvi::softphone {
namespace {

using test::FakeVoipEngine;

// Log lines can come from the adapter's event thread while the test reads them, so each access to
// the list takes the lock.
class LogRecorder {
public:
    // The sink holds a pointer to this recorder, so the recorder has to outlive the adapter that
    // uses it. A line is the severity name, a space and the text, for example "INFO Registered!
    // Creating Call to '2002'...".
    CVoipManager::LogSink Sink() {
        return [this](voip::Severity s, const std::string& t) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(std::string(voip::SeverityName(s)) + " " + t);
        };
    }
    // Compares whole lines, including the severity. A part of a line does not match.
    bool Has(const std::string& line) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    // Returns a copy, so the caller can go through the lines after the lock is released.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The notify window: keeps each code and, for 1040, a copy of the number.
class CallStateWindow : public MessageTarget {
public:
    // The number comes as a pointer to the sender's string, so it is copied before the handler
    // returns. The pointer is looked at only for an incoming call and only when it is not null.
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_CALL_STATE) return 0;
        codes.push_back(static_cast<unsigned>(wParam));
        if (wParam == CALL_STATE_INCOMING && lParam)
            numbers.push_back(*reinterpret_cast<const std::string*>(lParam));
        return 0;
    }
    std::vector<unsigned> codes;
    std::vector<std::string> numbers;
};

class VoipManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dispatcher = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(dispatcher);
    }
    // The adapter goes first, while the dispatcher is still installed, because its event thread
    // sends to the notify window until it has ended.
    void TearDown() override {
        adapter.reset();
        SetUiDispatcher(nullptr);
    }
    // An adapter over the fake engine, started with the given account values.
    void StartFake(const std::string& transport = "TCP", const std::string& proxy = "10.0.0.1",
                   const std::string& auth = "alice", const std::string& password = "pw") {
        // Each call makes a new engine with an empty record, so a test can start several accounts
        // one after the other. All values are set before Start, because the account options
        // checked in the tests are built from them.
        engine = std::make_shared<FakeVoipEngine>();
        adapter = std::make_unique<CVoipManager>(engine, log.Sink());
        adapter->SetUser("1001");
        adapter->SetDomain("sip.example");
        adapter->SetRegister(true);
        adapter->SetTransport(transport);
        adapter->SetProxyAddress(proxy);
        adapter->SetProxyPort(5060);
        adapter->SetAuthId(auth);
        adapter->SetPassword(password);
        adapter->SetNotifyWindow(window.GetTargetHandle());
        adapter->Start();
    }
    // The call writes into the engine's record under its name, as in "a.reject" or "a.dtmf 7".
    // StartFake must have run before, since engine is null until then.
    std::shared_ptr<test::FakeCall> Call(const std::string& name, const std::string& number) {
        return std::make_shared<test::FakeCall>(engine->rec, name, number);
    }
    // Injects an event and pumps until the adapter has handed it back.
    void Deliver(voip::Event e) {
        // Counts the injected events. The fake counts the events it gets back, so waiting for
        // released to reach n means that this event and those before it have been handled
        // completely.
        const int n = ++delivered;
        engine->iface->Inject(std::move(e));
        // The pumping is needed: the event thread sends call states to the window and waits for
        // this thread to handle them. Once this returns, codes and numbers are up to date.
        ASSERT_TRUE(dispatcher->RunUntil([&] { return engine->iface->released >= n; }, 5000));
    }
    // Account events carry no call, and on matters for the hold events: true for held, false for
    // resumed.
    static voip::Event Ev(voip::Event::Type t, std::shared_ptr<voip::Call> c = nullptr, bool on = false) {
        voip::Event e;
        e.type = t;
        e.call = std::move(c);
        e.on = on;
        return e;
    }

    std::shared_ptr<QueueDispatcher> dispatcher;
    LogRecorder log;
    CallStateWindow window;
    std::shared_ptr<FakeVoipEngine> engine;
    std::unique_ptr<CVoipManager> adapter;
    int delivered = 0;
};

TEST_F(VoipManagerTest, WithoutAnEngineEveryCallOperationFails) {
    // The absent engine still gives a usable object. Its operations report failure by return
    // value, and only Start throws.
    adapter = std::make_unique<CVoipManager>(voip::AbsentVoipEngine(), log.Sink());
    struct Case {
        std::function<int()> op;
        const char* text;
    } cases[] = {
        {[&] { return adapter->SendDtmf('5'); }, "There isn't an active call! Can't send DTMF!"},
        {[&] { return adapter->ToggleHold(); }, "There isn't an active call! Can't go on hold!"},
        {[&] { return adapter->HangUp(); },
         "There isn't an active call! Can't hang up a call that doesn't exist!"},
        {[&] { return adapter->ReleaseCall(); },
         "There isn't an active call! Can't hang up a call that doesn't exist!"},
        {[&] { return adapter->Transfer("2002"); },
         "There isn't an active call! Can't tranfer something that doesn't exist!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.op(), -1) << c.text;
        EXPECT_TRUE(log.Has(std::string("INFO ") + c.text)) << c.text;
    }
    // With a destination set, a missing number cannot be the reason why MakeCall fails.
    adapter->SetDestination("2002");
    EXPECT_EQ(adapter->MakeCall(), -1);
    EXPECT_FALSE(adapter->IsOnHold());
    EXPECT_FALSE(adapter->IsStarted());
    // Starting needs the engine: logged and passed on.
    EXPECT_THROW(adapter->Start(), std::exception);
    EXPECT_FALSE(adapter->IsStarted());
    EXPECT_TRUE(
        log.Has("EMERGENCY Initialize VOIP Exception: The VoIP engine is not available in this build"));
    // Both calls must return the same object, so that all users of the manager share one state.
    EXPECT_EQ(&GetVoipManager(), &GetVoipManager());
}

TEST_F(VoipManagerTest, AccountOptions) {
    struct Case {
        const char* transport;
        const char* proxy;
        const char* auth;
        const char* password;
        bool tls;
    } cases[] = {
        {"TCP", "10.0.0.1", "alice", "pw", false},
        {"TCP", "", "", "", false},
        {"TLS", "10.0.0.1", "alice", "pw", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transport + std::string("/") + c.proxy);
        // Runs once per case with a new engine and adapter, so no option from one case can remain
        // for the next.
        StartFake(c.transport, c.proxy, c.auth, c.password);
        ASSERT_TRUE(adapter->IsStarted());
        auto& o = engine->iface->config->options;
        EXPECT_EQ(std::get<std::string>(o.at("label")), "DemoApp Account");
        EXPECT_EQ(std::get<std::string>(o.at("user")), "1001");
        EXPECT_EQ(std::get<std::string>(o.at("display_name")), " 1001");
        EXPECT_EQ(std::get<std::string>(o.at("sip.domain")), "sip.example");
        EXPECT_TRUE(std::get<bool>(o.at("sip.register")));
        EXPECT_EQ(std::get<int>(o.at("sip.proxy.port")), 5060);  // always set
        // Looks at the first character: an empty text leaves the option out altogether instead of
        // setting it to an empty value. The user name and the password follow the same rule.
        EXPECT_EQ(o.count("sip.proxy.address"), *c.proxy ? 1u : 0u);
        EXPECT_EQ(o.count("sip.authentication.username"), *c.auth ? 1u : 0u);
        EXPECT_EQ(o.count("sip.authentication.password"), *c.password ? 1u : 0u);
        EXPECT_EQ(std::get<voip::TransportType>(o.at("sip.transport")),
                  c.tls ? voip::TransportType::Tls : voip::TransportType::Tcp);
        // TLS adds two things that TCP must not have: a preference for secured media and the
        // callback that checks the server's certificate.
        EXPECT_EQ(o.count("sip.rtp.security.preference"), c.tls ? 1u : 0u);
        EXPECT_EQ(engine->rec->Has("certificate-callback"), c.tls);
        EXPECT_EQ(std::get<std::string>(o.at("sip.rtp.audio_encoder.dtmf.mode")), "both");
        EXPECT_EQ(o.count("sip.stun"), 0u);
        EXPECT_TRUE(engine->rec->Has("log.levels NOTICE"));
        EXPECT_TRUE(engine->rec->Has("iface.activate"));
        // Destroying the adapter has to stop the interface and then leave the engine stopped. The
        // fixture holds the engine too, so its record can still be read afterwards.
        adapter.reset();
        EXPECT_TRUE(engine->rec->Has("iface.stop"));  // the event thread ended
        EXPECT_TRUE(engine->rec->Has("engine.stop"));
    }
}

TEST_F(VoipManagerTest, StartFailureIsLoggedAndPassedOn) {
    engine = std::make_shared<FakeVoipEngine>();
    // Makes the fake throw "no sound device" from its start, the text expected in the log below.
    engine->failStart = true;
    adapter = std::make_unique<CVoipManager>(engine, log.Sink());
    EXPECT_THROW(adapter->Start(), std::exception);
    EXPECT_FALSE(adapter->IsStarted());
    EXPECT_TRUE(log.Has("EMERGENCY Initialization Exception: no sound device"));
    // The same failure is logged on two levels, with a different prefix each time, before the
    // exception reaches the caller. The line about waiting for calls must not appear.
    EXPECT_TRUE(log.Has("EMERGENCY Initialize VOIP Exception: no sound device"));
    EXPECT_FALSE(log.Has("INFO Registered! Waiting for an incoming call!"));
}

TEST_F(VoipManagerTest, EventsBecomeCallStates) {
    StartFake();
    auto first = Call("a", "0101234");
    Deliver(Ev(voip::Event::Type::CallIncoming, first));
    // The call state arrives once and the number with it. The first call now counts as the active
    // one, although it is only ringing.
    EXPECT_EQ(window.codes, std::vector<unsigned>{CALL_STATE_INCOMING});
    EXPECT_EQ(window.numbers, std::vector<std::string>{"0101234"});
    EXPECT_TRUE(engine->rec->Has("tone.ring"));
    EXPECT_TRUE(log.Has("INFO Iface Message: CALL_INCOMING --> Accepting incoming call from 'a'"));

    // A second call while one is active: rejected, no 1040.
    auto second = Call("b", "0209999");
    // The first call has not been answered yet, but it already holds the only place. The refused
    // call must leave no trace in the window's list, which still has one entry.
    Deliver(Ev(voip::Event::Type::CallIncoming, second));
    EXPECT_EQ(window.codes.size(), 1u);
    EXPECT_TRUE(engine->rec->Has("b.reject"));
    EXPECT_TRUE(log.Has(
        "INFO Iface Message: CALL_INCOMING --> Rejecting incoming call from 'b'! Only one call is allowed!"));

    Deliver(Ev(voip::Event::Type::CallActive, first));
    EXPECT_TRUE(
        log.Has("INFO Iface Message: CALL_ACTIVE -->  Call is active, adding to conversation! Codec: G722; "
                "Peer: 10.0.0.2:4000"));
    // The peer's hold gives one code when it begins and another when it ends, depending on the
    // event's flag.
    Deliver(Ev(voip::Event::Type::CallHoldStatePeer, first, true));
    Deliver(Ev(voip::Event::Type::CallHoldStatePeer, first, false));
    Deliver(Ev(voip::Event::Type::CallHoldStateLocal, first, true));  // no code

    // A hangup of another call: 1037, the active call stays.
    Deliver(Ev(voip::Event::Type::CallHangup, second));
    EXPECT_TRUE(adapter->HasActiveCall());
    EXPECT_TRUE(
        log.Has("INFO Iface Message: CALL_HANGUP -->  Hangup received for call that isn't the active call, "
                "ignoring!"));

    // Call operations on the active call.
    EXPECT_EQ(adapter->ToggleHold(), 0);
    // Hold is a switch: the first call sets it and the second clears it. Both return 0, so the
    // state has to be asked separately.
    EXPECT_TRUE(adapter->IsOnHold());
    EXPECT_EQ(adapter->ToggleHold(), 0);
    EXPECT_FALSE(adapter->IsOnHold());
    EXPECT_EQ(adapter->SendDtmf('7'), 0);
    // A digit goes to two places, to the call for the other side and to the local audio so that
    // the user hears it.
    EXPECT_TRUE(engine->rec->Has("a.dtmf 7"));
    EXPECT_TRUE(engine->rec->Has("audio.dtmf 7"));
    EXPECT_EQ(adapter->Transfer("3003"), 0);
    EXPECT_TRUE(engine->rec->Has("a.transfer 3003"));

    Deliver(Ev(voip::Event::Type::CallHangup, first));
    EXPECT_FALSE(adapter->HasActiveCall());
    EXPECT_TRUE(engine->rec->Has("a.release"));
    EXPECT_EQ(adapter->CallEndedSemaphore().Count(), 1);
    // In order: the first call rings, becomes active, is held and resumed by the peer, then the
    // hangup of the other call and the hangup of the first. The rejected call and the local hold
    // add nothing.
    EXPECT_EQ(window.codes, (std::vector<unsigned>{CALL_STATE_INCOMING, CALL_STATE_ACTIVE, CALL_STATE_HELD,
                                                   CALL_STATE_RESUMED, CALL_STATE_ENDED, CALL_STATE_ENDED}));

    // An error on a new call forgets it too.
    auto third = Call("c", "1");
    // Accepted again, because the hangup before it freed the place for a call.
    Deliver(Ev(voip::Event::Type::CallIncoming, third));
    voip::Event err = Ev(voip::Event::Type::CallError, third);
    err.errorNumber = 408;
    err.errorName = "TIMEOUT";
    Deliver(std::move(err));
    EXPECT_FALSE(adapter->HasActiveCall());
    EXPECT_TRUE(log.Has("INFO Iface Message: CALL_ERROR -->  err=408; \"TIMEOUT\"! Cleaning up!"));
    EXPECT_EQ(window.codes.back(), CALL_STATE_ENDED);
    // The second end of a call finds the semaphore still at 1, since nobody has waited on it, and
    // does not raise it to 2.
    EXPECT_EQ(adapter->CallEndedSemaphore().Count(), 1);  // at most 1

    voip::Event status = Ev(voip::Event::Type::AccountStatus);
    status.status = voip::AccountStatus::ProxyRegistered;
    Deliver(std::move(status));
    // A status event raises a semaphore of its own, separate from the one for ended calls, so code
    // can wait for registration.
    EXPECT_EQ(adapter->AccountStatusSemaphore().Count(), 1);
    EXPECT_TRUE(log.Has("INFO Iface Message: ACCOUNT_STATUS --> PROXY_REGISTERED"));
    Deliver(Ev(voip::Event::Type::DirectCallTransferFail));
    EXPECT_TRUE(log.Has("INFO Iface Message: DIRECT_CALL_TRANSFER_FAIL -->  Awww, shucks!"));
}

TEST_F(VoipManagerTest, MakeCallNeedsRegistrationAndADestination) {
    StartFake();
    EXPECT_EQ(adapter->MakeCall(), -1);  // not registered
    // The fake account starts out unregistered. A peer-to-peer registration is enough to pass this
    // check, so the next failure can only come from the missing destination.
    engine->iface->account->status = voip::AccountStatus::P2PRegistered;
    EXPECT_EQ(adapter->MakeCall(), -1);  // no destination
    // Neither failed attempt got as far as creating a call in the engine, so there is nothing to
    // clean up after them.
    EXPECT_FALSE(engine->rec->Has("account.create-call"));
    adapter->SetDestination("2002");
    EXPECT_EQ(adapter->MakeCall(), 0);
    EXPECT_TRUE(engine->rec->Has("out.destination 2002"));
    EXPECT_TRUE(adapter->HasActiveCall());
    EXPECT_TRUE(log.Has("INFO Registered! Creating Call to '2002'..."));
    // Here the program gives up the call itself. The place is free at once, without a hangup event
    // from the engine.
    EXPECT_EQ(adapter->ReleaseCall(), 0);
    EXPECT_FALSE(adapter->HasActiveCall());
}

TEST_F(VoipManagerTest, ShutdownDuringASendEndsCleanly) {
    StartFake();
    // Injected directly and not through Deliver, which would pump the queue and let the send
    // finish.
    engine->iface->Inject(Ev(voip::Event::Type::CallIncoming, Call("a", "0101234")));
    // The event thread now waits in its send to a UI thread that does not pump.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Has to return although this thread does not pump. If the adapter waited for its event thread
    // without breaking off the pending send, each would wait for the other for ever.
    adapter.reset();
    EXPECT_TRUE(window.codes.empty());  // the handler never ran
    EXPECT_TRUE(log.Has("INFO Interface thread is exiting."));
    // Pumping afterwards proves that the broken-off message was withdrawn and is not delivered
    // late, when the adapter no longer exists.
    dispatcher->RunFor(20);
    EXPECT_TRUE(window.codes.empty());
}

// A key and a certificate for a host, signed by `issuer` (itself when null).
struct Cert {
    EVP_PKEY* key = nullptr;
    X509* x509 = nullptr;
    // Owns both pointers. The free functions accept null, so a half-built object can be destroyed
    // as well. A copy would free them twice, which is why certificates are handed around by
    // unique_ptr or reference.
    ~Cert() {
        X509_free(x509);
        EVP_PKEY_free(key);
    }
};
std::unique_ptr<Cert> MakeCert(const char* cn, const Cert* issuer, long notAfterDays, bool ca) {
    auto c = std::make_unique<Cert>();
    c->key = EVP_EC_gen("P-256");
    c->x509 = X509_new();
    // The stored number 2 stands for X.509 version 3, which the extensions added below require.
    X509_set_version(c->x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c->x509), ca ? 1 : 2);
    X509_gmtime_adj(X509_getm_notBefore(c->x509), -3600);
    // Days become seconds relative to now: 30 gives a valid certificate, and -1 puts the end 86400
    // seconds into the past.
    X509_gmtime_adj(X509_getm_notAfter(c->x509), notAfterDays * 86400L);
    X509_NAME* name = X509_get_subject_name(c->x509);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1,
                               0);
    // The issuer name must equal the signer's subject, because that is how the chain is linked.
    // Without an issuer the certificate names itself.
    X509_set_issuer_name(c->x509, issuer ? X509_get_subject_name(issuer->x509) : name);
    X509_set_pubkey(c->x509, c->key);
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, issuer ? issuer->x509 : c->x509, c->x509, nullptr, nullptr, 0);
    // X509_add_ext puts its own copy into the certificate, so the extension made here still has to
    // be freed.
    auto add = [&](int nid, const char* value) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
        X509_add_ext(c->x509, ext, -1);
        X509_EXTENSION_free(ext);
    };
    // A root has to be marked as a CA that may sign certificates, or a chain through it is
    // rejected. A leaf gets its host as a DNS name instead.
    add(NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    if (ca)
        add(NID_key_usage, "critical,keyCertSign,cRLSign");
    else
        add(NID_subject_alt_name, (std::string("DNS:") + cn).c_str());
    // Signing comes last, because the signature covers all fields and extensions set so far. Any
    // later change would make it invalid.
    X509_sign(c->x509, issuer ? issuer->key : c->key, EVP_sha256());
    return c;
}
std::string Der(const Cert& c) {
    unsigned char* out = nullptr;
    // With a null pointer as target, i2d_X509 allocates the buffer itself, and it must be released
    // with OPENSSL_free. The string is built with an explicit length because DER can contain zero
    // bytes.
    const int n = i2d_X509(c.x509, &out);
    std::string s(reinterpret_cast<char*>(out), n);
    OPENSSL_free(out);
    return s;
}
std::string Pem(const Cert& c) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, c.x509);
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the text is copied out before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    std::string s(data, n);
    BIO_free(bio);
    return s;
}

// Stands in for what the engine passes to the certificate callback: the chain as DER strings and
// the host that was dialled.
class TestCertificate : public voip::CertificateInfo {
public:
    TestCertificate(std::vector<std::string> chain, std::string host)
        : chain_(std::move(chain)), host_(std::move(host)) {}
    std::vector<std::string> ChainDer() const override { return chain_; }
    std::string HostName() const override { return host_; }

private:
    std::vector<std::string> chain_;
    std::string host_;
};

TEST_F(VoipManagerTest, CertificateCheck) {
    // The bad certificates carry the right host name and differ from the good one in a single
    // respect, the end date or the signer. Each refusal therefore has one clear cause.
    auto root = MakeCert("Test Root", nullptr, 30, true);
    auto leaf = MakeCert("sip.example", root.get(), 30, false);
    auto expired = MakeCert("sip.example", root.get(), -1, false);
    auto stranger = MakeCert("sip.example", nullptr, 30, false);
    // The check needs neither an engine nor a started account, only the trusted roots.
    CVoipManager m(voip::AbsentVoipEngine(), log.Sink());
    // The root is given as PEM and trusted here, so the chains below need to contain just the
    // leaf.
    m.SetTrustedRoots(Pem(*root));
    struct Case {
        const char* what;
        std::vector<std::string> chain;
        const char* host;
        bool ok;
    } cases[] = {
        {"good", {Der(*leaf)}, "sip.example", true},
        {"other host", {Der(*leaf)}, "other.example", false},
        {"expired", {Der(*expired)}, "sip.example", false},
        {"untrusted", {Der(*stranger)}, "sip.example", false},
        {"no chain", {}, "sip.example", false},
        {"garbage", {"not a certificate"}, "sip.example", false},
        {"no host", {Der(*leaf)}, "", false},
    };
    // Of the whole table one case passes. A missing chain, unreadable data and an empty host name
    // must all count as refused, even when the rest, like the leaf in "no host", is in order.
    for (const auto& c : cases)
        EXPECT_EQ(m.VerifyCertificate(TestCertificate(c.chain, c.host), nullptr), c.ok) << c.what;
}

}  // namespace
}  // namespace orvi::softphone
