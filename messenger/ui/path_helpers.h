#pragma once
// Folder, file and extension parts of paths. Both '/' and '\' separate folders (paths
// of this machine and paths written by the other platform alike).
#include <string>

namespace orvi {

// The last component after dropping one trailing separator; "" for "".
std::string GetLastFolderName(const std::string& path);
// The text after the last separator (the whole text when it has none). Removes everything
// up to and including the first separator again and again, at most 1000 times: a text
// with more separators keeps what follows the 1000th.
std::string CutToLastBackslash(const std::string& text);
// The same for dots.
std::string CutToLastDot(const std::string& text);
// The text after the last dot (the whole text when it has none).
std::string GetFileExtension(const std::string& path);

}  // namespace orvi
