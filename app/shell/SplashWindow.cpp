/*
 * Runs the splash as a small state machine over two timers: Timer1 steps the opacity up, Timer2
 * holds the full picture, then Timer1 runs again to step it down and close the dialog.
 * SplashFadingOut tells the two Timer1 phases apart, and each change of phase stops one timer
 * before starting the other.
 */
#include "app/shell/SplashWindow.h"

#include "app/assets/Art.h"

#include <QShowEvent>

Tlogo_flash* logo_flash = nullptr;

Tlogo_flash::Tlogo_flash() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    logo_flash = this;
    setObjectName("logo_flash");
    setWindowTitle(QStringLiteral("Framory"));
    Image1 = new TSkinImage(this);
    Image1->setObjectName("Image1");
    Image1->SetPicture(framory::LoadArt("splash"));
    Image1->move(0, 0);
    Image1->OnMouseDown = [this](QMouseEvent*) { Image1MouseDown(); };
    Image1->OnMouseUp = [this](QMouseEvent*) { Image1MouseUp(); };
    setFixedSize(430, 239);
    setModal(true);
    SetOpacity(0);

    // precise: a coarse timer may fire up to 5 % early and cut the hold short
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer2.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(30);
    Timer2.setInterval(2000);
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    QObject::connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

Tlogo_flash::~Tlogo_flash()
{
    if (logo_flash == this)
        logo_flash = nullptr;
}

void Tlogo_flash::SetOpacity(int alpha)
{
    opacity_ = alpha;
    setWindowOpacity(alpha / 255.0);
}

void Tlogo_flash::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events, such as a restore by the window system, must not restart the fade.
    if (!e->spontaneous())
        FormShow();
}

void Tlogo_flash::FormShow()
{
    Timer1.start();
    SplashAlpha = 0;
    SplashFadingOut = false;
}

void Tlogo_flash::Timer1Timer()
{
    // Reached on the tick after 255 was drawn, with the level at 270. Without the reset to 255 the
    // first fade-out tick would land here again and repeat the hold.
    if (SplashAlpha > 255) {
        SplashAlpha = 255;
        Timer1.stop();
        Timer2.start();
        SetOpacity(255);
        return;
    }
    SetOpacity(SplashAlpha);
    // The fade-out draws 255, 245 and so on down to 5, then closes at -5, after 26 ticks.
    SplashAlpha += SplashFadingOut ? -10 : 15;
    if (SplashAlpha < 0) {
        Timer1.stop();
        close();
    }
}

void Tlogo_flash::Timer2Timer()
{
    SplashFadingOut = true;
    Timer2.stop();
    Timer1.start();
}

// Press and release both come here, so one click during the fade-in starts the hold and then ends
// it. Clicks during the fade-out change nothing.
void Tlogo_flash::ClickRule()
{
    if (Timer1.isActive() && !SplashFadingOut) {
        // fading in: the hold begins at once
        SplashAlpha = 255;
        Timer1.stop();
        Timer2.start();
        SetOpacity(255);
    } else if (Timer2.isActive()) {
        // holding: the fade-out begins at once
        SplashFadingOut = true;
        Timer2.stop();
        Timer1.start();
    }
}

void Tlogo_flash::Image1MouseDown() { ClickRule(); }

void Tlogo_flash::Image1MouseUp() { ClickRule(); }
