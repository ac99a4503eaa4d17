#include "bench/convert/DialogAnswerer.h"

#include "app/shell/ConfirmBox.h"
#include "app/convert/ConversionWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>

namespace framory {

void ClickWidget(QWidget* w)
{
    const QPointF local(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

DialogAnswerer::DialogAnswerer()
{
    timer_.setInterval(2);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start();
}

bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    // each showing of the conversion window is set up and run once
    if (watched == RUN_FORM && event->type() == QEvent::Show)
        conversionHandled_ = false;
    return QObject::eventFilter(watched, event);
}

void DialogAnswerer::Tick()
{
    if (RUN_FORM && !watchingForm_) {
        RUN_FORM->installEventFilter(this);
        watchingForm_ = true;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;

    if (modal == sure_Form) {
        Seen << QStringLiteral("%1|%2").arg(sure_mode).arg(sure_message);
        const SureAnswer a = OnSure ? OnSure(sure_mode, sure_message) : SureAnswer::Ok;
        switch (a) {
        case SureAnswer::Ok: ClickWidget(sure_Form->OK_button); break;
        case SureAnswer::YesAll: ClickWidget(sure_Form->YESALL_button); break;
        case SureAnswer::No: ClickWidget(sure_Form->NO_button); break;
        case SureAnswer::Cancel: ClickWidget(sure_Form->cancel_button); break;
        case SureAnswer::Close: ClickWidget(sure_Form->KivButton2); break;
        }
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Seen << QStringLiteral("msg|") + box->text();
        box->done(QMessageBox::Ok);
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        if (OnFileDialog && OnFileDialog(dialog))
            QMetaObject::invokeMethod(dialog, "accept");
        else
            dialog->reject();
        return;
    }
    if (modal == RUN_FORM && !conversionHandled_ && !RUN_FORM->Converting) {
        conversionHandled_ = true;
        if (!OnConversionWindow || !OnConversionWindow(RUN_FORM))
            return;
        // Run is pressed from its own turn of the loop so that this watcher
        // keeps answering the boxes the run shows.
        QTimer::singleShot(0, RUN_FORM, [this] {
            if (BeforeRun)
                BeforeRun();
            ClickWidget(RUN_FORM->KivButton1);
            if (AfterRun)
                AfterRun();
        });
    }
}

} // namespace framory
