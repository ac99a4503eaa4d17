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

#include <cstdio>
#include <cstring>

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
    // popups and boxes are placed from where the windows really are
    WatchRealPositions();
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

namespace {

const char kUsage[] =
    "Usage: framory [OPTION] [VIDEO]\n"
    "Turn a video into still pictures or an animated GIF.\n"
    "\n"
    "Framory opens its window and, given a VIDEO, opens that video in it.\n"
    "Given its compiled help file, it shows the help window instead.\n"
    "\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "  --             what follows is a file name, even if it starts with '-'\n";

bool Is(const char* argument, const char* shortName, const char* longName)
{
    return std::strcmp(argument, shortName) == 0 || std::strcmp(argument, longName) == 0;
}

} // namespace

std::optional<int> AnswerTerminalOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0)
            return std::nullopt;
        if (Is(a, "-h", "--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (Is(a, "-V", "--version")) {
            std::printf("Framory %s\n", FRAMORY_VERSION);
            return 0;
        }
        // the toolkit's own options ("-platform xcb", "-display :1") are
        // single-dash; a double-dash one is nobody's
        if (std::strncmp(a, "--", 2) == 0) {
            std::fprintf(stderr, "framory: unknown option %s\n%s", a, kUsage);
            return 2;
        }
    }
    return std::nullopt;
}

QString NamedFile(const QStringList& arguments)
{
    // QApplication has taken its own options out of the list already
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--"))
            return i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
        if (!arguments.at(i).isEmpty())
            return arguments.at(i);
    }
    return QString();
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
    const QString named = NamedFile(app.arguments());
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
