// What happens around a running conversion that the run does not control:
// the video disappears, the destination goes away, the disk fills up. Each
// row acts once three pictures are done; every picture the run took is
// then either a whole file or counted and reported as failed, and no
// partial or temporary file is left behind.
#include "tests/convert/ConversionHarness.h"

#include "app/shell/ConfirmBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProgressBar>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

using namespace convtest;

namespace {

// Writes beyond `bytes` fail with EFBIG while one of these lives: the file
// system is "full" for every new picture.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit low = old_;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

} // namespace

TEST_F(ConversionTest, HostileSurroundingsDuringARunLoseNoPictureSilently)
{
    struct Row {
        const char* name;
        bool picturesFail; // the pictures after the act cannot be written
        std::function<void(const QString& video, const QString& out)> act;
    };
    std::unique_ptr<FileSizeLimit> full;
    const std::vector<Row> rows = {
        // an open video stays readable on Linux after its name is removed
        {"video deleted", false, [](const QString& video, const QString&) { QFile::remove(video); }},
        {"destination folder renamed away", true,
         [](const QString&, const QString& out) { QDir().rename(out, out + QStringLiteral(".gone")); }},
        {"disk full", true, [&](const QString&, const QString&) { full = std::make_unique<FileSizeLimit>(1000); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // a copy of its own, so that deleting it leaves the corpus alone
        const QString video = Out(QStringLiteral("video.avi"));
        QFile::remove(video);
        ASSERT_TRUE(QFile::copy(Corpus("clip160x120_25fps_10.9s.avi"), video));
        Open(video);
        const QString out = Out(QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        answerer->Seen.clear();
        Range(0, 10000000, 5); // 50 pictures
        QTimer hand;
        hand.setInterval(1);
        QObject::connect(&hand, &QTimer::timeout, [&] {
            if (RUN_FORM->Converting && RUN_FORM->Gauge1->value() >= 3) {
                hand.stop();
                row.act(video, out);
            }
        });
        hand.start();
        RunTo(out, 1); // BMP, 57 KB a picture
        full.reset();

        const TRUN_FORM::RunFigures& run = RUN_FORM->LastRun();
        EXPECT_EQ(run.written + run.failed, 50);
        QString folder = out;
        if (!QFileInfo(folder).isDir())
            folder = out + QStringLiteral(".gone");
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_EQ(left.size(), run.written) << left.join(QLatin1Char(' ')).toStdString();
        for (const QString& name : left)
            EXPECT_EQ(QImage(folder + QLatin1Char('/') + name).size(), QSize(160, 120)) << name.toStdString();
        if (row.picturesFail) {
            EXPECT_GT(run.failed, 0);
            EXPECT_TRUE(Asked(QStringLiteral("of the pictures could not be written!")));
            // and the reason names the picture or its folder
            EXPECT_TRUE(Asked(out + QLatin1Char('/'))) << answerer->Seen.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_EQ(run.written, 50);
            EXPECT_FALSE(Asked(QStringLiteral("could not be written")));
        }
    }
}
