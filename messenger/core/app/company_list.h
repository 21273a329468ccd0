#pragma once
// The company list of the company group: the web server's JSON reply, kept as a file
// between runs, read into company record lines ("code\bname\bY").

#include <cstddef>
#include <string>
#include <vector>

namespace orvi {

// The list is read whole up to this size; a larger file is not parsed.
inline constexpr std::size_t kCompanyListLimit = 4 * 1024 * 1024;
// Company names are cut to this many UTF-16 units.
inline constexpr std::size_t kCompanyNameUnits = 499;

// "<base>/Extern/CompanyList.aspx?p_app_type=UC&p_device_type=P&p_comp_group_code=<group>"
std::string BuildCompanyListUrl(const std::string& webBase, const std::string& groupCode);

// The record lines of the list's companies; elements without a code or a name are
// skipped. False (no lines) when the bytes are no JSON object with a "CompanyList" array.
bool ParseCompanyListText(const std::string& bytes, std::vector<std::string>& lines);
// The same for a file; false when it cannot be read or exceeds kCompanyListLimit.
bool ParseCompanyListFile(const std::string& path, std::vector<std::string>& lines);

}  // namespace orvi
