#include "PictureTestSupport.h"

#include "platform/picture/GifAnimation.h"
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

// Each picture mapped on its own to the palette the "Best" animation of all
// of them shares, as packed RGB.
std::vector<std::uint8_t> ownBestColours(const std::vector<Bitmap>& pictures)
{
    SharedPaletteQuantizer shared(255, false, GifAnimation::kBestRunSlack);
    for (const Bitmap& b : pictures)
        shared.addPicture(b);
    std::vector<std::uint8_t> own;
    for (const Bitmap& b : pictures) {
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

} // namespace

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

    // What each frame must show: the shared palette, each picture mapped on
    // its own, or a colour already on screen that is close enough.
    const std::vector<std::uint8_t> own = ownBestColours(pictures);
    std::vector<std::uint8_t> originals;
    for (const Bitmap& b : pictures) {
        const auto rgb = packedRgb(b);
        originals.insert(originals.end(), rgb.begin(), rgb.end());
    }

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
// first draw only the pixels the grain carries too far (less than half of
// them), and every pixel on screen stays within the keeping distance of its
// picture.
TEST(PictureGifAnimation, BestKeepsWhatIsShownWhereOnlyGrainChanged)
{
    const std::string dir = freshDir("gif-grain");
    const int w = 96, h = 64, count = 6;
    std::vector<Bitmap> pictures;
    std::vector<std::uint8_t> originals;
    std::uint32_t seed = 7;
    GifAnimation animation(GifQuality::Best);
    for (int i = 0; i < count; ++i) {
        Bitmap b = bandPicture(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 3; ++x) {
                seed = seed * 1664525u + 1013904223u;
                std::uint8_t& v = b.scanLine(y)[x];
                v = static_cast<std::uint8_t>(std::clamp(v + static_cast<int>(seed >> 28) - 8, 0, 255));
            }
        animation.addFrame(b, 40);
        const auto rgb = packedRgb(b);
        originals.insert(originals.end(), rgb.begin(), rgb.end());
        pictures.push_back(std::move(b));
    }
    const std::string path = dir + "/grain.gif";
    ASSERT_TRUE(animation.save(path).ok);

    GifPtr gif = readGif(path);
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->ImageCount, count);
    for (int i = 1; i < count; ++i) {
        const SavedImage& frame = gif->SavedImages[i];
        GraphicsControlBlock gcb;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.get(), i, &gcb), GIF_OK);
        const long area = long(frame.ImageDesc.Width) * frame.ImageDesc.Height;
        const long drawn = std::count_if(frame.RasterBits, frame.RasterBits + area,
                                         [&](GifByteType index) { return index != gcb.TransparentColor; });
        EXPECT_LT(drawn, w * h / 2) << "frame " << i; // nearly all without keeping
    }
    const std::vector<std::uint8_t> shown = coalescedFrames(path);
    ASSERT_EQ(shown.size(), originals.size());
    EXPECT_EQ(strayPixels(shown, ownBestColours(pictures), originals), 0);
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
