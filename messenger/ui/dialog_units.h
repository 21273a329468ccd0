#pragma once
// Dialog units of the skin's dialogs and the sizes of the skin's images, without any
// toolkit: the windows and the skin image generator read the same numbers.
//
// Dialog units to pixels for 9-point Arial at 96 dpi (a base unit of 6 x 15 pixels):
// x = DLU * 6 / 4, y = DLU * 15 / 8, rounded half away from zero.
namespace orvi {

constexpr int RoundedQuotient(int numerator, int denominator) {
    return numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                          : -((-2 * numerator + denominator) / (2 * denominator));
}
constexpr int DluToPixelsX(int dlu) { return RoundedQuotient(dlu * 6, 4); }
constexpr int DluToPixelsY(int dlu) { return RoundedQuotient(dlu * 15, 8); }

struct DluBox {
    int x, y, cx, cy;  // dialog units
    constexpr int Left() const { return DluToPixelsX(x); }
    constexpr int Top() const { return DluToPixelsY(y); }
    constexpr int Width() const { return DluToPixelsX(cx); }
    constexpr int Height() const { return DluToPixelsY(cy); }
};

// The about box (dialog 100, 200 x 188 units) and its controls.
namespace about_layout {
inline constexpr DluBox kDialog{0, 0, 200, 188};
inline constexpr DluBox kUpdate{35, 162, 80, 13};   // 1032 "최신버전 업데이트": 120 x 24 pixels
inline constexpr DluBox kConfirm{128, 162, 33, 13};  // 2 "확인": 50 x 24 pixels
}  // namespace about_layout

// The log window (dialog 162, 229 x 188 units).
namespace log_layout {
inline constexpr DluBox kDialog{0, 0, 229, 188};
inline constexpr DluBox kEdit{7, 7, 215, 152};
inline constexpr DluBox kClear{172, 166, 50, 14};
}  // namespace log_layout

// The login dialog (dialog 132, 196 x 270 units) and its controls.
namespace login_layout {
inline constexpr DluBox kDialog{0, 0, 196, 270};
inline constexpr DluBox kCompany{46, 133, 107, 156};  // 1022, drop-down list (its list 156 units)
inline constexpr DluBox kLoginId{47, 153, 107, 12};   // 1033
inline constexpr DluBox kPassword{47, 172, 106, 12};  // 1015
inline constexpr DluBox kLogin{48, 192, 104, 23};     // 1007 "로그인": 156 x 43 pixels
inline constexpr DluBox kClose{181, 4, 10, 12};       // 1006 "X": 15 x 23 pixels
inline constexpr DluBox kAutoLogin{75, 223, 52, 10};  // 1020 "자동 로그인"
inline constexpr DluBox kReset{72, 252, 51, 8};       // 1044 "비밀번호 초기화"
}  // namespace login_layout

}  // namespace orvi
