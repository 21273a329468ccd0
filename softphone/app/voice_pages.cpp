/*
 * Draws the softphone's pages and its incoming-call window, and carries a call from dialling to
 * the return to the earlier page. Dialling clears the owner's call-ended flag, has the owner show
 * the call page and then, unless told not to, sends the dial record to the messenger. The call
 * page gathers the caller's texts, follows the look it is given and, once the look is Ended, goes
 * back through the owner after a two-second timer. Each window paints through a Render method that
 * takes the device context. The table at the end builds the pages and the incoming window.
 */
#include "softphone/app/voice_pages.h"

#include <wx/dcclient.h>

#include "softphone/core/messenger_link.h"
#include "softphone/app/skin.h"
#include "softphone/core/voice_app.h"
#include "softphone/app/voice_dlg.h"
#include "softphone/core/dial_logic.h"

namespace orvi::softphone {

// ---- CVoicePage ----

CVoicePage::CVoicePage(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxPanel(owner, wxID_ANY, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE, name), owner_(owner) {
    // Render fills the whole client area itself, so the toolkit must not erase the background
    // first; that would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &CVoicePage::OnPaint, this);
    // The virtual call is made when the event arrives, not during construction, so a derived
    // page's OnPageShown is reached. Skip lets the toolkit's own handling go on.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        OnPageShown(e.IsShown());
        e.Skip();
    });
}

bool CVoicePage::HandlesKey(int) const { return false; }
void CVoicePage::OnPageShown(bool) {}

void CVoicePage::SetHint(const wxString& hint) {
    hint_ = hint;
    Refresh();
}

void CVoicePage::Render(wxDC& dc) {
    const wxRect rect(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
    if (hint_.empty()) return;
    dc.SetFont(MakePixelFont(theApp.m_strFontFace2, 13));
    dc.SetTextForeground(wxColour(0x33, 0x33, 0x33));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxSize ext = dc.GetTextExtent(hint_);
    // Centres the hint: in a page 300 wide, a text 100 wide starts at x = 100. A text wider than
    // the page gets a negative start and is cut at both ends.
    dc.DrawText(hint_, (rect.width - ext.x) / 2, (rect.height - ext.y) / 2);
}

void CVoicePage::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

// ---- CDialPage ----

void CDialPage::Dial(bool noSend, bool allowPrefix) {
    // With no number nothing changes: the page stays, the ended flag is kept and no record goes
    // out.
    if (number_.empty()) return;
    Owner()->SetCallEndedFlag(0);
    Owner()->ShowCallPage();
    if (!noSend) SendToMessenger(MakeDialRecord(number_, allowPrefix));
}

void CDialPage::SetNumberAndDial(const std::string& number) {
    SetNumber(number);
    Dial(false, true);
}

// ---- CCallPage ----

CCallPage::CCallPage(CORVIVoiceDlg* owner, const wxPoint& pos, const wxSize& size, const wxString& name)
    : CVoicePage(owner, pos, size, name) {
    // Both timers report to this page, so the ids 1 and 2 are what the handler tells them apart
    // by.
    endTimer_.SetOwner(this, 1);
    sendTimer_.SetOwner(this, 2);
    Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
        if (e.GetId() == 1) {
            // The call is over: its texts go, and the page it came from comes back.
            ResetCallInfo();
            Owner()->ReturnToReturnPage();
        } else {
            // Runs 100 ms after EndFromKeypad. The Ended look then starts the other timer, so the
            // page is left about 2.1 seconds after the keypad ended the call.
            SendToMessenger(MakeEndRecord(theApp.m_strCallNumber));
            SetLook(CallWindowLook::Ended);
        }
    });
}

// Makes the page ready for another call. look_ keeps its old value, which stays hidden because the
// next SetCallInfo sets connecting_, and Render puts that before the look.
void CCallPage::ResetCallInfo() {
    // An earlier call's return to its page must not take the new call's page away.
    endTimer_.Stop();
    imagePath_.clear();
    name_.clear();
    position_.clear();
    dept_.clear();
    number_.clear();
    inCall_ = false;
    connecting_ = false;
}

void CCallPage::SetCallInfo(const std::string& name, const std::string& position, const std::string& dept,
                            const std::string& number) {
    // The first non-empty value of each text wins until ResetCallInfo. After a number "101" alone,
    // a second call with name "Desk" and number "102" fills in the name but leaves "101".
    if (name_.empty()) name_ = name;
    if (position_.empty()) position_ = position;
    if (dept_.empty()) dept_ = dept;
    if (number_.empty()) number_ = number;
    // Only the first call after a reset shows the connecting status; later ones must not bring it
    // back over a look already set.
    if (!inCall_) {
        inCall_ = true;
        connecting_ = true;
    }
    Refresh();
}

void CCallPage::SetLook(CallWindowLook look) {
    look_ = look;
    connecting_ = false;
    // Any other look cancels a pending return, so a page that is in use again is not taken away.
    if (look == CallWindowLook::Ended) endTimer_.StartOnce(2000);
    else endTimer_.Stop();
    Refresh();
}

void CCallPage::EndFromKeypad() {
    Owner()->SetCallEndedFlag(1);
    sendTimer_.StartOnce(100);
}

void CCallPage::Render(wxDC& dc) {
    const wxRect rect(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(rect);
    dc.SetBrush(wxBrush(wxColour(229, 229, 229)));
    dc.DrawRectangle(1, 34, rect.width - 2, 18);
    unsigned status = 5027;
    switch (look_) {
        case CallWindowLook::Talking: status = 5033; break;
        case CallWindowLook::Held: status = 5034; break;
        case CallWindowLook::Resumed: status = 5033; break;
        case CallWindowLook::Ended: status = 5032; break;
        case CallWindowLook::Switching: status = 0; break;
    }
    // Connecting outranks the look, including one left from an earlier call.
    if (connecting_) status = 5027;
    // Status 0, used for Switching, means the text is the literal here and not one from the text
    // table.
    const wxString statusText = status ? wxString::FromUTF8(theApp.LoadText(status)) : wxString::FromUTF8(u8"전환중");
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(MakePixelFont(theApp.m_strFontFace, 12));
    dc.SetTextForeground(wxColour(120, 106, 162));
    dc.DrawText(statusText, 6, 36);
    dc.SetTextForeground(wxColour(51, 51, 51));
    dc.SetFont(MakePixelFont(theApp.m_strFontFace, 20, true));
    const wxString number = wxString::FromUTF8(number_);
    wxSize ext = dc.GetTextExtent(number);
    dc.DrawText(number, (rect.width - ext.x) / 2, 150);
    dc.SetFont(MakePixelFont(theApp.m_strFontFace, 14));
    // The space is added only with a position, so a name alone stays exactly centred.
    const wxString who = wxString::FromUTF8(name_ + (position_.empty() ? "" : " " + position_));
    ext = dc.GetTextExtent(who);
    dc.DrawText(who, (rect.width - ext.x) / 2, 185);
    const wxString dept = wxString::FromUTF8(dept_);
    ext = dc.GetTextExtent(dept);
    dc.DrawText(dept, (rect.width - ext.x) / 2, 207);
}

// ---- CIncomingWindow ----

CIncomingWindow::CIncomingWindow(CORVIVoiceDlg* owner)
    : wxDialog(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(320, 428), wxBORDER_NONE), owner_(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CIncomingWindow::OnPaint, this);
}

void CIncomingWindow::Render(wxDC& dc) {
    const wxRect rect(wxPoint(0, 0), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(238, 238, 238)));
    dc.DrawRectangle(rect);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetFont(MakePixelFont(theApp.m_strFontFace, 12));
    dc.SetTextForeground(wxColour(120, 106, 162));
    dc.DrawText(wxString::FromUTF8(theApp.LoadText(5017)), 6, 36);
    dc.SetTextForeground(wxColour(51, 51, 51));
    dc.SetFont(MakePixelFont(theApp.m_strFontFace, 20, true));
    // Number and name are read from the owner at each paint; this window keeps no copy, so a
    // changed value appears only with the next repaint.
    const wxString number = wxString::FromUTF8(owner_->GetIncomingNumber());
    wxSize ext = dc.GetTextExtent(number);
    dc.DrawText(number, (rect.width - ext.x) / 2, 150);
    dc.SetFont(MakePixelFont(theApp.m_strFontFace, 14));
    const wxString who = wxString::FromUTF8(owner_->GetCallerName());
    ext = dc.GetTextExtent(who);
    dc.DrawText(who, (rect.width - ext.x) / 2, 185);
}

void CIncomingWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

// ---- factories ----

VoicePageFactories& PageFactories() {
    // Built on the first call and shared afterwards. The reference is not const, so an entry
    // replaced by a caller applies to windows built later. The hint text is loaded when the
    // history page is made, not when the table is.
    static VoicePageFactories factories{
        [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) { return new CVoicePage(o, p, s, "contacts"); },
        [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) {
            auto* page = new CVoicePage(o, p, s, "history");
            page->SetHint(wxString::FromUTF8(theApp.LoadText(5079)));
            return page;
        },
        [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) { return new CDialPage(o, p, s, "dial"); },
        [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) { return new CCallPage(o, p, s, "call"); },
        [](CORVIVoiceDlg* o, const wxPoint& p, const wxSize& s) { return new CKeypadPage(o, p, s, "keypad"); },
        [](CORVIVoiceDlg* o) { return new CIncomingWindow(o); },
    };
    return factories;
}

}  // namespace orvi::softphone
