#pragma once
// wx for GUI tests: one application object for the whole test program, the wx
// platform installed on it, and a pump that runs the event loop until a condition holds.
//
//   int main(int argc, char** argv) { return orvi::test::RunWxTests(argc, argv); }
// or link orvi_test_support_gui_main, which provides that main.

#include <functional>

namespace orvi::test {

// Initialises wx (once), installs the wx platform (dispatcher, message boxes), runs the
// GoogleTest tests, and shuts wx down.
int RunWxTests(int argc, char** argv);

// Runs the wx event loop until pred() holds or the time is up; returns pred().
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000);
// Runs the wx event loop for the given time.
void PumpFor(int ms);

}  // namespace orvi::test
