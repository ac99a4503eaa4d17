#include "VideoTestSupport.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FrameSeek.h"
#include "tests/support/IndexClips.h"

#include <optional>

using namespace framory;
using namespace framory::test;

namespace {

// Frame i of the index clip is flat blue 128, green 255 - i, red i.
int IndexOf(const Bitmap& b, int x = 0, int y = 0)
{
    const std::uint8_t* p = b.scanLine(y) + 3 * x;
    EXPECT_EQ(p[0], 128);
    EXPECT_EQ(p[1], 255 - p[2]);
    return p[2];
}

} // namespace

using Reader = LoadedProbe;

TEST_F(Reader, FramesComeInOrderWithTheirTimesAndColours)
{
    ASSERT_TRUE(probe.LoadFile(CorpusFile("index_colour_64x48_25fps.nut")));
    for (int i = 0; i < 100; ++i) {
        probe.ReadFrame(-1);
        ASSERT_TRUE(probe.FrameReady()) << i << " " << probe.LastError().toStdString();
        EXPECT_EQ(probe.FrameTime(), i * 40000);
        const Bitmap& frame = probe.FrameBitmap();
        ASSERT_EQ(frame.width(), 64);
        ASSERT_EQ(frame.height(), 48);
        EXPECT_EQ(IndexOf(frame), i);
        EXPECT_EQ(IndexOf(frame, 63, 47), i);
    }
    // The working bitmap and the copy hold the same picture, in either
    // order of looking.
    EXPECT_EQ(probe.WorkBitmap(), probe.FrameBitmap());
    probe.ReadFrame(-1);
    EXPECT_FALSE(probe.FrameReady());
    EXPECT_EQ(IndexOf(probe.FrameBitmap()), 99);
}

TEST_F(Reader, SeekingAsTheMainWindowDoesLandsOnTheFrame)
{
    ASSERT_TRUE(probe.LoadFile(CorpusFile("index_colour_64x48_25fps.nut")));
    probe.SetReadFlag(SeekAny, false);
    probe.SetReadFlag(SeekBackward, true);
    EXPECT_EQ(probe.SeekFlags(), SeekBackward);
    struct Case {
        std::int64_t time;
        int frame;
    } cases[] = {{2000000, 50}, {1240000, 31}, {0, 0}, {-5000000, 0}, {3960000, 99}, {440000, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_TRUE(probe.Seek(-1, c.time)) << probe.LastError().toStdString();
        do
            probe.ReadFrame(-1);
        while (probe.FrameReady() && probe.FrameTime() < c.time);
        ASSERT_TRUE(probe.FrameReady());
        EXPECT_EQ(probe.FrameTime(), std::max<std::int64_t>(c.time, 0));
        EXPECT_EQ(IndexOf(probe.FrameBitmap()), c.frame);
    }
}

TEST_F(Reader, ReadingAtATimeAndTheRepeatedRequest)
{
    ASSERT_TRUE(probe.LoadFile(CorpusFile("index_colour_64x48_25fps.nut")));
    const Bitmap& first = probe.ReadFrame(-1, 1200000);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.FrameTime(), 1200000);
    EXPECT_EQ(IndexOf(first), 30);

    // The same request again returns the kept frame without decoding.
    const Bitmap& again = probe.ReadFrame(-1, 1200000);
    EXPECT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.FrameTime(), -1);
    EXPECT_EQ(IndexOf(again), 30);

    // Moving on reads the next frame from there.
    probe.ReadFrame(-1);
    EXPECT_EQ(IndexOf(probe.WorkBitmap()), 31);
    // A request elsewhere seeks; the picture is the one its time says.
    probe.ReadFrame(0, 80000);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_GE(probe.FrameTime(), 80000);
    EXPECT_EQ(IndexOf(probe.WorkBitmap()), probe.FrameTime() / 40000);
}

TEST_F(Reader, SeekFailuresAndMisuse)
{
    EXPECT_FALSE(probe.Seek(-1, 0));
    EXPECT_EQ(probe.LastError(), "file not loaded.");
    probe.ReadFrame(-1);
    EXPECT_EQ(probe.LastError(), "file not loaded.");
    EXPECT_TRUE(probe.WorkBitmap().isEmpty());

    ASSERT_TRUE(probe.LoadFile(CorpusFile("clip160x120_25fps_0.9s.avi")));
    EXPECT_FALSE(probe.Seek(7, 1000));
    EXPECT_EQ(probe.LastError(), "stream index #7 is invalid.");
    probe.ReadFrame(7);
    EXPECT_EQ(probe.LastError(), "stream index #7 is invalid.");

    // A context opened elsewhere is never read, seeked or closed by the probe.
    AVFormatContext* foreign = nullptr;
    const std::string path = CorpusFile("clip160x120_25fps_0.9s.avi").toStdString();
    ASSERT_EQ(ff::avformat_open_input(&foreign, path.c_str(), nullptr, nullptr), 0);
    probe.AttachContext(foreign);
    EXPECT_FALSE(probe.OwnsContext());
    EXPECT_EQ(probe.StreamCount(), 1);
    EXPECT_THROW(probe.Seek(-1, 0), EAVProbeError);
    EXPECT_EQ(probe.LastError(), "file cannot be seeked, handle is readonly.");
    EXPECT_THROW(probe.ReadFrame(-1), EAVProbeError);
    EXPECT_EQ(probe.LastError(), "frame cannot be read, handle is readonly.");
    probe.CloseFile();
    EXPECT_NE(foreign->iformat, nullptr); // still open: the probe did not close it
    ff::avformat_close_input(&foreign);
}

TEST_F(Reader, OddWidthRowsLeaveTheirPaddingAlone)
{
    ASSERT_TRUE(probe.LoadFile(CorpusFile("odd321x241_yuv444.mp4")));
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady());
    auto& work = const_cast<Bitmap&>(probe.WorkBitmap());
    ASSERT_EQ(work.width(), 321);
    ASSERT_EQ(work.height(), 241);
    ASSERT_EQ(work.stride(), 964);
    for (int y = 0; y < work.height(); ++y)
        work.scanLine(y)[963] = 0xAB;
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady());
    const Bitmap& next = probe.WorkBitmap();
    int lit = 0;
    for (int y = 0; y < next.height(); ++y) {
        EXPECT_EQ(next.scanLine(y)[963], 0xAB) << y;
        lit += next.scanLine(y)[960] | next.scanLine(y)[961] | next.scanLine(y)[962] ? 1 : 0;
    }
    EXPECT_GT(lit, 0); // the last pixel of the rows was written
}

TEST_F(Reader, StillPictureIsReadOnceAndKept)
{
    ASSERT_TRUE(probe.LoadFile(CorpusFile("still.png")));
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady()) << probe.LastError().toStdString();
    EXPECT_TRUE(probe.StillImageOpen());
    const Bitmap picture = probe.FrameBitmap();
    EXPECT_EQ(picture.width(), 64);
    for (int i = 0; i < 3; ++i) {
        const Bitmap& again = probe.ReadFrame(-1);
        EXPECT_TRUE(probe.FrameReady());
        EXPECT_EQ(probe.FrameTime(), -1);
        EXPECT_EQ(again, picture);
    }
    EXPECT_TRUE(probe.Seek(-1, 5000000));

    // Named as image2 explicitly, the same holds.
    ASSERT_TRUE(probe.LoadFile(CorpusFile("still.png"), "image2"));
    EXPECT_EQ(probe.InputFormatName(), "image2");
    probe.ReadFrame(-1);
    probe.ReadFrame(-1);
    EXPECT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.WorkBitmap(), picture);
}

TEST_F(Reader, SecondStreamTakesOverTheDecoder)
{
    ASSERT_TRUE(probe.LoadFile(CorpusFile("two_video_streams.mkv")));
    EXPECT_EQ(probe.VideoStreamCount(), 2);
    EXPECT_EQ(probe.ReadFrame(0)->width(), 160);
    EXPECT_EQ(probe.OpenDecoderStream(), 0);
    EXPECT_EQ(probe.ReadFrame(1)->width(), 96);
    EXPECT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.OpenDecoderStream(), 1);
    EXPECT_EQ(probe.ReadFrame(0, 0)->width(), 160);
    EXPECT_EQ(probe.OpenDecoderStream(), 0);
    // The decoder lock is free again after every open and close.
    EXPECT_TRUE(DecoderLock().try_lock());
    DecoderLock().unlock();
}

TEST_F(Reader, KeyFrameAtOrBeforeComesFromTheIndexWithoutReading)
{
    EXPECT_EQ(probe.KeyFrameAtOrBefore(1000000), -1); // no file
    // Key frames every second (every 25th frame).
    ASSERT_TRUE(probe.LoadFile(CorpusFile("clip160x120_25fps_10.9s.avi")));
    const struct {
        std::int64_t time, key;
    } cases[] = {
        {-5, 0},
        {0, 0},
        {960000, 0},
        {1000000, 1000000},
        {1039999, 1000000},
        {2960000, 2000000},
        {10880000, 10000000},
        {60000000, 10000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(probe.KeyFrameAtOrBefore(c.time), c.key) << c.time;

    // Nothing was read: the first frame still comes first.
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.FrameTime(), 0);

    // A backward seek lands on the frame the index named.
    const std::int64_t key = probe.KeyFrameAtOrBefore(7500000);
    probe.SetReadFlag(SeekAny, false);
    probe.SetReadFlag(SeekBackward, true);
    ASSERT_TRUE(probe.Seek(-1, 7500000));
    probe.ReadFrame(-1);
    ASSERT_TRUE(probe.FrameReady());
    EXPECT_EQ(probe.FrameTime(), key);
}

// A read that the time limit cuts short is no end of the file: the reader
// goes back to where it stood, and the frames go on from the one after the
// last frame delivered, none lost and none twice, on a clip whose frames
// depend on one another (H.264 with B-frames in a transport stream).
TEST_F(Reader, AReadCutShortByTheTimeLimitGoesOnWhereItStood)
{
    const QString clip = QStringLiteral(FRAMORY_TEST_DATA_DIR "/index-clips/h264_bframes_offset.ts");
    ASSERT_TRUE(probe.LoadFile(clip));
    auto number = [&] {
        const Bitmap& b = probe.FrameBitmap();
        int n = 0;
        for (int bit = 0; bit < 16; ++bit)
            if (b.scanLine((bit / 8) * 48 + 24)[3 * ((bit % 8) * 16 + 8) + 1] > 128)
                n |= 1 << bit;
        return n;
    };
    std::vector<int> seen;
    for (int i = 0; i < 40; ++i) {
        probe.ReadFrame(-1);
        ASSERT_TRUE(probe.FrameReady());
        seen.push_back(number());
    }
    // every read is cut short at once: no frame, and no end of the file
    TCustomAVProbe::SetIoTimeLimit(std::chrono::milliseconds(0));
    for (int i = 0; i < 2; ++i) {
        probe.ReadFrame(-1);
        EXPECT_FALSE(probe.FrameReady());
        EXPECT_FALSE(probe.EndOfStream());
        EXPECT_EQ(probe.LastError(), QStringLiteral("stream read timed out."));
    }
    TCustomAVProbe::SetIoTimeLimit(std::chrono::seconds(15));
    for (probe.ReadFrame(-1); probe.FrameReady(); probe.ReadFrame(-1))
        seen.push_back(number());
    EXPECT_TRUE(probe.EndOfStream()) << probe.LastError().toStdString();
    std::string all;
    for (int n : seen)
        all += std::to_string(n) + " ";
    ASSERT_EQ(seen.size(), 180u) << all;
    for (int i = 0; i < 180; ++i)
        EXPECT_EQ(seen[i], i);
}

// A user that takes only the first frame at or after each of a series of
// times lets the decoder leave out the frames no other frame refers to.
// Reading forward to those times, as a conversion run does, gives the same
// frame for every time, the last frame of the video for the times past it,
// and decodes fewer frames: every frame is either decoded or counted as left
// out. Times closer together than the frames need every frame.
class FramesTaken : public LoadedProbe, public ::testing::WithParamInterface<const char*> {};

TEST_P(FramesTaken, AtPictureTimesLeaveOutOthersAndKeepTheSameFrames)
{
    struct Reading {
        std::vector<std::string> kept; // number and time per time read to
        std::int64_t decoded = 0;
        std::int64_t leftOut = 0;
    };
    const auto readForward = [&](std::int64_t step, bool hinted) {
        Reading reading;
        EXPECT_TRUE(probe.LoadFile(indexclips::Path(GetParam()))) << probe.LastError().toStdString();
        // 6 s of frames 33 ms apart; the last times lie past them
        for (std::int64_t target = 0; target <= 6600000; target += step) {
            std::optional<FramesTakenAt> taken;
            if (hinted)
                taken.emplace(probe, target, step);
            while (!(probe.FrameReady() && probe.FrameTime() >= target)) {
                probe.ReadFrame(-1);
                if (!probe.FrameReady())
                    break;
            }
            const Bitmap& b = probe.FrameBitmap();
            const int number =
                indexclips::NumberShown(b.width(), b.height(), [&](int x, int y) { return b.scanLine(y)[3 * x + 1]; });
            reading.kept.push_back(std::to_string(target) + ": " + (probe.FrameReady() ? "" : "past the end, ") +
                                   std::to_string(number) + " at " + std::to_string(probe.FrameBitmapTime()));
        }
        reading.decoded = probe.FramesDecoded();
        reading.leftOut = probe.FramesLeftOut();
        probe.CloseFile();
        return reading;
    };
    const struct {
        std::int64_t step;
        bool someLeftOut;
    } cases[] = {{20000, false}, {110000, true}, {400000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        const Reading whole = readForward(c.step, false);
        const Reading hinted = readForward(c.step, true);
        EXPECT_EQ(hinted.kept, whole.kept);
        EXPECT_EQ(whole.leftOut, 0);
        EXPECT_EQ(hinted.leftOut > 0, c.someLeftOut) << hinted.leftOut;
        EXPECT_EQ(hinted.decoded + hinted.leftOut, whole.decoded);
        // the last times lie past the last frame, which they show again
        EXPECT_NE(whole.kept.back().find("past the end"), std::string::npos) << whole.kept.back();
    }
}

INSTANTIATE_TEST_SUITE_P(BFrameClips,
                         FramesTaken,
                         ::testing::Values("h264_bframes_offset.ts", "mpeg2_bframes.vob", "hevc_bframes.mp4"),
                         indexclips::CaseName);

// A run asks for more decoder threads while the preview's decoder is open;
// the change waits for the next seek, where decoding starts anew at a key
// frame. Frames read after the change, before and after that seek, and after
// changing back, are the frames of a plain reading.
class DecoderThreadChange : public LoadedProbe, public ::testing::WithParamInterface<const char*> {};

TEST_P(DecoderThreadChange, TakesEffectAtTheNextSeekWithTheSameFrames)
{
    const auto shown = [&] {
        const Bitmap& b = probe.FrameBitmap();
        return std::to_string(indexclips::NumberShown(b.width(), b.height(),
                                                      [&](int x, int y) { return b.scanLine(y)[3 * x + 1]; })) +
               " at " + std::to_string(probe.FrameTime());
    };
    const auto readFrom = [&](std::int64_t seekTo, int frames) {
        std::vector<std::string> seen;
        SeekToFrameAt(probe, seekTo);
        for (int i = 0; i < frames && probe.FrameReady(); ++i, probe.ReadFrame(-1))
            seen.push_back(shown());
        return seen;
    };
    ASSERT_TRUE(probe.LoadFile(indexclips::Path(GetParam()))) << probe.LastError().toStdString();
    const std::vector<std::string> plainStart = readFrom(0, 40);
    const std::vector<std::string> plainLater = readFrom(2500000, 30);
    ASSERT_EQ(plainStart.size(), 40u);
    ASSERT_EQ(plainLater.size(), 30u);

    // Changed in the middle of a reading: it goes on with the open decoder.
    std::vector<std::string> seen;
    SeekToFrameAt(probe, 0);
    for (int i = 0; i < 40; ++i, probe.ReadFrame(-1)) {
        if (i == 17)
            probe.SetDecoderThreads(5);
        seen.push_back(shown());
    }
    EXPECT_EQ(seen, plainStart);
    // The seek opens the decoder with five threads; then back to the default.
    EXPECT_EQ(readFrom(2500000, 30), plainLater);
    probe.SetDecoderThreads(0);
    EXPECT_EQ(readFrom(0, 40), plainStart);
    EXPECT_EQ(probe.DecoderThreads(), 0);
}

INSTANTIATE_TEST_SUITE_P(BFrameClips,
                         DecoderThreadChange,
                         ::testing::Values("h264_bframes_offset.ts", "mpeg2_bframes.vob"),
                         indexclips::CaseName);
