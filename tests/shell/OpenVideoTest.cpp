// Opening a video through the real open dialog: the information panel, the
// state it derives, and the refusals.
#include "app/shell/ConfirmBox.h"
#include "app/preview/MainWindow.h"
#include "app/video/AVProbe.h"
#include "ShellTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using shelltest::kCorpus;
using shelltest::kRefused;

class OpenVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::EnsureFormsThatOpenVideos();
        // the panel shows the counted frames, however busy the machine
        TForm1::FrameCountWait = std::chrono::seconds(20);
    }

    // Clicks Open and picks `file` in the dialog (cancels it when empty).
    // Returns the message of the confirmation box if one appeared.
    QString Open(const QString& file)
    {
        const auto modal1 = shelltest::OnModal<QFileDialog>([file](QFileDialog* d) {
            if (file.isEmpty()) {
                d->reject();
                return;
            }
            shelltest::ChooseInDialog(d, file);
        });
        QString boxMessage;
        const auto modal2 = shelltest::OnModal<Tsure_Form>([&](Tsure_Form* box) {
            boxMessage = box->Message();
            EXPECT_EQ(box->Buttons(), framory::BoxButtons::Ok);
            EXPECT_TRUE(box->OK_button->isVisible());
            QTest::mouseClick(box->OK_button, Qt::LeftButton, {}, QPoint(10, 10));
        });
        QTest::mouseClick(Form1->OPEN_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
        // let a box that was never needed stop waiting
        QTest::qWait(20);
        return boxMessage;
    }

    static bool PlayerButtonsEnabled()
    {
        bool all = true;
        for (TKivButton* b : {Form1->PLAY_BUTTON, Form1->PAUSE_BUTTON, Form1->STOP_BUTTON, Form1->PREV_BUTTON,
                              Form1->NEXT_BUTTON, Form1->CAP_BUTTON})
            all = all && b->isEnabled();
        return all;
    }
};

TEST_F(OpenVideo, PalVideoFillsThePanel)
{
    TForm1& f = *Form1;
    const QString file = kCorpus + "clip640x480_25fps_65s.avi";
    ASSERT_TRUE(QFile::exists(file));
    f.display->Canvas().fill(Qt::red);
    EXPECT_EQ(Open(file), QString());

    EXPECT_EQ(f.path->text(), file);
    EXPECT_EQ(f.path->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(f.duration_info->text(), "00:01:05:040");
    // the file's own count: 65.04 s of 25 frames a second are 1626 frames,
    // whatever the whole-second count the timeline works with (1625)
    EXPECT_EQ(f.frame_info->text(), "1626");
    EXPECT_EQ(f.size_info->text(), "640 x 480");
    EXPECT_EQ(f.aspect_info->text(), "1.33 : 1");
    EXPECT_EQ(f.fps_info->text(), "25 FPS");
    EXPECT_EQ(f.work_info->text(), "00:01:05:040");
    EXPECT_EQ(f.total_info->text(), "Total:65 Frames.");
    EXPECT_EQ(f.FrameInterval, 40024);
    EXPECT_EQ(f.FrameRate, 25);
    EXPECT_EQ(f.TotalFrames, 1625);
    EXPECT_EQ(f.StartTime, 0);
    EXPECT_EQ(f.EndTime, f.VideoDuration);
    EXPECT_EQ(f.CurrentPosition, 40024) << "one frame shown";
    EXPECT_EQ(f.SH_EDIT->text() + f.SM_EDIT->text() + f.SS_EDIT->text(), "000000");
    EXPECT_EQ(f.EH_EDIT->text() + f.EM_EDIT->text() + f.ES_EDIT->text(), "000105");
    EXPECT_EQ(f.pic_width->value(), 640);
    EXPECT_EQ(f.pic_height->value(), 480);
    EXPECT_EQ(f.ComboBox2->currentIndex(), 0);
    EXPECT_EQ(f.CheckBox5->text(), "  Constrain Proportion  1.33 : 1");
    EXPECT_TRUE(PlayerButtonsEnabled());
    EXPECT_TRUE(f.OPEN_BUTTON->isEnabled());
    EXPECT_FALSE(f.FieldsUpdating);
    EXPECT_FALSE(f.work_image->isHidden());
    EXPECT_EQ(f.Panel1->x(), 274);
    EXPECT_EQ(f.Panel2->x(), 481);
    EXPECT_EQ(f.work_image->geometry(), QRect(285, 415, 207, 4));
    EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(f.display->cursor().shape(), Qt::PointingHandCursor);

    // the first frame fills the 4:3 player area (478 x 318: black bars left
    // and right), and no red is left
    const QImage shown = f.display->Canvas();
    EXPECT_EQ(QColor(shown.pixel(2, 159)), QColor(Qt::black));
    EXPECT_NE(QColor(shown.pixel(239, 159)), QColor(Qt::red));
    EXPECT_NE(QColor(shown.pixel(239, 159)), QColor(Qt::black));
}

TEST_F(OpenVideo, NtscRateIsCutToWholeFrames)
{
    EXPECT_EQ(Open(kCorpus + "h264_ntsc_160x120.mp4"), QString());
    EXPECT_EQ(Form1->FrameRate, 29);
    EXPECT_EQ(Form1->fps_info->text(), "29.97 FPS");
    EXPECT_EQ(Form1->TotalFrames, 3 * 29);
}

TEST_F(OpenVideo, VideoUnderOneSecondOpensWithItsOwnLength)
{
    EXPECT_EQ(Open(kCorpus + "clip160x120_25fps_0.9s.avi"), QString());
    EXPECT_EQ(Form1->VideoDuration, 920000);
    EXPECT_EQ(Form1->StartTime, 0);
    EXPECT_EQ(Form1->EndTime, 920000);
    EXPECT_EQ(Form1->TotalFrames, 23);
    EXPECT_EQ(Form1->frame_info->text(), "23");
    EXPECT_EQ(Form1->duration_info->text(), "00:00:00:920");
    EXPECT_TRUE(PlayerButtonsEnabled());
    EXPECT_EQ(Form1->path->text(), kCorpus + "clip160x120_25fps_0.9s.avi");
}

// A refused file leaves the video that was open as it was: its name, its
// facts, its output size, its buttons, and a probe that still reads it.
TEST_F(OpenVideo, RefusedFilesKeepThePreviousVideo)
{
    const QString previous = kCorpus + "clip160x120_25fps_10.9s.avi";
    ASSERT_EQ(Open(previous), QString());
    const std::int64_t frames = Form1->TotalFrames;
    const QString total = Form1->total_info->text();
    for (const char* refused : {"corrupt.avi", "audio_only.wav"}) {
        EXPECT_EQ(Open(kCorpus + refused), kRefused) << refused;
        EXPECT_EQ(Form1->path->text(), previous) << refused;
        EXPECT_EQ(Form1->TotalFrames, frames) << refused;
        EXPECT_EQ(Form1->VideoWidth, 160) << refused;
        EXPECT_EQ(Form1->pic_width->value(), 160) << refused;
        EXPECT_EQ(Form1->pic_height->value(), 120) << refused;
        EXPECT_EQ(Form1->size_info->text(), "160 x 120") << refused;
        EXPECT_EQ(Form1->frame_info->text(), "273") << refused;
        EXPECT_EQ(Form1->total_info->text(), total) << refused;
        EXPECT_TRUE(PlayerButtonsEnabled()) << refused;
        Form1->probe->ReadFrame(-1);
        EXPECT_TRUE(Form1->probe->FrameReady()) << refused;
        EXPECT_EQ(Form1->probe->FrameBitmap().width(), 160) << refused;
    }
}

// The panel counts the frames: a variable rate's count is not the length
// times the rate, and its average rate is what the count gives.
TEST_F(OpenVideo, TotalFramesAreCounted)
{
    EXPECT_EQ(Open(kCorpus + "vfr_30then15.webm"), QString());
    EXPECT_EQ(Form1->frame_info->text(), "90");
    const double average = Form1->fps_info->text().section(QLatin1Char(' '), 0, 0).toDouble();
    EXPECT_GT(average, 21.5) << Form1->fps_info->text().toStdString();
    EXPECT_LT(average, 24.0) << Form1->fps_info->text().toStdString();
}

// A count that takes longer than the opening waits finishes on its own and
// replaces the estimate; opening another video stops it, and no figure of
// the video before shows for the one after it.
TEST_F(OpenVideo, ALateCountReplacesTheEstimateOfItsOwnVideoOnly)
{
    TForm1::FrameCountWait = std::chrono::milliseconds(0);
    EXPECT_EQ(Open(kCorpus + "vfr_30then15.webm"), QString());
    EXPECT_TRUE(QTest::qWaitFor([] { return Form1->frame_info->text() == "90"; }, 20000))
        << Form1->frame_info->text().toStdString();

    EXPECT_EQ(Open(kCorpus + "clip640x480_25fps_65s.avi"), QString());
    EXPECT_EQ(Open(kCorpus + "clip160x120_25fps_10.9s.avi"), QString());
    EXPECT_TRUE(QTest::qWaitFor([] { return Form1->frame_info->text() == "273"; }, 20000));
    QTest::qWait(1500);
    EXPECT_EQ(Form1->frame_info->text(), "273");
    EXPECT_EQ(Form1->fps_info->text(), "25 FPS");
}

TEST_F(OpenVideo, CancellingChangesOnlyTheCursors)
{
    ASSERT_EQ(Open(kCorpus + "clip160x120_25fps_10.9s.avi"), QString());
    const QString before = Form1->path->text();
    Form1->display->setCursor(Qt::CrossCursor);
    EXPECT_EQ(Open(QString()), QString());
    EXPECT_EQ(Form1->path->text(), before);
    EXPECT_EQ(Form1->size_info->text(), "160 x 120");
    EXPECT_EQ(Form1->display->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Form1->OPEN_BUTTON->isEnabled());
}

} // namespace
