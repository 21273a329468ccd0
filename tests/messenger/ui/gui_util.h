#pragma once
// Helpers of the dialog kit's window tests: reading pixels back and screenshots.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#include <string>

#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "tests/support/wx_test_support.h"

namespace orvi::test {

// What a kit window paints, drawn into an image (its own paint code, no screen grab).
inline wxImage RenderWindow(wxWindow* w) {
    const wxSize s = w->GetClientSize();
    wxBitmap bmp(s.x, s.y, 24);
    wxMemoryDC mem(bmp);
    mem.SetBackground(*wxWHITE_BRUSH);
    mem.Clear();
    w->Refresh();
    w->Update();
    PumpFor(50);
    // The screen's copy of the window, taken through the window's own DC.
    wxClientDC src(w);
    mem.Blit(0, 0, s.x, s.y, &src, 0, 0);
    mem.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
}

inline void SaveScreenshot(const wxImage& image, const std::string& name) {
    image.SaveFile(wxString::FromUTF8(PathJoin(TestOutputDir(), name)), wxBITMAP_TYPE_PNG);
}

inline bool SameColour(const wxImage& img, int x, int y, unsigned char r, unsigned char g, unsigned char b) {
    return img.GetRed(x, y) == r && img.GetGreen(x, y) == g && img.GetBlue(x, y) == b;
}

}  // namespace orvi::test
