#pragma once
// Driving the main window's preview: the program's windows made once per test
// program, a video opened through the real Open button and dialog, and the
// colour of the picture on screen.
#include "app/shell/AboutWindow.h"
#include "app/shell/ConfirmBox.h"
#include "app/shell/SplashWindow.h"
#include "app/preview/EffectsWindow.h"
#include "app/preview/MainWindow.h"
#include "app/video/AVProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QDebug>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace previewtest {

inline const QString kCorpus = QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/");
// 64 x 48, 25 fps, 100 frames, 4.0 s; frame i is flat red = i, green = 255 - i,
// blue = 128 (raw, exact after decoding). Made by IndexClip().
inline const QString kIndexClip = QStringLiteral(FRAMORY_TEST_DATA_DIR "/preview/index_4s.avi");
// 160 x 120, 25 fps, 273 frames (10.92 s).
inline const QString kClip10_9 = kCorpus + QStringLiteral("clip160x120_25fps_10.9s.avi");

// Makes kIndexClip once per build directory: a whole number of seconds, so
// that every frame of it has a place on the timeline.
inline void MakeIndexClip()
{
    if (QFileInfo(kIndexClip).size() > 0)
        return;
    QDir().mkpath(QFileInfo(kIndexClip).path());
    // tests run in parallel: each writes its own part file, the first rename wins
    const QString tmp = kIndexClip + QStringLiteral(".part%1.avi").arg(QCoreApplication::applicationPid());
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"),
             {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
              "color=c=black:size=64x48:rate=25:duration=4", "-vf", "format=gbrp,geq=r=N:g=255-N:b=128,format=bgr24",
              "-c:v", "rawvideo", "-f", "avi", tmp});
    if (ff.waitForFinished(60000) && ff.exitCode() == 0)
        QFile::rename(tmp, kIndexClip);
    QFile::remove(tmp);
}

inline void EnsureForms()
{
    MakeIndexClip();
    if (!Form1) {
        // The main window and the windows it opens itself, in the program's
        // order; the conversion window is the conversion tests' own.
        QApplication::setApplicationName(QStringLiteral("Framory"));
        new TForm1;
        new Tsure_Form;
        new TForm3;
        Form1->ProgramFolder = QStringLiteral(FRAMORY_BIN_DIR "/");
    }
}

// Closing-window tests end the program's windows and make them again; a
// window the main window does not know of itself (the conversion window)
// goes right before the main window.
inline void DeleteForms(QWidget* beforeMainWindow = nullptr)
{
    delete Form3;
    delete sure_Form;
    delete about_form;
    delete logo_flash;
    delete beforeMainWindow;
    delete Form1;
}

// The main window shown with the proportion lock on; afterwards the rate and
// the output mode are back where the next test expects them.
class MainWindowSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureForms();
        Form1->show();
        Form1->CheckBox5->setChecked(true);
        Form1->CheckBox5Click();
    }
    void TearDown() override
    {
        Form1->IPS->setValue(1);
        Form1->RadioButton1->setChecked(true);
    }
};

// Runs fn on the first visible modal window of type T (polled every 10 ms
// for up to 10 s), from inside that window's own event loop.
template <typename T>
void OnModal(std::function<void(T*)> fn)
{
    // Owned by the application, so a timer whose test ended first is still freed.
    auto* timer = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, fn] {
        if (auto* w = dynamic_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            fn(w);
        } else if (elapsed->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Opens the file with the Open button and its dialog; true when the video
// is open afterwards.
inline bool OpenVideo(const QString& file)
{
    OnModal<QFileDialog>([file](QFileDialog* d) {
        // every file shows under the last filter, whatever the one before
        d->selectNameFilter(d->nameFilters().constLast());
        d->setDirectory(QFileInfo(file).path());
        d->selectFile(file);
        // a focused name field would keep the name typed before
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(file);
        static_cast<QDialog*>(d)->accept();
    });
    // a refusal would wait for its box
    OnModal<Tsure_Form>([](Tsure_Form* box) {
        qWarning() << "refused:" << box->Message();
        QTest::mouseClick(box->OK_button, Qt::LeftButton, {}, QPoint(10, 10));
    });
    Form1->OPEN_BUTTONClick();
    if (Form1->path->text() != file)
        qWarning() << "opened" << Form1->path->text() << "instead of" << file;
    return Form1->TotalFrames > 0 && Form1->path->text() == file;
}

// The colour at the centre of the player area as 0xRRGGBB.
// Opens the file in freshly made windows (made by `ensure`) and shows them.
inline void OpenFresh(const QString& file, void (*ensure)() = EnsureForms)
{
    ensure();
    ASSERT_TRUE(Form1->probe->AVLibLoaded() || Form1->probe->LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)));
    ASSERT_TRUE(OpenVideo(file));
    Form1->show();
}

inline QRgb CentreColour() { return Form1->display->Canvas().pixel(239, 159) & 0xFFFFFF; }

// The index of the index clip's frame on screen (its red value).
inline int FrameOnScreen() { return qRed(CentreColour()); }

} // namespace previewtest
