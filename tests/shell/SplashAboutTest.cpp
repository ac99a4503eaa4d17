// The splash screen's fade, hold and click rules; the about box.
#include "app/shell/AboutWindow.h"
#include "app/preview/MainWindow.h"
#include "app/shell/SplashWindow.h"
#include "ShellTestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ticks Timer1 by hand while it runs; returns the opacities shown.
std::vector<int> Tick(Tlogo_flash& s, int maxTicks = 100)
{
    // The tick that stops Timer1 is recorded too, since the timer is looked at again only
    // afterwards; maxTicks ends the loop if a fade never does.
    std::vector<int> seen;
    while (s.Timer1.isActive() && int(seen.size()) < maxTicks) {
        s.Timer1Timer();
        seen.push_back(s.Opacity());
    }
    return seen;
}

// Member order matters: saved copies the global logo_flash before the constructor of s runs, and
// the destructor body puts it back before s is destroyed.
struct SplashUnderTest {
    Tlogo_flash* saved = logo_flash;
    Tlogo_flash s;
    SplashUnderTest() { s.show(); }
    ~SplashUnderTest() { logo_flash = saved; }
};

TEST(Splash, FadesInHoldsAndFadesOutOnItsOwn)
{
    SplashUnderTest t;
    Tlogo_flash& s = t.s;
    EXPECT_EQ(s.size(), QSize(430, 239));
    EXPECT_EQ(s.Timer1.interval(), 30);
    EXPECT_EQ(s.Timer2.interval(), 2000);
    ASSERT_TRUE(s.Timer1.isActive()) << "showing starts the fade-in";

    const auto in = Tick(s);
    // 17 x 15 = 255, so the eighteenth tick already shows full opacity; the nineteenth shows 255
    // again and leaves Timer1 stopped and Timer2 running.
    ASSERT_EQ(in.size(), 19u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(in[i], i * 15);
    EXPECT_EQ(in[18], 255);
    EXPECT_EQ(s.SplashAlpha, 255);
    EXPECT_TRUE(s.Timer2.isActive());

    // Called by hand to spare the 2000 ms wait. It must start Timer1 again, or Tick would return
    // an empty list.
    s.Timer2Timer();
    EXPECT_TRUE(s.SplashFadingOut);
    const auto out = Tick(s);
    // 26 ticks from 255 down to 5 fit steps of 10: 255 - 25 x 10 = 5.
    ASSERT_EQ(out.size(), 26u);
    EXPECT_EQ(out.front(), 255);
    EXPECT_EQ(out.back(), 5);
    EXPECT_FALSE(s.isVisible()) << "the tick that shows 5 closes the splash";
}

TEST(Splash, ClickRules)
{
    SplashUnderTest t;
    Tlogo_flash& s = t.s;
    // Two ticks show only 0 and 15, so the 255 after the press must come from the jump.
    s.Timer1Timer();
    s.Timer1Timer();
    // pressing during the fade-in jumps to the hold
    QTest::mousePress(s.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.Opacity(), 255);
    EXPECT_EQ(s.SplashAlpha, 255);
    EXPECT_FALSE(s.Timer1.isActive());
    EXPECT_TRUE(s.Timer2.isActive());
    // releasing during the hold starts the fade-out
    QTest::mouseRelease(s.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(s.SplashFadingOut);
    EXPECT_FALSE(s.Timer2.isActive());
    EXPECT_TRUE(s.Timer1.isActive());
    s.Timer1Timer();
    const int alpha = s.SplashAlpha;
    // clicking during the fade-out changes nothing
    QTest::mouseClick(s.Image1, Qt::RightButton, {}, QPoint(10, 10));
    // The click was a press and a release, so neither may jump to 255 or start a new hold.
    EXPECT_EQ(s.SplashAlpha, alpha);
    EXPECT_TRUE(s.Timer1.isActive());
    EXPECT_FALSE(s.Timer2.isActive());
}

TEST(Splash, HeldButtonKeepsTheHoldThenTheReleaseChangesNothing)
{
    SplashUnderTest t;
    Tlogo_flash& s = t.s;
    QTest::mousePress(s.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(s.Timer2.isActive());
    s.Timer2Timer(); // the hold ends while the button is still down
    s.Timer1Timer();
    const int alpha = s.SplashAlpha;
    QTest::mouseRelease(s.Image1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(s.SplashAlpha, alpha);
    EXPECT_TRUE(s.SplashFadingOut);
}

TEST(Splash, ShownModallyClosesAfterAboutThreeAndAThirdSeconds)
{
    // SplashUnderTest does not fit here, as it calls show() itself and exec() must do the showing.
    // The inner block destroys s before logo_flash is restored.
    Tlogo_flash* saved = logo_flash;
    {
        Tlogo_flash s;
        QElapsedTimer clock;
        clock.start();
        s.exec();
        const qint64 ms = clock.elapsed();
        // 19 fade-in ticks, the 2 s hold and 27 fade-out ticks, 30 ms apart
        EXPECT_GE(ms, 3300);
        EXPECT_LE(ms, 6000);
    }
    logo_flash = saved;
}

TEST(About, ShapeVersionLinkAndClose)
{
    shelltest::EnsureForms();
    Tabout_form& a = *about_form;
    EXPECT_EQ(a.size(), QSize(400, 234));
    EXPECT_EQ(a.pos(), QPoint(417, 334));
    EXPECT_EQ(a.Label6->text(), "3.4");
    EXPECT_EQ(a.Label6->geometry(), QRect(361, 81, 21, 16));
    EXPECT_FALSE(a.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(a.mask().contains(QPoint(200, 0))) << "the top row is outside the outline";
    EXPECT_TRUE(a.mask().contains(QPoint(200, 1)));
    EXPECT_TRUE(a.mask().contains(QPoint(200, 117)));

    std::vector<QUrl> opened;
    // Swapped so that the link click records its address instead of opening it.
    const auto savedShell = TForm1::OpenWithShell;
    TForm1::OpenWithShell = [&](const QUrl& u) { opened.push_back(u); };
    bool stillOpen = false;
    // Armed before the box opens, because ABOUT_BUTTONClick blocks until it closes. modal1 must
    // stay alive until then, since dropping it stops the polling.
    const auto modal1 = shelltest::OnModal<Tabout_form>([&](Tabout_form* box) {
        QTest::mouseClick(box->Label2, Qt::LeftButton, {}, QPoint(3, 3));
        stillOpen = box->isVisible();
        QTest::mouseClick(box->KivButton2, Qt::LeftButton, {}, QPoint(5, 5));
    });
    Form1->ABOUT_BUTTONClick(); // returns once the close button closed the box
    // Restored before the ASSERT below, which may return early and would leave the lambda
    // referring to a destroyed vector.
    TForm1::OpenWithShell = savedShell;
    EXPECT_TRUE(stillOpen) << "the link leaves the about box open";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(a.Label2->text()));
    EXPECT_FALSE(a.isVisible());
}

} // namespace
