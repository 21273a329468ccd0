/*
 * Keeps an entry dialog's number rows as plain state and converts them to and from the saved form,
 * a type letter followed by the number. User steps go through KeyUp, Add and Remove, which move
 * the buttons and the e-mail line count; Load replays Add and KeyUp for stored numbers, and Values
 * reads the shown rows back. CheckEntry does not look at the rows: its input says whether a number
 * exists. KeyUp, Add and Remove ignore a row outside 1 to 5, while SetNumber and SetType throw for
 * one.
 */
#include "softphone/contacts/address_book.h"

#include <cwctype>

#include "platform/text.h"

namespace orvi::contacts {

namespace {

char16_t Fold(char16_t c) {
    // Surrogate halves stand as they are; every other unit goes through the C library's
    // lower-case mapping.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    // The mapping follows the process's C locale, which decides whether letters outside ASCII are
    // folded at all.
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::u16string wa = Utf8ToUtf16(a), wb = Utf8ToUtf16(b);
    // Fold turns one unit into one unit, so texts of unequal length cannot match, and the loop
    // below may index both by i.
    if (wa.size() != wb.size()) return false;
    for (std::size_t i = 0; i < wa.size(); ++i)
        if (Fold(wa[i]) != Fold(wb[i])) return false;
    return true;
}

std::string ShortenText(std::string_view text, std::size_t limit, std::size_t keep) {
    if (Utf16Length(text) <= limit) return std::string(text);
    // With limit 30 and keep 28, a text of 30 units stays whole, and one of 31 is cut to 28 plus
    // the two dots, which fits the limit again.
    return TruncateUtf16(text, keep) + "..";
}

char TypeLetterOfName(std::string_view comboText, const TypeNames& names) {
    while (!comboText.empty() && IsBlank(comboText.front())) comboText.remove_prefix(1);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualsIgnoringCase(comboText, names[i])) return kTypeLetters[i];
    return 'M';
}

int TypeIndexOfNumber(std::string_view stored) {
    if (stored.empty()) return -1;
    char c = stored.front();
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto at = kTypeLetters.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// ---- number rows ----

NumberRows::NumberRows(TypeNames names, bool keepTextOnAdd) : names_(std::move(names)), keepTextOnAdd_(keepTextOnAdd) {
    Start();
}

void NumberRows::Start() {
    rows_ = {};
    At(1).shown = true;
    FillType(1);
    mailLines_ = 0;
    focus_ = 0;
}

void NumberRows::KeyUp(int t) {
    if (t < 1 || t > 5 || At(t).number.empty()) return;
    // The add button and the mail lines move only when the row below is still hidden. A key in row
    // 1 while row 2 shows leaves both where they are, and row 5 has no row below it.
    const bool nextHidden = t < 5 && !At(t + 1).shown;
    if (nextHidden) mailLines_ = t;
    At(t).removeShown = true;
    At(t).addShown = false;
    if (nextHidden) At(t + 1).addShown = true;
}

void NumberRows::Add(int r) {
    if (r < 1 || r > 5) return;
    for (int i = 1; i < r; ++i) At(i).typeEnabled = false;
    FillType(r);
    NumberRow& row = At(r);
    row.shown = true;
    row.typeEnabled = true;
    focus_ = r;
    // Load sets the number before it calls Add, so it relies on keepTextOnAdd_: a cleared box
    // would also make the KeyUp that follows return at once.
    if (!keepTextOnAdd_) row.number.clear();
    row.addShown = false;
    row.removeShown = true;
}

void NumberRows::Remove(int r) {
    if (r < 1 || r > 5) return;
    int i = r;
    for (;; ++i) {
        if (i < 5 && At(i + 1).shown) {
            // Row i takes the type (by its name) and the number of the row below it.
            const int below = At(i + 1).type;
            // The lookup by name stops at the first equal entry, so when two types share a name
            // the moved row gets the lower index.
            int type = below;
            if (below >= 0)
                for (int j = 0; j < 5; ++j)
                    if (names_[static_cast<std::size_t>(j)] == names_[static_cast<std::size_t>(below)]) {
                        type = j;
                        break;
                    }
            At(i).type = type;
            At(i).number = At(i + 1).number;
            continue;
        }
        // Row i is the last shown row.
        if (i > 1) {
            At(i).shown = false;
            focus_ = i - 1;
        }
        At(i).removeShown = false;
        if (i > 1) {
            At(i).addShown = true;
            At(i - 1).typeEnabled = true;
        }
        if (i < 5) At(i + 1).addShown = false;
        break;
    }
    if (i < 5) mailLines_ = i - 1;
}

bool NumberRows::AnyNumber() const {
    for (const NumberRow& row : rows_)
        if (row.shown && !row.number.empty()) return true;
    return false;
}

// Values keep their row's place and are not packed. The letter is found through the type's name,
// so type 2 with number "021" gives "C021" when the names differ.
std::array<std::string, 5> NumberRows::Values() const {
    std::array<std::string, 5> out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const NumberRow& row = rows_[i];
        if (!row.shown || row.number.empty()) continue;
        const std::string name = row.type >= 0 ? names_[static_cast<std::size_t>(row.type)] : std::string();
        out[i] = std::string(1, TypeLetterOfName(name, names_)) + row.number;
    }
    return out;
}

// Expects the rows as Start leaves them, since it does not reset them itself.
void NumberRows::Load(const std::array<std::string, 5>& stored) {
    int r = 0;
    for (const std::string& number : PackNumbers(stored)) {
        if (number.empty()) break;
        ++r;
        SetNumber(r, StripTypeLetters(number));
        Add(r);
        KeyUp(r);
        // The type must be set after Add, which selects the row's own position. For "H021" on row
        // 2, Add picks type 1 and this line changes it to 3.
        if (const int type = TypeIndexOfNumber(number); type >= 0) SetType(r, type);
    }
}

// Each counted line pushes everything down by 26 pixels: k = 2 gives 247, 262 and 292.
MailPlacement PlaceMailAndMemo(int k) { return MailPlacement{195 + 26 * k, 210 + 26 * k, 240 + 26 * k}; }

// ---- the save's checks ----

std::string WithoutPlaceholder(const std::string& text, const std::string& placeholder) {
    return EqualsIgnoringCase(text, placeholder) ? std::string() : text;
}

EntryCheck CheckEntry(const EntryInput& input, const EntryPlaceholders& placeholders) {
    EntryCheck out;
    // The name is checked first, so an entry lacking both name and number reports 5063. After a
    // refusal the text fields of the result stay empty.
    if (input.name.empty() || EqualsIgnoringCase(input.name, placeholders.name)) {
        out.errorText = 5063;
        return out;
    }
    if (!input.anyNumber) {
        out.errorText = 5036;
        return out;
    }
    out.name = input.name;
    out.tag = WithoutPlaceholder(input.tag, placeholders.tag);
    out.email = WithoutPlaceholder(input.email, placeholders.email);
    out.memo = WithoutPlaceholder(input.memo, placeholders.memo);
    return out;
}

}  // namespace orvi::contacts
