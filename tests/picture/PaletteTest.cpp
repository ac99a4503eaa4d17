#include "PictureTestSupport.h"

#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"

#include <set>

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
// of one entry up to the full 256.
TEST(PicturePalettes, NearestEntryIsTheFirstOfTheClosest)
{
    std::uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (const int size : {1, 2, 17, 255, 256}) {
        std::vector<PaletteEntry> palette;
        for (int i = 0; i < size; ++i)
            palette.push_back(i % 5 == 4 ? palette[i / 2] : (next() & 0xFFFFFF)); // some twice
        Bitmap pic(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    pic.scanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(next());
        pic.scanLine(0)[0] = pic.scanLine(0)[1] = pic.scanLine(0)[2] = 255; // white and black corners
        pic.scanLine(63)[63 * 3] = pic.scanLine(63)[63 * 3 + 1] = pic.scanLine(63)[63 * 3 + 2] = 0;
        const Bitmap mapped = mapToPalette(pic, palette, Dither::Nearest);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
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

TEST(PicturePalettes, DefaultReductionDepthIsGlobalState)
{
    EXPECT_EQ(defaultReductionDepth(), 8);
    setDefaultReductionDepth(1);
    EXPECT_EQ(defaultReductionDepth(), 1);
    setDefaultReductionDepth(8);
}
