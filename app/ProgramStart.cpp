#include "app/ProgramStart.h"

#include "app/assets/Art.h"
#include "app/shell/ConfirmBox.h"
#include "app/convert/ConversionWindow.h"
#include "app/preview/EffectsWindow.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/ChmArchive.h"
#include "app/shell/HelpWindow.h"
#include "app/preview/MainWindow.h"
#include "app/shell/SplashWindow.h"
#include "app/shell/WindowLook.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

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
    AttachRunButton(*Form1);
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
    // the desktop entry the windows belong to (taskbars match it on Wayland;
    // on X11 they match the window class "Framory")
    QGuiApplication::setDesktopFileName(QStringLiteral("org.framory.Framory"));
    // every window of the program (the help window, message boxes) carries
    // the program's icon in the taskbar
    QApplication::setWindowIcon(LoadAppIcon());

    // "Framory FILE": a compiled help file opens in the help window alone
    // (the help entry of the menu); any other file opens as a video once the
    // main window is up, as if chosen with the Open button.
    const QStringList args = app.arguments();
    const QString named = args.size() > 1 ? args.at(1) : QString();
    if (!named.isEmpty() && ChmArchive::LooksLikeHelpFile(named)) {
        InstallFontSubstitutions();
        if (!ShowHelpWindow(named))
            return 1;
        return app.exec();
    }

    app.setQuitOnLastWindowClosed(false);
    CreateForms();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        logo_flash->move(s.width() / 2 - logo_flash->width() / 2, s.height() / 2 - logo_flash->height() / 2);
    }
    logo_flash->exec();
    delete logo_flash;

    Form1->show();
    if (!named.isEmpty())
        QTimer::singleShot(0, Form1, [named] { Form1->OpenVideoFile(named); });
    const int rc = app.exec();

    delete Form3;
    delete sure_Form;
    delete about_form;
    delete RUN_FORM;
    delete Form1;
    return rc;
}

} // namespace framory
