/*
 * Reads one pixel of a bitmap as a colour, and builds the 24-bit conversion on that reader.
 * True-colour pixels lie in memory as blue, green, red. The conversion copies 32-bit rows directly
 * and sends palette rows through colourAt pixel by pixel.
 */
#include "platform/picture/PixelFormat.h"

#include <stdexcept>

namespace framory {

PaletteEntry colourAt(const Bitmap& b, int x, int y)
{
    if (b.bitsPerPixel() >= 24) {
        const std::uint8_t* p = b.scanLine(y) + x * (b.bitsPerPixel() / 8);
        return rgbOf(p[2], p[1], p[0]);
    }
    const int index = paletteIndexAt(b, x, y);
    const auto& pal = b.palette();
    if (index < static_cast<int>(pal.size()))
        return pal[index];
    // A palette bitmap without a palette reads as grey levels.
    const int levels = (1 << b.bitsPerPixel()) - 1;
    // An index past the end of a short palette also gets here. At 4 bits there are 15 steps, so
    // index 5 reads as 5 * 255 / 15 = 85.
    const auto v = static_cast<std::uint8_t>(index * 255 / levels);
    return rgbOf(v, v, v);
}

Bitmap toBgr24(const Bitmap& source)
{
    if (source.bitsPerPixel() == 24)
        return source;
    Bitmap out(source.width(), source.height(), 24);
    for (int y = 0; y < source.height(); ++y) {
        std::uint8_t* d = out.scanLine(y);
        if (source.bitsPerPixel() == 32) {
            const std::uint8_t* s = source.scanLine(y);
            for (int x = 0; x < source.width(); ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
            continue;
        }
        for (int x = 0; x < source.width(); ++x, d += 3) {
            const PaletteEntry c = colourAt(source, x, y);
            d[0] = blueOf(c);
            d[1] = greenOf(c);
            d[2] = redOf(c);
        }
    }
    return out;
}

} // namespace framory
