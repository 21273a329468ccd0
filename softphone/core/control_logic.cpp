/*
 * Maps a control id to its caption look through one switch, and supplies an input-method backend
 * that reports nothing, so InputModeForcer's focus handler returns before it saves or sets a mode.
 */
#include "softphone/core/control_logic.h"

namespace orvi::softphone {

std::optional<CaptionStyle> CaptionStyleFor(int id, bool hovering) {
    const Rgb dark{51, 51, 51};
    const Rgb white{255, 255, 255};
    switch (id) {
        case 1411:
            return CaptionStyle{dark, false};
        case 1002:
        case 1043:
        case 1046:
            // Only these three ids read hovering; the other captions keep one colour whether or
            // not the mouse is over them.
            return CaptionStyle{hovering ? Rgb{20, 140, 148} : Rgb{153, 153, 153}, false};
        case 1025:
        case 1027:
        case 1057:
            return CaptionStyle{dark, true};
        case 1029:
        case 1038:
        case 1039:
        case 1054:
        case 1081:
        case 1125:
        case 1413:
        case 1414:
            return CaptionStyle{white, false};
        case 1056:
        case 1085:
        case 1126:
        case 1065:
        case 1073:
        case 1124:
            return CaptionStyle{dark, false};
        case 1078:
        case 1080:
        case 1082:
        case 1084:
            return CaptionStyle{Rgb{190, 179, 215}, false};
        default:
            return std::nullopt;
    }
}

namespace {
// GetModes leaves both references untouched, and its false result also keeps
// InputModeForcer::OnKillFocus from calling SetModes.
class NoInputMethod : public InputMethodBackend {
public:
    bool GetModes(std::uint32_t&, std::uint32_t&) override { return false; }
    void SetModes(std::uint32_t, std::uint32_t) override {}
};
}  // namespace

std::unique_ptr<InputMethodBackend> MakeDefaultInputMethodBackend() { return std::make_unique<NoInputMethod>(); }

}  // namespace orvi::softphone
