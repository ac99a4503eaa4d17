// The program's windows on a real X11 screen with a reparenting window
// manager (run-on-x11.sh): keys typed and pointer clicks made with xdotool
// go through the window system, and window positions are read back from the
// X server, not from the toolkit's own idea of them.
#include "app/shell/ConfirmBox.h"
#include "app/shell/HelpWindow.h"
#include "app/shell/Messages.h"
#include "app/convert/ConversionWindow.h"
#include "app/preview/EffectsWindow.h"
#include "tests/support/ProgramForms.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

// Runs xdotool and waits for it; its output.
QString Xdo(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000))
        ADD_FAILURE() << "xdotool " << args.join(QLatin1Char(' ')).toStdString() << " did not finish";
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The same for pointer moves the program must follow as they happen: its
// events run while xdotool works.
void XdoLive(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    QElapsedTimer t;
    t.start();
    while (!p.waitForFinished(5) && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
}

// Where the X server has the window: its own area (inside any frame the
// window manager adds), in screen pixels.
QRect RealGeometry(const QWidget* window)
{
    const QString out = Xdo({QStringLiteral("getwindowgeometry"), QString::number(window->winId())});
    const auto pos = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(out);
    const auto size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(out);
    if (!pos.hasMatch() || !size.hasMatch())
        return {};
    return QRect(pos.captured(1).toInt(), pos.captured(2).toInt(), size.captured(1).toInt(), size.captured(2).toInt());
}

// The screen point of `at` inside `widget`, from the real window position.
QPoint RealPoint(const QWidget* widget, QPoint at)
{
    const QWidget* window = widget->window();
    return RealGeometry(window).topLeft() + widget->mapTo(window, at);
}

void PointerTo(QPoint p) { Xdo({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}); }

void ClickAt(QPoint p)
{
    PointerTo(p);
    Xdo({"click", "1"});
}

bool Within(QPoint a, QPoint b, int slack) { return (a - b).manhattanLength() <= slack; }

// Lets events run until done() holds or the time is up.
bool Until(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// True while `value` stays the same for `ms` milliseconds.
template <typename F>
bool Steady(F value, int ms)
{
    const auto first = value();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (value() != first)
            return false;
    }
    return true;
}

bool MessageBoxShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            return true;
    return false;
}

void Activate(QWidget* window)
{
    Xdo({"windowactivate", "--sync", QString::number(window->winId())});
    ASSERT_TRUE(Until([window] { return window->isActiveWindow(); })) << "the window did not get the focus";
}

class Desktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureProgramForms();
        ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
        Form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
        ASSERT_TRUE(OpenVideo(kClip10_9));
        // the opening's watch for a refusal box would answer this program's
        // own questions: it ends here
        for (QTimer* t : qApp->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            t->deleteLater();
    }
    void SetUp() override
    {
        Form1->EndTime = Form1->VideoDuration;
        Activate(Form1);
    }
};

// As a user starts the program: the window manager placed the main window
// and a video was opened through the Open dialog; nothing was dragged yet.
// The list opens at its control, and every box and window shown over the
// main window lands centred on it, time after time.
TEST_F(Desktop, PopUpsAndBoxesLandOverTheMainWindowWithoutADragFirst)
{
    TForm1& f = *Form1;
    ClickAt(RealPoint(f.ComboBox2, QPoint(60, 10)));
    QWidget* popup = f.ComboBox2->view()->window();
    ASSERT_TRUE(Until([&] { return popup->isVisible(); }));
    const QRect list = RealGeometry(popup);
    const QRect box(RealPoint(f.ComboBox2, QPoint(0, 0)), f.ComboBox2->size());
    EXPECT_LE(std::abs(list.left() - box.left()), 2)
        << "list " << list.x() << "," << list.y() << " box " << box.x() << "," << box.y();
    EXPECT_TRUE(list.adjusted(0, -2, 0, 2).intersects(box)) << "the list touches its control";
    Xdo({"key", "Escape"});
    ASSERT_TRUE(Until([&] { return !popup->isVisible(); }));

    const QPoint centre = RealGeometry(&f).center();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        QPoint question, message;
        OnModal<Tsure_Form>([&](Tsure_Form* b) {
            Until([b] { return RealGeometry(b).isValid(); });
            question = RealGeometry(b).center();
            b->close();
        });
        framory::Ask(&f, framory::BoxButtons::Ok, QStringLiteral("Where am I?"));
        EXPECT_TRUE(Within(question, centre, 3))
            << question.x() << "," << question.y() << " for " << centre.x() << "," << centre.y();
        // the standard message box, as "No program could open ..." shows it;
        // the window manager adds its frame and title bar around it
        OnModal<QMessageBox>([&](QMessageBox* b) {
            Until([b] { return RealGeometry(b).isValid(); });
            message = RealGeometry(b).center();
            b->accept();
        });
        framory::ShowMessage(&f, QStringLiteral("No program could open\nmailto:x\nPlease open it with a program."));
        EXPECT_LE(std::abs(message.x() - centre.x()), 12) << message.x() << " for " << centre.x();
        EXPECT_LE(std::abs(message.y() - centre.y()), 30) << message.y() << " for " << centre.y();
    }
}

TEST_F(Desktop, EachKeyActsOnceAndSpaceIsThePlayersKey)
{
    TForm1& f = *Form1;
    Form1->STOP_BUTTONClick();
    // the keyboard is not in the video's name: clicking there leaves it with
    // the window
    ClickAt(RealPoint(f.path, QPoint(20, 10)));
    QCoreApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), f.path);

    // Space plays; a Space while playing pauses, once, and playback stays
    // paused with no hint box
    bool played = false;
    std::int64_t pausedAt = -1;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!played && !f.Paused && f.PlayPosition() > 400000) {
            played = true;
            Xdo({"key", "space"});
        }
    });
    watch.start();
    Xdo({"key", "space"});
    ASSERT_TRUE(Until([&] { return played && f.Paused; }));
    watch.stop();
    pausedAt = f.PlayPosition();
    EXPECT_LT(pausedAt, 4000000) << "the second Space paused well before the end";
    EXPECT_TRUE(Steady([&] { return f.PlayPosition(); }, 400)) << "and playback did not resume";
    EXPECT_FALSE(MessageBoxShown());

    // a third Space plays on from there, a fourth pauses again
    played = false;
    watch.start();
    Xdo({"key", "space"});
    ASSERT_TRUE(Until([&] { return played && f.Paused; }));
    watch.stop();
    EXPECT_GT(f.PlayPosition(), pausedAt);
    EXPECT_TRUE(Steady([&] { return f.PlayPosition(); }, 300));
    EXPECT_FALSE(MessageBoxShown());

    // Tab moves from control to control and types nothing
    QWidget* before = QApplication::focusWidget();
    const QString start = f.SH_EDIT->text() + f.SM_EDIT->text() + f.SS_EDIT->text();
    Xdo({"key", "Tab"});
    ASSERT_TRUE(Until([&] { return QApplication::focusWidget() != before; }));
    EXPECT_NE(QApplication::focusWidget(), f.path);
    EXPECT_EQ(f.SH_EDIT->text() + f.SM_EDIT->text() + f.SS_EDIT->text(), start);
    EXPECT_FALSE(MessageBoxShown());
}

TEST_F(Desktop, MinimiseTakesTheEffectsWindowAlongAndRestoreDocksItAgain)
{
    TForm1& f = *Form1;
    f.KivButton1Click();
    ASSERT_TRUE(Form3->isVisible());
    const auto docked = [&f] {
        const QRect main = RealGeometry(&f);
        return RealGeometry(Form3).topLeft() == QPoint(main.right() + 1 - 2, main.top());
    };
    ASSERT_TRUE(Until(docked));
    ClickAt(RealPoint(f.MIN_BUTTON, QPoint(13, 10)));
    ASSERT_TRUE(Until([&] { return f.isMinimized() && !Form3->isVisible(); }));

    // the window manager has iconified it when it is no longer viewable
    const QString id = QString::number(f.winId());
    ASSERT_TRUE(Until([&] {
        return !Xdo({"search", "--onlyvisible", "--name", "^Framory$"}).split('\n').contains(id);
    }));
    bool restored = false;
    for (int attempt = 0; attempt < 5 && !restored; ++attempt) {
        Xdo({"windowactivate", id});
        restored = Until([&] { return !f.isMinimized() && Form3->isVisible(); }, 1000);
    }
    ASSERT_TRUE(restored) << "minimised " << f.isMinimized() << ", effects window shown " << Form3->isVisible();
    ASSERT_TRUE(Until(docked)) << "docked 2 pixels inside the main window's right edge: main " << RealGeometry(&f).x()
                               << "," << RealGeometry(&f).y() << " " << RealGeometry(&f).width() << "x"
                               << RealGeometry(&f).height() << ", effects " << RealGeometry(Form3).x() << ","
                               << RealGeometry(Form3).y() << " visible " << Form3->isVisible() << " docked "
                               << EffectsDocked;
    EXPECT_TRUE(Form3->mask().contains(QPoint(100, 264))) << "fully uncovered";
    Form3->KivButton4Click();
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_TRUE(f.KivButton1->isEnabled());
}

TEST_F(Desktop, DragsFollowThePointerAndPopUpsOpenAtTheirControls)
{
    TForm1& f = *Form1;
    const QRect before = RealGeometry(&f);
    // the bare title strip of the skin
    const QPoint grab = before.topLeft() + QPoint(600, 10);
    PointerTo(grab);
    XdoLive({"mousedown", "1"});
    for (int step = 1; step <= 6; ++step) {
        const QPoint p = grab + QPoint(-12 * step, -8 * step);
        XdoLive({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    }
    XdoLive({"mouseup", "1"});
    const QPoint moved = before.topLeft() + QPoint(-72, -48);
    EXPECT_TRUE(Until([&] { return Within(RealGeometry(&f).topLeft(), moved, 1); }))
        << "the window moved with the pointer, without a jump: " << RealGeometry(&f).x() << "," << RealGeometry(&f).y()
        << " for " << moved.x() << "," << moved.y();
    EXPECT_TRUE(Until([&] { return Within(f.geometry().topLeft(), RealGeometry(&f).topLeft(), 0); }))
        << "and the program knows where it is";

    // the first click after the drag opens the output size list, at its
    // control
    ClickAt(RealPoint(f.ComboBox2, QPoint(60, 10)));
    QWidget* popup = f.ComboBox2->view()->window();
    ASSERT_TRUE(Until([&] { return popup->isVisible(); }));
    const QRect list = RealGeometry(popup);
    const QRect box(RealPoint(f.ComboBox2, QPoint(0, 0)), f.ComboBox2->size());
    EXPECT_LE(std::abs(list.left() - box.left()), 2) << "list " << list.x() << " box " << box.x();
    EXPECT_TRUE(list.adjusted(0, -2, 0, 2).intersects(box)) << "the list touches its control";
    Xdo({"key", "Escape"});
    ASSERT_TRUE(Until([&] { return !popup->isVisible(); }));
}

TEST_F(Desktop, DialogsOpenCentredOverTheMainWindow)
{
    TForm1& f = *Form1;
    const QPoint centre = RealGeometry(&f).center();
    QPoint openCentre, runCentre;
    OnModal<QFileDialog>([&](QFileDialog* d) {
        Until([d] { return RealGeometry(d).isValid(); });
        openCentre = RealGeometry(d).center();
        d->reject();
    });
    f.OPEN_BUTTONClick();
    // the window manager adds its title bar above the dialog's own area
    EXPECT_LE(std::abs(openCentre.x() - centre.x()), 2) << openCentre.x() << " " << centre.x();
    EXPECT_LE(std::abs(openCentre.y() - centre.y()), 30) << openCentre.y() << " " << centre.y();

    OnModal<TRUN_FORM>([&](TRUN_FORM* r) {
        Until([r] { return RealGeometry(r).isValid(); });
        runCentre = RealGeometry(r).center();
        r->KivButton2Click();
    });
    f.RUN_BUTTONClick();
    EXPECT_TRUE(Within(runCentre, centre, 3))
        << runCentre.x() << "," << runCentre.y() << " " << centre.x() << "," << centre.y();
}

TEST_F(Desktop, AClickOnAQuestionButtonIsAClick)
{
    for (const bool ok : {true, false}) {
        QRect shown, moved;
        bool clicked = false;
        OnModal<Tsure_Form>([&](Tsure_Form* box) {
            Until([box] { return RealGeometry(box).isValid(); });
            shown = RealGeometry(box);
            // moved aside by its title first, as users do to see what is under it
            const QPoint grab = shown.topLeft() + QPoint(150, 8);
            PointerTo(grab);
            XdoLive({"mousedown", "1"});
            for (int step = 1; step <= 3; ++step) {
                const QPoint p = grab + QPoint(10 * step, 5 * step);
                XdoLive({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
            }
            XdoLive({"mouseup", "1"});
            Until([&] { return RealGeometry(box).topLeft() != shown.topLeft(); });
            Steady([&] { return RealGeometry(box); }, 200);
            moved = RealGeometry(box);
            TKivImage* button = ok ? box->OK_button : box->cancel_button;
            ClickAt(RealPoint(button, QPoint(37, 14)));
            clicked = true;
            // the box closes by itself; should it not, the test ends it
            QTimer::singleShot(3000, box, [box] {
                if (box->isVisible())
                    box->close();
            });
        });
        const framory::BoxAnswer answer =
            framory::Ask(Form1, framory::BoxButtons::OkCancel, QStringLiteral("Overwrite?"));
        ASSERT_TRUE(clicked);
        EXPECT_EQ(answer, ok ? framory::BoxAnswer::Ok : framory::BoxAnswer::Cancel);
        // the box was where it was asked to be, centred over the main window,
        // and went where it was dragged
        EXPECT_TRUE(Within(shown.center(), RealGeometry(Form1).center(), 3));
        EXPECT_TRUE(Within(moved.topLeft(), shown.topLeft() + QPoint(30, 15), 1))
            << moved.x() << "," << moved.y() << " from " << shown.x() << "," << shown.y();
    }
}

TEST_F(Desktop, AWindowShownAgainHasNoLitButton)
{
    TForm1& f = *Form1;
    f.KivButton1Click();
    ASSERT_TRUE(Form3->isVisible());
    ASSERT_TRUE(Until([&f] { return RealGeometry(Form3).left() == RealGeometry(&f).right() - 1; }));
    // the pointer passes over a few effects on its way to the close button
    for (int number : {1, 2, 3})
        PointerTo(RealPoint(Form3->KivButton[number], QPoint(90, 20)));
    TKivButton* close = Form3->KivButton[4];
    ClickAt(RealPoint(close, QPoint(22, 9)));
    ASSERT_TRUE(Until([] { return !Form3->isVisible(); }));
    PointerTo(RealPoint(f.display, QPoint(200, 150)));

    f.KivButton1Click();
    ASSERT_TRUE(Form3->isVisible());
    for (TKivButton* b : Form3->KivButton) {
        if (!b)
            continue;
        EXPECT_EQ(b->FadeLevel(), 0) << b->objectName().toStdString();
        EXPECT_FALSE(b->FadingIn()) << b->objectName().toStdString();
    }
    Form3->KivButton4Click();
}

// The small things a user meets: Enter and Space press Ok on the program's
// message box, the effects window has a name in window lists, and the help
// window opens over the main window, not at the screen's corner.
TEST_F(Desktop, MessageBoxKeysWindowNamesAndTheHelpWindowsPlace)
{
    for (const char* key : {"Return", "KP_Enter", "space"}) {
        SCOPED_TRACE(key);
        bool closedByKey = false;
        OnModal<Tsure_Form>([&](Tsure_Form* b) {
            Until([b] { return RealGeometry(b).isValid() && b->isActiveWindow(); });
            Xdo({"key", "--window", QString::number(b->winId()), key});
            closedByKey = Until([b] { return !b->isVisible(); }, 3000);
            if (!closedByKey)
                b->close();
        });
        const framory::BoxAnswer answer = framory::Ask(Form1, framory::BoxButtons::Ok, QStringLiteral("Press a key"));
        EXPECT_TRUE(closedByKey);
        EXPECT_EQ(answer, framory::BoxAnswer::Ok);
    }

    Form1->KivButton1Click();
    ASSERT_TRUE(Form3->isVisible());
    EXPECT_EQ(Xdo({"getwindowname", QString::number(Form3->winId())}).trimmed(), QStringLiteral("Framory Effects"));
    Form3->KivButton4Click();

    framory::THelpWindow* help = framory::ShowHelpWindow(QStringLiteral(FRAMORY_BIN_DIR "/Framory HELP.CHM"), Form1);
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(Until([help] { return RealGeometry(help).isValid(); }));
    const QPoint centre = RealGeometry(Form1).center();
    const QPoint shown = RealGeometry(help).center();
    EXPECT_LE(std::abs(shown.x() - centre.x()), 3) << shown.x() << " for " << centre.x();
    EXPECT_LE(std::abs(shown.y() - centre.y()), 30) << shown.y() << " for " << centre.y();
    help->close();
}

} // namespace
