#pragma once
// The splash screen: one picture that fades in over 18 steps of 30 ms, holds
// for 2 s, fades out and closes itself. A click jumps ahead (see the click
// rule in Image1Click).
#include "app/shell/WindowLook.h"

#include <QDialog>
#include <QTimer>

class Tlogo_flash : public QDialog {
public:
    Tlogo_flash();
    ~Tlogo_flash() override;

    TSkinImage* Image1;
    QTimer Timer1; // fade steps, 30 ms
    QTimer Timer2; // hold, 2000 ms

    int SplashAlpha = 0;
    bool SplashFadingOut = false;

    void FormShow();
    void Timer1Timer();
    void Timer2Timer();
    void Image1MouseDown();
    void Image1MouseUp();

    // The opacity last given to the window, 0 to 255.
    int Opacity() const { return opacity_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void SetOpacity(int alpha);
    void ClickRule();
    int opacity_ = 0;
};

extern Tlogo_flash* logo_flash;
