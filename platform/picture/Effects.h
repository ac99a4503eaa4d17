// The colour effects and the preview's scaling: plain loops over 24-bit
// pictures (other depths are expanded to 24 bits first).
#pragma once

#include "platform/bitmap/Bitmap.h"
#include "platform/picture/PictureTypes.h"

#include <cstdint>

namespace framory::effects {

// Bilinear resize with 16.16 fixed-point steps of (source size - 1) / target
// size per axis, as the preview scales frames into the player area.
Bitmap bilinearResize(const Bitmap& picture, int width, int height);

// 8-bit grey picture (grey palette 0..255) with equal channel weights:
// (b + g + r) / 3.
Bitmap toGray8(const Bitmap& picture);
// The same grey written back into a 24-bit picture.
void grayEqualWeights(Bitmap& picture);

// Grey by luminance weights 0.299 R + 0.587 G + 0.114 B: the output-side grey
// conversion of the picture component.
void convertToGray(Bitmap& picture);

// Every colour byte complemented.
void invert(Bitmap& picture);

// Emboss: per channel 128 + (lower-right neighbour - upper-left neighbour)
// with the 3 x 3 kernel [-1 -1 0; -1 0 1; 0 1 1], clamped; edges repeat.
void emboss(Bitmap& picture);

// Split blur: each pixel becomes the mean of the four pixels `amount` away
// diagonally, (x +- amount, y +- amount), edges clamped.
void splitBlur(Bitmap& picture, int amount);

// Sharpen: centre weight 1 + 4 * amount, the four direct neighbours - amount,
// clamped; edges repeat.
void sharpen(Bitmap& picture, int amount);

// Monochrome noise: one offset in [-amount/2, amount - amount/2 - 1] per
// pixel, added to all three channels and clamped. `seed` makes runs repeat.
void addMonoNoise(Bitmap& picture, int amount, std::uint32_t seed);

// Adds the offsets (-255..255) to the red, green and blue channels, clamped.
void channelLevels(Bitmap& picture, int red, int green, int blue);

// Screen blend of the picture with itself: c -> 255 - ((255 - c)^2 >> 8).
void brighten(Bitmap& picture);

// The largest rectangle of the source's proportions centred in the target;
// margins are rounded to nearest with halves to even.
PictureRect fitRect(const PictureRect& source, const PictureRect& target);

} // namespace framory::effects
