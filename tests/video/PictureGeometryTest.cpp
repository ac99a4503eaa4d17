// The reader's pictures against the ffmpeg command's own decode of the same
// clip: every pixel of every column at widths the scaler's blocks do not
// divide, and pictures turned upright the way ffmpeg turns them.
#include "VideoTestSupport.h"

#include "app/video/FFmpegFunctions.h"

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

using namespace framory;
using namespace framory::test;

namespace {

// A clip of the geometry folder, else of the colour folder.
QString Clip(const char* name)
{
    const QString geometry = QStringLiteral(FRAMORY_TEST_DATA_DIR "/geometry/") + QLatin1String(name);
    return QFileInfo::exists(geometry) ? geometry
                                       : QStringLiteral(FRAMORY_TEST_DATA_DIR "/colour/") + QLatin1String(name);
}

// ffmpeg's decode of the clip as packed 24-bit blue-green-red frames, through
// its scaler with the reader's flags, its colours as the clip's tags say and,
// by default, turned upright; with a filter (a scale to the display size),
// through that filter.
std::vector<std::uint8_t> FfmpegFrames(const QString& file, const char* filter)
{
    const std::string command = "ffmpeg -nostdin -v error -i " + Quoted(file) + " -sws_flags bicubic " +
                                (filter ? std::string("-vf ") + filter + " " : std::string()) +
                                "-pix_fmt bgr24 -f rawvideo -";
    return CommandBytes(command);
}

// The first column of the bitmap that differs from the packed frame; -1
// when every pixel is the same.
int FirstDifferentColumn(const Bitmap& b, const std::uint8_t* packed)
{
    int first = -1;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (std::memcmp(b.scanLine(y) + 3 * x, packed + (std::size_t(y) * b.width() + x) * 3, 3) != 0 &&
                (first < 0 || x < first))
                first = x;
    return first;
}

struct GeometryCase {
    const char* file;
    int width, height; // as shown
    int rotation;
    const char* filter = nullptr; // ffmpeg's way to the shown size, when its decode is not at it
};

// Printed in test listings (the default would dump the bytes of the name's
// pointer, which change from run to run).
void PrintTo(const GeometryCase& c, std::ostream* os)
{
    *os << c.file << " shown " << c.width << "x" << c.height << ", turned " << c.rotation;
}

// Reads every frame and compares it with ffmpeg's; returns the frame count.
int ExpectFramesMatchFfmpeg(TAVProbe& probe, const GeometryCase& c)
{
    const std::vector<std::uint8_t> expected = FfmpegFrames(Clip(c.file), c.filter);
    const std::size_t frameBytes = std::size_t(c.width) * c.height * 3;
    EXPECT_GT(expected.size(), 0u);
    EXPECT_EQ(expected.size() % frameBytes, 0u);
    int frames = 0;
    for (std::size_t at = 0; at + frameBytes <= expected.size(); at += frameBytes, ++frames) {
        probe.ReadFrame(-1);
        EXPECT_TRUE(probe.FrameReady()) << "frame " << frames;
        if (!probe.FrameReady())
            break;
        // The preview's bitmap first, then the kept copy the run writes.
        const Bitmap& work = probe.WorkBitmap();
        EXPECT_EQ(work.width(), c.width);
        EXPECT_EQ(work.height(), c.height);
        if (work.width() != c.width || work.height() != c.height)
            break;
        EXPECT_EQ(FirstDifferentColumn(work, expected.data() + at), -1) << "frame " << frames;
        EXPECT_EQ(probe.FrameBitmap(), work);
    }
    return frames;
}

} // namespace

class PictureGeometry : public LoadedProbe, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(PictureGeometry, EveryColumnIsFfmpegsAndPicturesStandUpright)
{
    const GeometryCase c = GetParam();
    ASSERT_TRUE(probe.LoadFile(Clip(c.file))) << probe.LastError().toStdString();
    TVideoStreamInfo info;
    ASSERT_TRUE(probe.GetVideoStreamInfo(info));
    EXPECT_EQ(info.Width, c.width);
    EXPECT_EQ(info.Height, c.height);
    EXPECT_EQ(info.Rotation, c.rotation);
    EXPECT_EQ(ExpectFramesMatchFfmpeg(probe, c), 3);
    // After a seek back, the first frame again, the same way up.
    probe.ReadFrame(-1, 0);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.WorkBitmap().width(), c.width);
}

INSTANTIATE_TEST_SUITE_P(Widths,
                         PictureGeometry,
                         ::testing::Values(GeometryCase{"h264_854x48.mp4", 854, 48, 0},
                                           GeometryCase{"h264_100x48.mp4", 100, 48, 0},
                                           GeometryCase{"h264_1366x48.mp4", 1366, 48, 0},
                                           GeometryCase{"h264_1918x48.mp4", 1918, 48, 0},
                                           GeometryCase{"h264_444_321x48.mp4", 321, 48, 0},
                                           GeometryCase{"ffv1_321x49.mkv", 321, 49, 0},
                                           GeometryCase{"hevc10_854x48.mp4", 854, 48, 0}),
                         ClipCaseName<GeometryCase>);

// Turned by a quarter one way and the other, a half, and the mirrored forms:
// a mirror image alone, and a quarter turn with a mirror either way.
INSTANTIATE_TEST_SUITE_P(DisplayMatrix,
                         PictureGeometry,
                         ::testing::Values(GeometryCase{"upright_100x48.mp4", 100, 48, 0},
                                           GeometryCase{"rotate90_100x48.mp4", 48, 100, 270},
                                           GeometryCase{"rotate270_100x48.mp4", 48, 100, 90},
                                           GeometryCase{"rotate180_100x48.mp4", 100, 48, 180},
                                           GeometryCase{"mirror_100x48.mp4", 100, 48, 180},
                                           GeometryCase{"transpose_100x48.mp4", 48, 100, 90},
                                           GeometryCase{"antitranspose_100x48.mp4", 48, 100, 270}),
                         ClipCaseName<GeometryCase>);

// Every colour matrix and range a camera, a phone, a disc or web video
// declares, 10-bit samples, and pixels that are not square (shown at their
// shape, widened the way ffmpeg's scale filter widens them): the same pixels
// as ffmpeg's decode. The untagged clip shows that a video without tags is
// read the way it always was.
INSTANTIATE_TEST_SUITE_P(ColourAndShape,
                         PictureGeometry,
                         ::testing::Values(GeometryCase{"bt601_untagged.mp4", 640, 360, 0},
                                           GeometryCase{"bt601_tagged.mp4", 640, 360, 0},
                                           GeometryCase{"bt709.mp4", 640, 360, 0},
                                           GeometryCase{"bt709_full.mp4", 640, 360, 0},
                                           GeometryCase{"mjpeg_yuvj.avi", 640, 360, 0},
                                           GeometryCase{"vp9_bt709_full.webm", 640, 360, 0},
                                           GeometryCase{"bt2020_10bit.mkv", 640, 360, 0},
                                           GeometryCase{"dvd_16x9.vob", 853, 480, 0, "scale=853:480"},
                                           GeometryCase{"anamorphic_h264.mp4", 640, 360, 0, "scale=640:360"}),
                         ClipCaseName<GeometryCase>);

// A 10-bit ramp a little steeper than one 8-bit level per 40 pixels: the
// picture has every level between its darkest and brightest, none skipped
// (skipped levels show as bands in a smooth sky). The scaler's way from 10
// bits straight to 24-bit blue-green-red keeps them all; a stop at 8-bit
// YUV on the way, or its way to red-green-blue, skips every seventh.
TEST_F(LoadedProbe, TenBitRampReachesEightBitsWithEveryLevel)
{
    ASSERT_TRUE(probe.LoadFile(Clip("ramp_10bit.mkv"))) << probe.LastError().toStdString();
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady());
    const Bitmap& picture = probe.FrameBitmap();
    ASSERT_EQ(picture.width(), 1920);
    const std::uint8_t* row = picture.scanLine(picture.height() / 2);
    int largestStep = 0;
    for (int x = 1; x < picture.width(); ++x)
        for (int c = 0; c < 3; ++c)
            largestStep = std::max(largestStep, std::abs(int(row[3 * x + c]) - int(row[3 * (x - 1) + c])));
    EXPECT_EQ(largestStep, 1);
    EXPECT_GT(int(row[3 * 1919 + 1]) - int(row[1]), 30); // a ramp indeed
}

namespace {

// Stand-ins for two library calls, failing on demand the way the real ones
// fail: the cached scaler frees the old context before giving up.
bool g_failScaler = false;
bool g_failAllocation = false;
decltype(ff::sws_getCachedContext) g_realGetCachedContext = nullptr;
decltype(ff::av_malloc) g_realMalloc = nullptr;

SwsContext* FailingGetCachedContext(SwsContext* context,
                                    int sw,
                                    int sh,
                                    AVPixelFormat sf,
                                    int dw,
                                    int dh,
                                    AVPixelFormat df,
                                    int flags,
                                    SwsFilter* a,
                                    SwsFilter* b,
                                    const double* p)
{
    if (!g_failScaler)
        return g_realGetCachedContext(context, sw, sh, sf, dw, dh, df, flags, a, b, p);
    ff::sws_freeContext(context);
    return nullptr;
}

void* FailingMalloc(std::size_t size) { return g_failAllocation ? nullptr : g_realMalloc(size); }

class ConversionFailure : public LoadedProbe {
protected:
    void SetUp() override
    {
        LoadedProbe::SetUp();
        g_realGetCachedContext = ff::sws_getCachedContext;
        g_realMalloc = ff::av_malloc;
        ff::sws_getCachedContext = FailingGetCachedContext;
        ff::av_malloc = FailingMalloc;
        ASSERT_TRUE(probe.LoadFile(CorpusFile("two_video_streams.mkv")));
    }
    void TearDown() override
    {
        g_failScaler = g_failAllocation = false;
        ff::sws_getCachedContext = g_realGetCachedContext;
        ff::av_malloc = g_realMalloc;
    }
};

} // namespace

// A frame of one size waits for its pixels; the next, of another size, needs
// a new scaler or a bigger buffer and cannot have it. That frame fails alone:
// the waiting one keeps its pixels and the reader goes on once it can.
TEST_F(ConversionFailure, ScalerThatCannotBeMadeFailsOnlyItsFrame)
{
    probe.ReadFrame(0); // 160 x 120, not converted yet
    ASSERT_TRUE(probe.FrameReady());
    g_failScaler = true;
    probe.ReadFrame(1); // 96 x 64
    EXPECT_FALSE(probe.FrameReady());
    EXPECT_EQ(probe.LastError(), "Cannot initialize the toRGB conversion context");
    const Bitmap kept = probe.FrameBitmap();
    EXPECT_EQ(kept.width(), 160);
    g_failScaler = false;
    probe.ReadFrame(0, 0);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.FrameBitmap(), kept); // the same first frame, converted as before
}

TEST_F(ConversionFailure, PixelBufferThatCannotBeHadFailsOnlyItsFrame)
{
    probe.ReadFrame(1); // 96 x 64, not converted yet
    ASSERT_TRUE(probe.FrameReady());
    g_failAllocation = true;
    probe.ReadFrame(0); // 160 x 120 needs a bigger buffer
    EXPECT_FALSE(probe.FrameReady());
    EXPECT_EQ(probe.FrameBitmap().width(), 96);
    const Bitmap& work = probe.WorkBitmap();
    EXPECT_EQ(work.width(), 96);
    g_failAllocation = false;
    probe.ReadFrame(0);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.WorkBitmap().width(), 160);
}

// A picture whose rows, padded to the scaler's blocks, would need far more
// memory than the pixel limit allows fails its frame instead.
TEST_F(LoadedProbe, NarrowPictureTooTallOncePaddedIsRefused)
{
    ASSERT_TRUE(probe.LoadFile(Clip("narrow_2x1200000.mkv"))) << probe.LastError().toStdString();
    probe.ReadFrame(-1);
    EXPECT_FALSE(probe.FrameReady());
    EXPECT_EQ(probe.LastError(), "Cannot initialize the toRGB conversion context");
    EXPECT_TRUE(probe.FrameBitmap().isEmpty());
}
