// Draws the images of the built-in pages (our own artwork) as PNG files:
//
//   page_images <skin folder>            the skin images under <folder>/images/
//   page_images --numbered <folder>      the images compiled into the program (285, 278)
//
// The pages name some images ".gif"; the web view decodes images by their content, so
// every image is written as 8-bit RGBA PNG whatever its name says.

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// One pixel, its channels in the order in which WritePng stores them; a is the opacity, 0 for
// fully transparent.
struct Color {
    std::uint8_t r, g, b, a;
};

constexpr Color kNone{0, 0, 0, 0};
constexpr Color kGrey{170, 174, 184, 255};
constexpr Color kDark{88, 92, 104, 255};
constexpr Color kBlue{52, 112, 196, 255};
constexpr Color kRed{214, 64, 64, 255};
constexpr Color kGold{240, 184, 40, 255};
constexpr Color kGreen{46, 160, 90, 255};
constexpr Color kPale{226, 230, 238, 255};
constexpr Color kWhite{255, 255, 255, 255};

using Shape = std::function<bool(double x, double y)>;

// A canvas stored row by row from the top left, so pixel (x, y) is px[y * w + x]. Paint replaces
// pixels and blends nothing: a later shape covers an earlier one, which makes the order of the
// Paint calls part of each drawing.
struct Picture {
    int w, h;
    std::vector<Color> px;
    Picture(int width, int height, Color bg = kNone) : w(width), h(height), px(std::size_t(width) * height, bg) {}
    // Paints every pixel whose centre lies inside the shape.
    void Paint(const Shape& inside, Color c) {
        // Testing centres decides which pixels a whole-number edge takes: Box(8, 0, 9, 9) holds
        // the centre 8.5 but not 7.5 or 9.5, so it fills column 8 alone, rows 0 to 8.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside(x + 0.5, y + 0.5)) px[std::size_t(y) * w + x] = c;
    }
};

// Compares squared distances, which saves a root per pixel. Like the other shape makers it
// captures by value, so the returned function stays usable after this call has ended.
Shape Disc(double cx, double cy, double r) {
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
// The right and bottom edges are left out, so two boxes that share an edge never paint the same
// pixel.
Shape Box(double x0, double y0, double x1, double y1) {
    return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}
// r is the outer radius and the width is taken inwards: r 40 with width 10 covers distances 30 to
// 40.
Shape Ring(double cx, double cy, double r, double width) {
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return d <= r && d >= r - width;
    };
}
// A thick line from (ax, ay) to (bx, by).
Shape Stroke(double ax, double ay, double bx, double by, double width) {
    return [=](double x, double y) {
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // t is how far along the line the point's nearest spot lies, 0 at a and 1 at b. A line of
        // no length would divide by zero, so it uses t = 0 and comes out as a disc.
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        // Clamping t measures points beyond an end from that end, which gives the line round caps.
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= width / 2;
    };
}
Shape Star(double cx, double cy, double r) {
    return [=](double x, double y) {
        // With y growing downwards, straight up is -pi/2 for atan2; the added pi/2 makes it angle
        // 0, so one point of the star faces up.
        const double a = std::atan2(y - cy, x - cx) + M_PI / 2, d = std::hypot(x - cx, y - cy);
        // k is the position within one of five equal sectors, from 0 to 1. The added 4 pi is
        // exactly ten sectors, so it keeps the fmod argument positive without turning the star.
        const double k = std::fmod(a + 4 * M_PI, 2 * M_PI / 5) / (2 * M_PI / 5);
        // The outline is at r where k is 0 or 1 and dips to 0.45 r halfway between. For r = 7.5
        // that is 7.5 at the points and 3.375 in the notches.
        const double edge = r * (0.45 + 0.55 * std::fabs(1 - 2 * k));
        return d <= edge;
    };
}

// A person's head and shoulders, or two of them for a group.
Picture Person(int size, bool group) {
    Picture p(size, size, kPale);
    const double s = size;
    if (group) {
        p.Paint(Disc(s * 0.36, s * 0.36, s * 0.14), kGrey);
        p.Paint(Disc(s * 0.36, s * 0.86, s * 0.26), kGrey);
        // The darker figure is painted second so that it stands in front of the grey one.
        p.Paint(Disc(s * 0.64, s * 0.40, s * 0.15), kDark);
        p.Paint(Disc(s * 0.64, s * 0.92, s * 0.28), kDark);
    } else {
        p.Paint(Disc(s * 0.5, s * 0.38, s * 0.18), kGrey);
        // The shoulders are a disc cut off by the picture's lower edge: at size 80 its centre is
        // at y = 76 and its radius is 27.2.
        p.Paint(Disc(s * 0.5, s * 0.95, s * 0.34), kGrey);
    }
    return p;
}

Picture Cross(int size, Color c) {
    Picture p(size, size);
    const double s = size;
    p.Paint(Stroke(s * 0.25, s * 0.25, s * 0.75, s * 0.75, s * 0.14), c);
    p.Paint(Stroke(s * 0.75, s * 0.25, s * 0.25, s * 0.75, s * 0.14), c);
    return p;
}

Picture Arrow(int size, bool left) {
    Picture p(size, size);
    // Both strokes meet at the tip and their round caps close the corner. At size 16 the left
    // arrow runs from (10.4, 3.2) to (4.8, 8) and back to (10.4, 12.8).
    const double s = size, tip = left ? 0.3 : 0.7, back = left ? 0.65 : 0.35;
    p.Paint(Stroke(s * back, s * 0.2, s * tip, s * 0.5, s * 0.16), kDark);
    p.Paint(Stroke(s * tip, s * 0.5, s * back, s * 0.8, s * 0.16), kDark);
    return p;
}

Picture Handset(int size, Color c) {
    Picture p(size, size);
    const double s = size;
    p.Paint(Stroke(s * 0.25, s * 0.2, s * 0.75, s * 0.8, s * 0.22), c);
    // The end discs have radius 0.16 s against the bar's half width of 0.11 s, so they bulge out
    // beyond it.
    p.Paint(Disc(s * 0.25, s * 0.2, s * 0.16), c);
    p.Paint(Disc(s * 0.75, s * 0.8, s * 0.16), c);
    return p;
}

Picture Mobile(int size, Color c) {
    Picture p(size, size);
    const double s = size;
    p.Paint(Box(s * 0.3, s * 0.1, s * 0.7, s * 0.9), c);
    // Painted over the body to leave a frame. At size 16 the body fills columns 5 to 10 and rows 2
    // to 13, this box columns 6 to 9 and rows 3 to 11, so the bottom edge is thicker.
    p.Paint(Box(s * 0.36, s * 0.2, s * 0.64, s * 0.72), kWhite);
    return p;
}

Picture File(int size) {
    Picture p(size, size);
    const double s = size;
    p.Paint(Box(s * 0.2, s * 0.08, s * 0.8, s * 0.92), kBlue);
    p.Paint(Box(s * 0.28, s * 0.16, s * 0.72, s * 0.84), kWhite);
    // At size 32 the three bars are two pixels high and start at rows 10, 15 and 20.
    for (int i = 0; i < 3; ++i) p.Paint(Box(s * 0.34, s * (0.3 + i * 0.16), s * 0.66, s * (0.36 + i * 0.16)), kGrey);
    return p;
}

Picture Spinner(int size) {
    Picture p(size, size);
    const double s = size;
    p.Paint(Ring(s / 2, s / 2, s * 0.4, s * 0.1), kPale);
    // Recolours the upper right quarter of the ring. Capturing s by reference is fine here because
    // Paint calls the function before it returns and does not keep it.
    p.Paint([&](double x, double y) { return Ring(s / 2, s / 2, s * 0.4, s * 0.1)(x, y) && x > s / 2 && y < s / 2; },
            kBlue);
    return p;
}

// Draws a grey disc with a white diagonal cross on it, whatever the name suggests.
Picture Loupe(int size) {
    Picture p(size, size);
    const double s = size;
    p.Paint(Disc(s / 2, s / 2, s * 0.45), kGrey);
    p.Paint(Stroke(s * 0.33, s * 0.33, s * 0.67, s * 0.67, s * 0.12), kWhite);
    p.Paint(Stroke(s * 0.67, s * 0.33, s * 0.33, s * 0.67, s * 0.12), kWhite);
    return p;
}

// Tree lines and toggles, 18 x 18 like the tree script expects.
Picture TreePart(bool down, bool up, bool right, int toggle, bool lines) {
    Picture p(18, 18);
    if (lines) {
        // The up and down halves meet at row 9 in column 8, so together they form an unbroken line
        // that continues into the tree parts above and below.
        if (up) p.Paint(Box(8, 0, 9, 9), kGrey);
        if (down) p.Paint(Box(8, 9, 9, 18), kGrey);
        if (right) p.Paint(Box(8, 8, 18, 9), kGrey);
    }
    // toggle is 0 for no box, 1 for a plus and any other value for a minus. The 9 x 9 box is
    // centred on pixel (8, 8), where the lines cross, and must be painted after them to hide the
    // crossing.
    if (toggle) {
        p.Paint(Box(4, 4, 13, 13), kDark);
        p.Paint(Box(5, 5, 12, 12), kWhite);
        p.Paint(Box(6, 8, 11, 9), kDark);
        if (toggle == 1) p.Paint(Box(8, 6, 9, 11), kDark);
    }
    return p;
}

// Appends the highest byte first, as PNG requires: 18 becomes 00 00 00 12 in hex.
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The length counts the data alone, while the checksum covers type and data but not the length.
// type must point to at least four characters.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

bool WritePng(const std::string& path, const Picture& p) {
    std::string raw;
    for (int y = 0; y < p.h; ++y) {
        // Each PNG row starts with a filter byte; 0 means that the pixels follow unfiltered. A row
        // of 18 pixels thus takes 1 + 18 * 4 = 73 bytes.
        raw.push_back(0);
        for (int x = 0; x < p.w; ++x) {
            const Color& c = p.px[std::size_t(y) * p.w + x];
            raw += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b), static_cast<char>(c.a)};
        }
    }
    // Room for the worst case. compress then overwrites packedSize with the length really used,
    // and the string is cut to it.
    uLongf packedSize = compressBound(raw.size());
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                 raw.size()) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, p.w);
    Put32(ihdr, p.h);
    // 8 bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
    // and no interlacing. The list form is needed because a plain string literal would end at the
    // first zero byte.
    ihdr += {8, 6, 0, 0, 0};
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose runs even after a short write, and its result counts too, because buffered data may
    // fail to reach the disk only at that point.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

// Exits with 0 when every image was written, 1 when a write failed and 2 on wrong arguments. The
// numbered mode expects its folder to exist; the skin mode creates its folders.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--numbered") {
        const std::string dir = argv[2];
        return WritePng(dir + "/285.png", Spinner(100)) && WritePng(dir + "/278.png", Loupe(14)) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_images <skin folder> | --numbered <folder>\n");
        return 2;
    }
    // The folders are made from the outside in, since mkdir creates one level only. Its results
    // are ignored: an existing folder is no error, and a missing one shows up when the first file
    // in it cannot be opened.
    const std::string images = std::string(argv[1]) + "/images";
    ::mkdir(argv[1], 0755);
    ::mkdir(images.c_str(), 0755);
    ::mkdir((images + "/dtree").c_str(), 0755);
    struct Item {
        const char* name;
        Picture picture;
    };
    Picture favOn(16, 16), favOff(16, 16);
    // The centre sits half a pixel low because the star reaches further up than down: from y = 1
    // at its top point to about 14.6 at the lower two.
    favOn.Paint(Star(8, 8.5, 7.5), kGold);
    favOff.Paint(Star(8, 8.5, 7.5), kGrey);
    Picture plus(16, 16);
    plus.Paint(Box(7, 3, 9, 13), kGreen);
    plus.Paint(Box(3, 7, 13, 9), kGreen);
    // The 45-pixel default photos are drawn with the windows' skin (resources/skin).
    const std::vector<Item> items = {
        {"img_nophoto_80.gif", Person(80, false)},
        {"img_groupphoto_80.gif", Person(80, true)},
        {"btnimg_del.png", Cross(12, kRed)},
        {"btnimg_popup_close.gif", Cross(16, kDark)},
        {"btn_cancel.gif", Cross(14, kRed)},
        {"icon_favorite.png", favOn},
        {"icon_favorite_off.png", favOff},
        {"icon_phone01.png", Handset(16, kGreen)},
        {"icon_phone02.png", Mobile(16, kBlue)},
        {"icon_file.png", File(32)},
        {"btnimg_added_pre.gif", Arrow(16, true)},
        {"btnimg_added_next.gif", Arrow(16, false)},
        {"btn_add.png", plus},
        {"empty.gif", Picture(1, 1)},
        {"dtree/empty.gif", TreePart(false, false, false, 0, false)},
        {"dtree/line.gif", TreePart(true, true, false, 0, true)},
        {"dtree/join.gif", TreePart(true, true, true, 0, true)},
        {"dtree/joinbottom.gif", TreePart(false, true, true, 0, true)},
        {"dtree/plus.gif", TreePart(true, true, true, 1, true)},
        {"dtree/plusbottom.gif", TreePart(false, true, true, 1, true)},
        {"dtree/minus.gif", TreePart(true, true, true, 2, true)},
        {"dtree/minusbottom.gif", TreePart(false, true, true, 2, true)},
        {"dtree/nolines_plus.gif", TreePart(false, false, false, 1, false)},
        {"dtree/nolines_minus.gif", TreePart(false, false, false, 2, false)},
    };
    for (const auto& item : items)
        if (!WritePng(images + "/" + item.name, item.picture)) {
            // The first failure ends the run; images written before it stay in the folder.
            std::fprintf(stderr, "page_images: cannot write %s\n", item.name);
            return 1;
        }
    return 0;
}
