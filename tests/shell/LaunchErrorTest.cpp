// Opening a video from a program folder without its LibAV folder. This test
// program is built without any run path to the build's LibAV, so the
// loader's fallback to the system's search order cannot find our own
// libmyutil.so either: the opening really has no libraries to load.
#include "app/preview/MainWindow.h"
#include "app/video/AVProbe.h"
#include "ShellTestSupport.h"
#include "tests/support/UnloadedLibraryLeaks.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

TEST(LaunchError, MissingLibAVAsksToReinstall)
{
    // Precondition: nothing on this machine stands in for the LibAV folder.
    void* fallback = dlopen("libmyutil.so", RTLD_NOW);
    if (fallback)
        dlclose(fallback);
    ASSERT_EQ(fallback, nullptr) << "libmyutil.so is reachable without LibAV; the test would prove nothing";

    shelltest::EnsureForms();
    QTemporaryDir programFolder;
    ASSERT_TRUE(programFolder.isValid());
    Form1->ProgramFolder = programFolder.path() + "/";
    const QString file = QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/clip160x120_25fps_10.9s.avi");

    for (int attempt = 0; attempt < 2; ++attempt) {
        QString message;
        const auto modal1 =
            shelltest::OnModal<QFileDialog>([&](QFileDialog* d) { shelltest::ChooseInDialog(d, file); });
        const auto modal2 = shelltest::OnModal<QMessageBox>([&](QMessageBox* box) {
            message = box->text();
            box->accept();
        });
        {
            // the system's FFmpeg loads before the missing libmyutil.so unloads it again
            framory::testsupport::IgnoreLeaksOfUnloadedLibraries unloadedOnPurpose;
            QTest::mouseClick(Form1->OPEN_BUTTON, Qt::LeftButton, {}, QPoint(5, 5));
        }
        // a later opening tries the libraries again and fails the same way
        EXPECT_EQ(message, "Launch error, please reinstall.") << "attempt " << attempt;
        EXPECT_EQ(Form1->path->text(), file) << "the chosen name stays";
        EXPECT_FALSE(Form1->probe->AVLibLoaded());
        EXPECT_TRUE(Form1->OPEN_BUTTON->isEnabled());
        EXPECT_EQ(Form1->cursor().shape(), Qt::ArrowCursor);
        EXPECT_EQ(Form1->display->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(Form1->TotalFrames, 0);
    }
}

} // namespace
