// How a decoded frame's samples become RGB: the colour matrix and range its
// tags declare, read the way the ffmpeg command's scale filter reads them.
// One set-up for every path that turns frames into pixels (the full-size
// pictures, the preview, the capture and the frames scaled straight to an
// animation's size), so that a picture of a frame has the same colours
// whichever way it was made.
#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct SwsContext;

namespace framory {

struct TFrameColour {
    // The YUV matrix, an AVColorSpace value (BT.601, BT.709, BT.2020, SMPTE
    // 240M, FCC, ...). Unspecified reads as the scaler's default, BT.601, as
    // the ffmpeg command reads it. NoMatrix: the samples are not YUV (RGB,
    // grey, palette) and the scaler's own handling stays.
    static constexpr int NoMatrix = -1;
    int Matrix = AVCOL_SPC_UNSPECIFIED;
    // Full-range samples (0-255 at 8 bits) rather than limited (16-235).
    bool FullRange = false;

    bool operator==(const TFrameColour&) const = default;
};

// The frame's colour details: its matrix tag, its range tag, and without a
// range tag the range its pixel format's name promises (the yuvj formats are
// full range). A null frame gives the defaults.
// Costs a look-up of the pixel format; cheap enough for every frame.
TFrameColour FrameColourOf(const AVFrame* frame);

// Sets a scaler made for a YUV source and an RGB output to convert with
// colour, into full-range RGB at neutral brightness, contrast and saturation.
// With NoMatrix the scaler is left as it is. False when the scaler refuses
// the details (a null scaler included); it then converts as it was made to,
// with BT.601 and its format's range. The scaler recomputes its tables on
// every change: callers keep the colour they set and call again only when a
// frame's differs.
bool ApplyFrameColour(SwsContext* scaler, const TFrameColour& colour);

} // namespace framory
