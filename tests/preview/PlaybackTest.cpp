// Playback, stepping and seeking on the index clip, whose frame i shows red
// = i, so the frame on screen can be read off the player area.
#include "PreviewTestSupport.h"

#include <QLineEdit>

#include <chrono>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

class Playback : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureForms();
        ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
        ASSERT_TRUE(OpenVideo(kIndexClip));
        ASSERT_EQ(Form1->TotalFrames, 100);
        ASSERT_EQ(Form1->FrameInterval, 40000);
        Form1->StopRequested = false;
    }

    static QString StartFields()
    {
        return Form1->SH_EDIT->text() + ":" + Form1->SM_EDIT->text() + ":" + Form1->SS_EDIT->text();
    }
};

TEST_F(Playback, SeekShowsTheFrameAfterTheFirstAtOrPastTheTarget)
{
    struct Case {
        std::int64_t target;
        int shown;
    } cases[] = {
        {1200000, 31}, // frame 30 is at 1.2 s exactly
        {1210000, 32},
        {0, 1},        // the first frame has time 0: the second one shows
        {3920000, 99}, // the last frame, at 3.96 s
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Form1->SeekToTime(c.target));
        EXPECT_EQ(FrameOnScreen(), c.shown) << c.target;
        EXPECT_EQ(Form1->probe->FrameTime(), c.shown * 40000) << c.target;
    }
}

TEST_F(Playback, EscHeldDownCutsTheSeekAndLeavesThePicture)
{
    ASSERT_TRUE(Form1->SeekToTime(400000));
    ASSERT_EQ(FrameOnScreen(), 11);
    Form1->StopRequested = true;
    // 3.01 s lies between frames, so the seek reads forward from 3.0 s
    EXPECT_FALSE(Form1->SeekToTime(3010000));
    EXPECT_EQ(FrameOnScreen(), 11);
    // released: the next seek runs to its end
    Form1->StopRequested = false;
    EXPECT_TRUE(Form1->SeekToTime(3010000));
    EXPECT_EQ(FrameOnScreen(), 77);
}

TEST_F(Playback, PreviousStepsBackEightTenthsOfASecond)
{
    // at 0.52 s there is no room to step back
    ASSERT_TRUE(Form1->SeekToTime(480000));
    ASSERT_EQ(Form1->PlayPosition(), 520000);
    const QString fields = StartFields();
    Form1->PREV_BUTTONClick();
    EXPECT_EQ(FrameOnScreen(), 13);
    EXPECT_EQ(StartFields(), fields);

    // at 2.0 s it seeks to 1.2 s and shows the frame after it
    ASSERT_TRUE(Form1->SeekToTime(1960000));
    ASSERT_EQ(Form1->PlayPosition(), 2000000);
    Form1->PREV_BUTTONClick();
    EXPECT_EQ(FrameOnScreen(), 31);
    EXPECT_EQ(Form1->TimelineFrame, 30);
    EXPECT_EQ(StartFields(), QStringLiteral("00:00:01"));
    EXPECT_EQ(Form1->EH_EDIT->text() + Form1->EM_EDIT->text() + Form1->ES_EDIT->text(), QStringLiteral("000004"));
}

TEST_F(Playback, NextShowsTheFollowingFrameAndItsTime)
{
    ASSERT_TRUE(Form1->SeekToTime(1960000)); // frame 50 on screen
    Form1->NEXT_BUTTONClick();
    EXPECT_EQ(FrameOnScreen(), 51);
    EXPECT_EQ(Form1->TimelineFrame, 51);
    EXPECT_EQ(StartFields(), QStringLiteral("00:00:02"));
    // past the last frame nothing changes on screen
    ASSERT_TRUE(Form1->SeekToTime(3920000));
    Form1->NEXT_BUTTONClick();
    EXPECT_EQ(FrameOnScreen(), 99);
    EXPECT_EQ(Form1->probe->FrameTime(), -1);
}

TEST_F(Playback, PlayEndsAtTheEndOfTheRangeOneFramePerPass)
{
    Form1->EndTime = 1000000;
    const auto start = std::chrono::steady_clock::now();
    Form1->PLAY_BUTTONClick();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // frames 1 to 25 were shown; frame 25 is at 1.0 s, where the range ends
    EXPECT_EQ(FrameOnScreen(), 25);
    EXPECT_EQ(Form1->probe->FrameTime(), 1000000);
    EXPECT_TRUE(Form1->Paused);
    EXPECT_FALSE(Form1->Timer1.isActive());
    // 30 ms after each frame, whatever the clip's own frame rate (40 ms)
    EXPECT_GE(ms.count(), 25 * 30);

    // with the frame on screen at the end already, Play ends at once
    Form1->PLAY_BUTTONClick();
    EXPECT_EQ(FrameOnScreen(), 25);
    EXPECT_TRUE(Form1->Paused);
}

TEST_F(Playback, PauseAndASecondPlayEndTheRunningLoop)
{
    QTimer::singleShot(150, [] { Form1->PAUSE_BUTTONClick(); });
    Form1->PLAY_BUTTONClick();
    const int pausedAt = FrameOnScreen();
    EXPECT_GT(pausedAt, 1);
    EXPECT_LT(pausedAt, 99);
    EXPECT_TRUE(Form1->Paused);

    // Play pressed during playback runs a nested loop to the end of the
    // range; its end also ends the outer loop, which shows nothing more.
    Form1->EndTime = 3000000;
    bool nestedRan = false;
    QTimer::singleShot(100, [&] {
        Form1->PLAY_BUTTONClick();
        nestedRan = true;
    });
    Form1->PLAY_BUTTONClick();
    EXPECT_TRUE(nestedRan);
    EXPECT_EQ(FrameOnScreen(), 75);
    EXPECT_TRUE(Form1->Paused);
}

TEST_F(Playback, TimerShowsThePositionWhilePlaying)
{
    Form1->EndTime = 2000000;
    QStringList seen;
    QObject probeTimer;
    QObject::connect(&Form1->Timer1, &QTimer::timeout, &probeTimer, [&] { seen << StartFields(); });
    Form1->PLAY_BUTTONClick();
    EXPECT_GE(seen.size(), 3); // about one tick per 200 ms
    EXPECT_TRUE(seen.contains(QStringLiteral("00:00:01")));
    EXPECT_FALSE(Form1->Timer1.isActive());
}

TEST_F(Playback, StopReturnsToTheStartOfTheRange)
{
    Form1->SS_EDIT->setText(QStringLiteral("01")); // start at 1 s, a user edit
    ASSERT_EQ(Form1->StartTime, 1000000);
    Form1->EndTime = 3000000;
    QTimer::singleShot(200, [] { Form1->STOP_BUTTONClick(); });
    Form1->PLAY_BUTTONClick();
    EXPECT_TRUE(Form1->Paused);
    EXPECT_EQ(FrameOnScreen(), 26); // the frame after the one at 1.0 s
    EXPECT_EQ(Form1->TimelineFrame, 25);
    EXPECT_EQ(StartFields(), QStringLiteral("00:00:01"));
}

TEST_F(Playback, SpaceAndClicksOnThePictureToggle)
{
    Form1->EndTime = 3000000;
    Form1->show();
    // the key as the window system hands it over, with the focus in a field
    Form1->SS_EDIT->setFocus();
    QTimer::singleShot(120, [] { QTest::keyClick(Form1->windowHandle(), Qt::Key_Space); });
    QTest::mouseClick(Form1->display, Qt::LeftButton, {}, QPoint(100, 100)); // play
    const int stoppedAt = FrameOnScreen();
    EXPECT_TRUE(Form1->Paused);
    EXPECT_LT(stoppedAt, 75);
    EXPECT_GT(stoppedAt, 1);
}

} // namespace
