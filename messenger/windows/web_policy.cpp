/*
 * Decides, without touching a web view, what happens to keys, navigations, new windows and page
 * messages, and builds the script text sent to a page. The functions keep no state between calls,
 * so the answer depends on the arguments alone and the caller carries out the action. Navigation
 * URLs are percent-decoded once and then matched against an ordered list of forms, where the first
 * match wins. Script calls are put together from a checked name and quoted string arguments.
 */
#include "messenger/windows/web_policy.h"

#include <cstdio>

namespace orvi {

// Alt is tested first, so Alt+Esc is consumed and never becomes a notice. Without a notify window,
// Esc and Enter pass to the page instead of being lost.
KeyAction DecideKey(int keyCode, bool alt, int marker, bool hasNotifyWindow) {
    if (alt) return KeyAction::Consume;
    switch (keyCode) {
    case VK_ESCAPE:
        return hasNotifyWindow ? KeyAction::Notice27 : KeyAction::Pass;
    case VK_RETURN:
        return (marker == kEnterToNotifyMarker && hasNotifyWindow) ? KeyAction::Notice13 : KeyAction::Pass;
    case VK_F5:
        return KeyAction::Consume;
    default:
        return KeyAction::Pass;
    }
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The prefix must be given in lower case, because only the text's letters are folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

// A '%' without two hex digits after it is kept as it stands: "%41%4" gives "A%4". Decoding is a
// single pass, so "%2541" gives "%41", not "A".
std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Needs both marks, and the first "ToApp(" may not stand at the very start of the text.
bool LooksLikeCommandUrl(std::string_view url) {
    const auto toApp = url.find("ToApp(");
    return url.find("appscript") != std::string_view::npos && toApp != std::string_view::npos && toApp >= 1;
}

NavDecision ClassifyNavigation(WebWindowKind kind, std::string_view rawUrl) {
    const std::string url = PercentDecode(rawUrl);
    NavDecision d;
    // A local file (a file dropped onto the page): "file://" URLs here, and the other
    // platform's drive form ("C:...") where the first ':' is the second character.
    const auto colon = url.find(':');
    // Local files are tested before the other forms. Only a chat window can get SendFile; for
    // other kinds the navigation is just cancelled.
    const bool fileUrl = StartsWithNoCase(url, "file://");
    if (fileUrl || colon == 1) {
        d.action = NavAction::Cancel;
        if (kind == WebWindowKind::Chat) {
            std::string path = fileUrl ? url.substr(7) : url;
            // "file://host/path": only the local host names a file here.
            if (fileUrl && !path.empty() && path[0] != '/') {
                const auto slash = path.find('/');
                const std::string host = path.substr(0, slash);
                path = (host == "localhost" && slash != std::string::npos) ? path.substr(slash) : std::string();
            }
            // Decoding can turn "%00" into a NUL, which would cut the path short wherever it is
            // read as a C string.
            if (!path.empty() && path.find('\0') == std::string::npos) {
                d.action = NavAction::SendFile;
                d.path = path;
            }
        }
        return d;
    }
    if (StartsWith(url, "res://")) {
        d.action = (!url.empty() && url.back() == '/') ? NavAction::Cancel : NavAction::Load;
        return d;
    }
    // Tested before the command form, so a web address containing the command marks still follows
    // the window's kind.
    if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
        d.action = kind == WebWindowKind::Main ? NavAction::Load : NavAction::Cancel;
        return d;
    }
    if (LooksLikeCommandUrl(url)) {
        d.action = NavAction::Cancel;
        return d;
    }
    d.action = NavAction::Load;
    return d;
}

bool OpensExternally(std::string_view url) {
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://") ||
           StartsWithNoCase(url, "ftp://") || StartsWithNoCase(url, "mailto:");
}

// Returns the text with its double quotes. Bytes outside the listed cases are copied unchanged,
// which keeps UTF-8 sequences whole.
std::string ScriptStringLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\'': out += "\\'"; break;
        case '/':
            // "</" becomes "<\/", so the text can't close a script element early; the script still
            // reads it as "</".
            if (i > 0 && text[i - 1] == '<') out += "\\/";
            else out.push_back('/');
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", c);
                out += buf;
            } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                       (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                        static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                // U+2028 and U+2029 end a line in older JavaScript and would break the literal
                // there; the other two bytes of the sequence are skipped.
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    out.push_back('"');
    return out;
}

std::vector<std::string> SplitScriptArguments(std::string_view argumentText) {
    CStringArray pieces;
    SplitString(argumentText, pieces, '\b');
    return pieces;
}

// ASCII names only; a dotted name such as "a.b" is refused.
bool IsScriptIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
        const bool digit = c >= '0' && c <= '9';
        if (!alpha && !(digit && i > 0)) return false;
    }
    return true;
}

// Every argument is passed as a string: f with a and 1 gives f("a","1"). A refused name gives an
// empty result, which callers must not take for a call.
std::string BuildScriptCall(std::string_view name, const std::vector<std::string>& args) {
    if (!IsScriptIdentifier(name)) return {};
    std::string call(name);
    call.push_back('(');
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) call.push_back(',');
        call += ScriptStringLiteral(args[i]);
    }
    call.push_back(')');
    return call;
}

bool AcceptPageMessage(std::string_view expectedToken, std::string_view message, std::string& url) {
    // An empty token refuses every message, and the length test makes the index of the separator
    // below valid. On false, url is left untouched.
    if (expectedToken.empty() || message.size() <= expectedToken.size()) return false;
    if (message.substr(0, expectedToken.size()) != expectedToken || message[expectedToken.size()] != ' ')
        return false;
    url.assign(message.substr(expectedToken.size() + 1));
    return true;
}

}  // namespace orvi
