#pragma once
// The effects window: a narrow skinned panel that slides out from behind the
// main window's right edge, offers the twelve effects as picture buttons and
// docks to the main window so that the two move together.
#include "app/shell/KivButton.h"
#include "app/shell/WindowLook.h"

#include <QWidget>

#include <array>

// While true the two windows move together, the effects window's left edge
// 2 pixels inside the main window's right edge and both tops level.
extern bool EffectsDocked;

// What the effects window asks of the window it docks to. The main window is
// that host and hands itself over each time it opens the panel, so the panel
// knows nothing else of the main window.
class EffectsHost {
public:
    virtual QWidget* DockWindow() = 0;
    // An effect was chosen: show its name and picture.
    virtual void NameEffect(int effect) = 0;
    // The panel has slid in: show the frame on screen with the new effect.
    virtual void ShowEffectOnFrame() = 0;
    // The panel closed: the button that opens it works again.
    virtual void EffectsClosed() = 0;

protected:
    ~EffectsHost() = default;
};

class TForm3 : public QWidget {
public:
    TForm3();
    ~TForm3() override;

    TSkinImage* Image1;
    EffectsHost* Host = nullptr;
    // KivButton1..KivButton13 of the design; index = the button's number.
    std::array<TKivButton*, 14> KivButton{};

    void FormCreate();
    void FormShow();
    // Uncovers the window from the main window's right edge, 20 pixels per
    // 10 ms step, then docks it.
    void SlideOut();
    // The reverse: covers it again towards the main window's right edge.
    void SlideIn();
    // Shows the window fully uncovered and docked, as it was before the main
    // window was minimised.
    void ShowDocked();
    // Any effect button; the sender's tag is the effect's index.
    void KivButton1Click(TKivButton* sender);
    void KivButton4Click();
    void FormClose();
    void WMMove();

    // The visible part of the window: the rounded rectangle (x, 0)-(width,
    // height) with 9 x 9 corners; nothing at all once x reaches the width.
    static QRegion SlideRegion(int x, int width, int height);

protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void moveEvent(QMoveEvent*) override;
};

extern TForm3* Form3;
