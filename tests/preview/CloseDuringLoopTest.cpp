// Closing the main window while the play loop or a seek runs inside it: the
// loop ends first, and only then is the probe released.
#include "app/shell/ConfirmBox.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/SplashWindow.h"
#include "PreviewTestSupport.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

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

} // namespace
