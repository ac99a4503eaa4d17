/*
 * Builds the effects panel, slides it in and out beside the main window and keeps the two windows
 * aligned. Choosing an effect names it through Host, slides the panel in, has the frame redrawn
 * and closes the panel, which reports back through closeEvent. The sliding is done with a window
 * mask that uncovers the panel while it moves. EffectsDocked is the shared switch: the code that
 * moves either window clears it first, because moveEvent would otherwise answer the move by
 * shifting the main window.
 */
#include "app/preview/EffectsWindow.h"

#include "app/assets/Art.h"
#include "app/preview/PreviewEffects.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPainterPath>
#include <QShowEvent>
#include <QThread>

bool EffectsDocked = false;
TForm3* Form3 = nullptr;

namespace {

// Button number and top of each effect button, in effect order.
struct EffectButton {
    // Number 4 is missing from the table because KivButton4 is the close button.
    int number;
    int top;
};
// The index in this table is the effect, not the button number: effect 3 belongs to button 5 at
// top 148. Tops are 40 apart, equal to the button height, so the buttons touch without
// overlapping.
constexpr EffectButton kEffectButtons[framory::kEffectCount] = {{1, 28},   {2, 68},   {3, 108},  {5, 148},
                                                                {6, 188},  {7, 228},  {8, 268},  {9, 308},
                                                                {10, 348}, {11, 388}, {12, 428}, {13, 468}};

constexpr int kSlideStep = 20;
constexpr int kSlideSleepMs = 10;

} // namespace

TForm3::TForm3() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    Form3 = this;
    // Image1MouseDown: the face drags the window
    Image1 = framory::InstallSkin(this, {"Form3", "Framory Effects", "effects_skin", {202, 529}});

    for (int tag = 0; tag < framory::kEffectCount; ++tag) {
        auto* b = new TKivButton(this);
        b->setObjectName(QStringLiteral("KivButton%1").arg(kEffectButtons[tag].number));
        b->setProperty("Tag", tag);
        b->SetPicture(framory::LoadArt(QStringLiteral("fx_button_%1").arg(tag)));
        b->SetAni(true);
        b->setGeometry(4, kEffectButtons[tag].top, 192, 40);
        b->OnClick = [this, b] { KivButton1Click(b); };
        KivButton[kEffectButtons[tag].number] = b;
    }
    auto* close = new TKivButton(this);
    close->setObjectName("KivButton4");
    close->setProperty("Tag", 3);
    close->SetPicture(framory::LoadArt("close_button"));
    close->SetAni(true);
    close->setGeometry(144, 0, 45, 19);
    close->OnClick = [this] { KivButton4Click(); };
    KivButton[4] = close;

    FormCreate();
}

TForm3::~TForm3()
{
    // A newer panel may have taken over Form3 in its constructor; its pointer must survive this
    // one's end.
    if (Form3 == this)
        Form3 = nullptr;
}

QRegion TForm3::SlideRegion(int x, int width, int height)
{
    const QRect r(x, 0, width - x, height);
    if (r.width() <= 0 || r.height() <= 0) {
        // An empty mask would mean "no mask" to the toolkit: a single point
        // outside the window hides all of it instead.
        return QRegion(width + 1, 0, 1, 1);
    }
    QPainterPath outline;
    outline.addRoundedRect(QRectF(r), 4.5, 4.5);
    return QRegion(outline.toFillPolygon().toPolygon());
}

void TForm3::FormCreate()
{
    setMask(SlideRegion(0, width(), height()));
    EffectsDocked = false;
}

void TForm3::FormShow()
{
    // invisible until SlideOut uncovers it
    setMask(SlideRegion(width(), width(), height()));
}

void TForm3::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, such as a restore; hiding the panel on
    // those would leave it blank with no slide to uncover it.
    if (!e->spontaneous())
        FormShow();
}

void TForm3::SlideOut()
{
    EffectsDocked = false;
    int x = width();
    const QWidget* main = Host ? Host->DockWindow() : nullptr;
    if (main)
        move(this->x(), main->y());
    while (x > 0) {
        // With a width of 202, x runs 202, 182, ... 2. The first pass puts both right edges level,
        // the last leaves the panel's left edge 2 pixels inside the main window's right edge,
        // which is the docked position.
        if (main)
            move(main->x() + main->width() - x, main->y());
        setMask(SlideRegion(x, width(), height()));
        // Lets the new mask and position reach the screen between steps. Other events are handled
        // here too, so handlers can run in the middle of a slide.
        QCoreApplication::processEvents();
        QThread::msleep(kSlideSleepMs);
        x = std::max(0, x - kSlideStep);
    }
    EffectsDocked = true;
}

void TForm3::SlideIn()
{
    EffectsDocked = false;
    const QWidget* main = Host ? Host->DockWindow() : nullptr;
    if (main)
        move(this->x(), main->y());
    int x = 0;
    while (x < width()) {
        setMask(SlideRegion(x, width(), height()));
        if (main)
            move(main->x() + main->width() - x, main->y());
        QCoreApplication::processEvents();
        QThread::msleep(kSlideSleepMs);
        x = std::min(width(), x + kSlideStep);
    }
    EffectsDocked = true;
}

void TForm3::ShowDocked()
{
    EffectsDocked = false;
    show();
    setMask(SlideRegion(0, width(), height()));
    if (const QWidget* main = Host ? Host->DockWindow() : nullptr)
        move(main->x() + main->width() - 2, main->y());
    raise();
    EffectsDocked = true;
}

void TForm3::KivButton1Click(TKivButton* sender)
{
    const int tag = sender ? sender->property("Tag").toInt() : 0;
    if (tag < 0 || tag >= framory::kEffectCount)
        return;
    // The name goes first so that it changes before the slide; the frame is redrawn after it, when
    // the panel no longer needs the time.
    if (Host)
        Host->NameEffect(tag);
    SlideIn();
    if (Host)
        Host->ShowEffectOnFrame();
    close();
}

void TForm3::KivButton4Click()
{
    SlideIn();
    close();
}

void TForm3::FormClose()
{
    if (Host)
        Host->EffectsClosed();
}

void TForm3::closeEvent(QCloseEvent* e)
{
    FormClose();
    QWidget::closeEvent(e);
}

void TForm3::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    WMMove();
}

void TForm3::WMMove()
{
    QWidget* main = Host ? Host->DockWindow() : nullptr;
    if (!EffectsDocked || !main)
        return;
    // Solves the docked position for the main window. With a main width of 780, a panel dragged to
    // x = 900 puts the main window at 900 - 780 + 2 = 122.
    const QPoint target(x() - main->width() + 2, y());
    if (main->pos() == target)
        return;
    // If the main window's move leads to a move of this panel, the nested call returns at the
    // check above instead of moving the main window again.
    EffectsDocked = false;
    main->move(target);
    EffectsDocked = true;
}
