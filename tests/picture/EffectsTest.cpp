/*
 * Checks the picture effects on tiny synthetic bitmaps whose results can be worked out by hand,
 * comparing exact bytes. Cases build a uniform picture with flat, poke single bytes to make one
 * pixel differ, run an effect in place or take the bitmap it returns, then read channels back
 * through px. The last case drives the same kind of operation through PictureComponent, where
 * bitmap and alpha mask carry over from call to call, so its statements depend on their order.
 */
#include "PictureTestSupport.h"

#include "platform/picture/Effects.h"
#include "platform/picture/PictureComponent.h"

#include <set>

using namespace framory;
using namespace picture_test;

namespace {

// Takes red, green, blue but stores blue first, the byte order that every channel index below
// relies on.
Bitmap flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    Bitmap pic(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = pic.scanLine(y) + x * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return pic;
}

// Points at the blue byte of a pixel; +1 is green and +2 red. The factor 3 holds for 24-bit
// bitmaps only, so 8-bit results are read through scanLine instead. The pointer reaches into b and
// must not outlive it.
const std::uint8_t* px(const Bitmap& b, int x, int y) { return b.scanLine(y) + x * 3; }

} // namespace

TEST(PictureEffects, FitRectCentresTheLargestProportionalRectangle)
{
    struct Case {
        int sw, sh;
        PictureRect want;
    };
    const PictureRect area{0, 0, 478, 318};
    for (const Case c :
         {Case{640, 480, {27, 0, 451, 318}}, Case{1280, 720, {0, 25, 478, 293}}, Case{478, 318, {0, 0, 478, 318}}}) {
        const PictureRect r = effects::fitRect({0, 0, c.sw, c.sh}, area);
        EXPECT_EQ(r, c.want) << c.sw << "x" << c.sh;
    }
    // Height is the limit here: 318 * 640 / 480 = 424, leaving margins of (478 - 424) / 2 = 27.
    EXPECT_EQ(effects::fitRect({0, 0, 640, 480}, area).width(), 424);
    // Width is the limit: 478 * 720 / 1280 = 268.875 is cut to 268, so the margins are a whole 25.
    EXPECT_EQ(effects::fitRect({0, 0, 1280, 720}, area).height(), 268);
    // Halves round to even: a margin of 0.5 becomes 0 on each side, 1.5 becomes 2.
    EXPECT_EQ(effects::fitRect({0, 0, 10, 9}, {0, 0, 10, 10}), (PictureRect{0, 0, 10, 10}));
    // The rounded margin comes off both sides, so the height ends up 6 although the proportional
    // height is 7.
    EXPECT_EQ(effects::fitRect({0, 0, 10, 7}, {0, 0, 10, 10}), (PictureRect{0, 2, 10, 8}));
}

TEST(PictureEffects, BilinearResizeStepsInFixedPoint)
{
    Bitmap ramp(2, 1);
    ramp.scanLine(0)[3] = ramp.scanLine(0)[4] = ramp.scanLine(0)[5] = 255;
    const Bitmap out = effects::bilinearResize(ramp, 4, 1);
    // Steps of (2 - 1) / 4 source pixels: 0, 0.25, 0.5, 0.75 of the way to 255.
    const int want[4] = {0, 63, 127, 191};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(px(out, x, 0)[1], want[x]) << x;
    // The target is the size fitRect gives for 640 x 480 in the area above.
    const Bitmap shrunk = effects::bilinearResize(bandPicture(640, 480), 424, 318);
    EXPECT_EQ(shrunk.width(), 424);
    EXPECT_EQ(shrunk.height(), 318);
}

TEST(PictureEffects, PerPixelColourOperations)
{
    Bitmap pic = flat(3, 2, 30, 60, 90);
    pic.scanLine(1)[6] = 255; // one pixel blue 255, green 60, red 30

    Bitmap inverted = pic;
    effects::invert(inverted);
    EXPECT_EQ(px(inverted, 0, 0)[0], 255 - 90);
    EXPECT_EQ(px(inverted, 2, 1)[0], 0);
    EXPECT_EQ(px(inverted, 0, 0)[2], 255 - 30);

    Bitmap grey = pic;
    effects::grayEqualWeights(grey);
    EXPECT_EQ(px(grey, 0, 0)[0], 60);
    EXPECT_EQ(px(grey, 0, 0)[2], 60);
    const Bitmap grey8 = effects::toGray8(pic);
    EXPECT_EQ(grey8.bitsPerPixel(), 8);
    EXPECT_EQ(grey8.scanLine(0)[0], 60);
    // The altered pixel averages to 345 / 3 = 115, against 180 / 3 = 60 elsewhere.
    EXPECT_EQ(grey8.scanLine(1)[2], (255 + 60 + 30) / 3);
    // The palette is a grey ramp: entry 200 is 0xC8 in all three channels, so an index is its own
    // grey level.
    EXPECT_EQ(grey8.palette().at(200), 0xC8C8C8u);

    Bitmap red = flat(1, 1, 255, 0, 0);
    effects::convertToGray(red);
    EXPECT_EQ(px(red, 0, 0)[1], 76); // luminance weight of red

    struct Levels {
        int r, g, b;
        std::uint8_t want[3]; // blue, green, red
    };
    // Levels are added and clamped: -255 empties a channel, 30 + 250 stops at 255, and 90 - 50
    // gives 40.
    for (const Levels l : {Levels{0, -255, -255, {0, 0, 30}}, Levels{-255, 0, -255, {0, 60, 0}},
                           Levels{-255, -255, 0, {90, 0, 0}}, Levels{250, 0, -50, {40, 60, 255}}}) {
        Bitmap c = pic;
        effects::channelLevels(c, l.r, l.g, l.b);
        EXPECT_EQ(px(c, 0, 0)[0], l.want[0]);
        EXPECT_EQ(px(c, 0, 0)[1], l.want[1]);
        EXPECT_EQ(px(c, 0, 0)[2], l.want[2]);
    }

    // Screen blend of a picture with itself.
    Bitmap levels(4, 1);
    // The values fit 255 - (255 - v)^2 / 256 with the quotient truncated. Black therefore becomes
    // 1, since 65025 / 256 gives 254, and 64 becomes 255 - 142 = 113.
    const std::uint8_t in[4] = {0, 64, 128, 255}, want[4] = {1, 113, 192, 255};
    for (int i = 0; i < 4; ++i)
        levels.scanLine(0)[i * 3] = in[i];
    effects::brighten(levels);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(levels.scanLine(0)[i * 3], want[i]) << int(in[i]);
}

TEST(PictureEffects, NoiseAddsOneClampedOffsetPerPixel)
{
    // Mid grey leaves room for offsets from -25 to 24 without clamping, so subtracting 128
    // recovers each offset exactly.
    Bitmap mid = flat(200, 100, 128, 128, 128);
    effects::addMonoNoise(mid, 50, 7);
    std::set<int> offsets;
    for (int y = 0; y < mid.height(); ++y)
        for (int x = 0; x < mid.width(); ++x) {
            const std::uint8_t* p = px(mid, x, y);
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[1], p[2]);
            offsets.insert(p[0] - 128);
        }
    EXPECT_EQ(*offsets.begin(), -25);
    EXPECT_EQ(*offsets.rbegin(), 24);
    // With 20000 pixels, all 50 possible offsets are expected to turn up.
    EXPECT_EQ(offsets.size(), 50u);

    // Red 5 reaches 0 for offsets of -5 and below, blue 250 reaches 255 for 5 and above; a wrapped
    // byte would miss these limits.
    Bitmap dark = flat(100, 10, 5, 5, 250);
    effects::addMonoNoise(dark, 50, 7);
    int zeros = 0, full = 0;
    for (int x = 0; x < 100; ++x) {
        zeros += px(dark, x, 0)[2] == 0;
        full += px(dark, x, 0)[0] == 255;
    }
    EXPECT_GT(zeros, 0);
    EXPECT_GT(full, 0);

    // The same last argument must reproduce the same noise, byte for byte.
    Bitmap again = flat(200, 100, 128, 128, 128);
    effects::addMonoNoise(again, 50, 7);
    Bitmap first = flat(200, 100, 128, 128, 128);
    effects::addMonoNoise(first, 50, 7);
    EXPECT_EQ(again, first);
}

TEST(PictureEffects, NeighbourhoodFiltersOnKnownFixtures)
{
    // Flat areas: emboss gives mid grey, blur and sharpen change nothing.
    Bitmap f = flat(9, 9, 100, 100, 100);
    Bitmap e = f;
    effects::emboss(e);
    EXPECT_EQ(px(e, 4, 4)[0], 128);
    Bitmap b = f, s = f;
    effects::splitBlur(b, 3);
    effects::sharpen(s, 1);
    EXPECT_EQ(b, f);
    EXPECT_EQ(s, f);

    // One bright pixel at the centre of an 11 x 11 black square.
    Bitmap dot = flat(11, 11, 0, 0, 0);
    std::fill_n(dot.scanLine(5) + 15, 3, 200);
    Bitmap blurred = dot;
    effects::splitBlur(blurred, 3);
    // The blur averages four diagonal samples 3 pixels away and not the pixel itself. The centre
    // sees only black, while each point 3 off diagonally sees the dot once: 200 / 4 = 50.
    EXPECT_EQ(px(blurred, 5, 5)[0], 0);
    for (const auto& [x, y] : {std::pair{2, 2}, {8, 2}, {2, 8}, {8, 8}})
        EXPECT_EQ(px(blurred, x, y)[0], 50) << x << "," << y;
    EXPECT_EQ(px(blurred, 5, 2)[0], 0);

    Bitmap sharp = dot;
    effects::sharpen(sharp, 1);
    EXPECT_EQ(px(sharp, 5, 5)[1], 255); // 5 x 200 clamped
    EXPECT_EQ(px(sharp, 4, 5)[1], 0);   // -200 clamped
    Bitmap soft = flat(3, 1, 100, 100, 100);
    soft.scanLine(0)[4] = 120; // middle pixel's green
    effects::sharpen(soft, 1);
    // The result is 160. With a single row, the pixel stands in for its own upper and lower
    // neighbours, hence 120 twice.
    EXPECT_EQ(px(soft, 1, 0)[1], 5 * 120 - 100 - 100 - 120 - 120); // rows above/below repeat the edge

    Bitmap step = flat(4, 4, 0, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            step.scanLine(y)[x * 3] = 60;
    effects::emboss(step);
    // Left of the edge two positive taps see 60; right of it three positive
    // taps and one negative one do; far from the edge everything cancels.
    EXPECT_EQ(px(step, 1, 1)[0], 128 + 2 * 60);
    EXPECT_EQ(px(step, 2, 1)[0], 128 + 3 * 60 - 60);
    // This is the last column, so the neighbours beyond the border must count as 60 too for the
    // taps to cancel.
    EXPECT_EQ(px(step, 3, 1)[0], 128);
}

TEST(PictureEffects, ComponentOperationsAndTransparency)
{
    PictureComponent c;
    c.setBitmap(flat(4, 2, 10, 20, 30));
    c.bitmap().scanLine(1)[9] = 200; // pixel (3, 1) blue 200
    c.negative();
    EXPECT_EQ(px(c.bitmap(), 0, 0)[2], 245);
    // Negating twice restores the original colours, which the ranges below are matched against.
    c.negative();
    c.setTransparentColors(0x0A1400, 0x0A14FF, 0); // red 10, green 20, any blue
    // One alpha byte per pixel, row by row, so pixel (3, 1) is at 1 * 4 + 3 = 7. The assertion
    // stops the test before the indexing below if the mask has another size.
    ASSERT_EQ(c.alpha().size(), 8u);
    EXPECT_EQ(c.alpha()[0], 0);
    EXPECT_EQ(c.alpha()[7], 0);
    c.setTransparentColors(0x0A141E, 0x0A141E, 255);
    EXPECT_EQ(c.alpha()[0], 255);
    EXPECT_EQ(c.alpha()[7], 0); // blue 200 is outside the second range
    std::string why;
    EXPECT_TRUE(c.resample(2, 1, ResampleFilter::None, &why));
    // A mask made for 4 x 2 pixels no longer fits the resized picture, so it is expected to be
    // dropped.
    EXPECT_TRUE(c.alpha().empty());
    EXPECT_FALSE(c.resample(0, 5, ResampleFilter::BSpline, &why));
    EXPECT_FALSE(why.empty());
    // The refused zero width must leave the bitmap from the earlier successful resample in place.
    EXPECT_EQ(c.bitmap().width(), 2);
}
