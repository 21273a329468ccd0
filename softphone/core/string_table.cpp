/*
 * Finds the softphone's texts by number in compiled-in tables and works out the language
 * identifier from the environment. UserDefaultUILanguage picks a locale name and
 * LanguageIdFromLocale maps it to a number; choosing a table for that number is left to the
 * caller, who passes the table, or null, to LoadText. The tables are constant and live as long as
 * the program, so pointers to them stay valid.
 */
#include "softphone/core/string_table.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace orvi::softphone {

namespace {

// The program's own table: the About item only.
const StringTable::Entry kOwnEntries[] = {
    {5001, u8"ORVIVoice 정보(&A)..."},
};

// Both language tables hold the same numbers, and a new text belongs in both, since LoadText does
// not look in the other one. Gaps such as 5006 read as empty. Entries with equal wording must stay
// separate: 5031 and 5042 are the same word here but "Hold" and "Waiting" in English. The u8
// prefix fixes the bytes as UTF-8; from C++20 on such literals no longer convert to the const
// char* of an entry.
const StringTable::Entry kKoreanEntries[] = {
    {5001, u8"ORVIVoice 정보(&A)..."},
    // Buttons shared by several windows.
    {5002, u8"저장"},
    {5003, u8"취소"},
    // Settings: advanced page checks.
    {5004, u8"고급 설정"},
    {5005, u8"사용자와 ID를 모두 입력하세요."},
    {5007, u8"비밀번호를 입력하세요."},
    {5008, u8"도메인을 입력하세요."},
    {5009, u8"프록시 주소를 입력하세요."},
    {5010, u8"프록시 포트를 입력하세요."},
    {5011, u8"변경한 내용을 저장하시겠습니까?"},
    // Call history filters.
    {5012, u8"전체"},
    {5013, u8"발신"},
    {5014, u8"수신"},
    {5015, u8"부재중"},
    {5016, u8"이름 없음"},
    // Incoming-call window.
    {5017, u8"전화가 왔습니다"},
    {5018, u8"받기"},
    {5019, u8"종료"},
    // In-call keypad.
    {5020, u8"돌려줄 번호를 입력하세요"},
    {5021, u8"다이얼패드 닫기"},
    {5022, u8"전환하기"},
    {5023, u8"다이얼패드"},
    {5024, u8"버튼음을 보낼 수 없습니다."},
    // Call window.
    {5027, u8"연결 중..."},
    {5028, u8"다이얼패드"},
    {5029, u8"휴대폰"},
    {5030, u8"돌려주기"},
    {5031, u8"대기"},
    {5032, u8"통화 종료"},
    {5033, u8"통화 중"},
    {5034, u8"대기 중"},
    // Dial page.
    {5036, u8"전화번호를 입력하세요"},
    // Settings window.
    {5038, u8"기본설정"},
    {5039, u8"음향"},
    {5040, u8"고급"},
    {5041, u8"환경설정"},
    // Progress cell of the list control.
    {5042, u8"대기"},
    {5043, u8"완료"},
    // Main menu.
    {5046, u8"종료(&X)"},
    // Contacts page.
    {5047, u8"내 주소록"},
    {5048, u8"조직도"},
    {5050, u8"전화"},
    {5051, u8"회사"},
    {5052, u8"집"},
    {5053, u8"팩스"},
    {5054, u8"수정"},
    {5055, u8"삭제"},
    // Address book entry dialogs.
    {5056, u8"이름"},
    {5057, u8"태그"},
    {5058, u8"이메일"},
    {5059, u8"메모"},
    {5060, u8"이미지 파일"},
    {5061, u8"모든 파일"},
    {5062, u8"사진 선택"},
    {5063, u8"이름을 입력하세요."},
    {5067, u8"연락처를 삭제하시겠습니까?"},
    {5068, u8"서버 응답을 해석할 수 없습니다."},
    {5069, u8"연락처를 추가했습니다."},
    {5070, u8"검색어를 입력하세요."},
    {5071, u8"등록된 연락처가 없습니다."},
    {5072, u8"이름이나 번호로 검색하세요."},
    {5073, u8"연락처를 수정했습니다."},
    {5074, u8"기능"},
    {5075, u8"전환"},
    {5076, u8"수정"},
    {5077, u8"서버 응답을 해석할 수 없습니다."},
    {5078, u8"통화 기록이 없습니다."},
    {5079, u8"통화 기록을 불러오는 중입니다."},
};

// Plain literals are enough because these texts are pure ASCII, which is also valid UTF-8. The
// ampersands in 5001 and 5046 belong to the text, and LoadText returns them unchanged.
const StringTable::Entry kEnglishEntries[] = {
    {5001, "&About ORVIVoice..."},
    {5002, "Save"},
    {5003, "Cancel"},
    {5004, "Advanced settings"},
    {5005, "Enter both the user and the ID."},
    {5007, "Enter the password."},
    {5008, "Enter the domain."},
    {5009, "Enter the proxy address."},
    {5010, "Enter the proxy port."},
    {5011, "Save the changes?"},
    {5012, "All"},
    {5013, "Outgoing"},
    {5014, "Incoming"},
    {5015, "Missed"},
    {5016, "No name"},
    {5017, "Incoming call"},
    {5018, "Answer"},
    {5019, "End"},
    {5020, "Enter the number to transfer to"},
    {5021, "Close keypad"},
    {5022, "Transfer"},
    {5023, "Keypad"},
    {5024, "The key tone could not be sent."},
    {5027, "Connecting..."},
    {5028, "Keypad"},
    {5029, "Mobile"},
    {5030, "Transfer"},
    {5031, "Hold"},
    {5032, "Call ended"},
    {5033, "Talking"},
    {5034, "On hold"},
    {5036, "Enter a phone number"},
    {5038, "General"},
    {5039, "Sound"},
    {5040, "Advanced"},
    {5041, "Settings"},
    {5042, "Waiting"},
    {5043, "Done"},
    {5046, "E&xit"},
    {5047, "My contacts"},
    {5048, "Organisation"},
    {5050, "Phone"},
    {5051, "Office"},
    {5052, "Home"},
    {5053, "Fax"},
    {5054, "Edit"},
    {5055, "Delete"},
    {5056, "Name"},
    {5057, "Tag"},
    {5058, "E-mail"},
    {5059, "Memo"},
    {5060, "Image files"},
    {5061, "All files"},
    {5062, "Choose a picture"},
    {5063, "Enter a name."},
    {5067, "Delete this contact?"},
    {5068, "The server's answer could not be read."},
    {5069, "The contact was added."},
    {5070, "Enter a search word."},
    {5071, "No contacts yet."},
    {5072, "Search by name or number."},
    {5073, "The contact was changed."},
    {5074, "Function"},
    {5075, "Switch"},
    {5076, "Change"},
    {5077, "The server's answer could not be read."},
    {5078, "No calls yet."},
    {5079, "Loading the call history..."},
};

// The counts follow from the array sizes, so a new entry is included without further change. This
// works only while the entries are true arrays, not pointers.
const StringTable kOwnTable{"ORVIVoice", kOwnEntries, sizeof kOwnEntries / sizeof kOwnEntries[0]};
const StringTable kKoreanTable{"ORVIVoice_res_kor", kKoreanEntries, sizeof kKoreanEntries / sizeof kKoreanEntries[0]};
const StringTable kEnglishTable{"ORVIVoice_res_eng", kEnglishEntries,
                                sizeof kEnglishEntries / sizeof kEnglishEntries[0]};

}  // namespace

const StringTable* KoreanStringTable() { return &kKoreanTable; }
const StringTable* EnglishStringTable() { return &kEnglishTable; }

std::string LoadText(const StringTable* table, unsigned id) {
    // The own table stands in only for a null table, not for a number missing from a given one.
    // That is why 5001 is repeated in both language tables.
    const StringTable& t = table ? *table : kOwnTable;
    // The search is linear, so the entries need no order; with a duplicate number the first entry
    // wins.
    for (std::size_t i = 0; i < t.count; ++i)
        if (t.entries[i].id == id) return TruncateUtf16(t.entries[i].text, 259);
    return std::string();
}

unsigned LanguageIdFromLocale(std::string_view locale) {
    // "ll_CC.codeset@modifier": only language and country count.
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    // This test comes before the change of case and is exact: "C.UTF-8" gives 1033, but "c" falls
    // through to the list and gives 0. A name with nothing before the dot also counts as English.
    if (base.empty() || base == "C" || base == "POSIX") return kLangEnglishUs;
    std::string lang(base.substr(0, base.find('_')));
    std::string country = base.find('_') == std::string_view::npos ? std::string()
                                                                    : std::string(base.substr(base.find('_') + 1));
    // The cast to unsigned char is needed because tolower and toupper are undefined for negative
    // values, which a plain char above 127 can have. With the case evened out, "EN_gb.UTF-8"
    // becomes "en" and "GB" and gives 2057.
    for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Language and country must both match. Only "ko" and "en" have a row without a country, so
    // "ko" gives 1042 while "ja" alone or "ko_US" gives 0.
    static const struct {
        const char* lang;
        const char* country;
        unsigned id;
    } kIds[] = {
        {"ko", "KR", 1042}, {"ko", "", 1042},   {"en", "US", 1033}, {"en", "", 1033},   {"en", "GB", 2057},
        {"en", "AU", 3081}, {"en", "CA", 4105}, {"en", "NZ", 5129}, {"en", "IE", 6153}, {"ja", "JP", 1041},
        {"zh", "CN", 2052}, {"zh", "TW", 1028}, {"de", "DE", 1031}, {"fr", "FR", 1036},
    };
    for (const auto& k : kIds)
        if (lang == k.lang && country == k.country) return k.id;
    return 0;
}

unsigned UserDefaultUILanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(name);
        // An empty variable counts as not set. The first one with a value decides even if its
        // locale is unknown: LC_ALL "xx_YY" gives 0 although LANG says "ko_KR.UTF-8".
        if (v && *v) return LanguageIdFromLocale(v);
    }
    // With none of the three set the result is that of the "C" locale, 1033, and not the 0 of an
    // unknown one.
    return LanguageIdFromLocale("C");
}

}  // namespace orvi::softphone
