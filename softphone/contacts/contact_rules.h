#pragma once
// The contacts page's rules without a window: the two search modes, the cell texts of a
// row, the number type letters and the number menus, what a refresh does in each mode,
// and where a card or editor opens beside the softphone.

#include <array>
#include <string>
#include <vector>

#include "softphone/contacts/web_service.h"

namespace orvi::contacts {

// The search modes (the combo's index): the user's own address book, or the organisation.
inline constexpr int kModeOwn = 0;
inline constexpr int kModeOrganization = 1;

// Column 2: the name (over 10 characters: its first 8 and "..") over the tag in
// brackets (over 8: its first 6 and ".."), or over three blanks when the tag is empty.
std::string ContactNameCell(const std::string& name, const std::string& tag);
// Column 3: own contacts NUMBER1 without its first character, the organisation NUMBER2
// as it is; over 14 characters: the first 12 and "..".
std::string ContactNumberCell(const ContactRecord& r, int mode);

// The text without blanks (space, tab, line ends) at both ends.
std::string TrimBlanks(const std::string& text);

// The type of a stored number: its first character compared without regard to case,
// "M", "L", "C", "H" or "F"; any other first character (or none) counts as "M".
char GetNumberType(const std::string& number);
// The number with every leading upper-case letter of "MLCHF" removed.
std::string StripTypeLetters(const std::string& number);
// The menu icon of a type ("icon_mobile.png" ... under res/image); "" for "F".
std::string NumberTypeIcon(char type);

// The first command id of the number menus; item k (1-based) is kNumberMenuBase + k.
inline constexpr int kNumberMenuBase = 1300;
struct NumberMenuItem {
    int command = 0;     // kNumberMenuBase + k
    std::string text;    // the number without its type letters
    char type = 'M';     // its icon
    std::string number;  // number k as stored, what the command dials
};
// Own contacts: numbers 1-5 that are not empty and not of type "F".
std::vector<NumberMenuItem> BuildNumberMenu(const std::array<std::string, 5>& numbers);
// The organisation: numbers 1-4 that are not empty; number 1 with the mobile icon, the
// others with the phone icon; no type test.
std::vector<NumberMenuItem> BuildOrgNumberMenu(const std::array<std::string, 5>& numbers);
// The item of a chosen command, or null (no command, or one the menu does not hold).
const NumberMenuItem* FindMenuItem(const std::vector<NumberMenuItem>& items, int command);

// What a refresh of the list does with the keyword as typed (not trimmed): own contacts
// search type "C" with a keyword, else the whole own list; the organisation searches
// type "O" with a keyword, else nothing.
struct ContactFill {
    enum Kind { kNothing, kWholeList, kSearch } kind = kNothing;
    std::string searchType;  // kSearch: "C" or "O"
};
ContactFill RefreshByMode(int mode, const std::string& keyword);

// The contact list's seventeen columns as text (columns 1 and 5 hold pictures and stay
// empty here); localPath is the downloaded picture, column 16.
inline constexpr int kContactColumns = 17;
std::array<std::string, kContactColumns> ContactRowTexts(const ContactRecord& r, int mode,
                                                        const std::string& localPath);

// A checked "ContactList" reply: the records, or kParseFailed / kRefused with the
// check's message. Rows of every record in order.
struct ContactReply {
    ReplyCheck::Status status = ReplyCheck::kParseFailed;
    std::string message;
    std::vector<ContactRecord> contacts;
};
ContactReply ReadContactReply(std::string_view reply);

// Where a card or an entry dialog (322 x 482) opens beside the page (screen
// coordinates): at the page's right edge minus 2 when the page's centre lies in the
// left half of the screen, else with its right edge on the page's left edge; 81 pixels
// above the page's top. Halves are truncated.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
void ContactWindowOrigin(const ScreenRect& page, int screenWidth, int& x, int& y);
inline constexpr int kContactWindowWidth = 322;
inline constexpr int kContactWindowHeight = 482;

}  // namespace orvi::contacts
