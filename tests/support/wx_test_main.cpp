/*
 * Runs the linked GoogleTest tests inside one wx application.
 */
#include "tests/support/wx_test_support.h"

int main(int argc, char** argv) { return orvi::test::RunWxTests(argc, argv); }
