// GIF's LZW compression of a frame's palette indices, exact or with
// latitude: with latitude a pixel may come out as another index whose colour
// is about as close to the picture, or as the transparent index where the
// colour on screen is, whenever that lets one code stand for a longer string
// of pixels. Noise that breaks every string of an exact compressor then
// costs far fewer codes.
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace framory {

// The squared RGB distances from the picture, pixel by pixel over the whole
// screen (row by row), of the colour on screen and of the frame's planned
// colour there (for a pixel planned transparent, the one on screen), for a
// caller that has measured them already.
struct ScreenDistances {
    int width = 0;
    std::vector<int> shown, planned;
};

// What each pixel of a frame may show instead of its planned index. A pixel
// may show an index whose colour lies within `slack` (squared RGB distance)
// of the picture's colour there, or no farther than the planned index's
// colour: no pixel ever ends up farther from its picture than that.
class PixelLatitude {
public:
    // `planned`: the frame's indices, placed at (left, top) on the screen;
    // `picture`: the 24-bit picture of the whole screen the frame stands
    // for; `shown`: the indices on the screen before the frame, or nullptr
    // for the first frame (nothing to show through, so no transparency);
    // `colours`: the palette's colours, without the transparent index;
    // `known`: the distances, when measured already (every index on screen
    // is then one of `colours`).
    PixelLatitude(const Bitmap& planned,
                  int left,
                  int top,
                  const Bitmap& picture,
                  const Bitmap* shown,
                  const std::vector<PaletteEntry>& colours,
                  int transparent,
                  int slack,
                  const ScreenDistances* known = nullptr);

    // What one pixel may show, read once for all the indices a string may
    // go on with there.
    class Pixel {
    public:
        // The squared RGB distance from the picture of the colour that
        // `index` shows here, or -1 when it may not stand here.
        int cost(int index) const
        {
            if (index == m_latitude.m_transparent)
                return m_transparentCost;
            const int dr = m_red - m_latitude.m_red[index], dg = m_green - m_latitude.m_green[index],
                      db = m_blue - m_latitude.m_blue[index];
            const int d = dr * dr + dg * dg + db * db;
            return d <= m_limit ? d : -1;
        }

    private:
        friend class PixelLatitude;
        struct Target {
            std::uint8_t red, green, blue;
            int limit;           // the farthest the pixel's colour may lie
            int transparentCost; // the colour on screen, or -1 where it may not stay
        };
        Pixel(const PixelLatitude& latitude, const Target& target)
            : m_latitude(latitude),
              m_red(target.red),
              m_green(target.green),
              m_blue(target.blue),
              m_limit(target.limit),
              m_transparentCost(target.transparentCost)
        {
        }
        const PixelLatitude& m_latitude;
        int m_red, m_green, m_blue, m_limit, m_transparentCost;
    };

    // The frame's pixel `pos` (row by row).
    Pixel pixel(std::size_t pos) const { return Pixel(*this, m_targets[pos]); }
    int cost(std::size_t pos, int index) const { return pixel(pos).cost(index); }

private:
    // Each pixel's record in one place: the compressor reads them in order.
    std::unique_ptr<Pixel::Target[]> m_targets;
    // Indices past the palette's colours lie farther from every colour than
    // any limit, so the distance alone turns them away.
    std::array<int, 256> m_red{}, m_green{}, m_blue{};
    int m_colourCount = 0;
    int m_transparent = -1;
};

// The LZW codes of `indices` (8 bits per pixel, values below 2^codeSize),
// packed as GIF packs them, for a stream whose minimum code size is
// `codeSize` (2 to 8), from the first clear code to the end code, not yet
// cut into sub-blocks. With a latitude, `indices` becomes the pixels the
// codes stand for; without, the compression is exact.
std::vector<std::uint8_t> compressLzw(Bitmap& indices, int codeSize, const PixelLatitude* latitude = nullptr);

} // namespace framory
