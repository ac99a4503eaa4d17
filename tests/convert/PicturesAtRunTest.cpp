// The conversion window's choice of where pictures are taken: each new
// scene, key frames only, and repeats left out, with the end of the run
// saying how many repeats were left out and the main window's total showing
// what was found.
#include "tests/convert/ConversionHarness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace convtest;

namespace {

QString SceneClip(const char* name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/scenes/") + QLatin1String(name); }

} // namespace

TEST_F(ConversionTest, ScenesKeyFramesAndSkippedRepeatsFromTheWindow)
{
    struct Case {
        const char* clip;
        double ips;
        int picturesAt; // the list's index: interval, scenes, key frames
        bool skipRepeats;
        QStringList files;
        const char* leftOutNews; // the box after the run, or nothing
    };
    const Case cases[] = {
        {"cuts.mp4", 1, 1, false, {"cuts000.jpg", "cuts001.jpg", "cuts002.jpg", "cuts003.jpg"}, nullptr},
        {"slides.mp4",
         2,
         0,
         true,
         {"slides00.jpg", "slides01.jpg", "slides02.jpg"},
         "9 of the pictures showed nothing new"},
        {"pan_flash.mp4", 1, 1, false, {"pan_flash000.jpg"}, nullptr},
    };
    for (const Case& c : cases) {
        answerer->Seen.clear();
        Open(SceneClip(c.clip));
        const QString out = Out(QString::fromLatin1(c.clip));
        const std::int64_t length = Form1->EndTime;
        Range(0, length, c.ips);
        RunTo(out, 0, [&](TRUN_FORM* w) {
            w->PicturesAt->setCurrentIndex(c.picturesAt);
            w->SkipRepeats->setChecked(c.skipRepeats);
        });
        EXPECT_EQ(Files(out), c.files) << c.clip;
        EXPECT_EQ(Asked(QStringLiteral("showed nothing new")), c.leftOutNews != nullptr) << c.clip;
        if (c.leftOutNews)
            EXPECT_TRUE(Asked(QString::fromLatin1(c.leftOutNews))) << c.clip;
        if (c.picturesAt != 0)
            EXPECT_EQ(Form1->total_info->text(), QStringLiteral("Total:%1 Frames.").arg(c.files.size())) << c.clip;
    }
    // the choice stays for the window's next run: back to the interval
    RUN_FORM->PicturesAt->setCurrentIndex(0);
    RUN_FORM->SkipRepeats->setChecked(false);
}

// The scenes' sharpest frames are the list's fourth entry, and reach the
// run: the clip's first scene starts with smeared frames, so its picture is
// not the frame the scene starts with.
TEST_F(ConversionTest, TheSharpestFrameOfEachSceneFromTheWindow)
{
    const QString clip = SceneClip("blurred_starts.mp4");
    Open(clip);
    Range(0, Form1->EndTime, 1);
    const QStringList files = {"blurred_starts000.jpg", "blurred_starts001.jpg", "blurred_starts002.jpg",
                               "blurred_starts003.jpg"};
    QByteArray first[2];
    for (const int at : {1, 3}) {
        const QString out = Out(QStringLiteral("at%1").arg(at));
        RunTo(out, 0, [&](TRUN_FORM* w) { w->PicturesAt->setCurrentIndex(at); });
        EXPECT_EQ(Files(out), files) << at;
        first[at == 3] = ReadAll(out + QStringLiteral("/blurred_starts000.jpg"));
    }
    EXPECT_FALSE(first[0].isEmpty());
    EXPECT_FALSE(first[1].isEmpty());
    EXPECT_NE(first[0], first[1]);
    RUN_FORM->PicturesAt->setCurrentIndex(0);
}
