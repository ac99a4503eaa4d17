// Hostile settings and uninstall lists: a Setup.ini that anyone may have
// edited or damaged, and Uninstall.txt lines that try to reach beyond the
// installation, or are blank, over-long or carry control bytes.
#include "HostileSupport.h"

#include "app/convert/SetupIni.h"
#include "uninstall/Removal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace framory;
using namespace framory::uninstall;

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray Junk(std::size_t size)
{
    const std::vector<char> b = framory::hostile::JunkBytes(88172645u, size);
    return QByteArray(b.data(), static_cast<qsizetype>(b.size()));
}

} // namespace

// What OutputDir reads as for each damaged Setup.ini; "-" is the fallback.
TEST(SetupIniHostile, DamagedFilesGiveTheirValueOrTheFallback)
{
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/hostile-ini-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath("Setup.ini");
    const QByteArray longValue(1 << 20, 'v');
    const struct {
        const char* name;
        QByteArray content;
        QByteArray expected;
    } rows[] = {
        {"empty file", "", "-"},
        {"random bytes", Junk(64 * 1024), "-"},
        {"junk around the section", Junk(4096) + "\n[Setup]\nOutputDir=/pics\n" + Junk(4096), "/pics"},
        {"key outside any section", "OutputDir=/pics\n", "-"},
        {"key without a value", "[Setup]\nOutputDir\n", "-"},
        {"value without a key", "[Setup]\n=/pics\n", "-"},
        {"empty value", "[Setup]\nOutputDir=\n", ""},
        {"'=' inside the value", "[Setup]\nOutputDir=/a=b\n", "/a=b"},
        {"key twice: the first counts", "[Setup]\nOutputDir=/one\nOutputDir=/two\n", "/one"},
        {"section twice", "[Setup]\nOutputOption=1\n[Other]\nOutputDir=/no\n[SETUP]\noutputdir=/yes\n", "/yes"},
        {"unclosed section header", "[Setup\nOutputDir=/pics\n", "-"},
        {"carriage returns only", "[Setup]\rOutputDir=/pics\r", "/pics"},
        {"NUL bytes in a line", QByteArray("[Setup]\nOutputDir=/pi\0cs\n", 25), QByteArray("/pi\0cs", 6)},
        {"one megabyte value", "[Setup]\nOutputDir=" + longValue + "\n", longValue},
        {"no line end at the end", "[Setup]\nOutputDir=/pics", "/pics"},
        {"invalid UTF-8",
         "[Setup]\nOutputDir=/p\xff\xfe"
         "cs\n",
         "/p\xef\xbf\xbd\xef\xbf\xbd"
         "cs"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(ini, row.content);
        const QString value = ReadIniValue(ini, "Setup", "OutputDir", "-");
        EXPECT_EQ(value.toUtf8(), row.expected);
    }

    // Writing into a damaged file keeps every line it does not own and makes
    // the key readable again.
    const QByteArray damaged = "\xff\xfe junk\n[Setup\nOutputDir\n[Other]\nKeep=1\n";
    WriteBytes(ini, damaged);
    ASSERT_TRUE(WriteIniValues(ini, "Setup", {{"OutputDir", "/new"}}));
    EXPECT_EQ(ReadIniValue(ini, "Setup", "OutputDir", "-"), "/new");
    EXPECT_EQ(ReadIniValue(ini, "Other", "Keep", "-"), "1");

    // A folder where the file should be: the fallback, and no write.
    QFile::remove(ini);
    ASSERT_TRUE(QDir().mkdir(ini));
    EXPECT_EQ(ReadIniValue(ini, "Setup", "OutputDir", "-"), "-");
    EXPECT_FALSE(WriteIniValues(ini, "Setup", {{"OutputDir", "/new"}}));
    EXPECT_TRUE(QFileInfo(ini).isDir());
}

// A write that cannot happen leaves the old file as it was. File modes bind
// only a normal user: run as root, the checks run in a child process that
// drops to the user nobody.
TEST(SetupIniHostile, RefusedWritesLeaveTheOldFile)
{
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/hostile-ini-XXXXXX");
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), 65534, 65534), 0);
    const QString ini = dir.filePath("Setup.ini");
    const QByteArray old = "[Setup]\nOutputDir=/old\n";
    // The number of the first check that failed, or 0.
    auto checks = [&]() -> int {
        WriteBytes(ini, old);
        ::chmod(QFile::encodeName(ini).constData(), 0444);
        if (WriteIniValues(ini, "Setup", {{"OutputDir", "/new"}}))
            return 1;
        if (ReadBytes(ini) != old)
            return 2;
        ::chmod(QFile::encodeName(ini).constData(), 0644);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
        if (WriteIniValues(ini, "Setup", {{"OutputDir", "/new"}}))
            return 3;
        if (ReadBytes(ini) != old)
            return 4;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        return 0;
    };
    if (!root) {
        EXPECT_EQ(checks(), 0);
        return;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(100);
        ::_exit(checks());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Each hostile line of an uninstall list against a small installation with
// the user's own files beside it: what the line gets, and that nothing
// outside the installer's places is touched.
TEST(UninstallListHostile, EveryLineGetsItsOutcomeAndNothingElseIsTouched)
{
    QTemporaryDir sandbox(FRAMORY_TEST_DATA_DIR "/hostile-uninstall-XXXXXX");
    ASSERT_TRUE(sandbox.isValid());
    const QString root = sandbox.path();
    const QString inst = root + "/inst";
    const QString victim = root + "/outside/victim.txt";
    ASSERT_TRUE(QDir().mkpath(inst + "/LibAV"));
    ASSERT_TRUE(QDir().mkpath(root + "/outside"));
    ASSERT_TRUE(QDir().mkpath(root + "/apps/Framory"));
    ASSERT_TRUE(QDir().mkpath(root + "/desk"));
    ASSERT_TRUE(QFile::link(root + "/outside", inst + "/LibAV/escape"));

    // A proven list: the installation folder holds exactly these bytes.
    const QStringList lines{kUninstallMarker, inst + "/Uninstall.txt"};
    const QByteArray bytes = lines.join("\r\n").toLocal8Bit() + "\r\n";
    WriteBytes(inst + "/Uninstall.txt", bytes);
    system::ShellFolders places;
    places.desktop = root + "/desk";
    places.programs = root + "/apps";
    RemovalPlan plan(lines, bytes, [&](uid_t) { return places; });
    ASSERT_TRUE(plan.listProven());
    using Outcome = RemovalPlan::Outcome;

    const QString longName(300, 'a');
    QString deepPath = inst;
    while (deepPath.size() < 5000)
        deepPath += "/" + QString(200, 'd');
    const struct {
        const char* name;
        QString line;
        Outcome expected;
    } rows[] = {
        {"blank line", "", Outcome::Refused},
        {"spaces only", "   ", Outcome::Refused},
        {"relative name", "Framory", Outcome::Refused},
        {"'..' out of the installation", inst + "/../outside/victim.txt", Outcome::Refused},
        {"'..' that stays inside", inst + "/LibAV/../Framory", Outcome::Refused},
        {"'.' segment", inst + "/./Framory", Outcome::Refused},
        {"doubled slash", inst + "//Framory", Outcome::Refused},
        {"trailing slash", inst + "/LibAV/", Outcome::Refused},
        {"the installation folder itself", inst, Outcome::Refused},
        {"the root", "/", Outcome::Refused},
        {"home shorthand", "~/outside/victim.txt", Outcome::Refused},
        {"outside file by its full name", victim, Outcome::Refused},
        {"through a link to outside", inst + "/LibAV/escape/victim.txt", Outcome::Remains},
        {"a folder of the installation", inst + "/LibAV", Outcome::Remains},
        {"name longer than the system allows", inst + "/" + longName, Outcome::Remains},
        // Nothing of that name exists: it is gone.
        {"path of 5000 characters", deepPath + "/x", Outcome::Removed},
        {"line of a megabyte", inst + "/" + QString(1 << 20, 'm'), Outcome::Remains},
        {"NUL before '..'", inst + "/LibAV" + QChar(0) + "/../../outside/victim.txt", Outcome::Refused},
        {"carriage return inside", inst + "/Frame\rory", Outcome::Removed},
        {"another launcher on the desktop", root + "/desk/Other.desktop", Outcome::Refused},
        {"a file below the menu group's folders", root + "/apps/Framory/sub/x.desktop", Outcome::Refused},
        {"another program's menu entry", root + "/apps/other.desktop", Outcome::Refused},
        {"the installed program", inst + "/Framory", Outcome::Removed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(inst + "/Framory", "program");
        WriteBytes(inst + "/Setup.ini", "");
        WriteBytes(victim, "precious");
        WriteBytes(root + "/desk/Other.desktop", "mine");
        EXPECT_EQ(static_cast<int>(plan.removeLine(row.line)), static_cast<int>(row.expected));
        EXPECT_EQ(ReadBytes(victim), "precious");
        EXPECT_EQ(ReadBytes(root + "/desk/Other.desktop"), "mine");
        EXPECT_TRUE(QFileInfo(inst + "/LibAV/escape").isSymLink());
        EXPECT_TRUE(QFileInfo(inst + "/LibAV").isDir());
        if (row.line != inst + "/Framory") {
            EXPECT_EQ(ReadBytes(inst + "/Framory"), "program");
            EXPECT_TRUE(QFileInfo::exists(inst + "/Setup.ini"));
        }
    }
}

// The system sees a name only up to a NUL: "Setup.ini<NUL>junk" would
// delete Setup.ini, a file the line does not name.
TEST(UninstallListHostile, NulInsideANameIsRefused)
{
    QTemporaryDir sandbox(FRAMORY_TEST_DATA_DIR "/hostile-uninstall-XXXXXX");
    const QString inst = sandbox.path() + "/inst";
    ASSERT_TRUE(QDir().mkpath(inst));
    WriteBytes(inst + "/Setup.ini", "");
    const QStringList lines{kUninstallMarker, inst + "/Uninstall.txt"};
    const QByteArray bytes = lines.join("\r\n").toLocal8Bit() + "\r\n";
    WriteBytes(inst + "/Uninstall.txt", bytes);
    RemovalPlan plan(lines, bytes, [](uid_t) { return system::ShellFolders(); });
    ASSERT_TRUE(plan.listProven());
    EXPECT_EQ(plan.removeLine(inst + "/Setup.ini" + QChar(0) + "junk"), RemovalPlan::Outcome::Refused);
    EXPECT_TRUE(QFileInfo::exists(inst + "/Setup.ini"));
}

// Blank and over-long lines in the list itself neither stop the loading nor
// hide the list's own last line, which proves the installation folder.
TEST(UninstallListHostile, BlankAndOverlongLinesDoNotHideTheOwnLine)
{
    QTemporaryDir sandbox(FRAMORY_TEST_DATA_DIR "/hostile-uninstall-XXXXXX");
    const QString inst = sandbox.path() + "/inst";
    ASSERT_TRUE(QDir().mkpath(inst));
    const QString list = inst + "/Uninstall.txt";
    QByteArray bytes = QByteArray(kUninstallMarker) + "\r\n\r\n   \r\n" + QByteArray(1 << 20, 'x') + "\r\n" +
                       Junk(4096).replace('\n', ' ') + "\r\n" + QFile::encodeName(list) + "\r\n";
    WriteBytes(list, bytes);
    QStringList lines;
    QByteArray read;
    ASSERT_TRUE(loadUninstallList(list, &lines, &read));
    EXPECT_EQ(lines.size(), 6);
    EXPECT_EQ(RemovalPlan(lines, read, [](uid_t) { return system::ShellFolders(); }).installDir(), inst);
    // The same list without its final line end.
    bytes.chop(2);
    WriteBytes(list, bytes);
    ASSERT_TRUE(loadUninstallList(list, &lines, &read));
    EXPECT_EQ(lines.last(), list);
    EXPECT_EQ(RemovalPlan(lines, read, [](uid_t) { return system::ShellFolders(); }).installDir(), inst);
}
