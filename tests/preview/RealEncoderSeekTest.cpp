// Seeks of the player on clips from real encoders whose frames show their
// own numbers: a seek shows the frame after the first one at or after its
// target (the frame after the first frame of the video, when that is where
// reading starts), whatever the container's clock and the encoder's frame
// order; timeline clicks land the same way.
#include "PreviewTestSupport.h"
#include "tests/support/IndexClips.h"

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

int NumberOnScreen()
{
    const framory::Bitmap& shown = Form1->FrameCopy;
    return indexclips::NumberShown(shown.width(), shown.height(),
                                   [&](int x, int y) { return int(shown.scanLine(y)[3 * x + 1]); });
}

// The frame a seek to t shows.
int ShownAfterSeek(const std::vector<std::int64_t>& times, std::int64_t t)
{
    const int k = indexclips::FirstAtOrAfter(times, t);
    return k == 1 ? 1 : std::min(k + 1, int(times.size()) - 1);
}

class RealEncoderSeek : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        EnsureForms();
        ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
        Form1->StopRequested = false;
    }
};

TEST_P(RealEncoderSeek, SeeksAndTimelineClicksShowTheRightFrame)
{
    const QString clip = QString::fromLatin1(GetParam());
    const std::vector<std::int64_t> times = indexclips::Times(clip);
    ASSERT_GT(times.size(), 100u);
    ASSERT_TRUE(OpenVideo(indexclips::Path(clip)));
    // forward, backward, within the first frames, and to the first frame
    for (const std::int64_t target : {1100000, 2450000, 4300000, 700000, 3010000, 20000, 0}) {
        ASSERT_TRUE(Form1->SeekToTime(target)) << target;
        EXPECT_EQ(NumberOnScreen(), ShownAfterSeek(times, target)) << clip.toStdString() << " at " << target;
    }
    for (const int x : {40, 97, 150, 61}) {
        const std::int64_t frame = std::llrint(double(x - 6) / (207.0 / double(Form1->TotalFrames)));
        const std::int64_t target = Form1->TimeOfFrame(frame);
        Form1->PaintBox1MouseDown(x);
        EXPECT_EQ(NumberOnScreen(), ShownAfterSeek(times, target)) << clip.toStdString() << " click at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips,
                         RealEncoderSeek,
                         ::testing::ValuesIn(indexclips::kRealEncoderClips),
                         indexclips::CaseName);

} // namespace

namespace {

// A still picture opens as a video; a seek into it ends on
// that picture instead of reading it again forever.
TEST(StillPictureSeek, EndsOnThePicture)
{
    EnsureForms();
    ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
    Form1->StopRequested = false;
    ASSERT_TRUE(OpenVideo(kCorpus + QStringLiteral("still.png")));
    EXPECT_TRUE(Form1->SeekToTime(Form1->VideoDuration / 2));
    EXPECT_FALSE(Form1->FrameCopy.isEmpty());
}

} // namespace
