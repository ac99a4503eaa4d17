// Runs on clips from real encoders, whose frames show their own numbers:
// transport and program streams with B-frames and clocks that do not start
// at 0, an elementary stream without a duration, variable frame rates, and
// clips shorter than a second. Every picture must be the first frame at or
// after its time, as the ffmpeg command decodes the clip; starts lie in the
// middle of groups of pictures, and the rates cover reading forward, seeking
// (at or below 0.3 per second) and pictures closer together than frames.
#include "tests/convert/ConversionHarness.h"
#include "tests/support/IndexClips.h"

#include "app/convert/ConversionWindow.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QImageReader>
#include <QRadioButton>
#include <QSpinBox>
#include <QLabel>

#include <cmath>

using namespace convtest;

namespace {

struct RunCase {
    std::int64_t start; // microseconds
    std::int64_t length;
    double ips;
};

// Runs each case on the clip and compares every picture with the frame the
// decode of the ffmpeg command puts at or after its time.
void ExpectEveryPictureIsTheRightFrame(ConversionTest& test, const QString& clip, std::initializer_list<RunCase> cases)
{
    const std::vector<std::int64_t> times = indexclips::Times(clip);
    ASSERT_FALSE(times.empty()) << clip.toStdString();
    int n = 0;
    for (const RunCase& c : cases) {
        const std::int64_t end = std::min(c.start + c.length, Form1->VideoDuration);
        const QString folder = test.Out(QStringLiteral("%1-%2").arg(clip).arg(n++));
        test.Range(c.start, end, c.ips);
        test.RunTo(folder, 1);
        const QStringList files = test.Files(folder);
        const int count = std::max(1, int(std::nearbyint((end - c.start) / 1e6 * c.ips)));
        const std::string what =
            clip.toStdString() + " from " + std::to_string(c.start) + " at " + std::to_string(c.ips);
        ASSERT_EQ(files.size(), count) << what;
        const std::int64_t step = std::llround(1000000.0 / c.ips);
        for (int r = 0; r < files.size(); ++r) {
            const QImage picture(folder + QLatin1Char('/') + files[r]);
            ASSERT_FALSE(picture.isNull()) << what;
            EXPECT_EQ(indexclips::NumberShown(picture), indexclips::FirstAtOrAfter(times, c.start + r * step))
                << what << ", picture " << r;
        }
        EXPECT_EQ(RUN_FORM->LastRun().repeated, 0) << what;
    }
}

class RealEncoderRun : public ConversionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealEncoderRun, EveryPictureIsTheFirstFrameAtOrAfterItsTime)
{
    const QString clip = QString::fromLatin1(GetParam());
    Open(indexclips::Path(clip));
    ExpectEveryPictureIsTheRightFrame(*this, clip,
                                      {
                                          {1100000, 2000000, 2},   // forward, gaps between pictures
                                          {450000, 5000000, 0.3},  // a seek for each picture
                                          {2700000, 1000000, 7.5}, // forward from the middle of a group
                                          {3350000, 600000, 30},   // pictures closer than the frames
                                      });
}

INSTANTIATE_TEST_SUITE_P(Clips,
                         RealEncoderRun,
                         ::testing::ValuesIn(indexclips::kRealEncoderClips),
                         indexclips::CaseName);

// An animation takes its pictures straight from the decoded frame, scaled
// to the output size: each of its frames must still be the first frame at or
// after its time, read forward and seeking.
TEST_F(ConversionTest, AnimationFramesAreTheFirstFrameAtOrAfterTheirTimes)
{
    struct AnimatedModeWhileRunning {
        AnimatedModeWhileRunning() { Form1->RadioButton2->setChecked(true); }
        ~AnimatedModeWhileRunning()
        {
            Form1->RadioButton1->setChecked(true);
            Form1->pic_width->setValue(Form1->VideoWidth);
            Form1->pic_height->setValue(Form1->VideoHeight);
        }
    } animated;
    int n = 0;
    for (const char* name : {"h264_bframes_offset.ts", "vp9_vfr.webm"}) {
        const QString clip = QString::fromLatin1(name);
        const std::vector<std::int64_t> times = indexclips::Times(clip);
        ASSERT_FALSE(times.empty()) << name;
        Open(indexclips::Path(clip));
        Form1->CheckBox5->setChecked(false);
        Form1->CheckBox5Click();
        Form1->pic_width->setValue(96); // three quarters of the clip's width, half its height
        Form1->pic_height->setValue(48);
        for (const RunCase& c : {RunCase{1100000, 2000000, 5}, RunCase{450000, 5000000, 0.3}}) {
            const QString folder = Out(QStringLiteral("gif%1").arg(n++));
            Range(c.start, c.start + c.length, c.ips);
            RunTo(folder, 0, [](TRUN_FORM* f) { f->RadioButton3->click(); }); // "Best"
            const QStringList files = Files(folder);
            ASSERT_EQ(files.size(), 1) << name;
            QImageReader gif(folder + QLatin1Char('/') + files[0]);
            const std::int64_t step = std::llround(1000000.0 / c.ips);
            int r = 0;
            for (QImage frame; gif.read(&frame); ++r) {
                EXPECT_EQ(frame.size(), QSize(96, 48)) << name;
                EXPECT_EQ(indexclips::NumberShown(frame), indexclips::FirstAtOrAfter(times, c.start + r * step))
                    << name << " at " << c.ips << ", picture " << r;
            }
            EXPECT_EQ(r, int(std::nearbyint(c.length / 1e6 * c.ips))) << name;
        }
    }
}

// Clips shorter than a second open with their own length, and a run over
// them takes at least one picture.
TEST_F(ConversionTest, ClipsShorterThanASecondOpenAndGivePictures)
{
    Open(indexclips::Path(QStringLiteral("h264_0.4s.mp4")));
    EXPECT_EQ(Form1->VideoDuration, 400000);
    EXPECT_EQ(Form1->frame_info->text(), QStringLiteral("12"));
    EXPECT_EQ(Form1->fps_info->text(), QStringLiteral("30 FPS"));
    ExpectEveryPictureIsTheRightFrame(*this, QStringLiteral("h264_0.4s.mp4"), {{0, 400000, 30}, {100000, 400000, 1}});

    Open(indexclips::Path(QStringLiteral("h264_one_frame.mp4")));
    EXPECT_GT(Form1->VideoDuration, 0);
    EXPECT_EQ(Form1->frame_info->text(), QStringLiteral("1"));
    ExpectEveryPictureIsTheRightFrame(*this, QStringLiteral("h264_one_frame.mp4"), {{0, 1000000, 1}});
}

// The run's position counts one frame interval for every frame it passes,
// the frames the decoder left out among them: once the frames run out, the
// position decides whether the run has reached its end.
TEST_F(ConversionTest, TheRunsPositionCountsEveryFramePassed)
{
    const QString clip = QStringLiteral("h264_bframes_offset.ts");
    const std::vector<std::int64_t> times = indexclips::Times(clip);
    ASSERT_FALSE(times.empty());
    Open(indexclips::Path(clip));
    // within the first group of pictures: read forward from the start, no seek
    Range(0, 1900000, 4);
    RunTo(Out(QStringLiteral("position")), 1);
    ASSERT_EQ(RUN_FORM->LastRun().written, 8);
    const int lastPictureFrame = indexclips::FirstAtOrAfter(times, 1750000);
    EXPECT_EQ(Form1->CurrentPosition, (lastPictureFrame + 1) * Form1->FrameInterval);
}

// An elementary stream has no duration in any header: its length comes from
// its last time stamp. (The ffmpeg command leaves out the stream's last frame,
// so the length may be one frame more than its list.)
TEST_F(ConversionTest, ElementaryStreamTakesItsLengthFromItsTimeStamps)
{
    const std::vector<std::int64_t> times = indexclips::Times(QStringLiteral("mpeg2_no_duration.m2v"));
    ASSERT_FALSE(times.empty());
    Open(indexclips::Path(QStringLiteral("mpeg2_no_duration.m2v")));
    const double listed = double(times.back() + 33333);
    EXPECT_GE(double(Form1->VideoDuration), listed - 1000.0);
    EXPECT_LE(double(Form1->VideoDuration), listed + 33333 + 1000.0);
    EXPECT_NEAR(Form1->frame_info->text().toDouble(), double(times.size()), 1.0);
    EXPECT_EQ(Form1->fps_info->text(), QStringLiteral("30 FPS"));
}

} // namespace

namespace {

// A WebM cut in half still claims its whole length: the pictures past the
// readable data repeat the last frame read, keep their numbers, and the run
// says how many they are and from which time.
TEST_F(ConversionTest, PicturesPastTheReadableDataAreReported)
{
    const QByteArray whole = ReadAll(indexclips::Path(QStringLiteral("vp9_vfr.webm")));
    ASSERT_FALSE(whole.isEmpty());
    const QString cut = Out(QStringLiteral("cut.webm"));
    WriteAll(cut, whole.left(whole.size() / 2));
    Open(cut);
    ASSERT_GT(Form1->VideoDuration, 5000000);
    const QString out = Out(QStringLiteral("cut"));
    Range(0, 5000000, 1);
    RunTo(out, 1);
    const QStringList files = Files(out);
    ASSERT_EQ(files.size(), 5);
    const TRUN_FORM::RunFigures& run = RUN_FORM->LastRun();
    EXPECT_EQ(run.written, 5);
    ASSERT_GT(run.repeated, 0);
    ASSERT_LT(run.repeated, 5);
    EXPECT_GT(run.repeatedFrom, 0);
    // the repeated pictures show the frame of the last readable time
    const std::vector<std::int64_t> times = indexclips::Times(QStringLiteral("vp9_vfr.webm"));
    const int last = indexclips::FirstAtOrAfter(times, run.repeatedFrom);
    for (int r = 5 - run.repeated; r < 5; ++r)
        EXPECT_EQ(indexclips::NumberShown(QImage(out + QLatin1Char('/') + files[r])), last) << r;
    EXPECT_TRUE(
        Asked(QStringLiteral("%1 of the pictures repeat the last readable frame:\r   the video could not be read past ")
                  .arg(run.repeated)));
}

} // namespace
