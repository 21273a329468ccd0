/*
 * Recognises a page command in a URL, turns its "%20" into spaces and cuts the text between the
 * first "(" and the last ")" into pieces at form feeds.
 */
#include "shared/page_command.h"

#include "shared/app_message.h"

namespace orvi {

bool ParseToAppUrl(std::string url, CStringArray& pieces) {
    if (url.find("appscript") == std::string::npos) return false;
    std::size_t toApp = url.find("ToApp(");
    if (toApp == std::string::npos || toApp < 1) return false;
    if (url.find('\'') != std::string::npos) AppTitleMessageBox(url, MB_OK);
    std::string decoded;
    decoded.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url.compare(i, 3, "%20") == 0) {
            decoded.push_back(' ');
            i += 2;
        } else {
            decoded.push_back(url[i]);
        }
    }
    std::size_t open = decoded.find('(');
    std::size_t close = decoded.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    // With the last ")" before the first "(" the inner text is empty: SplitString then appends
    // nothing and the result is still true, so a caller must check for piece 0.
    std::string inner = close > open ? decoded.substr(open + 1, close - open - 1) : std::string();
    SplitString(inner, pieces, '\f');
    return true;
}

}  // namespace orvi
