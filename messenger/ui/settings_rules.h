#pragma once
// The rules of the options dialog, the password change and the picture preview, without a
// window: the tab split, the display-time list, the font size text, the own profile
// requests, the photo upload's reply, the call settings' save, the password checks, the
// preview's fitting and the view-only pictures' byte transform.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvi {

// ---- Options dialog -------------------------------------------------------------

struct TabSpan {
    int x = 0;
    int width = 0;
};
// The four tabs across the client width: a quarter each, the rest to the last one.
std::array<TabSpan, 4> SplitTabs(int clientWidth);

// Display-time list ("5", "10", "15", "20"): the item shown for a NotiSec (-1: none, for a
// value above 20), and the NotiSec a save stores for an item (-1 stores 0).
int NotiSecToIndex(int notiSec);
int IndexToNotiSec(int index);

// The size box's text as a number: its leading digits (an optional sign first), 0 when it
// does not start with one.
int ParseFontSizeText(const std::string& text);
// The first item that begins with prefix (case-insensitive for ASCII letters), or -1.
// An empty prefix matches nothing.
int FindItemByPrefix(const std::vector<std::string>& items, const std::string& prefix);

// ---- Basic settings page --------------------------------------------------------

// The status text's limit, in UTF-16 units.
inline constexpr std::size_t kStatusTextMaxUnits = 20;
// The first kStatusTextMaxUnits UTF-16 units of text (a pair is never split).
std::string ClipStatusText(const std::string& text);
// "%d/20" with the text's length in UTF-16 units.
std::string StatusCounterText(const std::string& text);

// The largest photo the page uploads.
inline constexpr std::int64_t kPhotoMaxBytes = 104857600;
// The message for a photo above the limit.
std::string PhotoTooLargeMessage();

// The one profile request a save sends: the status text first, then an uploaded photo,
// then a changed receive device.
enum class ProfileRequest { None, StatusText, Photo, ReceiveDevice };
ProfileRequest ChooseProfileRequest(bool statusChanged, bool photoUploaded, bool devicePending);

// The web server's answer to a photo upload.
struct PhotoUploadReply {
    bool ok = false;
    std::string message;    // what the page shows when not ok
    std::string subDir;     // the new photo path when ok
    bool appMessage = false;  // the message goes through the program's own message window
};
PhotoUploadReply ReadPhotoUploadReply(const std::string& body);

// ---- Call settings page ---------------------------------------------------------

// Each number edit takes at most this many characters.
inline constexpr int kCallNumberMaxChars = 64;

using CallTexts = std::array<std::string, 7>;

// What the page's controls hold at the save: the selected radio of each group (-1 none),
// the four number edits' texts.
struct CallControls {
    int alertRadio = -1;    // "A", "O", "N"
    int forwardRadio = -1;  // "A", "O", "N"
    std::array<std::string, 4> numbers;
    int numberRadio = -1;   // beside number 1 to 4
};

struct CallApply {
    CallTexts texts;          // the seven texts after the save
    bool sendRequest = false; // the seven texts go to the server
    bool sendNotice = false;  // the call side hears of the forward number
    int noticeForward = 0;    // 1 when the forwarding mode is "A"
};
CallApply ApplyCallSettings(const CallTexts& old, const CallControls& controls);

// ---- Password change ------------------------------------------------------------

struct PasswordCheck {
    int failed = 0;            // 0: every check passed, else the number of the first failing one
    const char* message = "";  // its message
    int focus = 0;             // the control that gets the focus (0: unchanged)
};
PasswordCheck CheckPasswordChange(const std::string& current, const std::string& newPassword,
                                  const std::string& confirmation, const std::string& loginId);

// ---- Picture preview ------------------------------------------------------------

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};
struct ImageFit {
    int width = 0, height = 0;  // the picture as drawn
    Rect window;                // where the window goes
};
// The preview fitted to a picture of w by h on the given monitor; none when there is no
// picture or it is 0 wide after fitting (the window keeps its size).
std::optional<ImageFit> FitToImage(int w, int h, const Rect& monitor);

// Only the exact lower-case extension "bs1" marks a view-only picture.
bool IsViewOnlyName(const std::string& fileName);
// The default key of the view-only pictures' byte transform (a setting may hold another).
inline constexpr std::uint8_t kViewOnlyKeyDefault = 0x5A;
// The transform of one byte; it is its own inverse.
inline std::uint8_t ViewOnlyByte(std::uint8_t b, std::uint8_t key) {
    return static_cast<std::uint8_t>(b ^ key);
}
// Every byte of data through ViewOnlyByte, in place.
void ViewOnlyTransform(std::string& data, std::uint8_t key);

}  // namespace orvi
