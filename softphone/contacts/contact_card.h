#pragma once
// The contact card's rules without a window: where its name, numbers, e-mail and memo go,
// which type name and call button each number gets, the text a call button dials, and
// how a picture fits the card's and the entry dialogs' picture box.

#include <string>
#include <vector>

#include "softphone/contacts/address_book.h"
#include "softphone/contacts/web_service.h"

namespace orvi::contacts {

// A rectangle in client pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    bool operator==(const PixelRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
// From its corners (left, top)-(right, bottom).
inline PixelRect Corners(int left, int top, int right, int bottom) {
    return PixelRect{left, top, right - left, bottom - top};
}

// One number line of the card.
struct CardNumber {
    int index = 1;          // which of the five numbers (1-5)
    int top = 150;          // the box's top
    std::string digits;     // the number without its leading type letters
    std::string typeName;
    bool callButton = false;
    PixelRect box, typeLabel, call;
};

struct CardLayout {
    std::string nameText;
    std::string tagText;  // "#" and the tag; empty: no tag label
    PixelRect nameLabel, tagLabel;
    std::vector<CardNumber> numbers;  // number 1 always, 2-5 when not empty
    std::string emailText;
    PixelRect emailBox, emailIcon;
    int separatorX = 20, separatorY = 0;
    std::string memoText;
    PixelRect memoBox;
    int memoIconX = 20, memoIconY = 0;
};

// Lays the card out. The contact's e-mail and memo are trimmed in place (the card keeps
// the trimmed values and hands them to the edit dialog).
CardLayout LayoutContactCard(ContactRecord& contact, const TypeNames& names);

// The type name of number k (1-5) on the card: the k-th name, unless the number holds an
// upper-case type letter anywhere; then the name of its first character (ignoring case;
// any other first character gives the mobile name).
std::string CardTypeName(const std::string& number, int k, const TypeNames& names);

// The text a call button hands the page: the stored number without its trailing "[",
// then its trailing "(", then the white space around it (its type letter still in front).
std::string CardDialText(const std::string& stored);

// A picture of w by h in an 86 by 86 box at (boxX, boxY): in its own size when both are
// at most 86, else scaled to fit the box (integer division) and centred across.
PixelRect FitPictureInBox(int w, int h, int boxX, int boxY);
// The add dialog's preview: scaled to the box's width (a tall picture is cut at the box's
// bottom, a small one enlarged); the rectangle the whole picture is drawn into.
PixelRect FitPictureToWidth(int w, int h, int boxX, int boxY);
inline constexpr int kPictureBox = 86;

}  // namespace orvi::contacts
