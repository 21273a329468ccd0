/*
 * Draws one line of text that a timer moves leftwards across the control. Start resets the offset
 * and sets the timer going; each tick adds the step and asks for a repaint, and OnPaint derives
 * the text's position from the offset and starts it over once the text has gone. Until an owner is
 * set by SetMarqueeFont or Start, the control paints as a plain label.
 */
#include "shared/gui/marquee.h"

#include <wx/dcbuffer.h>

namespace orvi {

namespace {
// The lowest byte is red: 0xFADBC7 becomes red 199, green 219, blue 250.
wxColour FromColorRef(std::uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
}  // namespace

CMarquee::CMarquee(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE), m_timer(this, kTimerId) {
    // wxAutoBufferedPaintDC requires this style. The background is then not erased beforehand, so
    // OnPaint must fill the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CMarquee::OnPaint, this);
    Bind(wxEVT_TIMER, &CMarquee::OnTimer, this, kTimerId);
}

CMarquee::~CMarquee() { Stop(); }

void CMarquee::SetMarqueeFont(wxWindow* owner, const wxString& face, int points) {
    m_pOwner = owner;
    m_font = wxFont(wxFontInfo(points).FaceName(face));
}

void CMarquee::Start(const wxString& text, std::uint32_t background, int step, int intervalMs) {
    Stop();
    m_nOffset = 0;
    m_nStep = step;
    m_sText = text;
    m_crBackground = background;
    // Setting the owner switches OnPaint to the scrolling form. Stop does not clear it, so a
    // stopped text stays where it was last drawn.
    m_pOwner = this;
    m_timer.Start(intervalMs);
    m_nTimerId = kTimerId;
}

void CMarquee::Stop() {
    m_timer.Stop();
    m_nTimerId = -1;
}

void CMarquee::Tick() {
    m_nOffset += m_nStep;
    if (m_pOwner) Refresh(true);
}

void CMarquee::OnTimer(wxTimerEvent& event) {
    if (event.GetId() == kTimerId)
        Tick();
    else
        event.Skip();
}

void CMarquee::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    if (!m_pOwner) {
        // A plain static: the text on the parent's background.
        dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
        dc.Clear();
        dc.SetFont(GetFont());
        dc.DrawText(m_sText, 0, 0);
        return;
    }
    dc.SetClippingRegion(wxRect(client));
    const wxColour background = FromColorRef(m_crBackground);
    if (m_font.IsOk()) dc.SetFont(m_font);
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(m_sText, &tw, &th);
    int y = (client.GetHeight() - th) / 2;
    if (y < 0) y = 0;
    int x = client.GetWidth() - m_nOffset;
    // With a width of 200, a text of 80 and a step of 5, this is reached at offset 280, after 56
    // ticks. x keeps its old value for this paint, so the new start shows at the next one.
    if (x + tw <= 0) m_nOffset = 0;  // the text has left the control: it re-enters from the right
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetTextForeground(wxColour(255 - background.Red(), 255 - background.Green(), 255 - background.Blue()));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(m_sText, x, y);
    dc.SetTextForeground(*wxBLACK);
}

}  // namespace orvi
