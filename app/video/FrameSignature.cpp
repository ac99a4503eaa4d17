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

// Planar 8-bit YUV of limited range, the decoders' usual output: the
// signature is the planes' own averages, with no scaler.
bool AveragesFromPlanes(const AVFrame* f)
{
    switch (f->format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUV444P: break;
    default: return false;
    }
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!d || !f->data[1] || !f->data[2])
        return false;
    const int chromaWidth = -((-f->width) >> d->log2_chroma_w);
    const int chromaHeight = -((-f->height) >> d->log2_chroma_h);
    return f->width >= TFrameSignature::Width && f->height >= TFrameSignature::Height &&
           chromaWidth >= TFrameSignature::Width / 2 && chromaHeight >= TFrameSignature::Height / 2;
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define FRAMORY_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FRAMORY_WIDE_VECTORS
#endif

// Adds a row's samples to the column sums, many at a time.
FRAMORY_WIDE_VECTORS void AddRow(const std::uint8_t* __restrict row, std::uint16_t* __restrict sums, int width)
{
    for (int x = 0; x < width; ++x)
        sums[x] = std::uint16_t(sums[x] + row[x]);
}

// Each of `columns` x `rows` cells of a plane becomes the mean of the samples
// it covers on every rowStep-th row (where the plane's size is no multiple of
// the cells', cells differ by a sample). The rows are summed down the
// columns first, then across each cell; a cell has at most a few dozen rows
// sampled, whose sums a 16-bit column holds.
void AverageCells(const std::uint8_t* plane,
                  std::ptrdiff_t lineSize,
                  int width,
                  int height,
                  int rowStep,
                  int columns,
                  int rows,
                  std::uint8_t* cells,
                  std::vector<std::uint16_t>& columnSums)
{
    columnSums.resize(std::size_t(width));
    for (int cy = 0; cy < rows; ++cy) {
        const int top = int(std::int64_t(cy) * height / rows);
        const int bottom = int(std::int64_t(cy + 1) * height / rows);
        std::fill(columnSums.begin(), columnSums.end(), std::uint16_t{0});
        int sampled = 0;
        for (int y = top; y < bottom; y += rowStep, ++sampled)
            AddRow(plane + y * lineSize, columnSums.data(), width);
        for (int cx = 0; cx < columns; ++cx) {
            const int left = int(std::int64_t(cx) * width / columns);
            const int right = int(std::int64_t(cx + 1) * width / columns);
            std::uint32_t sum = 0;
            for (int x = left; x < right; ++x)
                sum += columnSums[std::size_t(x)];
            const std::uint32_t count = std::uint32_t(right - left) * std::uint32_t(sampled);
            cells[cy * columns + cx] = std::uint8_t((sum + count / 2) / count);
        }
    }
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
    if (AveragesFromPlanes(f)) {
        const int rowStep = RowStep(f);
        const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
        const int chromaWidth = -((-f->width) >> d->log2_chroma_w);
        const int chromaHeight = -((-f->height) >> d->log2_chroma_h);
        constexpr int kChromaColumns = TFrameSignature::Width / 2;
        constexpr int kChromaRows = TFrameSignature::Height / 2;
        AverageCells(f->data[0], f->linesize[0], f->width, f->height, rowStep, TFrameSignature::Width,
                     TFrameSignature::Height, signature.Luma.data(), m_columnSums);
        AverageCells(f->data[1], f->linesize[1], chromaWidth, chromaHeight, rowStep, kChromaColumns, kChromaRows,
                     signature.ChromaU.data(), m_columnSums);
        AverageCells(f->data[2], f->linesize[2], chromaWidth, chromaHeight, rowStep, kChromaColumns, kChromaRows,
                     signature.ChromaV.data(), m_columnSums);
        return true;
    }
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
