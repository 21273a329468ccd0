#pragma once
// Runs the wx tests on a display of their own (see own_display.cpp).
#include <vector>

namespace orvi::test {
int RunOnOwnDisplay(int argc, char** argv, bool windowManager);
// The screen's pixels of a rectangle as RGB bytes (row by row), read from the X server
// itself (the toolkit's screen DC keeps what it read first). Empty on failure.
std::vector<unsigned char> ReadScreen(int x, int y, int width, int height);
}  // namespace orvi::test
