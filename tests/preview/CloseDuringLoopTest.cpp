// Closing the main window while the play loop or a seek runs inside it: the
// loop ends first, and only then is the probe released.
#include "app/convert/ConfirmBox.h"
#include "app/convert/ConversionWindow.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/SplashWindow.h"
#include "PreviewTestSupport.h"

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

void DeleteForms()
{
    delete Form3;
    delete sure_Form;
    delete about_form;
    delete logo_flash;
    delete RUN_FORM;
    delete Form1;
}

void OpenFresh(const QString& file)
{
    EnsureForms();
    ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
    ASSERT_TRUE(OpenVideo(file));
    Form1->show();
}

TEST(CloseDuringLoop, ClosingDuringPlaybackEndsTheLoopBeforeTheProbeGoes)
{
    OpenFresh(kIndexClip);
    bool probeAliveAtClose = false;
    QTimer::singleShot(150, [&] {
        Form1->close();
        // still in use by the loop that is waiting
        probeAliveAtClose = Form1->probe != nullptr;
    });
    Form1->PLAY_BUTTONClick();
    EXPECT_TRUE(probeAliveAtClose);
    EXPECT_TRUE(Form1->Paused);
    EXPECT_EQ(Form1->probe, nullptr);
    EXPECT_LT(FrameOnScreen(), 20);
    // handlers pressed after the close find nothing to work on
    Form1->PLAY_BUTTONClick();
    Form1->NEXT_BUTTONClick();
    Form1->PREV_BUTTONClick();
    Form1->STOP_BUTTONClick();
    EXPECT_FALSE(Form1->SeekToTime(1000000));
    DeleteForms();
}

TEST(CloseDuringLoop, ClosingWhileTheOpeningLetsMessagesRunEndsItSafely)
{
    // the close is clicked while the chosen file is being opened: the
    // opening stops at its next step and the probe goes once it has ended
    for (const int delayMs : {0, 5, 30}) {
        EnsureForms();
        Form1->show();
        OnModal<QFileDialog>([delayMs](QFileDialog* d) {
            d->selectNameFilter(d->nameFilters().constLast());
            d->setDirectory(QFileInfo(kIndexClip).path());
            d->selectFile(kIndexClip);
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(kIndexClip);
            QTimer::singleShot(delayMs, [] { Form1->close(); });
            static_cast<QDialog*>(d)->accept();
        });
        Form1->OPEN_BUTTONClick();
        QTest::qWait(delayMs + 20); // a close the opening outran comes now
        EXPECT_TRUE(Form1->Closing()) << delayMs;
        EXPECT_EQ(Form1->probe, nullptr) << delayMs;
        // a press after the close finds nothing to open with
        Form1->OPEN_BUTTONClick();
        DeleteForms();
    }
}

TEST(CloseDuringLoop, ClosingDuringASeekCutsItShort)
{
    // a far seek in a clip whose key frames are 2 s apart reads forward
    OpenFresh(kCorpus + QStringLiteral("clip640x480_25fps_65s.avi"));
    const QImage before = Form1->display->Canvas().copy();
    QTimer::singleShot(5, [] { Form1->close(); });
    EXPECT_FALSE(Form1->SeekToTime(61900000));
    EXPECT_EQ(Form1->probe, nullptr);
    EXPECT_EQ(Form1->display->Canvas(), before);
    DeleteForms();
}

TEST(CloseDuringLoop, ClosingDuringAConversionRunStopsItAndKeepsEveryPictureTaken)
{
    OpenFresh(kClip10_9);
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
    DeleteForms();
}

} // namespace
