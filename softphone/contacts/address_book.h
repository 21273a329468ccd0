#pragma once
// The rules of the address book's entry dialogs without a window: the number types and
// their letters, the five number rows (which row, add and remove button shows, which
// type a row takes, where the e-mail and memo lines go), the checks before a save and
// the values a save sends.

#include <array>
#include <string>
#include <string_view>

#include "softphone/contacts/contact_rules.h"
#include "softphone/contacts/web_service.h"

namespace orvi::contacts {

// The type letters in the order of the type combos' entries: mobile, phone, office, home, fax.
inline constexpr std::string_view kTypeLetters = "MLCHF";
// The five type names in that order (texts 5029, 5050, 5051, 5052, 5053).
using TypeNames = std::array<std::string, 5>;

// Equal texts, letters compared without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// A text longer than `limit` characters (UTF-16 units) as its first `keep` and "..".
std::string ShortenText(std::string_view text, std::size_t limit, std::size_t keep);

// The letter of a type combo's text: leading white space removed, compared without
// regard to case with the names in order; the first match's letter, "M" without one.
char TypeLetterOfName(std::string_view comboText, const TypeNames& names);
// The index (0-4) of a stored number's first character in "MLCHF", compared without
// regard to case; -1 for any other first character or an empty number.
int TypeIndexOfNumber(std::string_view stored);
// (StripTypeLetters, the number without its leading type letters, is the contacts
// page's: softphone/contacts/contact_rules.h.)

// The five number rows of an entry dialog. Rows are numbered 1 to 5. Row 1 always shows;
// rows 2-5 come one at a time below it. At most one add button shows, on the line below
// the last shown row, and only the last shown row's type can be changed.
struct NumberRow {
    bool shown = false;        // its type combo and number box
    bool addShown = false;     // its add button (on its own line)
    bool removeShown = false;  // its remove button
    bool typeEnabled = true;
    int type = -1;             // the selected type entry, -1 none
    std::string number;        // the number box's digits
};

class NumberRows {
public:
    // keepTextOnAdd: a row brought up by its add button keeps its text (the edit dialog)
    // rather than starting empty (the add dialog).
    NumberRows(TypeNames names, bool keepTextOnAdd);

    // Row 1 shown with the first type, nothing else; the e-mail line at line count 0.
    void Start();
    // A key released in row t's number box (nothing while the box is empty).
    void KeyUp(int t);
    // Row r's add button.
    void Add(int r);
    // Row r's remove button: the rows below move up by one.
    void Remove(int r);
    // The user's input.
    void SetNumber(int r, std::string digits) { At(r).number = std::move(digits); }
    void SetType(int r, int type) { At(r).type = type; }

    const NumberRow& Row(int r) const { return rows_.at(static_cast<std::size_t>(r - 1)); }
    const TypeNames& Names() const { return names_; }
    // The line count the e-mail and memo lines are placed by.
    int MailLines() const { return mailLines_; }
    // The row whose number box took the focus at the last step (0: none).
    int FocusRow() const { return focus_; }
    // True when a shown row's number box holds text.
    bool AnyNumber() const;
    // The five values a save sends: per row, "" when the row is hidden or its number
    // empty, else its type letter and number.
    std::array<std::string, 5> Values() const;
    // The edit dialog's start: the stored numbers packed onto rows in order, each row
    // brought up as its add button and a typed key would, its box showing the number
    // without its type letters and its type chosen by the number's first letter (another
    // first character keeps the row's own type).
    void Load(const std::array<std::string, 5>& stored);

private:
    NumberRow& At(int r) { return rows_.at(static_cast<std::size_t>(r - 1)); }
    // The combo of row index i refilled: the entry of its own position selected.
    void FillType(int r) { At(r).type = r - 1; }
    TypeNames names_;
    bool keepTextOnAdd_;
    std::array<NumberRow, 5> rows_;
    int mailLines_ = 0;
    int focus_ = 0;
};

// Where the e-mail and memo lines go for line count k.
struct MailPlacement {
    int lineY;          // the dotted separator from x 20 to x 302
    int mailY, memoY;   // the icons at x 10, the boxes at x 44
};
MailPlacement PlaceMailAndMemo(int k);

// The entry dialogs' placeholders (texts 5056, 5057, 5058, 5059).
struct EntryPlaceholders {
    std::string name, tag, email, memo;
};
// A field's text as saved: "" when the whole text is its placeholder (letters compared
// without regard to case), else the text as it stands.
std::string WithoutPlaceholder(const std::string& text, const std::string& placeholder);

// What the boxes hold at a save.
struct EntryInput {
    std::string name, tag, email, memo;
    bool anyNumber = false;  // a shown number box holds text
};
struct EntryCheck {
    unsigned errorText = 0;  // 5063 no name, 5036 no number, 0 fine
    std::string name, tag, email, memo;
};
// The checks before a save: a name that is empty or its placeholder is refused (5063; a
// name of blanks passes), then no number at all (5036). The tag, e-mail and memo lose a
// placeholder left in them.
EntryCheck CheckEntry(const EntryInput& input, const EntryPlaceholders& placeholders);

// The text the entry dialogs show for a reply that does not parse.
inline constexpr const char* kEntryParseFailure = "Failed to parse configuration\n";

}  // namespace orvi::contacts
