// Brings the reader's last decoded frame to another size in one scaling pass,
// straight from the decoder's pixels: a small picture from a large video
// costs a fraction of turning the whole frame into 24-bit pixels first and
// resizing those. The picture is the frame FrameBitmap would give, turned
// upright the same way, its colours converted with the matrix and range the
// frame declares (as the ffmpeg command's scale filter does).
#pragma once

#include "app/video/AVProbe.h"
#include "platform/bitmap/Bitmap.h"

#include <cstdint>
#include <vector>

struct SwsContext;

namespace framory {

class TFrameScaler {
public:
    TFrameScaler() = default;
    ~TFrameScaler();
    TFrameScaler(const TFrameScaler&) = delete;
    TFrameScaler& operator=(const TFrameScaler&) = delete;

    // The probe's last decoded frame at width x height as shown (before the
    // display turn, the scaler works on the stored picture), scaled with the
    // scaler's flags and parameters (SWS_LANCZOS and the like, as the
    // picture layer's resampler chooses them). False, with target
    // untouched, when there is no frame or its pixels have no direct route
    // (RGB, palette and grey pictures go the full-size way) or the scaler
    // refuses; the caller then takes FrameBitmap and resizes it.
    bool ScaleInto(const TAVProbe& probe, int width, int height, int flags, const double* param, Bitmap& target);

private:
    SwsContext* m_context = nullptr;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace framory
