// How a video's pictures are turned to be shown upright. Phones store a
// portrait video as landscape pictures plus a display matrix that says how
// to turn them; every picture the reader hands out is turned the same way
// the ffmpeg command's automatic rotation turns it.
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <cstdint>

namespace framory {

struct TDisplayOrientation {
    // Shown pixel (x, y) of a shown picture W' x H' comes from stored pixel
    // (u, v) = (MirrorX ? W'-1-x : x, MirrorY ? H'-1-y : y), read as (v, u)
    // when Transpose is set and as (u, v) otherwise.
    bool Transpose = false;
    bool MirrorX = false;
    bool MirrorY = false;
    // Clockwise turn in degrees (0, 90, 180 or 270) for the information
    // panel; the three flags above are what is applied.
    int Rotation = 0;

    bool Identity() const { return !Transpose && !MirrorX && !MirrorY; }
    int ShownWidth(int width, int height) const { return Transpose ? height : width; }
    int ShownHeight(int width, int height) const { return Transpose ? width : height; }
};

// The orientation a 3 x 3 display matrix (16.16 fixed point, as stored in
// MP4/MOV track headers) asks for. A null matrix, and a turn other than a
// multiple of 90 degrees, leave the pictures as they are.
TDisplayOrientation OrientationFromDisplayMatrix(const std::int32_t* matrix);

// Writes the stored 24-bit picture (width x height, rows lineSize bytes
// apart) into target, turned; target is sized to the shown size.
void WriteOriented(const std::uint8_t* source,
                   int lineSize,
                   int width,
                   int height,
                   const TDisplayOrientation& orientation,
                   Bitmap& target);

} // namespace framory
