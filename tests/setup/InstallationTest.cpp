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
#include <unistd.h>

using namespace framory;
using namespace framory::setup;

namespace {

class InstallationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        folders.documents = sandbox.path() + "/home/Documents";
        folders.desktop = sandbox.path() + "/home/Desktop";
        folders.programs = sandbox.path() + "/share/applications";
        // A folder name with a space and shell characters exercises the
        // quoting of the launchers.
        installDir = sandbox.path() + "/My Apps/Fra$me`ry/";
        ASSERT_TRUE(QDir().mkpath(installDir + "LibAV"));
        hooks.message = [this](const QString& text) { messages << text; };
        hooks.fileWritten = [this](int n, const QString&) { progress << n; };
    }

    InstallOutcome install(PayloadSource& payload, bool desktopIcon)
    {
        return Installation(payload, folders, hooks).run(installDir, desktopIcon);
    }

    QStringList expectedList(int written, bool desktop, bool group) const
    {
        QStringList lines{kUninstallMarker};
        for (int n = 1; n <= written; ++n) lines << installDir + payloadFileNames()[n - 1];
        if (desktop) lines << folders.desktop + "/Framory.desktop";
        const QString g = folders.programs + "/Framory/";
        if (group)
            lines << g + "Framory.desktop" << g + "Framory HELP.desktop" << g + "Uninstall.desktop"
                  << g + "Framory on the Web.desktop";
        lines << installDir + "Uninstall.txt";
        return lines;
    }

    QByteArray listBytes(const QStringList& lines) const
    {
        QByteArray b;
        for (const QString& l : lines) b += l.toLocal8Bit() + "\r\n";
        return b;
    }

    QTemporaryDir sandbox{FRAMORY_TEST_DATA_DIR "/installation-XXXXXX"};
    system::ShellFolders folders;
    QString installDir;
    InstallHooks hooks;
    QStringList messages;
    QList<int> progress;
};

TEST_F(InstallationTest, ListHasNineteenOrEighteenLinesForTheIconChoice)
{
    for (const bool desktopIcon : {true, false}) {
        SCOPED_TRACE(desktopIcon);
        QFile::remove(folders.desktop + "/Framory.desktop");
        progress.clear();
        FakePayload payload;
        const InstallOutcome outcome = install(payload, desktopIcon);
        EXPECT_FALSE(outcome.payloadFailed);
        EXPECT_TRUE(outcome.listSaved);
        const QStringList expected = expectedList(12, desktopIcon, true);
        EXPECT_EQ(expected.size(), desktopIcon ? 19 : 18);
        EXPECT_EQ(outcome.uninstallList, expected);
        // Exact bytes: CR LF after every line, the last included, no BOM.
        EXPECT_EQ(readAll(installDir + "Uninstall.txt"), listBytes(expected));
        EXPECT_EQ(QFileInfo::exists(folders.desktop + "/Framory.desktop"), desktopIcon);
        EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        EXPECT_TRUE(messages.isEmpty());
    }
    FakePayload payload;
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(readAll(installDir + payloadFileNames()[n - 1]), payload.content(n)) << n;
    EXPECT_TRUE(QFileInfo(installDir + "Framory").isExecutable());
    EXPECT_TRUE(QFileInfo(installDir + "LibAV/libavcodec.so.59").isExecutable());
    EXPECT_FALSE(QFileInfo(installDir + "Setup.ini").isExecutable());
    // Nothing of the temporary names is left behind.
    EXPECT_EQ(QDir(installDir).entryList(QDir::Files | QDir::Hidden).size(), 5);
    EXPECT_EQ(QDir(installDir + "LibAV").entryList(QDir::Files | QDir::Hidden).size(), 8);
}

TEST_F(InstallationTest, FailureAtPayloadNListsOnlyTheFilesWritten)
{
    for (const int failAt : {1, 2, 7, 12}) {
        SCOPED_TRACE(failAt);
        messages.clear();
        QDir(installDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(installDir + "LibAV"));
        FakePayload payload("x", failAt);
        const InstallOutcome outcome = install(payload, true);
        EXPECT_TRUE(outcome.payloadFailed);
        EXPECT_EQ(outcome.uninstallList, expectedList(failAt - 1, true, true));
        EXPECT_EQ(readAll(installDir + "Uninstall.txt"), listBytes(expectedList(failAt - 1, true, true)));
        EXPECT_EQ(messages, QStringList{"Setup be damaged! Please check your system privileges,if you don't "
                                        "convinced that,you can setup to recommended directory."});
        EXPECT_FALSE(QFileInfo::exists(installDir + payloadFileNames()[failAt - 1]));
    }
}

TEST_F(InstallationTest, LaunchersPassDesktopFileValidateAndOpenTheirTargets)
{
    FakePayload payload;
    install(payload, true);
    const QString group = folders.programs + "/Framory/";
    const QStringList entries{folders.desktop + "/Framory.desktop", group + "Framory.desktop",
                              group + "Framory HELP.desktop", group + "Uninstall.desktop",
                              group + "Framory on the Web.desktop"};
    for (const QString& entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        QProcess validate;
        validate.start("desktop-file-validate", {entry});
        ASSERT_TRUE(validate.waitForFinished(20000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
        EXPECT_TRUE(validate.readAll().isEmpty());
    }
    EXPECT_TRUE(QFileInfo(folders.desktop + "/Framory.desktop").isExecutable());
    // The key file doubles the Exec grammar's backslashes.
    const QString quotedDir = "My Apps/Fra\\\\$me\\\\`ry/";
    EXPECT_TRUE(readAll(group + "Framory.desktop").contains(("Exec=\"" + sandbox.path() + "/" + quotedDir + "Framory\"\n").toUtf8()));
    EXPECT_TRUE(readAll(group + "Framory HELP.desktop")
                    .contains(("Exec=xdg-open \"" + sandbox.path() + "/" + quotedDir + "Framory HELP.CHM\"\n").toUtf8()));
    EXPECT_TRUE(readAll(group + "Framory.desktop").contains(("Path=" + installDir.chopped(1) + "\n").toUtf8()));
    EXPECT_TRUE(readAll(group + "Framory on the Web.desktop").contains(QByteArray("URL=") + kHomePage));
}

TEST_F(InstallationTest, ShortcutRefusesNamesNotEndingInDesktop)
{
    const struct {
        QString name;
        bool accepted;
    } cases[] = {{"Framory.lnk", false}, {"Framory", false}, {"Framory.desktop.bak", false},
                 {"Framory.DESKTOP", true}, {"Framory.desktop", true}};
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
    writeFile(folders.desktop + "/Framory.desktop", "stale");
    // A running program keeps its executable open; replacing it must leave
    // that copy whole rather than rewrite it in place.
    const int running = ::open(QFile::encodeName(installDir + "Framory").constData(), O_RDONLY);
    ASSERT_GE(running, 0);

    FakePayload second("new-");
    const InstallOutcome outcome = install(second, true);
    EXPECT_FALSE(outcome.payloadFailed);
    EXPECT_EQ(outcome.uninstallList, expectedList(12, true, true));
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(readAll(installDir + payloadFileNames()[n - 1]), second.content(n)) << n;
    EXPECT_TRUE(readAll(folders.desktop + "/Framory.desktop").startsWith("[Desktop Entry]"));
    char buf[16] = {};
    EXPECT_EQ(::pread(running, buf, sizeof buf, 0), 5);
    EXPECT_EQ(QByteArray(buf), QByteArray("old-2"));
    ::close(running);
}

TEST_F(InstallationTest, MenuGroupFailureSkipsGroupLinesAndGoesOn)
{
    // The applications folder is a plain file, so the group cannot be made.
    QDir().mkpath(QFileInfo(folders.programs).path());
    writeFile(folders.programs, "not a folder");
    FakePayload payload;
    const InstallOutcome outcome = install(payload, true);
    EXPECT_TRUE(outcome.listSaved);
    EXPECT_EQ(outcome.uninstallList, expectedList(12, true, false));
    EXPECT_EQ(messages, QStringList{"Error! Can not create Start Menu Folder!"});
}

TEST_F(InstallationTest, ListThatCannotBeSavedIsReported)
{
    // A folder where the list should go makes saving it fail.
    ASSERT_TRUE(QDir().mkpath(installDir + "Uninstall.txt"));
    FakePayload payload;
    const InstallOutcome outcome = install(payload, false);
    EXPECT_FALSE(outcome.listSaved);
    EXPECT_FALSE(outcome.listError.isEmpty());
}

} // namespace
