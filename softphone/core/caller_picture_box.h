#pragma once
// Where the incoming-call window and the call window draw the caller's picture: a box of
// at most 161 x 161 pixels whose top-left corner is the window's box origin ((80, 70) in
// the incoming-call window, (79, 45) in the call window), centred for small pictures.
// The picture is scaled by box width / picture width in both directions and cut at the
// box's edges: a wide picture shrinks to the box's width, a tall one keeps its scale.

namespace orvi::softphone {

struct CallerPictureBox {
    int x = 0, y = 0, width = 0, height = 0;  // the box (filled white, clipped to)
    int drawWidth = 0, drawHeight = 0;        // the picture's drawn size at (x, y)
};

inline CallerPictureBox CallerPictureBoxFor(int imageWidth, int imageHeight, int originX, int originY) {
    CallerPictureBox b;
    if (imageWidth <= 0 || imageHeight <= 0) return b;
    b.width = imageWidth > 160 ? 161 : imageWidth;
    b.height = imageHeight > 160 ? 161 : imageHeight;
    b.x = originX + (161 - b.width) / 2;
    b.y = originY + (161 - b.height) / 2;
    const float factor = static_cast<float>(b.width) / static_cast<float>(imageWidth);
    b.drawWidth = static_cast<int>(imageWidth * factor);
    b.drawHeight = static_cast<int>(imageHeight * factor);
    return b;
}

}  // namespace orvi::softphone
