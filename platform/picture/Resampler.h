// Resampling with libswscale. B-spline is the cubic filter with B = 1, C = 0;
// Lanczos uses three lobes; None picks the nearest source pixel. Channels are
// scaled as separate planes so no colour-space round trip touches the values.
#pragma once

#include "platform/bitmap/Bitmap.h"
#include "platform/picture/PictureTypes.h"

namespace framory {

// The picture at width × height, 24 bits per pixel (palette pictures are
// expanded first). Throws std::invalid_argument for sizes below 1 and
// std::runtime_error when the scaler refuses.
Bitmap resample(const Bitmap& picture, int width, int height, ResampleFilter filter);

// The scaler's flags and filter parameters for a filter, as resample() uses
// them: accurate rounding and chroma at full resolution, so a caller that
// scales video frames itself filters them the same way.
struct ScalerFilter {
    int flags = 0;
    double param[2] = {0, 0};
};
ScalerFilter scalerFilterOf(ResampleFilter filter);

} // namespace framory
