// Closing the main window while a conversion run takes pictures: the run
// stops, every picture taken is written, and only then is the probe released.
#include "app/convert/ConversionWindow.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/ConfirmBox.h"
#include "app/shell/SplashWindow.h"
#include "tests/support/ProgramForms.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

TEST(CloseDuringLoop, ClosingDuringAConversionRunStopsItAndKeepsEveryPictureTaken)
{
    OpenFresh(kClip10_9, EnsureProgramForms);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    Form1->StartTime = 0;
    Form1->EndTime = 10000000;
    Form1->IPS->setValue(25);
    RUN_FORM->FillFormatList(false);
    RUN_FORM->ComboBox1->setCurrentIndex(1); // BMP
    RUN_FORM->RadioButton2->setChecked(true);
    RUN_FORM->Edit1->setText(out.path());

    bool probeAliveAtClose = false;
    QTimer hand;
    hand.setInterval(1);
    QObject::connect(&hand, &QTimer::timeout, [&] {
        if (RUN_FORM->Gauge1->value() >= 5) {
            hand.stop();
            Form1->close();
            probeAliveAtClose = Form1->probe != nullptr; // the run still holds it
        }
    });
    hand.start();
    RUN_FORM->RunConversion();

    EXPECT_TRUE(probeAliveAtClose);
    EXPECT_EQ(Form1->probe, nullptr); // let go of when the run ended
    const TRUN_FORM::RunFigures& run = RUN_FORM->LastRun();
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(run.failed, 0);
    const QStringList files = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_GE(files.size(), 5);
    EXPECT_LT(files.size(), 250);
    EXPECT_EQ(files.size(), run.written); // every picture taken is written, and whole
    for (const QString& name : files)
        EXPECT_EQ(QImage(out.filePath(name)).size(), QSize(160, 120)) << name.toStdString();
    DeleteProgramForms();
}

} // namespace
