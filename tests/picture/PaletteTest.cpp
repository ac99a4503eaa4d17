#include "PictureTestSupport.h"

#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"

#include <set>
#include <thread>
#include <utility>

using namespace framory;
using namespace picture_test;

namespace {

Bitmap greyRamp(int w, int h)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::fill_n(b.scanLine(y) + x * 3, 3, static_cast<std::uint8_t>(x * 255 / (w - 1)));
    return b;
}

double meanLevel(const Bitmap& b, int x0, int x1)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = x0; x < x1; ++x, ++n)
            sum += (redOf(colourAt(b, x, y)) + greenOf(colourAt(b, x, y)) + blueOf(colourAt(b, x, y))) / 3.0;
    return sum / n;
}

} // namespace

TEST(PicturePalettes, WebPaletteAndNearestMapping)
{
    const auto& web = webPalette();
    ASSERT_EQ(web.size(), 216u);
    EXPECT_EQ(std::set<PaletteEntry>(web.begin(), web.end()).size(), 216u);
    for (const PaletteEntry c : web)
        for (const int v : {redOf(c), greenOf(c), blueOf(c)})
            ASSERT_EQ(v % 51, 0);

    Bitmap pic(3, 1);
    const std::uint8_t colours[3][3] = {{25, 26, 255}, {100, 130, 180}, {0, 0, 0}}; // blue, green, red
    for (int x = 0; x < 3; ++x)
        std::copy_n(colours[x], 3, pic.scanLine(0) + x * 3);
    const Bitmap mapped = mapToPalette(pic, web, Dither::Nearest);
    EXPECT_EQ(mapped.bitsPerPixel(), 8);
    EXPECT_EQ(colourAt(mapped, 0, 0), rgbOf(255, 51, 0));
    EXPECT_EQ(colourAt(mapped, 1, 0), rgbOf(204, 153, 102));
    EXPECT_EQ(colourAt(mapped, 2, 0), 0u);

    // A general palette is searched by distance, not by the cube rule.
    const std::vector<PaletteEntry> small = {0x000000, 0xFF0000, 0x808080};
    EXPECT_EQ(colourAt(mapToPalette(pic, small, Dither::Nearest), 1, 0), 0x808080u);
}

// Every colour goes to the entry at the least squared distance, the first of
// equally near ones (a palette may hold the same colour twice), for palettes
// of one entry up to the full 256; small pictures remember answers by
// colour, large ones in blocks over the colour cube. The pictures hold
// colours from all over the cube and every colour of a part of it; the lower
// half repeats the upper, so answers are found again as well as searched.
TEST(PicturePalettes, NearestEntryIsTheFirstOfTheClosest)
{
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    const struct {
        int size, side;
    } rows[] = {{1, 64}, {2, 64}, {17, 64}, {255, 64}, {256, 64}, {17, 460}, {256, 460}};
    for (const auto [size, side] : rows) {
        std::vector<PaletteEntry> palette;
        for (int i = 0; i < size; ++i)
            palette.push_back(i % 5 == 4 ? palette[i / 2] : (next() & 0xFFFFFF)); // some twice
        Bitmap pic(side, side);
        for (int y = 0; y < side / 4; ++y)
            for (int x = 0; x < side; ++x)
                for (int c = 0; c < 3; ++c)
                    pic.scanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(next());
        for (int y = side / 4; y < side / 2; ++y) // every colour of a part of the cube, close ones side by side
            for (int x = 0; x < side; ++x) {
                const int i = (y - side / 4) * side + x;
                std::uint8_t* p = pic.scanLine(y) + x * 3;
                p[0] = static_cast<std::uint8_t>(180 + i / 4096 % 64),
                p[1] = static_cast<std::uint8_t>(30 + i / 64 % 64), p[2] = static_cast<std::uint8_t>(100 + i % 64);
            }
        for (int y = side / 2; y < side; ++y) // the same colours again, now known
            std::copy_n(pic.scanLine(y - side / 2), side * 3, pic.scanLine(y));
        const int last = side - 1;
        pic.scanLine(0)[0] = pic.scanLine(0)[1] = pic.scanLine(0)[2] = 255; // white and black corners
        pic.scanLine(last)[last * 3] = pic.scanLine(last)[last * 3 + 1] = pic.scanLine(last)[last * 3 + 2] = 0;
        const Bitmap mapped = mapToPalette(pic, palette, Dither::Nearest);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const PaletteEntry c = colourAt(pic, x, y);
                int want = 0;
                long nearest = -1;
                for (int i = 0; i < size; ++i) {
                    const long dr = redOf(c) - redOf(palette[i]), dg = greenOf(c) - greenOf(palette[i]),
                               db = blueOf(c) - blueOf(palette[i]);
                    const long d = dr * dr + dg * dg + db * db;
                    if (nearest < 0 || d < nearest)
                        nearest = d, want = i;
                }
                ASSERT_EQ(mapped.scanLine(y)[x], want) << size << " entries, pixel " << x << "," << y;
            }
    }
}

TEST(PicturePalettes, DitheringKeepsTheAverageLevel)
{
    // Flat mid grey: nearest colour snaps every pixel to one entry, error
    // diffusion mixes entries so the average stays close to the original.
    Bitmap grey(64, 32);
    std::fill_n(grey.bits(), grey.byteSize(), 128);
    const Bitmap nearest = mapToPalette(grey, webPalette(), Dither::Nearest);
    const Bitmap fs = mapToPalette(grey, webPalette(), Dither::FloydSteinberg);
    EXPECT_NEAR(meanLevel(nearest, 0, 64), 153, 0.01);
    EXPECT_NEAR(meanLevel(fs, 0, 64), 128, 2);

    const Bitmap ramp = greyRamp(256, 24);
    const Bitmap bw = reduceToMonochrome(ramp, Dither::Nearest);
    const Bitmap stucki = reduceToMonochrome(ramp, Dither::Stucki);
    for (const Bitmap* b : {&bw, &stucki}) {
        ASSERT_EQ(b->bitsPerPixel(), 1);
        ASSERT_EQ(b->palette(), (std::vector<PaletteEntry>{0x000000, 0xFFFFFF}));
    }
    // Nearest colour is a hard threshold at the middle.
    EXPECT_EQ(meanLevel(bw, 0, 128), 0);
    EXPECT_EQ(meanLevel(bw, 128, 256), 255);
    // Stucki reproduces the ramp's local brightness.
    for (int x0 = 16; x0 < 240; x0 += 32)
        EXPECT_NEAR(meanLevel(stucki, x0, x0 + 32), meanLevel(ramp, x0, x0 + 32), 14) << x0;
}

TEST(PicturePalettes, OptimalPalettesForOneAndForManyPictures)
{
    // Few colours are kept exactly.
    const Bitmap bands = bandPicture();
    const Bitmap exact = quantize(bands, 256);
    EXPECT_EQ(exact.palette().size(), 8u);
    EXPECT_EQ(packedRgb(toBgr24(exact)), packedRgb(bands));
    const Bitmap sixteen = toIndexed(bands, 4);
    EXPECT_EQ(sixteen.bitsPerPixel(), 4);
    EXPECT_EQ(packedRgb(toBgr24(sixteen)), packedRgb(bands));

    // Many colours: at most 256 entries, close to the original.
    const Bitmap smooth = gradientPicture(200, 150);
    const Bitmap reduced = quantize(smooth, 256);
    EXPECT_LE(reduced.palette().size(), 256u);
    EXPECT_GT(psnr(packedRgb(toBgr24(reduced)), packedRgb(smooth)), 30.0);
    EXPECT_LE(quantize(smooth, 16).palette().size(), 16u);

    // Two pictures with different colours share one palette that serves both.
    Bitmap red = gradientPicture(100, 80);
    Bitmap blue = gradientPicture(100, 80, 5);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            red.scanLine(y)[x * 3] = 0;      // no blue in the first
            blue.scanLine(y)[x * 3 + 2] = 0; // no red in the second
        }
    SharedPaletteQuantizer shared(256);
    shared.addPicture(red);
    shared.addPicture(blue);
    const auto palette = shared.palette();
    EXPECT_LE(palette.size(), 256u);
    EXPECT_THROW(shared.addPicture(red), std::logic_error);
    const Bitmap a = shared.remap(red), b = shared.remap(blue);
    EXPECT_EQ(a.palette(), palette);
    EXPECT_EQ(b.palette(), palette);
    EXPECT_GT(psnr(packedRgb(toBgr24(a)), packedRgb(red)), 28.0);
    EXPECT_GT(psnr(packedRgb(toBgr24(b)), packedRgb(blue)), 28.0);
}

namespace {

// A video-like picture: a gradient scene with grain. `scene` 1 lays the
// colours out in another part of the colour cube, as after a cut.
Bitmap grainyScene(int scene, int phase, std::uint32_t seed)
{
    Bitmap b = gradientPicture(160, 96, phase);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            std::uint8_t* p = b.scanLine(y) + x * 3;
            if (scene == 1)
                p[0] = static_cast<std::uint8_t>(255 - std::exchange(p[2], static_cast<std::uint8_t>(p[0] / 2)));
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                p[c] = static_cast<std::uint8_t>(std::clamp(p[c] + static_cast<int>(seed >> 29) - 4, 0, 255));
            }
        }
    return b;
}

double reducedPsnr(const Bitmap& reduced, const Bitmap& source)
{
    return psnr(packedRgb(toBgr24(reduced)), packedRgb(source));
}

} // namespace

// A series keeps its palette while the pictures stay alike (grain and motion
// change nothing), makes a new one at a cut, and a picture of few colours
// keeps its own colours without disturbing the series' palette. Every picture
// stays close to the best palette of its own.
TEST(PicturePalettes, SeriesKeepsItsPaletteUntilACut)
{
    enum Expect { NewPalette, Kept, Exact };
    const struct {
        Bitmap picture;
        Expect expect;
    } rows[] = {
        {grainyScene(0, 0, 1), NewPalette}, {grainyScene(0, 1, 2), Kept}, {grainyScene(0, 2, 3), Kept},
        {bandPicture(160, 96), Exact},      {grainyScene(0, 1, 4), Kept}, {grainyScene(1, 0, 5), NewPalette},
        {grainyScene(1, 1, 6), Kept},
    };
    SeriesPalette series;
    std::vector<PaletteEntry> last;
    int made = 0;
    for (std::uint64_t place = 0; place < std::size(rows); ++place) {
        const auto& row = rows[place];
        const Bitmap reduced = series.reduce(row.picture, 256, place);
        ASSERT_EQ(reduced.bitsPerPixel(), 8);
        EXPECT_LE(reduced.palette().size(), 256u);
        if (row.expect == Exact) {
            EXPECT_EQ(packedRgb(toBgr24(reduced)), packedRgb(row.picture)) << "place " << place;
            EXPECT_EQ(series.palettesMade(), made) << "place " << place;
            continue;
        }
        made += row.expect == NewPalette;
        EXPECT_EQ(series.palettesMade(), made) << "place " << place;
        EXPECT_EQ(reduced.palette() == last, row.expect == Kept) << "place " << place;
        last = reduced.palette();
        const double own = reducedPsnr(quantize(row.picture, 256, false), row.picture);
        EXPECT_GT(reducedPsnr(reduced, row.picture), own - 2.0) << "place " << place;
    }
}

// Each place chooses after the one before it, whichever thread asks first,
// so the pictures come out as a series reduced in order gives them; a passed
// place holds nothing up, and a place is reduced once.
TEST(PicturePalettes, SeriesChoosesInPlaceOrderWhicheverThreadAsksFirst)
{
    const std::vector<Bitmap> pictures = {grainyScene(0, 0, 1), grainyScene(0, 2, 2), grainyScene(1, 0, 3),
                                          grainyScene(1, 1, 4), grainyScene(0, 3, 5), grainyScene(0, 4, 6)};
    constexpr std::uint64_t kPassed = 2; // as a picture that failed before its palette
    SeriesPalette inOrder;
    std::vector<Bitmap> expected(pictures.size());
    for (std::uint64_t i = 0; i < pictures.size(); ++i) {
        if (i == kPassed)
            inOrder.pass(i);
        else
            expected[i] = inOrder.reduce(pictures[i], 256, i);
    }

    SeriesPalette threaded;
    std::vector<Bitmap> got(pictures.size());
    {
        std::vector<std::jthread> threads;
        for (std::uint64_t i = pictures.size(); i-- > 0;)
            threads.emplace_back([&, i] {
                if (i == kPassed)
                    threaded.pass(i);
                else
                    got[i] = threaded.reduce(pictures[i], 256, i);
            });
    }
    for (std::uint64_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(got[i].palette(), expected[i].palette()) << "place " << i;
        EXPECT_EQ(packedRgb(toBgr24(got[i])), packedRgb(toBgr24(expected[i]))) << "place " << i;
    }
    EXPECT_EQ(threaded.palettesMade(), inOrder.palettesMade());
    EXPECT_THROW(threaded.reduce(pictures[0], 256, 0), std::logic_error);
}
