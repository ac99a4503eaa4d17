// Palette reduction and dithering: black and white, the 216-colour web
// palette, optimal palettes for one picture or for many pictures sharing one
// palette, and the reduction depth newly made animations start with.
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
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
    // Without dithering, a run of one index goes on while that index is at
    // most runSlack (squared RGB distance) farther from the pixel than the
    // nearest entry; 0 maps every pixel to its nearest entry.
    explicit SharedPaletteQuantizer(int maxColours = 256, bool dither = true, int runSlack = 0);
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

// The palette pictures of one numbered series. Pictures taken one after the
// other from a video need nearly the same colours, and making a palette
// costs several times more than mapping a picture to one: a palette made for
// one picture is kept for the following ones while it still fits them, and
// made anew for the first picture it no longer fits, as after a cut. A
// picture fits when its error on the kept palette (the mean squared RGB
// distance of a sample of its pixels to their nearest entries) stays within
// a margin of the error the palette had on the picture it was made for.
//
// Pictures have places 0, 1, 2, ... in the series, and the palette each one
// gets depends only on the pictures before it: each picture's choice waits
// for the one before it, so the files are the same whichever thread is
// faster. Several threads may reduce pictures at once; only the choice of
// palette is made one picture at a time, the mapping goes on side by side.
class SeriesPalette {
public:
    SeriesPalette();
    ~SeriesPalette();
    SeriesPalette(const SeriesPalette&) = delete;
    SeriesPalette& operator=(const SeriesPalette&) = delete;

    // The picture at 8 bits per pixel with at most maxColours colours (2 to
    // 256), each pixel mapped to its nearest entry or to the entry of the
    // run it is in while that is hardly farther (grain then breaks fewer
    // runs, and the files are far smaller). A picture with no more colours
    // than that keeps them exactly. Waits until every earlier place has
    // chosen its palette or been passed. Throws std::runtime_error when no
    // palette can be made, the place being passed all the same, and
    // std::logic_error for a place that already came.
    Bitmap reduce(const Bitmap& picture, int maxColours, std::uint64_t place);
    // Lets the pictures after `place` choose without it: for a picture that
    // failed, or needed no palette, before it reached reduce() (savePicture
    // passes every place it saves). Does nothing for a place already reduced.
    void pass(std::uint64_t place);

    // Palettes made so far.
    int palettesMade() const;

private:
    struct Kept;
    // The palette for the picture at `place`: the kept one if it still fits,
    // else a new one. Made in the order of the places.
    std::shared_ptr<Kept> choose(const Bitmap& pic, int maxColours, std::uint64_t place);
    void takeTurn(std::uint64_t place);
    void endTurn(std::uint64_t place);
    mutable std::mutex m_mutex;
    std::condition_variable m_turnChanged;
    std::uint64_t m_turn = 0;         // the place whose choice is due
    std::set<std::uint64_t> m_passed; // later places that will not come
    std::shared_ptr<Kept> m_kept;     // read and replaced only by the place whose turn it is
    int m_made = 0;
};

// A picture's place in a series whose palettes it shares; no series: each
// picture gets a palette of its own.
struct SeriesPlace {
    SeriesPalette* series = nullptr;
    std::uint64_t place = 0;
};

// toIndexed(), with an 8-bit palette from the series when there is one.
Bitmap toIndexed(const Bitmap& picture, int depth, const SeriesPlace& series);

} // namespace framory
