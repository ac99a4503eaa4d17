#pragma once
// Helpers for driving Framory's windows in tests: the program's windows made
// once per test program, and answering modal windows from inside their loops.
#include "app/preview/MainWindow.h"
#include "app/ProgramStart.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>
#include <memory>

namespace shelltest {

inline void EnsureForms()
{
    if (!Form1)
        framory::CreateForms();
}

// The fixture videos, and the box that refuses a file.
inline const QString kCorpus = QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/");
inline const QString kRefused = QStringLiteral("       Can not be recognize the video format!");

// The program's windows, opening videos with the LibAV beside the build's
// own program.
inline void EnsureFormsThatOpenVideos()
{
    EnsureForms();
    Form1->ProgramFolder = QStringLiteral(FRAMORY_BIN_DIR "/");
}

// Runs fn on the first modal window of type T that appears (polled every
// 10 ms), from inside that window's own event loop. Dropping the returned
// handle stops the waiting. A modal window of another type still up after
// 5 s is closed, so that a test meeting the wrong window fails instead of
// hanging; after 10 s the waiting ends.
template <typename T>
[[nodiscard]] std::shared_ptr<bool> OnModal(std::function<void(T*)> fn)
{
    auto alive = std::make_shared<bool>(true);
    std::weak_ptr<bool> watch = alive;
    // Owned by the application, so a timer whose test ended first is still freed.
    auto* timer = new QTimer(qApp);
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, fn, watch] {
        const bool wanted = !watch.expired();
        QWidget* modal = QApplication::activeModalWidget();
        auto* w = dynamic_cast<T*>(modal);
        const bool found = w && w->isVisible();
        if (wanted && !found && modal && elapsed->elapsed() > 5000) {
            ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className() << " "
                          << modal->objectName().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
        if (!wanted || found || elapsed->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            if (wanted && found)
                fn(w);
        }
    });
    timer->start(10);
    return alive;
}

// Types the full name into the dialog's file-name field and accepts it, as a
// user would; the dialog's directory model may still be loading.
inline void ChooseInDialog(QFileDialog* dialog, const QString& file)
{
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(file);
    else
        dialog->selectFile(file);
    static_cast<QDialog*>(dialog)->accept();
}

inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace shelltest
