// The chat window's transfers without a display: the chat logic with its transfers, the
// real upload and download workers against the development server, recorded boxes and
// fake dialogs. A client's file event goes back to the clients as the server would send it.

#include "messenger/windows/chat_transfers.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include "messenger/core/persist/local_db.h"
#include "messenger/core/protocol/commands.h"
#include "messenger/core/protocol/packet.h"
#include "messenger/windows/chat_window_logic.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shared/app_message.h"
#include "shared/file_util.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace orvi {
namespace {

// Both clients are set to this room and Receive stamps it on each event. The checks below spell it
// out as text, "1000" in a sent event and "1000_451" in a preview key, so changing the number
// means changing them too.
constexpr std::int64_t kRoom = 1000;

// Writes JSON on one line with UTF-8 left unescaped, so the result can be compared character for
// character with an upload reply. JsonCpp keeps object members sorted by key, so the order in
// which a test fills the object does not matter.
std::string Compact(const Json::Value& v) {
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, v);
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// proves that the file exists.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so the data is flushed and the file closed before the caller's next statement.
void Write(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// What the chat logic sends: the file events (CMD_CHAT 11) as (room, kind, content).
class Host : public IChatWindowHost {
public:
    void PostClose() override {}
    void SendClose() override {}
    bool IsActive() const override { return false; }
    void ShowOrFlash(bool) override {}
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    bool IsConnected() const override { return true; }
    void Reconnect() override {}
    bool SendPacket(std::unique_ptr<CNvPacket> packet) override {
        // The packet is parsed again from its framed bytes, so the fields recorded are those a
        // receiver would read, not the state of the sender's object.
        auto p = CNvPacket::FromBytes(packet->Start(), static_cast<std::size_t>(packet->FrameLength()));
        // Chat sends of any kind are recorded; other packets are accepted and dropped. Indexes
        // into sent therefore count chat messages, and the content is entry 2 of each record.
        if (p->Command() == CMD_CHAT && p->SubCode() == SUB_CHAT_SEND)
            sent.push_back({p->GetString(chat_send::kRoomId), p->GetString(chat_send::kKind),
                            p->GetString(chat_send::kContent)});
        return true;
    }
    void ResetRoomReadCount(std::int64_t) override {}
    void RequestRoomInfo(const std::string&) override {}
    void ForwardCommand(const CStringArray& args) override { forwarded.push_back(args); }
    void RefreshRoomInfo() override {}
    std::vector<std::vector<std::string>> sent;
    std::vector<std::string> messages;
    std::vector<CStringArray> forwarded;
};

struct Dialogs : ITransferDialogs {
    std::vector<std::string> files;  // what the open-file dialog chooses
    std::string folder;              // what the folder dialog chooses ("" cancels)
    std::vector<std::string> opened;
    // ShellExecute reports success with a value above 32, so 42 stands for an opened file. A test
    // sets 31 to take the error path.
    int shellResult = 42;
    int picks = 0;
    // An empty list returns false, as a cancelled dialog would.
    bool PickFiles(void*, std::vector<std::string>* paths) override {
        ++picks;
        *paths = files;
        return !files.empty();
    }
    bool PickFolder(void*, std::string* f) override {
        *f = folder;
        return !folder.empty();
    }
    int ShellOpen(const std::string& path) override {
        opened.push_back(path);
        return shellResult;
    }
};

// One signed-in user's chat window on the room: its logic, its transfers and its own
// download folder and database.
struct Client : IChatTransfersHost {
    // All members exist before the body runs, so the logic and the transfers can be handed
    // references to them here. The transfers come last because they need the finished settings and
    // the open database.
    Client(int own, const std::string& home, const std::string& uploadUrl) : own(own) {
        companies.AddRecord("VARTO\b바르토\bY");
        logic = std::make_unique<CChatWindowLogic>(
            CChatWindowLogic::Deps{page, host, org, companies, rooms, favourites, own, false}, 70 + own);
        // The member list is the same for every client, including user 8, whom one test creates
        // although the list names just 5 and 7.
        logic->SetRoom(kRoom, "M", "5,7");
        // Clients of one test share a home folder, so the user number keeps their files apart:
        // user 5 gets down5, db5.sqlite and staging5.
        downloads = PathJoin(home, "down" + std::to_string(own));
        db.Open(PathJoin(home, "db" + std::to_string(own) + ".sqlite"));
        CChatTransfers::Settings s;
        s.ownSeq = own;
        s.token = Token();
        s.uploadUrl = uploadUrl;
        // The folder is read through this Client at call time, so the object must stay at its
        // address for as long as the transfers live.
        s.downloadFolder = [this] { return downloads; };
        s.stagingFolder = PathJoin(home, "staging" + std::to_string(own));
        s.db = &db;
        transfers = std::make_unique<CChatTransfers>(*this, page, dialogs, s);
        // Page commands enter through the logic and reach the transfers by this raw pointer.
        // Whoever destroys the transfers before the logic must set it to null first.
        logic->transfers = transfers.get();
    }
    // The same formula as in SetUp, which registers users 5 and 7 with the server. User 8 also
    // gets a token here, but one the server was never told about.
    std::string Token() const { return std::to_string(9000 + own); }

    std::int64_t RoomId() const override { return logic->RoomId(); }
    // Looks the event up by its server number, the seq given to Receive; an unknown number gives
    // null.
    std::shared_ptr<CEventObj> FindEvent(int number) const override {
        for (const auto& e : logic->Events())
            if (e->key == number) return e;
        return nullptr;
    }
    bool CheckCanSend() override { return logic->CheckCanSend(); }
    void SendChat(const std::string& content, const std::string& kind) override { logic->SendChat(content, kind); }
    void OpenImagePreview(const std::string& url, const std::string& name, const std::string& key) override {
        previews.push_back({url, name, key});
    }
    // There is no window in these tests; the fake dialogs ignore the parent they are given.
    void* NativeWindow() const override { return nullptr; }

    // The server's event for a message of sender: the answer to its sender (12), else a
    // new event (13).
    void Receive(int sender, int seq, const std::string& kind, const std::string& message) {
        CNvPacket q(CMD_CHAT, sender == own ? SUB_CHAT_SENT : SUB_CHAT_NEW);
        q.SetActingUser(sender);
        // Fields are read back by position, so the order of these calls is part of the packet's
        // format. Finish has to come before the frame's bytes and length are taken.
        q.AddString(std::to_string(kRoom));
        q.AddInt(seq);
        q.AddString(kind);
        q.AddString("20261227101500");
        q.AddString(message);
        q.AddInt(1);
        q.AddString("N");
        q.Finish();
        auto p = CNvPacket::FromBytes(q.Start(), static_cast<std::size_t>(q.FrameLength()));
        logic->OnRoomPacket(*p);
    }
    void Command(CStringArray args) { logic->OnPageCommand(args); }
    // The page's answer to the last upload row it was asked for.
    void AnswerRow(const std::string& id) {
        // A file id's number is an index into the recorded AddFileUpload calls: "file_1" gives
        // substr(5) "1", the second call. A folder id takes the latest AddFolderUpload call
        // whatever its number. The matching call must already be recorded, and clearing the page's
        // record in between would shift the file indexes.
        const auto files = page.CallsOf("AddFileUpload"), folders = page.CallsOf("AddFolderUpload");
        const bool folder = id.rfind("folder_", 0) == 0;
        const auto& call = folder ? folders.back() : files[static_cast<std::size_t>(std::atoi(id.substr(5).c_str()))];
        std::string path = call.args[0], name = call.args[1];
        Command({folder ? "SetFolderUpload" : "SetFileUpload", id, path, name});
    }
    // The address carries this client's own number and token, not the sender's, so the server
    // judges the one who downloads.
    std::string DownloadUrl(const std::string& downloadBase, const std::string& attSeq) const {
        return downloadBase + "?p_user_seq=" + std::to_string(own) + "&p_device_type=P&p_token=" + Token() +
               "&p_att_seq=" + attSeq;
    }

    int own;
    CRecordingPageBridge page;
    Host host;
    COrgManger org;
    CCompManger companies;
    CRoomManager rooms;
    FavouriteStickers favourites;
    std::unique_ptr<CChatWindowLogic> logic;
    Dialogs dialogs;
    CLocalDb db;
    std::string downloads;
    // Declared after the page, the logic, the dialogs and the database, so it is destroyed before
    // them and never outlives what it was given.
    std::unique_ptr<CChatTransfers> transfers;
    struct Preview {
        std::string url, name, key;
    };
    std::vector<Preview> previews;
};

// One development server serves the whole suite, while each test gets its own home folder, message
// queue, box recorder and two clients. Transfers run on worker threads and report through the
// queue, which is served when a test pumps it; until then a test can act between a command and the
// worker's first report.
class ChatTransfersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new test::DevServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server && server->Ok());
        // The dispatcher and the boxes are process-wide and are installed before any client
        // exists, so the first transfer already finds them.
        ui = std::make_shared<QueueDispatcher>();
        SetUiDispatcher(ui);
        boxes = std::make_shared<MessageBoxRecorder>();
        SetMessageBoxes(boxes);
        SetApplicationTitle("ORVI");
        httplib::Client web("127.0.0.1", server->WebPort());
        // The server is asked for the address its upload page is reached under, because the upload
        // replies are later compared with full addresses.
        auto base = web.Get("/transfer/upload-base");
        ASSERT_TRUE(base && base->status == 200);
        uploadUrl = base->body + "/upload/upload.aspx";
        downloadBase = server->WebBase() + "/download/";
        // Just these two users get an identity. User 8 is left out, which is what makes the server
        // answer 401 in the failure test.
        for (int user : {5, 7})
            ASSERT_TRUE(web.Post("/_test/contacts/identity?user=" + std::to_string(user) +
                                 "&token=" + std::to_string(9000 + user)));
        me = std::make_unique<Client>(7, home.Path(), uploadUrl);
        peer = std::make_unique<Client>(5, home.Path(), uploadUrl);
    }
    void TearDown() override {
        // The order matters: the clients go first so that no new transfer starts, then the workers
        // are waited for while the queue can still take their reports, and only then are the boxes
        // and the dispatcher removed.
        me.reset();
        peer.reset();
        test::WaitForWorkers(*ui);
        SetMessageBoxes(nullptr);
        SetUiDispatcher(nullptr);
    }
    // Serves the queue on the test's thread until the condition holds; false means the limit ran
    // out first.
    bool Pump(const std::function<bool()>& pred) { return ui->RunUntil(pred, 15000); }
    // Waits for the n-th file event of a client and hands it to both clients as the
    // server would; returns its content.
    std::string Deliver(Client& from, std::size_t n, int seq) {
        // A fatal gtest assertion cannot be used in a function that returns a value, so the
        // failure is recorded here and the next line keeps the index in range. n counts from 1, so
        // the first event is sent[0].
        EXPECT_TRUE(Pump([&] { return from.host.sent.size() >= n; })) << "no file event";
        if (from.host.sent.size() < n) return std::string();
        const std::string content = from.host.sent[n - 1][2];
        me->Receive(from.own, seq, "F", content);
        peer->Receive(from.own, seq, "F", content);
        return content;
    }
    // Plays the page's click on a file row: name, attachment number and size come from the event's
    // content, the identity in the address from the downloading client.
    void Download(Client& c, int seq, const std::string& content, const std::string& mode = "attachment") {
        Json::Value v;
        Json::Reader().parse(content, v);
        c.Command({"DownloadFile", std::to_string(seq), v["FileName"].asString(),
                   c.DownloadUrl(downloadBase, v["AttSEQ"].asString()), v["AttSize"].asString(), mode});
    }
    // Idle means that no worker is running. Files still waiting in the list are not counted, so
    // tests that care also check PendingCount.
    bool WaitIdle(Client& c) { return Pump([&] { return c.transfers->RunningCount() == 0; }); }

    static test::DevServerProcess* server;
    test::TempHome home;
    std::shared_ptr<QueueDispatcher> ui;
    std::shared_ptr<MessageBoxRecorder> boxes;
    std::string uploadUrl, downloadBase;
    std::unique_ptr<Client> me, peer;
};
test::DevServerProcess* ChatTransfersTest::server = nullptr;

TEST_F(ChatTransfersTest, PickedFilesGoOneAtATimeEachAsAFileEventWithTheUploadPagesReply) {
    const std::string a = home.Join("pick/메모 a.txt"), b = home.Join("pick/b.bin");
    Write(a, "hello");
    Write(b, std::string(20000, 'x'));
    me->dialogs.files = {a, b};
    me->Command({"UploadFile"});
    // Both rows are requested at once, before either upload; only the sending goes one at a time.
    ASSERT_EQ(me->page.CallsOf("AddFileUpload").size(), 2u);
    me->AnswerRow("file_0");
    me->AnswerRow("file_1");

    const std::string first = Deliver(*me, 1, 101);
    Json::Value v;
    ASSERT_TRUE(Json::Reader().parse(first, v)) << first;
    EXPECT_EQ(me->host.sent[0][0], "1000");
    EXPECT_EQ(me->host.sent[0][1], "F");
    // The event's content is the upload page's reply as it came.
    Json::Value expected(Json::objectValue);
    expected["StatusCode"] = "200";
    expected["ErrorMessage"] = "";
    expected["FileName"] = "메모 a.txt";
    // The server assigns this number, so it is copied from the reply and checked separately for
    // not being empty.
    expected["AttSEQ"] = v["AttSEQ"].asString();
    expected["AttSize"] = "5";
    expected["ThumbURL"] = "";
    // The image sizes are JSON numbers while AttSize is a string. The text comparison below would
    // fail if either changed its type.
    expected["ImageWidth"] = 0;
    expected["ImageHeight"] = 0;
    // The address has the name percent-encoded as UTF-8, three bytes for each Korean letter and
    // %20 for the space, while ProfileSubDir keeps the plain name.
    expected["FileURL"] = server->WebBase() + "/download/uploads/%EB%A9%94%EB%AA%A8%20a.txt";
    expected["ProfileURL"] = expected["FileURL"];
    expected["ProfileSubDir"] = "/uploads/메모 a.txt";
    expected["Method"] = "GET";
    Json::Value fields(Json::objectValue);
    fields["p_user_seq"] = "7";
    fields["p_device_type"] = "P";
    fields["p_token"] = "9007";
    fields["p_room_id"] = "1000";
    expected["Fields"] = fields;
    EXPECT_EQ(first, Compact(expected));
    EXPECT_FALSE(v["AttSEQ"].asString().empty());
    EXPECT_EQ(me->page.CallsOf("UpLoadProgress").back().args, (std::vector<std::string>{"file_0", "100"}));

    // The own event takes the upload row's place; only then does the second file go.
    auto rows = me->page.CallsOf("AddEventListWithAppValueFile");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].args[1], "file_0");
    EXPECT_TRUE(peer->page.CallsOf("AddEventListWithAppValueFile").empty()) << "another member's file takes no row";
    const std::string second = Deliver(*me, 2, 102);
    EXPECT_NE(second.find("\"AttSize\":\"20000\""), std::string::npos) << second;
    ASSERT_TRUE(WaitIdle(*me));
    EXPECT_EQ(me->transfers->Queue().PendingCount(), 0u);
    EXPECT_EQ(me->host.sent.size(), 2u);
    EXPECT_TRUE(me->host.forwarded.empty()) << "transfer commands stay in the chat window";
}

TEST_F(ChatTransfersTest, AReceivedFileDownloadsUniquelyIsRecordedOpensAndCountsAsGoneOnceDeleted) {
    const std::string src = home.Join("pick/report.pdf");
    Write(src, "%PDF-1.4 report");
    me->transfers->OnDropFiles({src});
    me->AnswerRow("file_0");
    const std::string content = Deliver(*me, 1, 201);
    ASSERT_FALSE(content.empty());

    // The two names are taken beforehand, so the download has to count on to report(2).pdf.
    // Writing them also creates the download folder.
    Write(PathJoin(peer->downloads, "report.pdf"), "other");
    Write(PathJoin(peer->downloads, "report(1).pdf"), "other");
    Download(*peer, 201, content);
    ASSERT_TRUE(WaitIdle(*peer));
    const std::string got = PathJoin(peer->downloads, "report(2).pdf");
    EXPECT_EQ(ReadAll(got), "%PDF-1.4 report");
    EXPECT_EQ(peer->page.CallsOf("DownloadProgress").back().args, (std::vector<std::string>{"201", "100"}));
    EXPECT_EQ(peer->page.CallsOf("UpdateFileEventInfo").back().args, (std::vector<std::string>{"201", content, "1"}));

    // Already on disk: no second download, the page's mark is refreshed.
    peer->page.Clear();
    // Nothing is pumped after this command: the decision that the file is already there falls
    // within the call, so no worker is running on the next line.
    Download(*peer, 201, content);
    EXPECT_EQ(peer->transfers->RunningCount(), 0u);
    EXPECT_EQ(peer->page.CallsOf("RemoveDownloadProgress").size(), 1u);
    EXPECT_EQ(peer->page.CallsOf("UpdateFileEventInfo").back().args[2], "1");
    EXPECT_FALSE(fs::exists(PathJoin(peer->downloads, "report(3).pdf")));

    // The page passes report.pdf, yet report(2).pdf is opened: the path comes from the download's
    // record, not from the page's text.
    peer->Command({"openFile", "201", "report.pdf"});
    EXPECT_EQ(peer->dialogs.opened, (std::vector<std::string>{got}));
    peer->dialogs.shellResult = 31;  // nothing opens this kind of file
    peer->Command({"openFile", "201", "report.pdf"});
    ASSERT_GE(boxes->Count(), 1u);
    EXPECT_EQ(boxes->Shown().back().text, ShellExecuteErrorText(31));

    fs::remove(got);
    boxes->Clear();
    peer->Command({"openFile", "201", "report.pdf"});
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"해당 파일이 존재하지 않습니다"}));
    // The missing file also turns the page's mark back from "1" to "0", so the row can be
    // downloaded again.
    EXPECT_EQ(peer->page.CallsOf("UpdateFileEventInfo").back().args[2], "0");

    // The folder of a download without a record asks before opening the download folder.
    boxes->Answer(IDNO);
    peer->Command({"downloadFolderOpen", "201"});
    // Still the two entries from the successful and the refused open above; neither the missing
    // file nor the declined question added one.
    EXPECT_EQ(peer->dialogs.opened.size(), 2u);
    peer->transfers->OpenDownloadFolder(0);
    EXPECT_EQ(peer->dialogs.opened.back(), peer->downloads);
}

TEST_F(ChatTransfersTest, AFolderGoesAsAPackageAndUnpacksAtThePeersChoiceWhileCancelStillDeletes) {
    const std::string folder = home.Join("pick/Project");
    Write(folder + "/plan.txt", "plan");
    Write(folder + "/sub/data.bin", std::string(9000, 'd'));
    me->transfers->OnDropFiles({folder});
    // No answer was queued for this question, and the row requested below shows that the
    // recorder's default reply lets the folder through.
    ASSERT_EQ(boxes->Shown().at(0).text, "폴더(" + folder + ")를 전송하시겠습니까?");
    ASSERT_EQ(me->page.CallsOf("AddFolderUpload").size(), 1u);
    const std::string archive = me->page.CallsOf("AddFolderUpload")[0].args[0];
    EXPECT_EQ(fs::path(archive).filename(), "Project.zdr");
    EXPECT_EQ(me->transfers->Queue().PendingCount(), 0u) << "a folder never waits in the file list";
    me->AnswerRow("folder_0");
    const std::string content = Deliver(*me, 1, 301);
    ASSERT_TRUE(WaitIdle(*me));
    EXPECT_FALSE(fs::exists(archive)) << "the package goes after its upload";

    const std::string out = home.Join("received");
    fs::create_directories(out);
    peer->dialogs.folder = out;
    boxes->Clear();
    // The answers are used up in order: OK to choosing a folder, then No to opening it, which is
    // why nothing is in opened at the end.
    boxes->Answer(IDOK);
    boxes->Answer(IDNO);
    Download(*peer, 301, content);
    ASSERT_TRUE(WaitIdle(*peer));
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"전송받을 폴더를 선택해주십시오", "전송받을 폴더를 열어보겠습니까?"}));
    EXPECT_EQ(ReadAll(out + "/Project/plan.txt"), "plan");
    EXPECT_EQ(ReadAll(out + "/Project/sub/data.bin"), std::string(9000, 'd'));
    EXPECT_FALSE(fs::exists(PathJoin(peer->downloads, "Project.zdr")));
    EXPECT_TRUE(peer->dialogs.opened.empty());

    // Cancel at the folder question: nothing unpacked, the package deleted all the same.
    fs::remove_all(out + "/Project");
    boxes->Clear();
    boxes->Answer(IDCANCEL);
    Download(*peer, 301, content);
    ASSERT_TRUE(WaitIdle(*peer));
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"전송받을 폴더를 선택해주십시오"}));
    EXPECT_FALSE(fs::exists(out + "/Project"));
    // fs::is_empty throws for a missing folder, so this relies on the download having created it
    // before the package was deleted.
    EXPECT_TRUE(fs::is_empty(peer->downloads));
}

// Boxes whose first one runs a step first (the window going while the box is open).
class SteppingBoxes : public MessageBoxes {
public:
    explicit SteppingBoxes(std::function<void()> step) : step_(std::move(step)) {}
    int Show(const MessageBoxRequest& request) override {
        texts.push_back(request.text);
        // The step is taken out before it runs, so it happens once, even if it shows a box itself.
        // The text is recorded earlier and OK is returned afterwards, so the caller carries on as
        // if the user had agreed.
        if (step_) std::exchange(step_, nullptr)();
        return IDOK;
    }
    std::vector<std::string> texts;

private:
    std::function<void()> step_;
};

TEST_F(ChatTransfersTest, TheWindowGoingDuringTheFolderQuestionStillDeletesThePackage) {
    const std::string folder = home.Join("pick/Gone");
    Write(folder + "/a.txt", "a");
    me->transfers->OnDropFiles({folder});
    me->AnswerRow("folder_0");
    const std::string content = Deliver(*me, 1, 601);
    ASSERT_FALSE(content.empty());
    auto stepping = std::make_shared<SteppingBoxes>([&] {
        // The logic lets go of the pointer before the transfers are destroyed. Both happen while
        // the transfers' own question is still open, so the code after the box must manage without
        // them.
        peer->logic->transfers = nullptr;
        peer->transfers.reset();
    });
    SetMessageBoxes(stepping);
    peer->dialogs.folder = home.Join("received");
    Download(*peer, 601, content);
    // WaitIdle cannot be used here because it reads the transfers, which are gone by then.
    ASSERT_TRUE(Pump([&] { return !peer->transfers; }));
    EXPECT_EQ(stepping->texts, (std::vector<std::string>{"전송받을 폴더를 선택해주십시오"}));
    EXPECT_FALSE(fs::exists(PathJoin(peer->downloads, "Gone.zdr")));
    EXPECT_FALSE(fs::exists(home.Join("received/Gone")));
}

TEST_F(ChatTransfersTest, ReceivedNamesSchemesAndImageKeysAreCheckedBeforeAnyFetch) {
    struct Case {
        std::string fileName, url, mode;
        std::string expectFile;  // in the download folder; "" none
        std::string expectBox;
    };
    // A well-formed address on the real server, so the first two cases can be refused for their
    // names alone. The last two pair a good name with a scheme that is not fetched, and those are
    // refused without a box.
    const std::string good = server->WebBase() + "/download/uploads/none";
    const std::vector<Case> cases = {
        {"..", good, "attachment", "", "받을 수 없는 파일 이름입니다"},
        {"a\\..", good, "attachment", "", "받을 수 없는 파일 이름입니다"},
        {"ok.txt", "file:///etc/passwd", "attachment", "", ""},
        {"ok.txt", "ftp://127.0.0.1/x", "attachment", "", ""},
    };
    int seq = 400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName + " " + c.url);
        ++seq;
        Json::Value v(Json::objectValue);
        v["FileName"] = c.fileName;
        v["AttSize"] = "3";
        peer->Receive(5, seq, "F", Compact(v));
        boxes->Clear();
        // Cleared after Receive, which may itself call the page, so the count below belongs to the
        // download command.
        peer->page.Clear();
        peer->Command({"DownloadFile", std::to_string(seq), c.fileName, c.url, "3", c.mode});
        EXPECT_EQ(peer->transfers->RunningCount(), 0u);
        // A refused download still has its progress row removed; otherwise the page would go on
        // showing it.
        EXPECT_EQ(peer->page.CallsOf("RemoveDownloadProgress").size(), 1u);
        EXPECT_EQ(boxes->Texts(), c.expectBox.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expectBox});
    }
    EXPECT_FALSE(fs::exists(peer->downloads) && !fs::is_empty(peer->downloads));

    // A path in the sent name keeps its last component, inside the download folder.
    const std::string src = home.Join("pick/evil.txt");
    Write(src, "abc");
    me->transfers->OnDropFiles({src});
    me->AnswerRow("file_0");
    std::string content = Deliver(*me, 1, 450);
    Json::Value v;
    Json::Reader().parse(content, v);
    // Only the name is changed; the attachment number stays that of the real upload, so the server
    // still delivers "abc" and the test can see where it lands.
    v["FileName"] = "../../evil.txt";
    peer->Receive(7, 451, "F", Compact(v));
    Download(*peer, 451, Compact(v));
    ASSERT_TRUE(WaitIdle(*peer));
    EXPECT_EQ(ReadAll(PathJoin(peer->downloads, "evil.txt")), "abc");
    EXPECT_FALSE(fs::exists(home.Join("evil.txt")));

    // A picture goes to the preview; its cache key is built from the numbers, not the page's text.
    peer->Command({"DownloadFile", "0451", "x", good, "3", "image"});
    ASSERT_EQ(peer->previews.size(), 1u);
    EXPECT_EQ(peer->previews[0].key, "1000_451");
    EXPECT_EQ(peer->previews[0].name, "../../evil.txt");
    peer->Command({"DownloadFile", "../451", "x", good, "3", "image"});
    EXPECT_EQ(peer->previews.size(), 1u);
}

TEST_F(ChatTransfersTest, FailedTransfersLeaveTheListAndTheNextFileGoes) {
    const std::string a = home.Join("pick/a.txt"), b = home.Join("pick/b.txt");
    Write(a, "a");
    Write(b, "b");
    // A refused identity: the upload page answers 401.
    Client bad(8, home.Path(), uploadUrl);
    bad.dialogs.files = {a, b};
    bad.Command({"UploadFile"});
    bad.AnswerRow("file_0");
    bad.AnswerRow("file_1");
    // After a failure the next file starts without any chat event, unlike after a success, where
    // it waits for the client's own event. Both conditions are needed, since the list may be empty
    // while the last upload still runs.
    ASSERT_TRUE(Pump([&] { return bad.transfers->Queue().PendingCount() == 0 && bad.transfers->RunningCount() == 0; }));
    EXPECT_TRUE(bad.host.sent.empty());
    EXPECT_EQ(boxes->Count(), 2u) << "one status box per failed upload";

    // The download servlet refuses an identity the server did not issue.
    const std::string src = home.Join("pick/c.txt");
    Write(src, "c");
    me->transfers->OnDropFiles({src});
    me->AnswerRow("file_0");
    const std::string content = Deliver(*me, 1, 501);
    // Deliver reaches only the two fixture clients, so the extra one is given the event by hand.
    // Without it the client would have no event 501 to download.
    bad.Receive(7, 501, "F", content);
    boxes->Clear();
    Download(bad, 501, content);
    ASSERT_TRUE(WaitIdle(bad));
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{"HTTP Request 에러 발생\n(HTTP 오류 401)"}));
    EXPECT_EQ(bad.page.CallsOf("RemoveDownloadProgress").back().args, (std::vector<std::string>{"501"}));
    EXPECT_FALSE(fs::exists(PathJoin(bad.downloads, "c.txt")));
}

TEST_F(ChatTransfersTest, ACancelledUploadSendsNoEventAndTheNextGoesACancelledDownloadIsNotRecorded) {
    const std::string a = home.Join("pick/first.bin"), b = home.Join("pick/second.txt");
    Write(a, std::string(300000, 'a'));
    Write(b, "second");
    // The order is reversed on dropping, so first.bin gets file_0 and second.txt file_1.
    me->transfers->OnDropFiles({b, a});  // the last dropped item goes first
    me->AnswerRow("file_0");
    me->AnswerRow("file_1");
    // The worker waits for its first report until the test serves the queue.
    me->Command({"CancelFileUpload", "file_0"});
    // The first event to arrive is already second.txt: the cancelled upload sent none, and its end
    // let the next file go without one.
    const std::string content = Deliver(*me, 1, 701);
    ASSERT_TRUE(WaitIdle(*me));
    EXPECT_EQ(me->host.sent.size(), 1u);
    EXPECT_NE(content.find("\"FileName\":\"second.txt\""), std::string::npos) << content;

    Download(*peer, 701, content);
    // Sent before the queue is pumped, so the cancel is in place before the page has heard of any
    // progress.
    peer->Command({"CancelFileDownload", "701"});
    ASSERT_TRUE(WaitIdle(*peer));
    EXPECT_TRUE(peer->page.CallsOf("UpdateFileEventInfo").empty());
    EXPECT_EQ(peer->page.CallsOf("RemoveDownloadProgress").size(), 1u);
    auto ev = peer->FindEvent(701);
    ASSERT_TRUE(ev);
    // The download record is what counts here: a cancelled transfer must not leave the event
    // marked as received.
    EXPECT_FALSE(peer->transfers->IsDownloaded(*ev));
}

TEST(ChatTransferProgress, TextsAndThrottle) {
    struct Case {
        bool done;
        std::int64_t progress, total;
        const char* text;
    };
    // A total of 0 gives 0 without dividing, a finished transfer gives 100 whatever the numbers,
    // and 300 of 200 is capped at 100. The last case is just under one half, so 49 shows that the
    // percentage is cut off, not rounded, and that sizes beyond 32 bits do not overflow.
    const Case cases[] = {
        {false, 0, 0, "file_0\b0"},       {false, 50, 200, "file_0\b25"},
        {false, 300, 200, "file_0\b100"}, {true, 0, 0, "file_0\b100"},
        {false, 0x7fffffffffffLL, 0xffffffffffffLL, "file_0\b49"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProgressText("file_0", c.done, c.progress, c.total), c.text);

    ProgressThrottle t;
    EXPECT_TRUE(t.Pass(false, 1000)) << "the first report";
    EXPECT_FALSE(t.Pass(false, 1050));
    EXPECT_FALSE(t.Pass(false, 1099));
    // The gap is 100, measured from the last report that passed: 1099 is 99 after 1000 and is held
    // back, 1100 passes. The refused one at 1050 did not move the mark, or 1100 would have been
    // too early.
    EXPECT_TRUE(t.Pass(false, 1100));
    EXPECT_TRUE(t.Pass(true, 1101)) << "the final report always";
}

}  // namespace
}  // namespace orvi
