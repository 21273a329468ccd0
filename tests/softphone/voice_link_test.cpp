// The link record: its bytes, its fields, and its way through the window link between
// two processes.

#include "shared/voice_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/paths.h"
#include "platform/text.h"
#include "softphone/core/call_controller.h"
#include "softphone/core/messenger_link.h"
#include "softphone/core/voice_app.h"
#include "tests/softphone/child_process.h"
#include "tests/support/test_support.h"

namespace orvi {
namespace {

// Two lowercase digits per byte, high half first, so 0x4F gives "4f". The loop variable is
// unsigned because a negative char would index before the digit table. The text has no spaces or
// line breaks, so a whole record fits into one command line for the fake messenger.
std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (unsigned char c : bytes) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

// Low byte first: the bytes 4D D6 give 0xD64D. The casts keep bytes from 0x80 up from being
// sign-extended into the other half. The caller must make sure that off + 1 is still inside the
// string.
std::uint16_t U16At(const std::string& b, std::size_t off) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[off]) | (static_cast<unsigned char>(b[off + 1]) << 8));
}

TEST(VoiceLinkRecord, EveryFieldSitsAtItsOffsetWithItsWidthLittleEndian) {
    // A field's width is counted in UTF-16 units, its offset in bytes. The accessor is a plain
    // function pointer, which works because the lambdas in the table capture nothing.
    struct Field {
        const char* name;
        std::size_t offset;
        std::size_t units;
        char16_t* (*at)(VOICE_LINK_DATA&);
    };
    // Each offset is the previous one plus two bytes per unit: sVal0 starts at 4 and 4 + 30 * 2 =
    // 64, and sVal4 gives 244 + 512 * 2 = 1268. These are the bytes another process reads, so a
    // change here breaks the exchange with a peer that keeps the old layout.
    const Field fields[] = {
        {"sVal0", 4, 30, [](VOICE_LINK_DATA& r) { return r.sVal0; }},
        {"sVal1", 64, 30, [](VOICE_LINK_DATA& r) { return r.sVal1; }},
        {"sVal2", 124, 30, [](VOICE_LINK_DATA& r) { return r.sVal2; }},
        {"sVal3", 184, 30, [](VOICE_LINK_DATA& r) { return r.sVal3; }},
        {"sVal4", 244, 512, [](VOICE_LINK_DATA& r) { return r.sVal4; }},
        {"name", 1268, 30, [](VOICE_LINK_DATA& r) { return r.name; }},
        {"position", 1328, 30, [](VOICE_LINK_DATA& r) { return r.position; }},
        {"dept", 1388, 30, [](VOICE_LINK_DATA& r) { return r.dept; }},
        {"phonenum", 1448, 30, [](VOICE_LINK_DATA& r) { return r.phonenum; }},
    };
    VOICE_LINK_DATA r;
    ClearVoiceRecord(r);
    // Four different bytes make the byte order visible; a value such as 1 would not show where the
    // upper bytes land.
    r.nMenu = 0x01020304;
    const std::string zero = VoiceRecordToBytes(r);
    ASSERT_EQ(zero.size(), 1508u);
    EXPECT_EQ(zero.substr(0, 4), std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(zero.find_first_not_of('\0', 4), std::string::npos);

    // The expected start of the next field. It begins behind the four bytes of nMenu, moves on by
    // each field's width and must finish at the record size, so neither padding nor an unlisted
    // tail can go unnoticed.
    std::size_t end = 4;
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.offset, end) << "fields follow each other without gaps";
        // A fresh, cleared record for each field, so that a non-zero byte outside the field can
        // only come from this one write.
        VOICE_LINK_DATA one;
        ClearVoiceRecord(one);
        // A text that fills the whole width: the last unit stays the terminator.
        SetVoiceField(f.at(one), f.units, std::string(f.units + 5, 'x'));
        const std::string b = VoiceRecordToBytes(one);
        // With 30 units, indexes 0 to 28 hold the text and index 29 holds the terminator, although
        // 35 characters were offered.
        for (std::size_t i = 0; i < f.units - 1; ++i) ASSERT_EQ(U16At(b, f.offset + i * 2), u'x') << i;
        EXPECT_EQ(U16At(b, f.offset + (f.units - 1) * 2), 0);
        // Nothing outside the field was touched.
        EXPECT_EQ(b.substr(0, f.offset).find_first_not_of('\0'), std::string::npos);
        // The offset is now past the field's last byte. For phonenum that is 1508, the end of the
        // record, where the search finds nothing.
        EXPECT_EQ(b.find_first_not_of('\0', f.offset + f.units * 2), std::string::npos);
        EXPECT_EQ(GetVoiceField(f.at(one), f.units), std::string(f.units - 1, 'x'));
        end = f.offset + f.units * 2;
    }
    EXPECT_EQ(end, 1508u);
}

TEST(VoiceLinkRecord, KoreanTextIsUtf16AndIsCutAtCharacterBoundaries) {
    // The kind goes into sVal0 as a letter, which is why the bytes at offset 4 are checked for 'R'
    // below.
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, VOICE_LINK_RING);
    SetVoiceField(r.name, u8"홍길동");
    SetVoiceField(r.dept, u8"영업부 2팀");
    const std::string b = VoiceRecordToBytes(r);
    EXPECT_EQ(U16At(b, 4), u'R');
    EXPECT_EQ(U16At(b, 1268), 0xD64D);  // 홍
    EXPECT_EQ(U16At(b, 1270), 0xAE38);  // 길
    EXPECT_EQ(U16At(b, 1272), 0xB3D9);  // 동
    EXPECT_EQ(U16At(b, 1274), 0);
    EXPECT_EQ(GetVoiceField(r.name), u8"홍길동");
    EXPECT_EQ(GetVoiceField(r.dept), u8"영업부 2팀");

    // 40 Korean characters keep 29; a character outside the BMP is never split.
    std::string many;
    // Each of these characters takes three bytes in UTF-8 but one unit in UTF-16. The limit has to
    // be counted in units: 40 characters are 120 bytes here and 40 units in the record.
    for (int i = 0; i < 40; ++i) many += u8"가";
    SetVoiceField(r.position, many);
    EXPECT_EQ(Utf16Length(GetVoiceField(r.position)), 29u);
    std::string emoji = std::string(28, 'a') + u8"\U0001F600";  // 28 + a surrogate pair = 30 units
    SetVoiceField(r.phonenum, emoji);
    // The 28 letters fill units 0 to 27 and unit 29 is the terminator, which leaves one free unit
    // for a pair that needs two. The pair is dropped whole, so the result has 28 units and not 29.
    EXPECT_EQ(GetVoiceField(r.phonenum), std::string(28, 'a'));
    // A 40-digit number arrives cut to 29 digits.
    SetVoiceField(r.sVal2, std::string(40, '7'));
    EXPECT_EQ(GetVoiceField(r.sVal2), std::string(29, '7'));
}

TEST(VoiceLinkRecord, APeerFieldWithoutTerminatorReadsToItsFullWidth) {
    VOICE_LINK_DATA r;
    ClearVoiceRecord(r);
    // Written straight into the array, because SetVoiceField would keep the last unit zero. This
    // is how a record from a peer that fills the whole field looks.
    for (auto& c : r.phonenum) c = u'5';
    r.dept[0] = u'D';
    // The reader must stop at the field's width by itself. All 30 digits count, and nothing of the
    // memory behind the field is read.
    EXPECT_EQ(GetVoiceField(r.phonenum), std::string(30, '5'));
    // A copy is terminated inside the width again.
    VOICE_LINK_DATA c;
    // The target starts full of non-zero bytes, so a unit that the copy leaves alone would show up
    // in the checks for sVal4 and nMenu.
    std::memset(&c, 0xAB, sizeof c);
    CopyVoiceRecord(c, r);
    // One digit fewer than the source: the copy gives the 30th unit to the terminator.
    EXPECT_EQ(GetVoiceField(c.phonenum), std::string(29, '5'));
    EXPECT_EQ(GetVoiceField(c.dept), "D");
    EXPECT_EQ(c.sVal4[511], 0);
    EXPECT_EQ(c.nMenu, 0);
}

TEST(VoiceLinkRecord, ReceivedBytesAreCopiedIntoAZeroedRecordOfAtMost1508Bytes) {
    // The messenger's records carry nMenu 1 and the softphone's carry 2. The short copy below
    // checks the 1 again.
    VOICE_LINK_DATA src = MakeVoiceRecord(kVoiceLinkFromMessenger, VOICE_LINK_HOLD);
    SetVoiceField(src.phonenum, "01012345678");
    std::string bytes = VoiceRecordToBytes(src);

    VOICE_LINK_DATA out;
    EXPECT_FALSE(AcceptVoiceLinkCopyData(2, bytes.data(), bytes.size(), out)) << "dwData other than 1";
    EXPECT_FALSE(AcceptVoiceLinkCopyData(0, bytes.data(), bytes.size(), out));

    // Longer: only the first 1508 bytes count.
    std::string longer = bytes + std::string(100, '\x7f');
    // 1608 bytes go in. The surplus is cut off and is no reason to refuse the message.
    ASSERT_TRUE(AcceptVoiceLinkCopyData(1, longer.data(), longer.size(), out));
    EXPECT_EQ(VoiceRecordToBytes(out), bytes);
    // Shorter: the rest is zero.
    std::memset(&out, 0xCD, sizeof out);
    // Six bytes are nMenu plus the first unit of sVal0, so the number 1 and the letter H arrive.
    // The fill with 0xCD before it proves that the remaining bytes are cleared and not just left
    // alone.
    ASSERT_TRUE(AcceptVoiceLinkCopyData(1, bytes.data(), 6, out));
    EXPECT_EQ(out.nMenu, 1);
    EXPECT_EQ(GetVoiceField(out.sVal0), "H");
    EXPECT_EQ(VoiceRecordToBytes(out).find_first_not_of('\0', 6), std::string::npos);
    // A message without data is accepted as well and gives an all-zero record. The H from the call
    // before must be gone.
    ASSERT_TRUE(AcceptVoiceLinkCopyData(1, nullptr, 0, out));
    EXPECT_EQ(VoiceRecordToBytes(out).find_first_not_of('\0'), std::string::npos);
    // The messenger's side takes whole records only.
    EXPECT_FALSE(AcceptVoiceLinkCopyData(1, bytes.data(), 100, out, true));
    // The last argument demands the full size. With it 100 bytes are refused, while without it
    // even the 6 bytes above were enough.
    EXPECT_TRUE(AcceptVoiceLinkCopyData(1, bytes.data(), bytes.size(), out, true));
}

TEST(VoiceLinkRecord, LogLinesMaskTheSignInToken) {
    VOICE_LINK_DATA s = MakeVoiceRecord(kVoiceLinkFromMessenger, VOICE_LINK_START);
    SetVoiceField(s.sVal1, "1001");
    SetVoiceField(s.sVal2, "tok-SECRET-42");
    SetVoiceField(s.sVal3, "2001");
    // The masking depends on the kind of record. In a start record sVal2 is replaced by asterisks,
    // while sVal1 and sVal3 stay readable.
    const std::string line = softphone::RecvLogText(s);
    EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
    EXPECT_EQ(line, "ORVI->Voice(Recv)nMenu:1, sVal0:S, sVal1:1001, sVal2:****, sVal3:2001, sVal4:, name:, "
                    "position:, dept:, phonenum:\n");
    // Other kinds keep their number: it is the call's line, not a secret.
    VOICE_LINK_DATA a = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_ACCEPT);
    SetVoiceField(a.sVal2, "7001");
    EXPECT_EQ(softphone::SendLogText(a), "Voice->ORVI(Send) nMenu:2, sVal0:A, sVal1:, sVal2:7001, sVal3:, sVal4:, "
                                         "name:, position:, dept:, phonenum:\n");
}

// A window of this process that keeps what its inbox hands over.
class InboxWindow : public MessageTarget {
public:
    static constexpr unsigned kMessage = WM_USER + 30;
    // The inbox is built with an empty handle and gets this window's own handle in the constructor
    // body. From then on kMessage tells the window that a record is waiting.
    InboxWindow() : inbox(WindowHandle(), kMessage) { inbox.SetOwner(GetTargetHandle(), kMessage); }
    // The destructor body runs before inbox and records are destroyed, so the handle is detached
    // while both still exist.
    ~InboxWindow() override { DetachHandle(); }
    // Delivery takes two steps. WM_COPYDATA arrives during the sender's call and only passes the
    // data to the inbox; kMessage comes later through the queue, and Take then hands over the
    // record.
    LRESULT OnWindowMessage(unsigned message, WPARAM, LPARAM lParam) override {
        if (message == WM_COPYDATA) {
            ++copyData;
            // Handled later: nothing is executed inside the sender's call.
            inbox.Accept(reinterpret_cast<PCOPYDATASTRUCT>(lParam));
            // This is meaningful up to the first stored record. After that, records is no longer
            // empty and the next copy-data message sets the flag too, so a test has to read it
            // before it sends again.
            executedDuringSend = executedDuringSend || !records.empty();
        } else if (message == kMessage) {
            VOICE_LINK_DATA r;
            // Take returns false when it has no record to give, and then nothing is appended.
            if (inbox.Take(r)) records.push_back(r);
        }
        return 0;
    }
    VoiceLinkInbox inbox;
    std::vector<VOICE_LINK_DATA> records;
    // Counts every WM_COPYDATA, including those whose content the inbox refuses. The difference
    // from records.size() shows what was turned away.
    int copyData = 0;
    bool executedDuringSend = false;
};

// The softphone's window as the controller sees it, for tests of the identity and the
// start record: it records the call-state codes and does nothing else.
struct IdentityOnlyView : softphone::CallView {
    void SendCallState(unsigned c) override { codes.push_back(c); }
    void RestoreAndShow() override {}
    bool HasIncomingWindow() const override { return false; }
    void CloseIncomingWindow() override {}
    void OpenIncomingWindow() override {}
    void SetIncomingCallerImage(const std::string&) override {}
    void ShowCallPage() override {}
    void SetCallWindowLook(softphone::CallWindowLook) override {}
    void EndCallFromKeypad() override {}
    void DialOnDialPage(const std::string&, bool, bool) override {}
    bool IsHistoryPageCurrent() const override { return false; }
    void NotifyHistoryPage() override {}
    std::vector<unsigned> codes;
};

// The test thread plays the UI thread: window messages are handled only while a test pumps ui.
// Anything that waits for the messenger process therefore pumps at the same time.
class LinkProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(ui);
        record = home.Join("received.txt");
    }
    void TearDown() override {
        ui->Shutdown();
        SetUiDispatcher(nullptr);
        // The test with another user moves the link folder. The reset keeps that folder from
        // reaching the next test.
        detail::SetWindowLinkFolderForTesting({});
    }
    // Returns once the messenger's window can be found or five seconds have passed. The checks are
    // EXPECT and not ASSERT because ASSERT needs a function that returns void.
    std::unique_ptr<test::ChildProcess> StartMessenger(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {SOFTPHONE_FAKE_MESSENGER, "--record", record};
        args.insert(args.end(), extra.begin(), extra.end());
        auto child = std::make_unique<test::ChildProcess>(args);
        EXPECT_TRUE(child->Ok());
        EXPECT_TRUE(ui->RunUntil([&] { return FindLinkWindow(kMessengerWindowClass, kMessengerWindowTitle); }, 5000));
        return child;
    }
    // The copy-data messages the fake messenger has received: (dwData, bytes).
    std::vector<std::pair<unsigned long, std::string>> Received() { return test::ReadFakeMessengerRecord(record); }
    // Today's log of the softphone as text (UTF-16LE in the file); empty when there is none.
    static std::string TodaysLog() {
        std::string log;
        ReadFile(softphone::theApp.LogFilePath(time(nullptr)), log);
        std::u16string text;
        // Two bytes make one unit, low byte first. The condition i + 1 < size leaves out an odd
        // last byte and also covers the empty log.
        for (std::size_t i = 0; i + 1 < log.size(); i += 2)
            text += static_cast<char16_t>(static_cast<unsigned char>(log[i]) |
                                          (static_cast<unsigned char>(log[i + 1]) << 8));
        return Utf16ToUtf8(text);
    }
    // The messenger's send ends in a window of this process, so the wait for its reply has to pump
    // the queue. The answer "sent 1" says that the message was delivered, not that the inbox
    // accepted the record.
    bool Send(test::ChildProcess& m, const std::string& command) {
        std::string reply;
        m.WriteLine(command);
        return m.ReadLine(reply, 5000, [&] { ui->RunFor(1); }) && reply == "sent 1";
    }

    test::TempHome home;
    std::shared_ptr<QueueDispatcher> ui;
    std::string record;
};

TEST_F(LinkProcessTest, RecordsGoBothWaysByteForByte) {
    InboxWindow window;
    WindowLinkEndpoint endpoint;
    // The messenger finds the softphone by this class and title, so the registration has to come
    // before its first send. The endpoint is declared after the window and is thus destroyed
    // first, while the window it points to still exists.
    ASSERT_TRUE(endpoint.Register(kSoftphoneWindowClass, kSoftphoneWindowTitle, window.GetTargetHandle()));
    auto messenger = StartMessenger();

    // Softphone to messenger: the record arrives whole, dwData 1, 1508 bytes.
    VOICE_LINK_DATA t = MakeVoiceRecord(kVoiceLinkFromSoftphone, VOICE_LINK_TRANSFER);
    SetVoiceField(t.sVal1, "1");
    SetVoiceField(t.sVal2, "7001");
    SetVoiceField(t.sVal4, "01099998888");
    SetVoiceField(t.name, u8"김철수");
    ASSERT_TRUE(SendVoiceLinkRecord(kMessengerWindowClass, kMessengerWindowTitle, t));
    // Read straight after the send, without waiting: the messenger must have written the record by
    // the time the send returns.
    auto got = Received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, 1u);
    EXPECT_EQ(got[0].second, VoiceRecordToBytes(t));

    // Messenger to softphone: an incoming call, received as sent and handled after the send.
    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, VOICE_LINK_RING);
    SetVoiceField(r.sVal2, "7002");
    SetVoiceField(r.phonenum, "02-123-4567");
    SetVoiceField(r.name, u8"이영희");
    SetVoiceField(r.sVal4, "/home/u/.cache/orvi/pic/7002.jpg");
    ASSERT_TRUE(Send(*messenger, "send " + Hex(VoiceRecordToBytes(r))));
    ASSERT_TRUE(ui->RunUntil([&] { return !window.records.empty(); }, 5000));
    // Checked before the next send, because the window sets this flag for any copy-data message
    // that follows a stored record.
    EXPECT_FALSE(window.executedDuringSend);
    EXPECT_EQ(VoiceRecordToBytes(window.records[0]), VoiceRecordToBytes(r));

    // Another dwData is not a link record; a short record is zero-filled.
    ASSERT_TRUE(Send(*messenger, "senddata 7 " + Hex(VoiceRecordToBytes(r))));
    // 200 bytes reach into sVal3, which starts at 184. sVal2 at 124 therefore arrives whole, and
    // phonenum at 1448 comes out empty.
    ASSERT_TRUE(Send(*messenger, "send " + Hex(VoiceRecordToBytes(r).substr(0, 200))));
    ASSERT_TRUE(ui->RunUntil([&] { return window.records.size() == 2; }, 5000));
    // Both expected records are here already. The extra time lets a third one show up if the
    // message with dwData 7 had been queued by mistake.
    ui->RunFor(50);
    // The whole record, the one with dwData 7 and the short one all reached the window, but only
    // two became records.
    EXPECT_EQ(window.copyData, 3);
    ASSERT_EQ(window.records.size(), 2u);
    EXPECT_EQ(GetVoiceField(window.records[1].sVal2), "7002");
    EXPECT_EQ(GetVoiceField(window.records[1].phonenum), "");

    messenger->WriteLine("quit");
    EXPECT_EQ(messenger->Wait(5000, [&] { ui->RunFor(1); }), 0);
}

TEST_F(LinkProcessTest, TheStartRecordIsAnsweredWithTheIdentityAndOnlyNMenu1Acts) {
    // The softphone's window as the controller sees it: only the identity matters here.
    IdentityOnlyView view;
    softphone::CORVIVoiceApp app;
    softphone::CCallController controller(app, view);
    // Records from the controller go out through SendToMessenger, the path that both checks for a
    // messenger and writes the log examined at the end.
    controller.SetSender([](const VOICE_LINK_DATA& r) { softphone::SendToMessenger(r); });
    InboxWindow window;
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register(kSoftphoneWindowClass, kSoftphoneWindowTitle, window.GetTargetHandle()));

    // No messenger yet: the start record is dropped, and not logged.
    controller.SendStart();
    EXPECT_FALSE(softphone::IsMessengerPresent());

    // The fake messenger answers a start record with these values. They come back as user
    // sequence, token and own extension in the checks on app below.
    auto messenger = StartMessenger({"--seq", "4242", "--token", "T0K3N", "--ext", "3105"});
    controller.SendStart();
    // The answer stops in the test window. Nothing passes it on to the controller, so the test can
    // first try an altered copy.
    ASSERT_TRUE(ui->RunUntil([&] { return !window.records.empty(); }, 5000));
    auto got = Received();
    // One record, not two: the start that was dropped earlier was not kept and sent later.
    ASSERT_EQ(got.size(), 1u);
    const VOICE_LINK_DATA sent = VoiceRecordFromBytes(got[0].second.data(), got[0].second.size());
    EXPECT_EQ(sent.nMenu, 2);
    EXPECT_EQ(GetVoiceField(sent.sVal0), "S");
    // The search starts at byte 6, behind the four bytes of nMenu and the single unit 'S'.
    EXPECT_EQ(VoiceRecordToBytes(sent).find_first_not_of('\0', 6), std::string::npos) << "nothing but the kind";

    VOICE_LINK_DATA answer = window.records[0];
    // The same record with another nMenu does nothing.
    VOICE_LINK_DATA wrongMenu = answer;
    // The wrong number has to be tried first. After the real answer the sequence would already be
    // 4242, and an ignored record would look the same as an obeyed one.
    wrongMenu.nMenu = 2;
    controller.OnMessengerCommand(wrongMenu);
    EXPECT_EQ(app.m_strUserSeq, "");
    controller.OnMessengerCommand(answer);
    EXPECT_EQ(app.m_strUserSeq, "4242");
    EXPECT_EQ(app.m_strToken, "T0K3N");
    EXPECT_EQ(app.m_strOwnExtension, "3105");
    EXPECT_TRUE(view.codes.empty());

    // Only the send that found the messenger was logged.
    const std::string utf8 = TodaysLog();
    // First and last match at the same place means at most one entry. Both are npos when there is
    // none, so the next check is needed to prove that the entry exists.
    EXPECT_EQ(utf8.find("Voice->ORVI(Send) nMenu:2, sVal0:S,"), utf8.rfind("Voice->ORVI(Send) nMenu:2, sVal0:S,"));
    EXPECT_NE(utf8.find("Voice->ORVI(Send) nMenu:2, sVal0:S,"), std::string::npos) << utf8;
    messenger->WriteLine("quit");
    EXPECT_EQ(messenger->Wait(5000, [&] { ui->RunFor(1); }), 0);
}

TEST_F(LinkProcessTest, ResentStartRecordsReachTheMessengerButOnlyEveryTenthIsLogged) {
    IdentityOnlyView view;
    softphone::CORVIVoiceApp app;
    softphone::CCallController controller(app, view);  // the real sender
    auto messenger = StartMessenger({"--ignore-starts", "100"});
    // The main window's resend: every Tick that says to send, logged when the resender says.
    softphone::StartRecordResender resender;
    // Time is passed in as a number of milliseconds, so the test covers 36 seconds without waiting
    // for them.
    resender.MarkSent(0, true);
    // Twelve ticks, at 3000, 6000 and so on up to 36000. The messenger ignores up to 100 starts,
    // so no answer interrupts the series.
    for (std::int64_t now = 3000; now <= 36000; now += 3000)
        if (resender.Tick(now, false, true)) controller.ResendStart(resender.LogThisResend());
    // The wait accepts twelve or more, and the next line then insists on exactly twelve.
    ASSERT_TRUE(ui->RunUntil([&] { return Received().size() >= 12; }, 5000));
    EXPECT_EQ(Received().size(), 12u) << "every record went out";

    const std::string utf8 = TodaysLog();
    std::size_t entries = 0;
    // Counts the start entries by searching again from one character behind the last match. Of
    // twelve resends, the 1st and the 11th are logged, which gives two.
    for (std::size_t at = utf8.find("sVal0:S,"); at != std::string::npos; at = utf8.find("sVal0:S,", at + 1)) ++entries;
    EXPECT_EQ(entries, 2u) << "the 1st and the 11th: " << utf8;
    messenger->WriteLine("quit");
    EXPECT_EQ(messenger->Wait(5000, [&] { ui->RunFor(1); }), 0);
}

TEST_F(LinkProcessTest, APeerOfAnotherUserCannotReachTheSoftphone) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the messenger as another user";
    struct stat st {};
    if (stat(SOFTPHONE_FAKE_MESSENGER, &st) != 0 || !(st.st_mode & S_IXOTH)) GTEST_SKIP() << "helper not runnable";
    const std::string shared = home.Join("shared");
    MakeDirs(shared);
    // The other user must be able to pass through the temporary home to reach the shared folder.
    // That folder is writable for all, and its sticky bit stops one user from removing another's
    // files.
    chmod(home.Path().c_str(), 0755);
    chmod(shared.c_str(), 01777);
    // Set before Register, so that the softphone's socket is created in the shared folder where
    // the other process looks for it.
    detail::SetWindowLinkFolderForTesting(shared);

    InboxWindow window;
    WindowLinkEndpoint endpoint;
    ASSERT_TRUE(endpoint.Register(kSoftphoneWindowClass, kSoftphoneWindowTitle, window.GetTargetHandle()));
    const std::string ours = PathJoin(shared, detail::LinkSocketName(kSoftphoneWindowClass, kSoftphoneWindowTitle));
    // The socket file is opened to everyone on purpose. File permissions can then no longer stop
    // the connection, and the refusal has to come from the link's own check of the user.
    ASSERT_EQ(chmod(ours.c_str(), 0777), 0);
    record = PathJoin(shared, "received.txt");
    // Started directly and not through StartMessenger, which waits until the softphone can find
    // the messenger's window. Here the softphone must not find it, so the ".ready" file signals
    // the start instead.
    test::ChildProcess messenger({SOFTPHONE_FAKE_MESSENGER, "--record", record, "--folder", shared, "--uid", "65534"});
    ASSERT_TRUE(messenger.Ok());
    const std::string ready = record + ".ready";
    ASSERT_TRUE(ui->RunUntil([&] { return stat(ready.c_str(), &st) == 0; }, 5000));

    VOICE_LINK_DATA r = MakeVoiceRecord(kVoiceLinkFromMessenger, VOICE_LINK_START);
    SetVoiceField(r.sVal1, "666");
    std::string reply;
    messenger.WriteLine("send " + Hex(VoiceRecordToBytes(r)));
    ASSERT_TRUE(messenger.ReadLine(reply, 5000, [&] { ui->RunFor(1); }));
    // The Send helper would only report false here. The exact reply shows that the messenger did
    // try and that its message was not delivered.
    EXPECT_EQ(reply, "sent 0");
    ui->RunFor(50);
    // The message did not even reach the window, so the refusal happens before the inbox sees any
    // data.
    EXPECT_EQ(window.copyData, 0);
    EXPECT_TRUE(window.records.empty());
    // Nor does the softphone talk to the other user's messenger window.
    EXPECT_FALSE(softphone::IsMessengerPresent());
    EXPECT_FALSE(SendVoiceLinkRecord(kMessengerWindowClass, kMessengerWindowTitle, r));
    messenger.WriteLine("quit");
    messenger.Wait(5000, [&] { ui->RunFor(1); });
}

}  // namespace
}  // namespace orvi
