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
    if (ok) *ok = found;
    return buf.data();
}

TEST(PayloadTest, PackedResourcesAreFoundByNameAndTypeInAnyCase)
{
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/payload-XXXXXX");
    writeFile(dir.filePath("exe"), "ELF-stand-in");
    writeFile(dir.filePath("one"), "first");
    writeFile(dir.filePath("two"), QByteArray(3 << 20, 'z'));  // spans several copy buffers
    writeFile(dir.filePath("empty"), "");
    QString error;
    ASSERT_TRUE(packPayload(dir.filePath("exe"), {{"A1", "1A", dir.filePath("one")},
                                                  {"A2", "2A", dir.filePath("two")},
                                                  {"A3", "3A", dir.filePath("empty")}},
                            dir.filePath("out"), &error))
        << error.toStdString();
    EXPECT_TRUE(readAll(dir.filePath("out")).startsWith("ELF-stand-in"));

    AppendedPayload p(dir.filePath("out"));
    bool ok = false;
    EXPECT_EQ(resource(p, "a1", "1a", &ok), "first");
    EXPECT_TRUE(ok);
    EXPECT_EQ(resource(p, "A2", "2A"), QByteArray(3 << 20, 'z'));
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
    damaged[damaged.size() - 30] = char(0x7f);  // index offset now points past the file
    writeFile(dir.filePath("damaged"), damaged);

    for (const QString& file : {dir.filePath("exe"), dir.filePath("damaged"), dir.filePath("missing")}) {
        SCOPED_TRACE(file.toStdString());
        AppendedPayload p(file);
        bool ok = true;
        resource(p, "A1", "1A", &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(p.entries().isEmpty());
    }
}

TEST(PayloadTest, BuiltSetupCarriesTheWholeInstallation)
{
    AppendedPayload p(FRAMORY_BIN_DIR "/FramorySetup");
    ASSERT_EQ(p.entries().size(), 12);
    QTemporaryDir dir(FRAMORY_TEST_DATA_DIR "/payload-XXXXXX");
    const QStringList names = payloadFileNames();
    for (int n = 1; n <= 12; ++n) {
        QFile out(dir.filePath(QString::number(n)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QString error;
        ASSERT_TRUE(p.writeResource(QStringLiteral("A%1").arg(n), QStringLiteral("%1A").arg(n), out, &error))
            << error.toStdString();
        out.close();
        const QByteArray bytes = readAll(out.fileName());
        if (n == 4) {
            EXPECT_TRUE(bytes.isEmpty()) << "Setup.ini starts empty";
        } else {
            EXPECT_TRUE(bytes.startsWith(n == 1 ? QByteArray("ITSF") : QByteArray("\x7f" "ELF")))
                << names[n - 1].toStdString();
        }
    }
    // The program finds LibAV beside it, the copies find each other.
    auto rpath = [&](int n) {
        QProcess pe;
        pe.start("patchelf", {"--print-rpath", dir.filePath(QString::number(n))});
        pe.waitForFinished();
        return pe.readAllStandardOutput().trimmed();
    };
    EXPECT_EQ(rpath(2), "$ORIGIN/LibAV");
    EXPECT_EQ(rpath(3), "");
    EXPECT_EQ(rpath(5), "") << "libmyutil.so needs nothing, least of all the build tree";
    for (int n = 7; n <= 12; ++n) EXPECT_EQ(rpath(n), "$ORIGIN") << names[n - 1].toStdString();
}

} // namespace
