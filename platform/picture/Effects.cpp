/*
 * Resizes pictures, applies colour and neighbourhood effects to them and computes centred fitting
 * rectangles. The in-place effects first bring the picture to 24 bits and then rewrite its colour
 * bytes, either straight from each pixel's own value or, where neighbours count, through a helper
 * that reads from a copy. The resize and the 8-bit grey conversion leave their input alone and
 * return a new bitmap. No state is kept between calls.
 */
#include "platform/picture/Effects.h"

#include "platform/picture/PixelFormat.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace framory::effects {
namespace {

// Replaces the caller's bitmap when its depth differs, so an effect run on an 8-bit picture leaves
// a 24-bit one behind.
void ensure24(Bitmap& picture)
{
    if (picture.bitsPerPixel() != 24)
        picture = toBgr24(picture);
}

std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Applies f(read, x, y, channel) to every channel of every pixel, reading from
// an untouched copy so neighbours see the original picture.
template <typename F>
void neighbourhood(Bitmap& picture, F f)
{
    ensure24(picture);
    const Bitmap source = picture;
    const int w = source.width(), h = source.height();
    // Clamping the coordinates repeats the edge pixels, so effects may ask for positions outside
    // the picture. An empty picture never gets here, because the loops below do not run; the clamp
    // ranges would be invalid for it.
    auto read = [&](int x, int y, int c) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<int>(source.scanLine(y)[x * 3 + c]);
    };
    for (int y = 0; y < h; ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p[x * 3 + c] = clampByte(f(read, x, y, c));
    }
}

} // namespace

Bitmap bilinearResize(const Bitmap& picture, int width, int height)
{
    if (width < 1 || height < 1)
        throw std::invalid_argument("resize target must be at least 1 x 1");
    // Holds the converted copy for as long as src refers to it; a 24-bit input is used directly
    // without copying.
    Bitmap holder;
    const Bitmap& src = picture.bitsPerPixel() == 24 ? picture : (holder = toBgr24(picture));
    Bitmap out(width, height, 24);
    if (src.isEmpty())
        return out;
    // Dividing by the target size keeps the position within the source. From 4 to 2 pixels the
    // step is 3 * 65536 / 2 = 98304, or 1.5, so the samples lie at 0 and 1.5.
    const std::uint32_t xStep = static_cast<std::uint32_t>((static_cast<std::uint64_t>(src.width() - 1) << 16) / width);
    const std::uint32_t yStep =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(src.height() - 1) << 16) / height);
    std::uint32_t fy = 0;
    for (int y = 0; y < height; ++y, fy += yStep) {
        const int sy = static_cast<int>(fy >> 16);
        // The second row is limited to the last one, which matters for a source one pixel high,
        // where sy + 1 would lie outside.
        const int sy1 = std::min(sy + 1, src.height() - 1);
        const std::uint32_t wy = fy & 0xFFFF;
        const std::uint8_t* r0 = src.scanLine(sy);
        const std::uint8_t* r1 = src.scanLine(sy1);
        std::uint8_t* d = out.scanLine(y);
        std::uint32_t fx = 0;
        for (int x = 0; x < width; ++x, fx += xStep, d += 3) {
            const int sx = static_cast<int>(fx >> 16);
            const int sx1 = std::min(sx + 1, src.width() - 1);
            const std::uint32_t wx = fx & 0xFFFF;
            for (int c = 0; c < 3; ++c) {
                // The two weights add up to 0x10000, so the result is at most 255 * 65536 and fits
                // 32 bits. The vertical blend multiplies by 16 more bits and needs 64.
                const std::uint32_t top = r0[sx * 3 + c] * (0x10000 - wx) + r0[sx1 * 3 + c] * wx;
                const std::uint32_t bottom = r1[sx * 3 + c] * (0x10000 - wx) + r1[sx1 * 3 + c] * wx;
                const std::uint64_t v =
                    static_cast<std::uint64_t>(top) * (0x10000 - wy) + static_cast<std::uint64_t>(bottom) * wy;
                // Both weightings together scale by 2^32; the shift removes that and drops the
                // fraction.
                d[c] = static_cast<std::uint8_t>(v >> 32);
            }
        }
    }
    return out;
}

Bitmap toGray8(const Bitmap& picture)
{
    Bitmap holder;
    const Bitmap& src = picture.bitsPerPixel() == 24 ? picture : (holder = toBgr24(picture));
    Bitmap out(src.width(), src.height(), 8);
    out.palette().resize(256);
    for (int i = 0; i < 256; ++i)
        out.palette()[i] = rgbOf(i, i, i);
    for (int y = 0; y < src.height(); ++y) {
        const std::uint8_t* s = src.scanLine(y);
        std::uint8_t* d = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x, s += 3)
            d[x] = static_cast<std::uint8_t>((s[0] + s[1] + s[2]) / 3);
    }
    return out;
}

void grayEqualWeights(Bitmap& picture)
{
    ensure24(picture);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 3)
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
}

void convertToGray(Bitmap& picture)
{
    ensure24(picture);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        // The weights sum to 65536, so white stays 255. Pure red gives (255 * 19595 + 32768) >> 16
        // = 76.
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            // Weights 0.299, 0.587, 0.114 in 16.16, rounded.
            const std::uint32_t v = (p[2] * 19595u + p[1] * 38470u + p[0] * 7471u + 0x8000u) >> 16;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(v);
        }
    }
}

void invert(Bitmap& picture)
{
    ensure24(picture);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        // Stops at the last colour byte: inverting the row padding as well would make it nonzero,
        // and bitmap equality compares those bytes too.
        for (int i = 0; i < picture.width() * 3; ++i)
            p[i] = static_cast<std::uint8_t>(~p[i]);
    }
}

void emboss(Bitmap& picture)
{
    // The six neighbour weights cancel out, so an evenly coloured area becomes 128 in each channel
    // and only differences along the diagonal move away from it.
    neighbourhood(picture, [](auto read, int x, int y, int c) {
        return 128 - read(x - 1, y - 1, c) - read(x, y - 1, c) - read(x - 1, y, c) + read(x + 1, y, c) +
               read(x, y + 1, c) + read(x + 1, y + 1, c);
    });
}

void splitBlur(Bitmap& picture, int amount)
{
    // Returns before the depth conversion, so a zero or negative amount leaves the picture's
    // format unchanged too.
    if (amount <= 0)
        return;
    neighbourhood(picture, [amount](auto read, int x, int y, int c) {
        return (read(x - amount, y - amount, c) + read(x + amount, y - amount, c) + read(x - amount, y + amount, c) +
                read(x + amount, y + amount, c)) /
               4;
    });
}

void sharpen(Bitmap& picture, int amount)
{
    if (amount <= 0)
        return;
    // The weights sum to 1, so flat areas keep their value. With amount 1, a centre of 100 among
    // neighbours of 90 becomes 5 * 100 - 360 = 140.
    neighbourhood(picture, [amount](auto read, int x, int y, int c) {
        return (1 + 4 * amount) * read(x, y, c) -
               amount * (read(x - 1, y, c) + read(x + 1, y, c) + read(x, y - 1, c) + read(x, y + 1, c));
    });
}

void addMonoNoise(Bitmap& picture, int amount, std::uint32_t seed)
{
    if (amount <= 0)
        return;
    ensure24(picture);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> offsetOf(0, amount - 1);
    const int shift = amount / 2;
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            // One draw per pixel, shared by its three channels, keeps the noise colourless. Amount
            // 5 draws 0 to 4 and shifts by 2, giving -2 to 2; amount 4 gives -2 to 1.
            const int offset = offsetOf(random) - shift;
            for (int c = 0; c < 3; ++c)
                p[c] = clampByte(p[c] + offset);
        }
    }
}

void channelLevels(Bitmap& picture, int red, int green, int blue)
{
    ensure24(picture);
    // Ordered as the bytes lie in a pixel, blue first, so the channel index selects the right
    // offset.
    const int offsets[3] = {blue, green, red};
    std::uint8_t table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            table[c][v] = clampByte(v + offsets[c]);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 3)
            for (int c = 0; c < 3; ++c)
                p[c] = table[c][p[c]];
    }
}

void brighten(Bitmap& picture)
{
    ensure24(picture);
    std::uint8_t table[256];
    // The shift divides by 256 rather than 255, so black becomes 255 - (65025 >> 8) = 1, while 128
    // becomes 192 and white stays 255.
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<std::uint8_t>(255 - (((255 - c) * (255 - c)) >> 8));
    for (int y = 0; y < picture.height(); ++y) {
        std::uint8_t* p = picture.scanLine(y);
        for (int i = 0; i < picture.width() * 3; ++i)
            p[i] = table[p[i]];
    }
}

PictureRect fitRect(const PictureRect& source, const PictureRect& target)
{
    // A source or target without area gets the target back unchanged, which also keeps zero out of
    // the divisions below.
    PictureRect r = target;
    if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0)
        return r;
    const double a = static_cast<double>(source.width()) / target.width();
    const double b = static_cast<double>(source.height()) / target.height();
    // std::nearbyint rounds halves to even under the default rounding mode.
    if (a >= b) {
        // The source is relatively wider, so it fills the width and leaves equal margins above and
        // below. For 800 x 450 in 400 x 400, a is 2, the scaled height 225 and the margin 87.5,
        // rounded to 88; the result is 224 high.
        const int m = static_cast<int>(std::nearbyint((target.height() - source.height() / a) / 2));
        r.top = target.top + m;
        r.bottom = target.bottom - m;
    } else {
        const int m = static_cast<int>(std::nearbyint((target.width() - source.width() / b) / 2));
        r.left = target.left + m;
        r.right = target.right - m;
    }
    return r;
}

} // namespace framory::effects
