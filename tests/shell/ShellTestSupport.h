#pragma once
// Helpers for driving Framory's windows in tests: the program's windows made
// once per test program, and answering modal windows from inside their loops.
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramStart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace shelltest {

inline void EnsureForms()
{
    if (!Form1)
        framory::CreateForms();
}

// Runs fn on the first modal window of type T that appears (polled every
// 10 ms for up to 10 s), from inside that window's own event loop. Dropping
// the returned handle stops the waiting.
template <typename T>
[[nodiscard]] std::shared_ptr<bool> OnModal(std::function<void(T*)> fn)
{
    auto alive = std::make_shared<bool>(true);
    std::weak_ptr<bool> watch = alive;
    auto* timer = new QTimer;
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, fn, watch] {
        const bool wanted = !watch.expired();
        auto* w = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (!wanted || (w && w->isVisible()) || elapsed->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            if (wanted && w && w->isVisible())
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
