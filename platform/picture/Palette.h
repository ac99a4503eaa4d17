// Palette reduction and dithering: black and white, the 216-colour web
// palette, optimal palettes for one picture or for many pictures sharing one
// palette, and the reduction depth newly made animations start with.
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <memory>
#include <vector>

namespace framory {

enum class Dither { Nearest, FloydSteinberg, Stucki };

// The web palette: every combination of the levels 0, 51, 102, 153, 204, 255,
// red varying slowest.
const std::vector<PaletteEntry>& webPalette();

// Black and white at 1 bit per pixel, palette {black, white}. A pixel is white
// when its nearest colour is white, i.e. when the mean of its channels is
// above 127.5; Stucki dithering spreads each pixel's error over the twelve
// neighbours of its kernel (8 4 / 2 4 8 4 2 / 1 2 4 2 1, over 42).
Bitmap reduceToMonochrome(const Bitmap& picture, Dither dither);

// Every pixel mapped to the nearest palette entry (squared distance in RGB),
// optionally with Floyd-Steinberg error diffusion (7 3 5 1, over 16).
// The result has 8 bits per pixel and carries the palette.
Bitmap mapToPalette(const Bitmap& picture, const std::vector<PaletteEntry>& palette, Dither dither);

// An optimal palette of at most maxColours for one picture. A picture that
// already has no more colours than that keeps them exactly; others are
// quantised by libimagequant, dithered when `dither` is set. 8 bits per pixel.
Bitmap quantize(const Bitmap& picture, int maxColours, bool dither = true);

// The picture at 1, 4 or 8 bits per pixel with a palette: black and white by
// nearest colour at 1 bit, an optimal palette of 16 or 256 colours otherwise.
// Palette bitmaps that already fit are only repacked.
Bitmap toIndexed(const Bitmap& picture, int depth);

// One palette for many pictures: add every picture, then remap each one.
// Only the colour histogram is kept, not the pictures.
class SharedPaletteQuantizer {
public:
    explicit SharedPaletteQuantizer(int maxColours = 256, bool dither = true);
    ~SharedPaletteQuantizer();
    SharedPaletteQuantizer(const SharedPaletteQuantizer&) = delete;
    SharedPaletteQuantizer& operator=(const SharedPaletteQuantizer&) = delete;

    void addPicture(const Bitmap& picture);
    // The shared palette; computed on the first call, after which no more
    // pictures may be added. Throws std::runtime_error if quantisation fails.
    const std::vector<PaletteEntry>& palette();
    // The picture mapped to the shared palette, 8 bits per pixel. Once the
    // palette is made, several threads may remap pictures at the same time;
    // each picture's result depends on that picture alone.
    Bitmap remap(const Bitmap& picture);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Colour depth new animations reduce to unless told otherwise (8 at start).
int defaultReductionDepth();
void setDefaultReductionDepth(int bits);

} // namespace framory
