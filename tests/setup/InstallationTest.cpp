// The installation against a sandbox: payload files, launchers, the menu
// group and the uninstall list.
#include "platform/system/DesktopEntry.h"
#include "setup/Installation.h"
#include "tests/setup/SetupTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace framory;
using namespace framory::setup;

namespace {

// Installs a fake payload into a temporary folder tree and compares the files, launchers, log and
// uninstall list on disk with what the fixture works out by itself. SetUp points the shell
// folders, the target folder and the hooks into that tree. A test then changes folders or plants
// files, and only after that calls install(), which hands the current folders and hooks to a new
// Installation. The hooks collect into messages and progress, which grow over several installs
// within one test, so a test that loops clears the one it compares.
class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        folders = sandboxFolders(sandbox.path());
        // A folder name with a space and shell characters exercises the
        // quoting of the launchers.
        installDir = sandbox.path() + "/My Apps/Fra$me`ry/";
        // Some payload names lie below LibAV/, so this folder is made before run() is called. A
        // test that wipes installDir has to make it again.
        ASSERT_TRUE(QDir().mkpath(installDir + "LibAV"));
        hooks.message = [this](const QString& text) { messages << text; };
        // The number is the payload's own, counted from 1, so a full installation leaves 1 to 13
        // here in order.
        hooks.fileWritten = [this](int n, const QString&) { progress << n; };
    }

    InstallOutcome install(PayloadSource& payload, bool desktopIcon)
    {
        // installDir has to end in a slash, since the tests form paths by putting file names
        // straight behind it.
        return Installation(payload, folders, hooks).run(installDir, desktopIcon);
    }

    // The order is part of what is checked: marker, payload files, desktop launcher, menu entries,
    // then the log and the list itself. With 13 files written and both flags set this gives 1 + 13
    // + 1 + 4 + 2 = 21 lines; with a failure at the first file it gives 8.
    QStringList expectedList(int written, bool desktop, bool group) const
    {
        QStringList lines{kUninstallMarker};
        for (int n = 1; n <= written; ++n)
            lines << installDir + payloadFileNames()[n - 1];
        if (desktop)
            lines << folders.desktop + "/Framory.desktop";
        const QString g = folders.programs + "/";
        if (group)
            lines << g + "framory-framory.desktop" << g + "framory-help.desktop" << g + "framory-uninstall.desktop"
                  << g + "framory-web.desktop";
        lines << installDir + "Setup.log" << installDir + "Uninstall.txt";
        return lines;
    }

    // Encodes with the locale's 8-bit encoding, so the bytes agree with the file only while the
    // list is saved in that same encoding.
    QByteArray listBytes(const QStringList& lines) const
    {
        QByteArray b;
        for (const QString& l : lines)
            b += l.toLocal8Bit() + "\r\n";
        return b;
    }

    // Removed with all its contents when the fixture object is destroyed, which happens after each
    // test, so no test finds the files of another.
    QTemporaryDir sandbox{FRAMORY_TEST_DATA_DIR "/installation-XXXXXX"};
    system::ShellFolders folders;
    QString installDir;
    InstallHooks hooks;
    QStringList messages;
    QList<int> progress;
};

// Both rounds install into the same folder, so the second one also runs over the files of the
// first.
TEST_F(InstallationTest, ListHasTwentyOneOrTwentyLinesForTheIconChoice)
{
    for (const bool desktopIcon : {true, false}) {
        SCOPED_TRACE(desktopIcon);
        // The round with the icon leaves its launcher behind, and the round without would then
        // find one that it did not write.
        QFile::remove(folders.desktop + "/Framory.desktop");
        // Without this the second round would compare 26 numbers with 13.
        progress.clear();
        FakePayload payload;
        const InstallOutcome outcome = install(payload, desktopIcon);
        EXPECT_FALSE(outcome.payloadFailed);
        EXPECT_TRUE(outcome.listSaved);
        const QStringList expected = expectedList(13, desktopIcon, true);
        EXPECT_EQ(expected.size(), desktopIcon ? 21 : 20);
        EXPECT_EQ(outcome.uninstallList, expected);
        // Exact bytes: CR LF after every line, the last included, no BOM.
        EXPECT_EQ(readAll(installDir + "Uninstall.txt"), listBytes(expected));
        EXPECT_EQ(QFileInfo::exists(folders.desktop + "/Framory.desktop"), desktopIcon);
        EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
        EXPECT_TRUE(messages.isEmpty());
    }
    // This payload is never installed. What content() returns depends only on the prefix and the
    // number, so a new one with the default prefix yields the bytes that the rounds above wrote.
    FakePayload payload;
    for (int n = 1; n <= 13; ++n)
        EXPECT_EQ(readAll(installDir + payloadFileNames()[n - 1]), payload.content(n)) << n;
    EXPECT_TRUE(QFileInfo(installDir + "Framory").isExecutable());
    EXPECT_FALSE(QFileInfo(installDir + "Framory.png").isExecutable());
    EXPECT_TRUE(QFileInfo(installDir + "LibAV/libavcodec.so.59").isExecutable());
    EXPECT_FALSE(QFileInfo(installDir + "Setup.ini").isExecutable());
    // Nothing of the temporary names is left behind.
    EXPECT_EQ(QDir(installDir).entryList(QDir::Files | QDir::Hidden).size(), 7);
    // The 13 payload files split into 5 at the top and 8 in LibAV; Setup.log and Uninstall.txt
    // bring the top folder to 7. Hidden files are counted too, so a leftover whose name starts
    // with a dot would show.
    EXPECT_EQ(QDir(installDir + "LibAV").entryList(QDir::Files | QDir::Hidden).size(), 8);
}

// A failing payload file ends the copying but not the installation: the launchers, the menu group,
// the log and the list are still written. With failAt 7, files 1 to 6 are listed and the list has
// 1 + 6 + 1 + 4 + 2 = 14 lines.
TEST_F(InstallationTest, FailureAtPayloadNListsOnlyTheFilesWritten)
{
    for (const int failAt : {1, 2, 7, 13}) {
        SCOPED_TRACE(failAt);
        messages.clear();
        // Each round starts from an empty folder, so whatever is found there afterwards was
        // written by this round.
        QDir(installDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(installDir + "LibAV"));
        FakePayload payload("x", failAt);
        const InstallOutcome outcome = install(payload, true);
        EXPECT_TRUE(outcome.payloadFailed);
        EXPECT_EQ(outcome.uninstallList, expectedList(failAt - 1, true, true));
        EXPECT_EQ(readAll(installDir + "Uninstall.txt"), listBytes(expectedList(failAt - 1, true, true)));
        EXPECT_EQ(messages, QStringList{"Setup be damaged! Please check your system privileges,if you don't "
                                        "convinced that,you can setup to recommended directory."});
        // The fake fails before it writes a byte, and even then no empty file may stay under the
        // final name.
        EXPECT_FALSE(QFileInfo::exists(installDir + payloadFileNames()[failAt - 1]));
    }
}

// Needs desktop-file-validate on the search path; if it cannot be started, waitForFinished returns
// false and the test stops there.
TEST_F(InstallationTest, EntriesFormAMenuGroupAndPassDesktopFileValidate)
{
    FakePayload payload;
    install(payload, true);
    const QString apps = folders.programs + "/";
    const QStringList entries{folders.desktop + "/Framory.desktop", apps + "framory-framory.desktop",
                              apps + "framory-help.desktop",        apps + "framory-uninstall.desktop",
                              apps + "framory-web.desktop",         folders.directories + "/Framory.directory"};
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        QProcess validate;
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(20000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        // The message above is built only when its check fails, so after exit code 0 the output is
        // still unread here. Remarks the tool prints without failing are caught by this line.
        EXPECT_TRUE(validate.readAll().isEmpty());
        // Every entry shows the program's icon, written beside it.
        EXPECT_TRUE(readAll(entry).contains(("\nIcon=" + installDir + "Framory.png\n").toUtf8()));
    }
    // Many desktops start a launcher that lies outside the applications folders only if it carries
    // the executable bit.
    EXPECT_TRUE(QFileInfo(folders.desktop + "/Framory.desktop").isExecutable());
    // The key file doubles the Exec grammar's backslashes.
    const QString quotedDir = sandbox.path() + "/My Apps/Fra\\\\$me\\\\`ry/";
    const QByteArray program = readAll(apps + "framory-framory.desktop");
    // In the file the dollar sign follows two backslashes: quoting an Exec argument puts one
    // before it, and the escaping of key file strings doubles that one. The C++ literal doubles
    // both again, hence four in quotedDir.
    EXPECT_TRUE(program.contains(("\nExec=\"" + quotedDir + "Framory\" %f\n").toUtf8())) << program.toStdString();
    // Path is a plain string and not subject to the Exec quoting, so the dollar sign and the
    // backtick stay bare. The trailing slash is dropped.
    EXPECT_TRUE(program.contains(("\nPath=" + installDir.chopped(1) + "\n").toUtf8()));
    EXPECT_TRUE(program.contains(QByteArray("\nStartupWMClass=") + kWindowClass + "\n"));
    EXPECT_TRUE(program.contains(QByteArray("\nMimeType=") + kVideoTypes + "\n"));
    EXPECT_TRUE(program.contains("\nName=Framory\n"));
    EXPECT_EQ(readAll(folders.desktop + "/Framory.desktop").replace("Name=Framory", ""),
              QByteArray(program).replace("Name=Framory", ""));
    const QByteArray help = readAll(apps + "framory-help.desktop");
    // The help entry starts the program with the help file as its argument. Each path is quoted by
    // itself, because both contain spaces that would otherwise split them.
    EXPECT_TRUE(help.contains(("\nExec=\"" + quotedDir + "Framory\" \"" + quotedDir + "Framory HELP.CHM\"\n").toUtf8()))
        << help.toStdString();
    EXPECT_TRUE(readAll(apps + "framory-uninstall.desktop").contains("\nName=Uninstall Framory\n"));
    // Menus built on GLib list application entries only.
    const QByteArray web = readAll(apps + "framory-web.desktop");
    EXPECT_TRUE(web.contains("\nType=Application\n"));
    // That is why the page is opened by running xdg-open, and not through an entry of type Link.
    EXPECT_TRUE(web.contains(QByteArray("\nExec=xdg-open \"") + kHomePage + "\"\n"));
    // The merged menu gathers exactly the four entries under "Framory".
    const QByteArray menu = readAll(folders.menus + "/Framory.menu");
    EXPECT_TRUE(menu.contains("<Name>Framory</Name>"));
    EXPECT_TRUE(menu.contains("<Directory>Framory.directory</Directory>"));
    // The count and the loop below work together: the loop finds each entry, and the count of 4
    // leaves no room for a doubled or foreign one.
    EXPECT_EQ(menu.count("<Filename>"), 4);
    for (const auto& e : kMenuEntries)
        EXPECT_TRUE(menu.contains(QByteArray("<Filename>") + e.file + "</Filename>"));
}

// Covers each kind of output: launchers, the merged menu, the list, and payload files at the top
// and in LibAV. Opening such a name for writing would follow the link and overwrite the file
// behind it.
TEST_F(InstallationTest, PlantedLinksAreReplacedNeverWrittenThrough)
{
    const QString victim = sandbox.path() + "/victim";
    writeFile(victim, "precious");
    ::chmod(QFile::encodeName(victim).constData(), 0600);
    // A link can only be made in a folder that exists. installDir and its LibAV are there from
    // SetUp, these three are not.
    QDir().mkpath(folders.desktop);
    QDir().mkpath(folders.programs);
    QDir().mkpath(folders.menus);
    const QStringList planted{folders.desktop + "/Framory.desktop",
                              folders.programs + "/framory-framory.desktop",
                              folders.menus + "/Framory.menu",
                              installDir + "Uninstall.txt",
                              installDir + "Framory",
                              installDir + "LibAV/libavutil.so.57"};
    for (const QString& link : planted)
        ASSERT_TRUE(QFile::link(victim, link));
    FakePayload payload;
    const InstallOutcome outcome = install(payload, true);
    EXPECT_TRUE(outcome.listSaved);
    EXPECT_EQ(readAll(victim), "precious");
    // The file starts with mode 0600. Setting a mode by path follows links, so doing that to a
    // planted name would show up here as an executable bit.
    EXPECT_FALSE(QFileInfo(victim).isExecutable());
    for (const QString& link : planted) {
        // Both checks are needed, because isFile() looks through a link and would also accept one
        // that still points at the victim.
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << link.toStdString();
        EXPECT_TRUE(QFileInfo(link).isFile()) << link.toStdString();
    }
}

TEST_F(InstallationTest, LauncherOfARootInstallBelongsToTheRealUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // The real user's desktop, where root must not write through a link.
    const QString home = sandbox.path() + "/user";
    QDir().mkpath(home);
    ::chmod(QFile::encodeName(sandbox.path()).constData(), 0755);
    // QTemporaryDir opens its folder to the owner alone. Mode 0755 on the sandbox lets uid 65534
    // reach its home, and owning the home lets it make the Desktop folder there.
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
    folders.desktop = home + "/Desktop"; // missing: made as the user
    system::UserAccount user;
    user.uid = 65534;
    user.gid = 65534;
    user.name = "nobody";
    user.home = home;
    // The owner named here is the account under which the desktop launcher is written, so it has
    // to be set before install().
    folders.desktopOwner = user;
    FakePayload payload;
    install(payload, true);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(folders.desktop + "/Framory.desktop").constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    // The mask strips the file type bits, which st_mode carries along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat(QFile::encodeName(folders.desktop).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "the desktop folder made for the user is the user's";

    // A link the user plants to a root-only file is replaced as that user,
    // who cannot touch the file.
    const QString rootOnly = sandbox.path() + "/root-only";
    writeFile(rootOnly, "root's");
    ::chmod(QFile::encodeName(rootOnly).constData(), 0600);
    // The first installation left a real launcher here, and QFile::link fails when the name is
    // taken.
    QFile::remove(folders.desktop + "/Framory.desktop");
    ASSERT_TRUE(QFile::link(rootOnly, folders.desktop + "/Framory.desktop"));
    install(payload, true);
    EXPECT_EQ(readAll(rootOnly), "root's");
    EXPECT_FALSE(QFileInfo(folders.desktop + "/Framory.desktop").isSymLink());
}

TEST_F(InstallationTest, ALauncherThatCouldNotBeWrittenIsNeverListed)
{
    int beeps = 0;
    hooks.beep = [&] { ++beeps; };
    // The desktop folder cannot be made: a file stands where it would go.
    writeFile(sandbox.path() + "/in-the-way", "a file");
    // A file in the middle of the path stops every account, root included, whereas missing
    // permissions would not stop root.
    folders.desktop = sandbox.path() + "/in-the-way/Desktop";
    FakePayload payload;
    // The icon was asked for, yet the list has the 20 lines of an installation without it. The
    // failure is signalled by one beep and the rest goes on.
    EXPECT_EQ(install(payload, true).uninstallList, expectedList(13, false, true));
    EXPECT_EQ(beeps, 1);
    if (::geteuid() != 0)
        return;
    // Root installing for the user behind sudo, whose settings name a folder
    // of root's as the desktop: the launcher, written as that user, cannot
    // go there, and the uninstaller must not be sent to root's file.
    const QString victim = sandbox.path() + "/etc/victim";
    QDir().mkpath(victim);
    ::chmod(QFile::encodeName(sandbox.path()).constData(), 0755);
    // A file with exactly the launcher's name already stands there. Deciding by mere existence
    // after the failed write would put this file on the uninstall list.
    writeFile(victim + "/Framory.desktop", "root's own");
    folders.desktop = victim;
    system::UserAccount user;
    user.uid = 65534;
    user.gid = 65534;
    user.name = "nobody";
    user.home = sandbox.path() + "/user";
    folders.desktopOwner = user;
    EXPECT_EQ(install(payload, true).uninstallList, expectedList(13, false, true));
    // The count runs on from the first part, so 2 means one more beep.
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(readAll(victim + "/Framory.desktop"), "root's own");
}

TEST_F(InstallationTest, TheLogNamesTheFoldersItMadeAndOnlyThose)
{
    // The applications folder was there before; the rest is made.
    ASSERT_TRUE(QDir().mkpath(folders.programs));
    FakePayload payload;
    const QString s = sandbox.path();
    // SetUp has already made LibAV, so run() would find it in place. The third argument names the
    // folders its caller made, and these come first in the log.
    Installation(payload, folders, hooks).run(installDir, true, {installDir + "LibAV"});
    // Parents are named before the folders inside them. The share folder does not appear, because
    // making the applications folder above brought it into being.
    QByteArray expected;
    for (const QString& made :
         {installDir + "LibAV", s + "/home", s + "/home/Desktop", s + "/share/desktop-directories", s + "/config",
          s + "/config/menus", s + "/config/menus/applications-merged"})
        expected += "Folder made: " + made.toUtf8() + "\n";
    expected += "LibAV: the copies of the libraries Setup carries\n";
    EXPECT_EQ(readAll(installDir + "Setup.log"), expected);
}

// The choice is made for all seven libraries together: one missing from the system's folder turns
// every link into a copy.
TEST_F(InstallationTest, LibAVLinksToTheSystemsLibrariesWhenEveryOneIsThere)
{
    // The system's folder of libraries, with every LibAV library under its
    // own name (the same major versions), then with one missing.
    const QString system = sandbox.path() + "/system-lib";
    QDir().mkpath(system);
    const QStringList names = payloadFileNames();
    QStringList libraries;
    // Cutting six characters drops the folder, so "LibAV/libavcodec.so.59" becomes
    // "libavcodec.so.59". libmyutil.so is not expected from the system and stays a copy in both
    // rounds.
    for (const QString& name : names)
        if (name.startsWith("LibAV/lib") && name != "LibAV/libmyutil.so")
            libraries << name.mid(6);
    ASSERT_EQ(libraries.size(), 7);
    for (const QString& library : libraries)
        writeFile(system + "/" + library, "system's " + library.toUtf8());
    // The complete round has to come first, since the other one deletes a library for good. The
    // second round then also shows that links from an earlier installation give way to copies.
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete);
        if (!complete)
            QFile::remove(system + "/" + libraries.last());
        FakePayload payload;
        Installation installation(payload, folders, hooks);
        installation.useSystemLibraries(system);
        const InstallOutcome outcome = installation.run(installDir, true);
        // The list names the same files either way.
        EXPECT_EQ(outcome.uninstallList, expectedList(13, true, true));
        for (int n = 1; n <= names.size(); ++n) {
            const QString path = installDir + names[n - 1];
            // Outside LibAV the cut leaves a meaningless tail, such as "y.png" from "Framory.png".
            // No library has such a name, so linked stays false for those files.
            const bool linked = complete && libraries.contains(names[n - 1].mid(6));
            EXPECT_EQ(QFileInfo(path).isSymLink(), linked) << path.toStdString();
            // Reading goes through a link, so the content shows whether it leads to the system's
            // file of the right name.
            EXPECT_EQ(readAll(path), linked ? "system's " + names[n - 1].mid(6).toUtf8() : payload.content(n))
                << path.toStdString();
        }
        const QByteArray log = readAll(installDir + "Setup.log");
        EXPECT_TRUE(log.endsWith(complete ? "LibAV: links to the system's libraries in " + system.toUtf8() + "\n"
                                          : QByteArray("LibAV: the copies of the libraries Setup carries\n")))
            << log.toStdString();
    }
}

// Only the end of the name counts, and its case does not: "Framory.DESKTOP" passes,
// "Framory.desktop.bak" does not. A refusal has to leave no file behind and give the error text.
TEST_F(InstallationTest, ShortcutRefusesNamesNotEndingInDesktop)
{
    const struct {
        QString name;
        bool accepted;
    } cases[] = {{"Framory.lnk", false},
                 {"Framory", false},
                 {"Framory.desktop.bak", false},
                 {"Framory.DESKTOP", true},
                 {"Framory.desktop", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString link = sandbox.path() + "/" + c.name;
        QString error;
        EXPECT_EQ(system::CreateShortcut("/bin/true", QString(), link, QString(), &error), c.accepted);
        EXPECT_EQ(QFileInfo::exists(link), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(error, "EXT name only is 'DESKTOP'!");
        }
    }
}

TEST_F(InstallationTest, SecondInstallationReplacesFilesWithoutTouchingOpenOnes)
{
    FakePayload first("old-");
    install(first, true);
    // Replaced so that the check further down can tell a rewritten launcher from one that was
    // merely kept.
    writeFile(folders.desktop + "/Framory.desktop", "stale");
    // A running program keeps its executable open; replacing it must leave
    // that copy whole rather than rewrite it in place.
    const int running = ::open(QFile::encodeName(installDir + "Framory").constData(), O_RDONLY);
    ASSERT_GE(running, 0);

    FakePayload second("new-");
    const InstallOutcome outcome = install(second, true);
    EXPECT_FALSE(outcome.payloadFailed);
    EXPECT_EQ(outcome.uninstallList, expectedList(13, true, true));
    for (int n = 1; n <= 13; ++n)
        EXPECT_EQ(readAll(installDir + payloadFileNames()[n - 1]), second.content(n)) << n;
    EXPECT_TRUE(readAll(folders.desktop + "/Framory.desktop").startsWith("[Desktop Entry]"));
    char buf[16] = {};
    // The descriptor still refers to the file that was opened, whatever now bears its name. The
    // program is payload 2, so that file holds the five bytes "old-2"; rewriting it in place would
    // show "new-2".
    EXPECT_EQ(::pread(running, buf, sizeof buf, 0), 5);
    EXPECT_EQ(QByteArray(buf), QByteArray("old-2"));
    ::close(running);
}

TEST_F(InstallationTest, MenuGroupFailureSkipsGroupLinesAndGoesOn)
{
    // The applications folder is a plain file, so the group cannot be made.
    QDir().mkpath(QFileInfo(folders.programs).path());
    // The parent folder is made first, as this file could not be written without it.
    writeFile(folders.programs, "not a folder");
    FakePayload payload;
    const InstallOutcome outcome = install(payload, true);
    EXPECT_TRUE(outcome.listSaved);
    // Only the four group lines drop out: 1 + 13 + 1 + 2 = 17 remain, the desktop launcher among
    // them.
    EXPECT_EQ(outcome.uninstallList, expectedList(13, true, false));
    EXPECT_EQ(messages, QStringList{"Error! Can not create Start Menu Folder!"});
}

TEST_F(InstallationTest, ListThatCannotBeSavedIsReported)
{
    // A folder where the list should go makes saving it fail.
    ASSERT_TRUE(QDir().mkpath(installDir + "Uninstall.txt"));
    FakePayload payload;
    const InstallOutcome outcome = install(payload, false);
    // The failure comes back in the outcome and not as an exception. A folder under that name
    // stops root as well, which permissions would not.
    EXPECT_FALSE(outcome.listSaved);
    EXPECT_FALSE(outcome.listError.isEmpty());
}

} // namespace
