// The picture button: cells of the strip, the fade and its state rules.
#include "app/shell/KivButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the picture button against a strip of four plain colours, in the order normal, hover,
// pressed and disabled. The expected fade colours are worked out here by Mix, separately from the
// button's BlendByte, and compared with a pixel grabbed from the widget. Most tests call
// PointerEntered, PointerLeft and FadeTimerTick directly, so each step of a fade can be seen
// without waiting; one lets the real timer run.
const QColor kCells[4] = {QColor(10, 20, 30), QColor(250, 200, 100), QColor(90, 0, 200), QColor(128, 128, 128)};

QImage Strip(int cw = 34, int ch = 31)
{
    QImage img(cw * 4, ch, QImage::Format_RGB32);
    QPainter p(&img);
    for (int k = 0; k < 4; ++k)
        p.fillRect(QRect(k * cw, 0, cw, ch), kCells[k]);
    return img;
}

// Every cell is one flat colour, so a single pixel tells which cell or blend is on show.
QColor Shown(TKivButton& b) { return QColor(b.grab().toImage().pixel(5, 5)); }

// Rounds the change down, also when it is negative, where C++ division would round towards zero.
// Mix(5, 255, 0) has a product of -1275, which gives -5 and so 250, not 251.
int Mix(int level, int n, int h)
{
    const int d = h - n;
    const int prod = level * d;
    const int floorDiv = prod >= 0 ? prod / 256 : -((-prod + 255) / 256);
    return n + floorDiv;
}

// Level 255 is not quite the hover cell, as the divisor is 256: red goes from 10 to 249, not 250.
// The tests rely on this to tell the last blend from the cell itself.
QColor MixColour(int level)
{
    return QColor(Mix(level, kCells[0].red(), kCells[1].red()), Mix(level, kCells[0].green(), kCells[1].green()),
                  Mix(level, kCells[0].blue(), kCells[1].blue()));
}

// Runs the fade timer's ticks by hand until it stops; returns what each tick
// left on screen.
std::vector<QColor> RunFade(TKivButton& b, int maxTicks = 100)
{
    std::vector<QColor> shown;
    // The limit ends the loop if a fade never stops its timer; the size checks in the callers then
    // fail.
    while (b.FadeTimer().isActive() && int(shown.size()) < maxTicks) {
        b.FadeTimerTick();
        shown.push_back(Shown(b));
    }
    return shown;
}

TEST(KivButton, StripSizesTheButtonAndSwitchesAniOn)
{
    TKivButton b;
    EXPECT_EQ(b.size(), QSize(105, 105));
    EXPECT_FALSE(b.Ani());
    b.SetPicture(Strip());
    EXPECT_EQ(b.size(), QSize(34, 31));
    EXPECT_TRUE(b.Ani());
    b.SetAni(false);
    b.SetPicture(QImage());
    EXPECT_EQ(b.size(), QSize(34, 31)) << "an empty picture changes neither size nor Ani";
    EXPECT_FALSE(b.Ani());
}

TEST(KivButton, RepaintShowsNormalOrDisabledCell)
{
    TKivButton b;
    b.SetPicture(Strip());
    EXPECT_EQ(Shown(b), kCells[0]);
    b.setEnabled(false);
    EXPECT_EQ(Shown(b), kCells[3]);
}

TEST(KivButton, FadeInTakes26TicksThroughEveryTenthLevel)
{
    TKivButton b;
    b.SetPicture(Strip());
    b.PointerEntered();
    ASSERT_TRUE(b.FadingIn());
    EXPECT_EQ(b.FadeTimer().interval(), 10);
    const auto shown = RunFade(b);
    ASSERT_EQ(shown.size(), 26u);
    // A tick shows the current level and then moves on by 10, so ticks 0 to 24 show 0 to 240 and
    // the 26th puts up the cell itself.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(shown[i], MixColour(i * 10)) << "tick " << i;
    EXPECT_EQ(shown[25], kCells[1]) << "the last tick shows the hover cell itself";
    EXPECT_EQ(b.FadeLevel(), 255);
    EXPECT_FALSE(b.FadingIn());

    b.PointerLeft();
    const auto back = RunFade(b);
    ASSERT_EQ(back.size(), 26u);
    EXPECT_EQ(back[0], MixColour(255));
    // The way back starts from 255 and not 250, so its levels end in 5: 255 - 24 * 10 = 15.
    EXPECT_EQ(back[24], MixColour(15));
    EXPECT_EQ(back[25], kCells[0]);
    EXPECT_EQ(b.FadeLevel(), 0);
}

TEST(KivButton, LeavingMidFadeTurnsBackFromTheLevelReached)
{
    TKivButton b;
    b.SetPicture(Strip());
    b.PointerEntered();
    for (int i = 0; i < 10; ++i)
        b.FadeTimerTick();
    // Ten ticks have shown levels 0 to 90; 100 is reached but not yet shown, which is why the way
    // back begins with it.
    EXPECT_EQ(b.FadeLevel(), 100);
    b.PointerLeft();
    EXPECT_TRUE(b.FadingOut());
    EXPECT_FALSE(b.FadingIn());
    const auto shown = RunFade(b);
    ASSERT_EQ(shown.size(), 11u); // 100, 90, ..., 10, then the normal cell
    EXPECT_EQ(shown[0], MixColour(100));
    EXPECT_EQ(shown[9], MixColour(10));
    EXPECT_EQ(shown[10], kCells[0]);
}

TEST(KivButton, WithoutAniOrWhenDisabled)
{
    TKivButton plain;
    plain.SetPicture(Strip());
    plain.SetAni(false);
    plain.PointerEntered();
    EXPECT_FALSE(plain.FadeTimer().isActive());
    EXPECT_EQ(Shown(plain), kCells[1]) << "hover cell at once";
    plain.PointerLeft();
    EXPECT_EQ(Shown(plain), kCells[0]);

    TKivButton off;
    off.SetPicture(Strip());
    off.setEnabled(false);
    int entered = 0;
    off.OnMouseEnter = [&] { ++entered; };
    off.PointerEntered();
    EXPECT_FALSE(off.FadeTimer().isActive());
    EXPECT_EQ(Shown(off), kCells[3]);
    off.PointerLeft();
    EXPECT_EQ(Shown(off), kCells[3]);
    EXPECT_EQ(entered, 1) << "the event still reaches the window";
}

TEST(KivButton, PressAndReleaseThenLeaveFadesFromFullHover)
{
    TKivButton b;
    b.SetPicture(Strip());
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    b.PointerEntered();
    // One tick leaves the fade barely begun, so the press has to stop the timer and jump to full
    // hover by itself.
    b.FadeTimerTick();
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b.FadeTimer().isActive());
    EXPECT_EQ(b.FadeLevel(), 255);
    EXPECT_EQ(Shown(b), kCells[2]);
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Shown(b), kCells[1]);
    EXPECT_EQ(clicks, 1);
    b.PointerLeft();
    b.FadeTimerTick();
    // Leaving starts from the blend at level 255, not from the level 10 reached before the press.
    EXPECT_EQ(Shown(b), MixColour(255));

    // released away from the button: no click
    QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
    // x = 200 lies outside the button, which is 34 wide.
    QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(clicks, 1);
}

TEST(KivButton, EnterEventStartsTheFadeThroughTheTimer)
{
    TKivButton b;
    b.SetPicture(Strip());
    b.show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_TRUE(b.FadeTimer().isActive());
    // Waiting runs the event loop, so the timer fires by itself; 26 ticks of 10 ms take about 260
    // ms, well within the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !b.FadeTimer().isActive(); }, 3000));
    EXPECT_EQ(b.FadeLevel(), 255);
}

TEST(KivButton, PaintingIntoTheStripShowsAtTheNextRepaint)
{
    TKivButton b;
    b.SetPicture(Strip());
    {
        // The painter lives in its own block so that it has finished with the strip before the
        // button is grabbed.
        QPainter p(&b.PictureCanvas());
        p.fillRect(QRect(0, 0, 34, 31), Qt::green);
    }
    EXPECT_EQ(Shown(b), QColor(Qt::green));

    TKivButton empty;
    empty.resize(20, 10);
    EXPECT_EQ(empty.PictureCanvas().size(), QSize(20, 10)) << "an empty strip becomes one of the button's size";
}

TEST(KivButton, BlendStaysInsideTheByteRange)
{
    for (int level : {0, 5, 128, 250, 255})
        for (int n : {0, 1, 127, 254, 255})
            for (int h : {0, 1, 128, 255}) {
                // The values include both ends and cases with n above h, where the blend goes
                // down; the result must never leave the span between the two.
                const int got = TKivButton::BlendByte(level, std::uint8_t(n), std::uint8_t(h));
                EXPECT_EQ(got, Mix(level, n, h)) << level << " " << n << " " << h;
                EXPECT_GE(got, std::min(n, h));
                EXPECT_LE(got, std::max(n, h));
            }
}

} // namespace
