// Removing an installation made by the installer; refusing what a changed
// list names outside the installer's places; never following a folder that
// is swapped for a link while the removal runs; and the rights of the user
// who runs it.
#include "platform/system/MenuGroup.h"
#include "setup/Installation.h"
#include "tests/setup/SetupTestSupport.h"
#include "uninstall/Removal.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace framory;
using namespace framory::uninstall;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

class RemovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        // Another user must be able to walk to the sandbox.
        ASSERT_EQ(::chmod(QFile::encodeName(sandbox.path()).constData(), 0755), 0);
        folders = sandboxFolders(sandbox.path());
        installDir = sandbox.path() + "/inst/";
        ASSERT_TRUE(QDir().mkpath(installDir + "LibAV"));
        FakePayload payload;
        const auto outcome = setup::Installation(payload, folders).run(installDir, true);
        ASSERT_TRUE(outcome.listSaved);
        ASSERT_TRUE(loadUninstallList(installDir + "Uninstall.txt", &lines, &bytes));
        // Something of the user's beside the installation, never listed.
        QDir().mkpath(sandbox.path() + "/outside");
        writeFile(victim(), "precious");
    }

    QString victim() const { return sandbox.path() + "/outside/victim.txt"; }

    FoldersOfUser ownFolders() const
    {
        return [f = folders](uid_t) { return f; };
    }

    // Every account's home is the sandbox, so the sandbox's desktop and
    // menu folders lie inside the home of whoever owns them.
    AccountOf sandboxAccounts() const
    {
        return [home = sandbox.path()](uid_t uid) {
            system::UserAccount a;
            a.uid = uid;
            a.gid = uid;
            a.home = home + "/home";
            if (uid == kNobody)
                a.home = home;
            return std::optional<system::UserAccount>(a);
        };
    }

    // Appends lines before the list's own line and rewrites the list.
    void tamper(const QStringList& extra)
    {
        lines.removeLast();
        lines << extra << installDir + "Uninstall.txt";
        bytes.clear();
        for (const QString& l : lines)
            bytes += l.toLocal8Bit() + "\r\n";
        writeFile(installDir + "Uninstall.txt", bytes);
    }

    // The uninstaller's order: the group, then every line; the lines not
    // removed come back.
    QStringList removeAll(RemovalPlan& plan, QStringList* refused = nullptr)
    {
        EXPECT_TRUE(plan.removeGroup());
        QStringList remaining;
        for (int i = 1; i < lines.size(); ++i) {
            const auto outcome = plan.removeLine(lines[i]);
            if (outcome == RemovalPlan::Outcome::Refused && refused)
                *refused << lines[i];
            if (outcome != RemovalPlan::Outcome::Removed)
                remaining << lines[i];
        }
        return remaining;
    }

    QStringList removeAll()
    {
        RemovalPlan plan(lines, bytes, ownFolders(), sandboxAccounts());
        return removeAll(plan);
    }

    QTemporaryDir sandbox{FRAMORY_TEST_DATA_DIR "/removal-XXXXXX"};
    system::ShellFolders folders;
    QString installDir;
    QStringList lines;
    QByteArray bytes;
};

TEST_F(RemovalTest, RemovesEveryListedFileAndTheGroupButNoFolder)
{
    ASSERT_EQ(lines.size(), 21);
    ASSERT_TRUE(QFileInfo::exists(folders.menus + "/Framory.menu"));
    ASSERT_TRUE(QFileInfo::exists(folders.directories + "/Framory.directory"));
    writeFile(folders.programs + "/other-program.desktop", "another program's entry");
    EXPECT_TRUE(removeAll().isEmpty());
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_FALSE(QFileInfo::exists(lines[i])) << lines[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.menus + "/Framory.menu"));
    EXPECT_FALSE(QFileInfo::exists(folders.directories + "/Framory.directory"));
    EXPECT_EQ(readAll(folders.programs + "/other-program.desktop"), "another program's entry");
    EXPECT_TRUE(QFileInfo(installDir).isDir());
    EXPECT_TRUE(QFileInfo(installDir + "LibAV").isDir());
    EXPECT_TRUE(QFileInfo(folders.desktop).isDir());
    EXPECT_EQ(readAll(victim()), "precious");
}

TEST_F(RemovalTest, FoldersTheInstallerMadeGoWhenEmptyAndEveryOtherStays)
{
    // The log names what the installer made; a changed log may name more.
    const QString strange = sandbox.path() + "/empty-elsewhere";
    ASSERT_TRUE(QDir().mkpath(strange));
    QFile log(installDir + "Setup.log");
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("Folder made: " + QFile::encodeName(strange) + "\n");
    log.write("Folder made: " + QFile::encodeName(installDir + "LibAV") + "\n");
    log.close();
    // Something of the user's in a folder the installer made.
    writeFile(folders.menus + "/other.menu", "another program's menu");

    RemovalPlan plan(lines, bytes, ownFolders(), sandboxAccounts());
    EXPECT_TRUE(removeAll(plan).isEmpty());
    plan.removeMadeFolders();
    // Made by the installer and empty now: gone, the outermost included.
    EXPECT_FALSE(QFileInfo::exists(folders.desktop));
    EXPECT_FALSE(QFileInfo::exists(sandbox.path() + "/home"));
    EXPECT_FALSE(QFileInfo::exists(folders.programs));
    EXPECT_FALSE(QFileInfo::exists(sandbox.path() + "/share"));
    EXPECT_FALSE(QFileInfo::exists(installDir + "LibAV"));
    // Made by the installer but not empty, or there before: kept.
    EXPECT_EQ(readAll(folders.menus + "/other.menu"), "another program's menu");
    EXPECT_TRUE(QFileInfo(installDir).isDir());
    EXPECT_TRUE(QFileInfo(strange).isDir()) << "not a place of the installer's";
    EXPECT_EQ(readAll(victim()), "precious");
}

TEST_F(RemovalTest, LinesOutsideTheInstallerPlacesAreRefusedAndCounted)
{
    writeFile(folders.desktop + "/Notes.desktop", "mine");
    writeFile(folders.programs + "/Other.desktop", "another program's entry");
    const QStringList hostile{victim(),
                              installDir + "../outside/victim.txt",
                              "outside/victim.txt",
                              "/",
                              folders.desktop + "/Notes.desktop",
                              folders.programs + "/Other.desktop",
                              folders.programs + "/../outside/victim.txt"};
    tamper(hostile);
    RemovalPlan plan(lines, bytes, ownFolders(), sandboxAccounts());
    QStringList refused;
    const QStringList remaining = removeAll(plan, &refused);
    EXPECT_EQ(refused, hostile);
    EXPECT_EQ(remaining, hostile) << "every line not removed is counted";
    EXPECT_EQ(readAll(victim()), "precious");
    EXPECT_EQ(readAll(folders.desktop + "/Notes.desktop"), "mine");
    EXPECT_EQ(readAll(folders.programs + "/Other.desktop"), "another program's entry");
    // The genuine lines still go.
    EXPECT_FALSE(QFileInfo::exists(installDir + "Framory"));
}

TEST_F(RemovalTest, SymbolicLinksNeverLeadOutOfTheInstallation)
{
    // A folder link inside the installation pointing at the user's files.
    ASSERT_TRUE(QFile::link(sandbox.path() + "/outside", installDir + "LibAV/escape"));
    // A listed file that is itself a link: the link goes, the target stays.
    QFile::remove(installDir + "Setup.ini");
    ASSERT_TRUE(QFile::link(victim(), installDir + "Setup.ini"));
    tamper({installDir + "LibAV/escape/victim.txt"});
    EXPECT_EQ(removeAll(), QStringList{installDir + "LibAV/escape/victim.txt"});
    EXPECT_EQ(readAll(victim()), "precious");
    EXPECT_FALSE(QFileInfo(installDir + "Setup.ini").isSymLink());
    EXPECT_TRUE(QFileInfo(installDir + "LibAV/escape").isSymLink());
}

TEST_F(RemovalTest, FoldersSwappedForLinksAfterTheCheckAreNeverFollowed)
{
    // The owner of the folders swaps them for links to other files of the
    // same names between the check and the deletes.
    const QString decoy = sandbox.path() + "/decoy";
    QDir().mkpath(decoy + "/LibAV");
    for (const QString& name : setup::payloadFileNames())
        writeFile(QDir(decoy).filePath(name), "not ours");
    QDir().mkpath(decoy + "/Desktop");
    writeFile(decoy + "/Desktop/Framory.desktop", "not ours");

    RemovalPlan plan(lines, bytes, ownFolders(), sandboxAccounts());
    ASSERT_TRUE(plan.listProven());
    ASSERT_TRUE(plan.linesWithoutRights(lines.mid(1)).isEmpty());
    const QString inst = installDir.chopped(1);
    ASSERT_TRUE(QDir().rename(inst, inst + "-moved"));
    ASSERT_TRUE(QFile::link(decoy, inst));
    ASSERT_TRUE(QDir().rename(folders.desktop, folders.desktop + "-moved"));
    ASSERT_TRUE(QFile::link(decoy + "/Desktop", folders.desktop));

    EXPECT_TRUE(removeAll(plan).isEmpty());
    for (const QString& name : setup::payloadFileNames())
        EXPECT_EQ(readAll(QDir(decoy).filePath(name)), "not ours") << name.toStdString();
    EXPECT_EQ(readAll(decoy + "/Desktop/Framory.desktop"), "not ours");
    // The files that were checked are the ones that went.
    EXPECT_FALSE(QFileInfo::exists(inst + "-moved/Framory"));
    EXPECT_FALSE(QFileInfo::exists(inst + "-moved/LibAV/libavcodec.so.59"));
    EXPECT_FALSE(QFileInfo::exists(folders.desktop + "-moved/Framory.desktop"));

    // A plan made after the swap refuses to walk through the link at all.
    RemovalPlan later(lines, bytes, ownFolders(), sandboxAccounts());
    EXPECT_FALSE(later.listProven());
}

TEST_F(RemovalTest, ListClaimingAnotherFolderProvesNothing)
{
    // The list's own line names a folder the list does not lie in.
    lines.last() = sandbox.path() + "/outside/Uninstall.txt";
    lines.insert(lines.size() - 1, victim());
    bytes.clear();
    for (const QString& l : lines)
        bytes += l.toLocal8Bit() + "\r\n";
    writeFile(installDir + "Uninstall.txt", bytes);
    RemovalPlan plan(lines, bytes, ownFolders(), sandboxAccounts());
    EXPECT_FALSE(plan.listProven());
    EXPECT_EQ(plan.removeLine(victim()), RemovalPlan::Outcome::Refused);
    EXPECT_EQ(plan.removeLine(installDir + "Framory"), RemovalPlan::Outcome::Refused);
    EXPECT_EQ(readAll(victim()), "precious");
    EXPECT_TRUE(QFileInfo::exists(installDir + "Framory"));
    // Launchers are still recognised by their own places.
    EXPECT_EQ(plan.removeLine(folders.desktop + "/Framory.desktop"), RemovalPlan::Outcome::Removed);
}

TEST_F(RemovalTest, FilesThatCannotBeDeletedRemainAndMissingOnesAreGone)
{
    QFile::remove(installDir + "Framory");
    ASSERT_TRUE(QDir().mkdir(installDir + "Framory")); // a folder is never deleted as a file
    RemovalPlan plan(lines, bytes, ownFolders(), sandboxAccounts());
    EXPECT_EQ(plan.removeLine(installDir + "Framory"), RemovalPlan::Outcome::Remains);
    EXPECT_EQ(plan.removeLine(installDir + "Missing"), RemovalPlan::Outcome::Removed);
    EXPECT_EQ(plan.removeLine(installDir + "NoFolder/Missing"), RemovalPlan::Outcome::Removed);
    EXPECT_FALSE(QFileInfo::exists(installDir + "Missing")) << "a missing file is not created";
    EXPECT_TRUE(QFileInfo(installDir + "Framory").isDir());
}

// Runs `body` in a child process as the user nobody; its exit code comes back.
int asNobody(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroup, kNogroup, kNogroup) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(RemovalTest, NormalUserCannotRemoveARootInstallationAndIsToldSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a root installation";
    // A root installation in this sandbox; the user runs its uninstaller.
    const int code = asNobody([&] {
        RemovalPlan plan(lines, bytes, ownFolders(), sandboxAccounts());
        if (!plan.listProven())
            return 1;
        if (plan.listOwner() != 0)
            return 2;
        const QStringList lacking = plan.linesWithoutRights(lines.mid(1));
        // Every file is in a folder only root may change.
        if (lacking != lines.mid(1))
            return 3;
        // Even tried, nothing goes.
        for (int i = 1; i < lines.size(); ++i)
            if (plan.removeLine(lines[i]) == RemovalPlan::Outcome::Removed)
                return 4;
        return 0;
    });
    EXPECT_EQ(code, 0);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE(QFileInfo::exists(lines[i])) << lines[i].toStdString();
}

void chownTree(const QString& path, uid_t uid, gid_t gid)
{
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), uid, gid), 0) << path.toStdString();
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        for (const QString& e :
             QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            chownTree(path + "/" + e, uid, gid);
}

TEST_F(RemovalTest, RootRemovesAUsersInstallationFromThatUsersPlaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // The installation, its launcher and its group belong to the user.
    for (const QString& top : {QString("/inst"), QString("/home"), QString("/share"), QString("/config")})
        chownTree(sandbox.path() + top, kNobody, kNogroup);
    // A file of root's that the user listed in the installation folder stays.
    writeFile(installDir + "rootfile", "root's");
    tamper({installDir + "rootfile"});
    ASSERT_EQ(::lchown(QFile::encodeName(installDir + "Uninstall.txt").constData(), kNobody, kNogroup), 0);

    // Root's own places are elsewhere; the list's owner decides.
    QList<uid_t> asked;
    RemovalPlan plan(
        lines, bytes,
        [&](uid_t uid) {
            asked << uid;
            system::ShellFolders rootPlaces;
            rootPlaces.desktop = sandbox.path() + "/root/Desktop";
            rootPlaces.programs = sandbox.path() + "/root/applications";
            return uid == kNobody ? folders : rootPlaces;
        },
        sandboxAccounts());
    ASSERT_TRUE(plan.listProven());
    EXPECT_EQ(plan.listOwner(), kNobody);
    EXPECT_EQ(asked, QList<uid_t>{kNobody});
    EXPECT_EQ(removeAll(plan), QStringList{installDir + "rootfile"});
    EXPECT_EQ(readAll(installDir + "rootfile"), "root's");
    EXPECT_FALSE(QFileInfo::exists(folders.desktop + "/Framory.desktop"));
    EXPECT_FALSE(QFileInfo::exists(folders.programs + "/framory-framory.desktop"));
    EXPECT_FALSE(QFileInfo::exists(folders.menus + "/Framory.menu"));
}

TEST_F(RemovalTest, RootRemovesALauncherOnlyFromAFolderOfItsOwnersHome)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // A root installation; the desktop folder comes from a user's own
    // settings, which may name any folder at all.
    const QString userHome = sandbox.path() + "/userhome";
    const QString rootHome = sandbox.path() + "/home";
    const struct {
        const char* why;
        QString folder;
        uid_t folderOwner;
        uid_t fileOwner;
        RemovalPlan::Outcome outcome;
    } cases[] = {
        {"the user's config names a folder of root's", sandbox.path() + "/etc/victim", 0, 0,
         RemovalPlan::Outcome::Foreign},
        {"the user's folder outside the user's home", sandbox.path() + "/srv/desk", kNobody, kNobody,
         RemovalPlan::Outcome::Foreign},
        {"root's file in the user's desktop", userHome + "/Desktop", kNobody, 0, RemovalPlan::Outcome::Foreign},
        {"the user's file in a folder of root's in the user's home", userHome + "/Locked", 0, kNobody,
         RemovalPlan::Outcome::Foreign},
        {"another user's file in the user's desktop", userHome + "/Desktop", kNobody, kNobody - 1,
         RemovalPlan::Outcome::Foreign},
        {"the user's launcher on the user's desktop", userHome + "/Desktop", kNobody, kNobody,
         RemovalPlan::Outcome::Removed},
        {"root's launcher on root's desktop", rootHome + "/Desktop", 0, 0, RemovalPlan::Outcome::Removed},
    };
    const AccountOf accounts = [&](uid_t uid) {
        system::UserAccount a;
        a.uid = uid;
        a.gid = uid;
        a.home = uid == 0 ? rootHome : userHome;
        return std::optional<system::UserAccount>(a);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString launcher = c.folder + "/Framory.desktop";
        ASSERT_TRUE(QDir().mkpath(c.folder));
        writeFile(launcher, "someone's file");
        ASSERT_EQ(::lchown(QFile::encodeName(c.folder).constData(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(launcher).constData(), c.fileOwner, c.fileOwner), 0);
        system::ShellFolders places = folders;
        places.desktop = c.folder;
        RemovalPlan plan(
            lines, bytes, [&](uid_t) { return places; }, accounts);
        ASSERT_TRUE(plan.listProven());
        EXPECT_EQ(plan.removeLine(launcher), c.outcome);
        EXPECT_EQ(QFileInfo::exists(launcher), c.outcome != RemovalPlan::Outcome::Removed);
        QFile::remove(launcher);
    }
}

TEST(UninstallListTest, LoadingAndRunNames)
{
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/list-XXXXXX");
    const struct {
        QByteArray content;
        int lines; // -1: refused
    } cases[] = {
        {"Quib Photo Editor Uninstall\r\n/a/b\r\n/a/Uninstall.txt\r\n", 3},
        {"Quib Photo Editor Uninstall\r\n", 1},
        {"Quib Photo Editor Uninstall\n/a/b\n", 2},
        {"", -1},
        {"Quib Photo Editor Uninstall \r\n/a/b\r\n", -1},
        {"quib photo editor uninstall\r\n", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        writeFile(dir.filePath("Uninstall.txt"), c.content);
        QStringList lines;
        EXPECT_EQ(loadUninstallList(dir.filePath("Uninstall.txt"), &lines), c.lines >= 0);
        if (c.lines >= 0) {
            EXPECT_EQ(lines.size(), c.lines);
        }
    }
    QStringList lines;
    EXPECT_FALSE(loadUninstallList(dir.filePath("missing.txt"), &lines));

    EXPECT_TRUE(isFirstRun("/opt/Framory/Uninstall"));
    EXPECT_FALSE(isFirstRun("/opt/Framory/uninstall"));
    EXPECT_FALSE(isFirstRun("/tmp/x/QuibUtemp"));
    EXPECT_FALSE(isFirstRun("/opt/Framory/Uninstall.exe"));
}

} // namespace
