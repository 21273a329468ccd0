// The address book's entry dialogs and the contact card under Xvfb, over a stand-in
// contacts page, against the development server, with the fake messenger receiving the
// reload records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>

#include <cstring>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "platform/winmsg.h"
#include "shared/app_message.h"
#include "shared/voice_link.h"
#include "softphone/app/address_dlg.h"
#include "softphone/app/detail_addr_dlg.h"
#include "softphone/app/organization_dlg.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/app/upload_profile.h"
#include "softphone/core/voice_app.h"
#include "tests/softphone/child_process.h"
#include "tests/softphone/contacts/contacts_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::softphone {
namespace {

using test::PumpFor;
using test::PumpUntil;

// The page the windows report to: a plain frame that records the reports and calls.
struct FakePage : ContactPage {
    // The dialogs report by command events whose integer carries the outcome, so binding the three
    // types here is enough to log what a real page would react to, in order of arrival.
    FakePage() {
        frame = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(300, 200), wxSize(322, 415));
        for (const wxEventTypeTag<wxCommandEvent>* tag : {&EVT_CONTACT_ADDED, &EVT_CONTACT_CARD, &EVT_CONTACT_UPDATED}) {
            const wxEventType type = *tag;
            frame->Bind(*tag, [this, type](wxCommandEvent& e) { reports.push_back({type, e.GetInt()}); });
        }
        frame->Show();
    }
    // A wx top-level window is destroyed later, from the event loop, which is why TearDown pumps
    // events after it drops the page.
    ~FakePage() override { frame->Destroy(); }
    wxWindow* Window() override { return frame; }
    void SetCallName(const std::string& n) override { name = n; }
    void SetCallDept(const std::string& d) override { dept = d; }
    // The prefix flag is kept beside the number because it is the difference between a call from a
    // contact's card (false) and one from an organisation's card (true).
    void CallNumber(const std::string& number, bool prefix) override { calls.push_back({number, prefix}); }
    wxFrame* frame;
    std::vector<std::pair<wxEventType, int>> reports;
    std::string name, dept;
    std::vector<std::pair<std::string, bool>> calls;
};

// Joins three parties around a dialog: the web service behind the base fixture, a messenger in a
// child process that writes what it receives to a file, and the page that logs reports. Tests
// drive the dialog by direct event calls and then compare the request target, the file, the
// message boxes and the reports.
class ContactDialogsTest : public contacts::test::WebServiceFixture {
protected:
    void SetUp() override {
        WebServiceFixture::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so the failure has to be
        // asked for here before anything uses the service.
        if (HasFatalFailure()) return;
        wxInitAllImageHandlers();
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR "/ORVIVoice", 1);
        // The upload port stands in for the whole web base (it takes the picture page).
        uploadBase = Get("/transfer/upload-base");
        setenv("ORVI_SOFTPHONE_WEB_BASE", uploadBase.c_str(), 1);
        theApp.LoadResourceDll(kLangKorean);
        theApp.SetProfileFile(nullptr);
        // User and token equal the ones given to the messenger process below, and they appear in
        // the requests the dialogs send.
        theApp.m_strUserSeq = "1";
        theApp.m_strToken = "700001";
        // Boxes, upload runner and picture picker are process-wide, so their current values are
        // kept for TearDown to put back; otherwise one test's replacement would reach the next.
        savedBoxes = GetMessageBoxes();
        SetMessageBoxes(boxes);
        savedRunner = ProfileUploadRunner();
        savedPicker = PicturePicker();
        messenger = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            SOFTPHONE_FAKE_MESSENGER, "--record", record, "--seq", "1", "--token", "700001"});
        // The child needs time to create its window. Waiting here keeps a save from looking for a
        // messenger that is not there yet.
        ASSERT_TRUE(PumpUntil([] { return FindLinkWindow(kMessengerWindowClass, kMessengerWindowTitle); }, 5000));
        page = std::make_unique<FakePage>();
    }
    void TearDown() override {
        // The dialogs were constructed with a reference to the page, so they go first and the page
        // after them.
        for (wxWindow* w : open)
            if (w) w->Destroy();
        page.reset();
        PumpFor(20);
        // GoogleTest runs TearDown even when SetUp stopped early, so the messenger may not have
        // been started.
        if (messenger) {
            messenger->WriteLine("quit");
            messenger->Wait(3000);
        }
        ProfileUploadRunner() = savedRunner;
        PicturePicker() = savedPicker;
        SetMessageBoxes(savedBoxes);
        unsetenv("ORVI_SOFTPHONE_WEB_BASE");
        unsetenv("ORVI_PROGRAM_DIR");
        theApp.m_strUserSeq.clear();
        theApp.m_strToken.clear();
    }

    // Registers the window for TearDown, then waits until it is on screen with a client width over
    // 300. The requested width is 322, so this tells that the new size has arrived before a test
    // reads positions.
    template <class W>
    W* Opened(W* w) {
        open.push_back(w);
        // As the page places it.
        w->SetSize(640, 100, 322, 482);
        w->Show();
        PumpUntil([w] { return w->IsShownOnScreen() && w->GetClientSize().x > 300; }, 3000);
        PumpFor(30);
        return w;
    }
    CAddressAdd* OpenAdd() { return Opened(new CAddressAdd(*page)); }
    CAddressEdit* OpenEdit(const ContactValues& v) { return Opened(new CAddressEdit(*page, v)); }
    // Type 0 is a personal contact with the edit and delete menu; type 1 is an organisation entry,
    // which hides the menu button and calls with the prefix flag set.
    CDetailAddrDlg* OpenCard(int type, const ContactValues& v) { return Opened(new CDetailAddrDlg(*page, type, v)); }

    // The kinds of the records the softphone sent the messenger, but its start records.
    std::string SentKinds() const {
        std::string kinds;
        for (const auto& [dw, bytes] : test::ReadFakeMessengerRecord(record)) {
            // The size is checked before the copy below, so a record of another layout is skipped
            // and not read as this structure.
            if (dw != 1 || bytes.size() != sizeof(VOICE_LINK_DATA)) continue;
            VOICE_LINK_DATA r;
            std::memcpy(&r, bytes.data(), sizeof r);
            const std::string kind = GetVoiceField(r.sVal0);
            // Start records depend on the connection and not on the dialogs, so they are left out
            // and an expected text such as "V" means exactly one reload record.
            if (kind != "S") kinds += kind;
            if (kind == "V") {
                EXPECT_EQ(r.nMenu, 2);
            }
        }
        return kinds;
    }
    // Calls the button's own mouse handlers, so no pointer position is involved. The pump
    // afterwards delivers events the click has posted. A failed assertion leaves this helper but
    // not the calling test.
    static void Click(wxWindow* w) {
        auto* b = dynamic_cast<CGdipButton*>(w);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->IsShown());
        b->HandleMouseDown();
        b->HandleMouseUp(true);
        PumpFor(20);
    }
    // ChangeValue sends no text event in wx, so the key-up event sent by hand is what makes the
    // number rows react. Plain ChangeValue is used where no reaction is wanted.
    static void Type(wxTextCtrl* box, const char* text) {
        box->ChangeValue(wxString::FromUTF8(text));
        wxKeyEvent up(wxEVT_KEY_UP);
        up.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(up);
    }
    // Sends the focus event straight to the box, so the placeholder rule runs without the window
    // manager having to grant real focus.
    static void Focus(wxTextCtrl* box) {
        wxFocusEvent e(wxEVT_SET_FOCUS, box->GetId());
        e.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(e);
    }
    // The result says whether a handler took the key, which lets a test tell a swallowed key from
    // an ignored one.
    static bool Key(wxWindow* window, int code) {
        wxKeyEvent e(wxEVT_CHAR_HOOK);
        e.m_keyCode = code;
        e.SetEventObject(window);
        return window->GetEventHandler()->ProcessEvent(e);
    }
    static void Save(const wxBitmap& bmp, const char* name) {
        const std::string out = PathJoin(orvi::test::TestOutputDir(), name);
        EXPECT_TRUE(bmp.ConvertToImage().SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG)) << out;
    }
    // The colour is of no matter; the width and height are, because the preview rectangles are
    // worked out from them.
    std::string WritePicture(const char* name, int w, int h) {
        wxImage img(w, h);
        img.SetRGB(wxRect(0, 0, w, h), 40, 120, 200);
        const std::string path = home.Join(name);
        EXPECT_TRUE(img.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG));
        return path;
    }
    // Asks the server afresh, so it shows what was really stored. Tests that create a contact rely
    // on the new one being last in this list.
    std::vector<contacts::ContactRecord> List() {
        return contacts::ReadContactList(contacts::CheckReply(Service().RequestContactList()).root);
    }
    std::size_t Reports(wxEventType type, int value) const {
        std::size_t n = 0;
        for (const auto& r : page->reports)
            if (r.first == type && r.second == value) ++n;
        return n;
    }

    // Must stay above the record path: members are initialised in declaration order and that path
    // is made from this directory.
    orvi::test::TempHome home;
    std::string record = home.Join("messenger.txt");
    std::string uploadBase;
    std::unique_ptr<test::ChildProcess> messenger;
    std::unique_ptr<FakePage> page;
    std::vector<wxWindow*> open;
    std::shared_ptr<MessageBoxRecorder> boxes = std::make_shared<MessageBoxRecorder>();
    std::shared_ptr<MessageBoxes> savedBoxes;
    contacts::UploadRunner savedRunner;
    PicturePickerFn savedPicker;
};

TEST_F(ContactDialogsTest, AddDialogRowsPlaceholdersAndLayout) {
    CAddressAdd* dlg = OpenAdd();
    EXPECT_EQ(dlg->GetClientSize(), wxSize(322, 482));
    EXPECT_EQ(dlg->NameBox()->GetRect(), wxRect(116, 78, 188, 26));
    EXPECT_EQ(dlg->NameBox()->GetValue().ToStdString(wxConvUTF8), u8"이름");
    EXPECT_EQ(dlg->MemoBox()->GetValue().ToStdString(wxConvUTF8), u8"메모");
    // Focus empties a box that still holds its placeholder; the tag box below shows that text
    // merely starting with the placeholder stays.
    Focus(dlg->NameBox());
    EXPECT_EQ(dlg->NameBox()->GetValue(), "");
    // Typed text is never taken for a placeholder again.
    dlg->TagBox()->ChangeValue(wxString::FromUTF8(u8"태그 손님"));
    Focus(dlg->TagBox());
    EXPECT_EQ(dlg->TagBox()->GetValue().ToStdString(wxConvUTF8), u8"태그 손님");

    EXPECT_TRUE(dlg->NumberBox(1)->IsShown());
    EXPECT_FALSE(dlg->NumberBox(2)->IsShown());
    EXPECT_FALSE(dlg->AddButton(2)->IsShown());
    EXPECT_EQ(dlg->EmailBox()->GetPosition(), wxPoint(44, 210));
    Type(dlg->NumberBox(1), "01012345678");
    ASSERT_TRUE(dlg->AddButton(2)->IsShown());
    EXPECT_EQ(dlg->AddButton(2)->GetRect(), wxRect(260, 176, 18, 18));
    EXPECT_TRUE(dlg->RemoveButton(1)->IsShown());
    EXPECT_EQ(dlg->EmailBox()->GetPosition(), wxPoint(44, 236));
    EXPECT_EQ(dlg->MemoBox()->GetPosition(), wxPoint(44, 266));
    EXPECT_EQ(dlg->SeparatorPosition(), wxPoint(20, 221));

    Click(dlg->AddButton(2));
    EXPECT_TRUE(dlg->NumberBox(2)->IsShown());
    EXPECT_EQ(dlg->TypeCombo(2)->GetStringSelection().ToStdString(wxConvUTF8), u8"전화");
    EXPECT_FALSE(dlg->TypeCombo(1)->IsEnabled());
    Type(dlg->NumberBox(2), "0212345678");
    Click(dlg->AddButton(3));
    // Index 3 differs from the default type of row 3, so the removal below can show that the type
    // travelled with the number and was not taken from the new position.
    dlg->TypeCombo(3)->SetSelection(3);
    Type(dlg->NumberBox(3), "0311112222");
    Save(dlg->RenderWindow(), "softphone_address_add.png");

    // Removing row 2 moves row 3 up with its type.
    Click(dlg->RemoveButton(2));
    EXPECT_FALSE(dlg->NumberBox(3)->IsShown());
    EXPECT_EQ(dlg->NumberBox(2)->GetValue(), "0311112222");
    EXPECT_EQ(dlg->TypeCombo(2)->GetStringSelection().ToStdString(wxConvUTF8), u8"집");
    EXPECT_EQ(dlg->GetTypeLetter(dlg->TypeCombo(2)), 'H');
    EXPECT_TRUE(dlg->AddButton(3)->IsShown());
    EXPECT_EQ(dlg->EmailBox()->GetPosition(), wxPoint(44, 262));

    // The window is dragged by its own surface.
    const wxPoint before = dlg->GetPosition();
    // The press at (200, 20) and the motion to (230, 45) differ by (30, 25), which is the distance
    // the window must move. The left button is marked as down in the motion, without which wx does
    // not count it as dragging.
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(wxPoint(200, 20));
    down.SetLeftDown(true);
    dlg->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(wxPoint(230, 45));
    move.SetLeftDown(true);
    dlg->GetEventHandler()->ProcessEvent(move);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(wxPoint(230, 45));
    dlg->GetEventHandler()->ProcessEvent(up);
    // The window manager may carry out a move later, so the position is awaited before it is
    // compared.
    PumpUntil([&] { return dlg->GetPosition() != before; }, 2000);
    EXPECT_EQ(dlg->GetPosition(), before + wxPoint(30, 25));
}

TEST_F(ContactDialogsTest, AddDialogSaveChecksSendsAndReports) {
    CAddressAdd* dlg = OpenAdd();
    // The placeholder as the name, then no number.
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    // The blank in this name also checks the address encoding further down, where it has to appear
    // as %20.
    dlg->NameBox()->ChangeValue(wxString::FromUTF8(u8"김 사장"));
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    // One message per click: the name is checked first and ends the save, so the missing number is
    // reported only once a name is there.
    EXPECT_EQ(boxes->Texts(), (std::vector<std::string>{u8"이름을 입력하세요.", u8"전화번호를 입력하세요"}));
    EXPECT_EQ(boxes->Shown()[0].caption, ApplicationTitle());

    Type(dlg->NumberBox(1), "01055550000");
    Click(dlg->AddButton(2));
    Type(dlg->NumberBox(2), "");
    EXPECT_FALSE(dlg->AddButton(3)->IsShown());  // only once row 2 holds text
    // Without a token nothing is sent and nothing is said.
    boxes->Clear();
    // An unchanged last target is the proof that no request reached the server.
    const std::string before = LastTarget();
    theApp.m_strToken.clear();
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    EXPECT_EQ(LastTarget(), before);
    EXPECT_EQ(boxes->Count(), 0u);
    theApp.m_strToken = "700001";

    // A failed server keeps the dialog open.
    Post("/_test/contacts/mode?reply=500&count=1");
    // The mode applies to one request, so this save fails and the next click on the same dialog
    // succeeds without any field being typed again.
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"Failed to parse configuration\n"});
    EXPECT_EQ(boxes->Shown()[0].caption, "");
    EXPECT_TRUE(page->reports.empty());

    boxes->Clear();
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    EXPECT_EQ(boxes->Count(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !page->reports.empty(); }, 3000));
    EXPECT_EQ(Reports(EVT_CONTACT_ADDED, 1), 1u);
    // The messenger is another process and writes its file in its own time, so the record is
    // polled for.
    EXPECT_TRUE(PumpUntil([&] { return SentKinds() == "V"; }, 3000)) << SentKinds();
    // The placeholders of tag, e-mail and memo were left in: they go as empty values.
    const std::string target = LastTarget();
    // Empty fields are sent with their names and no value, and UTF-8 bytes are written as
    // lower-case hex pairs.
    EXPECT_NE(target.find("&p_profile_image=&p_name=%ea%b9%80%20%ec%82%ac%ec%9e%a5&p_tag=&p_number1=M01055550000"
                          "&p_number2=&p_number3=&p_number4=&p_number5=&p_email=&p_memo="),
              std::string::npos)
        << target;
    EXPECT_EQ(List().back().name, u8"김 사장");
    EXPECT_TRUE(dlg->IsShown());  // the page deletes it
}

// Enter is taken by the dialog but does nothing, so it cannot close the window by accident.
// Escape, cancel and close each report 0, and the messenger hears nothing because no contact
// changed.
TEST_F(ContactDialogsTest, KeysAndClosingReportNothingSaved) {
    CAddressAdd* dlg = OpenAdd();
    EXPECT_TRUE(Key(dlg, WXK_RETURN));
    PumpFor(30);
    EXPECT_TRUE(page->reports.empty());
    Key(dlg, WXK_ESCAPE);
    Click(dlg->ButtonById(IDC_ADDR_CANCEL));
    Click(dlg->ButtonById(IDC_ADDR_CLOSE));
    PumpFor(30);
    EXPECT_EQ(Reports(EVT_CONTACT_ADDED, 0), 3u);
    EXPECT_EQ(SentKinds(), "");
}

TEST_F(ContactDialogsTest, EditDialogPacksRowsKeepsLettersAndUpdates) {
    contacts::ContactFields seed;
    seed.name = u8"박 과장";
    // Entries 2 and 4 are filled so that loading has to pack them onto rows 1 and 2. The
    // lower-case h picks the type but stays in the box, so saving puts the type letter before it:
    // hx0444 goes back as Hhx0444.
    seed.numbers = {"", "L0222", "", "hx0444", ""};
    seed.email = "park@example.kr";
    ASSERT_TRUE(contacts::CheckReply(Service().RequestCreateContact(seed)).Ok());
    const contacts::ContactRecord stored = List().back();

    ContactValues v;
    v.contactSeq = stored.contactSeq;
    v.profileImage = "http://pictures.example/Contact/portrait/3.bmp";  // no "profileimage": sent as it is
    v.name = stored.name;
    v.tag = u8"거래처";
    v.numbers = stored.numbers;
    v.email = stored.email;
    v.memo = "two\nlines";
    v.imagePath = WritePicture("cached.png", 200, 100);
    CAddressEdit* dlg = OpenEdit(v);
    EXPECT_EQ(dlg->NameBox()->GetValue().ToStdString(wxConvUTF8), u8"박 과장");
    EXPECT_EQ(dlg->NameBox()->GetPosition(), wxPoint(101, 55));
    ASSERT_TRUE(dlg->NumberBox(2)->IsShown());
    EXPECT_FALSE(dlg->NumberBox(3)->IsShown());
    EXPECT_EQ(dlg->NumberBox(1)->GetValue(), "0222");
    EXPECT_EQ(dlg->NumberBox(2)->GetValue(), "hx0444");  // only upper-case letters go
    EXPECT_EQ(dlg->TypeCombo(2)->GetSelection(), 3);     // its letter ignoring case
    EXPECT_TRUE(dlg->AddButton(3)->IsShown());
    // The edit dialog fits the picture into an 86-pixel box: 200 by 100 becomes 86 by 43, centred
    // at 50 + (86 - 43) / 2 = 71 in whole numbers.
    EXPECT_EQ(dlg->PreviewRect(), (contacts::PixelRect{10, 71, 86, 43}));
    Save(dlg->RenderWindow(), "softphone_address_edit.png");

    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    ASSERT_TRUE(PumpUntil([&] { return Reports(EVT_CONTACT_UPDATED, 1) == 1; }, 3000));
    const std::string target = LastTarget();
    EXPECT_NE(target.find("/Contact/UpdateContact.aspx?p_user_seq=1&p_device_type=P&p_token=700001&p_contact_seq=" +
                          stored.contactSeq + "&p_profile_image=http://pictures.example/Contact/portrait/3.bmp&"),
              std::string::npos)
        << target;
    EXPECT_NE(target.find("&p_number1=L0222&p_number2=Hhx0444&p_number3=&"), std::string::npos) << target;
    EXPECT_NE(target.find("&p_memo=two%0alines"), std::string::npos) << target;

    // A refusal shows the server's message and keeps the dialog.
    ASSERT_TRUE(contacts::CheckReply(Service().RequestDeleteContact(stored.contactSeq)).Ok());
    // The contact was deleted behind the dialog's back, so the server refuses the update. The
    // report count stays at the 1 from the first save.
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{u8"연락처가 없습니다"});
    EXPECT_EQ(Reports(EVT_CONTACT_UPDATED, 1), 1u);
}

TEST_F(ContactDialogsTest, APictureIsUploadedBeforeTheContact) {
    const std::string picture = WritePicture(u8"얼굴.png", 100, 200);
    // Replaces the file chooser, which would wait for a user, and checks the filter and title the
    // dialog passes to it.
    PicturePicker() = [&](wxWindow*, const wxString& wildcard, const wxString& title) {
        EXPECT_EQ(wildcard.ToStdString(wxConvUTF8), u8"이미지 파일|*.jpg;*.jpeg;*.gif;*.png;*.bmp|모든 파일|*.*");
        EXPECT_EQ(title.ToStdString(wxConvUTF8), u8"사진 선택");
        return picture;
    };
    CAddressAdd* dlg = OpenAdd();
    Click(dlg->ButtonById(IDC_ADDR_PICTURE));
    EXPECT_EQ(dlg->PicturePath(), picture);
    // Here the height follows the width without a limit: 200 * 86 / 100 = 172, twice the side of
    // the box used by the edit dialog.
    EXPECT_EQ(dlg->PreviewRect(), (contacts::PixelRect{10, 50, 86, 172}));  // fitted to the width
    dlg->NameBox()->ChangeValue("Lee");
    Type(dlg->NumberBox(1), "0101");
    // The real upload dialog against the picture page.
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    // The upload runs before the contact request, since its result is a field of that request;
    // hence the longer wait.
    ASSERT_TRUE(PumpUntil([&] { return Reports(EVT_CONTACT_ADDED, 1) == 1; }, 10000)) << boxes->Texts().size();
    EXPECT_EQ(dlg->ProfileImageValue().rfind("/1/p", 0), 0u) << dlg->ProfileImageValue();
    EXPECT_NE(LastTarget().find("&p_profile_image=" + dlg->ProfileImageValue() + "&"), std::string::npos);
    const contacts::ContactRecord added = List().back();
    // The request carries the short value from the upload, while the list returns it as a longer
    // address with /Contact/profileimage in front.
    EXPECT_NE(added.profileImage.find("/Contact/profileimage" + dlg->ProfileImageValue()), std::string::npos);
}

TEST_F(ContactDialogsTest, TheUploadsSizeLimitAndItsFailures) {
    std::vector<contacts::UploadRequest> sent;
    // Keeps the request and answers at once with a finished upload whose status is 500. Its error
    // message is empty, so the dialog has to fall back on showing the code.
    ProfileUploadRunner() = [&](const contacts::UploadRequest& r) {
        sent.push_back(r);
        contacts::UploadRun run;
        run.finished = true;
        run.response = R"({"StatusCode":"500","ErrorMessage":""})";
        return run;
    };
    auto sparse = [&](const char* name, off_t length) {
        const std::string path = home.Join(name);
        // The leading colons are needed: the fixture has a member named open, which would hide the
        // system call.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Sets the length without writing the content, so files of 100 MiB cost hardly any time or
        // space.
        EXPECT_EQ(::ftruncate(fd, length), 0);
        ::close(fd);
        return path;
    };
    // Exactly 100 * 1024 * 1024 bytes, the largest size that is still uploaded; the file with one
    // byte more is refused. The picker reads this variable by reference, so assigning it later
    // changes the next choice.
    std::string chosen = sparse("limit.jpg", 104857600);
    PicturePicker() = [&](wxWindow*, const wxString&, const wxString&) { return chosen; };
    CAddressAdd* dlg = OpenAdd();
    dlg->NameBox()->ChangeValue("Kim");
    Type(dlg->NumberBox(1), "0101");
    Click(dlg->ButtonById(IDC_ADDR_PICTURE));
    EXPECT_FALSE(dlg->Preview().IsOk());  // not a picture: uploaded all the same
    const std::string before = LastTarget();
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, uploadBase + "/Contact/ContactProfileSave.aspx");
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{"Error Code: 500"});

    chosen = sparse("over.jpg", 104857601);
    Click(dlg->ButtonById(IDC_ADDR_PICTURE));
    Click(dlg->ButtonById(IDC_ADDR_SAVE));
    // The count is still 1 because the size is checked before the upload runner is called.
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(boxes->Texts().back(), "Can not transfer files over 100 M byte");
    EXPECT_EQ(boxes->Shown().back().caption, ApplicationTitle());
    EXPECT_EQ(LastTarget(), before);  // no contact request either
    EXPECT_TRUE(page->reports.empty());
}

// The gap at the third number, the fax at the fourth, the stray " (" after the first and the
// blanks around e-mail and memo each feed a rule of the card checked below.
ContactValues CardContact() {
    ContactValues v;
    v.contactSeq = "101";
    v.name = u8"최 부장";
    v.tag = u8"영업팀";
    v.numbers = {"M010-1234-5678 (", "L02-555-0101", "", "F02-555-0102", "H031-222-3333"};
    v.email = "  choi@example.kr ";
    v.memo = u8"분기 회의 담당  ";
    return v;
}

TEST_F(ContactDialogsTest, CardLayoutCallsAndMenu) {
    ContactValues v = CardContact();
    v.imagePath = WritePicture("tall.png", 100, 200);
    CDetailAddrDlg* card = OpenCard(0, v);
    EXPECT_TRUE(card->ButtonById(IDC_CARD_MENU)->IsShown());
    EXPECT_TRUE(card->FindWindow(kCardCallIds[0]));
    EXPECT_FALSE(card->FindWindow(kCardCallIds[3]));  // the fax number has none
    // The empty third number takes up no line, so the fifth is on line four: 150 + 3 * 40 = 270.
    // The e-mail follows 70 below the last number, at 340.
    EXPECT_EQ(card->FindWindow(kCardNumberIds[4])->GetRect(), wxRect(70, 270, 150, 15));
    EXPECT_EQ(card->FindWindow(IDC_CARD_EMAIL)->GetRect(), wxRect(70, 340, 230, 20));
    EXPECT_EQ(card->GetContact().email, "choi@example.kr");
    Save(card->RenderWindow(), "softphone_contact_card.png");

    Click(card->ButtonById(kCardCallIds[0]));
    ASSERT_EQ(page->calls.size(), 1u);
    // The trailing blank and bracket are cut, but the type letter stays in the number handed to
    // the page.
    EXPECT_EQ(page->calls[0], (std::pair<std::string, bool>{"M010-1234-5678", false}));
    EXPECT_EQ(page->name, u8"최 부장");
    EXPECT_EQ(page->dept, u8"영업팀");
    PumpFor(20);
    EXPECT_EQ(Reports(EVT_CONTACT_CARD, 0), 1u);

    // The menu's edit command.
    int shown = 0;
    // Takes the place of the popup menu, which would wait for a user, and returns the id of the
    // command to run.
    card->SetMenuChooser([&](wxMenu& menu, const wxPoint&) {
        ++shown;
        EXPECT_EQ(menu.GetMenuItemCount(), 2u);
        EXPECT_EQ(menu.GetLabelText(kCardMenuEdit).ToStdString(wxConvUTF8), u8"수정");
        return kCardMenuEdit;
    });
    card->ShowCardMenu(wxPoint(270, 100));
    EXPECT_EQ(shown, 1);
    // Calling and editing both report 0, so this flag is how the page can tell that the edit
    // dialog should follow.
    EXPECT_TRUE(card->IsEditRequested());
    PumpFor(20);
    EXPECT_EQ(Reports(EVT_CONTACT_CARD, 0), 2u);
    EXPECT_EQ(SentKinds(), "");

    // The organisation's card: no menu, the prefix flag; a number-less card calls nothing.
    ContactValues none;
    none.contactSeq = "O7";
    none.name = "x";
    CDetailAddrDlg* org = OpenCard(1, none);
    EXPECT_FALSE(org->ButtonById(IDC_CARD_MENU)->IsShown());
    // A card without numbers still shows one line with a call button. Clicking it reports to the
    // page as usual but places no call.
    Click(org->ButtonById(kCardCallIds[0]));
    EXPECT_EQ(page->calls.size(), 1u);
    PumpFor(20);
    EXPECT_EQ(Reports(EVT_CONTACT_CARD, 0), 3u);
    ContactValues one = CardContact();
    CDetailAddrDlg* orgCall = OpenCard(1, one);
    Click(orgCall->ButtonById(kCardCallIds[1]));
    EXPECT_EQ(page->calls.back(), (std::pair<std::string, bool>{"L02-555-0101", true}));
}

TEST_F(ContactDialogsTest, CardDeleteAsksAndWaitsForTheServer) {
    contacts::ContactFields seed;
    seed.name = "Delete me";
    seed.numbers[0] = "M0109";
    ASSERT_TRUE(contacts::CheckReply(Service().RequestCreateContact(seed)).Ok());
    ContactValues v = CardContact();
    // The card needs a contact that exists on the server, since the delete request goes by this
    // number; the other values are just shown.
    v.contactSeq = List().back().contactSeq;
    CDetailAddrDlg* card = OpenCard(0, v);
    card->SetMenuChooser([](wxMenu&, const wxPoint&) { return kCardMenuDelete; });
    const std::size_t count = List().size();

    // Sets the reply for the confirmation box. Cancel must end the command before any request, so
    // the list keeps its length.
    boxes->Answer(IDCANCEL);
    card->ShowCardMenu(wxPoint(10, 10));
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{u8"연락처를 삭제하시겠습니까?"});
    EXPECT_EQ(List().size(), count);

    // A failed server: its text, the card stays.
    boxes->Clear();
    // The bad reply is used up by the delete request, which is why the list can be read normally
    // right after it.
    Post("/_test/contacts/mode?reply=nonjson&count=1");
    boxes->Answer(IDOK);
    card->ShowCardMenu(wxPoint(10, 10));
    EXPECT_EQ(boxes->Texts().back(), u8"서버 응답을 해석할 수 없습니다.");
    EXPECT_EQ(List().size(), count);

    boxes->Answer(IDOK);
    card->ShowCardMenu(wxPoint(10, 10));
    // The report with 1 and the messenger's reload record come only after the server has agreed to
    // the delete.
    EXPECT_EQ(List().size(), count - 1);
    ASSERT_TRUE(PumpUntil([&] { return Reports(EVT_CONTACT_CARD, 1) == 1; }, 3000));
    EXPECT_TRUE(PumpUntil([&] { return SentKinds() == "V"; }, 3000)) << SentKinds();

    // A refusal (the entry is gone now): the server's message, nothing sent.
    boxes->Clear();
    boxes->Answer(IDOK);
    // The recording page does not remove the card after the report, so the same card can ask a
    // second time for a contact that is gone.
    card->ShowCardMenu(wxPoint(10, 10));
    EXPECT_EQ(boxes->Texts().back(), u8"연락처가 없습니다");
    PumpFor(30);
    EXPECT_EQ(Reports(EVT_CONTACT_CARD, 1), 1u);
    EXPECT_EQ(SentKinds(), "V");
}


TEST_F(ContactDialogsTest, TheContactsPageOpensTheRealWindowsAndRefreshesAfterThem) {
    const VoicePageFactories savedFactories = PageFactories();
    const ContactDialogMakers savedMakers = ContactDialogs();
    InstallContactPages();
    InstallContactDialogs();
    // Cleared so that the wait below can show the main window receiving them from the messenger;
    // the real contacts page needs them for its requests.
    theApp.m_strUserSeq.clear();
    theApp.m_strToken.clear();  // the messenger hands them over
    auto* main = new CORVIVoiceDlg(nullptr);
    main->Show();
    ASSERT_TRUE(PumpUntil([] { return theApp.m_strToken == "700001"; }, 5000));
    auto* c = dynamic_cast<COrganizationDlg*>(main->ContactsPage());
    ASSERT_TRUE(c);
    c->OnSearchTypeChange(contacts::kModeOwn);
    const int rows = c->List()->GetItemCount();
    ASSERT_GT(rows, 0);
    // Copied before any window opens, because saving refreshes the list and the row may then hold
    // other values.
    const ContactValues first = c->RowValues(0);

    // A row opens the card; its edit command opens the edit dialog with the row's values.
    c->OnListClick(0, 2);
    auto* card = dynamic_cast<CDetailAddrDlg*>(c->OpenCard());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->IsShown());
    card->SetMenuChooser([](wxMenu&, const wxPoint&) { return kCardMenuEdit; });
    card->ShowCardMenu(wxPoint(270, 100));
    // Both conditions matter: the page has to open the edit dialog and also get rid of the card
    // that asked for it.
    ASSERT_TRUE(PumpUntil([&] { return c->OpenEditDialogWindow() && !c->OpenCard(); }, 3000));
    auto* edit = dynamic_cast<CAddressEdit*>(c->OpenEditDialogWindow());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->NameBox()->GetValue().ToStdString(wxConvUTF8), first.name);
    edit->TagBox()->ChangeValue(wxString::FromUTF8(u8"새 태그"));
    Click(edit->ButtonById(IDC_ADDR_SAVE));
    ASSERT_TRUE(PumpUntil([&] { return !c->OpenEditDialogWindow(); }, 3000));  // the page deleted it
    bool found = false;
    // The row is looked up by its contact number, as a refresh may put it at another index.
    for (int i = 0; i < c->List()->GetItemCount(); ++i)
        if (c->RowValues(i).contactSeq == first.contactSeq) found = c->RowValues(i).tag == u8"새 태그";
    EXPECT_TRUE(found);

    // The add button opens the add dialog; a save adds a row.
    c->OnAddContact();
    auto* add = dynamic_cast<CAddressAdd*>(c->OpenAddDialog());
    ASSERT_TRUE(add);
    add->NameBox()->ChangeValue(wxString::FromUTF8(u8"새 사람"));
    Type(add->NumberBox(1), "01077778888");
    Click(add->ButtonById(IDC_ADDR_SAVE));
    ASSERT_TRUE(PumpUntil([&] { return !c->OpenAddDialog(); }, 3000));
    EXPECT_EQ(c->List()->GetItemCount(), rows + 1);
    // Two saves, one from the edit and one from the add dialog, make two reload records.
    EXPECT_TRUE(PumpUntil([&] { return SentKinds() == "VV"; }, 3000)) << SentKinds();

    // The main window goes first and its delayed destruction is pumped through, then the factories
    // and dialog makers are put back for later tests.
    main->Destroy();
    PumpFor(30);
    PageFactories() = savedFactories;
    ContactDialogs() = savedMakers;
}

}  // namespace
}  // namespace orvi::softphone
