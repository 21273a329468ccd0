#pragma once
// A static text control that scrolls its text from right to left.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <cstdint>

namespace orvi {

class CMarquee : public wxWindow {
public:
    static constexpr int kTimerId = 100;

    CMarquee(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~CMarquee() override;

    // Stores the owner and creates the font (size in points).
    void SetMarqueeFont(wxWindow* owner, const wxString& face, int points);
    // Starts scrolling text on background colour (0xBBGGRR), step pixels per tick.
    void Start(const wxString& text, std::uint32_t background, int step, int intervalMs);
    void Stop();

    bool IsRunning() const { return m_nTimerId != -1; }
    int Offset() const { return m_nOffset; }
    // One timer tick (what the timer calls).
    void Tick();

    wxString m_sText;

private:
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);

    int m_nStep = 10;
    int m_nOffset = 0;
    int m_nTimerId = -1;
    std::uint32_t m_crBackground = 0xFFFFFF;
    wxFont m_font;
    wxWindow* m_pOwner = nullptr;
    wxTimer m_timer;
};

}  // namespace orvi
