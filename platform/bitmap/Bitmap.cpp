/*
 * Allocates pixel memory for a picture and works out the padded row length. The sized constructor
 * and later resizes both go through setSize, which rejects bad arguments before it changes any
 * member.
 */
#include "platform/bitmap/Bitmap.h"

#include <algorithm>
#include <stdexcept>

namespace framory {

Bitmap::Bitmap(int width, int height, int bitsPerPixel) { setSize(width, height, bitsPerPixel); }

int Bitmap::strideFor(int width, int bitsPerPixel)
{
    const long long bitsPerRow = static_cast<long long>(width) * bitsPerPixel;
    // Rounds up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so (120 + 31) / 32 = 4
    // words, or 16 bytes.
    return static_cast<int>(((bitsPerRow + 31) / 32) * 4);
}

void Bitmap::setSize(int width, int height, int bitsPerPixel)
{
    if (width < 0 || height < 0)
        throw std::invalid_argument("negative bitmap size");
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw std::invalid_argument("unsupported bitmap depth");
    if (width == m_width && height == m_height && bitsPerPixel == m_bits && !m_data.empty())
        return;
    m_width = width;
    m_height = height;
    m_bits = bitsPerPixel;
    m_stride = strideFor(width, bitsPerPixel);
    m_data.assign(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(height), 0);
}

void Bitmap::fillBlack() { std::fill(m_data.begin(), m_data.end(), std::uint8_t{0}); }

} // namespace framory
