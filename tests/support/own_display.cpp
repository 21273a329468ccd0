// A display of the test program's own: its own Xvfb and, when asked, openbox on it.
// Tests that move the pointer or type keys, or that need a window manager, run there,
// so that they neither disturb nor see the tests that share the suite's display.
#include "tests/support/own_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wx_test_support.h"

namespace orvi::test {

namespace {

// Starts a helper program that ends with this test program, however the test ends
// (also when the test runner kills it after a time-out).
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the test program is already gone
    execvp(argv[0], argv.data());
    _exit(127);
}

bool WaitForWindowManager(const std::string& display) {
    for (int i = 0; i < 200; ++i) {
        if (Display* d = XOpenDisplay(display.c_str())) {
            Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
            Atom type;
            int format;
            unsigned long n = 0, after;
            unsigned char* data = nullptr;
            bool ok = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &n,
                                         &after, &data) == Success &&
                      n == 1;
            if (data) XFree(data);
            XCloseDisplay(d);
            if (ok) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

std::vector<unsigned char> ReadScreen(int x, int y, int width, int height) {
    std::vector<unsigned char> rgb;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return rgb;
    XSync(d, False);
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
    if (img) {
        rgb.reserve(static_cast<std::size_t>(width) * height * 3);
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col) {
                const unsigned long p = XGetPixel(img, col, row);
                rgb.push_back(static_cast<unsigned char>((p & img->red_mask) >> 16));
                rgb.push_back(static_cast<unsigned char>((p & img->green_mask) >> 8));
                rgb.push_back(static_cast<unsigned char>(p & img->blue_mask));
            }
        XDestroyImage(img);
    }
    XCloseDisplay(d);
    return rgb;
}

int RunOnOwnDisplay(int argc, char** argv, bool windowManager) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                              "-nolisten", "tcp"});
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (xvfb < 0 || number.empty()) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    const pid_t wm = windowManager ? Spawn({"openbox", "--sm-disable"}) : 0;
    int rc = 1;
    if (!windowManager || (wm > 0 && WaitForWindowManager(display)))
        rc = RunWxTests(argc, argv);
    else
        std::fprintf(stderr, "no window manager on %s\n", display.c_str());
    for (pid_t p : {wm, xvfb}) {
        if (p <= 0) continue;
        kill(p, SIGTERM);
        waitpid(p, nullptr, 0);
    }
    return rc;
}

}  // namespace orvi::test
