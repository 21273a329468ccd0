// Draws the softphone's skin images (our own artwork) and writes them as PNG files:
//
//   skin_generator <output folder>
//
// Each image is drawn from simple shapes with 4 x 4 supersampling and written as 8-bit
// RGBA. Button images are named by their number ("145.png"), band images by their name
// ("IDP_BG_TOP.png"). No toolkit and no display are needed.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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

    bool WritePng(const std::string& path) const;

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

void PutU32(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v >> 24);
    s += static_cast<char>(v >> 16);
    s += static_cast<char>(v >> 8);
    s += static_cast<char>(v);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutU32(out, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

bool Image::WritePng(const std::string& path) const {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(h_) * (1 + w_ * 4));
    for (int y = 0; y < h_; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < w_; ++x) {
            const Rgba& p = At(x, y);
            raw += static_cast<char>(p.r);
            raw += static_cast<char>(p.g);
            raw += static_cast<char>(p.b);
            raw += static_cast<char>(p.a);
        }
    }
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::string z(zlen, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&z[0]), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    z.resize(zlen);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutU32(ihdr, static_cast<std::uint32_t>(w_));
    PutU32(ihdr, static_cast<std::uint32_t>(h_));
    ihdr += '\x08';  // bit depth
    ihdr += '\x06';  // RGBA
    ihdr += std::string(3, '\0');
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");

    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    return std::fclose(f) == 0 && ok;
}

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

// The title "ORVIVoice", drawn in strokes: capitals 14 pixels high, the baseline at
// `base`, the first letter at x.
void Title(Image& img, double x, double base, Rgba c) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    int failures = 0;
    auto save = [&](const Image& img, const std::string& name) {
        if (!img.WritePng(out + "/" + name + ".png")) {
            std::fprintf(stderr, "cannot write %s/%s.png\n", out.c_str(), name.c_str());
            ++failures;
        }
    };

    // Bands of the main window.
    Image top(322, 40);
    top.Gradient(kBandDark, kBand);
    top.Fill(RoundRect(10, 8, 34, 32, 6), kTeal);
    Handset(top, 22, 20, 17, kWhite);
    Title(top, 44, 27, kWhite);
    save(top, "IDP_BG_TOP");
    Image bottom(322, 13, kBand);
    bottom.Rect(0, 0, 322, 1, kBandLight);
    save(bottom, "IDP_BG_BOTTOM");

    // Title buttons: minimise 147 / 148, hide 150 / 149.
    save(TitleButton(false, false), "147");
    save(TitleButton(true, false), "148");
    save(TitleButton(false, true), "150");
    save(TitleButton(true, true), "149");

    // Tab buttons: contacts 176 / 175, dial 178 / 177, recent calls 180 / 179, menu 145 / 146.
    struct Tab {
        const char* std;
        const char* alt;
        int width;
        void (*icon)(Image&, Rgba);
    } tabs[] = {
        {"176", "175", 80, ContactsIcon},
        {"178", "177", 80, DialIcon},
        {"180", "179", 80, HistoryIcon},
        {"145", "146", 40, MenuIcon},
    };
    for (const auto& t : tabs) {
        Image normal = TabBase(t.width, 40, false);
        t.icon(normal, kIconDim);
        save(normal, t.std);
        Image selected = TabBase(t.width, 40, true);
        t.icon(selected, kWhite);
        save(selected, t.alt);
    }

    // The settings window: save 218 / 219, close 220 / 221, the "X" 222 / 223, the basic
    // tab 247 / 248, the sound and advanced tabs 249 / 250.
    save(PageButton(true, false), "218");
    save(PageButton(true, true), "219");
    save(PageButton(false, false), "220");
    save(PageButton(false, true), "221");
    save(SettingsClose(false), "222");
    save(SettingsClose(true), "223");
    save(SettingsTab(106, false), "247");
    save(SettingsTab(106, true), "248");
    save(SettingsTab(107, false), "249");
    save(SettingsTab(107, true), "250");

    // The program icon 128 and its small form.
    save(AppIcon(32), "128");
    save(AppIcon(16), "128_16");
    save(AppIcon(48), "128_48");
    return failures ? 1 : 0;
}
