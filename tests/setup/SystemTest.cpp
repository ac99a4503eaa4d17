// The shell pieces behind a root installation made for the user behind
// sudo: that user's desktop folder, and starting a program as that user.
#include "platform/system/ProcessList.h"
#include "platform/system/ShellFolders.h"
#include "tests/setup/SetupTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace framory::system;

namespace {

// Exercises two calls that act for a given user. desktopFolderBelow is asked for the desktop of a
// temporary home whose user-dirs.dirs is rewritten for each case. startDetachedAs runs a small
// shell script under another uid, and the script's own report of its ids, environment and folder
// is compared. The second test needs root and is skipped without it.
TEST(SystemTest, DesktopFolderOfAUserFollowsTheirUserDirs)
{
    QTemporaryDir home(FRAMORY_TEST_DATA_DIR "/home-XXXXXX");
    const QString h = home.path();
    // A missing file or a relative path falls back to Desktop in the home. Leading blanks and a
    // trailing slash are dropped, and ".." is resolved.
    const struct {
        QByteArray dirs; // empty: no user-dirs.dirs
        QString desktop;
    } cases[] = {
        {"", h + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", h + "/Schreibtisch"},
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n  XDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"relative\"\n", h + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/../../etc/..\"\n", QDir::cleanPath(h + "/../..")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dirs.toStdString());
        // All rows share one home, so the file of the row before has to go first.
        QFile::remove(h + "/.config/user-dirs.dirs");
        if (!c.dirs.isEmpty()) {
            QDir().mkpath(h + "/.config");
            writeFile(h + "/.config/user-dirs.dirs", c.dirs);
        }
        EXPECT_EQ(desktopFolderBelow(h), c.desktop);
    }
}

TEST(SystemTest, RootStartsTheProgramAsTheRealUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // QTemporaryDir gives access to its owner alone, so the folder is opened up for uid 65534 to
    // write its output there.
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/launch-XXXXXX");
    ::chmod(QFile::encodeName(dir.path()).constData(), 0777);
    const QString program = dir.path() + "/program";
    const QString out = dir.path() + "/out";
    // The script writes to a .tmp file and renames it, so the wait below never finds a
    // half-written result.
    writeFile(program,
              "#!/bin/sh\necho \"$(id -u) $(id -g) $HOME $USER $(pwd) $1\" > \"$1.tmp\"; mv \"$1.tmp\" \"$1\"\n");
    ::chmod(QFile::encodeName(program).constData(), 0755);
    UserAccount user;
    user.uid = 65534;
    user.gid = 65534;
    user.name = "nobody";
    user.home = "/nonexistent";
    ASSERT_TRUE(startDetachedAs(program, dir.path(), user, {out}));
    // The program runs detached, so its output is polled for, up to 100 times 50 ms, which is 5 s.
    for (int i = 0; i < 100 && !QFileInfo::exists(out); ++i)
        QThread::msleep(50);
    EXPECT_EQ(readAll(out), ("65534 65534 /nonexistent nobody " + dir.path() + " " + out + "\n").toUtf8());
}

} // namespace
