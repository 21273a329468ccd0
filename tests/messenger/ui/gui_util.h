#pragma once
// Helpers of the dialog kit's window tests: reading the screen back and screenshots.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "messenger/ui/draw_helpers.h"
#include "platform/message_box.h"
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

// A fixture for window tests: recorded message boxes, the built program folder as the
// program's, and every window the test kept destroyed after it.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldBoxes_ = GetMessageBoxes();
        SetMessageBoxes(boxes_);
        const char* dir = std::getenv("ORVI_PROGRAM_DIR");
        hadProgramDir_ = dir != nullptr;
        if (dir) oldProgramDir_ = dir;
        setenv("ORVI_PROGRAM_DIR", ORVI_DIST_DIR, 1);
    }
    void TearDown() override {
        SetMessageBoxes(oldBoxes_);
        if (hadProgramDir_)
            setenv("ORVI_PROGRAM_DIR", oldProgramDir_.c_str(), 1);
        else
            unsetenv("ORVI_PROGRAM_DIR");
        for (wxWindow* w : windows_) {
            w->Hide();
            w->Destroy();
        }
        PumpFor(30);
    }
    template <class W>
    W* Keep(W* w) {
        windows_.push_back(w);
        return w;
    }
    void ShowAt(wxWindow* w, const wxPoint& at) {
        w->Move(at);
        w->Show();
        PumpUntil([&] { return w->IsShownOnScreen(); });
        PumpFor(100);
    }
    TempHome home_;
    std::shared_ptr<MessageBoxRecorder> boxes_ = std::make_shared<MessageBoxRecorder>();
    std::shared_ptr<MessageBoxes> oldBoxes_;
    std::vector<wxWindow*> windows_;

private:
    bool hadProgramDir_ = false;
    std::string oldProgramDir_;
};

}  // namespace orvi::test
