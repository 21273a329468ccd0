/*
 * Builds a window of four tabs over four page windows that all exist from construction on, so
 * switching tabs only changes which page is visible and edits on a hidden page survive. The dialog
 * and its pages work on the same application object, reached through the settings context. Saving
 * runs through OnOK, which collects from the pages and then applies them one after another; the
 * cancel button, the close button and Esc all end in OnCancel. Both paths finish by ending the
 * modal loop.
 */
#include "messenger/ui/opt_main_dlg.h"

#include "messenger/core/app/app_env.h"
#include "messenger/core/app/app_messages.h"
#include "messenger/core/app/orvi_app_core.h"
#include "messenger/ui/opt_pages.h"
#include "messenger/ui/settings_rules.h"
#include "messenger/ui/ui_util.h"
#include "platform/winmsg.h"

namespace orvi {

namespace {
// In pixels. Painting and the drag test share this height, so the area that moves the window (y 0
// to 40) is the one painted as the title band.
constexpr int kBandHeight = 41;
}

COptMainDlg::COptMainDlg(const SettingsContext& context, wxWindow* parent)
    : CBaseDlg(parent, IDD_OPT_MAIN, U8("환경설정"), DluToPixels(288, 241), wxBORDER_SIMPLE), ctx_(context) {
    SetBackgroundColorRef(0xFFFFFF);
    SetFont(MakeSkinFont(kFaceArial, 9));
    titleFont_ = SettingsHeadingFont();

    close_ = MakePopupCloseButton(this, IDC_OPT_CLOSE, DluRect(271, 6, 11, 11));

    const char* tabTexts[4] = {"기본설정", "알림", "대화", "통화"};
    for (int i = 0; i < 4; ++i) {
        CButtonD* tab = new CButtonD(this, IDC_OPT_TAB_FIRST + i, U8(tabTexts[i]), DluRect(72 * i, 22, 72, 22));
        tab->toggleMode = true;
        tab->group = &tabGroup_;
        tab->drawText = true;
        tab->textAlign = TA_CENTER;
        tab->textXOffset = tab->textYOffset = 0;
        // The low byte is red: 0x948C14 reads as red 0x14 = 20, green 0x8C = 140, blue 0x94 = 148.
        tab->textColor = 0x999999;        // RGB(153, 153, 153)
        tab->activeTextColor = 0x948C14;  // RGB(20, 140, 148)
        tab->SetTextFont(SettingsHeadingFont());
        tab->LoadStateBitmaps(GetSkinBitmapPath("btn_tab_u.bmp"), GetSkinBitmapPath("btn_tab_d.bmp"));
        tabs_[i] = tab;
        tabGroup_.push_back(tab);
    }

    save_ = MakeCaptionButton(this, wxID_OK, "저장", DluRect(108, 223, 33, 13), "btn_default_p_u.bmp",
                              "btn_default_p_d.bmp", 0xFFFFFF);
    cancel_ = MakeCaptionButton(this, wxID_CANCEL, "취소", DluRect(146, 223, 33, 13), "btn_default_w_u.bmp",
                                "btn_default_w_d.bmp");

    page1_ = new COptSub1Dlg(this, ctx_);
    PlacePage(page1_);
    page2_ = new COptSub2Dlg(this, ctx_);
    PlacePage(page2_);
    page3_ = new COptSub3Dlg(this, ctx_);
    PlacePage(page3_);
    page4_ = new COptSub4Dlg(this, ctx_);
    PlacePage(page4_);

    // The tabs across the whole client width (the rest to the last one).
    const std::array<TabSpan, 4> spans = SplitTabs(GetClientSize().x);
    for (int i = 0; i < 4; ++i) {
        const wxRect r = tabs_[i]->GetRect();
        tabs_[i]->SetSize(spans[i].x, r.y, spans[i].width, r.height);
    }
    // Must follow the creation of all tabs and pages, because ShowPage goes through all eight
    // pointers.
    ShowPage(0);

    for (int i = 0; i < 4; ++i) Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) { ShowPage(i); }, IDC_OPT_TAB_FIRST + i);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); }, wxID_CANCEL);
    // Close() raises the close event, so this button and a close from the system share the handler
    // bound below.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, IDC_OPT_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    drag_ = std::make_unique<CBandDrag>(this, this, [](const wxPoint& p) { return p.y < kBandHeight; });
    CentreOnScreen();
}

COptMainDlg::~COptMainDlg() { DetachHandle(); }

// Adds the offset to the current position, so it may run only once per page; a second call would
// push the page down another 82 pixels.
void COptMainDlg::PlacePage(wxWindow* page) {
    const wxRect r = page->GetRect();
    page->SetSize(r.x, r.y + kOptPageTop, r.width, r.height);
}

// An index outside 0..3 hides every page and unchecks every tab; ShownPage then gives -1.
void COptMainDlg::ShowPage(int index) {
    COptPage* pages[4] = {page1_, page2_, page3_, page4_};
    for (int i = 0; i < 4; ++i) {
        pages[i]->Show(i == index);
        tabs_[i]->SetChecked(i == index);
    }
}

int COptMainDlg::ShownPage() const {
    const COptPage* pages[4] = {page1_, page2_, page3_, page4_};
    for (int i = 0; i < 4; ++i)
        if (pages[i]->IsShown()) return i;
    return -1;
}

int COptMainDlg::DoModal() { return RunModal(this); }

// Reading must be finished before the first apply: page 1 may upload a photo and send a request,
// which a later refusal could not take back. A failed upload does not stop the save, since
// ApplySettings returns nothing.
bool COptMainDlg::OnOK() {
    COptPage* pages[4] = {page1_, page2_, page3_, page4_};
    for (COptPage* p : pages)
        if (!p->ReadControls()) return false;
    page1_->ApplySettings();
    COptionInfo& o = ctx_.app->options;
    // The alert page has no apply step of its own; its public values, filled by ReadControls just
    // before, are copied from here.
    o.SetPopup(page2_->popup ? 1 : 0);
    o.SetAlarmSound(page2_->sound ? 1 : 0);
    o.SetAutoWay(page2_->holdMobile ? 1 : 0);
    o.SetNotiSec(IndexToNotiSec(page2_->secondsIndex));
    page3_->ApplySettings();
    page4_->ApplySettings();
    EndWith(this, IDOK);
    return true;
}

void COptMainDlg::OnCancel() { EndWith(this, IDCANCEL); }

bool COptMainDlg::OnPreKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        OnCancel();
        return true;
    }
    // Enter saves only from the save button itself (a page swallows it).
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) return true;
    return false;
}

LRESULT COptMainDlg::OnWindowMessage(unsigned, WPARAM, LPARAM) { return 0; }

// The grey fill covers the whole client area, so the title band has to be drawn after it.
void COptMainDlg::OnCustomPaint(wxDC& dc) {
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(243, 243, 243)));
    dc.DrawRectangle(0, 0, client.x, client.y);
    DrawTitleBand(dc, client.x, kBandHeight, "환경설정", titleFont_, 15, 15, false);
}

}  // namespace orvi
