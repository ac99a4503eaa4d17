// Scenes, repeats and key frames on clips made with the ffmpeg command:
// hard cuts between different sources found at their first frame; a slow
// pan, a camera flash and grain found as nothing; one picture per distinct
// slide; the key frames the ffprobe command lists, and no other frame.
#include "VideoTestSupport.h"

#include "app/video/FrameSignature.h"
#include "app/video/SceneCuts.h"

#include <QStringList>

#include <cmath>
#include <functional>
#include <sstream>
#include <vector>

using namespace framory;
using namespace framory::test;

namespace {

QString SceneClip(const char* name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/scenes/") + QLatin1String(name); }

std::string Seconds(const std::vector<std::int64_t>& times)
{
    std::ostringstream out;
    for (std::int64_t t : times)
        out << double(t) / 1e6 << ' ';
    return out.str();
}

class SceneTest : public LoadedProbe {
protected:
    // Reads every frame of the clip, handing each one's time and signature on.
    void EachFrame(const char* clip, const std::function<void(std::int64_t, const TFrameSignature&)>& look)
    {
        ASSERT_TRUE(probe.LoadFile(SceneClip(clip))) << probe.LastError().toStdString();
        TSignatureMaker maker;
        TFrameSignature signature;
        for (probe.ReadFrame(-1, 0); probe.FrameReady(); probe.ReadFrame(-1)) {
            ASSERT_TRUE(maker.Make(probe.DecodedFrame(), signature));
            look(probe.FrameTime(), signature);
        }
    }

    std::vector<std::int64_t> SceneStarts(const char* clip, int sensitivity = kDefaultSensitivity)
    {
        TSceneCutFinder finder(sensitivity);
        std::vector<std::int64_t> starts;
        EachFrame(clip, [&](std::int64_t time, const TFrameSignature& frame) {
            if (const TSceneStep step = finder.Look(time, frame); step.Confirmed)
                starts.push_back(*step.Confirmed);
        });
        if (const auto last = finder.Finish())
            starts.push_back(*last);
        return starts;
    }

    // The pictures of an interval run at 2 a second (the first frame at or
    // after each time), with repeats left out.
    std::vector<std::int64_t> KeptAtTwoASecond(const char* clip)
    {
        TRepeatCheck repeats;
        std::vector<std::int64_t> kept;
        std::int64_t next = 0;
        EachFrame(clip, [&](std::int64_t time, const TFrameSignature& frame) {
            if (time < next)
                return;
            next += 500000;
            if (repeats.Repeats(frame))
                return;
            repeats.Kept(frame);
            kept.push_back(time);
        });
        return kept;
    }
};

struct ScenesCase {
    const char* file;
    std::vector<double> starts; // seconds
};

TEST_F(SceneTest, EveryHardCutIsFoundAtItsFirstFrameAndNothingElse)
{
    const ScenesCase cases[] = {
        {"cuts.mp4", {0.0, 1.6, 3.2, 4.8}}, // four sources, each shot moving
        {"pan_flash.mp4", {0.0}},           // a slow pan with grain and a two-frame flash
        {"slides.mp4", {0.0}},              // a line of text appearing is no new scene
    };
    for (const ScenesCase& c : cases) {
        const std::vector<std::int64_t> found = SceneStarts(c.file);
        ASSERT_EQ(found.size(), c.starts.size()) << c.file << ": " << Seconds(found);
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(double(found[i]) / 1e6, c.starts[i], 0.001) << c.file << " scene " << i;
    }
}

TEST_F(SceneTest, SensitivityDecidesHowMuchChangeIsANewScene)
{
    // At the highest sensitivity a new line on a slide starts a scene.
    EXPECT_EQ(SceneStarts("slides.mp4", 100).size(), 3u) << Seconds(SceneStarts("slides.mp4", 100));
    // At the lowest, only hard cuts between sources count (the plainer
    // ones; how plain depends on the shots' content), and never a pan.
    const std::vector<std::int64_t> plain = SceneStarts("cuts.mp4", 0);
    EXPECT_GE(plain.size(), 3u) << Seconds(plain);
    for (std::int64_t t : plain)
        EXPECT_TRUE(t == 0 || t == 1600000 || t == 3200000 || t == 4800000) << Seconds(plain);
    EXPECT_EQ(SceneStarts("pan_flash.mp4", 0).size(), 1u);
}

TEST_F(SceneTest, ACrossFadeGivesTheNewShotAtMostOnePicture)
{
    const std::vector<std::int64_t> found = SceneStarts("crossfade.mp4");
    ASSERT_GE(found.size(), 1u);
    EXPECT_EQ(found[0], 0);
    ASSERT_LE(found.size(), 2u) << Seconds(found);
    if (found.size() == 2) // within the fade or at its end
        EXPECT_NEAR(double(found[1]) / 1e6, 2.0, 0.6) << Seconds(found);
}

TEST_F(SceneTest, SkippingRepeatsKeepsOnePicturePerDistinctSlideAndEveryMovingPicture)
{
    // twelve pictures of three slides under grain
    const std::vector<std::int64_t> slides = KeptAtTwoASecond("slides.mp4");
    ASSERT_EQ(slides.size(), 3u) << Seconds(slides);
    EXPECT_EQ(slides[0], 0);
    EXPECT_EQ(slides[1], 2000000);
    EXPECT_EQ(slides[2], 4000000);
    // a pan moves 50 pixels between two pictures: none repeats
    EXPECT_EQ(KeptAtTwoASecond("pan_flash.mp4").size(), 8u);
}

TEST_F(SceneTest, KeyFramesOnlyGivesExactlyTheKeyFramesFfprobeLists)
{
    for (const char* clip : {"keys.mp4", "keys.ts"}) {
        const QString file = SceneClip(clip);
        const std::string listed = framory::test::Run(
            "ffprobe -v error -select_streams v:0 -skip_frame nokey -show_entries "
            "frame=pts_time -of csv=p=0 " +
            Quoted(file));
        const double start = std::stod(framory::test::Run(
            "ffprobe -v error -select_streams v:0 -show_entries stream=start_time -of csv=p=0 " + Quoted(file)));
        std::vector<std::int64_t> expected;
        std::istringstream lines(listed);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                expected.push_back(std::llround((std::stod(line) - start) * 1e6));
        ASSERT_GE(expected.size(), 4u) << clip;

        ASSERT_TRUE(probe.LoadFile(file)) << probe.LastError().toStdString();
        probe.SetKeyFramesOnly(true);
        std::vector<std::int64_t> read;
        for (probe.ReadFrame(-1, 0); probe.FrameReady(); probe.ReadFrame(-1))
            read.push_back(probe.FrameTime());
        EXPECT_EQ(Seconds(read), Seconds(expected)) << clip;
        // no other frame went through the decoder
        EXPECT_EQ(probe.FramesDecoded(), std::int64_t(expected.size())) << clip;
        probe.CloseFile();
        probe.SetKeyFramesOnly(false);
    }
}

} // namespace
