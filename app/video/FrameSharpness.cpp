/*
 * Scores how sharp a decoded frame is. The frame is shrunk to a small grey picture, and the score
 * is the variance of that picture's Laplacian: edges spread the values widely, while flat areas
 * and even ramps give zero. The scaler context and grey buffer stay in the meter between calls.
 */
#include "app/video/FrameSharpness.h"

#include "app/video/FFmpegFunctions.h"

#include <algorithm>
#include <cmath>

namespace framory {

double LaplacianVariance(const std::uint8_t* grey, int width, int height, std::ptrdiff_t stride)
{
    // The outermost pixels lack a neighbour, so a picture under 3 pixels either way has nothing to
    // measure.
    if (width < 3 || height < 3)
        return 0;
    std::int64_t sum = 0;
    std::int64_t squares = 0;
    for (int y = 1; y < height - 1; ++y) {
        const std::uint8_t* row = grey + y * stride;
        const std::uint8_t* above = row - stride;
        const std::uint8_t* below = row + stride;
        for (int x = 1; x < width - 1; ++x) {
            // Ranges from -1020 to 1020, so its square fits an int; only the sums need 64 bits.
            const int laplacian = 4 * row[x] - row[x - 1] - row[x + 1] - above[x] - below[x];
            sum += laplacian;
            squares += laplacian * laplacian;
        }
    }
    const double n = double(width - 2) * double(height - 2);
    const double mean = double(sum) / n;
    // Mean of the squares less the square of the mean: values 4 and -4 give 32 / 2 - 0 = 16.
    return double(squares) / n - mean * mean;
}

TSharpnessMeter::~TSharpnessMeter()
{
    if (m_context && ff::sws_freeContext)
        ff::sws_freeContext(m_context);
}

bool TSharpnessMeter::Measure(const AVFrame* f, double& sharpness)
{
    if (!f || !f->data[0] || f->width < 1 || f->height < 1 || !ff::sws_getCachedContext)
        return false;
    // The 1.0 keeps small frames from being enlarged.
    const double scale = std::min({1.0, double(MaxSide) / f->width, double(MaxSide) / f->height});
    // A very narrow frame could round to 0, hence the floor of 1.
    const int width = std::max(1, int(std::lround(f->width * scale)));
    const int height = std::max(1, int(std::lround(f->height * scale)));
    // Area averaging, as a box filter: every pixel of the frame counts once,
    // and grain averages out where edges stay.
    m_context = ff::sws_getCachedContext(m_context, f->width, f->height, static_cast<AVPixelFormat>(f->format), width,
                                         height, AV_PIX_FMT_GRAY8, SWS_AREA, nullptr, nullptr, nullptr);
    if (!m_context)
        return false;
    // The scaler writes whole vectors: rows of a multiple of 64 bytes and
    // room after the last.
    const int stride = (width + 63) / 64 * 64;
    m_grey.resize(std::size_t(stride) * height + 256);
    std::uint8_t* planes[4] = {m_grey.data(), nullptr, nullptr, nullptr};
    const int lines[4] = {stride, 0, 0, 0};
    if (ff::sws_scale(m_context, f->data, f->linesize, 0, f->height, planes, lines) != height)
        return false;
    sharpness = LaplacianVariance(m_grey.data(), width, height, stride);
    return true;
}

} // namespace framory
