#include "app/video/FrameScaler.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FrameColour.h"
#include "app/video/ToneMapping.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace framory {

namespace {

// Pictures with chroma planes: the scaler resizes luma and chroma at their
// own sizes and converts to 24 bits once, at the output size.
bool HasDirectRoute(int format)
{
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    if (!d || d->nb_components < 3)
        return false;
    constexpr std::uint64_t kOther = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                                     AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_FLOAT;
    return (d->flags & kOther) == 0;
}

// The scaler writes its planes in whole vectors: rows a multiple of 64
// bytes, with room after the last.
constexpr int kSlackBytes = 256;
int PlaneStride(int width) { return (width + 63) / 64 * 64; }

} // namespace

TFrameScaler::~TFrameScaler()
{
    if (m_context && ff::sws_freeContext)
        ff::sws_freeContext(m_context);
}

bool TFrameScaler::ScaleInto(const TAVProbe& probe,
                             int width,
                             int height,
                             int flags,
                             const double* param,
                             Bitmap& target)
{
    const AVFrame* f = probe.DecodedFrame();
    if (!f || !f->data[0] || f->width < 1 || f->height < 1 || width < 1 || height < 1)
        return false;
    // HDR frames are tone-mapped at full size first.
    if (!ff::av_pix_fmt_desc_get || !HasDirectRoute(f->format) || TToneMapper::IsHdr(f))
        return false;
    // The scaler makes the stored picture; the turn comes after, on the
    // small one.
    const TDisplayOrientation& turn = probe.Orientation();
    const int storedWidth = turn.Transpose ? height : width;
    const int storedHeight = turn.Transpose ? width : height;
    // Planar RGB out: the scaler's planar writer is twice as fast as its
    // packed 24-bit one at full chroma resolution, and gives the same values.
    m_context = ff::sws_getCachedContext(m_context, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                         storedWidth, storedHeight, AV_PIX_FMT_GBRP, flags, nullptr, nullptr, param);
    if (!m_context)
        return false;
    // The frame's own matrix and range, as the full-size pictures have them.
    if (!ApplyFrameColour(m_context, FrameColourOf(f)))
        return false;
    const int planeStride = PlaneStride(storedWidth);
    const std::size_t plane = static_cast<std::size_t>(planeStride) * storedHeight;
    const int packedStride = storedWidth * 3;
    const std::size_t size = plane * 3 + kSlackBytes + static_cast<std::size_t>(packedStride) * storedHeight;
    if (m_pixels.size() < size)
        m_pixels.resize(size);
    // Planes in G, B, R order, as the planar RGB format lays them out.
    std::uint8_t* planes[4] = {m_pixels.data(), m_pixels.data() + plane, m_pixels.data() + 2 * plane, nullptr};
    const int lines[4] = {planeStride, planeStride, planeStride, 0};
    if (ff::sws_scale(m_context, f->data, f->linesize, 0, f->height, planes, lines) != storedHeight)
        return false;
    std::uint8_t* packed = m_pixels.data() + plane * 3 + kSlackBytes;
    for (int y = 0; y < storedHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * planeStride;
        const std::uint8_t* g = planes[0] + row;
        const std::uint8_t* b = planes[1] + row;
        const std::uint8_t* r = planes[2] + row;
        std::uint8_t* p = packed + static_cast<std::size_t>(y) * packedStride;
        for (int x = 0; x < storedWidth; ++x, p += 3) {
            p[0] = b[x];
            p[1] = g[x];
            p[2] = r[x];
        }
    }
    WriteOriented(packed, packedStride, storedWidth, storedHeight, turn, target);
    return true;
}

} // namespace framory
