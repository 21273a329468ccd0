// Draws the skin images of both programs (our own artwork) from one table and writes
// them into the install tree:
//
//   skin_generator <install folder>
//
// writes <install>/ORVIVoice/skin/*.png (the softphone) and <install>/resource/main/bmp/
// and <install>/resource/main/images/ (the messenger). Each row of the table is a file
// name, its size in pixels and how it looks. Images are drawn from simple shapes with
// 4 x 4 supersampling into RGBA and written through wxImage: PNG keeps the alpha; BMP is
// 24-bit, its fully transparent pixels become the colour key magenta (RGB 255, 0, 255)
// and partly covered edges are blended over the row's matte colour; GIF is quantised.
// No display is needed.
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/quantize.h>
#include <sys/stat.h>

#include "messenger/ui/dialog_units.h"
#include "softphone/core/gif_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

constexpr Rgba kBand{62, 55, 114, 255};        // the tab band of the main window
constexpr Rgba kBandLight{86, 76, 150, 255};   // a selected tab
constexpr Rgba kBandDark{44, 38, 86, 255};     // the top of the title band
constexpr Rgba kIconDim{178, 168, 222, 255};   // icons of unselected tabs
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kTeal{20, 140, 148, 255};
constexpr Rgba kTealLight{96, 206, 212, 255};

class Image {
public:
    Image(int w, int h, Rgba fill = {0, 0, 0, 0}) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h, fill) {}
    int Width() const { return w_; }
    int Height() const { return h_; }
    Rgba& At(int x, int y) { return px_[static_cast<std::size_t>(y) * w_ + x]; }
    const Rgba& At(int x, int y) const { return px_[static_cast<std::size_t>(y) * w_ + x]; }

    // Source-over blend of colour c with the given coverage (0..1).
    void Blend(int x, int y, Rgba c, double coverage) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
        Rgba& d = At(x, y);
        const double sa = c.a / 255.0 * std::min(coverage, 1.0);
        const double da = d.a / 255.0;
        const double oa = sa + da * (1 - sa);
        if (oa <= 0) return;
        auto mix = [&](std::uint8_t s, std::uint8_t dd) {
            return static_cast<std::uint8_t>(std::lround((s * sa + dd * da * (1 - sa)) / oa));
        };
        d = Rgba{mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<std::uint8_t>(std::lround(oa * 255))};
    }

    // Fills every pixel by the share of its 16 sample points inside the shape.
    void Fill(const std::function<bool(double, double)>& inside, Rgba c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++hits;
                if (hits) Blend(x, y, c, hits / 16.0);
            }
    }

    void Rect(int x0, int y0, int x1, int y1, Rgba c) {
        for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) Blend(x, y, c, 1.0);
    }

    // A vertical gradient from top to bottom colour over the whole image.
    void Gradient(Rgba top, Rgba bottom) {
        for (int y = 0; y < h_; ++y) {
            const double t = h_ > 1 ? static_cast<double>(y) / (h_ - 1) : 0;
            auto lerp = [t](std::uint8_t a, std::uint8_t b) {
                return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
            };
            const Rgba c{lerp(top.r, bottom.r), lerp(top.g, bottom.g), lerp(top.b, bottom.b), 255};
            for (int x = 0; x < w_; ++x) At(x, y) = c;
        }
    }


private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// Shapes.
auto Circle(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
auto Ring(double cx, double cy, double r, double w) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return d <= r && d >= r - w;
    };
}
// A line from (x0, y0) to (x1, y1) of the given width with round ends.
auto Capsule(double x0, double y0, double x1, double y1, double w) {
    return [=](double x, double y) {
        const double dx = x1 - x0, dy = y1 - y0;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        const double px = x0 + t * dx - x, py = y0 + t * dy - y;
        return px * px + py * py <= (w / 2) * (w / 2);
    };
}
auto RoundRect(double x0, double y0, double x1, double y1, double r) {
    return [=](double x, double y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

// An elliptical stroke around (cx, cy) between the angles a0 and a1 (radians, 0 to
// the right, growing downwards; a0 may exceed a1 to wrap through 0).
auto Arc(double cx, double cy, double rx, double ry, double w, double a0 = 0, double a1 = 6.2832) {
    return [=](double x, double y) {
        const double nx = (x - cx) / rx, ny = (y - cy) / ry;
        const double d = std::hypot(nx, ny);
        if (std::abs(d - 1.0) * std::min(rx, ry) > w / 2) return false;
        double a = std::atan2(ny, nx);
        if (a < 0) a += 2 * 3.14159265358979;
        return a0 <= a1 ? (a >= a0 && a <= a1) : (a >= a0 || a <= a1);
    };
}

// A telephone handset centred on (cx, cy), s pixels long: a bent handle from the upper
// left to the lower right, with the ear and mouth pieces turned to the upper right.
void Handset(Image& img, double cx, double cy, double s, Rgba c) {
    const double k = s / 16.0;  // drawn on a 16-unit grid
    img.Fill([=](double x, double y) {
        const double dx = (x - cx) / k, dy = (y - cy) / k;
        const double u = (dx + dy) / std::sqrt(2.0);  // along the handle
        const double v = (dy - dx) / std::sqrt(2.0);  // towards the lower left
        const double L = 6.2;
        const double bend = 2.2 * (1 - (u / L) * (u / L));
        if (std::abs(u) <= L && std::abs(v - bend) <= 1.7) return true;
        // The two pieces: rounded blocks at both ends.
        for (double end : {-1.0, 1.0}) {
            const double pu = u - end * (L - 1.6), pv = v + 1.4;
            const double hu = 2.3, hv = 2.4, r = 1.2;
            if (std::abs(pu) <= hu && std::abs(pv) <= hv) {
                const double qx = std::max(std::abs(pu) - (hu - r), 0.0), qy = std::max(std::abs(pv) - (hv - r), 0.0);
                if (qx * qx + qy * qy <= r * r) return true;
            }
        }
        return false;
    }, c);
}

// The title "ORVIVoice" (or only "ORVI", the messenger's), drawn in strokes: capitals 14
// pixels high, the baseline at `base`, the first letter at x.
void Title(Image& img, double x, double base, Rgba c, bool voice = true) {
    const double w = 2.1;  // stroke width
    const double pi = 3.14159265358979;
    auto stroke = [&](double x0, double y0, double x1, double y1) { img.Fill(Capsule(x0, y0, x1, y1, w), c); };
    auto arc = [&](double cx, double cy, double rx, double ry, double a0 = 0, double a1 = 2 * 3.14159265358979) {
        img.Fill(Arc(cx, cy, rx, ry, w, a0, a1), c);
    };
    const double top = base - 13, mid = base - 7;
    // O
    arc(x + 6, base - 6.5, 5.2, 6.3);
    x += 14;
    // R
    stroke(x + 1, top, x + 1, base);
    stroke(x + 1, top, x + 5, top);
    stroke(x + 1, mid, x + 5, mid);
    arc(x + 5, (top + mid) / 2, 3.2, (mid - top) / 2, 1.5 * pi, 0.5 * pi);
    stroke(x + 5, mid, x + 9, base);
    x += 12;
    // V, I, V
    stroke(x + 1, top, x + 5.5, base);
    stroke(x + 5.5, base, x + 10, top);
    x += 13;
    stroke(x + 1, top, x + 1, base);
    if (!voice) return;
    x += 4;
    stroke(x + 1, top, x + 5.5, base);
    stroke(x + 5.5, base, x + 10, top);
    x += 13;
    // o
    arc(x + 5, base - 4.6, 4.2, 4.6);
    x += 12;
    // i
    stroke(x + 1, base - 9, x + 1, base);
    img.Fill(Circle(x + 1, base - 12.4, 1.3), c);
    x += 4;
    // c
    arc(x + 5, base - 4.6, 4.2, 4.6, 0.28 * pi, 1.72 * pi);
    x += 11;
    // e
    arc(x + 5, base - 4.6, 4.2, 4.6, 0.42 * pi, 2 * pi);
    stroke(x + 1, base - 4.6, x + 9, base - 4.6);
}

// The four tab looks: the band with a dim icon, or a lighter band, a white icon and a
// teal bar along the bottom edge.
Image TabBase(int w, int h, bool selected) {
    Image img(w, h, selected ? kBandLight : kBand);
    if (selected) img.Rect(0, h - 3, w, h, kTealLight);
    return img;
}

void ContactsIcon(Image& img, Rgba c) {
    const double cx = img.Width() / 2.0;
    img.Fill(Circle(cx, 15, 5), c);
    img.Fill([=](double x, double y) {
        const double dx = (x - cx) / 10.0, dy = (y - 31) / 9.0;
        return y <= 29 && dx * dx + dy * dy <= 1.0;
    }, c);
}

void DialIcon(Image& img, Rgba c) {
    const double cx = img.Width() / 2.0;
    for (int row = 0; row < 4; ++row)
        for (int col = -1; col <= 1; ++col) img.Fill(Circle(cx + col * 6, 11 + row * 6, 1.9), c);
}

void HistoryIcon(Image& img, Rgba c) {
    const double cx = img.Width() / 2.0;
    img.Fill(Ring(cx, 20, 9.5, 2.2), c);
    img.Fill(Capsule(cx, 20, cx, 14, 2.2), c);
    img.Fill(Capsule(cx, 20, cx + 4.5, 22.5, 2.2), c);
}

void MenuIcon(Image& img, Rgba c) {
    for (int i = 0; i < 3; ++i) img.Fill(Capsule(13, 14 + i * 6, 27, 14 + i * 6, 2.4), c);
}

Image TitleButton(bool alternate, bool close) {
    Image img(24, 24);
    if (alternate) img.Fill(Circle(12, 12, 11.5), Rgba{255, 255, 255, 56});
    const Rgba c = alternate ? kWhite : Rgba{216, 210, 240, 255};
    if (close) {
        img.Fill(Capsule(8, 8, 16, 16, 2.0), c);
        img.Fill(Capsule(16, 8, 8, 16, 2.0), c);
    } else {
        img.Fill(Capsule(7.5, 15.5, 16.5, 15.5, 2.0), c);
    }
    return img;
}

Image AppIcon(int size) {
    Image img(size, size);
    const double s = size;
    img.Fill(RoundRect(0.5, 0.5, s - 0.5, s - 0.5, s * 0.22), kTeal);
    Handset(img, s * 0.5, s * 0.5, s * 0.72, kWhite);
    return img;
}

// The settings window's buttons: a rounded face of 64 x 26 (save: teal, close: light
// grey with a frame), the alternate one a shade lighter.
Image PageButton(bool save, bool alternate) {
    Image img(64, 26);
    if (save) {
        img.Fill(RoundRect(0.5, 0.5, 63.5, 25.5, 4), alternate ? kTealLight : kTeal);
    } else {
        img.Fill(RoundRect(0.5, 0.5, 63.5, 25.5, 4), Rgba{190, 186, 204, 255});
        img.Fill(RoundRect(1.5, 1.5, 62.5, 24.5, 3), alternate ? Rgba{250, 250, 252, 255} : Rgba{236, 234, 242, 255});
    }
    return img;
}

// The settings window's "X" on its light title band.
Image SettingsClose(bool alternate) {
    Image img(24, 24);
    if (alternate) img.Fill(Circle(12, 12, 11.5), Rgba{62, 55, 114, 40});
    const Rgba c = alternate ? kBand : Rgba{120, 112, 150, 255};
    img.Fill(Capsule(8, 8, 16, 16, 2.0), c);
    img.Fill(Capsule(16, 8, 8, 16, 2.0), c);
    return img;
}

// The settings window's tabs: light grey with a thin line at the bottom, or white with
// a teal bar (the chosen look).
Image SettingsTab(int w, bool alternate) {
    Image img(w, 40, alternate ? kWhite : Rgba{236, 234, 242, 255});
    if (alternate) img.Rect(0, 37, w, 40, kTeal);
    else img.Rect(0, 39, w, 40, Rgba{210, 206, 224, 255});
    img.Rect(w - 1, 8, w, 32, Rgba{210, 206, 224, 255});
    return img;
}

// ---- the messenger's skin ----

constexpr Rgba kNone{0, 0, 0, 0};
constexpr Rgba kPurple{111, 98, 155, 255};       // the skin's purple (the about box's version text)
constexpr Rgba kPurpleDark{78, 66, 120, 255};
constexpr Rgba kPurpleLight{150, 138, 196, 255};
constexpr Rgba kLine{179, 179, 179, 255};         // frames of the settings pages
constexpr Rgba kGreyText{120, 120, 120, 255};
constexpr Rgba kPale{242, 242, 246, 255};
constexpr Rgba kPaleDown{222, 222, 230, 255};
constexpr Rgba kGreen{46, 160, 90, 255};
constexpr Rgba kGreenDark{30, 118, 64, 255};
constexpr Rgba kBlue{52, 112, 196, 255};
constexpr Rgba kBlueDark{34, 80, 150, 255};
constexpr Rgba kRed{214, 64, 64, 255};
constexpr Rgba kRedDark{160, 40, 40, 255};
constexpr Rgba kSlate{112, 118, 130, 255};
constexpr Rgba kSlateDark{78, 84, 96, 255};

Rgba Darker(Rgba c, double k) {
    auto f = [k](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * k)); };
    return Rgba{f(c.r), f(c.g), f(c.b), c.a};
}

// A rounded push button on a transparent ground (its corners become the colour key).
Image RoundButton(int w, int h, Rgba fill, Rgba border) {
    Image img(w, h);
    img.Fill(RoundRect(0.5, 0.5, w - 0.5, h - 0.5, 5), border);
    img.Fill(RoundRect(1.5, 1.5, w - 1.5, h - 1.5, 4), fill);
    // A soft highlight on the upper half.
    img.Fill(RoundRect(2, 2, w - 2, h / 2.0, 3), Rgba{255, 255, 255, 40});
    return img;
}

void Cross(Image& img, double cx, double cy, double half, double width, Rgba c) {
    img.Fill(Capsule(cx - half, cy - half, cx + half, cy + half, width), c);
    img.Fill(Capsule(cx + half, cy - half, cx - half, cy + half, width), c);
}

// An opaque close button: an X on the ground colour, or on a disc when pressed.
Image CloseButton(int w, int h, Rgba ground, Rgba mark, bool pressed, Rgba disc) {
    Image img(w, h, ground);
    if (pressed) img.Fill(Circle(w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 0.5), disc);
    Cross(img, w / 2.0, h / 2.0, std::min(w, h) * 0.22, 1.8, pressed ? kWhite : mark);
    return img;
}

Image Tab(int w, int h, bool selected) {
    Image img(w, h, selected ? kWhite : kPale);
    if (selected) {
        img.Rect(0, h - 3, w, h, kTeal);
    } else {
        img.Rect(0, h - 1, w, h, kLine);
        img.Rect(w - 1, 6, w, h - 6, Rgba{220, 220, 226, 255});
    }
    return img;
}

// A wide button of the ring pop-up with its symbol at the left (the caption is drawn by
// the program, moved right).
Image RingButton(int w, int h, Rgba fill, const std::function<void(Image&, double, double)>& symbol) {
    Image img(w, h, fill);
    img.Rect(0, 0, w, 1, Darker(fill, 0.8));
    img.Rect(w - 1, 0, w, h, Darker(fill, 0.8));
    symbol(img, w / 2.0 - 26, h / 2.0);
    return img;
}

void HandsetSymbol(Image& img, double cx, double cy) { Handset(img, cx, cy, 20, kWhite); }
void HangUpSymbol(Image& img, double cx, double cy) {
    img.Fill(Capsule(cx - 9, cy + 2, cx + 9, cy + 2, 6), kWhite);
    img.Fill(Arc(cx, cy + 6, 10, 6, 2.4, 3.6, 1.5 * 3.14159265358979), kWhite);
}
void TransferSymbol(Image& img, double cx, double cy) {
    img.Fill(Capsule(cx - 9, cy - 4, cx + 7, cy - 4, 2.4), kWhite);
    img.Fill(Capsule(cx + 7, cy - 4, cx + 3, cy - 8, 2.4), kWhite);
    img.Fill(Capsule(cx + 9, cy + 4, cx - 7, cy + 4, 2.4), kWhite);
    img.Fill(Capsule(cx - 7, cy + 4, cx - 3, cy + 8, 2.4), kWhite);
}
void CloseSymbol(Image& img, double cx, double cy) { Cross(img, cx, cy, 6, 2.4, kWhite); }

// The ring pop-up's background: a coloured band with a handset, a white body.
Image RingBackground(int w, int h, Rgba band) {
    Image img(w, h, kWhite);
    Image top(w, 44);
    top.Gradient(band, Darker(band, 0.82));
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < w; ++x) img.At(x, y) = top.At(x, y);
    img.Fill(Circle(24, 22, 13), Rgba{255, 255, 255, 60});
    Handset(img, 24, 22, 16, kWhite);
    // The close button sits on a white square at the top right.
    img.Rect(292, 8, 316, 32, kWhite);
    img.Rect(0, h - 47, w, h - 46, kLine);
    return img;
}

// A person's silhouette for the default photos.
void Person(Image& img, double cx, double top, double s, Rgba c) {
    img.Fill(Circle(cx, top + s * 0.3, s * 0.2), c);
    img.Fill([=](double x, double y) {
        const double dx = (x - cx) / (s * 0.4), dy = (y - (top + s * 0.95)) / (s * 0.42);
        return y <= top + s * 0.9 && dx * dx + dy * dy <= 1.0;
    }, c);
}

Image NoPhoto(int size, bool group) {
    Image img(size, size, Rgba{228, 230, 236, 255});
    if (group) {
        Person(img, size * 0.34, size * 0.16, size * 0.62, Rgba{176, 180, 192, 255});
        Person(img, size * 0.64, size * 0.22, size * 0.7, Rgba{150, 156, 170, 255});
    } else {
        Person(img, size / 2.0, size * 0.12, size * 0.86, Rgba{160, 166, 180, 255});
    }
    return img;
}

Image AboutBackground(int w, int h) {
    Image img(w, h, kWhite);
    Image band(w, 36);
    band.Gradient(kPurpleDark, kPurple);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < w; ++x) img.At(x, y) = band.At(x, y);
    Image glow(w, h - 36);
    glow.Gradient(Rgba{236, 232, 248, 255}, kWhite);
    for (int y = 36; y < h; ++y)
        for (int x = 0; x < w; ++x) img.At(x, y) = glow.At(x, y - 36);
    Title(img, 12, 26, kWhite, false);
    return img;
}

// The login dialog's ground (its colour 0x855655 at the bottom), the title and a
// speech-bubble mark in the upper part above the company box.
Image LoginBackground(int w, int h) {
    const Rgba ground{85, 86, 133, 255};
    Image img(w, h, ground);
    Image top(w, h / 2);
    top.Gradient(kPurpleDark, ground);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) img.At(x, y) = top.At(x, y);
    const double cx = w / 2.0, cy = h * 0.27;
    img.Fill(Circle(cx, cy, 34), Rgba{255, 255, 255, 230});
    img.Fill(RoundRect(cx - 20, cy - 14, cx + 20, cy + 10, 6), kPurple);
    img.Fill([&](double x, double y) { return y >= cy + 9 && y <= cy + 18 && x >= cx - 10 && x <= cx - 10 + (cy + 18 - y); },
             kPurple);
    for (int i = -1; i <= 1; ++i) img.Fill(Circle(cx + i * 10, cy - 2, 2.6), kWhite);
    Title(img, cx - 21, cy + 62, kWhite, false);
    // Frames under the two edit boxes.
    using namespace orvi::login_layout;
    for (const orvi::DluBox& b : {kLoginId, kPassword})
        img.Rect(b.Left() - 1, b.Top() - 1, b.Left() + b.Width() + 1, b.Top() + b.Height() + 1, Rgba{234, 234, 234, 255});
    return img;
}

Image UpdateIcon(int size) {
    Image img(size, size);
    const double s = size;
    img.Fill(Circle(s / 2, s / 2, s * 0.48), kPurple);
    img.Fill(Ring(s / 2, s / 2, s * 0.48, s * 0.05), kPurpleDark);
    img.Fill([=](double x, double y) {  // an arrow pointing up
        const double u = (x - s / 2) / s, v = (y - s / 2) / s;
        const bool head = v >= -0.3 && v <= -0.02 && std::abs(u) <= (v + 0.3) * 0.9;
        const bool stem = v > -0.04 && v <= 0.28 && std::abs(u) <= 0.09;
        return head || stem;
    }, kWhite);
    return img;
}

Image SliderChannel(int w, int h) {
    Image img(w, h, kWhite);
    img.Fill(RoundRect(1, h / 2.0 - 2, w - 1, h / 2.0 + 2, 2), kLine);
    return img;
}

// The chat window's small buttons: a glyph on the band colour, a light disc when pressed.
enum class ChatGlyph { Minimise, Maximise, Close, Menu, File, Sticker };
Image ChatButton(int w, int h, bool pressed, ChatGlyph glyph, Rgba ground) {
    Image img(w, h, ground);
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) / 2.0;
    if (pressed) img.Fill(Circle(cx, cy, r - 0.5), Rgba{255, 255, 255, 70});
    const Rgba c = ground.r > 200 ? kPurpleDark : kWhite;
    switch (glyph) {
        case ChatGlyph::Minimise: img.Fill(Capsule(cx - r * 0.5, cy + r * 0.35, cx + r * 0.5, cy + r * 0.35, 1.6), c); break;
        case ChatGlyph::Maximise:
            img.Fill(Ring(cx, cy, r * 0.55, 1.4), c);
            break;
        case ChatGlyph::Close:
            img.Fill(Capsule(cx - r * 0.45, cy - r * 0.45, cx + r * 0.45, cy + r * 0.45, 1.6), c);
            img.Fill(Capsule(cx + r * 0.45, cy - r * 0.45, cx - r * 0.45, cy + r * 0.45, 1.6), c);
            break;
        case ChatGlyph::Menu:
            for (int i = -1; i <= 1; ++i)
                img.Fill(Capsule(cx - r * 0.5, cy + i * r * 0.4, cx + r * 0.5, cy + i * r * 0.4, 1.4), c);
            break;
        case ChatGlyph::File:
            img.Fill(RoundRect(cx - r * 0.45, cy - r * 0.6, cx + r * 0.45, cy + r * 0.6, 1), c);
            img.Fill(RoundRect(cx - r * 0.25, cy - r * 0.35, cx + r * 0.25, cy + r * 0.4, 0.5), ground);
            break;
        case ChatGlyph::Sticker:
            img.Fill(Ring(cx, cy, r * 0.7, 1.4), c);
            img.Fill(Circle(cx - r * 0.25, cy - r * 0.15, 1.0), c);
            img.Fill(Circle(cx + r * 0.25, cy - r * 0.15, 1.0), c);
            img.Fill(Capsule(cx - r * 0.25, cy + r * 0.3, cx + r * 0.25, cy + r * 0.3, 1.0), c);
            break;
    }
    return img;
}

// A presence dot of the chat window's title band.
Image StatusDot(int w, int h, Rgba fill) {
    Image img(w, h);
    img.Fill(Circle(w / 2.0, h / 2.0, std::min(w, h) / 2.0 - 0.5), fill);
    return img;
}

Image SliderThumb(int w, int h) {
    Image img(w, h);  // the corner pixel is the key colour the program reads
    img.Fill(RoundRect(0.5, 0.5, w - 0.5, h - 0.5, 3), kPurple);
    img.Rect(w / 2, 3, w / 2 + 1, h - 3, kPurpleLight);
    return img;
}

Image PhotoChangeButton(int w, int h) {
    Image img = RoundButton(w, h, kWhite, kLine);
    // A small camera.
    const double cx = w / 2.0, cy = h / 2.0;
    img.Fill(RoundRect(cx - 9, cy - 5, cx + 9, cy + 7, 2), kGreyText);
    img.Fill(RoundRect(cx - 4, cy - 8, cx + 4, cy - 4, 1), kGreyText);
    img.Fill(Circle(cx, cy + 1, 4), kWhite);
    img.Fill(Circle(cx, cy + 1, 2.4), kGreyText);
    return img;
}

// ---- the call windows ----

constexpr Rgba kKeyPurple{74, 68, 123, 255};      // the dial pad
constexpr Rgba kKeyPurpleLight{98, 90, 160, 255};  // a key under the mouse
constexpr Rgba kTileWhite{255, 255, 255, 255};
constexpr Rgba kTileBlue{220, 236, 250, 255};     // a white tile under the mouse
constexpr Rgba kTealDark{14, 110, 118, 255};

// A key's character in strokes, centred on (cx, cy), h pixels high.
void KeyGlyph(Image& img, char ch, double cx, double cy, double h, Rgba c) {
    const double w = h * 0.55, t = std::max(2.0, h * 0.14);
    const double x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2, ym = cy;
    auto line = [&](double ax, double ay, double bx, double by) { img.Fill(Capsule(ax, ay, bx, by, t), c); };
    // Seven segments: top, upper right, lower right, bottom, lower left, upper left, middle.
    static const char* const kSegments[10] = {"abcdef", "bc", "abged", "abgcd", "fgbc",
                                              "afgcd",  "afgedc", "abc", "abcdefg", "abfgcd"};
    if (ch >= '0' && ch <= '9') {
        for (const char* p = kSegments[ch - '0']; *p; ++p) switch (*p) {
                case 'a': line(x0, y0, x1, y0); break;
                case 'b': line(x1, y0, x1, ym); break;
                case 'c': line(x1, ym, x1, y1); break;
                case 'd': line(x0, y1, x1, y1); break;
                case 'e': line(x0, ym, x0, y1); break;
                case 'f': line(x0, y0, x0, ym); break;
                case 'g': line(x0, ym, x1, ym); break;
            }
    } else if (ch == '*') {
        const double r = h * 0.38;
        for (int i = 0; i < 3; ++i) {
            const double a = i * 3.14159265358979 / 3 + 3.14159265358979 / 2;
            line(cx - r * std::cos(a), cy - r * std::sin(a), cx + r * std::cos(a), cy + r * std::sin(a));
        }
    } else if (ch == '#') {
        line(x0 + w * 0.3, y0, x0 + w * 0.15, y1);
        line(x1 - w * 0.15, y0, x1 - w * 0.3, y1);
        line(x0 - w * 0.1, cy - h * 0.18, x1 + w * 0.1, cy - h * 0.18);
        line(x0 - w * 0.1, cy + h * 0.18, x1 + w * 0.1, cy + h * 0.18);
    }
}

Image KeyTile(char ch, bool alternate) {
    Image img(96, 44);
    img.Fill(RoundRect(0.5, 0.5, 95.5, 43.5, 5), alternate ? kKeyPurpleLight : kKeyPurple);
    KeyGlyph(img, ch, 48, 22, 18, kWhite);
    return img;
}

// A flat tile of the given size; optional drawing on top.
Image Tile(int w, int h, Rgba ground) {
    Image img(w, h);
    img.Fill(RoundRect(0.5, 0.5, w - 0.5, h - 0.5, 4), ground);
    return img;
}

// A person with an arrow to the right (transfer), centred on (cx, cy).
void PersonArrow(Image& img, double cx, double cy, Rgba c) {
    img.Fill(Circle(cx - 4, cy - 5, 3.6), c);
    img.Fill([=](double x, double y) {
        const double dx = (x - (cx - 4)) / 6.5, dy = (y - (cy + 6)) / 6.0;
        return y <= cy + 6 && dx * dx + dy * dy <= 1.0;
    }, c);
    img.Fill(Capsule(cx + 3, cy + 1, cx + 11, cy + 1, 2.2), c);
    img.Fill(Capsule(cx + 11, cy + 1, cx + 8, cy - 2, 2.2), c);
    img.Fill(Capsule(cx + 11, cy + 1, cx + 8, cy + 4, 2.2), c);
}

void NineDots(Image& img, double cx, double cy, Rgba c) {
    for (int r = -1; r <= 1; ++r)
        for (int k = -1; k <= 1; ++k) img.Fill(Circle(cx + k * 6, cy + r * 6, 2.0), c);
}

void Hourglass(Image& img, double cx, double cy, double s, Rgba c) {
    const double w = s * 0.5, h = s * 0.6;
    img.Fill(Capsule(cx - w, cy - h, cx + w, cy - h, 2.2), c);
    img.Fill(Capsule(cx - w, cy + h, cx + w, cy + h, 2.2), c);
    img.Fill(Capsule(cx - w * 0.8, cy - h, cx + w * 0.8, cy + h, 2.0), c);
    img.Fill(Capsule(cx + w * 0.8, cy - h, cx - w * 0.8, cy + h, 2.0), c);
}


// A white 106 x 44 tile (light blue for the alternate) with a teal icon at the left.
Image IconTile(int w, bool alternate, void (*icon)(Image&, double, double, Rgba)) {
    Image img = Tile(w, 44, alternate ? kTileBlue : kTileWhite);
    icon(img, 22, 22, kTeal);
    return img;
}

// The call windows' animation frames, 161 x 161 on a transparent ground.
constexpr int kAni = 161;

Image AniBase() {
    Image img(kAni, kAni);
    img.Fill(Circle(80.5, 80.5, 62), Rgba{232, 246, 247, 255});
    return img;
}

// Sound waves beside the handset; `lit` of them drawn strong.
void Waves(Image& img, int lit, Rgba c) {
    for (int i = 0; i < 3; ++i) {
        const Rgba wc = i < lit ? c : Rgba{c.r, c.g, c.b, 70};
        img.Fill(Arc(80, 80, 30 + i * 12, 30 + i * 12, 4, 5.5, 0.78), wc);
    }
}

std::vector<Image> AnimationFrames(const std::string& name) {
    std::vector<Image> frames;
    if (name == "ani_receive_large" || name == "ani_talk") {
        const int n = 3;
        for (int f = 0; f < n; ++f) {
            Image img = AniBase();
            Handset(img, 74, 86, 62, kTeal);
            Waves(img, f + 1, name == "ani_talk" ? kTealDark : kTeal);
            frames.push_back(img);
        }
    } else if (name == "ani_send") {
        for (int f = 0; f < 3; ++f) {
            Image img = AniBase();
            Handset(img, 80, 70, 62, kTeal);
            for (int d = 0; d < 3; ++d)
                img.Fill(Circle(62 + d * 18, 122, 5), d == f ? kTealDark : Rgba{20, 140, 148, 90});
            frames.push_back(img);
        }
    } else if (name == "ani_wait") {
        for (int f = 0; f < 4; ++f) {
            Image img = AniBase();
            Hourglass(img, 80.5, 80.5, 60, kTeal);
            // The sand: the upper part empties as the lower fills.
            const double k = f / 3.0;
            img.Fill([=](double x, double y) {
                const double top = 52 + 24 * k, halfw = (80 - y) * 0.6;
                return y >= top && y <= 78 && std::abs(x - 80.5) <= halfw;
            }, kTealLight);
            img.Fill([=](double x, double y) {
                const double top = 112 - 22 * k, halfw = (y - 82) * 0.6;
                return y >= top && y <= 110 && std::abs(x - 80.5) <= halfw;
            }, kTealLight);
            frames.push_back(img);
        }
    } else if (name == "ani_end") {
        for (int f = 0; f < 2; ++f) {
            Image img = AniBase();
            Handset(img, 80.5, 80.5, 70, f ? Rgba{150, 150, 150, 255} : kTeal);
            Cross(img, 112, 112, 10, 5, Rgba{200, 60, 60, 255});
            frames.push_back(img);
        }
    }
    return frames;
}

// Writes the frames as a looping GIF: a 6 x 6 x 6 colour cube, index 0 transparent,
// each frame cleared to the ground after its time (disposal 2).
bool WriteAnimation(const std::vector<Image>& frames, const std::string& path, int delay) {
    using orvi::softphone::gifw::Bytes;
    Bytes palette(3, 0);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) {
                palette.push_back(static_cast<std::uint8_t>(r * 51));
                palette.push_back(static_cast<std::uint8_t>(g * 51));
                palette.push_back(static_cast<std::uint8_t>(b * 51));
            }
    orvi::softphone::gifw::Writer gif(kAni, kAni, palette);
    gif.Loop();
    for (const Image& img : frames) {
        std::vector<std::uint8_t> idx(static_cast<std::size_t>(kAni) * kAni);
        for (int y = 0; y < kAni; ++y)
            for (int x = 0; x < kAni; ++x) {
                const Rgba& p = img.At(x, y);
                if (p.a < 128) {
                    idx[static_cast<std::size_t>(y) * kAni + x] = 0;
                    continue;
                }
                auto q = [](std::uint8_t v) { return (v + 25) / 51; };
                idx[static_cast<std::size_t>(y) * kAni + x] =
                    static_cast<std::uint8_t>(1 + q(p.r) * 36 + q(p.g) * 6 + q(p.b));
            }
        gif.Control(delay, 2, 0).Image(0, 0, kAni, kAni, idx);
    }
    const Bytes& data = gif.Trailer().Data();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// The table's looks of the call windows' buttons.
const char* const kKeyNames[20] = {"151", "152", "153", "154", "155", "156", "157", "158", "159", "160",
                                   "161", "162", "163", "164", "165", "166", "167", "168", "169", "170"};

Image CallKey(int w, int h, bool alternate) {
    Image img = Tile(w, h, alternate ? kTealLight : kTeal);
    Handset(img, w / 2.0, h / 2.0, 24, kWhite);
    return img;
}

Image EraseKey(bool alternate) {
    Image img(38, 30);
    img.Fill([](double x, double y) {
        // A backspace key: a box pointed to the left.
        if (x < 4 || x > 34 || y < 6 || y > 24) return false;
        return x >= 12 || std::abs(y - 15) <= (x - 4) * 9.0 / 8.0;
    }, alternate ? kTeal : kKeyPurple);
    Cross(img, 22, 15, 4, 2.0, kWhite);
    return img;
}

Image CloseKeypadKey(int w, int h, bool alternate) {
    Image img = Tile(w, h, alternate ? kTealLight : kTeal);
    img.Fill(Capsule(22, 18, 30, 26, 2.4), kWhite);
    img.Fill(Capsule(30, 26, 38, 18, 2.4), kWhite);
    return img;
}

Image TransferKey(int w, int h, bool alternate) {
    Image img = Tile(w, h, alternate ? kTealLight : kTeal);
    PersonArrow(img, 28, h / 2.0, kWhite);
    return img;
}

Image CallTopBar(int w, int h) {
    Image bar(w, h, kBandDark);
    bar.Fill(Capsule(w / 2.0 - 6, 11, w / 2.0, 16, 2.2), kIconDim);
    bar.Fill(Capsule(w / 2.0, 16, w / 2.0 + 6, 11, 2.2), kIconDim);
    return bar;
}

void DotsIcon(Image& img, double x, double y, Rgba c) { NineDots(img, x, y, c); }
void PersonIcon(Image& img, double x, double y, Rgba c) { PersonArrow(img, x - 4, y, c); }
void HourglassIcon(Image& img, double x, double y, Rgba c) { Hourglass(img, x, y, 18, c); }
void HandsetIcon(Image& img, double x, double y, Rgba c) { Handset(img, x, y, 24, c); }
void CrossIcon(Image& img, double x, double y, Rgba c) { Cross(img, x, y, 6, 3.0, c); }

// ---- the sticker set (resource/sticker) ----
//
// Five groups of eight stickers; sticker.ini names them. Each is drawn at any size from
// shapes on a unit square: the grid image (sticker_s_GG_SS.png), the preview
// (stickerGG_SS.png) and, for the first sticker of a group, its tab (sticker_cateGG.png).

constexpr int kStickerGroups = 5;
constexpr int kStickersPerGroup = 8;

auto Ellipse(double cx, double cy, double rx, double ry) {
    return [=](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
}
auto Triangle(double x0, double y0, double x1, double y1, double x2, double y2) {
    return [=](double x, double y) {
        auto side = [&](double ax, double ay, double bx, double by) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); };
        const double a = side(x0, y0, x1, y1), b = side(x1, y1, x2, y2), c = side(x2, y2, x0, y0);
        return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
    };
}
// A heart centred on (cx, cy) about 2r wide.
auto Heart(double cx, double cy, double r) {
    return [=](double x, double y) {
        const double u = (x - cx) / r, v = -(y - cy) / r * 1.1 + 0.15;
        const double q = u * u + v * v - 1;
        return q * q * q - u * u * v * v * v <= 0;
    };
}
// A star of n points between the radii r (outer) and ri (inner).
auto Star(double cx, double cy, double r, double ri, int n) {
    return [=](double x, double y) {
        const double pi = 3.14159265358979;
        double a = std::atan2(y - cy, x - cx) + pi / 2;
        const double sector = 2 * pi / n;
        a = std::fmod(std::fmod(a, sector) + sector, sector);
        const double t = std::abs(a - sector / 2) / (sector / 2);  // 1 at a point, 0 between
        const double edge = ri + (r - ri) * t;
        return std::hypot(x - cx, y - cy) <= edge;
    };
}

// Drawing in unit coordinates: (0, 0) top left, (1, 1) bottom right of the image.
struct Pen {
    Image& img;
    double s;
    template <class F>
    void Fill(F shape, Rgba c) {
        img.Fill([&](double x, double y) { return shape(x / s, y / s); }, c);
    }
};

constexpr Rgba kInk{60, 48, 44, 255};
constexpr Rgba kFaceYellow{255, 214, 82, 255};
constexpr Rgba kCheek{246, 140, 150, 200};
constexpr Rgba kTear{90, 170, 240, 255};

void Eyes(Pen& p, double y, double r) {
    p.Fill(Circle(0.37, y, r), kInk);
    p.Fill(Circle(0.63, y, r), kInk);
}

void FaceSticker(Pen& p, int i) {
    const Rgba face = i == 3 ? Rgba{250, 150, 96, 255} : kFaceYellow;
    p.Fill(Circle(0.5, 0.52, 0.42), Darker(face, 0.85));
    p.Fill(Circle(0.5, 0.5, 0.41), face);
    switch (i) {
        case 0:  // 웃음
            Eyes(p, 0.42, 0.045);
            p.Fill(Arc(0.5, 0.55, 0.18, 0.14, 0.05, 0.3, 2.85), kInk);
            break;
        case 1:  // 윙크
            p.Fill(Circle(0.37, 0.42, 0.045), kInk);
            p.Fill(Capsule(0.57, 0.43, 0.7, 0.41, 0.05), kInk);
            p.Fill(Arc(0.5, 0.55, 0.18, 0.14, 0.05, 0.3, 2.85), kInk);
            break;
        case 2:  // 눈물
            Eyes(p, 0.42, 0.045);
            p.Fill(Arc(0.5, 0.75, 0.14, 0.1, 0.05, 3.5, 5.9), kInk);
            p.Fill(Ellipse(0.33, 0.56, 0.04, 0.07), kTear);
            break;
        case 3:  // 화남
            Eyes(p, 0.45, 0.045);
            p.Fill(Capsule(0.28, 0.33, 0.44, 0.39, 0.05), kInk);
            p.Fill(Capsule(0.56, 0.39, 0.72, 0.33, 0.05), kInk);
            p.Fill(Arc(0.5, 0.76, 0.14, 0.09, 0.05, 3.5, 5.9), kInk);
            break;
        case 4:  // 놀람
            p.Fill(Ring(0.37, 0.4, 0.08, 0.035), kInk);
            p.Fill(Ring(0.63, 0.4, 0.08, 0.035), kInk);
            p.Fill(Ellipse(0.5, 0.66, 0.07, 0.09), kInk);
            break;
        case 5:  // 졸림
            p.Fill(Capsule(0.3, 0.44, 0.43, 0.44, 0.045), kInk);
            p.Fill(Capsule(0.57, 0.44, 0.7, 0.44, 0.045), kInk);
            p.Fill(Ellipse(0.5, 0.64, 0.05, 0.035), kInk);
            p.Fill(Capsule(0.74, 0.16, 0.86, 0.16, 0.035), kBlue);
            p.Fill(Capsule(0.86, 0.16, 0.74, 0.28, 0.035), kBlue);
            p.Fill(Capsule(0.74, 0.28, 0.86, 0.28, 0.035), kBlue);
            break;
        case 6:  // 부끄러움
            Eyes(p, 0.43, 0.04);
            p.Fill(Ellipse(0.28, 0.56, 0.08, 0.05), kCheek);
            p.Fill(Ellipse(0.72, 0.56, 0.08, 0.05), kCheek);
            p.Fill(Arc(0.5, 0.58, 0.09, 0.07, 0.04, 0.4, 2.7), kInk);
            break;
        default:  // 신남
            p.Fill(Arc(0.37, 0.44, 0.07, 0.06, 0.04, 3.4, 6.0), kInk);
            p.Fill(Arc(0.63, 0.44, 0.07, 0.06, 0.04, 3.4, 6.0), kInk);
            p.Fill([](double x, double y) { return y >= 0.56 && Ellipse(0.5, 0.56, 0.2, 0.2)(x, y); }, kInk);
            p.Fill(Ellipse(0.5, 0.7, 0.1, 0.05), kRed);
            break;
    }
}

void AnimalSticker(Pen& p, int i) {
    struct Look {
        Rgba head, muzzle;
    } looks[] = {{{170, 170, 180, 255}, {236, 236, 240, 255}}, {{196, 150, 104, 255}, {240, 222, 200, 255}},
                 {{140, 96, 64, 255}, {214, 180, 140, 255}},   {{244, 244, 246, 255}, {255, 214, 222, 255}},
                 {{50, 54, 70, 255}, {250, 250, 250, 255}},    {{236, 128, 48, 255}, {252, 240, 226, 255}},
                 {{248, 176, 186, 255}, {236, 140, 154, 255}}, {{255, 220, 70, 255}, {255, 236, 140, 255}}};
    const Look& l = looks[i];
    switch (i) {
        case 0:  // 고양이
        case 5:  // 여우
            p.Fill(Triangle(0.16, 0.12, 0.22, 0.5, 0.46, 0.3), l.head);
            p.Fill(Triangle(0.84, 0.12, 0.78, 0.5, 0.54, 0.3), l.head);
            break;
        case 1:  // 강아지
            p.Fill(Ellipse(0.2, 0.48, 0.1, 0.22), Darker(l.head, 0.75));
            p.Fill(Ellipse(0.8, 0.48, 0.1, 0.22), Darker(l.head, 0.75));
            break;
        case 2:  // 곰
        case 6:  // 돼지
            p.Fill(Circle(0.24, 0.24, 0.12), l.head);
            p.Fill(Circle(0.76, 0.24, 0.12), l.head);
            break;
        case 3:  // 토끼
            p.Fill(Ellipse(0.36, 0.2, 0.07, 0.2), l.head);
            p.Fill(Ellipse(0.64, 0.2, 0.07, 0.2), l.head);
            p.Fill(Ellipse(0.36, 0.2, 0.035, 0.14), l.muzzle);
            p.Fill(Ellipse(0.64, 0.2, 0.035, 0.14), l.muzzle);
            break;
        default: break;
    }
    p.Fill(Circle(0.5, 0.56, 0.34), l.head);
    if (i == 4) p.Fill(Ellipse(0.5, 0.62, 0.24, 0.24), l.muzzle);                       // 펭귄
    if (i == 0 || i == 1 || i == 2 || i == 5) p.Fill(Ellipse(0.5, 0.7, 0.16, 0.11), l.muzzle);
    if (i == 6) p.Fill(Ellipse(0.5, 0.68, 0.12, 0.08), l.muzzle);                       // 돼지 코
    Eyes(p, 0.52, 0.04);
    if (i == 6) {
        p.Fill(Circle(0.46, 0.68, 0.025), kInk);
        p.Fill(Circle(0.54, 0.68, 0.025), kInk);
    } else if (i == 4 || i == 7) {
        p.Fill(Triangle(0.43, 0.64, 0.57, 0.64, 0.5, 0.74), Rgba{250, 160, 40, 255});  // 부리
    } else {
        p.Fill(Ellipse(0.5, 0.65, 0.045, 0.03), kInk);
    }
}

void HeartSticker(Pen& p, int i) {
    switch (i) {
        case 0: p.Fill(Heart(0.5, 0.5, 0.36), kRed); break;  // 하트
        case 1:                                               // 두근두근
            p.Fill(Heart(0.5, 0.52, 0.36), Rgba{240, 90, 130, 255});
            p.Fill(Arc(0.5, 0.52, 0.46, 0.44, 0.04, 3.6, 5.8), Rgba{240, 90, 130, 160});
            break;
        case 2:  // 사랑해
            p.Fill(Heart(0.36, 0.45, 0.24), kRed);
            p.Fill(Heart(0.64, 0.6, 0.24), Rgba{250, 130, 160, 255});
            break;
        case 3:  // 하트뿅
            p.Fill(Heart(0.5, 0.55, 0.3), kRed);
            for (int k = 0; k < 6; ++k) {
                const double a = k * 3.14159265358979 / 3;
                p.Fill(Capsule(0.5 + 0.36 * std::cos(a), 0.55 + 0.36 * std::sin(a), 0.5 + 0.45 * std::cos(a),
                               0.55 + 0.45 * std::sin(a), 0.04),
                       Rgba{255, 190, 60, 255});
            }
            break;
        case 4:  // 선물
            p.Fill(RoundRect(0.18, 0.38, 0.82, 0.86, 0.04), Rgba{110, 150, 230, 255});
            p.Fill(RoundRect(0.14, 0.3, 0.86, 0.42, 0.03), Rgba{90, 128, 210, 255});
            p.Fill(RoundRect(0.45, 0.3, 0.55, 0.86, 0.01), kRed);
            p.Fill(Ellipse(0.4, 0.24, 0.1, 0.07), kRed);
            p.Fill(Ellipse(0.6, 0.24, 0.1, 0.07), kRed);
            break;
        case 5:  // 꽃
            for (int k = 0; k < 5; ++k) {
                const double a = k * 2 * 3.14159265358979 / 5;
                p.Fill(Circle(0.5 + 0.2 * std::cos(a), 0.46 + 0.2 * std::sin(a), 0.15), Rgba{250, 140, 180, 255});
            }
            p.Fill(Circle(0.5, 0.46, 0.11), Rgba{255, 210, 70, 255});
            p.Fill(Capsule(0.5, 0.66, 0.5, 0.92, 0.05), kGreen);
            break;
        case 6: p.Fill(Star(0.5, 0.52, 0.42, 0.18, 5), Rgba{255, 200, 40, 255}); break;  // 별
        default:                                                                          // 반짝
            p.Fill(Star(0.42, 0.55, 0.36, 0.08, 4), Rgba{255, 200, 40, 255});
            p.Fill(Star(0.76, 0.26, 0.16, 0.04, 4), Rgba{255, 220, 110, 255});
            break;
    }
}

void Check(Pen& p, double cx, double cy, double k, Rgba c) {
    p.Fill(Capsule(cx - 0.16 * k, cy, cx - 0.04 * k, cy + 0.12 * k, 0.07 * k), c);
    p.Fill(Capsule(cx - 0.04 * k, cy + 0.12 * k, cx + 0.2 * k, cy - 0.14 * k, 0.07 * k), c);
}
void Moon(Pen& p, double cx, double cy, double r, Rgba c) {
    p.Fill([=](double x, double y) { return Circle(cx, cy, r)(x, y) && !Circle(cx + r * 0.45, cy - r * 0.3, r * 0.8)(x, y); },
           c);
}

void GreetingSticker(Pen& p, int i) {
    const Rgba colours[] = {{120, 196, 120, 255}, {250, 150, 170, 255}, {140, 170, 220, 255}, {250, 186, 70, 255},
                            {100, 180, 200, 255}, {240, 110, 80, 255},  {96, 96, 160, 255},   {90, 150, 240, 255}};
    const Rgba b = colours[i];
    p.Fill(RoundRect(0.08, 0.12, 0.92, 0.74, 0.16), b);
    p.Fill(Triangle(0.24, 0.7, 0.42, 0.7, 0.22, 0.92), b);
    switch (i) {
        case 0:  // 안녕: a waving hand's fingers
            for (int k = 0; k < 4; ++k) p.Fill(Capsule(0.34 + k * 0.1, 0.3, 0.36 + k * 0.1, 0.5, 0.07), kWhite);
            p.Fill(Ellipse(0.5, 0.54, 0.2, 0.1), kWhite);
            break;
        case 1: p.Fill(Heart(0.5, 0.44, 0.18), kWhite); break;               // 고마워
        case 2: p.Fill(Ellipse(0.5, 0.48, 0.08, 0.13), kWhite); break;       // 미안해: a drop
        case 3: p.Fill(Star(0.5, 0.44, 0.22, 0.09, 5), kWhite); break;       // 축하해
        case 4: Check(p, 0.5, 0.42, 1.2, kWhite); break;                     // 수고했어
        case 5:                                                              // 화이팅
            p.Fill(Capsule(0.5, 0.22, 0.5, 0.46, 0.09), kWhite);
            p.Fill(Circle(0.5, 0.6, 0.055), kWhite);
            break;
        case 6: Moon(p, 0.5, 0.43, 0.2, kWhite); break;  // 잘자
        default:                                          // 좋아요: an up arrow
            p.Fill(Triangle(0.5, 0.2, 0.34, 0.4, 0.66, 0.4), kWhite);
            p.Fill(RoundRect(0.45, 0.36, 0.55, 0.62, 0.02), kWhite);
            break;
    }
}

void OfficeSticker(Image& img, Pen& p, int i) {
    const Rgba tile{236, 240, 248, 255}, ink{70, 90, 140, 255};
    p.Fill(RoundRect(0.08, 0.08, 0.92, 0.92, 0.16), Rgba{200, 210, 232, 255});
    p.Fill(RoundRect(0.1, 0.1, 0.9, 0.9, 0.14), tile);
    const double s = p.s;
    switch (i) {
        case 0: Check(p, 0.5, 0.5, 1.6, kGreen); break;  // 확인
        case 1:                                           // 회의
            Person(img, s * 0.34, s * 0.24, s * 0.46, ink);
            Person(img, s * 0.66, s * 0.24, s * 0.46, Darker(ink, 0.8));
            break;
        case 2:  // 커피
            p.Fill(RoundRect(0.26, 0.42, 0.64, 0.8, 0.06), Rgba{150, 100, 70, 255});
            p.Fill(Ring(0.67, 0.58, 0.1, 0.04), Rgba{150, 100, 70, 255});
            for (int k = 0; k < 3; ++k) p.Fill(Capsule(0.34 + k * 0.11, 0.22, 0.36 + k * 0.11, 0.34, 0.035), kGreyText);
            break;
        case 3:  // 점심
            p.Fill([](double x, double y) { return y >= 0.52 && Ellipse(0.5, 0.52, 0.3, 0.26)(x, y); }, kRed);
            p.Fill(Ellipse(0.5, 0.52, 0.3, 0.06), kWhite);
            p.Fill(Capsule(0.52, 0.18, 0.72, 0.48, 0.03), Rgba{150, 100, 70, 255});
            p.Fill(Capsule(0.6, 0.16, 0.76, 0.46, 0.03), Rgba{150, 100, 70, 255});
            break;
        case 4:  // 퇴근: a door and an arrow out
            p.Fill(RoundRect(0.22, 0.2, 0.5, 0.82, 0.02), Rgba{150, 110, 80, 255});
            p.Fill(Circle(0.44, 0.52, 0.025), kWhite);
            p.Fill(Capsule(0.56, 0.52, 0.78, 0.52, 0.06), kGreen);
            p.Fill(Triangle(0.84, 0.52, 0.72, 0.4, 0.72, 0.64), kGreen);
            break;
        case 5: Handset(img, s * 0.5, s * 0.5, s * 0.56, ink); break;  // 전화
        case 6:                                                          // 메일
            p.Fill(RoundRect(0.2, 0.3, 0.8, 0.72, 0.03), kWhite);
            p.Fill(Capsule(0.22, 0.32, 0.5, 0.54, 0.04), ink);
            p.Fill(Capsule(0.5, 0.54, 0.78, 0.32, 0.04), ink);
            break;
        default:  // 야근
            Moon(p, 0.44, 0.5, 0.26, Rgba{250, 200, 60, 255});
            p.Fill(Star(0.74, 0.28, 0.1, 0.04, 5), Rgba{250, 200, 60, 255});
            break;
    }
}

// The sticker of group g (1 to 5), number i (1 to 8) at size x size.
Image StickerPicture(int g, int i, int size) {
    Image img(size, size);
    Pen p{img, static_cast<double>(size)};
    switch (g) {
        case 1: FaceSticker(p, i - 1); break;
        case 2: AnimalSticker(p, i - 1); break;
        case 3: HeartSticker(p, i - 1); break;
        case 4: GreetingSticker(p, i - 1); break;
        default: OfficeSticker(img, p, i - 1); break;
    }
    return img;
}

// The tabs: the history's clock, else the group's first sticker, on a light tile.
Image StickerTab(int g, int size) {
    Image img(size, size, Rgba{246, 246, 250, 255});
    if (g == 0) {
        Pen p{img, static_cast<double>(size)};
        p.Fill(Ring(0.5, 0.5, 0.36, 0.08), kPurple);
        p.Fill(Capsule(0.5, 0.5, 0.5, 0.27, 0.07), kPurple);
        p.Fill(Capsule(0.5, 0.5, 0.68, 0.58, 0.07), kPurple);
        return img;
    }
    const Image pic = StickerPicture(g, 1, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) img.Blend(x, y, pic.At(x, y), 1.0);
    return img;
}

// The room title dialog's background (360 x 192): a pale band for its heading, the field
// under the title edit, a thin frame.
Image RoomTitleBackground(int w, int h) {
    Image img(w, h, kWhite);
    img.Rect(0, 0, w, 44, Rgba{240, 238, 248, 255});
    img.Rect(0, 44, w, 45, kPurpleLight);
    img.Fill(RoundRect(16, 82, w - 26, 118, 4), kPale);
    img.Rect(0, 0, w, 1, kPurple);
    img.Rect(0, h - 1, w, h, kPurple);
    img.Rect(0, 0, 1, h, kPurple);
    img.Rect(w - 1, 0, w, h, kPurple);
    return img;
}

// ---- the table ----

enum class Format { Png, Bmp, Gif };
enum class Folder { Softphone, MessengerBmp, MessengerImages, Sticker = 4, SoftphoneImages = 5 };

struct SkinRow {
    Folder folder;
    const char* name;
    int width, height;
    Format format;
    std::function<Image(int w, int h)> look;
    Rgba matte = kWhite;  // what partly covered edges of a BMP are blended over
};

Image TabButton(int w, int h, bool selected, void (*icon)(Image&, Rgba)) {
    Image img = TabBase(w, h, selected);
    icon(img, selected ? kWhite : kIconDim);
    return img;
}

Image SoftphoneTop(int w, int h) {
    Image top(w, h);
    top.Gradient(kBandDark, kBand);
    top.Fill(RoundRect(10, 8, 34, 32, 6), kTeal);
    Handset(top, 22, 20, 17, kWhite);
    Title(top, 44, 27, kWhite);
    return top;
}

Image SoftphoneBottom(int w, int h) {
    Image bottom(w, h, kBand);
    bottom.Rect(0, 0, w, 1, kBandLight);
    return bottom;
}

// The main window's title band (stretched over the band), its logo, and its title
// buttons: minimise, maximise and close glyphs, on a light disc while pressed.
Image MainTitleBand(int w, int h) {
    Image img(w, h);
    img.Gradient(kBandDark, kBand);
    img.Rect(0, h - 1, w, 1, kBandLight);
    return img;
}

// The pictures over the band are opaque (the window draws them without a mask): their
// ground is the band itself at the place they sit.
Image OnBand(int w, int h, int x0, int y0) {
    const Image band = MainTitleBand(270, 37);
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.At(x, y) = band.At(std::min(x0 + x, band.Width() - 1), std::min(y0 + y, band.Height() - 1));
    return img;
}

Image MainLogo(int w, int h) {
    Image img = OnBand(w, h, 0, 0);
    Title(img, 8, h / 2.0 + 7, kWhite, false);
    return img;
}

enum class TitleGlyph { Minimise, Maximise, Close };

// x: the button's left edge in the band (it sits 7 pixels down).
Image MainTitleButton(int w, int h, int x, TitleGlyph glyph, bool pressed) {
    Image img = OnBand(w, h, x, 7);
    const double cx = w / 2.0, cy = h / 2.0;
    if (pressed) img.Fill(Circle(cx, cy, std::min(w, h) / 2.0 - 0.5), Rgba{255, 255, 255, 70});
    const Rgba c = pressed ? kWhite : Rgba{216, 210, 240, 255};
    switch (glyph) {
    case TitleGlyph::Minimise: img.Fill(Capsule(cx - 4, cy + 3, cx + 4, cy + 3, 1.8), c); break;
    case TitleGlyph::Maximise:
        img.Fill(Capsule(cx - 4, cy - 4, cx + 4, cy - 4, 1.8), c);
        img.Fill(Capsule(cx - 4, cy + 4, cx + 4, cy + 4, 1.4), c);
        img.Fill(Capsule(cx - 4, cy - 4, cx - 4, cy + 4, 1.4), c);
        img.Fill(Capsule(cx + 4, cy - 4, cx + 4, cy + 4, 1.4), c);
        break;
    case TitleGlyph::Close: Cross(img, cx, cy, 3.5, 1.8, c); break;
    }
    return img;
}

// ---- the contacts and history pages ----

constexpr Rgba kPageGrey{120, 120, 130, 255};
constexpr Rgba kSearchBand{236, 236, 242, 255};

// A 34 x 34 list picture: a symbol on white, centred at (cx, 17).
Image ListPicture(void (*symbol)(Image&, double, double), double cx = 17) {
    Image img(34, 34, kWhite);
    symbol(img, cx, 17);
    return img;
}
// The call icon: a teal disc with a handset; the delete icon: a red disc with a cross.
void CallSymbol(Image& img, double cx, double cy) {
    img.Fill(Circle(cx, cy, 12), kTeal);
    Handset(img, cx, cy, 14, kWhite);
}
void DeleteSymbol(Image& img, double cx, double cy) {
    img.Fill(Circle(cx, cy, 12), kRed);
    Cross(img, cx, cy, 5, 2.6, kWhite);
}
// The markers: an arrow out (outgoing, green), in (incoming, blue), a broken call
// (missed, red), a dot (other results, grey).
void Arrow(Image& img, double cx, double cy, bool out, Rgba c) {
    const double d = out ? 1 : -1;
    img.Fill(Capsule(cx - 5 * d, cy + 5 * d, cx + 5 * d, cy - 5 * d, 2.4), c);
    const double tx = cx + 5 * d, ty = cy - 5 * d;
    img.Fill(Capsule(tx, ty, tx - 6 * d, ty, 2.4), c);
    img.Fill(Capsule(tx, ty, tx, ty + 6 * d, 2.4), c);
}
void OutgoingMarker(Image& img, double cx, double cy) { Arrow(img, cx, cy, true, kGreen); }
void IncomingMarker(Image& img, double cx, double cy) { Arrow(img, cx, cy, false, kBlue); }
void MissedMarker(Image& img, double cx, double cy) {
    Handset(img, cx, cy + 2, 14, kRed);
    Cross(img, cx + 6, cy - 7, 2.5, 1.6, kRed);
}
void OtherMarker(Image& img, double cx, double cy) { img.Fill(Circle(cx, cy, 3.5), kPageGrey); }
void Portrait(Image& img, double cx, double) {
    img.Fill(Circle(cx, 17, 16.5), Rgba{228, 230, 236, 255});
    Person(img, cx, 4, 28, Rgba{160, 166, 180, 255});
}

// The history's filter tabs (70 x 34): white with a grey caption area, the chosen one
// with the band colour under it.
Image FilterTab(int w, int h, bool chosen) {
    Image img(w, h, chosen ? kWhite : kPale);
    img.Rect(0, h - (chosen ? 3 : 1), w, h, chosen ? kBand : kLine);
    img.Rect(w - 1, 6, w, h - 6, kLine);
    return img;
}
// The edit button (41 x 32): a pencil, on the band colour when edit mode is on.
Image EditButton(int w, int h, bool on) {
    Image img(w, h, on ? kBandLight : kPale);
    img.Rect(0, h - 1, w, h, kLine);
    const Rgba c = on ? kWhite : kPageGrey;
    img.Fill(Capsule(14, 22, 26, 10, 4), c);
    img.Fill(Capsule(12, 24, 13, 23, 2), c);
    return img;
}
// The add button (32 x 32): a plus on a disc.
Image AddButton(bool alternate) {
    Image img(32, 32);
    img.Fill(Circle(16, 16, 13), alternate ? kTealLight : kTeal);
    img.Fill(Capsule(16, 9.5, 16, 22.5, 3), kWhite);
    img.Fill(Capsule(9.5, 16, 22.5, 16, 3), kWhite);
    return img;
}
// The mode combo's pieces: rounded left and right ends and the middle, 21 pixels high;
// the right end holds the drop arrow.
Image ComboPiece(int w, int h, int piece) {
    Image img(w, h);
    const Rgba fill{252, 252, 252, 255};
    if (piece == 2) {
        img.Rect(0, 0, w, 1, kLine);
        img.Rect(0, h - 1, w, h, kLine);
        img.Rect(0, 1, w, h - 1, fill);
        return img;
    }
    const double x0 = piece == 0 ? 0.5 : -6, x1 = piece == 0 ? w + 6 : w - 0.5;
    img.Fill(RoundRect(x0, 0.5, x1, h - 0.5, 5), kLine);
    img.Fill(RoundRect(x0 + 1, 1.5, x1 - 1, h - 1.5, 4), fill);
    if (piece == 1)
        img.Fill([=](double x, double y) { return y >= 8.5 && y <= 13 && std::abs(x - w / 2.0) <= (13 - y); }, kPageGrey);
    return img;
}
// The search band over the contacts list (322 x 40): the keyword field's grey frame.
Image SearchBand(int w, int h) {
    Image img(w, h, kSearchBand);
    img.Rect(0, h - 1, w, h, kLine);
    img.Fill(RoundRect(136, 9, 262, 31, 4), Rgba{220, 220, 220, 255});
    return img;
}
// The number menu's icons (16 x 16).
Image MenuTypeIcon(char type) {
    Image img(16, 16);
    const Rgba c = kPurple;
    switch (type) {
        case 'M':  // a mobile: a tall rounded body with a screen
            img.Fill(RoundRect(4, 1, 12, 15, 2), c);
            img.Rect(5, 3, 11, 11, kWhite);
            break;
        case 'L':  // a phone: a handset
            Handset(img, 8, 8, 13, c);
            break;
        case 'C':  // an office: a building with windows
            img.Rect(3, 2, 13, 15, c);
            for (int y = 4; y < 13; y += 3)
                for (int x = 5; x < 12; x += 3) img.Rect(x, y, x + 2, y + 2, kWhite);
            break;
        default:  // a home: a roof over a house
            img.Fill([](double x, double y) { return y >= 2 && y <= 8 && std::abs(x - 8) <= (y - 2) * 1.1 + 0.5; }, c);
            img.Rect(4, 8, 12, 15, c);
            img.Rect(7, 11, 9, 15, kWhite);
            break;
    }
    return img;
}

void AddContactPageImages(std::vector<SkinRow>& t) {
    using F = Folder;
    const Format P = Format::Png;
    const std::vector<SkinRow> rows = {
        // The history page: filter tabs 225 / 224, edit 1412 / 281, list pictures (default
        // portrait 240, call 226, markers 270 outgoing, 268 incoming, 267 missed, 269
        // other, delete 283).
        {F::Softphone, "225", 70, 34, P, [](int w, int h) { return FilterTab(w, h, false); }},
        {F::Softphone, "224", 70, 34, P, [](int w, int h) { return FilterTab(w, h, true); }},
        {F::Softphone, "1412", 41, 32, P, [](int w, int h) { return EditButton(w, h, false); }},
        {F::Softphone, "281", 41, 32, P, [](int w, int h) { return EditButton(w, h, true); }},
        {F::Softphone, "240", 34, 34, P, [](int, int) { return ListPicture(Portrait); }},
        {F::Softphone, "226", 34, 34, P, [](int, int) { return ListPicture(CallSymbol); }},
        {F::Softphone, "283", 34, 34, P, [](int, int) { return ListPicture(DeleteSymbol); }},
        {F::Softphone, "270", 34, 34, P, [](int, int) { return ListPicture(OutgoingMarker, 15); }},
        {F::Softphone, "268", 34, 34, P, [](int, int) { return ListPicture(IncomingMarker, 15); }},
        {F::Softphone, "267", 34, 34, P, [](int, int) { return ListPicture(MissedMarker, 15); }},
        {F::Softphone, "269", 34, 34, P, [](int, int) { return ListPicture(OtherMarker, 15); }},
        // The contacts page: add 254 / 256, the combo's left 1407, right 1408 and middle
        // 1409, the search band; the number menu's icons under res/image.
        {F::Softphone, "254", 32, 32, P, [](int, int) { return AddButton(false); }},
        {F::Softphone, "256", 32, 32, P, [](int, int) { return AddButton(true); }},
        {F::Softphone, "1407", 8, 21, P, [](int w, int h) { return ComboPiece(w, h, 0); }},
        {F::Softphone, "1408", 18, 21, P, [](int w, int h) { return ComboPiece(w, h, 1); }},
        {F::Softphone, "1409", 4, 21, P, [](int w, int h) { return ComboPiece(w, h, 2); }},
        {F::Softphone, "IDP_BG_SEARCH", 322, 40, P, SearchBand},
        {F::SoftphoneImages, "icon_mobile.png", 16, 16, P, [](int, int) { return MenuTypeIcon('M'); }},
        {F::SoftphoneImages, "icon_phone.png", 16, 16, P, [](int, int) { return MenuTypeIcon('L'); }},
        {F::SoftphoneImages, "icon_office.png", 16, 16, P, [](int, int) { return MenuTypeIcon('C'); }},
        {F::SoftphoneImages, "icon_home.png", 16, 16, P, [](int, int) { return MenuTypeIcon('H'); }},
    };
    t.insert(t.end(), rows.begin(), rows.end());
}

// The address book's entry dialogs and the contact card.
Image PlusMinusButton(bool plus, bool alternate) {
    Image img(18, 18);
    img.Fill(Circle(9, 9, 8.2), plus ? (alternate ? kTealLight : kTeal) : (alternate ? kRed : kSlate));
    img.Fill(Capsule(5, 9, 13, 9, 2.2), kWhite);
    if (plus) img.Fill(Capsule(9, 5, 9, 13, 2.2), kWhite);
    return img;
}
// The line icons: a handset (264), an envelope (262), a note (263 and the card's memo icon).
Image LineIcon(char which) {
    Image img(21, 21);
    const Rgba c = kPageGrey;
    if (which == 'P') {
        Handset(img, 10.5, 10.5, 16, c);
    } else if (which == 'E') {
        img.Fill(RoundRect(2, 5, 19, 16, 1.5), c);
        img.Fill(RoundRect(3.4, 6.4, 17.6, 14.6, 1), kWhite);
        img.Fill(Capsule(3.6, 6.8, 10.5, 11.6, 1.3), c);
        img.Fill(Capsule(10.5, 11.6, 17.4, 6.8, 1.3), c);
    } else {
        img.Fill(RoundRect(4, 2, 17, 19, 1.5), c);
        img.Fill(RoundRect(5.4, 3.4, 15.6, 17.6, 1), kWhite);
        for (double y : {7.0, 10.5, 14.0}) img.Fill(Capsule(7.5, y, 13.5, y, 1.3), c);
    }
    return img;
}
// The default picture of a contact (86 x 86).
Image DefaultContactPicture(int size) {
    Image img(size, size, Rgba{228, 230, 236, 255});
    Person(img, size / 2.0, size * 0.14, size * 0.8, Rgba{160, 166, 180, 255});
    return img;
}
// A flat button: the save button teal, the cancel button pale with a frame.
Image FlatButton(int w, int h, bool primary, bool alternate) {
    Image img(w, h);
    const Rgba fill = primary ? (alternate ? kTealDark : kTeal) : (alternate ? kPaleDown : kPale);
    img.Fill(RoundRect(0.5, 0.5, w - 0.5, h - 0.5, 3), primary ? fill : kLine);
    if (!primary) img.Fill(RoundRect(1.5, 1.5, w - 1.5, h - 1.5, 2.5), fill);
    return img;
}
// The title bands of the two dialogs: a person with a plus (add) or a pen (edit).
Image ContactTitle(int w, int h, bool edit) {
    Image img(w, h);
    img.Gradient(kBandDark, kBand);
    Person(img, 22, 8, 24, kWhite);
    if (edit) {
        img.Fill(Capsule(31, 29, 40, 20, 3.2), kTealLight);
        img.Fill(Circle(30, 30, 1.6), kTealLight);
    } else {
        img.Fill(Circle(35, 25, 7), kTeal);
        img.Fill(Capsule(31.5, 25, 38.5, 25, 2), kWhite);
        img.Fill(Capsule(35, 21.5, 35, 28.5, 2), kWhite);
    }
    return img;
}
// The card's menu button (three dots) and call button (a handset).
Image CardMenuButton(bool alternate) {
    Image img(32, 32);
    img.Fill(Circle(16, 16, 14), alternate ? kBandLight : kPurple);
    for (double x : {9.5, 16.0, 22.5}) img.Fill(Circle(x, 16, 2.4), kWhite);
    return img;
}
Image CardCallButton(bool alternate) {
    Image img(36, 36);
    img.Fill(Circle(18, 18, 16), alternate ? kGreenDark : kGreen);
    Handset(img, 18, 18, 20, kWhite);
    return img;
}

void AddContactDialogImages(std::vector<SkinRow>& t) {
    using F = Folder;
    const Format P = Format::Png;
    const std::vector<SkinRow> rows = {
        // The entry dialogs: the title bands, add 260 / 258 and remove 261 / 259 of the
        // number rows, the line icons 264 (numbers), 262 (e-mail), 263 (memo), the
        // picture button 1410, save 1203 / 1204, cancel 1205 / 1206, the default picture 239.
        {F::Softphone, "IDP_TITLE_ADD", 322, 40, P, [](int w, int h) { return ContactTitle(w, h, false); }},
        {F::Softphone, "IDP_TITLE_EDIT", 322, 40, P, [](int w, int h) { return ContactTitle(w, h, true); }},
        {F::Softphone, "260", 18, 18, P, [](int, int) { return PlusMinusButton(true, false); }},
        {F::Softphone, "258", 18, 18, P, [](int, int) { return PlusMinusButton(true, true); }},
        {F::Softphone, "261", 18, 18, P, [](int, int) { return PlusMinusButton(false, false); }},
        {F::Softphone, "259", 18, 18, P, [](int, int) { return PlusMinusButton(false, true); }},
        {F::Softphone, "264", 21, 21, P, [](int, int) { return LineIcon('P'); }},
        {F::Softphone, "262", 21, 21, P, [](int, int) { return LineIcon('E'); }},
        {F::Softphone, "263", 21, 21, P, [](int, int) { return LineIcon('M'); }},
        {F::Softphone, "1410", 85, 16, P, [](int w, int h) { return FlatButton(w, h, true, false); }},
        {F::Softphone, "1203", 66, 27, P, [](int w, int h) { return FlatButton(w, h, true, false); }},
        {F::Softphone, "1204", 66, 27, P, [](int w, int h) { return FlatButton(w, h, true, true); }},
        {F::Softphone, "1205", 66, 27, P, [](int w, int h) { return FlatButton(w, h, false, false); }},
        {F::Softphone, "1206", 66, 27, P, [](int w, int h) { return FlatButton(w, h, false, true); }},
        {F::Softphone, "239", 86, 86, P, [](int w, int) { return DefaultContactPicture(w); }},
        // The card: menu 1201 / 1202, call 277 / 278, and its memo icon (a bitmap of the
        // number 267, which the history page's missed-call marker also bears).
        {F::Softphone, "1201", 32, 32, P, [](int, int) { return CardMenuButton(false); }},
        {F::Softphone, "1202", 32, 32, P, [](int, int) { return CardMenuButton(true); }},
        {F::Softphone, "277", 36, 36, P, [](int, int) { return CardCallButton(false); }},
        {F::Softphone, "278", 36, 36, P, [](int, int) { return CardCallButton(true); }},
        {F::Softphone, "BITMAP_267", 21, 21, P, [](int, int) { return LineIcon('M'); }},
    };
    t.insert(t.end(), rows.begin(), rows.end());
}

// Sizes: the messenger's buttons take the size of their template rectangle in dialog
// units (x * 6 / 4, y * 15 / 8): the options tabs 72 x 22 units, the save and cancel
// buttons 33 x 13, the photo button 43 x 12, the notification's close 9 x 8; the ring
// pop-up's sizes are given in pixels.
std::vector<SkinRow> SkinTable() {
    using F = Folder;
    const Format P = Format::Png, B = Format::Bmp, G = Format::Gif;
    std::vector<SkinRow> t = {
        // The softphone: bands, title buttons (minimise 147 / 148, hide 150 / 149), tabs
        // (contacts 176 / 175, dial 178 / 177, recent calls 180 / 179, menu 145 / 146), icon.
        {F::Softphone, "IDP_BG_TOP", 322, 40, P, SoftphoneTop},
        {F::Softphone, "IDP_BG_BOTTOM", 322, 13, P, SoftphoneBottom},
        {F::Softphone, "147", 24, 24, P, [](int, int) { return TitleButton(false, false); }},
        {F::Softphone, "148", 24, 24, P, [](int, int) { return TitleButton(true, false); }},
        {F::Softphone, "150", 24, 24, P, [](int, int) { return TitleButton(false, true); }},
        {F::Softphone, "149", 24, 24, P, [](int, int) { return TitleButton(true, true); }},
        {F::Softphone, "176", 80, 40, P, [](int w, int h) { return TabButton(w, h, false, ContactsIcon); }},
        {F::Softphone, "175", 80, 40, P, [](int w, int h) { return TabButton(w, h, true, ContactsIcon); }},
        {F::Softphone, "178", 80, 40, P, [](int w, int h) { return TabButton(w, h, false, DialIcon); }},
        {F::Softphone, "177", 80, 40, P, [](int w, int h) { return TabButton(w, h, true, DialIcon); }},
        {F::Softphone, "180", 80, 40, P, [](int w, int h) { return TabButton(w, h, false, HistoryIcon); }},
        {F::Softphone, "179", 80, 40, P, [](int w, int h) { return TabButton(w, h, true, HistoryIcon); }},
        {F::Softphone, "145", 40, 40, P, [](int w, int h) { return TabButton(w, h, false, MenuIcon); }},
        {F::Softphone, "146", 40, 40, P, [](int w, int h) { return TabButton(w, h, true, MenuIcon); }},
        // The settings window: save 218 / 219, close 220 / 221, the "X" 222 / 223, the
        // basic tab 247 / 248, the sound and advanced tabs 249 / 250.
        {F::Softphone, "218", 64, 26, P, [](int, int) { return PageButton(true, false); }},
        {F::Softphone, "219", 64, 26, P, [](int, int) { return PageButton(true, true); }},
        {F::Softphone, "220", 64, 26, P, [](int, int) { return PageButton(false, false); }},
        {F::Softphone, "221", 64, 26, P, [](int, int) { return PageButton(false, true); }},
        {F::Softphone, "222", 24, 24, P, [](int, int) { return SettingsClose(false); }},
        {F::Softphone, "223", 24, 24, P, [](int, int) { return SettingsClose(true); }},
        {F::Softphone, "247", 106, 40, P, [](int w, int) { return SettingsTab(w, false); }},
        {F::Softphone, "248", 106, 40, P, [](int w, int) { return SettingsTab(w, true); }},
        {F::Softphone, "249", 107, 40, P, [](int w, int) { return SettingsTab(w, false); }},
        {F::Softphone, "250", 107, 40, P, [](int w, int) { return SettingsTab(w, true); }},
        // The dial pad's keys: digits 151 .. 170 ("0" first), hash 181 / 182, star 183 / 184;
        // call 187 / 188, erase 189 / 190, the plain teal key 212 / 213, close keypad
        // 214 / 215, transfer 216 / 217.
        {F::Softphone, "187", 202, 44, P, [](int w, int h) { return CallKey(w, h, false); }},
        {F::Softphone, "188", 202, 44, P, [](int w, int h) { return CallKey(w, h, true); }},
        {F::Softphone, "189", 38, 30, P, [](int, int) { return EraseKey(false); }},
        {F::Softphone, "190", 38, 30, P, [](int, int) { return EraseKey(true); }},
        {F::Softphone, "212", 96, 44, P, [](int w, int h) { return Tile(w, h, kTeal); }},
        {F::Softphone, "213", 96, 44, P, [](int w, int h) { return Tile(w, h, kTealLight); }},
        {F::Softphone, "214", 308, 44, P, [](int w, int h) { return CloseKeypadKey(w, h, false); }},
        {F::Softphone, "215", 308, 44, P, [](int w, int h) { return CloseKeypadKey(w, h, true); }},
        {F::Softphone, "216", 202, 44, P, [](int w, int h) { return TransferKey(w, h, false); }},
        {F::Softphone, "217", 202, 44, P, [](int w, int h) { return TransferKey(w, h, true); }},
        // The call window's top bar 198; keypad 202 / 203, transfer 206 / 207, hold 210 / 211;
        // the incoming-call window's accept 271 / 272, reject 273 / 274, switch 275 / 276.
        {F::Softphone, "198", 320, 27, P, CallTopBar},
        {F::Softphone, "202", 106, 44, P, [](int w, int) { return IconTile(w, false, DotsIcon); }},
        {F::Softphone, "203", 106, 44, P, [](int w, int) { return IconTile(w, true, DotsIcon); }},
        {F::Softphone, "206", 107, 44, P, [](int w, int) { return IconTile(w, false, PersonIcon); }},
        {F::Softphone, "207", 107, 44, P, [](int w, int) { return IconTile(w, true, PersonIcon); }},
        {F::Softphone, "210", 107, 44, P, [](int w, int) { return IconTile(w, false, HourglassIcon); }},
        {F::Softphone, "211", 107, 44, P, [](int w, int) { return IconTile(w, true, HourglassIcon); }},
        {F::Softphone, "271", 106, 44, P, [](int w, int) { return IconTile(w, false, HandsetIcon); }},
        {F::Softphone, "272", 106, 44, P, [](int w, int) { return IconTile(w, true, HandsetIcon); }},
        {F::Softphone, "273", 106, 44, P, [](int w, int) { return IconTile(w, false, CrossIcon); }},
        {F::Softphone, "274", 106, 44, P, [](int w, int) { return IconTile(w, true, CrossIcon); }},
        {F::Softphone, "275", 106, 44, P, [](int w, int) { return IconTile(w, false, PersonIcon); }},
        {F::Softphone, "276", 106, 44, P, [](int w, int) { return IconTile(w, true, PersonIcon); }},
        {F::Softphone, "128", 32, 32, P, [](int w, int) { return AppIcon(w); }},
        {F::Softphone, "128_16", 16, 16, P, [](int w, int) { return AppIcon(w); }},
        {F::Softphone, "128_48", 48, 48, P, [](int w, int) { return AppIcon(w); }},

        // The main window: title band (stretched), logo and title buttons (10 x 12 units at
        // x 136, 150 and 164 units).
        {F::MessengerBmp, "bg_top.bmp", 270, 37, B, MainTitleBand},
        {F::MessengerBmp, "qn_logo.bmp", 60, 37, B, MainLogo},
        {F::MessengerBmp, "btn_min_m_u.bmp", 15, 22, B, [](int w, int h) { return MainTitleButton(w, h, 204, TitleGlyph::Minimise, false); }},
        {F::MessengerBmp, "btn_min_m_d.bmp", 15, 22, B, [](int w, int h) { return MainTitleButton(w, h, 204, TitleGlyph::Minimise, true); }},
        {F::MessengerBmp, "btn_max_m_u.bmp", 15, 22, B, [](int w, int h) { return MainTitleButton(w, h, 225, TitleGlyph::Maximise, false); }},
        {F::MessengerBmp, "btn_max_m_d.bmp", 15, 22, B, [](int w, int h) { return MainTitleButton(w, h, 225, TitleGlyph::Maximise, true); }},
        {F::MessengerBmp, "btn_close_m_u.bmp", 15, 22, B, [](int w, int h) { return MainTitleButton(w, h, 246, TitleGlyph::Close, false); }},
        {F::MessengerBmp, "btn_close_m_d.bmp", 15, 22, B, [](int w, int h) { return MainTitleButton(w, h, 246, TitleGlyph::Close, true); }},
        // The messenger: buttons drawn with the colour key.
        {F::MessengerBmp, "btn_default_w_u.bmp", 50, 24, B, [](int w, int h) { return RoundButton(w, h, kWhite, kLine); }},
        {F::MessengerBmp, "btn_default_w_d.bmp", 50, 24, B, [](int w, int h) { return RoundButton(w, h, kPaleDown, kGreyText); }},
        {F::MessengerBmp, "btn_default_p_u.bmp", 50, 24, B, [](int w, int h) { return RoundButton(w, h, kPurple, kPurpleDark); }},
        {F::MessengerBmp, "btn_default_p_d.bmp", 50, 24, B, [](int w, int h) { return RoundButton(w, h, kPurpleDark, Darker(kPurpleDark, 0.7)); }},
        {F::MessengerBmp, "btn_long_p_u.bmp", 120, 24, B, [](int w, int h) { return RoundButton(w, h, kPurple, kPurpleDark); }},
        {F::MessengerBmp, "btn_long_p_d.bmp", 120, 24, B, [](int w, int h) { return RoundButton(w, h, kPurpleDark, Darker(kPurpleDark, 0.7)); }},
        {F::MessengerBmp, "btn_img_change_u.bmp", 65, 23, B, PhotoChangeButton},
        // Opaque buttons.
        {F::MessengerBmp, "btn_close_w.bmp", 20, 20, B, [](int w, int h) { return CloseButton(w, h, kPurpleDark, kWhite, false, kNone); }},
        {F::MessengerBmp, "btn_pop_close_u.bmp", 20, 20, B, [](int w, int h) { return CloseButton(w, h, kWhite, kGreyText, false, kNone); }},
        {F::MessengerBmp, "btn_pop_close_d.bmp", 20, 20, B, [](int w, int h) { return CloseButton(w, h, kWhite, kGreyText, true, kGreyText); }},
        {F::MessengerBmp, "btn_close2_u.bmp", 14, 15, B, [](int w, int h) { return CloseButton(w, h, kWhite, kGreyText, false, kNone); }},
        {F::MessengerBmp, "btn_close2_d.bmp", 14, 15, B, [](int w, int h) { return CloseButton(w, h, kWhite, kGreyText, true, kPurple); }},
        {F::MessengerBmp, "btn_tab_u.bmp", 108, 41, B, [](int w, int h) { return Tab(w, h, false); }},
        {F::MessengerBmp, "btn_tab_d.bmp", 108, 41, B, [](int w, int h) { return Tab(w, h, true); }},
        {F::MessengerBmp, "img_setting_line.bmp", 400, 2, B, [](int w, int h) {
             Image img(w, h, Rgba{228, 228, 232, 255});
             img.Rect(0, 0, w, 1, kLine);
             return img;
         }},
        {F::MessengerBmp, "bg_about.bmp", 300, 200, B, AboutBackground},
        // The login dialog: its ground, the login button (white caption over it) and the
        // close button of the band.
        {F::MessengerBmp, "bg_login.bmp", orvi::login_layout::kDialog.Width(), orvi::login_layout::kDialog.Height(), B,
         LoginBackground},
        {F::MessengerBmp, "btn_login_u.bmp", orvi::login_layout::kLogin.Width(), orvi::login_layout::kLogin.Height(), B,
         [](int w, int h) { return RoundButton(w, h, Rgba{233, 108, 60, 255}, Rgba{196, 80, 40, 255}); }},
        {F::MessengerBmp, "btn_login_d.bmp", orvi::login_layout::kLogin.Width(), orvi::login_layout::kLogin.Height(), B,
         [](int w, int h) { return RoundButton(w, h, Rgba{200, 84, 44, 255}, Rgba{150, 60, 30, 255}); }},
        {F::MessengerBmp, "btn_close_m_u.bmp", orvi::login_layout::kClose.Width(), orvi::login_layout::kClose.Height(), B,
         [](int w, int h) { return CloseButton(w, h, Rgba{62, 55, 104, 255}, kWhite, false, kNone); }},
        {F::MessengerBmp, "btn_close_m_d.bmp", orvi::login_layout::kClose.Width(), orvi::login_layout::kClose.Height(), B,
         [](int w, int h) { return CloseButton(w, h, Rgba{62, 55, 104, 255}, kWhite, true, kPurpleLight); }},
        // The ring pop-ups.
        {F::MessengerBmp, "bg_ring.bmp", 324, 243, B, [](int w, int h) { return RingBackground(w, h, kTeal); }},
        {F::MessengerBmp, "bg_ring_loss.bmp", 324, 243, B, [](int w, int h) { return RingBackground(w, h, kRed); }},
        {F::MessengerBmp, "btn_noti_call.bmp", 107, 44, B, [](int w, int h) { return RingButton(w, h, kGreen, HandsetSymbol); }},
        {F::MessengerBmp, "btn_noti_call_p.bmp", 107, 44, B, [](int w, int h) { return RingButton(w, h, kGreenDark, HandsetSymbol); }},
        {F::MessengerBmp, "btn_noti_send.bmp", 107, 44, B, [](int w, int h) { return RingButton(w, h, kBlue, TransferSymbol); }},
        {F::MessengerBmp, "btn_noti_send_p.bmp", 107, 44, B, [](int w, int h) { return RingButton(w, h, kBlueDark, TransferSymbol); }},
        {F::MessengerBmp, "btn_noti_end.bmp", 107, 44, B, [](int w, int h) { return RingButton(w, h, kRed, HangUpSymbol); }},
        {F::MessengerBmp, "btn_noti_end_p.bmp", 107, 44, B, [](int w, int h) { return RingButton(w, h, kRedDark, HangUpSymbol); }},
        {F::MessengerBmp, "btn_abs_call.bmp", 161, 44, B, [](int w, int h) { return RingButton(w, h, kGreen, HandsetSymbol); }},
        {F::MessengerBmp, "btn_abs_call_p.bmp", 161, 44, B, [](int w, int h) { return RingButton(w, h, kGreenDark, HandsetSymbol); }},
        {F::MessengerBmp, "btn_abs_close.bmp", 161, 44, B, [](int w, int h) { return RingButton(w, h, kSlate, CloseSymbol); }},
        {F::MessengerBmp, "btn_abs_close_p.bmp", 161, 44, B, [](int w, int h) { return RingButton(w, h, kSlateDark, CloseSymbol); }},
        // The chat window's buttons, send button, divider and presence icons.
        {F::MessengerBmp, "btn_min_u.bmp", 15, 18, B, [](int w, int h) { return ChatButton(w, h, false, ChatGlyph::Minimise, kPurple); }},
        {F::MessengerBmp, "btn_min_d.bmp", 15, 18, B, [](int w, int h) { return ChatButton(w, h, true, ChatGlyph::Minimise, kPurple); }},
        {F::MessengerBmp, "btn_max_u.bmp", 15, 18, B, [](int w, int h) { return ChatButton(w, h, false, ChatGlyph::Maximise, kPurple); }},
        {F::MessengerBmp, "btn_max_d.bmp", 15, 18, B, [](int w, int h) { return ChatButton(w, h, true, ChatGlyph::Maximise, kPurple); }},
        {F::MessengerBmp, "btn_close_u.bmp", 15, 18, B, [](int w, int h) { return ChatButton(w, h, false, ChatGlyph::Close, kPurple); }},
        {F::MessengerBmp, "btn_close_d.bmp", 15, 18, B, [](int w, int h) { return ChatButton(w, h, true, ChatGlyph::Close, kPurple); }},
        {F::MessengerBmp, "btn_menu_u.bmp", 20, 20, B, [](int w, int h) { return ChatButton(w, h, false, ChatGlyph::Menu, kPurple); }},
        {F::MessengerBmp, "btn_menu_d.bmp", 20, 20, B, [](int w, int h) { return ChatButton(w, h, true, ChatGlyph::Menu, kPurple); }},
        {F::MessengerBmp, "btn_file_u.bmp", 15, 16, B, [](int w, int h) { return ChatButton(w, h, false, ChatGlyph::File, kWhite); }},
        {F::MessengerBmp, "btn_file_d.bmp", 15, 16, B, [](int w, int h) { return ChatButton(w, h, true, ChatGlyph::File, kPaleDown); }},
        {F::MessengerBmp, "btn_sticker_u.bmp", 15, 16, B, [](int w, int h) { return ChatButton(w, h, false, ChatGlyph::Sticker, kWhite); }},
        {F::MessengerBmp, "btn_sticker_d.bmp", 15, 16, B, [](int w, int h) { return ChatButton(w, h, true, ChatGlyph::Sticker, kPaleDown); }},
        {F::MessengerBmp, "btn_big_u.bmp", 42, 36, B, [](int w, int h) { return RoundButton(w, h, kPurple, kPurpleDark); }},
        {F::MessengerBmp, "btn_big_d.bmp", 42, 36, B, [](int w, int h) { return RoundButton(w, h, kPurpleDark, Darker(kPurpleDark, 0.7)); }},
        {F::MessengerBmp, "bg_div_line.bmp", 400, 1, B, [](int w, int h) { return Image(w, h, kLine); }},
        {F::MessengerBmp, "bg_separator.bmp", 20, 18, B, [](int w, int h) {
             Image img(w, h, kWhite);
             img.Rect(w / 2, 3, w / 2 + 1, h - 3, kLine);
             return img;
         }},
        {F::MessengerImages, "ic_status_pc_on.gif", 10, 15, G, [](int w, int h) { return StatusDot(w, h, kGreen); }},
        {F::MessengerImages, "ic_status_pc_off.gif", 10, 15, G, [](int w, int h) { return StatusDot(w, h, kSlate); }},
        {F::MessengerImages, "ic_status_pc_empty.gif", 10, 15, G, [](int w, int h) { return StatusDot(w, h, Rgba{240, 184, 40, 255}); }},
        {F::MessengerImages, "ic_status_mobile_on.gif", 10, 15, G, [](int w, int h) { return StatusDot(w, h, kBlue); }},
        {F::MessengerImages, "ic_status_mobile_off.gif", 10, 15, G, [](int w, int h) { return StatusDot(w, h, kSlate); }},
        // The chat window's transparency slider (the thumb's key is its corner pixel).
        {F::MessengerBmp, "bg_slide.bmp", 100, 12, B, SliderChannel},
        {F::MessengerBmp, "btn_slide.bmp", 10, 12, B, SliderThumb, kPurple},
        // Pictures of the images folder.
        {F::MessengerImages, "img_nophoto_45.gif", 45, 45, G, [](int w, int) { return NoPhoto(w, false); }},
        {F::MessengerImages, "img_groupphoto_45.gif", 45, 45, G, [](int w, int) { return NoPhoto(w, true); }},
        {F::MessengerImages, "icon_update_quen.png", 100, 100, P, [](int w, int) { return UpdateIcon(w); }},
        {F::MessengerBmp, "bg_room_change.bmp", 360, 192, B, RoomTitleBackground},
    };
    // The sticker set: the tabs (28 x 28), the grid (60 x 60) and the previews (120 x 120).
    static std::deque<std::string> stickerNames;  // the rows keep pointers to these
    stickerNames.clear();
    auto named = [&](std::string name) { return stickerNames.emplace_back(std::move(name)).c_str(); };
    char buf[64];
    for (int g = 0; g <= kStickerGroups; ++g) {
        std::snprintf(buf, sizeof buf, "sticker_cate%02d.png", g);
        t.push_back({F::Sticker, named(buf), 28, 28, P, [g](int w, int) { return StickerTab(g, w); }});
        for (int i = 1; g > 0 && i <= kStickersPerGroup; ++i) {
            std::snprintf(buf, sizeof buf, "sticker_s_%02d_%02d.png", g, i);
            t.push_back({F::Sticker, named(buf), 60, 60, P, [g, i](int w, int) { return StickerPicture(g, i, w); }});
            std::snprintf(buf, sizeof buf, "sticker%02d_%02d.png", g, i);
            t.push_back({F::Sticker, named(buf), 120, 120, P, [g, i](int w, int) { return StickerPicture(g, i, w); }});
        }
    }
    // The dial keys by character.
    const char keys[] = "0123456789";
    for (int d = 0; d <= 9; ++d) {
        const char ch = keys[d];
        t.push_back({F::Softphone, kKeyNames[2 * d], 96, 44, P, [ch](int, int) { return KeyTile(ch, false); }});
        t.push_back({F::Softphone, kKeyNames[2 * d + 1], 96, 44, P, [ch](int, int) { return KeyTile(ch, true); }});
    }
    t.push_back({F::Softphone, "181", 96, 44, P, [](int, int) { return KeyTile('#', false); }});
    t.push_back({F::Softphone, "182", 96, 44, P, [](int, int) { return KeyTile('#', true); }});
    t.push_back({F::Softphone, "183", 96, 44, P, [](int, int) { return KeyTile('*', false); }});
    t.push_back({F::Softphone, "184", 96, 44, P, [](int, int) { return KeyTile('*', true); }});
    AddContactPageImages(t);
    AddContactDialogImages(t);
    return t;
}

// The image as wxImage: BMP and GIF opaque (transparent pixels keyed magenta for BMP,
// edges blended over the matte); PNG with its alpha.
wxImage ToWxImage(const Image& img, Format format, Rgba matte) {
    const int w = img.Width(), h = img.Height();
    wxImage out(w, h, false);
    if (format == Format::Png) out.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba& p = img.At(x, y);
            if (format == Format::Png) {
                out.SetRGB(x, y, p.r, p.g, p.b);
                out.SetAlpha(x, y, p.a);
                continue;
            }
            if (p.a == 0 && format == Format::Bmp) {
                out.SetRGB(x, y, 255, 0, 255);
                continue;
            }
            const double a = p.a / 255.0;
            auto mix = [a](std::uint8_t s, std::uint8_t m) { return static_cast<unsigned char>(std::lround(s * a + m * (1 - a))); };
            out.SetRGB(x, y, mix(p.r, matte.r), mix(p.g, matte.g), mix(p.b, matte.b));
        }
    return out;
}

bool MakeDirs(const std::string& path) {
    std::string part;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!part.empty()) ::mkdir(part.c_str(), 0755);
        }
        if (i < path.size()) part += path[i];
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argv[0]);
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk()) return 1;
    wxInitAllImageHandlers();
    wxLog::EnableLogging(false);
    const std::string root = argv[1];
    const std::string folders[] = {root + "/ORVIVoice/skin", root + "/resource/main/bmp", root + "/resource/main/images",
                                   root + "/ORVIVoice/res/animation", root + "/resource/sticker",
                                   root + "/ORVIVoice/res/image"};
    for (const auto& f : folders)
        if (!MakeDirs(f)) {
            std::fprintf(stderr, "cannot make %s\n", f.c_str());
            return 1;
        }
    int failures = 0;
    for (const SkinRow& row : SkinTable()) {
        const Image img = row.look(row.width, row.height);
        if (img.Width() != row.width || img.Height() != row.height) {
            std::fprintf(stderr, "%s: drawn at %d x %d, not %d x %d\n", row.name, img.Width(), img.Height(), row.width,
                         row.height);
            ++failures;
            continue;
        }
        std::string path = folders[static_cast<int>(row.folder)] + "/" + row.name;
        if (row.folder == Folder::Softphone) path += ".png";
        wxImage out = ToWxImage(img, row.format, row.matte);
        if (row.format == Format::Gif) {
            // GIF takes at most 256 colours: the picture is quantised to a palette.
            wxImage quantised;
            wxPalette* palette = nullptr;
            if (!wxQuantize::Quantize(out, quantised, &palette, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE) ||
                !palette) {
                std::fprintf(stderr, "cannot quantise %s\n", row.name);
                ++failures;
                continue;
            }
            quantised.SetPalette(*palette);
            delete palette;
            out = quantised;
        }
        const wxBitmapType type = row.format == Format::Png   ? wxBITMAP_TYPE_PNG
                                  : row.format == Format::Bmp ? wxBITMAP_TYPE_BMP
                                                              : wxBITMAP_TYPE_GIF;
        if (!out.SaveFile(wxString::FromUTF8(path.c_str()), type)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    // The softphone's call animations (161 x 161, several frames, looping).
    const std::pair<const char*, int> animations[] = {
        {"ani_receive_large", 40}, {"ani_send", 40}, {"ani_talk", 50}, {"ani_wait", 50}, {"ani_end", 70}};
    for (const auto& [name, delay] : animations) {
        const std::string path = folders[3] + "/" + name + ".gif";
        if (!WriteAnimation(AnimationFrames(name), path, delay)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
