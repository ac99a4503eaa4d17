/*
 * These tests open real media files with the probe and compare its facts, frames and error texts
 * with what ffprobe reports or with fixed values. Each test follows the probe's order of calls:
 * LoadFile, then stream information or ReadFrame, with FrameReady and LastError telling how the
 * last read went. The fixture supplies a probe with its libraries loaded, and one probe opens file
 * after file, so the tests also show that nothing of the previous file remains. Failed queries
 * must reset their output to "no value", which is -1 for numbers and empty for text.
 */
#include "VideoTestSupport.h"

#include "app/video/FFmpegFunctions.h"

#include <QStringList>

using namespace framory;
using namespace framory::test;

namespace {

// The defaults matter: a duration that ffprobe does not know stays at -1, the value the probe is
// expected to give as well, and a width of 0 reveals that ffprobe gave no answer.
struct FfprobeFacts {
    int width = 0;
    int height = 0;
    std::string rate; // "num/den"
    std::int64_t durationUs = -1;
    long frames = 0;
};

// Asks in two runs, because the stream values and the container's duration come from different
// sections. With -count_frames ffprobe decodes the whole stream, so the count is of frames really
// read and not a number from the header.
FfprobeFacts AskFfprobe(const QString& path)
{
    FfprobeFacts f;
    const std::string q = Quoted(path);
    const std::string v =
        Run("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
            "stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 " +
            q);
    char rate[64] = {};
    // The output is one line such as "160,120,25/1,22". %63[^,] reads the rate up to the next
    // comma and leaves room for the terminating zero in the 64 bytes.
    std::sscanf(v.c_str(), "%d,%d,%63[^,],%ld", &f.width, &f.height, rate, &f.frames);
    f.rate = rate;
    const std::string d = Run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + q);
    // Seconds become microseconds by rounding: "10.900000" gives 10900000 even if the product
    // falls just below it. An empty answer or "N/A" must not reach std::stod, which throws on text
    // without a number.
    if (!d.empty() && d != "N/A")
        f.durationUs = std::llround(std::stod(d) * 1e6);
    return f;
}

// Tests every byte, so a single non-zero colour value is enough for false. A bitmap without bytes
// counts as black, which is why the width is checked beside it.
bool AllBlack(const Bitmap& b)
{
    for (std::size_t i = 0; i < b.byteSize(); ++i)
        if (b.bits()[i])
            return false;
    return true;
}

} // namespace

using Probe = LoadedProbe;

// Every video of the corpus: the facts agree with ffprobe, and reading
// frame after frame reaches the end with every frame ffprobe counts.
TEST_F(Probe, CorpusFilesOpenWithTheirFactsAndReadToTheEnd)
{
    const QStringList files = {"clip640x480_25fps_65s.avi",
                               "clip160x120_25fps_10.9s.avi",
                               "clip160x120_25fps_0.9s.avi",
                               "index_colour_64x48_25fps.nut",
                               "odd321x241_yuv444.mp4",
                               "h264_ntsc_160x120.mp4",
                               "mpeg1_ps.mpg",
                               "mpeg2.vob",
                               "wmv2.asf",
                               "rv10.rm",
                               "h263.3gp",
                               "mjpeg.mov",
                               "vp9.webm",
                               "two_video_streams.mkv",
                               "truncated.avi"};
    for (const QString& name : files) {
        // Adds the file name to each failure inside the loop, since the same checks run for every
        // file.
        SCOPED_TRACE(name.toStdString());
        const QString path = CorpusFile(name);
        const FfprobeFacts expected = AskFfprobe(path);
        // Without an answer from ffprobe the comparisons below would be against zeros.
        ASSERT_GT(expected.width, 0);

        ASSERT_TRUE(probe.LoadFile(path)) << probe.LastError().toStdString();
        TFileStreamInfo file;
        ASSERT_TRUE(probe.GetFileStreamInfo(file));
        EXPECT_EQ(file.Duration, expected.durationUs);
        TVideoStreamInfo video;
        ASSERT_TRUE(probe.GetVideoStreamInfo(video));
        EXPECT_EQ(video.Width, expected.width);
        EXPECT_EQ(video.Height, expected.height);
        // Compared as text, so the fraction must have the same terms: 50/2 would not pass for
        // 25/1.
        EXPECT_EQ(std::to_string(video.FrameRateNum) + "/" + std::to_string(video.FrameRateDen), expected.rate);
        EXPECT_FALSE(video.CodecName.isEmpty());

        long frames = 0;
        std::int64_t lastTime = -1;
        for (;;) {
            // With -1 the probe chooses the video stream itself. Its choice must agree with
            // ffprobe's v:0, which matters for the file with two video streams.
            const Bitmap& b = probe.ReadFrame(-1);
            // FrameReady is false at the end and after an error alike; the LastError check after
            // the loop tells the two apart.
            if (!probe.FrameReady())
                break;
            ++frames;
            ASSERT_EQ(b.width(), expected.width);
            ASSERT_EQ(b.height(), expected.height);
            EXPECT_GE(probe.FrameTime(), 0);
            lastTime = probe.FrameTime();
            // Ends the test if the reader never reports the end.
            ASSERT_LT(frames, 100000);
        }
        EXPECT_EQ(frames, expected.frames);
        EXPECT_GT(lastTime, 0);
        EXPECT_EQ(probe.LastError(), "stream eof reached.");
        // At the end: the working bitmap black at its size, the copy the last frame.
        const Bitmap& work = probe.WorkBitmap();
        EXPECT_EQ(work.width(), expected.width);
        EXPECT_TRUE(AllBlack(work));
        EXPECT_FALSE(AllBlack(probe.FrameBitmap()));
        EXPECT_EQ(probe.FrameBitmap().width(), expected.width);
        // Reading on reports the end again.
        probe.ReadFrame(-1);
        EXPECT_FALSE(probe.FrameReady());
        EXPECT_EQ(probe.LastError(), "stream eof reached.");
        probe.CloseFile();
        // A closed probe answers -1, which differs from an open file with 0 streams.
        EXPECT_EQ(probe.StreamCount(), -1);
    }
}

TEST_F(Probe, OpenFailuresGiveTheirMessagesAndLeaveTheProbeClosed)
{
    struct Case {
        const char* file;
        const char* suffix;
    } cases[] = {
        {"no such file.avi", ": no such file or directory"},
        {"corrupt.avi", ": Unknown format"},
        {"truncated.mp4", ": Error while parsing header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A good file is opened first, so the failing load has to close it: the stream count must
        // drop to -1 and not stay at the old file's value.
        ASSERT_TRUE(probe.LoadFile(CorpusFile("clip160x120_25fps_0.9s.avi")));
        const QString path = CorpusFile(c.file);
        EXPECT_FALSE(probe.LoadFile(path));
        EXPECT_EQ(probe.LastError(), path + c.suffix);
        EXPECT_FALSE(probe.FileOpen());
        EXPECT_EQ(probe.StreamCount(), -1);
        EXPECT_EQ(probe.FirstVideoStream(), -1);
    }
    // The second argument names the input format. An unknown name is reported without the file's
    // path, unlike the failures above.
    EXPECT_FALSE(probe.LoadFile(CorpusFile("still.png"), "no_such_format"));
    EXPECT_EQ(probe.LastError(), "Unknown input format: no_such_format");
}

TEST_F(Probe, StreamCountersAndStreamInfoFailures)
{
    // This file has video as stream 0 and audio as stream 1, so index 5 does not exist while index
    // 1 exists but has the wrong type. The two cases have different messages.
    ASSERT_TRUE(probe.LoadFile(CorpusFile("h264_ntsc_160x120.mp4")));
    EXPECT_EQ(probe.StreamCount(), 2);
    EXPECT_EQ(probe.VideoStreamCount(), 1);
    EXPECT_EQ(probe.AudioStreamCount(), 1);
    EXPECT_EQ(probe.SubtitleStreamCount(), 0);
    EXPECT_EQ(probe.FirstVideoStream(), 0);
    EXPECT_EQ(probe.FirstAudioStream(), 1);
    EXPECT_EQ(probe.FirstSubtitleStream(), -1);

    TVideoStreamInfo info;
    EXPECT_FALSE(probe.GetVideoStreamInfo(5, info));
    EXPECT_EQ(probe.LastError(), "stream index #5 is invalid.");
    EXPECT_FALSE(probe.GetVideoStreamInfo(1, info));
    EXPECT_EQ(probe.LastError(), "stream #1 is not video stream.");
    EXPECT_EQ(info.Width, -1);
    probe.ReadFrame(1);
    EXPECT_EQ(probe.LastError(), "stream #1 is not video stream.");
    // No frame of this file has been read yet, and the refused read must not create a picture.
    EXPECT_TRUE(probe.WorkBitmap().isEmpty());

    ASSERT_TRUE(probe.GetVideoStreamInfo(info));
    // 30000/1001 is about 29.97 frames per second; the exact fraction is kept instead of a rounded
    // rate.
    EXPECT_EQ(info.FrameRateNum, 30000);
    EXPECT_EQ(info.FrameRateDen, 1001);
    EXPECT_EQ(info.CodecName, "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
    EXPECT_FLOAT_EQ(info.AspectRatio, 160.0f / 120.0f);
    EXPECT_EQ(info.PixelFormat, AV_PIX_FMT_YUV420P);

    // Audio only: no video stream, and every field stays at "no value".
    ASSERT_TRUE(probe.LoadFile(CorpusFile("audio_only.wav")));
    // info still holds the values of the video file above, so the checks below show that a failed
    // query clears them.
    EXPECT_FALSE(probe.GetVideoStreamInfo(info));
    EXPECT_EQ(probe.LastError(), "no video stream.");
    EXPECT_EQ(info.Width, -1);
    EXPECT_EQ(info.Height, -1);
    EXPECT_EQ(info.StartTicks, -1);
    EXPECT_EQ(info.FrameRateNum, -1);
    EXPECT_FLOAT_EQ(info.AspectRatio, -1.0f);
    EXPECT_TRUE(info.CodecName.isEmpty() && info.Language.isEmpty());
    probe.ReadFrame(-1);
    EXPECT_FALSE(probe.FrameReady());
    EXPECT_EQ(probe.LastError(), "no video stream.");

    probe.CloseFile();
    TFileStreamInfo file;
    // A leftover title shows whether the failing call resets the structure or just returns false.
    file.Title = "old";
    EXPECT_FALSE(probe.GetFileStreamInfo(file));
    EXPECT_EQ(probe.LastError(), "file not loaded.");
    EXPECT_EQ(file.Duration, -1);
    EXPECT_EQ(file.BitRate, -1);
    EXPECT_TRUE(file.Title.isEmpty());
    EXPECT_FALSE(probe.GetVideoStreamInfo(info));
    EXPECT_EQ(probe.LastError(), "file not loaded.");
}

TEST_F(Probe, BrokenTimeBaseIsMendedInTheStream)
{
    ASSERT_TRUE(probe.LoadFile(CorpusFile("clip160x120_25fps_0.9s.avi")));
    // The stream belongs to the probe's open context, so the edits below are what the next query
    // reads.
    AVStream* st = probe.Context()->streams[0];
    // A denominator of 0 cannot be used to turn ticks into time. The query writes 1 into the
    // stream itself and leaves the numerator at 0, so every time becomes 0 while the tick values
    // stay as they are.
    st->time_base = {0, 0};
    st->start_time = 3;
    st->duration = 7;
    TVideoStreamInfo info;
    ASSERT_TRUE(probe.GetVideoStreamInfo(info));
    EXPECT_EQ(st->time_base.den, 1);
    EXPECT_EQ(info.StartTicks, 3);
    EXPECT_EQ(info.Start, 0); // 3 ticks of 0/1 seconds
    EXPECT_EQ(info.DurationTicks, 7);

    st->time_base = {1, 25};
    // An unknown start has two forms in the result: NoTimeValue in ticks and -1 as a time. The
    // duration is still known: a tick of 1/25 second is 40000 microseconds, so 7 ticks are 280000.
    st->start_time = AV_NOPTS_VALUE;
    ASSERT_TRUE(probe.GetVideoStreamInfo(info));
    EXPECT_EQ(info.StartTicks, NoTimeValue);
    EXPECT_EQ(info.Start, -1);
    EXPECT_EQ(info.Duration, 7 * 40000);
}
