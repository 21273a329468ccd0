#pragma once
// The softphone's texts by number.
//
// Texts 5002 to 5079 come from a language table chosen by the user-interface language:
// the Korean table for language 1042, the English one for 1033; any other language gets
// no table, and then only the program's own text 5001 is found (every other number reads
// as empty, which the windows show as empty). Both tables are compiled in.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvi::softphone {

// Language identifiers as the other platform numbers them.
constexpr unsigned kLangKorean = 1042;   // ko-KR
constexpr unsigned kLangEnglishUs = 1033;  // en-US

// Text numbers named by the windows.
constexpr unsigned IDS_ABOUTBOX = 5001;      // the About item
constexpr unsigned IDS_MENU_CLOSE = 5046;    // the close item of the main menu

struct StringTable {
    const char* name;  // "ORVIVoice_res_kor", "ORVIVoice_res_eng"
    struct Entry {
        unsigned id;
        const char* text;  // UTF-8
    };
    const Entry* entries;
    std::size_t count;
};

// The two language tables.
const StringTable* KoreanStringTable();
const StringTable* EnglishStringTable();

// The text with the given number from the table, or from the program's own table when
// `table` is null (which holds 5001 only). Empty when the number is missing. A text is
// cut to 259 UTF-16 units, the capacity of the 260-unit buffer it is read into.
std::string LoadText(const StringTable* table, unsigned id);

// The language identifier of a POSIX locale name ("ko_KR.UTF-8" -> 1042, "en_US" -> 1033,
// "en_GB" -> 2057, "C" and "POSIX" -> 1033, unknown -> 0).
unsigned LanguageIdFromLocale(std::string_view locale);
// The user's user-interface language, from LC_ALL, LC_MESSAGES or LANG (the first one set).
unsigned UserDefaultUILanguage();

}  // namespace orvi::softphone
