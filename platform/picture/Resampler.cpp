/*
 * Scales a picture by splitting it into green, blue and red planes, running libswscale over them,
 * and interleaving the scaled planes into a new 24-bit bitmap. scalerFilterOf supplies the flags
 * and parameters that resample hands to the scaler. The scaler context and plane buffers belong to
 * the calling thread, so simultaneous calls on different threads do not disturb each other.
 */
#include "platform/picture/Resampler.h"

#include "platform/picture/PixelFormat.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <stdexcept>
#include <vector>

namespace framory {

ScalerFilter scalerFilterOf(ResampleFilter filter)
{
    ScalerFilter s;
    s.flags = SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
    // Lanczos replaces only the first parameter, its lobe count, and nearest-pixel scaling leaves
    // both at the library's default.
    s.param[0] = s.param[1] = SWS_PARAM_DEFAULT;
    switch (filter) {
    case ResampleFilter::BSpline:
        s.flags |= SWS_BICUBIC;
        s.param[0] = 1.0; // B
        s.param[1] = 0.0; // C
        break;
    case ResampleFilter::Lanczos3:
        s.flags |= SWS_LANCZOS;
        s.param[0] = 3.0;
        break;
    case ResampleFilter::None: s.flags |= SWS_POINT; break;
    }
    return s;
}

Bitmap resample(const Bitmap& picture, int width, int height, ResampleFilter filter)
{
    if (width < 1 || height < 1)
        throw std::invalid_argument("resample size must be at least 1 x 1");
    if (picture.isEmpty())
        throw std::invalid_argument("nothing to resample");
    // A 24-bit picture is read in place without a copy. Otherwise src refers to converted, which
    // must live until the planes are filled.
    const Bitmap converted = picture.bitsPerPixel() == 24 ? Bitmap{} : toBgr24(picture);
    const Bitmap& src = picture.bitsPerPixel() == 24 ? picture : converted;

    const ScalerFilter scaler = scalerFilterOf(filter);
    const int flags = scaler.flags;
    const double* param = scaler.param;
    // A run resamples every picture with the same sizes and filter: the
    // scaler (whose filter tables take a while to build) and the plane
    // buffers are kept per thread and reused while they fit.
    struct Cache {
        SwsContext* ctx = nullptr;
        std::vector<std::uint8_t> in, out;
        ~Cache() { sws_freeContext(ctx); }
    };
    thread_local Cache cache;
    // The library returns the same context when all settings match; otherwise it frees the old one
    // and builds another. The result must go back into the cache, because the old pointer may no
    // longer be valid.
    cache.ctx = sws_getCachedContext(cache.ctx, src.width(), src.height(), AV_PIX_FMT_GBRP, width, height,
                                     AV_PIX_FMT_GBRP, flags, nullptr, nullptr, param);
    SwsContext* ctx = cache.ctx;
    if (!ctx)
        throw std::runtime_error("the scaler cannot resample to this size");

    // Planes in G, B, R order, as the planar RGB format lays them out; the
    // columns past the width are zero, as in a fresh buffer.
    const int srcStride = (src.width() + 31) & ~31;
    // Strides round up to a multiple of 32, so a width of 100 gives 128.
    const int dstStride = (width + 31) & ~31;
    const std::size_t inPlane = static_cast<std::size_t>(srcStride) * src.height();
    const std::size_t outPlane = static_cast<std::size_t>(dstStride) * height;
    std::vector<std::uint8_t>& in = cache.in;
    std::vector<std::uint8_t>& out = cache.out;
    // The buffers only grow and may be larger than this picture needs. Plane positions therefore
    // come from inPlane and outPlane, not from the vectors' sizes.
    if (in.size() < inPlane * 3)
        in.resize(inPlane * 3);
    if (out.size() < outPlane * 3 + 64)
        out.resize(outPlane * 3 + 64);
    const std::size_t pad = static_cast<std::size_t>(srcStride - src.width());
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* p = src.scanLine(y);
        std::uint8_t* g = in.data() + static_cast<std::size_t>(y) * srcStride;
        std::uint8_t* b = g + inPlane;
        std::uint8_t* r = b + inPlane;
        for (int x = 0; x < src.width(); ++x, p += 3) {
            b[x] = p[0];
            g[x] = p[1];
            r[x] = p[2];
        }
        // A reused buffer still holds an earlier picture's bytes here; a width of 100 leaves 28
        // columns to clear in each plane.
        if (pad) {
            std::memset(g + src.width(), 0, pad);
            std::memset(b + src.width(), 0, pad);
            std::memset(r + src.width(), 0, pad);
        }
    }
    const std::uint8_t* srcPlanes[4] = {in.data(), in.data() + inPlane, in.data() + 2 * inPlane, nullptr};
    std::uint8_t* dstPlanes[4] = {out.data(), out.data() + outPlane, out.data() + 2 * outPlane, nullptr};
    const int srcStrides[4] = {srcStride, srcStride, srcStride, 0};
    const int dstStrides[4] = {dstStride, dstStride, dstStride, 0};
    const int rows = sws_scale(ctx, srcPlanes, srcStrides, 0, src.height(), dstPlanes, dstStrides);
    // The whole source goes in as one slice, so anything but the full output height means the
    // scaling did not complete.
    if (rows != height)
        throw std::runtime_error("the scaler failed");

    Bitmap result(width, height, 24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = result.scanLine(y);
        const std::uint8_t* g = dstPlanes[0] + static_cast<std::size_t>(y) * dstStride;
        const std::uint8_t* b = dstPlanes[1] + static_cast<std::size_t>(y) * dstStride;
        const std::uint8_t* r = dstPlanes[2] + static_cast<std::size_t>(y) * dstStride;
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = b[x];
            p[1] = g[x];
            p[2] = r[x];
        }
    }
    return result;
}

} // namespace framory
