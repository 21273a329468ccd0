#pragma once
// CHyperLink: a text that is a web link. Link colours, underlined while the mouse is
// over it, a hand cursor and a tooltip; the window fits its text; a click opens the URL
// with the desktop (xdg-open), falling back to the desktop's handler for HTML files.
#include <wx/control.h>
#include <wx/font.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvi {

// The reason shown after "Unable to open hyperlink:\n\n" for a shell result.
std::string GetHyperlinkErrorText(int result);

// The HTML handler's command (a desktop entry's Exec line) cut at its first field code
// for the file or URL: a field code between double quotes is cut with its quotes, else
// the first bare one (%u, %U, %f, %F); a command with none is used whole. Trailing
// blanks go.
std::string CutBrowserCommand(const std::string& exec);
// The words of an Exec line: blanks separate, double quotes group (inside them a
// backslash escapes a double quote, backquote, dollar or backslash); the remaining field
// codes are dropped and %% is %. Empty for a broken line.
std::vector<std::string> SplitExecCommand(const std::string& command);
// False for a URL that must not be handed to a command: one holding a double quote or a
// control character.
bool IsUrlSafeForCommand(const std::string& url);

// How a URL is opened; the default steps use the platform shell and the desktop's
// text/html handler (mimeapps.list and the applications folders of the XDG data dirs).
struct HyperlinkOpenSteps {
    std::function<int(const std::string& url)> shellOpen;
    std::function<std::string()> htmlHandlerExec;  // "" when there is none
    std::function<int(const std::vector<std::string>& argv)> start;
};
HyperlinkOpenSteps DefaultHyperlinkOpenSteps();
// The shell's result (above 32 is success), or the fallback's when the shell failed and
// a handler exists.
int OpenHyperlinkUrl(const std::string& url, const HyperlinkOpenSteps& steps);
// The Exec line of the desktop's default handler for text/html; "" when none.
std::string DesktopHtmlHandlerExec();

class CHyperLink : public wxControl {
public:
    // text empty: the URL is shown; url empty: the text is the URL.
    CHyperLink(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size,
               const std::string& url = {}, long style = 0);

    void SetLinkUrl(const std::string& url, const wxString& tip);
    const std::string& GetLinkUrl() const { return url_; }
    bool IsVisited() const { return visited_; }
    bool IsOver() const { return over_; }
    // The colour the text shows now (0x00BBGGRR).
    std::uint32_t CurrentTextColor() const;
    bool Underlined() const { return underlined_; }
    // What a click does: opens the URL; success marks it visited, failure beeps and
    // shows the reason. Returns the result.
    int OpenLink();
    // Replaces how links are opened (tests); empty restores the default.
    static void SetOpenSteps(HyperlinkOpenSteps steps);

    std::uint32_t linkColor = 0xEE0000;
    std::uint32_t visitedColor = 0x8B1A55;
    std::uint32_t hoverColor = 0x0000FF;
    int underlineMode = -1;  // -1: underlined only while the mouse is over it
    bool fitToText = true;

protected:
    wxSize DoGetBestSize() const override;

private:
    void FitToText();
    void SetOver(bool over);
    void OnPaint(wxPaintEvent& e);
    void OnEnter(wxMouseEvent& e);
    void OnLeave(wxMouseEvent& e);
    void OnClick(wxMouseEvent& e);
    std::string url_;
    wxFont plain_, underlinedFont_;
    bool over_ = false, visited_ = false, underlined_ = false, pressed_ = false;
};

}  // namespace orvi
