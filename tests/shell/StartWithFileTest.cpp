// Starting the program with a file on its command line ("Open with
// Framory"): a video opens after the splash as if chosen with the Open
// button; the help file opens in the help window alone.
#include "app/shell/HelpWindow.h"
#include "app/preview/MainWindow.h"
#include "app/ProgramStart.h"
#include "app/shell/SplashWindow.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QString kCorpus = QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus");

// Runs the program's start with `argument` as its one argument; `check`
// runs every 20 ms inside the message loop and ends it by returning true.
int Start(const QString& argument, const std::function<bool()>& check)
{
    static QByteArray program = QByteArray(FRAMORY_BIN_DIR "/Framory");
    QByteArray arg = argument.toLocal8Bit();
    int argc = 2;
    char* argv[] = {program.data(), arg.data(), nullptr};
    QApplication app(argc, argv);
    // the test program has no LibAV of its own: point the main window at the
    // build's program folder as it shows, before the queued opening runs
    struct ProgramFolderHook : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && Form1 && watched == Form1)
                Form1->ProgramFolder = QStringLiteral(FRAMORY_BIN_DIR "/");
            return false;
        }
    } hook;
    app.installEventFilter(&hook);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (check())
            QApplication::exit(0);
    });
    poll.start(20);
    QTimer::singleShot(30000, [] { QApplication::exit(7); });
    return framory::RunProgram(app);
}

TEST(StartWithFile, VideoOpensAfterTheSplash)
{
    // a name relative to the folder the program was started in
    ASSERT_TRUE(QDir::setCurrent(kCorpus));
    QString shownPath, shownSize;
    bool splashWasGone = false;
    const int rc = Start(QStringLiteral("clip160x120_25fps_10.9s.avi"), [&] {
        if (!Form1 || !Form1->isVisible() || Form1->TotalFrames == 0)
            return false;
        splashWasGone = logo_flash == nullptr || !logo_flash->isVisible();
        shownPath = Form1->path->text();
        shownSize = Form1->size_info->text();
        return true;
    });
    EXPECT_EQ(rc, 0) << "the video never opened";
    EXPECT_TRUE(splashWasGone);
    EXPECT_EQ(shownPath, kCorpus + "/clip160x120_25fps_10.9s.avi");
    EXPECT_EQ(shownSize, "160 x 120");
}

TEST(StartWithFile, HelpFileOpensTheHelpWindowAlone)
{
    QString page;
    int contentsLines = -1;
    bool mainWindowMade = true;
    const int rc = Start(QStringLiteral(FRAMORY_BIN_DIR "/Framory HELP.CHM"), [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* help = dynamic_cast<framory::THelpWindow*>(w); help && help->isVisible()) {
                page = help->browser->source().path();
                contentsLines = help->contents->topLevelItemCount();
                mainWindowMade = Form1 != nullptr;
                return true;
            }
        return false;
    });
    EXPECT_EQ(rc, 0) << "no help window";
    EXPECT_EQ(page, "/index.html");
    EXPECT_GT(contentsLines, 5);
    EXPECT_FALSE(mainWindowMade);
}

// "framory --help" and "--version" answer on the terminal, where no window
// system may be (a terminal over ssh, a package check): they never get as far
// as one, nor take the option for the name of a video.
TEST(StartWithFile, HelpAndVersionAnswerOnTheTerminalWithoutADisplay)
{
    struct Row {
        QStringList arguments;
        int exitCode;
        const char* output; // the start of standard output, or of standard error when failing
    };
    const std::vector<Row> rows = {
        {{"--help"}, 0, "Usage: framory [OPTION] [VIDEO]\n"},
        {{"-h"}, 0, "Usage: framory [OPTION] [VIDEO]\n"},
        {{"--version"}, 0, "Framory " FRAMORY_TEST_VERSION "\n"},
        {{"-V"}, 0, "Framory " FRAMORY_TEST_VERSION "\n"},
        {{"--no-such-option"}, 2, "framory: unknown option --no-such-option\nUsage: framory"},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(FRAMORY_BIN_DIR "/Framory"), row.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), row.exitCode);
        const QByteArray text = row.exitCode == 0 ? program.readAllStandardOutput() : program.readAllStandardError();
        EXPECT_TRUE(text.startsWith(row.output)) << text.toStdString();
    }
}

} // namespace
