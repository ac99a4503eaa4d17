// The uninstaller's two runs, offscreen, against a sandbox installation and
// a made-up process table.
#include "setup/Installation.h"
#include "tests/setup/MessageBoxDriver.h"
#include "tests/setup/SetupTestSupport.h"
#include "uninstall/Removal.h"
#include "uninstall/UninstallWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace framory;
using namespace framory::uninstall;

namespace {

// Drives TForm1 through both of its runs: the one started from the installation folder, and the
// one started from a folder below TMPDIR. The files are real ones in a sandbox, while the process
// table, the account lookup, program starts, the browser and the program's end are replaced
// through env. The fixture tests set env.executable first, then build the form and a
// MessageBoxDriver, then call FormCreate, since boxes can already open there. Where FormCreate
// returns true, the work goes on from the event loop after show(). The outcome is read from
// started, opened, ends, exitCodes and the files left on disk.
class UninstallWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        env.folders = sandboxFolders(sandbox.path());
        // The lambda holds its own copy of the folders and ignores the uid, so a lookup for
        // whichever user still lands in the sandbox.
        env.foldersOf = [f = env.folders](uid_t) { return f; };
        // The trailing slash is part of the value: file names are appended to it directly
        // throughout the tests.
        installDir = sandbox.path() + "/inst/";
        ASSERT_TRUE(QDir().mkpath(installDir + "LibAV"));
        FakePayload payload;
        // A run of the installer itself lays out the files, so the tests work on a list it wrote.
        // Without a saved list there would be no Uninstall.txt for copyFolder to copy, hence the
        // assertion.
        ASSERT_TRUE(setup::Installation(payload, env.folders).run(installDir, true).listSaved);
        // Stand-in for the uninstaller's own executable.
        writeFile(installDir + "Uninstall", "uninstaller program");

        tmp = sandbox.path() + "/tmp";
        QDir().mkpath(tmp);
        // Points temporary files into the sandbox, so tempEntries sees just what the test and the
        // form put there and starts out empty.
        qputenv("TMPDIR", QFile::encodeName(tmp));
        env.procRoot = sandbox.path() + "/proc";
        // Neither of these two processes gets an exe link, so they are background entries that
        // must not count as a running Framory.
        addProcess(1, "systemd");
        addProcess(4242, "bash");
        env.accountOf = [home = sandbox.path()](uid_t uid) {
            system::UserAccount a;
            a.uid = uid;
            a.home = home;
            return std::optional<system::UserAccount>(a);
        };
        // Reports success without starting anything. Each call adds two entries, the program and
        // then its working folder, which is why a single start is compared with a list of two
        // strings.
        env.startProgram = [this](const QString& program, const QString& folder) {
            started << program << folder;
            return true;
        };
        env.openUrl = [this](const QUrl& url) { opened << url; };
        // Unlike a real exit this returns to the form, so the code after it still runs. Counting
        // the calls lets the tests insist on exactly one end.
        env.endProgram = [this](int code) {
            ++ends;
            exitCodes << code;
        };
    }

    // A process whose executable link names `exe` (none: unreadable, as
    // another user's is).
    void addProcess(int pid, const QByteArray& comm, const QString& exe = QString())
    {
        const QString dir = env.procRoot + "/" + QString::number(pid);
        // Clears what an earlier call left under the same pid. The blocking test reuses pid 777
        // for each row, and an old exe link would otherwise survive into a row that has none.
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        writeFile(dir + "/comm", comm + "\n");
        if (!exe.isEmpty())
            QFile::link(exe, dir + "/exe");
    }

    QStringList tempEntries() const { return QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // The private folder in TMPDIR that the first run hands over to, with
    // the installation's list copied into it.
    QString copyFolder(const QString& name = QStringLiteral("copy"))
    {
        // Only the list is copied, as it stands at the time of the call, so a test that edits the
        // installed list has to do so first. The program file itself is not created here; most
        // tests merely name it in env.executable.
        const QString copyDir = tmp + "/" + name;
        QDir().mkpath(copyDir);
        QFile::copy(installDir + "Uninstall.txt", copyDir + "/Uninstall.txt");
        return copyDir;
    }

    // Starts the copy's run and waits until it has ended the program.
    void runToTheEnd(TForm1& form)
    {
        // A fatal assertion only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well. The wait below keeps the event loop turning, which the removal needs to
        // proceed after show().
        ASSERT_TRUE(form.FormCreate());
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 5000);
    }

    QTemporaryDir sandbox{FRAMORY_TEST_DATA_DIR "/uninstall-XXXXXX"};
    UninstallEnvironment env;
    QString installDir, tmp;
    QStringList started;
    QList<QUrl> opened;
    int ends = 0;
    QList<int> exitCodes;
};

TEST_F(UninstallWindowTest, AnsweringNoChangesNothing)
{
    env.executable = installDir + "Uninstall";
    TForm1 form(env);
    MessageBoxDriver no({QMessageBox::No});
    EXPECT_FALSE(form.FormCreate());
    ASSERT_EQ(no.seen.size(), 1u);
    EXPECT_EQ(no.seen[0].title, "Tip");
    EXPECT_EQ(no.seen[0].text,
              "Are you sure you want to completely remove Framory Converter and all of it's components?");
    EXPECT_EQ(no.seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{1});
    // After a No, no private folder is left behind and no second program has been started.
    EXPECT_TRUE(tempEntries().isEmpty());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UninstallWindowTest, FirstRunHandsOverToAPrivateCopy)
{
    env.executable = installDir + "Uninstall";
    TForm1 form(env);
    MessageBoxDriver yes({QMessageBox::Yes});
    EXPECT_FALSE(form.FormCreate());
    ASSERT_EQ(tempEntries().size(), 1);
    const QString copyDir = tmp + "/" + tempEntries().first();
    EXPECT_EQ(form.TempFolder, copyDir);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(copyDir).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: 0700 is full access for the
    // owner and none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "nobody else can plant files there";
    EXPECT_EQ(readAll(copyDir + "/QuibUtemp"), "uninstaller program");
    EXPECT_TRUE(QFileInfo(copyDir + "/QuibUtemp").isExecutable());
    EXPECT_EQ(readAll(copyDir + "/Uninstall.txt"), readAll(installDir + "Uninstall.txt"));
    EXPECT_EQ(started, (QStringList{copyDir + "/QuibUtemp", copyDir}));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{0}) << "the copy has taken over";
    EXPECT_TRUE(QFileInfo::exists(installDir + "Framory")) << "the first run removes nothing";
}

TEST_F(UninstallWindowTest, OnlyAFramoryOfThisInstallationBlocksTheRemoval)
{
    // The rows show that the target of the exe link decides and not the comm name: "launcher"
    // blocks when its link leads to the installed Framory, while "Framory" with a link elsewhere
    // does not. The last row shows that case matters in the file name.
    const struct {
        QByteArray comm;
        QString exe;
        bool blocks;
    } cases[] = {
        {"Framory", installDir + "Framory", true},
        // Replaced while it runs: the kernel marks the old file deleted.
        {"Framory", installDir + "Framory (deleted)", true},
        {"launcher", installDir + "Framory", true},
        // Another installation's program, or another user's (link unreadable).
        {"Framory", "/opt/OtherFramory/Framory", false},
        {"Framory", sandbox.path() + "/elsewhere/Framory", false},
        {"Framory", QString(), false},
        {"FramorySetup", "/tmp/FramorySetup", false},
        // The uninstaller itself runs from the folder.
        {"Uninstall", installDir + "Uninstall", false},
        {"framory", installDir + "framory", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exe.toStdString());
        // All rows share one fixture, so the count starts again for each. exitCodes keeps growing
        // instead, which is why only its last entry is checked below.
        ends = 0;
        addProcess(777, c.comm, c.exe);
        env.executable = installDir + "Uninstall";
        TForm1 form(env);
        MessageBoxDriver boxes({QMessageBox::Yes, QMessageBox::Ok});
        // True means the window stays open to report the running program later. False means this
        // run is over, because it has handed over to the copy.
        EXPECT_EQ(form.FormCreate(), c.blocks);
        EXPECT_EQ(form.ProgramRunning, c.blocks);
        if (c.blocks) {
            form.show();
            EXPECT_TRUE(form.Timer1.isActive());
            EXPECT_EQ(form.Timer1.interval(), 1000);
            // The second box comes from the timer and not from FormCreate. With an interval of
            // 1000 ms, a limit of 3000 ms leaves ample room for the first tick.
            QTRY_COMPARE_WITH_TIMEOUT(boxes.seen.size(), size_t(2), 3000);
            EXPECT_EQ(boxes.seen[1].title, "Tip");
            EXPECT_EQ(boxes.seen[1].text, QString::fromUtf8("Framory Converter Runing\uFF0C"
                                                            "Can't Uninstall!"));
            EXPECT_EQ(boxes.seen[1].icon, QMessageBox::Critical);
            QTRY_COMPARE(ends, 1);
            EXPECT_EQ(exitCodes.last(), 1);
            EXPECT_TRUE(QFileInfo::exists(installDir + "Uninstall.txt"));
            EXPECT_TRUE(tempEntries().isEmpty());
        } else {
            // A row that does not block leaves a private folder behind. Removing it lets the next
            // row start with an empty temporary folder, which the blocking branch checks for.
            for (const QString& e : tempEntries())
                QDir(tmp + "/" + e).removeRecursively();
        }
    }
}

TEST_F(UninstallWindowTest, CopyRunRemovesEverythingListedAndItsOwnFolder)
{
    const QString copyDir = copyFolder("framory-uninstall-Ab12Cd");
    writeFile(copyDir + "/QuibUtemp", "uninstaller program");
    QStringList listed;
    // Loaded before the run, so that the paths are still known once the files are gone.
    ASSERT_TRUE(loadUninstallList(installDir + "Uninstall.txt", &listed));

    env.executable = copyDir + "/QuibUtemp";
    TForm1 form(env);
    MessageBoxDriver boxes;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(form));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Tip");
    EXPECT_EQ(boxes.seen[0].text, "Framory was successfully removed from your computer.");
    EXPECT_EQ(opened, QList<QUrl>{QUrl(kProductPage)});
    EXPECT_EQ(exitCodes, QList<int>{0});
    // The bar ends on the index of the last entry, not on the count: a list of 5 entries ends at
    // 4. Entry 0 is left out of the loop below too.
    EXPECT_EQ(form.ProgressBar1->value(), listed.size() - 1);

    for (int i = 1; i < listed.size(); ++i)
        EXPECT_FALSE(QFileInfo::exists(listed[i])) << listed[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(env.folders.programs + "/Framory"));
    // The files in LibAV go, but the folder itself is expected to stay.
    EXPECT_TRUE(QFileInfo(installDir + "LibAV").isDir());
    EXPECT_FALSE(QFileInfo::exists(env.folders.menus + "/Framory.menu"));
    EXPECT_FALSE(QFileInfo::exists(copyDir)) << "the private folder goes with the copy";
}

TEST_F(UninstallWindowTest, InstallationSwappedForALinkDuringTheRemovalIsNeverFollowed)
{
    // Files of the same names elsewhere, which a link would lead to.
    const QString decoy = sandbox.path() + "/decoy";
    QDir().mkpath(decoy + "/LibAV");
    for (const QString& name : setup::payloadFileNames())
        writeFile(decoy + "/" + name, "not ours");
    const QString copyDir = copyFolder();
    // Without the trailing slash the path names the folder entry itself, as renaming it and
    // putting a link in its place require.
    const QString inst = installDir.chopped(1);
    env.afterCheck = [&] {
        ASSERT_TRUE(QDir().rename(inst, inst + "-moved"));
        ASSERT_TRUE(QFile::link(decoy, inst));
    };
    env.executable = copyDir + "/QuibUtemp";
    TForm1 form(env);
    MessageBoxDriver boxes;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(form));
    // The decoy files carry the payload's names, so a removal that looked the paths up again
    // through the link would delete them. The files in the moved folder must be gone instead.
    for (const QString& name : setup::payloadFileNames())
        EXPECT_EQ(readAll(decoy + "/" + name), "not ours") << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inst + "-moved/Framory"));
    EXPECT_FALSE(QFileInfo::exists(inst + "-moved/LibAV/libavcodec.so.59"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Framory was successfully removed from your computer.");
}

TEST_F(UninstallWindowTest, CopyRunRefusesAListWithoutMarker)
{
    const QString copyDir = copyFolder();
    QByteArray list = readAll(installDir + "Uninstall.txt");
    list.replace("Quib Photo Editor Uninstall", "Something else");
    writeFile(copyDir + "/Uninstall.txt", list);
    // "uninstall" differs from the first run's name only in case.
    env.executable = copyDir + "/uninstall";
    TForm1 form(env);
    MessageBoxDriver boxes;
    EXPECT_FALSE(form.FormCreate());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].title, "Framory Uninstall");
    EXPECT_EQ(boxes.seen[0].text, "Uninstall error!");
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(exitCodes, QList<int>{1});
    // The refused list is deleted from the private folder, while the installation stays as it was.
    EXPECT_FALSE(QFileInfo::exists(copyDir + "/Uninstall.txt"));
    EXPECT_TRUE(QFileInfo::exists(installDir + "Framory"));
}

TEST_F(UninstallWindowTest, FilesNotRemovedAreNamedInsteadOfSuccess)
{
    const QString outside = sandbox.path() + "/victim.txt";
    writeFile(outside, "precious");
    QByteArray list = readAll(installDir + "Uninstall.txt");
    // Puts the foreign path directly behind the marker line, so the list is still accepted and
    // only that entry is refused.
    list.replace("Quib Photo Editor Uninstall\r\n",
                 "Quib Photo Editor Uninstall\r\n" + QFile::encodeName(outside) + "\r\n");
    writeFile(installDir + "Uninstall.txt", list);
    // A listed file that cannot go: a folder stands in its place.
    QFile::remove(installDir + "LibAV/libavutil.so.57");
    QDir().mkdir(installDir + "LibAV/libavutil.so.57");
    env.executable = copyFolder() + "/QuibUtemp";
    TForm1 form(env);
    MessageBoxDriver boxes;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(form));
    EXPECT_EQ(form.RefusedLines, QStringList{outside});
    // Remaining lines include the refused ones. Two are left here: one refused for its place and
    // one that could not be deleted, which gives the "2 of its" in the message and the count of 1
    // for each reason.
    EXPECT_EQ(form.RemainingLines, (QStringList{outside, installDir + "LibAV/libavutil.so.57"}));
    ASSERT_EQ(boxes.seen.size(), 1u) << "no success message";
    EXPECT_EQ(boxes.seen[0].title, "Framory Uninstall");
    EXPECT_TRUE(boxes.seen[0].text.startsWith("Framory was not completely removed from your computer. 2 of its"));
    EXPECT_TRUE(boxes.seen[0].text.contains(outside));
    EXPECT_TRUE(boxes.seen[0].text.contains(installDir + "LibAV/libavutil.so.57"));
    EXPECT_TRUE(boxes.seen[0].text.contains("\n\n1 could not be deleted."));
    EXPECT_TRUE(boxes.seen[0].text.contains("names 1 file outside the places Framory installs to"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(exitCodes, QList<int>{1});
    EXPECT_EQ(readAll(outside), "precious");
    // The two failures do not stop the removal of the other files.
    EXPECT_FALSE(QFileInfo::exists(installDir + "Framory"));
}

TEST_F(UninstallWindowTest, ALauncherLeftAloneIsNamedAsSuchNotAsAStrangeList)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: only root leaves another user's launcher alone";
    // The list is root's and fine; the launcher on the desktop now belongs
    // to someone other than the desktop's owner.
    const QString launcher = env.folders.desktop + "/Framory.desktop";
    // lchown changes the directory entry itself and would not follow a link.
    ASSERT_EQ(::lchown(QFile::encodeName(launcher).constData(), 65534, 65534), 0);
    env.executable = copyFolder() + "/QuibUtemp";
    TForm1 form(env);
    MessageBoxDriver boxes;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(form));
    // Left over but not refused: this is a third reason, with its own sentence in the message, and
    // the two other reasons must not appear.
    EXPECT_EQ(form.RemainingLines, QStringList{launcher});
    EXPECT_TRUE(form.RefusedLines.isEmpty());
    ASSERT_EQ(boxes.seen.size(), 1u);
    const QString text = boxes.seen[0].text;
    EXPECT_TRUE(text.contains("A launcher that does not belong to the owner of its folder")) << text.toStdString();
    EXPECT_FALSE(text.contains("outside the places")) << text.toStdString();
    EXPECT_FALSE(text.contains("could not be deleted")) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(launcher));
    EXPECT_FALSE(QFileInfo::exists(installDir + "Framory"));
    EXPECT_EQ(exitCodes, QList<int>{1});
}

TEST_F(UninstallWindowTest, UnreachableMenuFolderStopsBeforeRemoving)
{
    // The applications folder exists but cannot be opened as a folder.
    QDir().rmdir(env.folders.programs + "/Framory");
    QDir(env.folders.programs).removeRecursively();
    // A plain file in the folder's place makes opening it as a folder fail even for root, whom
    // permission bits would not stop.
    writeFile(env.folders.programs, "not a folder");
    env.executable = copyFolder() + "/QuibUtemp";
    TForm1 form(env);
    MessageBoxDriver boxes;
    ASSERT_NO_FATAL_FAILURE(runToTheEnd(form));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Can not delete program item,Uninstall not be complete.");
    EXPECT_TRUE(QFileInfo::exists(installDir + "Framory"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(exitCodes, QList<int>{1});
}

TEST(UninstallEnvironmentTest, TheProductPageOpensOutsideTheFolderTheCopyRemoves)
{
    if (::geteuid() == 0 && (qEnvironmentVariableIsSet("SUDO_USER") || qEnvironmentVariableIsSet("PKEXEC_UID")))
        GTEST_SKIP() << "opens the page as the user behind sudo";
    // A stand-in for xdg-open that notes the folder it was started in.
    QTemporaryDir bin(FRAMORY_TEST_DATA_DIR "/xdg-open-XXXXXX");
    const QString noted = bin.filePath("noted");
    // The script writes to a .part file and renames it when done, so the awaited file appears only
    // with its full content.
    writeFile(bin.filePath("xdg-open"),
              ("#!/bin/sh\npwd -P > \"" + noted + ".part\"; mv \"" + noted + ".part\" \"" + noted + "\"\n").toUtf8());
    QFile::setPermissions(bin.filePath("xdg-open"), QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Placed in front of the old PATH, so this xdg-open is found before an installed one.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + path);
    // The copy run works in its private folder, which it removes as it ends.
    QTemporaryDir copyFolder(FRAMORY_TEST_DATA_DIR "/copy-XXXXXX");
    const QString before = QDir::currentPath();
    // A child process inherits the current folder unless it is given another, so opening the page
    // from here shows whether openUrl chooses one itself.
    ASSERT_TRUE(QDir::setCurrent(copyFolder.path()));
    UninstallEnvironment::fromSystem().openUrl(QUrl(kProductPage));
    QDir::setCurrent(before);
    qputenv("PATH", path);
    // The script runs as a separate process, so its result has to be waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(noted), 5000);
    // pwd -P prints the path with links resolved, so the home folder is resolved the same way
    // before comparing; trimmed() drops the newline.
    EXPECT_EQ(readAll(noted).trimmed(), QFile::encodeName(QFileInfo(QDir::homePath()).canonicalFilePath()));
}

} // namespace
