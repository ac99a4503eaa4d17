// The payload appended to the installer: packing, lookup and the real
// FramorySetup's contents.
#include "setup/Installation.h"
#include "setup/Payload.h"
#include "tests/setup/SetupTestSupport.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace framory::setup;

namespace {

QByteArray resource(AppendedPayload& p, const QString& name, const QString& type, bool* ok = nullptr)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    QString error;
    const bool found = p.writeResource(name, type, buf, &error);
    if (ok)
        *ok = found;
    return buf.data();
}

TEST(PayloadTest, PackedResourcesAreFoundByNameAndTypeInAnyCase)
{
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/payload-XXXXXX");
    writeFile(dir.filePath("exe"), "ELF-stand-in");
    writeFile(dir.filePath("one"), "first");
    writeFile(dir.filePath("two"), QByteArray(3 << 20, 'z')); // spans several copy buffers
    writeFile(dir.filePath("empty"), "");
    QString error;
    ASSERT_TRUE(packPayload(
        dir.filePath("exe"),
        {{"A1", "1A", dir.filePath("one")}, {"A2", "2A", dir.filePath("two")}, {"A3", "3A", dir.filePath("empty")}},
        dir.filePath("out"), &error))
        << error.toStdString();
    // The program's own bytes stay at the front, so the packed file can still be run; the payload
    // follows them.
    EXPECT_TRUE(readAll(dir.filePath("out")).startsWith("ELF-stand-in"));

    AppendedPayload p(dir.filePath("out"));
    bool ok = false;
    EXPECT_EQ(resource(p, "a1", "1a", &ok), "first");
    EXPECT_TRUE(ok);
    EXPECT_EQ(resource(p, "A2", "2A"), QByteArray(3 << 20, 'z'));
    // An empty entry counts as found. Only ok can show that, because the bytes would be the same
    // for a missing one.
    EXPECT_EQ(resource(p, "A3", "3a", &ok), "");
    EXPECT_TRUE(ok);
    // Name and type must both match.
    resource(p, "A1", "2A", &ok);
    EXPECT_FALSE(ok);
    resource(p, "A4", "4A", &ok);
    EXPECT_FALSE(ok);
}

TEST(PayloadTest, FilesWithoutOrWithDamagedPayloadAreRefused)
{
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/payload-XXXXXX");
    writeFile(dir.filePath("exe"), "plain program");
    writeFile(dir.filePath("one"), "first");
    packPayload(dir.filePath("exe"), {{"A1", "1A", dir.filePath("one")}}, dir.filePath("out"), nullptr);
    QByteArray damaged = readAll(dir.filePath("out"));
    damaged[damaged.size() - 30] = char(0x7f); // index offset now points past the file
    writeFile(dir.filePath("damaged"), damaged);

    // Three cases have to end alike: a program with nothing appended, an index offset out of
    // range, and a file that does not exist.
    for (const QString& file : {dir.filePath("exe"), dir.filePath("damaged"), dir.filePath("missing")}) {
        SCOPED_TRACE(file.toStdString());
        AppendedPayload p(file);
        // Starts as true, so that the refusal has to set it to false.
        bool ok = true;
        resource(p, "A1", "1A", &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(p.entries().isEmpty());
    }
}

TEST(PayloadTest, BuiltSetupCarriesTheWholeInstallation)
{
    AppendedPayload p(FRAMORY_BIN_DIR "/FramorySetup");
    ASSERT_EQ(p.entries().size(), 13);
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/payload-XXXXXX");
    const QStringList names = payloadFileNames();
    for (int n = 1; n <= 13; ++n) {
        QFile out(dir.filePath(QString::number(n)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QString error;
        // Names and types run from A1 with 1A to A13 with 13A, in the order of payloadFileNames().
        ASSERT_TRUE(p.writeResource(QStringLiteral("A%1").arg(n), QStringLiteral("%1A").arg(n), out, &error))
            << error.toStdString();
        // Closing writes out what the file object still buffers; the next line reads the file anew
        // by its name.
        out.close();
        const QByteArray bytes = readAll(out.fileName());
        if (n == 4) {
            EXPECT_TRUE(bytes.isEmpty()) << "Setup.ini starts empty";
        } else if (n == 13) {
            EXPECT_TRUE(bytes.startsWith("\x89PNG")) << "the program's icon";
        } else {
            // The literal is split because E is a hexadecimal digit: written in one piece, the
            // escape would take it in as part of the number.
            EXPECT_TRUE(bytes.startsWith(n == 1 ? QByteArray("ITSF")
                                                : QByteArray("\x7f"
                                                             "ELF")))
                << names[n - 1].toStdString();
        }
    }
    // Run paths as readelf shows them: the installer (run as root) looks in
    // system folders only, the program only in its LibAV, the uninstaller
    // nowhere; the copies find each other. No build folder anywhere.
    auto runpath = [&](const QString& file) {
        QProcess re;
        re.start("readelf", {"-d", file});
        EXPECT_TRUE(re.waitForFinished(20000));
        QStringList paths;
        // The path stands in brackets at the end of the line, so "[$ORIGIN]" is cut after the
        // opening bracket and loses its last character, leaving "$ORIGIN". A file without a run
        // path gives an empty list.
        for (const QByteArray& line : re.readAllStandardOutput().split('\n'))
            if (line.contains("(RUNPATH)") || line.contains("(RPATH)"))
                paths << QString::fromUtf8(line.mid(line.indexOf('[') + 1).chopped(1));
        return paths;
    };
    EXPECT_EQ(runpath(FRAMORY_BIN_DIR "/FramorySetup"), QStringList{});
    // The loader replaces $ORIGIN with the folder of the file itself, so LibAV is found wherever
    // the program was installed.
    EXPECT_EQ(runpath(dir.filePath("2")), QStringList{"$ORIGIN/LibAV"});
    EXPECT_EQ(runpath(dir.filePath("3")), QStringList{});
    EXPECT_EQ(runpath(dir.filePath("5")), QStringList{}) << "libmyutil.so needs nothing";
    for (int n = 7; n <= 12; ++n)
        EXPECT_EQ(runpath(dir.filePath(QString::number(n))), QStringList{"$ORIGIN"}) << names[n - 1].toStdString();
}

} // namespace
