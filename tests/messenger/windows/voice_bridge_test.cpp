// The messenger's end of the softphone link without a display: the records on the real
// window link both ways, the copy-data rules, the voice packets and the handling of the
// softphone's records by kind.
#include "messenger/windows/voice_bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "messenger/core/app/orvi_app_core.h"
#include "messenger/core/persist/image_cache.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Lists a packet's fields as texts in field order, so one comparison checks both their number and
// their content.
std::vector<std::string> Texts(const CNvPacket& p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.GetFieldCount(); ++i) out.push_back(p.GetString(i));
    return out;
}

// Makes a record in the softphone's direction with the kind in sVal0, the sub-kind in sVal1 and
// the number in sVal2. Fields that are not set here are left as MakeVoiceRecord made them.
VOICE_LINK_DATA SoftphoneRecord(const char* kind, const char* sub = "", const char* number = "") {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, kind);
    SetVoiceField(r.sVal1, sub);
    SetVoiceField(r.sVal2, number);
    return r;
}

// A window of this process: the messenger's main window or the fake softphone.
class Window : public MessageTarget {
public:
    // Detached here, while link and copies still exist, so that no message is delivered to a
    // window whose members are already gone.
    ~Window() override { DetachHandle(); }
    // With a link set, the window plays the messenger and hands the copy data on. Without one it
    // plays the softphone and stores the raw bytes. They must be copied at once, because the
    // sender's buffer is only valid while WM_COPYDATA is being handled.
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COPYDATA) {
            auto* cds = reinterpret_cast<PCOPYDATASTRUCT>(lParam);
            if (link) link->OnCopyData(cds);
            else if (cds->cbData) copies.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
        } else if (message == WM_VOICE_RECORD) {
            // Only counts the announcement and does not take the record from the link, so a test
            // can still look at what was queued.
            ++voiceMessages;
        }
        (void)wParam;
        return 0;
    }
    // Not owned; null makes this window the fake softphone.
    CVoiceLinkEnd* link = nullptr;
    std::vector<std::string> copies;
    int voiceMessages = 0;
};

class VoiceBridgeTest : public ::testing::Test {
protected:
    // The dispatcher has to be in place before windows exchange messages. The link's owner is
    // main's handle, so a record taken by the link is announced back to main as WM_VOICE_RECORD.
    void SetUp() override {
        ui = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(ui);
        link.SetOwner(main.GetTargetHandle());
        main.link = &link;
    }
    // The queue is shut down before it is taken out as the UI dispatcher, so nothing is left to
    // run against a fixture that is being destroyed.
    void TearDown() override {
        ui->Shutdown();
        SetUiDispatcher(nullptr);
    }
    // Sends from another thread while the UI thread pumps, as the other program would.
    bool SendFromPeer(const std::string& cls, const std::string& title, const VOICE_LINK_DATA& r) {
        // Capturing by reference works because OnWorker joins the thread before it returns.
        return OnWorker([&] { return SendVoiceLinkRecord(cls, title, r); });
    }
    // Runs a send on a second thread while this one pumps the queue. Sending from the UI thread
    // itself would wait for a window that only this thread can serve.
    bool OnWorker(const std::function<bool()>& send) {
        bool sent = false;
        std::atomic<bool> done{false};
        std::thread peer([&] {
            // A plain bool is enough: it is written before the atomic flag and read only after the
            // join.
            sent = send();
            done = true;
        });
        // The pump stops when the send is done or after ten seconds; the join then still waits for
        // the send to return.
        ui->RunUntil([&] { return done.load(); }, 10000);
        peer.join();
        return sent;
    }
    // Declared first, so the temporary home is set up before the other members and outlives them.
    test::TempHome home;
    std::shared_ptr<QueueDispatcher> ui;
    Window main;
    CVoiceLinkEnd link;
};

// Answers with a fixed identity and records what the record handling asks for, so each test can
// check both the steps taken and the steps left out. For records sent on to the server only the
// kind in sVal0 is kept.
class Handler : public IVoiceRecordHandler {
public:
    std::string UserSeqText() const override { return "4711"; }
    std::string SignInToken() const override { return "tok-9"; }
    std::string Extension() const override { return "2301"; }
    void SendToSoftphone(const VOICE_LINK_DATA& r) override { toSoftphone.push_back(r); }
    void ReloadContacts() override { ++reloads; }
    void ForwardToServer(const VOICE_LINK_DATA& r) override { toServer.push_back(GetVoiceField(r.sVal0)); }
    void CloseRingPopupFrom(const std::string& number) override { closed.push_back(number); }
    std::vector<VOICE_LINK_DATA> toSoftphone;
    std::vector<std::string> toServer, closed;
    int reloads = 0;
};

// Both ends are registered under the real class names and titles, so the lookup of the other
// program's window is tested along with the bytes. The first half sends to main, the second half
// to the fake softphone.
TEST_F(VoiceBridgeTest, RecordsCrossTheRealLinkBothWaysByteForByte) {
    WindowLinkEndpoint messenger, softphone;
    Window fakeSoftphone;
    ASSERT_TRUE(messenger.Register(kMessengerWindowClass, kMessengerWindowTitle, main.GetTargetHandle()));
    ASSERT_TRUE(softphone.Register(kSoftphoneWindowClass, kSoftphoneWindowTitle, fakeSoftphone.GetTargetHandle()));

    // Softphone to messenger: queued, announced, the window's record a copy.
    VOICE_LINK_DATA in = SoftphoneRecord("A", "", "01012345678");
    SetVoiceField(in.name, "홍길동");
    SetVoiceField(in.phonenum, "0299998888");
    ASSERT_TRUE(SendFromPeer(kMessengerWindowClass, kMessengerWindowTitle, in));
    // The send returns once the copy data is taken. The announcement is a separate message and
    // needs further pumping.
    ui->RunUntil([&] { return main.voiceMessages == 1; }, 5000);
    EXPECT_EQ(main.voiceMessages, 1);
    // Comparing whole byte images also covers the fields the test never set.
    EXPECT_EQ(VoiceRecordToBytes(link.Record()), VoiceRecordToBytes(in));

    // Messenger to softphone, from a worker (the UI thread pumps the fake's endpoint).
    VOICE_LINK_DATA out = MakeVoiceRecord(kVoiceLinkFromMessenger, "R");
    SetVoiceField(out.sVal4, "/tmp/orvi_profile/12_a.jpg");
    SetVoiceField(out.phonenum, "2301");
    EXPECT_TRUE(OnWorker([&] { return SendVoiceCopyData(out); }));
    ASSERT_EQ(fakeSoftphone.copies.size(), 1u);
    const std::string& bytes = fakeSoftphone.copies[0];
    // Checked first, since the substr calls below rely on the full length.
    ASSERT_EQ(bytes.size(), kVoiceLinkRecordSize);
    std::int32_t nMenu = 0;
    // The record opens with nMenu as a four-byte integer, and the kind follows directly at offset
    // 4.
    std::memcpy(&nMenu, bytes.data(), 4);
    EXPECT_EQ(nMenu, 1);
    EXPECT_EQ(bytes.substr(4, 2), std::string("R\0", 2));
    // The own number starts at byte 1448 with two bytes to a character, low byte first: "2301" is
    // eight bytes and its terminator two more. The length 10 is spelled out because the text
    // contains zero bytes and would otherwise end at the first one.
    EXPECT_EQ(bytes.substr(1448, 10), std::string("2\0003\0000\0001\0\0\0", 10));
    EXPECT_EQ(bytes, VoiceRecordToBytes(out));

    // No softphone window: nothing is sent, and the send says so.
    softphone.Unregister();
    EXPECT_FALSE(OnWorker([&] { return SendVoiceCopyData(out); }));
}

// Each rejected case differs from an acceptable record in one respect: its size, its dwData or its
// direction. The record already held must survive every rejection, and nothing may be queued.
TEST_F(VoiceBridgeTest, OnlyFullSoftphoneRecordsWithDwData1AreTaken) {
    VOICE_LINK_DATA held = SoftphoneRecord("H", "1", "2301");
    // A known record of another kind, so that an overwrite by a rejected "C" record would show.
    link.SetRecord(held);
    const std::string good = VoiceRecordToBytes(SoftphoneRecord("C", "", "1234"));
    const std::string fromMessenger = VoiceRecordToBytes(MakeVoiceRecord(kVoiceLinkFromMessenger, "C"));
    struct Case {
        const char* what;
        std::uintptr_t dwData;
        std::string bytes;
    } cases[] = {
        {"100 bytes", 1, good.substr(0, 100)},
        {"one byte more", 1, good + std::string(1, '\0')},
        {"another dwData", 2, good},
        {"nMenu 1", 1, fromMessenger},
        {"no data", 1, ""},
    };
    for (const Case& c : cases) {
        COPYDATASTRUCT cds;
        cds.dwData = c.dwData;
        cds.cbData = static_cast<std::uint32_t>(c.bytes.size());
        // The empty case passes a null pointer with size 0, so the size has to be checked before
        // the data is read.
        cds.lpData = c.bytes.empty() ? nullptr : c.bytes.data();
        EXPECT_FALSE(link.OnCopyData(&cds)) << c.what;
        EXPECT_EQ(link.Pending(), 0u) << c.what;
        EXPECT_EQ(VoiceRecordToBytes(link.Record()), VoiceRecordToBytes(held)) << c.what;
    }
    // A null structure is refused as well instead of being read.
    EXPECT_FALSE(link.OnCopyData(nullptr));

    // The same bytes as in the rejected cases, now with the right size and dwData; this shows that
    // those cases failed for the reason they name.
    COPYDATASTRUCT cds{1, static_cast<std::uint32_t>(good.size()), good.data()};
    EXPECT_TRUE(link.OnCopyData(&cds));
    EXPECT_EQ(link.Pending(), 1u);
}

// Both records arrive before the first announcement is handled. If the link kept only the latest
// one, the "A" record would be lost and "C" handled twice.
TEST_F(VoiceBridgeTest, RecordsInQuickSuccessionAreEachHandledInOrder) {
    const std::string a = VoiceRecordToBytes(SoftphoneRecord("A", "", "1111"));
    const std::string c = VoiceRecordToBytes(SoftphoneRecord("C", "", "2222"));
    // 1508 is the full record size in bytes. The structures only point into a and c, which
    // therefore stay alive through both calls.
    COPYDATASTRUCT ca{1, 1508, a.data()}, cc{1, 1508, c.data()};
    ASSERT_TRUE(link.OnCopyData(&ca));
    ASSERT_TRUE(link.OnCopyData(&cc));
    Handler h;
    // Each call takes one record off the front of the queue. The third finds it empty, returns
    // false and must not handle the last record again.
    EXPECT_TRUE(link.OnVoiceRecordMessage(h));
    EXPECT_TRUE(link.OnVoiceRecordMessage(h));
    EXPECT_FALSE(link.OnVoiceRecordMessage(h));
    EXPECT_EQ(h.toServer, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(h.closed, (std::vector<std::string>{"1111", "2222"}));
}

// The answer is the softphone's own record sent back: the direction is turned round and sVal1 to
// sVal3 are overwritten with the user, the token and the extension. "x" and "y" are there to be
// replaced, while sVal4 and the name must come through unchanged.
TEST(VoiceRecordHandling, StartIsAnsweredWithTheIdentityAndKeepsTheOtherFields) {
    VOICE_LINK_DATA r = SoftphoneRecord("S", "x", "y");
    SetVoiceField(r.sVal4, "kept");
    SetVoiceField(r.name, "이름");
    Handler h;
    OnVoiceRecord(r, h);
    ASSERT_EQ(h.toSoftphone.size(), 1u);
    const VOICE_LINK_DATA& a = h.toSoftphone[0];
    EXPECT_EQ(a.nMenu, kVoiceLinkFromMessenger);
    EXPECT_EQ(GetVoiceField(a.sVal0), "S");
    EXPECT_EQ(GetVoiceField(a.sVal1), "4711");
    EXPECT_EQ(GetVoiceField(a.sVal2), "tok-9");
    EXPECT_EQ(GetVoiceField(a.sVal3), "2301");
    EXPECT_EQ(GetVoiceField(a.sVal4), "kept");
    EXPECT_EQ(GetVoiceField(a.name), "이름");
    // A start record ends with the answer: it is not passed to the server and closes no pop-up.
    EXPECT_TRUE(h.toServer.empty());
    EXPECT_TRUE(h.closed.empty());
}

// The kind "V" only reloads the contacts. The seven other kinds are forwarded one by one, each
// also closing the pop-up of the number in sVal2, so "5551" is closed seven times.
TEST(VoiceRecordHandling, ContactsChangeReloadsAndOtherKindsGoToTheServerClosingThatCallersPopup) {
    Handler h;
    VOICE_LINK_DATA v = SoftphoneRecord("V");
    OnVoiceRecord(v, h);
    EXPECT_EQ(h.reloads, 1);
    EXPECT_TRUE(h.toServer.empty());
    for (const char* kind : {"A", "C", "H", "T", "M", "P", "Q"}) {
        VOICE_LINK_DATA r = SoftphoneRecord(kind, "0", "5551");
        OnVoiceRecord(r, h);
    }
    EXPECT_EQ(h.toServer, (std::vector<std::string>{"A", "C", "H", "T", "M", "P", "Q"}));
    EXPECT_EQ(h.closed, std::vector<std::string>(7, "5551"));
    EXPECT_TRUE(h.toSoftphone.empty());
    // Still 1 from the "V" record, so none of the seven kinds reloads the contacts.
    EXPECT_EQ(h.reloads, 1);
}

// For the kind "M" a number of up to five characters turns the sub-kind into "I", replacing even
// one that was sent: "12345" with "O" gives "I", "123456" keeps "O". An empty number counts as
// short. Kinds "A" and "T" keep their sub-kind whatever the length.
TEST(VoiceEventPacket, FiveTextsWithTheInsideCallRuleForShortDials) {
    struct Case {
        const char* kind;
        const char* sub;
        const char* number;
        const char* wantSub;
    } cases[] = {
        {"M", "", "2301", "I"},          // four digits: an inside call
        {"M", "", "0101234567", ""},     // ten digits: sub-kind as sent (empty)
        {"M", "O", "12345", "I"},        // five characters
        {"M", "O", "123456", "O"},       // six characters
        {"M", "2", "", "I"},             // no number at all
        {"A", "", "2301", ""},           // other kinds keep theirs
        {"T", "1", "12", "1"},
    };
    for (const Case& c : cases) {
        VOICE_LINK_DATA r = SoftphoneRecord(c.kind, c.sub, c.number);
        // The extension is passed in separately and becomes the fourth text; it does not come from
        // the record.
        auto p = BuildVoiceEventPacket(r, "2999");
        EXPECT_EQ(p->Command(), CMD_VOICE);
        EXPECT_EQ(p->SubCode(), SUB_VOICE_LINK);
        EXPECT_EQ(Texts(*p), (std::vector<std::string>{c.kind, c.wantSub, c.number, "2999", ""}))
            << c.kind << " " << c.number;
    }
    // The fifth text is sVal4, which the rows above leave empty.
    VOICE_LINK_DATA t = SoftphoneRecord("T", "1", "2301");
    SetVoiceField(t.sVal4, "01099990000");
    EXPECT_EQ(Texts(*BuildVoiceEventPacket(t, "")), (std::vector<std::string>{"T", "1", "2301", "", "01099990000"}));
}

TEST(VoiceEventPacket, NumberNoticeAndTheOwnExtensionFromThePhoneRecord) {
    // The notice has the same five-text layout with the fixed kind "F"; the integer is written as
    // text in second place, so 0 becomes "0" and not an empty text.
    EXPECT_EQ(Texts(*BuildVoiceNumberNotice(1, "01055554444", "2301")),
              (std::vector<std::string>{"F", "1", "01055554444", "2301", ""}));
    EXPECT_EQ(Texts(*BuildVoiceNumberNotice(0, "", "")), (std::vector<std::string>{"F", "0", "", "", ""}));
    // An untouched phone record has no extension. Once filled, the first text is used and the
    // mobile number in the second is ignored.
    _ST_PHONE_INFO phone;
    EXPECT_EQ(OwnExtension(phone), "");
    phone.texts[0] = "2301";
    phone.texts[1] = "01012345678";
    EXPECT_EQ(OwnExtension(phone), "2301");
}

// ---- the server's call events ----

struct Event {
    std::string kind = "R", sub, line = "7001", caller;
    int callerSeq = 12, otherSeq = 0;
    std::string phone = "7001", dial;
};

std::unique_ptr<CNvPacket> EventPacket(const Event& e, bool seqAsText = false) {
    auto p = std::make_unique<CNvPacket>(CMD_VOICE, SUB_VOICE_EVENT);
    p->AddString(e.kind);
    p->AddString(e.sub);
    p->AddString(e.line);
    p->AddString(e.caller);
    if (seqAsText) p->AddString(std::to_string(e.callerSeq));
    else p->AddInt(e.callerSeq);
    p->AddInt(e.otherSeq);
    p->AddString(e.phone);
    p->AddString(e.dial);
    // Closes the packet after the last field, before it is read.
    p->Finish();
    return p;
}

// Parts 0..10 of a user record: name 1, photo 2, grade 3, department 10.
std::string CallerLine(const std::string& name, const std::string& photo) {
    return "x\b" + name + "\b" + photo + "\b과장\b4\b5\b6\b7\b8\b9\b영업부";
}

// Each row builds an event, relays it and checks three decisions: whether the record is sent at
// once, whether the pop-ups change, and which picture path the record carries.
TEST(VoiceEventRelay, RecordAndStepsByKindAndCaller) {
    VoiceEventContext ctx;
    ctx.ownSeq = 50;
    ctx.ownExtension = "2301";
    ctx.callAlertMode = "A";
    // Two numbers have a contact picture, but only the first one's file counts as cached below.
    // This separates a missing contact picture from one that is known but not yet on disk.
    ctx.contactPhoto = [](const std::string& number) {
        return number == "0212345678" ? "/c/known.png" : number == "0299990000" ? "/c/gone.png" : "";
    };
    // True for a single path, the contact picture filed under sequence -1. The rows with a caller
    // record still expect their picture path although this says false for it, so the file check
    // matters only for contact pictures.
    ctx.fileExists = [](const std::string& path) { return path == ProfilePhotoCachePath(-1, "/c/known.png"); };

    struct Case {
        const char* what;
        Event e;
        std::string mode;
        bool sendNow, popups;
        std::string picture, phonenum;
        bool seqAsText = false;
        int wantSeq = 12;
    };
    Event ring;
    ring.caller = CallerLine("김철수", "/p/kim.png");
    // The events below are copies of the ring with a few fields changed, so a differing result
    // points at those fields. This one rings from the user's own extension, which must not raise a
    // pop-up.
    Event own = ring;
    own.phone = "2301";
    // The caller is the signed-in user, 50, so the picture has to be looked up for the other
    // party, 77.
    Event mine = ring;
    mine.callerSeq = 50;
    mine.otherSeq = 77;
    Event dial = ring;
    dial.kind = "D";
    dial.dial = "0101112222";
    // No sequence and no caller record: the only way to a picture is the contact lookup by phone
    // number.
    Event contact = ring;
    contact.callerSeq = -1;
    contact.caller.clear();
    contact.phone = "0212345678";
    Event gone = contact;
    gone.phone = "0299990000";
    // Forty digits are more than the number field holds; the record keeps the first 29 and the
    // terminator.
    Event longNo = ring;
    longNo.kind = "A";
    longNo.phone = std::string(40, '9');
    // Rings wait before they are sent, while the dial and "A" events go out at once. Pop-ups are
    // held back in mode "N" and for the own extension; the record itself is filled the same way in
    // those rows.
    Case cases[] = {
        {"ring", ring, "A", false, true, ProfilePhotoCachePath(12, "/p/kim.png"), "7001"},
        {"ring in mode N", ring, "N", false, false, ProfilePhotoCachePath(12, "/p/kim.png"), "7001"},
        {"ring from the own extension", own, "A", false, false, ProfilePhotoCachePath(12, "/p/kim.png"), "2301"},
        {"own call: the other party's picture", mine, "A", false, true, ProfilePhotoCachePath(77, "/p/kim.png"),
         "7001", false, 50},
        {"dial page number from field 7", dial, "A", true, true, ProfilePhotoCachePath(12, "/p/kim.png"),
         "0101112222"},
        {"contact picture that is cached", contact, "A", false, true, ProfilePhotoCachePath(-1, "/c/known.png"),
         "0212345678", false, -1},
        {"contact picture not cached", gone, "A", false, true, "", "0299990000", false, -1},
        {"40-character number", longNo, "A", true, true, ProfilePhotoCachePath(12, "/p/kim.png"),
         std::string(29, '9')},
        {"sequence sent as text counts as -1", gone, "A", false, true, "", "0299990000", true, -1},
    };
    for (const Case& c : cases) {
        // The context is shared by all rows, so the mode is set anew each time. The last row
        // leaves it at "A" for the checks after the loop.
        ctx.callAlertMode = c.mode;
        // The packet is a temporary that is gone after this statement, so the relay has to hold
        // its own copies of the texts.
        const VoiceEventRelay r = BuildVoiceEventRelay(*EventPacket(c.e, c.seqAsText), ctx);
        EXPECT_EQ(r.sendNow, c.sendNow) << c.what;
        EXPECT_EQ(r.updatePopups, c.popups) << c.what;
        EXPECT_EQ(r.callerSeq, c.wantSeq) << c.what;
        EXPECT_EQ(GetVoiceField(r.record.sVal4), c.picture) << c.what;
        EXPECT_EQ(GetVoiceField(r.record.phonenum), c.phonenum) << c.what;
        EXPECT_EQ(r.record.nMenu, kVoiceLinkFromMessenger) << c.what;
        EXPECT_EQ(GetVoiceField(r.record.sVal0), c.e.kind) << c.what;
        EXPECT_EQ(GetVoiceField(r.record.sVal2), c.e.line) << c.what;
        EXPECT_EQ(GetVoiceField(r.record.sVal3), "2301") << c.what;
    }
    const VoiceEventRelay r = BuildVoiceEventRelay(*EventPacket(ring), ctx);
    EXPECT_EQ(GetVoiceField(r.record.name), "김철수");
    EXPECT_EQ(GetVoiceField(r.record.position), "과장");
    EXPECT_EQ(GetVoiceField(r.record.dept), "영업부");
    // The relay also hands back the photo text as the server sent it, next to the local cache path
    // placed in the record.
    EXPECT_EQ(r.photoText, "/p/kim.png");
    EXPECT_EQ(r.line, "7001");
    // A short caller record leaves the missing parts empty.
    Event shortRec = ring;
    shortRec.caller = "x\b이영희";
    // The record "x\b이영희" ends after part 1. Without a photo part there is no path to build, so
    // the picture stays empty too.
    const VoiceEventRelay s = BuildVoiceEventRelay(*EventPacket(shortRec), ctx);
    EXPECT_EQ(GetVoiceField(s.record.name), "이영희");
    EXPECT_EQ(GetVoiceField(s.record.dept), "");
    EXPECT_EQ(GetVoiceField(s.record.sVal4), "");
}

// The fifth field counts only when it was sent as an integer: 42 becomes the text "42", while the
// text "42" reads as -1 and becomes "-1".
TEST(VoiceEventRelay, DialRequestTakesTextsZeroToThreeAndTheNumberAsDecimal) {
    for (bool asInt : {true, false}) {
        CNvPacket p(CMD_VOICE, SUB_VOICE_DIAL);
        for (const char* t : {"D", "2", "01012345678", "2301"}) p.AddString(t);
        if (asInt) p.AddInt(42);
        else p.AddString("42");
        p.Finish();
        const VOICE_LINK_DATA r = BuildDialRequestRecord(p);
        EXPECT_EQ(r.nMenu, kVoiceLinkFromMessenger);
        EXPECT_EQ(GetVoiceField(r.sVal0), "D");
        EXPECT_EQ(GetVoiceField(r.sVal1), "2");
        EXPECT_EQ(GetVoiceField(r.sVal2), "01012345678");
        EXPECT_EQ(GetVoiceField(r.sVal3), "2301");
        EXPECT_EQ(GetVoiceField(r.sVal4), asInt ? "42" : "-1");
        EXPECT_EQ(GetVoiceField(r.phonenum), "");
    }
}

// Keeps the pop-ups as plain entries, oldest first, so the stacking rules can be checked without
// windows. An index is a position in this list and changes with CloseAt and MoveToBack; it is not
// checked, so it must lie between 0 and Count() - 1.
class FakeStack : public IRingPopupStack {
public:
    struct Entry {
        std::string key, number;
        bool live = true, missed = false, raised = false;
        int slot = -1, shown = 0;
    };
    int Count() const override { return static_cast<int>(items.size()); }
    bool LiveAt(int i) const override { return items[i].live; }
    std::string KeyAt(int i) const override { return items[i].key; }
    bool IsCallFromAt(int i, const std::string& n) const override { return items[i].number == n; }
    // The entries behind move down by one, so a caller looping upwards must not step past the one
    // that takes this place.
    void CloseAt(int i) override { items.erase(items.begin() + i); }
    void PlaceAt(int i, int slot, bool raised) override {
        items[i].slot = slot;
        items[i].raised = raised;
    }
    void MoveToBack(int i) override {
        // Copied before the erase, which would otherwise leave nothing to append.
        Entry e = items[i];
        items.erase(items.begin() + i);
        items.push_back(e);
    }
    // A new entry is live, has no number and no slot (-1) until ShowIncomingAt and PlaceAt fill
    // them in.
    void Add(const std::string& key) override { items.push_back(Entry{key}); }
    void ShowIncomingAt(int i, VOICE_LINK_DATA& r, int, const std::string&) override {
        // The line from sVal2 is kept as the number, and IsCallFromAt compares with it. That is
        // how a later "X" or "E" event finds the pop-up of its line.
        items[i].number = GetVoiceField(r.sVal2);
        items[i].missed = false;
        ++items[i].shown;
    }
    void ShowMissedAt(int i, const std::string&) override { items[i].missed = true; }
    void KeepFocus() override { ++focus; }
    void PlayRing() override { ++rings; }
    std::vector<std::string> Keys() const {
        std::vector<std::string> k;
        for (const Entry& e : items) k.push_back(e.key);
        return k;
    }
    std::vector<Entry> items;
    int focus = 0, rings = 0;
};

// Sends one event through UpdateRingPopups. The line is given twice, in the record and as an
// argument, as the two are separate inputs; phonenum matters when there is no sequence to make a
// key from.
void Update(FakeStack& s, const char* kind, int seq, const char* line, const char* phonenum = "") {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, kind);
    SetVoiceField(r.sVal2, line);
    SetVoiceField(r.phonenum, phonenum);
    UpdateRingPopups(s, r, seq, line, "");
}

// A caller with a sequence is keyed "S" plus that number, so a second ring from 12 finds the
// existing entry. It is moved behind the others and shown again instead of adding a fourth.
TEST(RingPopups, TwoCallersStackWithTheOlderRaisedAndARepeatedCallerMovesToTheBack) {
    FakeStack s;
    Update(s, "R", 12, "7001");
    Update(s, "R", 13, "7002");
    EXPECT_EQ(s.Keys(), (std::vector<std::string>{"S12", "S13"}));
    // Adding 13 moves the pop-up of 12 out of the way: it is raised and gets slot 0.
    EXPECT_TRUE(s.items[0].raised);
    EXPECT_EQ(s.items[0].slot, 0);  // the slots of the pop-ups before the new one
    EXPECT_EQ(s.rings, 2);
    EXPECT_EQ(s.focus, 2);
    // No sequence: keyed by the number.
    Update(s, "R", -1, "7003", "0212345678");
    EXPECT_EQ(s.Keys().back(), "0212345678");
    Update(s, "R", 12, "7001");
    EXPECT_EQ(s.Keys(), (std::vector<std::string>{"S13", "0212345678", "S12"}));
    // Shown twice, once for each ring, on one and the same entry.
    EXPECT_EQ(s.items.back().shown, 2);
}

// "X" and "E" carry sequence 0 here, so the pop-up can only be found by its line. "X" marks it as
// missed and keeps it, "E" removes it, and both lay out the remaining ones again.
TEST(RingPopups, ConnectedClosesAndMissedMarksTheLinesPopupThenAllRestack) {
    FakeStack s;
    Update(s, "R", 12, "7001");
    Update(s, "R", 13, "7002");
    Update(s, "R", 14, "7003");
    s.items[0].live = false;  // closed by the user meanwhile
    Update(s, "X", 0, "7002");
    EXPECT_TRUE(s.items[1].missed);
    EXPECT_FALSE(s.items[2].missed);
    for (int i = 0; i < 3; ++i) {
        // After restacking, the newest entry has slot 0 and the oldest the highest: with three
        // entries they are 2, 1 and 0. The dead one still takes up a slot.
        EXPECT_EQ(s.items[i].slot, 2 - i) << i;
        EXPECT_FALSE(s.items[i].raised) << i;
    }
    Update(s, "E", 0, "7003");
    EXPECT_EQ(s.Keys(), (std::vector<std::string>{"S12", "S13"}));
    // With the entry of 14 gone, 13 is the newest and drops to slot 0.
    EXPECT_EQ(s.items[1].slot, 0);
    // A dead entry never matches; other kinds leave the stack alone.
    Update(s, "E", 0, "7001");
    EXPECT_EQ(s.Count(), 2);
    Update(s, "A", 13, "7002");
    Update(s, "C", 13, "7002");
    EXPECT_EQ(s.Count(), 2);
    // Three rings from the three "R" events; none of the later kinds plays a sound.
    EXPECT_EQ(s.rings, 3);
}

}  // namespace
}  // namespace orvi
