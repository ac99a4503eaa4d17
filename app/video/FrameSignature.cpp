#include "app/video/FrameSignature.h"

#include "app/video/FFmpegFunctions.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>

namespace framory {

namespace {

long AbsoluteDifferenceSum(const std::uint8_t* a, const std::uint8_t* b, int n)
{
    long sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum;
}

// The largest power of two that leaves at least eight rows of the frame
// for each row of the signature; 1 for pictures whose planes are no rows of
// pixels (a palette, hardware frames).
int RowStep(const AVFrame* f)
{
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return 1;
    int step = 1;
    while (f->height / (step * 2) >= TFrameSignature::Height * 8)
        step *= 2;
    return step;
}

} // namespace

double FrameDifference(const TFrameSignature& a, const TFrameSignature& b)
{
    const int luma = int(a.Luma.size());
    const int chroma = int(a.ChromaU.size());
    const double y = double(AbsoluteDifferenceSum(a.Luma.data(), b.Luma.data(), luma)) / luma;
    const double u = double(AbsoluteDifferenceSum(a.ChromaU.data(), b.ChromaU.data(), chroma)) / chroma;
    const double v = double(AbsoluteDifferenceSum(a.ChromaV.data(), b.ChromaV.data(), chroma)) / chroma;
    return y + (u + v) / 4.0;
}

double MostChangedBlock(const TFrameSignature& a, const TFrameSignature& b)
{
    constexpr int kBlockWidth = 8;
    constexpr int kBlockHeight = 6;
    double most = 0;
    for (int by = 0; by < TFrameSignature::Height; by += kBlockHeight) {
        for (int bx = 0; bx < TFrameSignature::Width; bx += kBlockWidth) {
            long sum = 0;
            for (int y = by; y < by + kBlockHeight; ++y) {
                const int row = y * TFrameSignature::Width + bx;
                sum += AbsoluteDifferenceSum(a.Luma.data() + row, b.Luma.data() + row, kBlockWidth);
            }
            most = std::max(most, double(sum) / (kBlockWidth * kBlockHeight));
        }
    }
    return most;
}

TSignatureMaker::~TSignatureMaker()
{
    if (m_context && ff::sws_freeContext)
        ff::sws_freeContext(m_context);
}

bool TSignatureMaker::Make(const AVFrame* f, TFrameSignature& signature)
{
    if (!f || !f->data[0] || f->width < 1 || f->height < 1 || !ff::sws_getCachedContext)
        return false;
    // Every row-th row is enough for a copy this small (each of its values
    // still averages hundreds of pixels), and a large frame costs no more
    // than a frame of about 300 rows: the scaler is given the frame with its
    // rows that many times further apart.
    const int rowStep = RowStep(f);
    const int height = f->height / rowStep;
    const std::uint8_t* rows[4] = {f->data[0], f->data[1], f->data[2], f->data[3]};
    int lineSizes[4] = {};
    for (int i = 0; i < 4; ++i)
        lineSizes[i] = f->linesize[i] * rowStep;
    // Area averaging: every source pixel counts once, as a box filter would.
    m_context = ff::sws_getCachedContext(m_context, f->width, height, static_cast<AVPixelFormat>(f->format),
                                         TFrameSignature::Width, TFrameSignature::Height, AV_PIX_FMT_YUV420P, SWS_AREA,
                                         nullptr, nullptr, nullptr);
    if (!m_context)
        return false;
    // The scaler writes whole vectors: its planes get rows of 64 bytes and
    // room after the last, and the signature takes the values from there.
    constexpr int kStride = 64;
    constexpr int kChromaRows = TFrameSignature::Height / 2;
    constexpr std::size_t kLumaSize = std::size_t(kStride) * TFrameSignature::Height;
    constexpr std::size_t kChromaSize = std::size_t(kStride) * kChromaRows;
    m_pixels.resize(kLumaSize + 2 * kChromaSize + 256);
    std::uint8_t* planes[4] = {m_pixels.data(), m_pixels.data() + kLumaSize, m_pixels.data() + kLumaSize + kChromaSize,
                               nullptr};
    const int lines[4] = {kStride, kStride, kStride, 0};
    if (ff::sws_scale(m_context, rows, lineSizes, 0, height, planes, lines) != TFrameSignature::Height)
        return false;
    std::copy_n(planes[0], signature.Luma.size(), signature.Luma.begin());
    constexpr int kChromaWidth = TFrameSignature::Width / 2;
    for (int y = 0; y < kChromaRows; ++y) {
        std::copy_n(planes[1] + y * kStride, kChromaWidth, signature.ChromaU.begin() + y * kChromaWidth);
        std::copy_n(planes[2] + y * kStride, kChromaWidth, signature.ChromaV.begin() + y * kChromaWidth);
    }
    return true;
}

} // namespace framory
