// The shape of a video's pixels. DVD, HDV and some H.264 video store
// pictures narrower or wider than they are shown (720 x 480 shown at 16:9);
// every picture the reader hands out, and the size it reports, is at the
// shown shape, as players show it.
#pragma once

namespace framory {

struct TPixelAspect {
    // Width over height of one stored pixel (the sample aspect ratio);
    // 1:1 for square pixels and wherever the video says nothing.
    int Num = 1;
    int Den = 1;

    bool Square() const { return Num == Den; }
    // The width a picture storedWidth pixels wide is shown at, the height
    // kept: storedWidth * Num / Den rounded to the nearest pixel, halves
    // up (720 at 32:27 is 853.33, so 853; 720 at 8:9 is 640).
    int DisplayWidth(int storedWidth) const;
};

// The pixel aspect of a sample aspect ratio num:den read from a file: 1:1
// when it is unset, zero or negative, or outside 1:8 to 8:1 (no camera or
// disc format comes near; beyond lies a damaged header whose pictures would
// be stretched to many times their size).
TPixelAspect PixelAspectOf(int num, int den);

} // namespace framory
