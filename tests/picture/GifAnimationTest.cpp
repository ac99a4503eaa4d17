#include "PictureTestSupport.h"

#include "platform/picture/GifAnimation.h"
#include "platform/picture/GifEncoder.h"
#include "platform/picture/GifLzw.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace framory;
using namespace picture_test;

namespace {

struct GifCloser {
    void operator()(GifFileType* g) const
    {
        int e;
        DGifCloseFile(g, &e);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// The file parsed by giflib's decoder.
GifPtr readGif(const std::string& path)
{
    int error = 0;
    GifPtr gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK)
        return nullptr;
    return gif;
}

bool hasLoopExtension(const SavedImage& frame)
{
    for (int i = 0; i + 1 < frame.ExtensionBlockCount; ++i) {
        const ExtensionBlock& b = frame.ExtensionBlocks[i];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
            const ExtensionBlock& data = frame.ExtensionBlocks[i + 1];
            return data.ByteCount == 3 && data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
        }
    }
    return false;
}

// Every frame of a GIF composed onto the screen, decoded by ImageMagick.
std::vector<std::uint8_t> coalescedFrames(const std::string& path)
{
    const std::string out = run("convert " + quoted(path) + " -coalesce -depth 8 rgb:- 2>/dev/null");
    return {out.begin(), out.end()};
}

// Pixels of composed frames (packed RGB) that are neither the frame's own
// colour nor within the keeping distance of the picture, while no farther
// from it than the own colour: a kept pixel may never stray further.
int strayPixels(const std::vector<std::uint8_t>& shown,
                const std::vector<std::uint8_t>& own,
                const std::vector<std::uint8_t>& pictures)
{
    const auto distance = [&](const std::vector<std::uint8_t>& a, std::size_t i) {
        int sum = 0;
        for (std::size_t c = i; c < i + 3; ++c)
            sum += (a[c] - pictures[c]) * (a[c] - pictures[c]);
        return sum;
    };
    int stray = 0;
    for (std::size_t i = 0; i + 2 < shown.size(); i += 3)
        if (!std::equal(&shown[i], &shown[i] + 3, &own[i]) &&
            distance(shown, i) > std::max(distance(own, i), GifAnimation::kKeepShownDistance))
            ++stray;
    return stray;
}

// The pictures a "Best" animation's frames stand for: each pixel the mean of
// its colour in its picture and the same pixel of the following pictures, up
// to kSteadyPictures of them and while each lies within kSteadyDistance.
std::vector<Bitmap> steadied(const std::vector<Bitmap>& pictures)
{
    std::vector<Bitmap> out;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        Bitmap b = pictures[i];
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const std::uint8_t* own = pictures[i].scanLine(y) + x * 3;
                int sum[3] = {own[0], own[1], own[2]}, n = 1;
                for (std::size_t j = i + 1; j < pictures.size() && j <= i + GifAnimation::kSteadyPictures; ++j) {
                    const std::uint8_t* next = pictures[j].scanLine(y) + x * 3;
                    int d = 0;
                    for (int c = 0; c < 3; ++c)
                        d += (next[c] - own[c]) * (next[c] - own[c]);
                    if (d > GifAnimation::kSteadyDistance)
                        break;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += next[c];
                    ++n;
                }
                for (int c = 0; c < 3; ++c)
                    b.scanLine(y)[x * 3 + c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
            }
        out.push_back(std::move(b));
    }
    return out;
}

std::vector<std::uint8_t> packedFrames(const std::vector<Bitmap>& pictures)
{
    std::vector<std::uint8_t> out;
    for (const Bitmap& b : pictures) {
        const auto rgb = packedRgb(b);
        out.insert(out.end(), rgb.begin(), rgb.end());
    }
    return out;
}

// Each steadied picture mapped on its own to the palette the "Best"
// animation of the pictures shares, as packed RGB.
std::vector<std::uint8_t> ownBestColours(const std::vector<Bitmap>& pictures, const std::vector<Bitmap>& steady)
{
    SharedPaletteQuantizer shared(255, false, GifAnimation::kBestRunSlack);
    for (const Bitmap& b : pictures)
        shared.addPicture(b);
    std::vector<std::uint8_t> own;
    for (const Bitmap& b : steady) {
        const auto rgb = packedRgb(toBgr24(shared.remap(b)));
        own.insert(own.end(), rgb.begin(), rgb.end());
    }
    return own;
}

std::vector<std::uint8_t> webNearest(const Bitmap& b)
{
    auto rgb = packedRgb(b);
    for (auto& v : rgb)
        v = static_cast<std::uint8_t>((v + 25) / 51 * 51);
    return rgb;
}

// A one-frame GIF of `frame`'s compressed indices over a grey palette of
// 2^codeSize entries, read back by giflib: the indices its decoder finds.
std::vector<std::uint8_t> decodedIndices(const std::string& path, int codeSize, const GifFrame& frame)
{
    std::vector<PaletteEntry> greys(std::size_t{1} << codeSize);
    for (std::size_t i = 0; i < greys.size(); ++i)
        greys[i] = rgbOf(i & 0xFF, i & 0xFF, i & 0xFF);
    GifStream writer(path, frame.indices.width(), frame.indices.height(), greys);
    EXPECT_EQ(writer.codeSize(), codeSize);
    writer.add(frame);
    writer.finish();
    GifPtr gif = readGif(path);
    if (!gif || gif->ImageCount != 1)
        return {};
    const SavedImage& image = gif->SavedImages[0];
    return {image.RasterBits, image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height};
}

std::vector<std::uint8_t> rowsOf(const Bitmap& indices)
{
    std::vector<std::uint8_t> out;
    for (int y = 0; y < indices.height(); ++y)
        out.insert(out.end(), indices.scanLine(y), indices.scanLine(y) + indices.width());
    return out;
}

} // namespace

// The frame compressor's codes, read back by giflib's decoder: the exact
// pixels, through every code width, table clears and long runs of one index.
TEST(PictureGifAnimation, CompressedFramesDecodeToTheirPixels)
{
    struct Case {
        const char* name;
        int width, height, codeSize;
        int (*index)(int x, int y, std::uint32_t noise); // below 2^codeSize
    };
    const Case cases[] = {
        {"one pixel", 1, 1, 2, [](int, int, std::uint32_t) { return 3; }},
        {"two colours in stripes", 37, 21, 2, [](int x, int y, std::uint32_t) { return (x / 3 + y) % 2; }},
        {"noise over 256 indices, many clears", 301, 203, 8, [](int, int, std::uint32_t n) { return int(n >> 24); }},
        {"one long run", 997, 61, 8, [](int, int, std::uint32_t) { return 200; }},
        {"runs broken by noise", 160, 120, 6,
         [](int x, int, std::uint32_t n) { return (n >> 28) == 0 ? int(n >> 26) : x / 40; }},
    };
    const std::string dir = freshDir("gif-lzw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifFrame frame;
        frame.indices = Bitmap(c.width, c.height, 8);
        std::uint32_t noise = 99;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                frame.indices.scanLine(y)[x] = static_cast<std::uint8_t>(c.index(x, y, noise));
            }
        const std::vector<std::uint8_t> pixels = rowsOf(frame.indices);
        frame.lzw = compressLzw(frame.indices, c.codeSize);
        EXPECT_EQ(rowsOf(frame.indices), pixels) << "exact compression changed the pixels";
        EXPECT_EQ(decodedIndices(dir + "/exact.gif", c.codeSize, frame), pixels);
    }
    // An index past the code size, even the last one of a frame, is refused.
    Bitmap tooWide(5, 3, 8);
    tooWide.scanLine(2)[4] = 4;
    EXPECT_THROW(compressLzw(tooWide, 2), std::invalid_argument);
}

// With latitude the compressor may change pixels, and the decoder must find
// exactly the changed ones, each no farther from the picture than the
// allowed distance or its planned entry, and transparent only where the
// colour on screen is as close.
TEST(PictureGifAnimation, CompressionWithLatitudeKeepsEveryPixelCloseToItsPicture)
{
    const int w = 120, h = 90, slack = 100;
    std::vector<PaletteEntry> colours; // a 6 x 6 x 7 cube
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 7; ++b)
                colours.push_back(rgbOf(r * 51, g * 51, b * 42));
    const int transparent = static_cast<int>(colours.size());
    const auto distance = [](const std::uint8_t* bgr, PaletteEntry c) {
        const int dr = bgr[2] - redOf(c), dg = bgr[1] - greenOf(c), db = bgr[0] - blueOf(c);
        return dr * dr + dg * dg + db * db;
    };
    // A grainy picture, its nearest entries as planned, and a screen of the
    // nearest entries of the picture without grain.
    Bitmap picture = gradientPicture(w, h);
    const Bitmap smooth = picture;
    std::uint32_t seed = 5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            seed = seed * 1664525u + 1013904223u;
            std::uint8_t& v = picture.scanLine(y)[x];
            v = static_cast<std::uint8_t>(std::clamp(v + static_cast<int>(seed >> 28) - 8, 0, 255));
        }
    const auto nearest = [&](const std::uint8_t* bgr) {
        int best = 0;
        for (int i = 1; i < transparent; ++i)
            if (distance(bgr, colours[i]) < distance(bgr, colours[best]))
                best = i;
        return best;
    };
    Bitmap planned(w, h, 8), shown(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            planned.scanLine(y)[x] = static_cast<std::uint8_t>(nearest(picture.scanLine(y) + x * 3));
            shown.scanLine(y)[x] = static_cast<std::uint8_t>(nearest(smooth.scanLine(y) + x * 3));
        }
    const std::string dir = freshDir("gif-lzw-latitude");
    for (const bool onScreen : {false, true}) {
        SCOPED_TRACE(onScreen ? "over a shown frame" : "first frame");
        const Bitmap* under = onScreen ? &shown : nullptr;
        GifFrame frame;
        frame.indices = planned;
        const PixelLatitude latitude(planned, 0, 0, picture, under, colours, onScreen ? transparent : -1, slack);
        frame.lzw = compressLzw(frame.indices, 8, &latitude);
        const std::vector<std::uint8_t> written = rowsOf(frame.indices);
        ASSERT_EQ(decodedIndices(dir + "/latitude.gif", 8, frame), written);
        if (onScreen) {
            // The distances measured before over the whole screen (as the
            // animation's keeping of shown colours does) give a frame placed
            // inside it, transparent where it shows the screen's entry, the
            // same latitude as measured here.
            const int left = 7, top = 5;
            Bitmap crop(w - 20, h - 10, 8);
            for (int y = 0; y < crop.height(); ++y)
                for (int x = 0; x < crop.width(); ++x) {
                    const std::uint8_t own = planned.scanLine(top + y)[left + x];
                    crop.scanLine(y)[x] =
                        own == shown.scanLine(top + y)[left + x] ? static_cast<std::uint8_t>(transparent) : own;
                }
            ScreenDistances known;
            known.width = w;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* bgr = picture.scanLine(y) + x * 3;
                    known.shown.push_back(distance(bgr, colours[shown.scanLine(y)[x]]));
                    known.planned.push_back(distance(bgr, colours[planned.scanLine(y)[x]]));
                }
            Bitmap measuredHere = crop, measuredBefore = crop;
            const PixelLatitude here(crop, left, top, picture, under, colours, transparent, slack);
            const PixelLatitude before(crop, left, top, picture, under, colours, transparent, slack, &known);
            EXPECT_EQ(compressLzw(measuredBefore, 8, &before), compressLzw(measuredHere, 8, &here));
            EXPECT_EQ(rowsOf(measuredBefore), rowsOf(measuredHere));
        }
        int changed = 0, far = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* bgr = picture.scanLine(y) + x * 3;
                const int index = written[y * w + x], own = planned.scanLine(y)[x];
                changed += index != own;
                if (index > transparent || (index == transparent && !onScreen)) {
                    ++far;
                    continue;
                }
                const PaletteEntry colour = index == transparent ? colours[shown.scanLine(y)[x]] : colours[index];
                far += distance(bgr, colour) > std::max(slack, distance(bgr, colours[own]));
            }
        EXPECT_EQ(far, 0);
        EXPECT_GT(changed, 0) << "the grain left no latitude to use";
    }
}

TEST(PictureGifAnimation, DelaysLoopExtensionAndSharedPalette)
{
    EXPECT_EQ(GifAnimation::delayHundredths(50), 5);
    EXPECT_EQ(GifAnimation::delayHundredths(55), 5);
    EXPECT_EQ(GifAnimation::delayHundredths(5), 0);
    EXPECT_EQ(GifAnimation::delayHundredths(-40), 0);

    const std::string dir = freshDir("gif");
    for (const GifQuality q : {GifQuality::Best, GifQuality::General, GifQuality::Good}) {
        SCOPED_TRACE(static_cast<int>(q));
        GifAnimation animation(q);
        const int delays[4] = {50, 55, 5, 0};
        for (int i = 0; i < 4; ++i)
            animation.addFrame(gradientPicture(64, 48, i), delays[i]);
        EXPECT_THROW(animation.addFrame(gradientPicture(10, 10), 50), std::invalid_argument);
        const std::string path = dir + "/anim" + std::to_string(static_cast<int>(q)) + ".gif";
        ASSERT_TRUE(animation.save(path).ok);

        GifPtr gif = readGif(path);
        ASSERT_TRUE(gif);
        ASSERT_EQ(gif->ImageCount, 4);
        EXPECT_EQ(gif->SWidth, 64);
        EXPECT_EQ(gif->SHeight, 48);
        ASSERT_NE(gif->SColorMap, nullptr);
        EXPECT_LE(gif->SColorMap->ColorCount, 256);
        const int wantDelay[4] = {5, 5, 0, 0};
        for (int i = 0; i < 4; ++i) {
            const SavedImage& frame = gif->SavedImages[i];
            EXPECT_EQ(hasLoopExtension(frame), i == 0) << "frame " << i;
            EXPECT_EQ(frame.ImageDesc.ColorMap, nullptr) << "frame " << i << " has a colour map of its own";
            GraphicsControlBlock gcb;
            ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &gcb), GIF_OK);
            EXPECT_EQ(gcb.DelayTime, wantDelay[i]) << "frame " << i;
        }
        // The web-palette qualities only use web colours.
        if (q != GifQuality::Best)
            for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
                const GifColorType c = gif->SColorMap->Colors[i];
                EXPECT_EQ(c.Red % 51 + c.Green % 51 + c.Blue % 51, 0);
            }
    }
}

TEST(PictureGifAnimation, OptimisedFramesComposeToTheOriginalPictures)
{
    const std::string dir = freshDir("gif-optimise");
    // A still background with a small square moving, and one repeated frame.
    std::vector<Bitmap> pictures;
    for (const int shift : {0, 6, 6, 12}) {
        Bitmap b = bandPicture(60, 40);
        for (int y = 10; y < 18; ++y)
            for (int x = 5 + shift; x < 13 + shift; ++x)
                std::fill_n(b.scanLine(y) + x * 3, 3, 255);
        pictures.push_back(b);
    }
    GifAnimation animation(GifQuality::General);
    for (const Bitmap& b : pictures)
        animation.addFrame(b, 100);
    const std::string path = dir + "/moving.gif";
    ASSERT_TRUE(animation.save(path).ok);

    GifPtr gif = readGif(path);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, 4);
    const GifImageDesc& first = gif->SavedImages[0].ImageDesc;
    EXPECT_EQ(first.Width * first.Height, 60 * 40);
    // The second frame covers only where the square left and arrived.
    const GifImageDesc& second = gif->SavedImages[1].ImageDesc;
    EXPECT_LT(second.Width * second.Height, 60 * 40 / 4);
    EXPECT_GE(second.Width, 8);
    // The repeated frame is a single transparent pixel.
    EXPECT_EQ(gif->SavedImages[2].ImageDesc.Width * gif->SavedImages[2].ImageDesc.Height, 1);
    // Colour-map optimisation trims the table to the colours in use.
    EXPECT_LE(gif->SColorMap->ColorCount, 16);

    std::vector<std::uint8_t> want;
    for (const Bitmap& b : pictures) {
        const auto w = webNearest(b);
        want.insert(want.end(), w.begin(), w.end());
    }
    EXPECT_EQ(coalescedFrames(path), want);
}

TEST(PictureGifAnimation, BestQualityIsAtLeastAsCloseAsFfmpegsPalette)
{
    const std::string dir = freshDir("gif-quality");
    const int w = 160, h = 120, count = 8;
    std::vector<std::uint8_t> originals;
    GifAnimation animation(GifQuality::Best);
    for (int i = 0; i < count; ++i) {
        const Bitmap b = gradientPicture(w, h, i * 2);
        animation.addFrame(b, 40);
        const auto rgb = packedRgb(b);
        originals.insert(originals.end(), rgb.begin(), rgb.end());
        char name[64];
        std::snprintf(name, sizeof name, "/in%02d.ppm", i);
        std::ofstream out(dir + name, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    }
    ASSERT_TRUE(animation.save(dir + "/ours.gif").ok);
    run("ffmpeg -v error -y -framerate 25 -i " + quoted(dir + "/in%02d.ppm") +
        " -vf 'split[a][b];[a]palettegen[p];[b][p]paletteuse' " + quoted(dir + "/ffmpeg.gif"));

    const auto ours = coalescedFrames(dir + "/ours.gif");
    const auto theirs = coalescedFrames(dir + "/ffmpeg.gif");
    ASSERT_EQ(ours.size(), originals.size());
    ASSERT_EQ(theirs.size(), originals.size()) << "ffmpeg could not make the reference";
    const double oursPsnr = psnr(ours, originals), theirsPsnr = psnr(theirs, originals);
    EXPECT_GE(oursPsnr, theirsPsnr) << "ours " << oursPsnr << " dB, ffmpeg " << theirsPsnr << " dB";

    GifPtr gif = readGif(dir + "/ours.gif");
    ASSERT_TRUE(gif);
    for (int i = 0; i < gif->ImageCount; ++i)
        EXPECT_EQ(gif->SavedImages[i].ImageDesc.ColorMap, nullptr);
}

// The frames of a "Best" animation are mapped on several threads: the file
// must be the same on every save, every frame must land in its own place, and
// progress must come from the saving thread only (it drives the window).
TEST(PictureGifAnimation, BestFramesMappedInParallelGiveTheSameFileEveryTime)
{
    const std::string dir = freshDir("gif-parallel");
    const int w = 96, h = 64, count = 24;
    std::vector<Bitmap> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(gradientPicture(w, h, i * 7));

    // What each frame must show: the shared palette, each steadied picture
    // mapped on its own, or a colour already on screen that is close enough.
    const std::vector<Bitmap> steady = steadied(pictures);
    const std::vector<std::uint8_t> own = ownBestColours(pictures, steady);
    const std::vector<std::uint8_t> originals = packedFrames(steady);

    std::vector<std::uint8_t> firstFile;
    for (int run = 0; run < 4; ++run) {
        GifAnimation animation(GifQuality::Best);
        for (const Bitmap& b : pictures)
            animation.addFrame(b, 40);
        std::vector<int> reported;
        bool otherThread = false;
        const std::thread::id saver = std::this_thread::get_id();
        animation.setProgress([&](int index, int total) {
            otherThread |= std::this_thread::get_id() != saver;
            reported.push_back(index);
            EXPECT_EQ(total, count);
        });
        const std::string path = dir + "/run" + std::to_string(run) + ".gif";
        ASSERT_TRUE(animation.save(path).ok);
        EXPECT_FALSE(otherThread);
        ASSERT_FALSE(reported.empty());
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_LE(reported.back(), count - 1);
        const std::vector<std::uint8_t> bytes = fileBytes(path);
        if (run == 0) {
            firstFile = bytes;
            const std::vector<std::uint8_t> shown = coalescedFrames(path);
            ASSERT_EQ(shown.size(), own.size());
            EXPECT_EQ(strayPixels(shown, own, originals), 0);
        } else {
            EXPECT_EQ(bytes, firstFile) << "save " << run << " differs from the first";
        }
    }
}

// A still scene whose grain changes from frame to frame: the frames after the
// first change only the pixels the grain carries too far (less than half of
// them; the compressor may redraw others in the colour they already show),
// every pixel on screen stays within the keeping distance of its steadied
// picture, and the screen lies closer to the scene without grain than the
// grainy pictures do.
TEST(PictureGifAnimation, BestKeepsWhatIsShownWhereOnlyGrainChanged)
{
    const std::string dir = freshDir("gif-grain");
    const int w = 96, h = 64, count = 6;
    std::vector<Bitmap> pictures, scenes;
    std::uint32_t seed = 7;
    GifAnimation animation(GifQuality::Best);
    for (int i = 0; i < count; ++i) {
        Bitmap b = bandPicture(w, h);
        scenes.push_back(b);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) {
                seed = seed * 1664525u + 1013904223u;
                std::uint8_t& v = b.scanLine(y)[x];
                v = static_cast<std::uint8_t>(std::clamp(v + static_cast<int>(seed >> 28) - 8, 0, 255));
            }
        animation.addFrame(b, 40);
        pictures.push_back(std::move(b));
    }
    const std::string path = dir + "/grain.gif";
    ASSERT_TRUE(animation.save(path).ok);

    const std::vector<Bitmap> steady = steadied(pictures);
    const std::vector<std::uint8_t> originals = packedFrames(pictures), scene = packedFrames(scenes);
    const std::vector<std::uint8_t> shown = coalescedFrames(path);
    ASSERT_EQ(shown.size(), originals.size());
    const std::size_t frameBytes = std::size_t{w} * h * 3;
    for (int i = 1; i < count; ++i) {
        int changed = 0;
        for (std::size_t p = 0; p < frameBytes; p += 3)
            changed += !std::equal(&shown[i * frameBytes + p], &shown[i * frameBytes + p] + 3,
                                   &shown[(i - 1) * frameBytes + p]);
        EXPECT_LT(changed, w * h / 2) << "frame " << i; // nearly all without keeping
    }
    EXPECT_EQ(strayPixels(shown, ownBestColours(pictures, steady), packedFrames(steady)), 0);
    EXPECT_GT(psnr(shown, scene), psnr(originals, scene) + 1.0);
}

TEST(PictureGifAnimation, NothingToWriteOrNowhereToWriteIsReported)
{
    GifAnimation empty(GifQuality::General);
    EXPECT_FALSE(empty.save(freshDir("gif-empty") + "/none.gif").ok);
    GifAnimation one(GifQuality::Best);
    one.addFrame(bandPicture(), 50);
    const SaveResult r = one.save(freshDir("gif-missing") + "/absent/dir/x.gif");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
}
