#pragma once
// The page command URL: 'appscript:ToApp(' command U+000C argument U+000C ... ')'.

#include <string>

#include "shared/text_util.h"

namespace orvi {

// True when url is a command URL (it contains "appscript" and "ToApp(" at an index of
// 1 or more, and has a "(" and a ")"). Appends the pieces, trimmed, to pieces: piece 0
// the command, then its arguments; "%20" becomes a space, no other escape is decoded.
// A URL with an apostrophe is shown in a message box (application caption) first.
bool ParseToAppUrl(std::string url, CStringArray& pieces);

}  // namespace orvi
