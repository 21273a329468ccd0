/*
 * Turns contact records, stored numbers and the search mode into plain values that the contacts
 * page can show or act on. The functions keep no state, so a result depends on the arguments
 * alone. A server reply becomes records through ReadContactReply, and ContactRowTexts turns one
 * record into a row with the help of the two cell functions. The menu builders strip the type
 * letters for display but keep the stored number, which FindMenuItem recovers from a command id.
 */
#include "softphone/contacts/contact_rules.h"

#include <cctype>

#include "platform/text.h"

namespace orvi::contacts {

namespace {

// Over `limit` UTF-16 units: the first `keep` and "..".
std::string Shorten(const std::string& text, std::size_t limit, std::size_t keep) {
    if (Utf16Length(text) <= limit) return text;
    // Callers pass a keep two below the limit, so the result with its dots fits the limit again:
    // 11 characters under (10, 8) become 8 plus 2.
    return TruncateUtf16(text, keep) + "..";
}

// The text without its first character (a whole UTF-8 sequence).
std::string WithoutFirstCharacter(const std::string& text) {
    if (text.empty()) return text;
    // The lead byte goes, then the continuation bytes (10xxxxxx) that belong to it, so no half
    // sequence is left at the front.
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return text.substr(n);
}

}  // namespace

std::string ContactNameCell(const std::string& name, const std::string& tag) {
    const std::string shownName = Shorten(name, 10, 8);
    if (tag.empty()) return shownName + "\n   ";
    return shownName + "\n   (" + Shorten(tag, 8, 6) + ")";
}

std::string ContactNumberCell(const ContactRecord& r, int mode) {
    // The first character of an own number is dropped whatever it is: "M0101234" shows as
    // "0101234".
    const std::string text = mode == kModeOrganization ? r.numbers[1] : WithoutFirstCharacter(r.numbers[0]);
    return Shorten(text, 14, 12);
}

std::string TrimBlanks(const std::string& text) {
    const char* blanks = " \t\r\n";
    const auto b = text.find_first_not_of(blanks);
    if (b == std::string::npos) return std::string();
    return text.substr(b, text.find_last_not_of(blanks) - b + 1);
}

char GetNumberType(const std::string& number) {
    if (number.empty()) return 'M';
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(number[0])));
    switch (c) {
        case 'M': case 'L': case 'C': case 'H': case 'F': return c;
        default: return 'M';
    }
}

std::string StripTypeLetters(const std::string& number) {
    const std::size_t at = number.find_first_not_of("MLCHF");
    return at == std::string::npos ? std::string() : number.substr(at);
}

std::string NumberTypeIcon(char type) {
    switch (type) {
        case 'M': return "icon_mobile.png";
        case 'L': return "icon_phone.png";
        case 'C': return "icon_office.png";
        case 'H': return "icon_home.png";
        default: return std::string();
    }
}

// The command follows the slot, not the position in the menu, so skipped numbers leave gaps:
// "M010", "", "F02", "L031", "" give 1301 and 1304.
std::vector<NumberMenuItem> BuildNumberMenu(const std::array<std::string, 5>& numbers) {
    std::vector<NumberMenuItem> items;
    for (int k = 1; k <= 5; ++k) {
        const std::string& n = numbers[static_cast<std::size_t>(k - 1)];
        const char type = GetNumberType(n);
        if (n.empty() || type == 'F') continue;
        items.push_back({kNumberMenuBase + k, StripTypeLetters(n), type, n});
    }
    return items;
}

std::vector<NumberMenuItem> BuildOrgNumberMenu(const std::array<std::string, 5>& numbers) {
    std::vector<NumberMenuItem> items;
    for (int k = 1; k <= 4; ++k) {
        const std::string& n = numbers[static_cast<std::size_t>(k - 1)];
        if (n.empty()) continue;
        items.push_back({kNumberMenuBase + k, StripTypeLetters(n), k == 1 ? 'M' : 'L', n});
    }
    return items;
}

const NumberMenuItem* FindMenuItem(const std::vector<NumberMenuItem>& items, int command) {
    // The result points into the vector, so it is good only while the vector lives unchanged.
    for (const NumberMenuItem& i : items)
        if (i.command == command) return &i;
    return nullptr;
}

ContactFill RefreshByMode(int mode, const std::string& keyword) {
    ContactFill f;
    if (!keyword.empty()) {
        f.kind = ContactFill::kSearch;
        f.searchType = mode == kModeOwn ? "C" : "O";
    } else if (mode == kModeOwn) {
        f.kind = ContactFill::kWholeList;
    }
    return f;
}

std::array<std::string, kContactColumns> ContactRowTexts(const ContactRecord& r, int mode,
                                                        const std::string& localPath) {
    std::array<std::string, kContactColumns> c;
    c[2] = ContactNameCell(r.name, r.tag);
    c[3] = ContactNumberCell(r, mode);
    c[4] = r.contactSeq;
    c[6] = r.profileImage;
    c[7] = r.name;
    c[8] = r.tag;
    // Columns 9 to 13 take the numbers as stored, and 7 and 8 the full name and tag, beside the
    // shortened texts of 2 and 3.
    for (std::size_t i = 0; i < 5; ++i) c[9 + i] = r.numbers[i];
    c[14] = r.email;
    c[15] = r.memo;
    c[16] = localPath;
    return c;
}

ContactReply ReadContactReply(std::string_view reply) {
    ContactReply out;
    ReplyCheck check = CheckReply(reply);
    out.status = check.status;
    out.message = std::move(check.message);
    if (check.Ok()) out.contacts = ReadContactList(check.root);
    return out;
}

void ContactWindowOrigin(const ScreenRect& page, int screenWidth, int& x, int& y) {
    const int half = screenWidth / 2;
    const int width = page.right - page.left;
    // On a screen 1920 wide a page from 100 to 500 has its centre at 300, so x is 498; one from
    // 1400 to 1800 gives 1400 - 322 = 1078. A centre exactly on the half counts as right.
    x = page.left + width / 2 < half ? page.right - 2 : page.left - kContactWindowWidth;
    y = page.top - 81;
}

}  // namespace orvi::contacts
