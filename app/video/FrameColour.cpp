#include "app/video/FrameColour.h"

#include "app/video/FFmpegFunctions.h"

#include <algorithm>

namespace framory {

namespace {

// The pixel formats whose name promises full-range samples.
bool FullRangeFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
    }
}

// Sources whose samples go through a YUV matrix.
bool HasMatrix(int format)
{
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return d && d->nb_components >= 3 && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL));
}

} // namespace

TFrameColour FrameColourOf(const AVFrame* f)
{
    TFrameColour c;
    if (!f)
        return c;
    if (!HasMatrix(f->format)) {
        c.Matrix = TFrameColour::NoMatrix;
        return c;
    }
    c.Matrix = f->colorspace;
    c.FullRange = f->color_range == AVCOL_RANGE_JPEG   ? true
                  : f->color_range == AVCOL_RANGE_MPEG ? false
                                                       : FullRangeFormat(f->format);
    return c;
}

bool ApplyFrameColour(SwsContext* scaler, const TFrameColour& colour)
{
    if (colour.Matrix == TFrameColour::NoMatrix)
        return scaler != nullptr;
    if (!scaler || !ff::sws_setColorspaceDetails || !ff::sws_getColorspaceDetails || !ff::sws_getCoefficients)
        return false;
    int* sourceTable = nullptr;
    int* outputTable = nullptr;
    int sourceFull = 0, outputFull = 0, brightness = 0, contrast = 0, saturation = 0;
    if (ff::sws_getColorspaceDetails(scaler, &sourceTable, &sourceFull, &outputTable, &outputFull, &brightness,
                                     &contrast, &saturation) < 0)
        return false;
    // The output's table matters only for a YUV output; copied, as the
    // scaler copies what it is given into the place it was read from.
    int output[4];
    std::copy(outputTable, outputTable + 4, output);
    // sws_getCoefficients maps every tag it has no table for (reserved,
    // YCgCo, ...) to BT.601, as the ffmpeg command does.
    const int* matrix = ff::sws_getCoefficients(colour.Matrix);
    // Brightness 0, contrast and saturation 1.0 in 16.16 fixed point.
    return ff::sws_setColorspaceDetails(scaler, matrix, colour.FullRange ? 1 : 0, output, 1, 0, 1 << 16, 1 << 16) >= 0;
}

} // namespace framory
