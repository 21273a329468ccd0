/*
 * Shows a text link and opens its URL on a click. OpenLink hands the URL to OpenHyperlinkUrl,
 * which tries the shell first and, if that fails, the desktop's text/html handler: its command is
 * looked up in the desktop files, cut at the field code, split into words and started with the URL
 * as last argument. A result above 32 means success at each stage; a lower one picks the error
 * text. The mouse handlers and OpenLink change the hover and visited state that OnPaint draws
 * from.
 */
#include "messenger/ui/hyperlink.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "messenger/core/app/app_messages.h"
#include "messenger/ui/base_dlg.h"
#include "messenger/ui/draw_helpers.h"
#include "messenger/ui/ui_util.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/shell.h"

namespace orvi {

// Codes without a text of their own are shown by number: 7 gives "Unknown Error (7) occurred."
std::string GetHyperlinkErrorText(int r) {
    switch (r) {
        case 0: return "The operating system is out\nof memory or resources.";
        case 2: return "The specified file was not found.";
        case 3: return "The specified path was not found.";
        case 5: return "The operating system denied\naccess to the specified file.";
        case 8: return "There was not enough memory to complete the operation.";
        case 11: return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case 26: return "A sharing violation occurred. ";
        case 27: return "The filename association is\nincomplete or invalid.";
        case 28: return "The DDE transaction could not\nbe completed because the request timed out.";
        case 29: return "The DDE transaction failed.";
        case 30:
            return "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        case 31: return "There is no application associated\nwith the given filename extension.";
        case 32: return "The specified dynamic-link library was not found.";
        default: break;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "Unknown Error (%d) occurred.", r);
    return buf;
}

namespace {
constexpr const char* kFileFieldCodes[] = {"%u", "%U", "%f", "%F"};

// npos is the largest std::size_t, so std::min passes over codes that are not found, and the
// result is npos only when none is.
std::size_t FirstFieldCode(const std::string& s, std::size_t from = 0) {
    std::size_t best = std::string::npos;
    for (const char* code : kFileFieldCodes) best = std::min(best, s.find(code, from));
    return best;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}
}  // namespace

// A quoted code wins even over an earlier bare one: app %f "%u" is cut to app %f, and
// SplitExecCommand later drops the %f. A code inside longer quoted text, as in app "a %u", is cut
// as a bare one; that leaves an open quote, which SplitExecCommand answers with an empty list.
std::string CutBrowserCommand(const std::string& exec) {
    // A quoted field code: "...%u" as a whole word.
    for (std::size_t p = FirstFieldCode(exec); p != std::string::npos; p = FirstFieldCode(exec, p + 1)) {
        // Field codes are two characters long, so p + 2 is the closing quote, and cutting at p - 1
        // removes the opening one too.
        if (p > 0 && exec[p - 1] == '"' && p + 2 < exec.size() && exec[p + 2] == '"') return TrimRight(exec.substr(0, p - 1));
    }
    const std::size_t p = FirstFieldCode(exec);
    return TrimRight(p == std::string::npos ? exec : exec.substr(0, p));
}

// One pass with two states, inside and outside double quotes. The line app "a b" %i 50%% gives the
// words app, a b and 50%: the %i starts a word that stays empty and is filtered out at the end.
std::vector<std::string> SplitExecCommand(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted) {
            // Before any other character the backslash is kept as text, so "a\b" stays a\b.
            if (c == '\\' && i + 1 < command.size() && std::string("\"`$\\").find(command[i + 1]) != std::string::npos) {
                word += command[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        // Set before the character is looked at, so a quote directly after other text continues
        // the same word: --x="a b" is the single word --x=a b.
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '%' && i + 1 < command.size()) {
            // The increment consumes the code letter along with the percent sign. A lone % at the
            // very end has no letter and is kept as text by the branch below.
            const char code = command[++i];
            if (code == '%') word += '%';  // other field codes carry nothing here
        } else {
            word += c;
        }
    }
    // A quote left open makes the whole line unusable; OpenHyperlinkUrl then stays with the
    // shell's result.
    if (quoted) return {};
    if (inWord) words.push_back(word);
    // A word that was only a field code is dropped.
    std::vector<std::string> out;
    for (auto& w : words)
        if (!w.empty()) out.push_back(w);
    return out;
}

bool IsUrlSafeForCommand(const std::string& url) {
    // The bytes are compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
    // negative and be taken for control characters.
    for (unsigned char c : url)
        if (c == '"' || c < 0x20 || c == 0x7F) return false;
    return true;
}

// A missing shell step counts as "no application associated", so the fallback still gets its turn.
// When the fallback cannot be tried, the shell's code is returned and its reason is the one shown;
// once a handler is started, its result replaces the shell's.
int OpenHyperlinkUrl(const std::string& url, const HyperlinkOpenSteps& steps) {
    const int shell = steps.shellOpen ? steps.shellOpen(url) : SE_ERR_NOASSOC;
    if (shell > 32) return shell;
    const std::string exec = steps.htmlHandlerExec ? steps.htmlHandlerExec() : std::string();
    // A URL beginning with a dash could be read by the handler as an option.
    if (exec.empty() || !IsUrlSafeForCommand(url) || url.empty() || url[0] == '-') return shell;
    std::vector<std::string> argv = SplitExecCommand(CutBrowserCommand(exec));
    if (argv.empty() || !steps.start) return shell;
    // The URL is added after the split, as an argument of its own, so blanks and percent signs in
    // it are not interpreted.
    argv.push_back(url);
    return steps.start(argv);
}

namespace {
std::vector<std::string> SplitColon(const std::string& s) {
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ':'))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// A variable that is set but empty counts as unset and gives the fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// The first entry of key in the group of an INI-like desktop file; "" when none.
std::string DesktopValue(const std::string& path, const std::string& group, const std::string& key) {
    std::ifstream in(path);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        // Files with CRLF line ends leave a carriage return behind, which would make the group
        // comparison below fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Any other group header ends the search range, so an Exec line in a later action
            // group is not taken for the main entry's.
            inGroup = line == "[" + group + "]";
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string k = TrimRight(line.substr(0, eq));
        if (k != key) continue;
        std::string v = line.substr(eq + 1);
        while (!v.empty() && v[0] == ' ') v.erase(0, 1);
        return v;
    }
    return {};
}
}  // namespace

// The order of the lists is the order of precedence: the user's directories come before the
// system's, and the configuration directories before the data ones. An entry may name several
// desktop files: for a.desktop;b.desktop, b is used when no data directory has an a.desktop with
// an Exec line. The first command found ends the search.
std::string DesktopHtmlHandlerExec() {
    const std::string home = EnvOr("HOME", "");
    const std::string configHome = EnvOr("XDG_CONFIG_HOME", home + "/.config");
    const std::string dataHome = EnvOr("XDG_DATA_HOME", home + "/.local/share");
    std::vector<std::string> configDirs{configHome};
    for (const auto& d : SplitColon(EnvOr("XDG_CONFIG_DIRS", "/etc/xdg"))) configDirs.push_back(d);
    std::vector<std::string> dataDirs{dataHome};
    for (const auto& d : SplitColon(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))) dataDirs.push_back(d);
    std::vector<std::string> lists;
    for (const auto& d : configDirs) lists.push_back(d + "/mimeapps.list");
    for (const auto& d : dataDirs) lists.push_back(d + "/applications/mimeapps.list");
    for (const auto& list : lists) {
        const std::string entries = DesktopValue(list, "Default Applications", "text/html");
        std::stringstream in(entries);
        std::string desktop;
        while (std::getline(in, desktop, ';')) {
            // The name is joined to a directory below, so only plain file names are taken.
            if (desktop.empty() || desktop.find('/') != std::string::npos) continue;
            for (const auto& d : dataDirs) {
                const std::string exec = DesktopValue(d + "/applications/" + desktop, "Desktop Entry", "Exec");
                if (!exec.empty()) return exec;
            }
        }
    }
    return {};
}

HyperlinkOpenSteps DefaultHyperlinkOpenSteps() {
    HyperlinkOpenSteps s;
    s.shellOpen = [](const std::string& url) { return ShellExecute("open", url); };
    s.htmlHandlerExec = DesktopHtmlHandlerExec;
    // argv must hold at least the program; OpenHyperlinkUrl returns earlier when the split gave no
    // words.
    s.start = [](const std::vector<std::string>& argv) {
        return ShellExecute("open", argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
    };
    return s;
}

namespace {
// Guards both variables below, which all links share.
std::mutex g_stepsMutex;
HyperlinkOpenSteps g_steps;
bool g_stepsSet = false;
}  // namespace

void CHyperLink::SetOpenSteps(HyperlinkOpenSteps steps) {
    std::lock_guard<std::mutex> lock(g_stepsMutex);
    // Tested before the move, since a moved-from std::function has no dependable state.
    g_stepsSet = steps.shellOpen || steps.htmlHandlerExec || steps.start;
    g_steps = std::move(steps);
}

CHyperLink::CHyperLink(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos, const wxSize& size,
                       const std::string& url, long style)
    : url_(url) {
    // The window is created in two steps so that the background style is already in place when
    // Create runs.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, wxBORDER_NONE | style);
    SetLabel(text);
    // Whichever of text and URL is missing is taken from the other, before the tooltip and the
    // size are derived from them.
    if (url_.empty()) url_ = ToU8(text);
    if (text.empty()) SetLabel(U8(url_));
    plain_ = parent->GetFont().IsOk() ? parent->GetFont() : *wxNORMAL_FONT;
    underlinedFont_ = plain_;
    underlinedFont_.SetUnderlined(true);
    SetFont(plain_);
    SetCursor(wxCursor(wxCURSOR_HAND));
    SetToolTip(U8(url_));
    // Needs the label and both fonts, so it follows them.
    FitToText();
    Bind(wxEVT_PAINT, &CHyperLink::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &CHyperLink::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CHyperLink::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { pressed_ = true; });
    Bind(wxEVT_LEFT_UP, &CHyperLink::OnClick, this);
}

// The label and the visited state stay as they are, even for a different URL.
void CHyperLink::SetLinkUrl(const std::string& url, const wxString& tip) {
    url_ = url;
    FitToText();
    SetToolTip(tip);
}

// Measured with the underlined font, so that the window need not change size when the underline
// appears.
wxSize CHyperLink::DoGetBestSize() const {
    wxClientDC dc(const_cast<CHyperLink*>(this));
    dc.SetFont(underlinedFont_);
    return dc.GetTextExtent(GetLabel());
}

void CHyperLink::FitToText() {
    if (!fitToText) return;
    const wxSize text = DoGetBestSize();
    wxRect r = GetRect();
    r.height = text.y;
    // The text keeps its alignment within the old width: at x = 10, width 200 and a text 80 wide,
    // centring moves x to 70 and right alignment to 130. Once the width equals the text's, further
    // calls no longer move the window.
    if (HasFlag(wxALIGN_CENTRE_HORIZONTAL)) {
        r.x += (r.width - text.x) / 2;
    } else if (HasFlag(wxALIGN_RIGHT)) {
        r.x += r.width - text.x;
    }
    r.width = text.x;
    SetSize(r);
}

// Hovering takes precedence over visited.
std::uint32_t CHyperLink::CurrentTextColor() const {
    return over_ ? hoverColor : (visited_ ? visitedColor : linkColor);
}

void CHyperLink::SetOver(bool over) {
    if (over_ == over) return;
    over_ = over;
    if (over && underlineMode == -1) underlined_ = true;
    if (!over && underlineMode != 1) underlined_ = false;
    Refresh();
}

void CHyperLink::OnEnter(wxMouseEvent& e) {
    e.Skip();
    SetOver(true);
}

void CHyperLink::OnLeave(wxMouseEvent& e) {
    e.Skip();
    SetOver(false);
}

// A click needs both press and release on the link; dragging off before the release cancels it.
// The flag is cleared before OpenLink, which can run a message box.
void CHyperLink::OnClick(wxMouseEvent& e) {
    const bool was = pressed_;
    pressed_ = false;
    if (was && wxRect(GetClientSize()).Contains(e.GetPosition())) OpenLink();
}

int CHyperLink::OpenLink() {
    // The hover look is dropped first, since a browser window or the message box may take the
    // mouse away without a leave event.
    SetOver(false);
    HyperlinkOpenSteps steps;
    {
        // The steps are copied under the lock and run after its release, so a slow step holds up
        // no other link and a step may itself call SetOpenSteps.
        std::lock_guard<std::mutex> lock(g_stepsMutex);
        steps = g_stepsSet ? g_steps : DefaultHyperlinkOpenSteps();
    }
    const int result = OpenHyperlinkUrl(url_, steps);
    if (result > 32) {
        visited_ = true;
        Refresh();
        return result;
    }
    wxBell();
    ShowMessageBox(WindowHandle(), "Unable to open hyperlink:\n\n" + GetHyperlinkErrorText(result), kAppTitle,
                   MB_OK | MB_ICONWARNING);
    return result;
}

void CHyperLink::OnPaint(wxPaintEvent&) {
    // The parent's backdrop goes in first, and the text is drawn with a transparent background so
    // that it stays visible around the letters.
    PaintBuffered(this, [this](wxDC& dc) {
        PaintParentBackdrop(this, dc);  // the parent shows through
        dc.SetFont(underlined_ ? underlinedFont_ : plain_);
        dc.SetTextForeground(ColorFromRef(CurrentTextColor()));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(GetLabel(), 0, 0);
    });
}

}  // namespace orvi
