// The timeline strip, dragging the range markers, Set Start / Set End and the
// six time fields.
#include "PreviewTestSupport.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

class Timeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureForms();
        ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
    }

    void Open(const QString& file)
    {
        ASSERT_TRUE(OpenVideo(file));
        Form1->show();
        QTest::qWait(10);
    }

    // A mouse event as the window system sends it to a marker's picture.
    static void SendMouse(QWidget* target, QEvent::Type type, int globalX, Qt::MouseButtons held)
    {
        const QPoint global(globalX, 500);
        const QPointF local = target->mapFromGlobal(global);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    }

    // Presses on the marker, moves the pointer by each step, releases.
    static void Drag(QWidget* marker, std::initializer_list<int> steps)
    {
        int x = marker->mapToGlobal(QPoint(5, 5)).x();
        SendMouse(marker, QEvent::MouseButtonPress, x, Qt::LeftButton);
        for (int dx : steps) {
            x += dx;
            SendMouse(marker, QEvent::MouseMove, x, Qt::LeftButton);
        }
        SendMouse(marker, QEvent::MouseButtonRelease, x, Qt::NoButton);
    }

    static QImage Strip()
    {
        QImage strip(219, 15, QImage::Format_RGB32);
        strip.fill(Qt::magenta);
        QPainter p(&strip);
        Form1->PaintBox1Paint(p);
        return strip;
    }
};

TEST_F(Timeline, ClickOnTheStripSeeksFromColumnSix)
{
    Open(kIndexClip);
    ASSERT_TRUE(Form1->SeekToTime(2000000));
    Form1->TimelineFrame = 50;
    const int before = FrameOnScreen();

    QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, QPoint(5, 7));
    EXPECT_EQ(Form1->TimelineFrame, 50);
    EXPECT_EQ(FrameOnScreen(), before);

    QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, QPoint(6, 7));
    EXPECT_EQ(Form1->TimelineFrame, 0);
    EXPECT_EQ(FrameOnScreen(), 1);  // seek to 0 shows the second frame
    EXPECT_EQ(Form1->StartTime, 0); // a click moves the position only

    // one column of fill at x = 6, the empty strip right of it
    const QImage strip = Strip();
    const QRgb fill = Form1->Image2->Picture().pixel(0, 7);
    const QRgb empty = Form1->Image1->Picture().pixel(7, 7);
    ASSERT_NE(fill, empty);
    EXPECT_EQ(strip.pixel(6, 7), fill);
    EXPECT_EQ(strip.pixel(7, 7), empty);

    // 100 frames over 207 pixels: x = 109 is frame round(103 / 2.07) = 50,
    // whose fill is round(50 * 2.07) = 103 columns past the first (2.07 is a
    // shade under 2.07 as a double)
    QTest::mouseClick(Form1->PaintBox1, Qt::LeftButton, {}, QPoint(109, 7));
    EXPECT_EQ(Form1->TimelineFrame, 50);
    EXPECT_EQ(FrameOnScreen(), 51);
    EXPECT_EQ(Form1->SS_EDIT->text(), QStringLiteral("02"));
    EXPECT_EQ(Strip().pixel(6 + 103, 7), fill);
    EXPECT_EQ(Strip().pixel(6 + 104, 7), empty);
}

TEST_F(Timeline, MarkersClampWhileDraggedAndDropsClampToTheVideo)
{
    Open(kClip10_9);
    ASSERT_EQ(Form1->TotalFrames, 250);
    ASSERT_GT(Form1->VideoDuration, 10900000);

    // the end marker cannot pass 481; its drop is frame 250, 10 s exactly
    Drag(Form1->Image4, {-40, 60, 30});
    EXPECT_EQ(Form1->Panel2->x(), 481);
    EXPECT_EQ(Form1->EndTime, 10000000);
    EXPECT_EQ(Form1->TimelineFrame, 250);
    EXPECT_EQ(Form1->ES_EDIT->text(), QStringLiteral("10"));
    EXPECT_FALSE(Form1->MarkerDragging);

    // the start marker cannot pass 274 and stops one pixel left of the end
    Drag(Form1->Image3, {-30});
    EXPECT_EQ(Form1->Panel1->x(), 274);
    EXPECT_EQ(Form1->StartTime, 1); // a drop never lands on 0
    Drag(Form1->Image3, {100, 300});
    EXPECT_EQ(Form1->Panel1->x(), 480);
    EXPECT_EQ(Form1->work_image->x(), 491);
    EXPECT_EQ(Form1->work_image->width(), 1);
    // 480 stands for frame round(206 / 0.828) = 249
    EXPECT_EQ(Form1->StartTime, 9960000);
    // 0.04 s at one picture per second: a range too short for a whole
    // picture's time still gives one
    EXPECT_EQ(Form1->total_info->text(), QStringLiteral("Total:1 Frames."));

    // dragged back, the end marker stops one pixel right of the start
    Drag(Form1->Image4, {-300});
    EXPECT_EQ(Form1->Panel2->x(), 481);
    Drag(Form1->Image3, {-106});
    EXPECT_EQ(Form1->Panel1->x(), 374);
    EXPECT_EQ(Form1->SM_EDIT->text() + Form1->SS_EDIT->text(), QStringLiteral("0004")); // frame 121, 4.84 s
    EXPECT_EQ(Form1->StartTime, 4840000);
}

TEST_F(Timeline, MarkerPressIsRecordedEvenWithoutAVideo)
{
    // a window with nothing open: the fresh forms of a closed video
    Open(kClip10_9);
    const std::int64_t frames = Form1->TotalFrames;
    Form1->TotalFrames = 0;
    const int x = Form1->Image3->mapToGlobal(QPoint(2, 2)).x();
    SendMouse(Form1->Image3, QEvent::MouseButtonPress, x, Qt::LeftButton);
    EXPECT_TRUE(Form1->MarkerDragging);
    EXPECT_EQ(Form1->DragLastX, x);
    SendMouse(Form1->Image3, QEvent::MouseMove, x + 50, Qt::LeftButton);
    EXPECT_EQ(Form1->Panel1->x(), 274); // nothing moves
    SendMouse(Form1->Image3, QEvent::MouseButtonRelease, x + 50, Qt::NoButton);
    Form1->TotalFrames = frames;
    Form1->MarkerDragging = false;
}

TEST_F(Timeline, SetStartAndSetEndTakeThePositionOnScreen)
{
    Open(kIndexClip);
    // right after opening, frame 0 is on screen and the position is one interval
    Form1->SpeedButton2->click();
    EXPECT_EQ(Form1->EndTime, 40000);
    EXPECT_EQ(Form1->Panel2->x(), Form1->MarkerLeft(1));

    Open(kIndexClip);
    ASSERT_TRUE(Form1->SeekToTime(960000)); // frame 25, 1.0 s
    Form1->SpeedButton1->click();
    EXPECT_EQ(Form1->StartTime, 1000000);
    EXPECT_EQ(Form1->Panel1->x(), 274 + 52); // round(25 * 2.07) = 52
    EXPECT_EQ(Form1->work_image->x(), 274 + 52 + 11);
    ASSERT_TRUE(Form1->SeekToTime(2960000)); // frame 75, 3.0 s
    Form1->SpeedButton2->click();
    EXPECT_EQ(Form1->EndTime, 3000000);
    EXPECT_EQ(Form1->ES_EDIT->text(), QStringLiteral("03"));
    EXPECT_EQ(Form1->total_info->text(), QStringLiteral("Total:2 Frames."));

    // a start at or after the end is refused, as is an end before the start
    ASSERT_TRUE(Form1->SeekToTime(3000000));
    Form1->SpeedButton1->click();
    EXPECT_EQ(Form1->StartTime, 1000000);
    ASSERT_TRUE(Form1->SeekToTime(400000));
    Form1->SpeedButton2->click();
    EXPECT_EQ(Form1->EndTime, 3000000);
}

TEST_F(Timeline, TimeFieldsWorkForAStreamWithoutADurationOfItsOwn)
{
    // The WebM clip lasts 2 s, but its video stream carries no duration.
    Open(kCorpus + QStringLiteral("vp9.webm"));
    ASSERT_GT(Form1->VideoDuration, 1000000);
    QLineEdit* es = Form1->ES_EDIT;
    es->setFocus();
    es->selectAll();
    QTest::keyClicks(es, QStringLiteral("01"));
    EXPECT_EQ(es->text(), QStringLiteral("01"));
    EXPECT_EQ(Form1->EndTime, 1000000);
    es->selectAll();
    QTest::keyClicks(es, QStringLiteral("09")); // past the video's length
    EXPECT_EQ(es->text(), QStringLiteral("00"));
}

TEST_F(Timeline, TimeFieldsTakeATimeOnlyWhenFull)
{
    Open(kClip10_9);
    QLineEdit* ss = Form1->SS_EDIT;
    ss->setFocus();
    ss->selectAll();
    QTest::keyClicks(ss, QStringLiteral("5"));
    EXPECT_EQ(ss->text(), QStringLiteral("5"));
    EXPECT_EQ(Form1->StartTime, 0); // a single character changes nothing
    QTest::keyClicks(ss, QStringLiteral("7"));
    // 57 s is past the 10.9 s stream: the field goes back to "00"
    EXPECT_EQ(ss->text(), QStringLiteral("00"));
    EXPECT_EQ(Form1->StartTime, 0);

    ss->selectAll();
    QTest::keyClicks(ss, QStringLiteral("04"));
    EXPECT_EQ(Form1->StartTime, 4000000);
    EXPECT_EQ(Form1->Panel1->x(), Form1->MarkerLeft(100));
    EXPECT_EQ(Form1->TimelineFrame, 100);
    EXPECT_EQ(Form1->work_info->text(), TForm1::TimeText(Form1->EndTime - 4000000, QStringLiteral("hh:mm:ss:zzz")));

    // 99 hours: the hours field goes back to "00" and the start comes from
    // the minutes and seconds alone
    QLineEdit* sh = Form1->SH_EDIT;
    Form1->FieldsUpdating = true;
    Form1->SS_EDIT->setText(QStringLiteral("06"));
    Form1->FieldsUpdating = false;
    ASSERT_EQ(Form1->StartTime, 4000000);
    sh->selectAll();
    QTest::keyClicks(sh, QStringLiteral("99"));
    EXPECT_EQ(sh->text(), QStringLiteral("00"));
    EXPECT_EQ(Form1->StartTime, 6000000);

    // an end not after the start is ignored; the fields keep the typed text
    Form1->ES_EDIT->setText(QStringLiteral("03"));
    EXPECT_EQ(Form1->ES_EDIT->text(), QStringLiteral("03"));
    EXPECT_GT(Form1->EndTime, 10000000);
    Form1->ES_EDIT->setText(QStringLiteral("09"));
    EXPECT_EQ(Form1->EndTime, 9000000);
    EXPECT_EQ(Form1->Panel2->x(), Form1->MarkerLeft(225));

    // the program's own writes are not edits
    Form1->FieldsUpdating = true;
    Form1->SS_EDIT->setText(QStringLiteral("02"));
    Form1->FieldsUpdating = false;
    EXPECT_EQ(Form1->StartTime, 6000000);
}

} // namespace
