/*
 * Decodes a picture into frames, composes them on an off-screen canvas and paints that canvas into
 * the window. Load must come before Draw, which shows a still at once or starts Run on its own
 * thread. Run posts WM_PICTURE_REPAINT after each frame, OnWindowMessage turns that into a
 * refresh, and the paint copies the canvas through CanvasImage. The thread and the window meet
 * only in Shared, whose mutex guards the compositor while the thread runs.
 */
#include "softphone/app/picture_ex.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/paths.h"
#include "softphone/app/skin.h"

namespace orvi::softphone {

// Held by shared_ptr, with a copy given to the thread, so it lasts as long as either side uses it.
struct CPictureEx::Shared {
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;  // under mutex
    // Atomic, so IsAnimating can read it without waiting for the mutex.
    std::atomic<bool> animating{false};
    GifCompositor compositor;  // under mutex once the thread runs
    WindowHandle target;
};

namespace {

// Registers only the handlers that are absent, so it can run before each decode. wxImage takes
// ownership of the new ones.
void EnsureImageHandlers() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
}

// The picture with its transparency as alpha (a mask colour becomes alpha 0).
RgbaImage ToRgba(const wxImage& image) {
    RgbaImage out(image.GetWidth(), image.GetHeight());
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    const bool mask = image.HasMask();
    const unsigned char mr = image.GetMaskRed(), mg = image.GetMaskGreen(), mb = image.GetMaskBlue();
    // Widened before multiplying, so the product isn't computed as int.
    const std::size_t n = static_cast<std::size_t>(out.width) * out.height;
    for (std::size_t i = 0; i < n; ++i) {
        // Three source bytes become four: pixel 5 is read from bytes 15 to 17 and written to 20 to
        // 23.
        std::uint8_t* p = &out.pixels[i * 4];
        p[0] = rgb[i * 3];
        p[1] = rgb[i * 3 + 1];
        p[2] = rgb[i * 3 + 2];
        p[3] = alpha ? alpha[i] : 255;
        // The mask wins over an alpha channel when a picture has both.
        if (mask && p[0] == mr && p[1] == mg && p[2] == mb) p[3] = 0;
    }
    return out;
}

// Returns an invalid image on failure, so callers must test IsOk.
wxImage Decode(const std::uint8_t* data, std::size_t size, wxBitmapType type) {
    EnsureImageHandlers();
    wxMemoryInputStream in(data, size);
    wxLogNull quiet;  // a rejected picture is no message to the user
    wxImage image;
    if (!image.LoadFile(in, type) || !image.IsOk()) return wxImage();
    return image;
}

Rgb FromColour(const wxColour& c) {
    return Rgb{c.Red(), c.Green(), c.Blue()};
}

}  // namespace

CPictureEx::CPictureEx(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, id, pos, size, wxBORDER_NONE), shared_(std::make_shared<Shared>()) {
    // The paint handler does all the drawing, so the background isn't erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    shared_->target = GetTargetHandle();
    Bind(wxEVT_PAINT, &CPictureEx::OnPaint, this);
    Bind(wxEVT_DESTROY, &CPictureEx::OnDestroyWindow, this);
}

CPictureEx::~CPictureEx() {
    DetachHandle();
    // Joins the thread while the members still exist; destroying a joinable std::thread would end
    // the program.
    Stop();
}

void CPictureEx::OnDestroyWindow(wxWindowDestroyEvent& e) {
    // Destroy events from child windows can arrive here too, and those must not stop the
    // animation.
    if (e.GetEventObject() == this) Stop();
    e.Skip();
}

bool CPictureEx::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file fails before Unload is reached, so the previous picture stays.
    if (!in) return false;
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    return Load(data.data(), data.size());
}

bool CPictureEx::Load(const std::string& name, const std::string& type) {
    std::string ext = type;
    // "PNG" becomes "png" in the file name. The cast is needed because tolower is undefined for
    // negative char values.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return Load(PathJoin(SkinDir(), name + "." + ext));
}

bool CPictureEx::Load(const std::uint8_t* data, std::size_t size) {
    // Also stops any running thread, so the rest of the load can fill the compositor without the
    // lock. From here on a failure leaves the old picture gone.
    Unload();
    if (!data || size == 0) return false;
    if (!LooksLikeGif(data, size)) {
        return LoadStill(data, size, wxDefaultSize);
    }
    const GifWalk walk = WalkGif(data, size);
    if (!walk.isGif || walk.graphicBlocks == 0) return false;
    isGif_ = true;
    const wxSize screen(walk.width, walk.height);
    // A single image needs no thread. It becomes a still, but with the GIF's screen size rather
    // than the image's own.
    if (walk.graphicBlocks == 1) {
        if (!LoadStill(data, size, screen)) {
            Unload();
            return false;
        }
        return true;
    }
    std::vector<CompositorFrame> frames;
    for (const GifFrameData& f : walk.frames) {
        const wxImage image = Decode(f.gif.data(), f.gif.size(), wxBITMAP_TYPE_GIF);
        if (!image.IsOk()) continue;  // a frame the decoder rejects is left out
        CompositorFrame c;
        c.image = ToRgba(image);
        c.left = f.left;
        c.top = f.top;
        c.delay = f.delay;
        c.disposal = f.disposal;
        frames.push_back(std::move(c));
        // Added only together with its decoded frame, so both vectors keep the same indexes.
        frames_.push_back(FrameInfo{wxSize(image.GetWidth(), image.GetHeight()), wxPoint(f.left, f.top),
                                    f.delay, f.disposal});
    }
    if (frames.empty()) {
        Unload();
        return false;
    }
    pictureSize_ = screen;
    if (!Prepare(screen)) {
        Unload();
        return false;
    }
    // Must follow Prepare, which replaces the compositor and would drop frames set earlier.
    shared_->compositor.SetFrames(std::move(frames));
    return true;
}

bool CPictureEx::LoadStill(const std::uint8_t* data, std::size_t size, wxSize screen) {
    const wxImage image = Decode(data, size, wxBITMAP_TYPE_ANY);
    if (!image.IsOk()) return false;
    // wxDefaultSize means the image's own size. A 60 by 40 image in a GIF with a 100 by 80 screen
    // gets a 100 by 80 canvas.
    pictureSize_ = screen.IsFullySpecified() ? screen : wxSize(image.GetWidth(), image.GetHeight());
    if (!Prepare(pictureSize_)) return false;
    CompositorFrame still;
    still.image = ToRgba(image);
    std::vector<CompositorFrame> frames;
    frames.push_back(std::move(still));
    shared_->compositor.SetFrames(std::move(frames));
    hasStill_ = true;
    return true;
}

// Takes no lock, so no animation thread may be running; Load ensures that by unloading first.
bool CPictureEx::Prepare(wxSize size) {
    if (size.x <= 0 || size.y <= 0) return false;
    SetSize(size);
    background_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour menu = wxSystemSettings::GetColour(wxSYS_COLOUR_MENU);
    // Disposal and the loop's end clear to the background colour; the first picture is
    // the menu colour.
    shared_->compositor = GifCompositor(size.x, size.y, FromColour(background_));
    shared_->compositor.FillCanvas(FromColour(menu));
    prepared_ = true;
    return true;
}

bool CPictureEx::Draw() {
    if (!prepared_) return false;
    if (IsAnimated()) {
        // The thread stays joinable until Stop joins it, so a second Draw during playback changes
        // nothing.
        if (thread_.joinable()) return false;  // one animation thread at a time
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->stop = false;
        }
        try {
            thread_ = std::thread(&CPictureEx::Run, this, shared_);
        } catch (const std::system_error&) {
        }
        return false;
    }
    if (!hasStill_) return false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->compositor.SetCurrent(0);
        shared_->compositor.ShowCurrent();
    }
    Refresh(false);
    return true;
}

// Holds the lock except while waiting, so CanvasImage and SetBkColor get their turn between frames
// and never see one half composed.
void CPictureEx::Run(std::shared_ptr<Shared> s) {
    s->animating = true;
    std::unique_lock<std::mutex> lock(s->mutex);
    s->compositor.BeginRun();
    while (!s->stop) {
        s->compositor.ShowCurrent();
        PostToWindow(s->target, WM_PICTURE_REPAINT);
        if (s->stop) break;
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(s->compositor.CurrentDelayMs());
        // Ends at the frame's deadline or when Stop sets the flag; the predicate sends a spurious
        // wake-up back to waiting.
        s->wake.wait_until(lock, until, [&] { return s->stop; });
        if (s->stop) break;
        // Disposal belongs to the frame just shown, so it must come before Advance moves on.
        s->compositor.DisposeCurrent();
        s->compositor.Advance();
    }
    s->animating = false;
}

bool CPictureEx::IsAnimating() const {
    return shared_->animating;
}

void CPictureEx::Stop() {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        // Set under the mutex, so the thread can't miss it between testing the flag and going to
        // sleep.
        shared_->stop = true;
    }
    shared_->wake.notify_all();
    // The lock is released by now; joining while holding it would deadlock, since the thread needs
    // it to leave its wait.
    if (thread_.joinable()) thread_.join();
    shared_->animating = false;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = false;
}

void CPictureEx::Unload() {
    Stop();
    shared_->compositor = GifCompositor();
    frames_.clear();
    hasStill_ = false;
    // The visible rectangle is lost with the picture, so it has to be set again after each Load.
    visible_ = wxRect();
    prepared_ = false;
    isGif_ = false;
    background_ = wxColour(255, 255, 255);
    pictureSize_ = wxSize();
}

void CPictureEx::SetBkColor(const wxColour& colour) {
    // Has no effect before a picture is prepared, and the next Load goes back to the system
    // colour.
    if (!prepared_) return;
    background_ = colour;
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->compositor.SetBackground(FromColour(colour));
}

wxImage CPictureEx::CanvasImage() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    const RgbaImage& c = shared_->compositor.Canvas();
    // Without a picture the result is an invalid image, and Render then draws nothing.
    if (c.width <= 0 || c.height <= 0) return wxImage();
    wxImage image(c.width, c.height);
    unsigned char* rgb = image.GetData();
    const std::size_t n = static_cast<std::size_t>(c.width) * c.height;
    for (std::size_t i = 0; i < n; ++i) {
        // Only the colour bytes are copied; the canvas alpha is dropped, so the painted picture is
        // opaque.
        rgb[i * 3] = c.pixels[i * 4];
        rgb[i * 3 + 1] = c.pixels[i * 4 + 1];
        rgb[i * 3 + 2] = c.pixels[i * 4 + 2];
    }
    return image;
}

void CPictureEx::Render(wxDC& dc) const {
    const wxImage image = CanvasImage();
    if (!image.IsOk()) return;
    if (visible_.width <= 0) {
        dc.DrawBitmap(wxBitmap(image), 0, 0);
        return;
    }
    // GetSubImage needs a rectangle inside the image. A visible part at (10, 0) of 50 by 20 on a
    // 40 by 30 canvas is cut to 30 by 20, then drawn at the window's corner.
    const wxRect part = visible_.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    if (part.IsEmpty()) return;
    dc.DrawBitmap(wxBitmap(image.GetSubImage(part)), 0, 0);
}

void CPictureEx::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    Render(dc);
}

LRESULT CPictureEx::OnWindowMessage(unsigned message, WPARAM, LPARAM) {
    if (message == WM_PICTURE_REPAINT) Refresh(false);
    return 0;
}

}  // namespace orvi::softphone
