#pragma once
// The company list of the company group: the web server's JSON reply, kept as a file
// between runs, read into company record lines ("code\bname\bY").

#include <cstddef>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "shared/safe_thread.h"

namespace orvi {

class CCompManger;

// The list is read whole up to this size; a larger file is not parsed.
inline constexpr std::size_t kCompanyListLimit = 4 * 1024 * 1024;
// Company names are cut to this many UTF-16 units.
inline constexpr std::size_t kCompanyNameUnits = 499;

// "<base>/Extern/CompanyList.aspx?p_app_type=UC&p_device_type=P&p_comp_group_code=<group>"
std::string BuildCompanyListUrl(const std::string& webBase, const std::string& groupCode);

// The record lines of the list's companies; elements without a code or a name are
// skipped (also those whose code or name is no text). False (no lines) when the bytes
// are no JSON object or its "CompanyList" is no array; an absent "CompanyList" is an
// empty list.
bool ParseCompanyListText(const std::string& bytes, std::vector<std::string>& lines);
// The same for a file; false when it cannot be read or exceeds kCompanyListLimit.
bool ParseCompanyListFile(const std::string& path, std::vector<std::string>& lines);

// How a cached list read into the company store ended.
enum class CompanyListLoad {
    Loaded,       // its companies are in the store (an absent "CompanyList" counts as empty)
    Unreadable,   // the file cannot be opened or is larger than kCompanyListLimit
    Unparsable,   // not a JSON object
    Unexpected,   // "CompanyList" is there but no array: nothing happens, quietly
};
CompanyListLoad ReadCompanyListInto(const std::string& path, CCompManger& store);
// The user's text for a load that failed, "" for none: "기관 정보 획득을 실패했습니다 (2)"
// (unreadable) and "회사목록 정보 분석 실패" (unparsable).
std::string CompanyListLoadMessage(CompanyListLoad result);

// Refreshes the cached list from the web server on a worker. The download goes to a
// temporary file beside the cache, which replaces the cache only when it is complete, so
// a failed refresh keeps the old list. The worker touches nothing else: it posts
// doneMessage (wParam 1 when the cache was replaced, else 0; lParam the caller's value)
// to target, and the UI thread reads the file. With owner set and silent off, the
// download's failures show as boxes owned by it. A null handle when no worker started.
struct CompanyListRefresh {
    std::string url;
    std::string cachePath;
    WindowHandle target;
    unsigned doneMessage = 0;
    LPARAM lParam = 0;
    bool silent = true;
};
SafeThreadHandle StartCompanyListRefresh(const CompanyListRefresh& refresh);

}  // namespace orvi
