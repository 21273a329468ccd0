// Waits until a window manager has taken the display (it sets its check window).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <thread>

// Polls the named display up to 200 times, sleeping 50 ms after each failed try, so it gives up
// after roughly ten seconds.
bool WaitForWindowManager(const std::string& display) {
    for (int i = 0; i < 200; ++i) {
        // Connecting afresh each round lets a server that is still starting count as a failed try.
        if (Display* d = XOpenDisplay(display.c_str())) {
            Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
            Atom type;
            int format;
            unsigned long n = 0, after;
            unsigned char* data = nullptr;
            // A missing property also returns Success, with n at 0, so the count decides.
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
