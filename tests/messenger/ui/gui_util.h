#pragma once
// Helpers of the dialog kit's window tests: reading the screen back and screenshots.
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>
#include <string>

#include "messenger/ui/draw_helpers.h"
#include "platform/paths.h"
#include "tests/support/own_display.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {

// What the screen shows of a window's client area (the tests run on displays of their
// own, where nothing covers it).
inline wxImage GrabWindow(wxWindow* w) {
    w->Raise();
    w->Refresh();
    w->Update();
    PumpFor(150);
    const wxSize s = w->GetClientSize();
    const wxPoint at = w->ClientToScreen(wxPoint(0, 0));
    std::vector<unsigned char> rgb = ReadScreen(at.x, at.y, s.x, s.y);
    if (rgb.size() != static_cast<std::size_t>(s.x) * s.y * 3) return wxImage();
    wxImage img(s.x, s.y, false);
    std::copy(rgb.begin(), rgb.end(), img.GetData());
    return img;
}

inline void SaveScreenshot(const wxImage& image, const std::string& name) {
    EnsureImageHandlers();
    image.SaveFile(wxString::FromUTF8(PathJoin(TestOutputDir(), name)), wxBITMAP_TYPE_PNG);
}

inline bool SameColour(const wxImage& img, int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    return img.GetRed(x, y) == r && img.GetGreen(x, y) == g && img.GetBlue(x, y) == b;
}

}  // namespace orvi::test
