#pragma once
// The effects window: a narrow skinned panel beside the main window with one
// picture button per effect. This holds the window, its buttons and skin and
// its docking to the main window; the slide animations and the effects
// themselves come with the effects work.
#include "app/shell/KivButton.h"
#include "app/shell/WindowLook.h"

#include <QWidget>

#include <array>

// While true the two windows move together, the effects window's left edge
// 2 pixels inside the main window's right edge and both tops level.
extern bool EffectsDocked;

class TForm3 : public QWidget {
public:
    TForm3();
    ~TForm3() override;

    TSkinImage* Image1;
    // KivButton1..KivButton13 of the design; index = the button's number.
    std::array<TKivButton*, 14> KivButton{};

    void FormCreate();
    // Places the window docked beside the main window.
    void SlideOut();
    void KivButton4Click();

protected:
    void closeEvent(QCloseEvent*) override;
};

extern TForm3* Form3;
