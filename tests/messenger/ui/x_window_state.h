#pragma once
// The window manager's view of a window of the test display.
#include <string>
#include <vector>

namespace orvi::test {
// The _NET_WM_STATE atom names of the X window titled `title` (the first found from the
// root), empty when there is none.
std::vector<std::string> NetWmStateOf(const std::string& title);
}  // namespace orvi::test
