/*
 * Builds the settings window with its pages, fills their controls from the stored settings and
 * carries edited values back out. CEnvSetDlg creates the three pages once as its children and
 * switches between them with ShowPage; a button press inside a page reaches that page first and
 * the window only when the page skips it. The basic and advanced pages read the store in their
 * constructors alone, so switching tabs keeps unsaved input. Their OnSave stores the values and
 * then applies them through SetTopMost or FeedVoipAccount, using the main window and adapter held
 * by CEnvSetDlg.
 */
#include "softphone/app/settings_dlg.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>

#include "platform/message_box.h"
#include "platform/text.h"
#include "softphone/core/voice_app.h"

namespace orvi::softphone {

namespace {

// The templates' dialog units (8-point "MS Shell Dlg", base unit 6 x 13 pixels),
// converted once to pixels.
constexpr int DluX(int dlu) { return (dlu * 6 + 2) / 4; }
// Four horizontal units make one base width of 6 and eight vertical units one base height of 13.
// Adding half the divisor rounds to nearest for values from zero up: DluPoint(11, 13) gives (68 /
// 4, 173 / 8) = (17, 21).
constexpr int DluY(int dlu) { return (dlu * 13 + 4) / 8; }
wxPoint DluPoint(int x, int y) { return wxPoint(DluX(x), DluY(y)); }
wxSize DluSize(int w, int h) { return wxSize(DluX(w), DluY(h)); }

const wxColour kTitleBand(242, 242, 242);
const wxColour kBottomBand(243, 243, 243);
const wxColour kTitleText(75, 61, 109);
const wxColour kGroupText(120, 106, 162);
const wxColour kLabelText(51, 51, 51);
const wxColour kEditBack(238, 238, 238);

wxString Text(unsigned id) { return wxString::FromUTF8(theApp.LoadText(id)); }

CGdipButton* MakeImageButton(wxWindow* parent, int id, int stdImage, int altImage, unsigned textId, int x, int y,
                             int w, int h) {
    auto* b = new CGdipButton(parent, id, textId ? Text(textId) : wxString(), wxPoint(x, y), wxSize(w, h));
    b->LoadStdImage(stdImage, "PNG");
    b->LoadAltImage(altImage, "PNG");
    return b;
}

CFontStatic* MakeLabel(wxWindow* parent, int id, const char* text, const wxPoint& pos, const wxSize& size,
                       const wxColour& colour, unsigned flags) {
    auto* label = new CFontStatic(parent, id, wxString::FromUTF8(text), pos, size);
    label->SetFontStyle(theApp.m_strFontFace, 12, colour, flags);
    // Has to match the white page: without a background of its own, CFontStatic::Render fills the
    // label with the system's button face colour.
    label->SetBackground(*wxWHITE);
    return label;
}

}  // namespace

// Changes one style bit and leaves the others as they are. A null window is ignored, so callers
// may pass a main window that was not found, and a window already in the wanted state is not
// touched.
void SetTopMost(wxWindow* window, bool on) {
    if (!window) return;
    const long style = window->GetWindowStyleFlag();
    const long wanted = on ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP);
    if (wanted != style) window->SetWindowStyleFlag(wanted);
}

// ---- pages ----

CSettingsPage::CSettingsPage(CEnvSetDlg* owner, int id)
    : wxPanel(owner, id, wxPoint(0, 80), wxSize(kSettingsWidth, 400), wxTAB_TRAVERSAL | wxBORDER_NONE),
      owner_(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CSettingsPage::OnPaint, this);
}

void CSettingsPage::DrawSkinBackground(wxDC& dc, const wxRect& rect) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
}

void CSettingsPage::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DrawSkinBackground(dc, wxRect(GetClientSize()));
}

void CSettingsPage::MakeButtons(int saveId, int closeId) {
    MakeImageButton(this, saveId, 218, 219, 5002, 93, 355, 64, 26);
    MakeImageButton(this, closeId, 220, 221, 5003, 163, 355, 64, 26);
    // Clicks on labels arrive here too, because CFontStatic reports them as wxEVT_BUTTON. Ids
    // other than these two are therefore passed on to the window's own handler.
    Bind(wxEVT_BUTTON, [this, saveId, closeId](wxCommandEvent& e) {
        if (e.GetId() == closeId) owner_->CloseAll();
        else if (e.GetId() == saveId) OnSave();
        else e.Skip();
    });
}

CBasicSetDlg::CBasicSetDlg(CEnvSetDlg* owner) : CSettingsPage(owner, wxID_ANY) {
    MakeLabel(this, IDC_BASIC_TITLE, u8"일반", DluPoint(11, 13), DluSize(73, 9), kGroupText, 0x41);
    auto box = [this](int id, const char* text, int y) {
        auto* b = new wxCheckBox(this, id, wxString::FromUTF8(text), DluPoint(17, y), DluSize(110, 11));
        b->SetBackgroundColour(*wxWHITE);
        // The toolkit's check box needs a few pixels more than the template gives it.
        wxSize size = b->GetBestSize();
        size.IncTo(DluSize(110, 11));
        b->SetSize(size);
        return b;
    };
    autoStart_ = box(IDC_CHECK_AUTO_START, u8"Windows 실행 시 자동 시작", 34);
    autoHide_ = box(IDC_CHECK_AUTO_HIDE, u8"실행 시 창 숨기기", 54);
    topMost_ = box(IDC_CHECK_TOP_MOST, u8"항상 위에 보이기", 74);
    // The missed-call options stay hidden: nothing shows, sets or reads them.
    MakeLabel(this, IDC_BASIC_MISSED_TITLE, u8"부재중 통화 알림", DluPoint(11, 111), DluSize(73, 9), kGroupText, 0x41)
        ->Hide();
    const struct {
        int id, x;
        const char* text;
    } options[] = {{IDC_RADIO_EVERY_2MIN, 17, u8"2분 마다"}, {IDC_RADIO_ONCE, 69, u8"한 번만"}, {IDC_RADIO_NEVER, 121, u8"알리지 않음"}};
    for (const auto& o : options) {
        auto* r = new wxRadioButton(this, o.id, wxString::FromUTF8(o.text), DluPoint(o.x, 131), DluSize(49, 11));
        wxSize size = r->GetBestSize();
        size.IncTo(DluSize(49, 11));
        r->SetSize(size);
        r->Hide();
    }
    MakeButtons(IDC_BASIC_SAVE, IDC_BASIC_CLOSE);

    const GeneralSettings g = ReadGeneralSettings();
    autoStart_->SetValue(g.autoStart);
    autoHide_->SetValue(g.autoHide);
    topMost_->SetValue(g.topMost);
}

void CBasicSetDlg::OnSave() {
    GeneralSettings wanted;
    wanted.autoStart = autoStart_->GetValue();
    wanted.autoHide = autoHide_->GetValue();
    wanted.topMost = topMost_->GetValue();
    // The result tells what holds after the save: if autoStart was wanted but comes back false,
    // its box is cleared, while the other two boxes keep what was clicked.
    const GeneralSettings saved = SaveGeneralSettings(wanted);
    // A start that will not happen is not shown.
    if (saved.autoStart != wanted.autoStart) autoStart_->SetValue(saved.autoStart);
    SetTopMost(Owner()->MainWindow(), saved.topMost);
}

// The advanced page's rows: label, its place, the edit and the value it holds.
struct CAdvanceSetDlg::Row {
    int labelId;
    const char* label;
    int labelY;
    int editId;
    int editY;
    // A pointer to member lets one table serve both directions: the constructor reads the field
    // through it to fill the edit, and Values writes the edit's text back through it.
    std::string AccountSettings::*value;
};

// Row i belongs to edits_[i], an index shared by the constructor, Edit and Values. edits_ holds
// nine pointers, so a longer table needs a longer array. Each edit starts 7 pixels above its
// label, as in 42 - 35, and rows of one group lie 27 pixels apart.
const CAdvanceSetDlg::Row* CAdvanceSetDlg::Rows(std::size_t& count) {
    static const Row kRows[] = {
        {1048, "User", 42, IDC_EDIT_USER, 35, &AccountSettings::user},
        {1052, "ID", 69, IDC_EDIT_AUTH_ID, 62, &AccountSettings::id},
        {1055, "Password", 96, IDC_EDIT_PASSWORD, 89, &AccountSettings::password},
        {1059, "Display Name", 123, IDC_EDIT_DISPLAY_NAME, 116, &AccountSettings::displayName},
        {1063, "Domain", 180, IDC_EDIT_DOMAIN, 173, &AccountSettings::domain},
        {1067, "SIP Proxy Server IP", 207, IDC_EDIT_PROXY_IP, 200, &AccountSettings::proxyIp},
        {1071, "SIP Proxy Server Port", 234, IDC_EDIT_PROXY_PORT, 227, &AccountSettings::proxyPort},
        {1075, "Audio", 291, IDC_EDIT_AUDIO, 284, &AccountSettings::audio},
        {1079, "Video", 318, IDC_EDIT_VIDEO, 311, &AccountSettings::video},
    };
    count = sizeof kRows / sizeof *kRows;
    return kRows;
}

CAdvanceSetDlg::CAdvanceSetDlg(CEnvSetDlg* owner) : CSettingsPage(owner, wxID_ANY) {
    const struct {
        int id;
        const char* text;
        int y;
    } groups[] = {{1047, "Account Settings", 15}, {1049, "Server Settings", 153}, {1050, "Codec Priority", 264}};
    for (const auto& g : groups) MakeLabel(this, g.id, g.text, wxPoint(15, g.y), wxSize(290, 20), kGroupText, 0x41);

    const wxFont pageFont = MakePixelFont(theApp.m_strFontFace, 12);
    const AccountSettings stored = ReadAccountSettings();
    std::size_t count = 0;
    const Row* rows = Rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Row& r = rows[i];
        MakeLabel(this, r.labelId, r.label, wxPoint(25, r.labelY), wxSize(150, 26), kLabelText, 0x40);
        const long style = wxBORDER_NONE | (r.editId == IDC_EDIT_PASSWORD ? wxTE_PASSWORD : 0);
        auto* edit = new CPhoneEdit(this, r.editId, wxString(), wxPoint(180, r.editY), wxSize(120, 24), style);
        edit->SetBackColor(kEditBack);
        edit->SetTextColor(kLabelText);
        edit->SetFont(pageFont);
        // The formatting rectangle 10 pixels in at the sides and 6 at the top.
        edit->SetMargins(10, 6);
        edit->ChangeValue(wxString::FromUTF8(stored.*r.value));
        edits_[i] = edit;
    }
    MakeButtons(IDC_ADV_SAVE, IDC_ADV_CLOSE);
}

CPhoneEdit* CAdvanceSetDlg::Edit(int id) const {
    std::size_t count = 0;
    const Row* rows = Rows(count);
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].editId == id) return edits_[i];
    return nullptr;
}

// Starts from a default AccountSettings and overwrites the listed fields. The cut at 255 applies
// to the returned copy only, so an edit can go on showing more than is saved.
AccountSettings CAdvanceSetDlg::Values() const {
    AccountSettings v;
    std::size_t count = 0;
    const Row* rows = Rows(count);
    for (std::size_t i = 0; i < count; ++i)
        v.*rows[i].value = TruncateUtf16(edits_[i]->GetValue().ToStdString(wxConvUTF8), 255);
    return v;
}

// Runs check, question, store and engine in this order; a missing field or any answer but yes ends
// it with nothing changed. One copy of the values is checked, stored and fed.
void CAdvanceSetDlg::OnSave() {
    const std::string caption = theApp.LoadText(5004);
    const WindowHandle owner = Owner()->NotifyWindow();
    const AccountSettings v = Values();
    if (const unsigned missing = FirstMissingAccountField(v)) {
        ShowMessageBox(owner, theApp.LoadText(missing), caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (ShowMessageBox(owner, theApp.LoadText(5011), caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    WriteAccountSettings(v);
    FeedVoipAccount(Owner()->Adapter(), v, Owner()->NotifyWindow());
}

// ---- the window ----

CEnvSetDlg::CEnvSetDlg(wxWindow* mainWindow, VoipAccountTarget* adapter)
    : mainWindow_(mainWindow ? mainWindow : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr)), adapter_(adapter) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(nullptr, wxID_ANY, Text(5041), wxDefaultPosition, wxSize(kSettingsWidth, kSettingsHeight), wxBORDER_SIMPLE);
    // (Only a real difference is applied: a resize to the size it has keeps GTK from
    // drawing the children.)
    const wxSize want(kSettingsWidth, kSettingsHeight);
    // Adds the missing client size to the outer size: with a client area of 318 x 478 inside 320 x
    // 480, the window grows to 322 x 482.
    if (GetClientSize() != want) SetSize(GetSize() + want - GetClientSize());
    titleFont_ = MakePixelFont(theApp.m_strFontFace, 12, true);

    close_ = MakeImageButton(this, IDC_SET_CLOSE, 222, 223, 0, 287, 10, 24, 24);
    // The tab buttons are 106, 107 and 107 pixels wide and fill the width of 320; from y 40 they
    // reach down to 80, where the pages begin.
    tabBasic_ = MakeImageButton(this, IDC_SET_TAB_BASIC, 247, 248, 5038, 0, 40, 106, 40);
    tabSound_ = MakeImageButton(this, IDC_SET_TAB_SOUND, 249, 250, 5039, 106, 40, 107, 40);
    tabAdvanced_ = MakeImageButton(this, IDC_SET_TAB_ADVANCED, 249, 250, 5040, 213, 40, 107, 40);

    basic_ = new CBasicSetDlg(this);
    basic_->Hide();
    sound_ = new CSoundSetDlg(this);
    sound_->Hide();
    advanced_ = new CAdvanceSetDlg(this);
    // The advanced page is the only one not hidden here, so it must also be the current one;
    // otherwise ShowPage would leave it visible beside the next page.
    current_ = advanced_;
    advanced_->SetFocus();

    Bind(wxEVT_PAINT, &CEnvSetDlg::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_BUTTON, &CEnvSetDlg::OnButton, this);
    Bind(wxEVT_CLOSE_WINDOW, &CEnvSetDlg::OnCloseWindow, this);
    CentreOnScreen();
}

CEnvSetDlg::~CEnvSetDlg() = default;

VoipAccountTarget& CEnvSetDlg::Adapter() { return adapter_ ? *adapter_ : EngineAccountTarget(); }

// The cast gives null both for a missing main window and for one that is no MessageTarget; the
// handle is then a default one.
WindowHandle CEnvSetDlg::NotifyWindow() const {
    if (auto* target = dynamic_cast<MessageTarget*>(mainWindow_)) return target->GetTargetHandle();
    return WindowHandle();
}

CGdipButton* CEnvSetDlg::Button(int id) const {
    switch (id) {
        case IDC_SET_CLOSE: return close_;
        case IDC_SET_TAB_BASIC: return tabBasic_;
        case IDC_SET_TAB_SOUND: return tabSound_;
        case IDC_SET_TAB_ADVANCED: return tabAdvanced_;
        default: return nullptr;
    }
}

// The old page is hidden first, as both lie at the same place. Show is called even for the current
// page, because CloseAll hides the pages and leaves current_ unchanged.
void CEnvSetDlg::ShowPage(wxWindow* page) {
    if (!page) return;
    if (current_ && current_ != page) current_->Hide();
    page->Show();
    current_ = page;
}

void CEnvSetDlg::CloseAll() {
    for (wxWindow* page : {static_cast<wxWindow*>(basic_), static_cast<wxWindow*>(sound_),
                           static_cast<wxWindow*>(advanced_)})
        if (page) page->Hide();
    // EndModal is valid only during a modal run, hence the test. The result is wxID_CANCEL even
    // after a save, so a caller cannot tell from it whether anything was stored. The window is not
    // deleted here.
    if (IsModal()) EndModal(wxID_CANCEL);
    else Hide();
}

void CEnvSetDlg::OnButton(wxCommandEvent& e) {
    switch (e.GetId()) {
        case IDC_SET_CLOSE: CloseAll(); break;
        case IDC_SET_TAB_BASIC: ShowPage(basic_); break;
        case IDC_SET_TAB_SOUND: ShowPage(sound_); break;
        case IDC_SET_TAB_ADVANCED: ShowPage(advanced_); break;
        default: e.Skip(); break;
    }
}

void CEnvSetDlg::OnCloseWindow(wxCloseEvent&) { CloseAll(); }

// Ignores the rectangle and draws the whole window: bands of 40, 398 and 42 pixels add up to the
// height of 480. The title needs titleFont_, which the constructor makes before it binds the paint
// handler.
void CEnvSetDlg::DrawSkinBackground(wxDC& dc, const wxRect&) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kTitleBand));
    dc.DrawRectangle(0, 0, kSettingsWidth, 40);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 40, kSettingsWidth, 398);
    dc.SetBrush(wxBrush(kBottomBand));
    dc.DrawRectangle(0, 438, kSettingsWidth, 42);
    dc.SetFont(titleFont_);
    dc.SetTextForeground(kTitleText);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(Text(5041), 15, 15);
}

void CEnvSetDlg::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DrawSkinBackground(dc, wxRect(GetClientSize()));
}

// Composes the picture in memory: the window's own background, then its shown children. Only
// CGdipButton and CFontStatic are rendered inside a page, so the places of check boxes and edits
// show the page's white.
wxBitmap CEnvSetDlg::RenderWindow() {
    const wxSize size = GetClientSize();
    wxBitmap bmp(size.x, size.y, 24);
    wxMemoryDC dc(bmp);
    DrawSkinBackground(dc, wxRect(size));
    for (wxWindow* child : GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel()) continue;
        const wxPoint pos = child->GetPosition();
        dc.SetDeviceOrigin(pos.x, pos.y);
        if (auto* button = dynamic_cast<CGdipButton*>(child)) {
            button->Render(dc);
        } else if (auto* page = dynamic_cast<CSettingsPage*>(child)) {
            page->DrawSkinBackground(dc, wxRect(page->GetClientSize()));
            for (wxWindow* c : page->GetChildren()) {
                if (!c->IsShown()) continue;
                const wxPoint p = c->GetPosition();
                // Render draws from (0, 0), so the origin moves to the page's position plus the
                // child's. A label at (15, 15) on the page at (0, 80) lands at (15, 95).
                dc.SetDeviceOrigin(pos.x + p.x, pos.y + p.y);
                if (auto* b = dynamic_cast<CGdipButton*>(c)) b->Render(dc);
                else if (auto* l = dynamic_cast<CFontStatic*>(c)) l->Render(dc);
                dc.SetDeviceOrigin(pos.x, pos.y);
            }
        }
    }
    dc.SetDeviceOrigin(0, 0);
    // The bitmap is taken out of the DC before it is returned, since one that is still selected
    // cannot be relied on elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bmp;
}

}  // namespace orvi::softphone
