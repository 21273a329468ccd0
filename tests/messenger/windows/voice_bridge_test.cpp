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
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

std::vector<std::string> Texts(const CNvPacket& p) {
    std::vector<std::string> out;
    for (int i = 0; i < p.GetFieldCount(); ++i) out.push_back(p.GetString(i));
    return out;
}

VOICE_LINK_DATA SoftphoneRecord(const char* kind, const char* sub = "", const char* number = "") {
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromSoftphone, kind);
    SetVoiceField(r.sVal1, sub);
    SetVoiceField(r.sVal2, number);
    return r;
}

// A window of this process: the messenger's main window or the fake softphone.
class Window : public MessageTarget {
public:
    ~Window() override { DetachHandle(); }
    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COPYDATA) {
            auto* cds = reinterpret_cast<PCOPYDATASTRUCT>(lParam);
            if (link) link->OnCopyData(cds);
            else if (cds->cbData) copies.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
        } else if (message == WM_VOICE_RECORD) {
            ++voiceMessages;
        }
        (void)wParam;
        return 0;
    }
    CVoiceLinkEnd* link = nullptr;
    std::vector<std::string> copies;
    int voiceMessages = 0;
};

class VoiceBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(ui);
        link.SetOwner(main.GetTargetHandle());
        main.link = &link;
    }
    void TearDown() override {
        ui->Shutdown();
        SetUiDispatcher(nullptr);
    }
    // Sends from another thread while the UI thread pumps, as the other program would.
    bool SendFromPeer(const std::string& cls, const std::string& title, const VOICE_LINK_DATA& r) {
        return OnWorker([&] { return SendVoiceLinkRecord(cls, title, r); });
    }
    bool OnWorker(const std::function<bool()>& send) {
        bool sent = false;
        std::atomic<bool> done{false};
        std::thread peer([&] {
            sent = send();
            done = true;
        });
        ui->RunUntil([&] { return done.load(); }, 10000);
        peer.join();
        return sent;
    }
    test::TempHome home;
    std::shared_ptr<QueueDispatcher> ui;
    Window main;
    CVoiceLinkEnd link;
};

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
    ui->RunUntil([&] { return main.voiceMessages == 1; }, 5000);
    EXPECT_EQ(main.voiceMessages, 1);
    EXPECT_EQ(VoiceRecordToBytes(link.Record()), VoiceRecordToBytes(in));

    // Messenger to softphone, from a worker (the UI thread pumps the fake's endpoint).
    VOICE_LINK_DATA out = MakeVoiceRecord(kVoiceLinkFromMessenger, "R");
    SetVoiceField(out.sVal4, "/tmp/orvi_profile/12_a.jpg");
    SetVoiceField(out.phonenum, "2301");
    EXPECT_TRUE(OnWorker([&] { return SendVoiceCopyData(out); }));
    ASSERT_EQ(fakeSoftphone.copies.size(), 1u);
    const std::string& bytes = fakeSoftphone.copies[0];
    ASSERT_EQ(bytes.size(), kVoiceLinkRecordSize);
    std::int32_t nMenu = 0;
    std::memcpy(&nMenu, bytes.data(), 4);
    EXPECT_EQ(nMenu, 1);
    EXPECT_EQ(bytes.substr(4, 2), std::string("R\0", 2));
    EXPECT_EQ(bytes.substr(1448, 10), std::string("2\0003\0000\0001\0\0\0", 10));
    EXPECT_EQ(bytes, VoiceRecordToBytes(out));

    // No softphone window: nothing is sent, and the send says so.
    softphone.Unregister();
    EXPECT_FALSE(OnWorker([&] { return SendVoiceCopyData(out); }));
}

TEST_F(VoiceBridgeTest, OnlyFullSoftphoneRecordsWithDwData1AreTaken) {
    VOICE_LINK_DATA held = SoftphoneRecord("H", "1", "2301");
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
        cds.lpData = c.bytes.empty() ? nullptr : c.bytes.data();
        EXPECT_FALSE(link.OnCopyData(&cds)) << c.what;
        EXPECT_EQ(link.Pending(), 0u) << c.what;
        EXPECT_EQ(VoiceRecordToBytes(link.Record()), VoiceRecordToBytes(held)) << c.what;
    }
    EXPECT_FALSE(link.OnCopyData(nullptr));

    COPYDATASTRUCT cds{1, static_cast<std::uint32_t>(good.size()), good.data()};
    EXPECT_TRUE(link.OnCopyData(&cds));
    EXPECT_EQ(link.Pending(), 1u);
}

TEST_F(VoiceBridgeTest, RecordsInQuickSuccessionAreEachHandledInOrder) {
    const std::string a = VoiceRecordToBytes(SoftphoneRecord("A", "", "1111"));
    const std::string c = VoiceRecordToBytes(SoftphoneRecord("C", "", "2222"));
    COPYDATASTRUCT ca{1, 1508, a.data()}, cc{1, 1508, c.data()};
    ASSERT_TRUE(link.OnCopyData(&ca));
    ASSERT_TRUE(link.OnCopyData(&cc));
    Handler h;
    EXPECT_TRUE(link.OnVoiceRecordMessage(h));
    EXPECT_TRUE(link.OnVoiceRecordMessage(h));
    EXPECT_FALSE(link.OnVoiceRecordMessage(h));
    EXPECT_EQ(h.toServer, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(h.closed, (std::vector<std::string>{"1111", "2222"}));
}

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
    EXPECT_TRUE(h.toServer.empty());
    EXPECT_TRUE(h.closed.empty());
}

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
    EXPECT_EQ(h.reloads, 1);
}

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
        auto p = BuildVoiceEventPacket(r, "2999");
        EXPECT_EQ(p->Command(), CMD_VOICE);
        EXPECT_EQ(p->SubCode(), SUB_VOICE_LINK);
        EXPECT_EQ(Texts(*p), (std::vector<std::string>{c.kind, c.wantSub, c.number, "2999", ""}))
            << c.kind << " " << c.number;
    }
    VOICE_LINK_DATA t = SoftphoneRecord("T", "1", "2301");
    SetVoiceField(t.sVal4, "01099990000");
    EXPECT_EQ(Texts(*BuildVoiceEventPacket(t, "")), (std::vector<std::string>{"T", "1", "2301", "", "01099990000"}));
}

TEST(VoiceEventPacket, NumberNoticeAndTheOwnExtensionFromThePhoneRecord) {
    EXPECT_EQ(Texts(*BuildVoiceNumberNotice(1, "01055554444", "2301")),
              (std::vector<std::string>{"F", "1", "01055554444", "2301", ""}));
    EXPECT_EQ(Texts(*BuildVoiceNumberNotice(0, "", "")), (std::vector<std::string>{"F", "0", "", "", ""}));
    _ST_PHONE_INFO phone;
    EXPECT_EQ(OwnExtension(phone), "");
    phone.texts[0] = "2301";
    phone.texts[1] = "01012345678";
    EXPECT_EQ(OwnExtension(phone), "2301");
}

}  // namespace
}  // namespace orvi
