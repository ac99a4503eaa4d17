// What a run says when it ends: pictures that could not be written are
// reported (a stopped run's too) under their own names, and a run that wrote
// nothing says so instead of offering to open the destination folder.
#include "tests/convert/ConversionHarness.h"

#include "app/shell/ConfirmBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

using namespace convtest;

namespace {

const QString kFinish = QStringLiteral("Generation process finish!");
const QString kFailed = QStringLiteral("of the pictures could not be written!");
const QString kNothing = QStringLiteral("Nothing was written");

// Picture n of a run of `count` (numbers as wide as the count's).
QString Picture(const QString& folder, int n, int count = 2)
{
    const int digits = int(QString::number(count).size());
    return folder + QStringLiteral("/clip160x120_25fps_10.9s%1.png").arg(n, digits, 10, QLatin1Char('0'));
}

} // namespace

TEST_F(ConversionTest, TheEndOfARunSaysWhatHappened)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    struct Row {
        const char* name;
        // prepares the folder (two pictures go to it) and the answers
        std::function<void(const QString& out)> arrange;
        int written, failed;
        bool finish, failure, nothing;
    };
    const auto keepExisting = [](int, const QString& message) {
        return message.contains(QLatin1String("already exist")) ? framory::SureAnswer::No : framory::SureAnswer::Cancel;
    };
    const std::vector<Row> rows = {
        {"all written", [](const QString&) {}, 2, 0, true, false, false},
        {"every picture failed",
         [](const QString& out) {
             // a folder where each picture should go: no writer can put a file there
             QDir().mkdir(Picture(out, 0));
             QDir().mkdir(Picture(out, 1));
         },
         0, 2, false, true, false},
        {"every existing file kept",
         [&](const QString& out) {
             WriteAll(Picture(out, 0), "old");
             WriteAll(Picture(out, 1), "old");
             answerer->OnSure = keepExisting;
         },
         0, 0, false, false, true},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString out = Out(QStringLiteral("row%1").arg(n++));
        QDir().mkdir(out);
        answerer->Seen.clear();
        row.arrange(out);
        Range(0, 1000000, 2);
        RunTo(out, 6);
        EXPECT_EQ(RUN_FORM->LastRun().written, row.written);
        EXPECT_EQ(RUN_FORM->LastRun().failed, row.failed);
        EXPECT_EQ(Asked(kFinish), row.finish);
        EXPECT_EQ(Asked(kFailed), row.failure);
        EXPECT_EQ(Asked(kNothing), row.nothing);
        if (row.failure) {
            // the reason names the picture itself, never a temporary file
            EXPECT_TRUE(Asked(QStringLiteral("clip160x120_25fps_10.9s1.png:")));
            EXPECT_FALSE(Asked(QStringLiteral("/.clip160x120")));
        }
        SetUp(); // fresh answers for the next row
    }
}

TEST_F(ConversionTest, AStoppedRunStillReportsThePicturesItCouldNotWrite)
{
    Open(Corpus("clip160x120_25fps_10.9s.avi"));
    const QString out = Out("stopped");
    QDir().mkdir(out);
    QDir().mkdir(Picture(out, 1, 20));
    QTimer hand;
    hand.setInterval(1);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (RUN_FORM->Converting && RUN_FORM->Gauge1->value() >= 5) {
            hand.stop();
            RUN_FORM->CancelRequested = true; // as the Run button does during a run
        }
    });
    hand.start();
    Range(0, 4000000, 5);
    RunTo(out, 6);
    const TRUN_FORM::RunFigures& run = RUN_FORM->LastRun();
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.failed, 1);
    EXPECT_GE(run.written, 3);
    EXPECT_TRUE(Asked(QStringLiteral("1 ") + kFailed));
    EXPECT_FALSE(Asked(kFinish));
}
