// A device-independent picture in the layout every part of Framory shares:
// rows top first, each row padded to a multiple of 4 bytes, 24-bit pixels in
// blue-green-red byte order. 1, 4 and 8 bits per pixel carry a palette.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framory {

// Palette entry, stored as the 0x00RRGGBB value of the colour.
using PaletteEntry = std::uint32_t;

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, int bitsPerPixel = 24);

    // Resizes to width × height at the given depth. Pixels are kept only when
    // nothing changes; otherwise the new memory is zero (black).
    void setSize(int width, int height, int bitsPerPixel = 24);
    void setWidth(int width) { setSize(width, m_height, m_bits); }
    void setHeight(int height) { setSize(m_width, height, m_bits); }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitsPerPixel() const { return m_bits; }
    int stride() const { return m_stride; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }

    std::uint8_t* bits() { return m_data.data(); }
    const std::uint8_t* bits() const { return m_data.data(); }
    std::size_t byteSize() const { return m_data.size(); }

    std::uint8_t* scanLine(int y) { return m_data.data() + static_cast<std::size_t>(y) * m_stride; }
    const std::uint8_t* scanLine(int y) const { return m_data.data() + static_cast<std::size_t>(y) * m_stride; }

    // Paints every byte of the picture (padding included) black.
    void fillBlack();

    std::vector<PaletteEntry>& palette() { return m_palette; }
    const std::vector<PaletteEntry>& palette() const { return m_palette; }

    // Bytes of one row of the given width and depth, padded to 4.
    static int strideFor(int width, int bitsPerPixel);

    bool operator==(const Bitmap& other) const = default;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bits = 24;
    int m_stride = 0;
    std::vector<std::uint8_t> m_data;
    std::vector<PaletteEntry> m_palette;
};

} // namespace framory
