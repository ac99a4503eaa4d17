// Frames scaled straight from the decoder's pixels, against the ffmpeg
// command's own decode of the same clip scaled to the same size with the same
// filter: the same frame, the same way up, the same colours.
#include "VideoTestSupport.h"

#include "app/video/FrameScaler.h"
#include "app/video/FrameSeek.h"

#include <QFileInfo>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <vector>

using namespace framory;
using namespace framory::test;

namespace {

// ffmpeg's frames of the clip, turned upright, then scaled to width x height
// with Lanczos and the same rounding, as packed blue-green-red.
std::vector<std::uint8_t> FfmpegScaledFrames(const QString& file, int width, int height)
{
    const std::string command = "ffmpeg -nostdin -v error -i " + Quoted(file) + " -vf scale=" + std::to_string(width) +
                                ":" + std::to_string(height) +
                                ":flags=lanczos+accurate_rnd+full_chroma_int+full_chroma_inp"
                                " -pix_fmt bgr24 -f rawvideo -";
    return CommandBytes(command);
}

struct Difference {
    int largest = 0;
    double mean = 0;
};

Difference Compare(const Bitmap& b, const std::uint8_t* packed)
{
    Difference d;
    long long sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width() * 3; ++x) {
            const int e = std::abs(int(b.scanLine(y)[x]) - int(packed[std::size_t(y) * b.width() * 3 + x]));
            d.largest = std::max(d.largest, e);
            sum += e;
        }
    d.mean = double(sum) / (double(b.width()) * b.height() * 3);
    return d;
}

struct ScaledCase {
    const char* file; // under the geometry or the corpus folder
    int width, height;
};

void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.file << " to " << c.width << "x" << c.height; }

QString ClipPath(const char* name)
{
    const QString geometry = QStringLiteral(FRAMORY_TEST_DATA_DIR "/geometry/") + QLatin1String(name);
    return QFileInfo::exists(geometry) ? geometry : CorpusFile(QLatin1String(name));
}

} // namespace

class ScaledFrame : public LoadedProbe, public ::testing::WithParamInterface<ScaledCase> {};

// Every frame in turn, then the second again after a seek: each equals
// ffmpeg's (to one level where the turn comes before ffmpeg's scaling and
// after ours) and none of them is its neighbour.
TEST_P(ScaledFrame, IsFfmpegsFrameScaledTheSameWay)
{
    const ScaledCase c = GetParam();
    const QString clip = ClipPath(c.file);
    ASSERT_TRUE(probe.LoadFile(clip)) << probe.LastError().toStdString();
    const std::vector<std::uint8_t> expected = FfmpegScaledFrames(clip, c.width, c.height);
    const std::size_t frameBytes = std::size_t(c.width) * c.height * 3;
    ASSERT_GE(expected.size(), 3 * frameBytes);
    TFrameScaler scaler;
    const auto expectFrame = [&](int index) {
        Bitmap scaled;
        ASSERT_TRUE(scaler.ScaleInto(probe, c.width, c.height, kLanczos, kLanczosParam, scaled));
        ASSERT_EQ(scaled.width(), c.width);
        ASSERT_EQ(scaled.height(), c.height);
        const Difference same = Compare(scaled, expected.data() + index * frameBytes);
        EXPECT_LE(same.largest, 1) << "frame " << index;
        EXPECT_LT(same.mean, 0.05) << "frame " << index;
        const int neighbour = index == 0 ? 1 : index - 1;
        EXPECT_GT(Compare(scaled, expected.data() + neighbour * frameBytes).mean, 10 * same.mean + 0.05)
            << "frame " << index << " looks like frame " << neighbour;
    };
    for (int index = 0; index < 3; ++index) {
        probe.ReadFrame(-1);
        ASSERT_TRUE(probe.FrameReady()) << "frame " << index;
        expectFrame(index);
    }
    // Back to the second frame (25 per second), as the run seeks.
    ASSERT_EQ(SeekToFrameAt(probe, 40000).outcome, FrameSeekResult::Reached);
    expectFrame(1);
}

// Pictures without chroma planes to scale (RGB, here a PNG) and a probe
// without a frame leave the picture alone: the caller goes the full-size way.
TEST_F(LoadedProbe, FramesWithoutADirectRouteAreLeftToTheFullSizeWay)
{
    TFrameScaler scaler;
    Bitmap untouched(2, 2);
    const Bitmap before = untouched;
    EXPECT_FALSE(scaler.ScaleInto(probe, 32, 24, kLanczos, kLanczosParam, untouched)); // nothing open
    ASSERT_TRUE(probe.LoadFile(CorpusFile(QStringLiteral("still.png")))) << probe.LastError().toStdString();
    EXPECT_FALSE(scaler.ScaleInto(probe, 32, 24, kLanczos, kLanczosParam, untouched)); // nothing read
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_FALSE(scaler.ScaleInto(probe, 32, 24, kLanczos, kLanczosParam, untouched));
    ASSERT_TRUE(probe.LoadFile(CorpusFile(QStringLiteral("mjpeg.mov"))));
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady());
    probe.CloseFile();
    EXPECT_FALSE(scaler.ScaleInto(probe, 32, 24, kLanczos, kLanczosParam, untouched)); // closed since
    EXPECT_EQ(untouched, before);
}

INSTANTIATE_TEST_SUITE_P(Clips,
                         ScaledFrame,
                         ::testing::Values(ScaledCase{"h264_854x48.mp4", 301, 17},
                                           ScaledCase{"hevc10_854x48.mp4", 213, 24},
                                           ScaledCase{"h264_444_321x48.mp4", 160, 24},
                                           ScaledCase{"bt709_full_96x54.mp4", 48, 27},
                                           ScaledCase{"mjpeg.mov", 80, 60},
                                           ScaledCase{"rotate90_100x48.mp4", 24, 50},
                                           ScaledCase{"antitranspose_100x48.mp4", 24, 50},
                                           ScaledCase{"mirror_100x48.mp4", 50, 24},
                                           ScaledCase{"upright_100x48.mp4", 100, 48}),
                         ClipCaseName<ScaledCase>);
