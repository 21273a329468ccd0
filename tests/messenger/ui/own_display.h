#pragma once
// Runs the wx tests on a display of their own (see own_display.cpp).
namespace orvi::test {
int RunOnOwnDisplay(int argc, char** argv, bool windowManager);
}  // namespace orvi::test
