// Reading and writing pixels of palette bitmaps, and turning any bitmap into
// 24-bit colour. Packed depths keep the leftmost pixel in the high bits of a
// byte (1 bit: bit 7 first; 4 bits: high nibble first), as device-independent
// bitmaps do.
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <cstdint>

namespace framory {

inline int paletteIndexAt(const Bitmap& b, int x, int y)
{
    const std::uint8_t* row = b.scanLine(y);
    switch (b.bitsPerPixel()) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default: return row[x];
    }
}

inline void setPaletteIndex(Bitmap& b, int x, int y, int index)
{
    std::uint8_t* row = b.scanLine(y);
    switch (b.bitsPerPixel()) {
    case 1: {
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = index ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        break;
    }
    case 4: {
        std::uint8_t& cell = row[x >> 1];
        cell = (x & 1) ? static_cast<std::uint8_t>((cell & 0xF0) | (index & 0x0F))
                       : static_cast<std::uint8_t>((cell & 0x0F) | ((index & 0x0F) << 4));
        break;
    }
    default: row[x] = static_cast<std::uint8_t>(index);
    }
}

inline PaletteEntry rgbOf(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return (PaletteEntry{r} << 16) | (PaletteEntry{g} << 8) | b;
}
inline std::uint8_t redOf(PaletteEntry c) { return static_cast<std::uint8_t>(c >> 16); }
inline std::uint8_t greenOf(PaletteEntry c) { return static_cast<std::uint8_t>(c >> 8); }
inline std::uint8_t blueOf(PaletteEntry c) { return static_cast<std::uint8_t>(c); }

// Colour of pixel (x, y) as 0x00RRGGBB, whatever the depth.
PaletteEntry colourAt(const Bitmap& b, int x, int y);

// The same picture at 24 bits per pixel (palette entries expanded; 32-bit
// pixels lose their fourth byte). A 24-bit bitmap comes back as a copy.
Bitmap toBgr24(const Bitmap& source);

} // namespace framory
