/*
 * Creates the program's windows in a fixed order, plays the splash screen to its end, then shows
 * the main window and runs the event loop. CreateForms also records each class name, which
 * CreationOrder returns.
 */
#include "app/shell/ProgramStart.h"

#include "app/convert/ConfirmBox.h"
#include "app/convert/ConversionWindow.h"
#include "app/preview/EffectsWindow.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SplashWindow.h"
#include "app/shell/WindowLook.h"

#include <QApplication>
#include <QScreen>

namespace framory {

namespace {
QStringList& Order()
{
    static QStringList order;
    return order;
}
} // namespace

const QStringList& CreationOrder() { return Order(); }

void CreateForms()
{
    // the application's title, which the standard message boxes show
    QApplication::setApplicationName(QStringLiteral("Framory"));
    InstallFontSubstitutions();
    Order().clear();
    new TForm1;
    Order() << QStringLiteral("TForm1");
    new TRUN_FORM;
    Order() << QStringLiteral("TRUN_FORM");
    new Tabout_form;
    Order() << QStringLiteral("Tabout_form");
    new Tlogo_flash;
    Order() << QStringLiteral("Tlogo_flash");
    new Tsure_Form;
    Order() << QStringLiteral("Tsure_Form");
    new TForm3;
    Order() << QStringLiteral("TForm3");
}

int RunProgram(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("Framory"));
    QApplication::setApplicationDisplayName(QString());
    // With this off, closing the last window does not end app.exec(); the application has to be
    // quit explicitly.
    app.setQuitOnLastWindowClosed(false);
    CreateForms();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // On a 1920 x 1080 screen the 430 x 239 splash lands at 745, 421.
        logo_flash->move(s.width() / 2 - logo_flash->width() / 2, s.height() / 2 - logo_flash->height() / 2);
    }
    logo_flash->exec();
    delete logo_flash;

    Form1->show();
    const int rc = app.exec();

    // Reverse order of creation, and before the caller's QApplication goes: widgets must not
    // outlive it.
    delete Form3;
    delete sure_Form;
    delete about_form;
    delete RUN_FORM;
    delete Form1;
    return rc;
}

} // namespace framory
