// JPEG's planes made straight from the decoder's pixels, against the RGB way
// the same frame takes to every other picture (the reader's full-size bitmap,
// or the frame scaled straight to the output size): the same colours, read
// back as a JPEG decoder reads them, at every matrix, range, bit depth and
// odd size; frames the planes cannot carry as they are go the RGB way.
#include "VideoTestSupport.h"

#include "app/video/FrameScaler.h"
#include "app/video/FrameYcc.h"

#include <QFileInfo>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <ostream>

using namespace framory;
using namespace framory::test;

namespace {

QString ClipPath(const char* name)
{
    for (const char* folder : {"/geometry/", "/colour/", "/corpus/"}) {
        const QString path = QStringLiteral(FRAMORY_TEST_DATA_DIR) + QLatin1String(folder) + QLatin1String(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return QLatin1String(name);
}

// The planes the JPEG encoder makes of an RGB picture (libjpeg's BT.601
// full-range conversion, each chroma sample the mean of its 2 x 2 pixels):
// what the RGB way compresses.
YccPicture YccOf(const Bitmap& b)
{
    YccPicture p;
    p.setSize(b.width(), b.height());
    std::vector<double> cb(std::size_t(p.chromaWidth()) * p.chromaHeight()), cr(cb.size()), n(cb.size());
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint8_t* px = b.scanLine(y) + 3 * x;
            const double blue = px[0], green = px[1], red = px[2];
            p.y[std::size_t(y) * p.width + x] =
                static_cast<std::uint8_t>(std::lround(0.299 * red + 0.587 * green + 0.114 * blue));
            const std::size_t c = std::size_t(y / 2) * p.chromaWidth() + x / 2;
            cb[c] += -0.168736 * red - 0.331264 * green + 0.5 * blue + 128.0;
            cr[c] += 0.5 * red - 0.418688 * green - 0.081312 * blue + 128.0;
            n[c] += 1;
        }
    for (std::size_t c = 0; c < cb.size(); ++c) {
        p.cb[c] = static_cast<std::uint8_t>(std::clamp(std::lround(cb[c] / n[c]), 0L, 255L));
        p.cr[c] = static_cast<std::uint8_t>(std::clamp(std::lround(cr[c] / n[c]), 0L, 255L));
    }
    return p;
}

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
    const double mse = sum / double(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct PlanesCase {
    const char* file;
    int width = 0, height = 0; // scaled to this size; 0: as stored
};

void PrintTo(const PlanesCase& c, std::ostream* os)
{
    *os << c.file;
    if (c.width)
        *os << " to " << c.width << "x" << c.height;
}

template <typename Case>
std::string PlanesCaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = ClipCaseName(info);
    if (info.param.width)
        name += "_to_" + std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    return name;
}

} // namespace

constexpr double kLeastLuma = 38.0;
constexpr double kLeastChroma = 24.0;

class FramePlanes : public LoadedProbe, public ::testing::WithParamInterface<PlanesCase> {};

// Every frame of the clip, plane by plane, against the planes the encoder
// makes of the RGB way's picture. Luma differs only by rounding and the
// colours the RGB way clips (41 dB or closer on these clips); a wrong
// matrix or range costs it 9 dB or more (31 dB and below). Chroma differs
// more where the RGB way interpolates it before the encoder averages it
// again, at sharp colour edges and odd sizes (25.6 dB at the least), so its
// bound only catches planes swapped, shifted or left unconverted. A
// full-size picture makes its samples when the encoder takes them, after the
// reader has read on and the video was closed, as the writers' threads do:
// it holds its own frame.
TEST_P(FramePlanes, ReadBackAsTheRgbWayMakesThem)
{
    const PlanesCase c = GetParam();
    ASSERT_TRUE(probe.LoadFile(ClipPath(c.file))) << probe.LastError().toStdString();
    TFrameYcc ycc;
    TFrameScaler scaler;
    constexpr int kFrames = 3;
    std::vector<YccPicture> planes(kFrames);
    std::vector<Bitmap> rgb(kFrames);
    for (int frame = 0; frame < kFrames; ++frame) {
        probe.ReadFrame(-1);
        ASSERT_TRUE(probe.FrameReady()) << "frame " << frame;
        if (c.width) {
            ASSERT_TRUE(ycc.ScaledInto(probe, c.width, c.height, kLanczos, kLanczosParam, planes[frame]));
            ASSERT_TRUE(scaler.ScaleInto(probe, c.width, c.height, kLanczos, kLanczosParam, rgb[frame]));
        } else {
            ASSERT_TRUE(ycc.FullSizeInto(probe, planes[frame]));
            EXPECT_TRUE(planes[frame].bands) << "frame " << frame;
            rgb[frame] = probe.FrameBitmap();
        }
    }
    probe.CloseFile();
    for (int frame = 0; frame < kFrames; ++frame) {
        planes[frame].makePlanes();
        ASSERT_EQ(planes[frame].width, rgb[frame].width());
        ASSERT_EQ(planes[frame].height, rgb[frame].height());
        const YccPicture expected = YccOf(rgb[frame]);
        const double luma = Psnr(planes[frame].y, expected.y);
        const double blue = Psnr(planes[frame].cb, expected.cb), red = Psnr(planes[frame].cr, expected.cr);
        EXPECT_GE(luma, kLeastLuma) << "frame " << frame;
        EXPECT_GE(blue, kLeastChroma) << "frame " << frame;
        EXPECT_GE(red, kLeastChroma) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(AsStored,
                         FramePlanes,
                         ::testing::Values(PlanesCase{"bt601_untagged.mp4"},
                                           PlanesCase{"bt601_tagged.mp4"},
                                           PlanesCase{"bt709.mp4"},
                                           PlanesCase{"bt709_full.mp4"},
                                           PlanesCase{"mjpeg_yuvj.avi"},
                                           PlanesCase{"vp9_bt709_full.webm"},
                                           PlanesCase{"bt2020_10bit.mkv"},
                                           PlanesCase{"ffv1_321x49.mkv"},
                                           PlanesCase{"hevc10_854x48.mp4"},
                                           PlanesCase{"bt709_full_96x54.mp4"}),
                         PlanesCaseName<PlanesCase>);

// Scaled from the decoder's planes, odd sizes, 10 bits and pixels that are
// not square included.
INSTANTIATE_TEST_SUITE_P(Scaled,
                         FramePlanes,
                         ::testing::Values(PlanesCase{"bt709.mp4", 320, 180},
                                           PlanesCase{"bt601_untagged.mp4", 321, 181},
                                           PlanesCase{"bt2020_10bit.mkv", 213, 120},
                                           PlanesCase{"vp9_bt709_full.webm", 320, 180},
                                           PlanesCase{"ffv1_321x49.mkv", 161, 25},
                                           PlanesCase{"anamorphic_h264.mp4", 640, 360},
                                           PlanesCase{"dvd_16x9.vob", 427, 240}),
                         PlanesCaseName<PlanesCase>);

// Turned pictures, pixels that are not square at their stored size, chroma
// at full resolution, HDR and RGB pictures: the planes stay untouched and
// the caller goes the RGB way.
TEST_F(LoadedProbe, FramesThePlanesCannotCarryAreLeftToTheRgbWay)
{
    TFrameYcc ycc;
    YccPicture untouched;
    untouched.setSize(2, 2);
    EXPECT_FALSE(ycc.FullSizeInto(probe, untouched)); // nothing open
    struct Row {
        const char* file;
        bool fullSize, scaled;
    };
    for (const Row& row : {Row{"rotate90_100x48.mp4", false, false}, Row{"mirror_100x48.mp4", false, false},
                           Row{"dvd_16x9.vob", false, true}, Row{"h264_444_321x48.mp4", false, false},
                           Row{"pq_hdr10.mkv", false, false}, Row{"still.png", false, false}}) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(probe.LoadFile(ClipPath(row.file))) << probe.LastError().toStdString();
        probe.ReadFrame(-1);
        ASSERT_TRUE(probe.FrameReady());
        YccPicture planes = untouched;
        EXPECT_EQ(ycc.FullSizeInto(probe, planes), row.fullSize);
        YccPicture scaled = untouched;
        EXPECT_EQ(ycc.ScaledInto(probe, 32, 24, kLanczos, kLanczosParam, scaled), row.scaled);
        if (!row.fullSize) {
            EXPECT_EQ(planes.width, 2);
        }
        if (!row.scaled) {
            EXPECT_EQ(scaled.width, 2);
        }
    }
}
