#pragma once
// CPictureEx: a picture control that shows a still picture or plays an animated GIF in a
// loop on a thread of its own.
//
// A GIF with two or more images is cut into one small GIF per frame (the walker in
// softphone/core/gif_frames.h), and each is decoded once, at load, by the toolkit's image
// handlers; any other picture the handlers read (PNG, JPEG, BMP, a one-image GIF) is a
// still at its pixel size. The control takes the picture's size.
//
// The animation thread is joinable: it composes the frames into an RGBA canvas under a
// lock, waits on a condition it can be woken from, and posts itself a repaint; only the
// paint handler on the UI thread makes a bitmap of the canvas. Stop wakes and joins it;
// Load, Unload and the window's destruction stop it before they touch the frames.

#include <wx/window.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/messages.h"
#include "softphone/core/gif_frames.h"

namespace orvi::softphone {

// wParam-less message the animation thread posts: repaint the control.
constexpr unsigned WM_PICTURE_REPAINT = WM_USER + 120;

struct FrameInfo {
    wxSize size;
    wxPoint offset;
    int delay = -1;  // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;
};

class CPictureEx : public wxWindow, public MessageTarget {
public:
    CPictureEx(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size);
    ~CPictureEx() override;

    bool Load(const std::string& path);
    // A skin picture by name and type ("PNG", "GIF"): the file <name>.<type> in the skin folder.
    bool Load(const std::string& name, const std::string& type);
    bool Load(const std::uint8_t* data, std::size_t size);
    // Starts the animation (false), or renders the still picture (true when it did).
    bool Draw();
    void Stop();
    void Unload();

    wxSize GetSize() const { return pictureSize_; }
    bool IsGif() const { return isGif_; }
    bool IsAnimated() const { return isGif_ && frames_.size() > 1; }
    bool IsAnimating() const;
    int GetFrameCount() const { return IsAnimated() ? static_cast<int>(frames_.size()) : 0; }
    wxColour GetBkColor() const { return background_; }
    void SetBkColor(const wxColour& colour);
    void SetVisibleRect(const wxRect& rect) { visible_ = rect; }
    wxRect GetVisibleRect() const { return visible_; }
    const std::vector<FrameInfo>& Frames() const { return frames_; }
    bool Prepared() const { return prepared_; }

    // The off-screen picture as it is now (a copy taken under the lock).
    wxImage CanvasImage() const;
    // Draws what a paint shows into dc at (0, 0).
    void Render(wxDC& dc) const;

    LRESULT OnWindowMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Shared;
    bool LoadStill(const std::uint8_t* data, std::size_t size, wxSize size_);
    bool Prepare(wxSize size);
    void Run(std::shared_ptr<Shared> shared);
    void OnPaint(wxPaintEvent&);
    void OnDestroyWindow(wxWindowDestroyEvent&);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::vector<FrameInfo> frames_;
    bool hasStill_ = false;
    wxRect visible_;
    wxSize pictureSize_;
    wxColour background_{255, 255, 255};
    bool isGif_ = false;
    bool prepared_ = false;
};

}  // namespace orvi::softphone
