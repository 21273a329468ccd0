// A main for a GUI test group that runs on a display of its own, without a window
// manager (see own_display.h): list it among the group's sources.
#include "tests/support/own_display.h"

int main(int argc, char** argv) { return orvi::test::RunOnOwnDisplay(argc, argv, false); }
