#pragma once
// The decisions of the web view host that need no toolkit: which keys reach a page,
// what a navigation does in each kind of window, which new windows open outside, and
// how texts become script string literals. Everything here is a pure function, so the
// windows, the tests and the fuzz target share one definition.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shared/text_util.h"

namespace orvi {

// The three windows that host a page.
enum class WebWindowKind { Main, Chat, Picker };

// The key marker that lets Enter through to the notify window (the user picker sets it).
inline constexpr int kEnterToNotifyMarker = 4885;

// What happens to a key press in a page.
enum class KeyAction {
    Pass,       // the page sees the key
    Notice27,   // consumed; the notify window gets WM_APP_NOTICE 3 with 27 (Esc)
    Notice13,   // consumed; the notify window gets WM_APP_NOTICE 3 with 13 (Enter)
    Consume,    // consumed, nobody hears of it (F5, Alt combinations)
};

// Key codes as the other platform numbers them.
inline constexpr int VK_RETURN = 13;
inline constexpr int VK_ESCAPE = 27;
inline constexpr int VK_F5 = 116;

// keyCode: a VK_ code (VK_RETURN, VK_ESCAPE, VK_F5, or any other number); alt: the Alt
// key is held; marker: the browser's key marker; hasNotifyWindow: a live notify window.
KeyAction DecideKey(int keyCode, bool alt, int marker, bool hasNotifyWindow);

// What a navigation does.
enum class NavAction {
    Load,      // let it load
    Cancel,    // cancel, nothing else
    SendFile,  // cancel, then send the local file `path` into the room (chat window)
};

struct NavDecision {
    NavAction action = NavAction::Load;
    std::string path;  // SendFile: the local path, UTF-8
};

// The navigation table per window for a URL as WebKit reports it (percent-encoded): the
// URL is decoded as UTF-8 first. Command URLs are always cancelled and never run here;
// commands reach the program only through the page's message handler.
NavDecision ClassifyNavigation(WebWindowKind kind, std::string_view url);

// "%XX" (two hex digits) -> that byte; everything else copied. The result is taken as
// UTF-8.
std::string PercentDecode(std::string_view text);

// True for the command URL shape: "appscript" somewhere and "ToApp(" at index 1 or more.
bool LooksLikeCommandUrl(std::string_view url);

// New windows open outside the program only for these schemes: http, https, ftp, mailto.
bool OpensExternally(std::string_view url);

// A double-quoted script string literal of a UTF-8 text: backslash and both quotes
// escaped, control characters (and DEL) as \u00XX, U+2028/U+2029 as \u2028/\u2029, and
// "</" as "<\/", so that no text ends the literal or a surrounding script element.
std::string ScriptStringLiteral(std::string_view text);

// The arguments of a script call from an argument text: split at U+0008, every piece
// trimmed; an empty text gives none, a trailing separator one more, empty, piece.
std::vector<std::string> SplitScriptArguments(std::string_view argumentText);

// "name(\"a\",\"b\")" with every argument a string literal. The name must be a plain
// identifier (letters, digits, '_', '$', not starting with a digit); otherwise empty.
std::string BuildScriptCall(std::string_view name, const std::vector<std::string>& args);
bool IsScriptIdentifier(std::string_view name);

// A message from a page's message handler: "<token> <command URL>". True, with the URL,
// when the token matches exactly (and is not empty); anything else is dropped.
bool AcceptPageMessage(std::string_view expectedToken, std::string_view message, std::string& url);

}  // namespace orvi
