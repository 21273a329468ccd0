/*
 * Computes the contact card's texts and rectangles from a contact record, and fits pictures to the
 * picture box. LayoutContactCard works downwards: the number lines follow one another, and the
 * e-mail and memo hang from the top of the last one. It also changes the record it is given, by
 * trimming the e-mail and memo.
 */
#include "softphone/contacts/contact_card.h"

#include "shared/text_util.h"

namespace orvi::contacts {

std::string CardTypeName(const std::string& number, int k, const TypeNames& names) {
    const std::size_t own = static_cast<std::size_t>(k >= 1 && k <= 5 ? k - 1 : 0);
    // Only upper-case letters count here: "c021" as number 2 keeps the second name, while "C021"
    // gets the third.
    if (number.find_first_of(kTypeLetters.data(), 0, kTypeLetters.size()) == std::string::npos) return names[own];
    const int type = TypeIndexOfNumber(number);
    return names[static_cast<std::size_t>(type < 0 ? 0 : type)];
}

// The order of the loops matters: "M021([" becomes "M021", but "M021[(" loses only its "(".
std::string CardDialText(const std::string& stored) {
    std::string s = stored;
    while (!s.empty() && s.back() == '[') s.pop_back();
    while (!s.empty() && s.back() == '(') s.pop_back();
    return TrimText(s);
}

CardLayout LayoutContactCard(ContactRecord& contact, const TypeNames& names) {
    CardLayout l;
    l.nameText = ShortenText(contact.name, 30, 28);
    if (!contact.tag.empty()) {
        l.tagText = "#" + ShortenText(contact.tag, 30, 28);
        l.nameLabel = Corners(120, 40, 310, 68);
        l.tagLabel = Corners(120, 65, 310, 90);
    } else {
        l.nameLabel = Corners(120, 60, 310, 88);
    }
    int top = 150;
    for (int k = 1; k <= 5; ++k) {
        const std::string& number = contact.numbers[static_cast<std::size_t>(k - 1)];
        if (k > 1) {
            // Empty numbers leave no gap: with only 1 and 4 filled, the tops are 150 and 190.
            // Number 1 is never skipped, so back() below has an element.
            if (number.empty()) continue;
            top += 40;
        }
        CardNumber n;
        n.index = k;
        n.top = top;
        n.digits = StripTypeLetters(number);
        n.typeName = CardTypeName(number, k, names);
        // The fax type gets no call button. The test compares names, so another type with the same
        // name would lose its button too.
        n.callButton = !EqualsIgnoringCase(n.typeName, names[4]);
        n.box = Corners(70, top, 220, top + 15);
        n.typeLabel = Corners(70, top + 15, 220, top + 35);
        if (n.callButton) n.call = Corners(260, top - 2, 296, top + 34);
        l.numbers.push_back(n);
    }
    const int t = l.numbers.back().top;
    // Trimming comes first so that outer white space does not count towards the 38 units.
    contact.email = TrimText(contact.email);
    l.emailText = ShortenText(contact.email, 38, 36);
    l.emailBox = Corners(70, t + 70, 300, t + 90);
    l.emailIcon = Corners(20, t + 70, 41, t + 91);
    l.separatorY = t + 50;
    contact.memo = TrimText(contact.memo);
    l.memoText = ShortenText(contact.memo, 74, 72);
    l.memoBox = Corners(70, t + 105, 302, t + 160);
    l.memoIconY = t + 105;
    return l;
}

PixelRect FitPictureInBox(int w, int h, int boxX, int boxY) {
    if (w <= 0 || h <= 0) return PixelRect{boxX, boxY, 0, 0};
    if (w <= kPictureBox && h <= kPictureBox) return PixelRect{boxX, boxY, w, h};
    if (w > h) {
        // A picture of 200 by 100 becomes 86 by 43 and starts 21 pixels below the box's top.
        const int height = h * kPictureBox / w;
        return PixelRect{boxX, boxY + (kPictureBox - height) / 2, kPictureBox, height};
    }
    const int width = w * kPictureBox / h;
    return PixelRect{boxX + (kPictureBox - width) / 2, boxY, width, kPictureBox};
}

PixelRect FitPictureToWidth(int w, int h, int boxX, int boxY) {
    if (w <= 0 || h <= 0) return PixelRect{boxX, boxY, 0, 0};
    // A picture of 100 by 200 becomes 86 by 172, twice the box's height. The product is taken in
    // 64 bits so that a large height does not overflow.
    return PixelRect{boxX, boxY, kPictureBox, static_cast<int>(static_cast<long long>(h) * kPictureBox / w)};
}

}  // namespace orvi::contacts
