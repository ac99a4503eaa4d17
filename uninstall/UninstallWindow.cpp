/*
 * Runs an uninstall in two processes. FormCreate() picks the run from the executable's path: the
 * first run asks for consent, checks for a running program and for rights, then starts a copy of
 * itself from a private temporary folder and ends. The copy loads the list that lies beside it,
 * and once the window shows, Timer1 fires Timer1Timer(), which deletes line by line through a
 * RemovalPlan. Lines that stay behind collect in string lists that shape the final message. Both
 * runs report through RequestEnd(), whose ExitCode stays 1 unless the hand-over or the whole
 * removal worked.
 */
#include "uninstall/UninstallWindow.h"

#include "platform/system/PrivateTemp.h"
#include "platform/system/ProcessList.h"
#include "uninstall/Removal.h"
#include "setup/SetupArt.h"
#include "setup/SetupLook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>

namespace framory::uninstall {

using setup::makeLabel;
using setup::uiFont;

UninstallEnvironment UninstallEnvironment::fromSystem()
{
    UninstallEnvironment env;
    // The path is known only once an application object exists, so main() creates QApplication
    // before calling this. procRoot, accountOf and afterCheck keep the defaults from the struct.
    env.executable = QCoreApplication::applicationFilePath();
    env.folders = system::ShellFolders::fromSystem();
    // Built from env.folders, so the folders must be filled in first.
    env.foldersOf = foldersOfUserFromSystem(env.folders);
    env.startProgram = [](const QString& program, const QString& folder) {
        return QProcess::startDetached(program, {}, folder);
    };
    // Root removing through sudo or pkexec opens the page in the real
    // user's browser, as that user, not as root. The browser starts in the
    // home folder: the copy run works in its private folder, which it removes
    // as it ends.
    env.openUrl = [](const QUrl& url) {
        const auto user = system::realUserBehindRoot();
        const QString home = user ? user->home : QDir::homePath();
        // A home that is not an existing folder cannot serve as a working directory, so the
        // browser then starts in "/".
        system::startDetachedAs(QStringLiteral("xdg-open"), QFileInfo(home).isDir() ? home : QStringLiteral("/"), user,
                                {url.toString()});
    };
    // exit() acts only on a running event loop. When the end is requested during FormCreate(), the
    // loop has not started yet, and main() returns ExitCode itself.
    env.endProgram = [](int code) { QCoreApplication::exit(code); };
    return env;
}

TForm1::TForm1(UninstallEnvironment env, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      env_(std::move(env))
{
    setWindowTitle(QString::fromLatin1(kUninstallTitle));
    setWindowIcon(setup::windowIcon());
    setFixedSize(496, 360);
    setFont(uiFont(11));
    // Centring relies on the fixed size set above, because rect() must already be 496 by 360.
    // Without a primary screen the position is left to the window system.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    auto* panel = new QFrame(this);
    panel->setGeometry(0, 0, 496, 360);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // A child widget does not paint its palette's Window colour unless this is on; without it the
    // white set below would not show.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);

    auto* body = new QFrame(panel);
    // Starts at 61 and is 250 high, so it ends at 311, exactly where the bevel line is placed. The
    // one pixel left at each side keeps the panel's sunken frame visible.
    body->setGeometry(1, 61, 494, 250);
    body->setStyleSheet(QStringLiteral("QFrame { background: rgb(235,235,235); border: 1px solid #c0c0c0; }"));

    makeLabel(panel, "Uninstall Status", 27, 10, uiFont(12, true));
    makeLabel(panel, "Please wait while Framory is removed from your computer.", 43, 32, uiFont(12));
    auto* picture = new QLabel(panel);
    picture->setPixmap(setup::headerPicture());
    picture->setGeometry(438, 5, 48, 48);

    makeLabel(panel, "Uninstall Framory...", 43, 80, uiFont(12));
    Label30 = makeLabel(panel, "/opt/Framory/Framory", 43, 100, uiFont(12));
    // Timer1Timer() puts one path after another in this label; the fixed width equals the progress
    // bar's 410, so the layout does not shift with the length of the path.
    Label30->setFixedWidth(410);
    ProgressBar1 = new QProgressBar(panel);
    ProgressBar1->setGeometry(44, 120, 410, 17);
    ProgressBar1->setTextVisible(false);

    auto* bevel = new QFrame(panel);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    bevel->setGeometry(1, 311, 494, 2);
    CancelButton = new QPushButton("Cancel", panel);
    CancelButton->setFont(uiFont(12));
    CancelButton->setGeometry(408, 328, 75, 21);

    // Never shown: it stores the list lines between CopyRun(), which fills it, and Timer1Timer(),
    // which reads them back.
    ListBox1 = new QListWidget(this);
    ListBox1->hide();

    // The one-second wait lets the event loop draw the window before the removal begins to occupy
    // the GUI thread.
    Timer1.setInterval(1000);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::RequestEnd(int code)
{
    // Both fields are set before the callback so that they hold whatever endProgram does: main()
    // reads them when no event loop runs, and closeEvent() uses EndRequested to avoid reporting a
    // second time.
    EndRequested = true;
    ExitCode = code;
    env_.endProgram(code);
}

void TForm1::PlainMessage(const QString& text, int icon)
{
    // exec() blocks until the user dismisses the box, so callers can close or end the program
    // right after this returns.
    QMessageBox box(QMessageBox::Icon(icon), QString::fromLatin1(kUninstallTitle), text, QMessageBox::Ok, this);
    box.exec();
}

bool TForm1::FormCreate()
{
    firstRun_ = isFirstRun(env_.executable);
    return firstRun_ ? FirstRun() : CopyRun();
}

bool TForm1::FirstRun()
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("Tip"),
                         QStringLiteral("Are you sure you want to completely remove Framory Converter and all of "
                                        "it's components?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    // Anything but Yes, including dismissing the box, counts as a refusal and ends with exit code
    // 1.
    if (question.exec() != QMessageBox::Yes) {
        Cancelled = true;
        RequestEnd();
        return false;
    }
    // Only a Framory started from this installation keeps its files busy.
    const QString installDir = QFileInfo(env_.executable).absolutePath();
    if (system::programRunsFrom(installDir, QStringLiteral("Framory"), env_.procRoot)) {
        Cancelled = true;
        ProgramRunning = true;
        // Returns true although nothing will be removed: main() then shows the window, and its
        // timer brings up the message and closes it.
        return true;
    }
    // Nothing is copied or started for a user who could not remove the
    // installation anyway.
    QStringList lines;
    QByteArray bytes;
    // If the list cannot be loaded, the rights check is skipped; the copy run loads its own list
    // and reports the failure there. This plan serves the check alone, and the copy builds a new
    // one.
    if (loadUninstallList(installDir + "/Uninstall.txt", &lines, &bytes)) {
        RemovalPlan plan(lines, bytes, foldersOf(), env_.accountOf);
        if (NeedsAdministrator(plan, lines)) {
            Cancelled = true;
            RequestEnd();
            return false;
        }
    }
    // A folder of our own: a fixed name in the shared temporary folder could
    // be planted by another user before we write or start it.
    TempFolder = system::makePrivateTempFolder(QString::fromLatin1(kTempPrefix));
    if (!TempFolder.isEmpty()) {
        // The copy's path must not count as a first run for isFirstRun(), or the copy would ask
        // again and make yet another copy.
        const QString copy = TempFolder + "/QuibUtemp";
        QFile::copy(env_.executable, copy);
        // The owner needs the execute right to start the copy; group and others get no access.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // CopyRun() looks for the list under this same name in its own executable's folder.
        QFile::copy(QFileInfo(env_.executable).absolutePath() + "/Uninstall.txt", TempFolder + "/Uninstall.txt");
        // The first run has done its job once the copy runs.
        if (env_.startProgram(copy, TempFolder)) {
            RequestEnd(0);
            return false;
        }
    }
    // Reached when no private folder could be made or the copy did not start, so the caller gets
    // 1.
    RequestEnd();
    return false;
}

FoldersOfUser TForm1::foldersOf() const
{
    // An environment built without foldersOf falls back to the lookup that fromSystem() installs.
    return env_.foldersOf ? env_.foldersOf : foldersOfUserFromSystem(env_.folders);
}

bool TForm1::NeedsAdministrator(RemovalPlan& plan, const QStringList& lines)
{
    // Entry 0 is left out here just as the delete loop starts at 1, so the check covers the same
    // lines that will be deleted.
    if (plan.linesWithoutRights(lines.mid(1)).isEmpty())
        return false;
    const QString dir = plan.installDir().isEmpty() ? QFileInfo(env_.executable).absolutePath() : plan.installDir();
    PlainMessage(QStringLiteral("Removing Framory from %1 needs administrator rights, so nothing was removed.\n"
                                "Run the uninstaller with sudo:\nsudo \"%1/Uninstall\"")
                     .arg(dir),
                 QMessageBox::Warning);
    return true;
}

QString TForm1::PartialRemovalText() const
{
    QString text = QStringLiteral(
                       "Framory was not completely removed from your computer. %1 of its files "
                       "remain:\n")
                       .arg(RemainingLines.size());
    // The paths are appended after arg() has run, so a path containing "%1" is not altered. With
    // 21 remaining lines, 20 are listed and "..." follows.
    text += RemainingLines.mid(0, 20).join('\n');
    if (RemainingLines.size() > 20)
        text += QStringLiteral("\n...");
    // Each reason is named only when it is what happened.
    const qsizetype notDeleted = RemainingLines.size() - RefusedLines.size() - ForeignLines.size();
    // Refused and foreign lines are also in RemainingLines, so subtracting them leaves the failed
    // deletes: 5 remaining with 2 refused and 1 foreign gives 2.
    if (notDeleted > 0)
        text += QStringLiteral("\n\n%1 could not be deleted.").arg(notDeleted);
    if (!RefusedLines.isEmpty())
        text += QStringLiteral("\n\nThe uninstall list names %1 outside the places Framory installs to; left alone.")
                    .arg(RefusedLines.size() == 1 ? QStringLiteral("1 file")
                                                  : QStringLiteral("%1 files").arg(RefusedLines.size()));
    if (!ForeignLines.isEmpty())
        text += QStringLiteral(
            "\n\nA launcher that does not belong to the owner of its folder, or lies outside that owner's "
            "home, is left alone.");
    return text;
}

bool TForm1::CopyRun()
{
    const QString base = QFileInfo(env_.executable).absolutePath() + "/";
    QStringList lines;
    // The raw bytes are kept along with the parsed lines because RemovalPlan takes both.
    if (!loadUninstallList(base + "Uninstall.txt", &lines, &listBytes_)) {
        Cancelled = true;
        PlainMessage(QStringLiteral("Uninstall error!"), QMessageBox::NoIcon);
        close();
        return false;
    }
    ListBox1->addItems(lines);
    return true;
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // No removal is scheduled once an end has been requested.
    if (!Timer1.isActive() && !EndRequested)
        Timer1.start();
}

void TForm1::Timer1Timer()
{
    Timer1.stop();
    // Must be tested before Cancelled: FirstRun() sets both flags for a running program, and the
    // other order would return without the message.
    if (ProgramRunning) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Tip"),
                        QStringLiteral("Framory Converter Runing\uFF0C"
                                       "Can't Uninstall!"),
                        QMessageBox::Ok, this);
        box.exec();
        close();
        return;
    }
    if (Cancelled)
        return;
    const int count = ListBox1->count();
    // The loop sets values 1 to count - 1, so 5 entries give a range of 1 to 4 and the last file
    // fills the bar. max() keeps the range valid for a list with 0 or 1 entries.
    ProgressBar1->setRange(1, std::max(1, count - 1));
    ProgressBar1->reset();
    show();
    QCoreApplication::processEvents();
    QThread::msleep(200);

    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << ListBox1->item(i)->text();
    // Every place is opened here and held to the last delete.
    RemovalPlan plan(lines, listBytes_, foldersOf(), env_.accountOf);
    // Comes before the first delete, so a user without the rights leaves the installation
    // untouched.
    if (NeedsAdministrator(plan, lines)) {
        close();
        return;
    }
    env_.afterCheck();
    // The menu group goes first; if that fails, the run ends before any listed file is deleted.
    if (!plan.removeGroup()) {
        PlainMessage(QStringLiteral("Can not delete program item,Uninstall not be complete."), QMessageBox::NoIcon);
        RequestEnd();
        return;
    }
    for (int i = 1; i < count; ++i) {
        Label30->setText(lines[i]);
        switch (plan.removeLine(lines[i])) {
        case RemovalPlan::Outcome::Removed: break;
        // Falls through so that a refused line is recorded in both lists, which the subtraction in
        // PartialRemovalText() depends on.
        case RemovalPlan::Outcome::Refused: RefusedLines << lines[i]; [[fallthrough]];
        case RemovalPlan::Outcome::Remains: RemainingLines << lines[i]; break;
        case RemovalPlan::Outcome::Foreign:
            ForeignLines << lines[i];
            RemainingLines << lines[i];
            break;
        }
        ProgressBar1->setValue(i);
        QThread::msleep(10);
        // The loop runs on the GUI thread, so the label and bar repaint only when events are
        // processed here.
        QCoreApplication::processEvents();
    }
    plan.removeMadeFolders();
    if (!RemainingLines.isEmpty()) {
        // Success is only claimed when every listed file is gone.
        PlainMessage(PartialRemovalText(), QMessageBox::Warning);
        close();
        return;
    }
    QMessageBox done(QMessageBox::Question, QStringLiteral("Tip"),
                     QStringLiteral("Framory was successfully removed from your computer."), QMessageBox::Ok, this);
    done.exec();
    // Set before close(), because closeEvent() passes ExitCode on; the earlier exits leave it at
    // 1.
    ExitCode = 0;
    env_.openUrl(QUrl(QString::fromLatin1(kProductPage)));
    QCoreApplication::processEvents();
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!firstRun_) {
        // The copy run's list goes, and with it the private folder the first
        // run made: a running program may remove its own file here.
        const QFileInfo self(env_.executable);
        const QString folder = self.absolutePath();
        QFile::remove(folder + "/Uninstall.txt");
        // Only a folder bearing the first run's prefix is removed together with the executable.
        // rmdir() takes nothing but an empty folder, so the list and the program file have to go
        // first.
        if (QFileInfo(folder).fileName().startsWith(QLatin1String(kTempPrefix))) {
            QFile::remove(self.absoluteFilePath());
            QDir().rmdir(folder);
        }
    }
    // Keeps a code that was already reported from being replaced.
    if (!EndRequested)
        RequestEnd(ExitCode);
}

} // namespace framory::uninstall
