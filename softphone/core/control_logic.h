#pragma once
// The state logic of the skinned controls, kept apart from their windows so that it can
// be tested without a display: which surface an image button shows, its caption colour
// by control id, the style flags of a font label and the input-mode forcing of the
// phone edit.

#include <cstdint>
#include <memory>
#include <optional>

namespace orvi::softphone {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

// The looks an image button has composed.
enum class ButtonSurface { None, Standard, StandardPressed, Greyed, Alternate, AlternatePressed };

// Image set 0 standard, 1 alternate, 2 greyed; the flags of the image button.
class GdipButtonState {
public:
    bool hasAlternate = false;
    bool greyed = false;
    bool toggle = false;
    bool hovering = false;
    bool tracking = false;
    bool hoverImage = true;
    int imageSet = 0;
    ButtonSurface current = ButtonSurface::None;

    // SetImage: stores the set; greyed is set 2.
    void SetImage(int set) {
        imageSet = set;
        greyed = set == 2;
    }
    // EnableToggle: only with an alternate image; makes its surface current.
    void EnableToggle(bool on) {
        if (!hasAlternate) return;
        toggle = on;
        current = on ? ButtonSurface::Alternate : ButtonSurface::Standard;
    }
    void EnableHoverImage(bool on) {
        if (hasAlternate) hoverImage = on;
    }
    // The mouse rests on the button / has left it. True when the button must be redrawn.
    void OnHover() {
        hovering = true;
        if (hoverImage) SetImage(1);
    }
    void OnLeave() {
        tracking = false;
        hovering = false;
        if (hoverImage) SetImage(0);
    }
    // A press: a toggle button flips its image set (once per press).
    void OnPress() {
        if (toggle && !greyed) imageSet = imageSet == 0 ? 1 : 0;
    }
    // The surface a paint shows in the pressed or released state.
    ButtonSurface Select(bool pressed) const {
        if (greyed) return ButtonSurface::Greyed;
        if (pressed) return imageSet == 0 ? ButtonSurface::StandardPressed : ButtonSurface::AlternatePressed;
        return imageSet == 0 ? ButtonSurface::Standard : ButtonSurface::Alternate;
    }
};

// How an image button draws its caption, by its control id.
struct CaptionStyle {
    Rgb colour;
    bool leftAligned = false;  // left edge moved 40 right, left-aligned; else centred
};
// No value: the button draws no caption.
std::optional<CaptionStyle> CaptionStyleFor(int controlId, bool hovering);

// The style of a font label.
struct FontStaticStyle {
    bool bold = false, italic = false, underline = false, strikeOut = false, antialiased = false;
    bool centre = false, left = true, right = false;

    // 0x01 bold, 0x02 italic, 0x04 underline, 0x08 strike-out, 0x10 antialiased (each only
    // ever turned on); alignment replaced every time: 0x20 centre, else 0x80 right, else left.
    void SetStyleFlags(unsigned flags) {
        if (flags & 0x01) bold = true;
        if (flags & 0x02) italic = true;
        if (flags & 0x04) underline = true;
        if (flags & 0x08) strikeOut = true;
        if (flags & 0x10) antialiased = true;
        centre = (flags & 0x20) != 0;
        right = !centre && (flags & 0x80) != 0;
        left = !centre && !right;
    }
};

// The input method of a window, as the phone edit sees it.
class InputMethodBackend {
public:
    virtual ~InputMethodBackend() = default;
    // Reads the conversion and sentence modes; false when the window has no input context.
    virtual bool GetModes(std::uint32_t& conversion, std::uint32_t& sentence) = 0;
    virtual void SetModes(std::uint32_t conversion, std::uint32_t sentence) = 0;
};
// This platform's backend: the toolkit gives no handle on the input method, so it
// reports no input context and changes nothing.
std::unique_ptr<InputMethodBackend> MakeDefaultInputMethodBackend();

// Forces a conversion mode while an edit has the focus and restores the earlier one.
class InputModeForcer {
public:
    std::uint32_t forcedMode = 0;  // alphanumeric
    std::uint32_t savedConversion = 0;
    std::uint32_t savedSentence = 0;

    void OnSetFocus(InputMethodBackend& ime) {
        std::uint32_t conv = 0, sent = 0;
        if (!ime.GetModes(conv, sent)) return;
        savedConversion = conv;
        savedSentence = sent;
        if (conv != forcedMode) ime.SetModes(forcedMode, sent);
    }
    void OnKillFocus(InputMethodBackend& ime) {
        std::uint32_t conv = 0, sent = 0;
        if (ime.GetModes(conv, sent)) ime.SetModes(savedConversion, savedSentence);
        savedConversion = 0;
        savedSentence = 0;
    }
};

}  // namespace orvi::softphone
