// The contacts page and the call history page under Xvfb, in the main window, against
// the development server, with the fake messenger receiving the calls they place.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/window_link.h"
#include "softphone/app/call_history_dlg.h"
#include "softphone/app/call_windows.h"
#include "softphone/app/contact_pictures.h"
#include "softphone/app/organization_dlg.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/contacts/http_client.h"
#include "softphone/contacts/picture_download.h"
#include "softphone/core/voice_app.h"
#include "tests/softphone/contacts/contacts_fixture.h"
#include "tests/softphone/child_process.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::softphone {
namespace {

using test::PumpFor;
using test::PumpUntil;

// A stand-in for the card and the entry dialogs: a plain frame that remembers what it
// was opened with.
struct FakeContactWindow : wxFrame, ContactWindow {
    FakeContactWindow(wxWindow* parent, std::string k, int type, ContactValues v)
        : wxFrame(parent, wxID_ANY, k), kind(std::move(k)), searchType(type), values(std::move(v)) {
        live().insert(this);
    }
    ~FakeContactWindow() override { live().erase(this); }
    wxTopLevelWindow* Frame() override { return this; }
    bool IsEditRequested() const override { return editRequested; }
    ContactValues GetContact() const override { return values; }
    static std::set<FakeContactWindow*>& live() {
        static std::set<FakeContactWindow*> s;
        return s;
    }
    std::string kind;
    int searchType;
    ContactValues values;
    bool editRequested = false;
};

class ContactPagesTest : public contacts::test::WebServiceFixture {
protected:
    void SetUp() override {
        WebServiceFixture::SetUp();
        if (HasFatalFailure()) return;
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR "/ORVIVoice", 1);
        setenv("ORVI_SOFTPHONE_WEB_BASE", Base().c_str(), 1);
        theApp.LoadResourceDll(kLangKorean);
        theApp.SetProfileFile(nullptr);
        theApp.m_strUserSeq.clear();
        theApp.m_strToken.clear();
        savedFactories = PageFactories();
        savedMakers = ContactDialogs();
        InstallCallWindows();
        InstallContactPages();
        ContactDialogs().add = [](ContactPage& p) { return new FakeContactWindow(p.Window(), "add", 0, {}); };
        ContactDialogs().edit = [](ContactPage& p, const ContactValues& v) {
            return new FakeContactWindow(p.Window(), "edit", 0, v);
        };
        ContactDialogs().card = [](ContactPage& p, int type, const ContactValues& v) {
            return new FakeContactWindow(p.Window(), "card", type, v);
        };
        savedBoxes = GetMessageBoxes();
        SetMessageBoxes(boxes);
        messenger = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            SOFTPHONE_FAKE_MESSENGER, "--record", record, "--seq", "1", "--token", "700001"});
        ASSERT_TRUE(PumpUntil([] { return FindLinkWindow(kMessengerWindowClass, kMessengerWindowTitle); }, 5000));
        dlg = new CORVIVoiceDlg(nullptr);
        dlg->Show();
        ASSERT_TRUE(PumpUntil([] { return theApp.m_strToken == "700001"; }, 5000));
        PumpFor(50);
    }
    void TearDown() override {
        if (dlg) dlg->Destroy();
        PumpFor(20);
        messenger->WriteLine("quit");
        messenger->Wait(3000);
        PageFactories() = savedFactories;
        ContactDialogs() = savedMakers;
        SetMessageBoxes(savedBoxes);
        unsetenv("ORVI_SOFTPHONE_WEB_BASE");
        unsetenv("ORVI_PROGRAM_DIR");
        theApp.m_strUserSeq.clear();
        theApp.m_strToken.clear();
    }

    // The "M" records the softphone sent the messenger.
    std::vector<VOICE_LINK_DATA> Dialled() const {
        std::vector<VOICE_LINK_DATA> out;
        for (const auto& [dw, bytes] : test::ReadFakeMessengerRecord(record)) {
            if (dw != 1 || bytes.size() != sizeof(VOICE_LINK_DATA)) continue;
            VOICE_LINK_DATA r;
            std::memcpy(&r, bytes.data(), sizeof r);
            if (GetVoiceField(r.sVal0) == "M") out.push_back(r);
        }
        return out;
    }
    VOICE_LINK_DATA WaitDialled(std::size_t n) {
        EXPECT_TRUE(PumpUntil([&] { return Dialled().size() >= n; }, 5000)) << "call " << n;
        auto d = Dialled();
        return d.size() >= n ? d[n - 1] : VOICE_LINK_DATA{};
    }
    static void Click(wxWindow* w) {
        auto* b = dynamic_cast<CGdipButton*>(w);
        ASSERT_TRUE(b);
        b->HandleMouseDown();
        b->HandleMouseUp(true);
        PumpFor(20);
    }
    static void Save(const wxBitmap& bmp, const char* name) {
        const std::string out = PathJoin(test::TestOutputDir(), name);
        EXPECT_TRUE(bmp.ConvertToImage().SaveFile(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG)) << out;
    }
    // The main window with the page and its children composed in at the page's place.
    template <class Page>
    wxBitmap WindowShot(Page* page) {
        wxBitmap window = dlg->RenderWindow();
        wxMemoryDC dc(window);
        dc.DrawBitmap(page->RenderPage(), page->GetPosition());
        dc.SelectObject(wxNullBitmap);
        return window;
    }
    // The row whose column holds the text, or -1.
    static int FindRow(CListACtrl* list, int col, const std::string& text) {
        for (int r = 0; r < list->GetItemCount(); ++r)
            if (list->GetItemText(r, col) == text) return r;
        return -1;
    }
    CCallHistoryDlg* History() const { return dynamic_cast<CCallHistoryDlg*>(dlg->HistoryPage()); }
    COrganizationDlg* Contacts() const { return dynamic_cast<COrganizationDlg*>(dlg->ContactsPage()); }
    void ShowContacts() {
        Click(dlg->Button(IDC_BTN_CONTACTS));
        ASSERT_EQ(dlg->CurrentPage(), Contacts());
    }
    static FakeContactWindow* Only(const char* kind) {
        FakeContactWindow* found = nullptr;
        for (FakeContactWindow* w : FakeContactWindow::live())
            if (w->kind == kind && !wxTheApp->IsScheduledForDestruction(w)) found = w;
        return found;
    }
    static void Report(wxWindow* page, wxEventType type, int value) {
        auto* e = new wxCommandEvent(type);
        e->SetInt(value);
        wxQueueEvent(page, e);
        PumpFor(30);
    }

    orvi::test::TempHome home;
    std::string record = home.Join("messenger.txt");
    std::unique_ptr<test::ChildProcess> messenger;
    VoicePageFactories savedFactories;
    ContactDialogMakers savedMakers;
    std::shared_ptr<MessageBoxes> savedBoxes;
    std::shared_ptr<MessageBoxRecorder> boxes = std::make_shared<MessageBoxRecorder>();
    CORVIVoiceDlg* dlg = nullptr;
};

// ---- history ----

TEST_F(ContactPagesTest, HistoryLoadsWithPortraitsAndFilters) {
    CCallHistoryDlg* h = History();
    ASSERT_TRUE(h);
    // The identity arrived while the history page was current: it loaded.
    ASSERT_TRUE(PumpUntil([&] { return h->Loaded(); }, 5000));
    CListACtrl* list = h->List();
    // Eight demo calls, one of them of a hidden result code.
    ASSERT_EQ(list->GetItemCount(), 7);
    EXPECT_TRUE(list->IsShown());
    const int unknown = FindRow(list, 3, Text(5016).utf8_string() + "\n   821055501234");
    ASSERT_GE(unknown, 0);
    EXPECT_EQ(list->Model().Cell(unknown, 2)->image, contacts::kMarkerOutgoing);
    EXPECT_EQ(list->Model().Cell(unknown, 1)->image, kHistoryDefaultPortrait);
    EXPECT_EQ(list->GetItemText(unknown, 6), "");
    EXPECT_EQ(list->GetItemText(0, 4), "2026.12.24\n09:12:03");
    // A portrait row: its picture after the fixed ones, its file in the history folder.
    EXPECT_GE(list->Model().Cell(0, 1)->image, kHistoryFixedImages);
    EXPECT_EQ(list->GetItemText(0, 6).rfind(contacts::PictureFolderPath(contacts::PictureFolder::kHistory), 0), 0u);
    EXPECT_EQ(list->ImageList().size(), static_cast<std::size_t>(kHistoryFixedImages + 6));
    Save(h->RenderPage(), "softphone_history_page.png");
    Save(WindowShot(h), "softphone_history_window.png");

    struct Case {
        int button;
        int rows;
    };
    // Missed: results 1 and 3; incoming: SEND_YN exactly "N" (the empty one only under all).
    for (const Case c : {Case{IDC_HISTORY_MISSED, 2}, Case{IDC_HISTORY_INCOMING, 3}, Case{IDC_HISTORY_OUTGOING, 3},
                         Case{IDC_HISTORY_ALL, 7}}) {
        Click(h->ButtonById(c.button));
        EXPECT_EQ(list->GetItemCount(), c.rows) << c.button;
    }
    // A filter chosen in edit mode ends it.
    Click(h->ButtonById(IDC_HISTORY_EDIT));
    EXPECT_TRUE(h->EditMode());
    EXPECT_EQ(list->Model().Cell(0, 5)->image, kHistoryDeleteIcon);
    Click(h->ButtonById(IDC_HISTORY_MISSED));
    EXPECT_FALSE(h->EditMode());
    EXPECT_EQ(list->Model().Cell(0, 5)->image, kHistoryCallIcon);
}

TEST_F(ContactPagesTest, HistoryDeleteWaitsForTheServerAndRedialUsesThePrefix) {
    CCallHistoryDlg* h = History();
    ASSERT_TRUE(PumpUntil([&] { return h->Loaded(); }, 5000));
    CListACtrl* list = h->List();
    Click(h->ButtonById(IDC_HISTORY_EDIT));

    // Refused (a server error page): the row stays and the check's message shows.
    Post("/_test/contacts/mode?reply=500&count=1");
    const std::string first = list->GetItemText(1, 0);
    h->OnListClick(1, 5);
    EXPECT_EQ(list->GetItemCount(), 7);
    ASSERT_EQ(boxes->Texts().size(), 1u);
    EXPECT_EQ(boxes->Texts()[0], "Failed to parse configuration\n");

    // Agreed: the request names the entry, then row and record go.
    h->OnListClick(1, 5);
    EXPECT_NE(LastTarget().find("DeleteCallHistory.aspx?p_user_seq=1&p_device_type=P&p_token=700001&p_call_log_seq=" +
                                first),
              std::string::npos);
    EXPECT_EQ(list->GetItemCount(), 6);
    EXPECT_EQ(h->Book().Records().size(), 7u);
    EXPECT_EQ(FindRow(list, 0, first), -1);
    // A click beside column 5 does nothing in either mode.
    h->OnListClick(0, 3);
    EXPECT_EQ(list->GetItemCount(), 6);

    // Out of edit mode the icon calls back: the number without "+", prefix allowed, page 1.
    Click(h->ButtonById(IDC_HISTORY_EDIT));
    EXPECT_FALSE(h->EditMode());
    const int unknown = FindRow(list, 3, Text(5016).utf8_string() + "\n   821055501234");
    ASSERT_GE(unknown, 0);
    h->OnListClick(unknown, 5);
    const VOICE_LINK_DATA m = WaitDialled(1);
    EXPECT_EQ(GetVoiceField(m.sVal2), "5821055501234");
    EXPECT_EQ(dlg->GetReturnPage(), kReturnHistory);
    EXPECT_EQ(dlg->GetCallerName(), "");
    EXPECT_EQ(dlg->CurrentPage(), dlg->CallPage());
}

TEST_F(ContactPagesTest, HistoryWithoutIdentitySendsNothingAndShowsItsFirstHint) {
    theApp.m_strUserSeq.clear();
    Post("/_test/contacts/reset");
    auto* page = new CCallHistoryDlg(dlg, wxPoint(0, 80), wxSize(322, 415));
    page->OnPageShown(true);
    EXPECT_FALSE(page->Loaded());
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    EXPECT_FALSE(page->List()->IsShown());
    EXPECT_EQ(LastTarget(), "");
    Save(page->RenderPage(), "softphone_history_empty.png");
    page->Destroy();

    // A download that is not a picture gives the default and leaves no file.
    wxBitmap bmp;
    std::string path;
    EXPECT_FALSE(DownloadHistoryImage(Base() + "/_test/web/body?size=10", bmp, path));
    EXPECT_EQ(path, "");
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(
        PathJoin(contacts::PictureFolderPath(contacts::PictureFolder::kHistory), "body?size=10"))));
}

// ---- contacts ----

TEST_F(ContactPagesTest, ContactsModesListsAndSearch) {
    ShowContacts();
    COrganizationDlg* c = Contacts();
    CListACtrl* list = c->List();
    // Starts on the organisation with no keyword: nothing asked, the hint shows.
    EXPECT_EQ(c->SearchType(), contacts::kModeOrganization);
    EXPECT_FALSE(c->ButtonById(IDC_CONTACT_ADD)->IsShown());
    EXPECT_EQ(list->GetItemCount(), 0);
    // Enter belongs to the page: in the keyword it refreshes (here: box 5070), elsewhere it
    // does nothing; it never ends the main window.
    auto enter = [](wxWindow* target) {
        wxKeyEvent e(wxEVT_CHAR_HOOK);
        e.m_keyCode = WXK_RETURN;
        e.SetEventObject(target);
        target->ProcessWindowEvent(e);
    };
    c->Keyword()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == c->Keyword(); }, 3000));
    enter(c->Keyword());
    ASSERT_EQ(boxes->Texts().size(), 1u);
    EXPECT_EQ(boxes->Texts()[0], Text(5070).utf8_string());
    c->ModeCombo()->SetFocus();
    PumpFor(30);
    enter(c->ModeCombo());
    EXPECT_EQ(boxes->Texts().size(), 1u);
    EXPECT_FALSE(dlg->Ended());

    // The own book: five entries, the picture in the organisation folder, the number's letter off.
    c->OnSearchTypeChange(contacts::kModeOwn);
    EXPECT_TRUE(c->ButtonById(IDC_CONTACT_ADD)->IsShown());
    EXPECT_NE(LastTarget().find("/Contact/RetrieveContactList.aspx?p_user_seq=1&p_device_type=P&p_token=700001"),
              std::string::npos);
    ASSERT_EQ(list->GetItemCount(), 5);
    EXPECT_TRUE(list->IsShown());
    const ContactValues first = c->RowValues(0);
    EXPECT_EQ(list->GetItemText(0, 3), first.numbers[0].substr(1));
    EXPECT_EQ(list->GetItemText(0, 2).find(first.name + "\n   ("), 0u);
    EXPECT_EQ(first.imagePath.rfind(contacts::PictureFolderPath(contacts::PictureFolder::kOrganization), 0), 0u);
    EXPECT_GE(list->Model().Cell(0, 1)->image, 2);
    EXPECT_EQ(list->Model().Cell(0, 5)->image, 1);
    const int outside = FindRow(list, 7, "한결 인테리어");
    ASSERT_GE(outside, 0);
    EXPECT_EQ(list->Model().Cell(outside, 1)->image, 0);  // no picture
    Save(c->RenderPage(), "softphone_contacts_page.png");
    Save(WindowShot(c), "softphone_contacts_window.png");

    // The organisation: a keyword searches, column 3 shows NUMBER2 as it is.
    c->OnSearchTypeChange(contacts::kModeOrganization);
    EXPECT_EQ(list->GetItemCount(), 0);
    c->Keyword()->ChangeValue(wxString::FromUTF8(first.name.substr(0, 3)));
    c->OnEnter();
    EXPECT_NE(LastTarget().find("SearchContactList.aspx?p_user_seq=1&p_device_type=P&p_token=700001&p_search_type=O"),
              std::string::npos);
    ASSERT_GE(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 3), list->GetItemText(0, 10));
    Save(c->RenderPage(), "softphone_contacts_search.png");
}

TEST_F(ContactPagesTest, NumberMenuCallsReachTheMessenger) {
    ShowContacts();
    COrganizationDlg* c = Contacts();
    CListACtrl* list = c->List();
    int shownItems = -1;
    int choose = 0;
    c->SetMenuChooser([&](wxMenu& menu, const wxPoint&) {
        shownItems = static_cast<int>(menu.GetMenuItemCount());
        return choose;
    });

    // Own contact: the mobile number without its letter, no prefix, back to contacts.
    c->OnSearchTypeChange(contacts::kModeOwn);
    ASSERT_GT(list->GetItemCount(), 0);
    const ContactValues own = c->RowValues(0);
    choose = 1301;
    c->OnListClick(0, 5);
    EXPECT_EQ(shownItems, 2);  // "M…" and "C…"
    VOICE_LINK_DATA m = WaitDialled(1);
    std::string expected = own.numbers[0].substr(1);
    expected.erase(std::remove(expected.begin(), expected.end(), '-'), expected.end());
    EXPECT_EQ(GetVoiceField(m.sVal2), expected);
    EXPECT_EQ(dlg->GetCallerName(), own.name);
    EXPECT_EQ(dlg->GetReturnPage(), kReturnContacts);
    EXPECT_EQ(dlg->GetCallerDept(), own.tag);

    // Dismissing the menu dials nothing.
    dlg->ReturnToContactsPage();
    choose = 0;
    c->OnListClick(0, 5);
    PumpFor(100);
    EXPECT_EQ(Dialled().size(), 1u);

    // An organisation number carries the prefix "5".
    c->OnSearchTypeChange(contacts::kModeOrganization);
    c->Keyword()->ChangeValue(wxString::FromUTF8(own.name.substr(0, 3)));
    c->OnEnter();
    ASSERT_GT(list->GetItemCount(), 0) << LastTarget() << " " << (boxes->Texts().empty() ? "" : boxes->Texts()[0]);
    const ContactValues org = c->RowValues(0);
    choose = 1301;
    c->OnListClick(0, 5);
    m = WaitDialled(2);
    std::string mobile = org.numbers[0];
    mobile.erase(std::remove(mobile.begin(), mobile.end(), '-'), mobile.end());
    EXPECT_EQ(GetVoiceField(m.sVal2), "5" + mobile);
}

TEST_F(ContactPagesTest, ContactsFailuresAndNoIdentity) {
    ShowContacts();
    COrganizationDlg* c = Contacts();
    c->OnSearchTypeChange(contacts::kModeOwn);
    ASSERT_EQ(c->List()->GetItemCount(), 5);
    boxes->Clear();

    Post("/_test/contacts/mode?reply=nonjson&count=1");
    c->FillContactList();
    Post("/_test/contacts/mode?reply=numeric&count=1");
    c->FillContactList();
    ASSERT_EQ(boxes->Texts().size(), 2u);
    EXPECT_EQ(boxes->Texts()[0], Text(5077).utf8_string());
    EXPECT_EQ(boxes->Texts()[1], "숫자 상태");
    EXPECT_EQ(c->List()->GetItemCount(), 0);
    EXPECT_FALSE(c->List()->IsShown());

    // Without an identity nothing is sent and the list stays as it is.
    c->FillContactList();
    ASSERT_EQ(c->List()->GetItemCount(), 5);
    Post("/_test/contacts/reset");
    theApp.m_strToken.clear();
    c->FillContactList();
    c->FillSearchResult("C", "a");
    EXPECT_EQ(LastTarget(), "");
    EXPECT_EQ(c->List()->GetItemCount(), 5);
}

TEST_F(ContactPagesTest, CardAndEditorsOpenBesideAndReportBack) {
    ShowContacts();
    COrganizationDlg* c = Contacts();
    c->OnSearchTypeChange(contacts::kModeOwn);
    ASSERT_EQ(c->List()->GetItemCount(), 5);

    // A row opens the card with the row's twelve values, beside the page.
    c->OnListClick(1, 2);
    FakeContactWindow* card = Only("card");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->searchType, contacts::kModeOwn);
    EXPECT_EQ(card->values.contactSeq, c->RowValues(1).contactSeq);
    EXPECT_EQ(card->values.imagePath, c->RowValues(1).imagePath);
    EXPECT_EQ(card->GetSize(), wxSize(322, 482));
    const wxRect page = c->GetScreenRect();
    int x = 0, y = 0;
    contacts::ContactWindowOrigin({page.GetLeft(), page.GetTop(), page.GetRight() + 1, page.GetBottom() + 1},
                                  wxSystemSettings::GetMetric(wxSYS_SCREEN_X), x, y);
    EXPECT_EQ(card->GetPosition(), wxPoint(x, y));

    // Its menu asks for editing: the editor opens with the values, the card goes.
    card->editRequested = true;
    Report(c, EVT_CONTACT_CARD, 0);
    EXPECT_EQ(Only("card"), nullptr);
    FakeContactWindow* edit = Only("edit");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->values.name, c->RowValues(1).name);

    // Saved: the keyword goes, the own list again, and the timed notice.
    c->Keyword()->ChangeValue("x");
    Post("/_test/contacts/reset");
    Post("/_test/contacts/identity?user=1&token=700001");
    Report(c, EVT_CONTACT_UPDATED, 1);
    EXPECT_EQ(Only("edit"), nullptr);
    EXPECT_TRUE(c->Keyword()->GetValue().empty());
    EXPECT_NE(LastTarget().find("RetrieveContactList.aspx"), std::string::npos);
    ASSERT_FALSE(boxes->Shown().empty());
    EXPECT_EQ(boxes->Shown().back().text, Text(5069).utf8_string());
    EXPECT_EQ(boxes->Shown().back().timeoutMs, 1000u);
    EXPECT_EQ(boxes->Shown().back().style, MB_OK | MB_ICONEXCLAMATION);

    // The add dialog: opening it closes any other; a save refreshes and tells.
    c->OnListClick(0, 2);
    ASSERT_TRUE(Only("card"));
    Click(c->ButtonById(IDC_CONTACT_ADD));
    EXPECT_EQ(Only("card"), nullptr);
    ASSERT_TRUE(Only("add"));
    boxes->Clear();
    Report(c, EVT_CONTACT_ADDED, 0);
    EXPECT_EQ(Only("add"), nullptr);
    EXPECT_TRUE(boxes->Shown().empty());
    Click(c->ButtonById(IDC_CONTACT_ADD));
    Post("/_test/contacts/reset");
    Post("/_test/contacts/identity?user=1&token=700001");
    Report(c, EVT_CONTACT_ADDED, 1);
    EXPECT_NE(LastTarget().find("RetrieveContactList.aspx"), std::string::npos);
    ASSERT_EQ(boxes->Texts().size(), 1u);
    EXPECT_EQ(boxes->Texts()[0], Text(5069).utf8_string());

    // A deleted contact: the card goes, the list again, notice 5073.
    c->OnListClick(0, 2);
    boxes->Clear();
    Report(c, EVT_CONTACT_CARD, 1);
    EXPECT_EQ(Only("card"), nullptr);
    ASSERT_EQ(boxes->Texts().size(), 1u);
    EXPECT_EQ(boxes->Texts()[0], Text(5073).utf8_string());

    // A window that goes by itself is forgotten; the page's end closes what is open.
    c->OnListClick(0, 2);
    Only("card")->Destroy();
    wxTheApp->ProcessIdle();  // the toolkit deletes it at its next idle time
    EXPECT_EQ(c->OpenCard(), nullptr);
    c->OnListClick(0, 2);
    ASSERT_TRUE(c->OpenCard());
}

TEST(ScaleImageTo34Test, StretchesAndFillsTransparencyWithBlack) {
    wxImage wide(68, 17);
    wide.SetRGB(wxRect(0, 0, 68, 17), 200, 10, 10);
    wide.InitAlpha();
    for (int x = 0; x < 68; ++x)
        for (int y = 0; y < 17; ++y) wide.SetAlpha(x, y, x < 34 ? 255 : 0);
    const wxImage s = ScaleImageTo34(wide);
    ASSERT_TRUE(s.IsOk());
    EXPECT_EQ(s.GetSize(), wxSize(34, 34));
    EXPECT_FALSE(s.HasAlpha());
    EXPECT_EQ(s.GetRed(2, 30), 200);  // stretched over the whole height
    EXPECT_EQ(s.GetRed(31, 5), 0);    // transparent became black
    EXPECT_FALSE(ScaleImageTo34(wxImage()).IsOk());
}

}  // namespace
}  // namespace orvi::softphone
