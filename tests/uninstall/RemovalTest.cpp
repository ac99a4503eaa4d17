// Removing an installation made by the installer, and refusing what a
// changed list names outside the installer's places.
#include "setup/Installation.h"
#include "tests/setup/SetupTestSupport.h"
#include "uninstall/Removal.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace framory;
using namespace framory::uninstall;

namespace {

class RemovalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        folders.documents = sandbox.path() + "/home/Documents";
        folders.desktop = sandbox.path() + "/home/Desktop";
        folders.programs = sandbox.path() + "/share/applications";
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

    // Appends lines before the list's own line and rewrites the list.
    void tamper(const QStringList& extra)
    {
        lines.removeLast();
        lines << extra << installDir + "Uninstall.txt";
        bytes.clear();
        for (const QString& l : lines) bytes += l.toLocal8Bit() + "\r\n";
        writeFile(installDir + "Uninstall.txt", bytes);
    }

    QStringList removeAll()
    {
        EXPECT_TRUE(removeGroup(folders.programs));
        const AllowedPlaces places = allowedPlaces(lines, bytes, folders);
        QStringList refused;
        for (int i = 1; i < lines.size(); ++i)
            if (removeListedFile(places, lines[i]) == Outcome::Refused) refused << lines[i];
        return refused;
    }

    QTemporaryDir sandbox{FRAMORY_TEST_DATA_DIR "/removal-XXXXXX"};
    system::ShellFolders folders;
    QString installDir;
    QStringList lines;
    QByteArray bytes;
};

TEST_F(RemovalTest, RemovesEveryListedFileAndTheGroupButNoFolder)
{
    ASSERT_EQ(lines.size(), 19);
    EXPECT_TRUE(removeAll().isEmpty());
    for (int i = 1; i < lines.size(); ++i) EXPECT_FALSE(QFileInfo::exists(lines[i])) << lines[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.programs + "/Framory"));
    EXPECT_TRUE(QFileInfo(installDir).isDir());
    EXPECT_TRUE(QFileInfo(installDir + "LibAV").isDir());
    EXPECT_TRUE(QFileInfo(folders.desktop).isDir());
    EXPECT_EQ(readAll(victim()), "precious");
}

TEST_F(RemovalTest, LinesOutsideTheInstallerPlacesAreRefused)
{
    writeFile(folders.desktop + "/Notes.desktop", "mine");
    tamper({victim(), installDir + "../outside/victim.txt", "outside/victim.txt", "/",
            folders.desktop + "/Notes.desktop", folders.programs + "/Other.desktop",
            folders.programs + "/Framory/../Other.desktop"});
    writeFile(folders.programs + "/Other.desktop", "another program's entry");
    const QStringList refused = removeAll();
    EXPECT_EQ(refused.size(), 7);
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
    removeAll();
    EXPECT_EQ(readAll(victim()), "precious");
    EXPECT_FALSE(QFileInfo(installDir + "Setup.ini").isSymLink());
    EXPECT_TRUE(QFileInfo(installDir + "LibAV/escape").isSymLink());
}

TEST_F(RemovalTest, ListClaimingAnotherFolderProvesNothing)
{
    // The list's own line names a folder the list does not lie in.
    lines.last() = sandbox.path() + "/outside/Uninstall.txt";
    lines.insert(lines.size() - 1, victim());
    bytes.clear();
    for (const QString& l : lines) bytes += l.toLocal8Bit() + "\r\n";
    writeFile(installDir + "Uninstall.txt", bytes);
    const AllowedPlaces places = allowedPlaces(lines, bytes, folders);
    EXPECT_TRUE(places.installDir.isEmpty());
    EXPECT_EQ(removeListedFile(places, victim()), Outcome::Refused);
    EXPECT_EQ(removeListedFile(places, installDir + "Framory"), Outcome::Refused);
    EXPECT_EQ(readAll(victim()), "precious");
    EXPECT_TRUE(QFileInfo::exists(installDir + "Framory"));
    // Launchers are still recognised by their own places.
    EXPECT_EQ(removeListedFile(places, folders.desktop + "/Framory.desktop"), Outcome::Removed);
}

TEST_F(RemovalTest, FilesThatCannotBeDeletedAreSkippedIntact)
{
    QFile::remove(installDir + "Framory");
    ASSERT_TRUE(QDir().mkdir(installDir + "Framory"));  // a folder is never deleted as a file
    const AllowedPlaces places = allowedPlaces(lines, bytes, folders);
    EXPECT_EQ(removeListedFile(places, installDir + "Framory"), Outcome::Skipped);
    EXPECT_EQ(removeListedFile(places, installDir + "Missing"), Outcome::Skipped);
    EXPECT_FALSE(QFileInfo::exists(installDir + "Missing")) << "a missing file is not created";
    EXPECT_TRUE(QFileInfo(installDir + "Framory").isDir());
}

TEST(UninstallListTest, LoadingAndRunNames)
{
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/list-XXXXXX");
    const struct {
        QByteArray content;
        int lines;  // -1: refused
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
