// Reading a top-level window's state as the window manager keeps it (X11 properties).
#include "tests/messenger/ui/x_window_state.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>

namespace orvi::test {

// The _NET_WM_STATE atoms of the top-level X window titled `title` (as the window
// manager sees them), empty when no such window is found.
std::vector<std::string> NetWmStateOf(const std::string& title) {
    std::vector<std::string> names;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return names;
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    std::function<Window(Window)> find = [&](Window w) -> Window {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match) return w;
        }
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        Window found = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &n)) {
            for (unsigned i = 0; i < n && !found; ++i) found = find(children[i]);
            if (children) XFree(children);
        }
        return found;
    };
    const Window w = find(DefaultRootWindow(d));
    if (w) {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            const Atom* atoms = reinterpret_cast<const Atom*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                char* n = XGetAtomName(d, atoms[i]);
                if (n) {
                    names.emplace_back(n);
                    XFree(n);
                }
            }
            XFree(data);
        }
    }
    XCloseDisplay(d);
    return names;
}

}  // namespace orvi::test
