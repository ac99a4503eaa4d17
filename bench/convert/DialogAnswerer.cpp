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
    // The program's question box asks this answerer in place of the user.
    Tsure_Form::AnswerHook = [this](BoxButtons buttons, const QString& message) {
        Seen << QStringLiteral("%1|%2").arg(int(buttons)).arg(message);
        switch (OnSure ? OnSure(int(buttons), message) : SureAnswer::Ok) {
        case SureAnswer::Ok: return BoxAnswer::Ok;
        case SureAnswer::YesAll: return BoxAnswer::YesAll;
        case SureAnswer::No: return BoxAnswer::No;
        case SureAnswer::Cancel: return BoxAnswer::Cancel;
        case SureAnswer::Close: break;
        }
        return BoxAnswer::Closed;
    };
    // The other modal windows are answered when they appear: from the turn of
    // the event loop after their showing, which is their own modal loop.
    qApp->installEventFilter(this);
}

DialogAnswerer::~DialogAnswerer() { Tsure_Form::AnswerHook = nullptr; }

bool DialogAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        // each showing of the conversion window is set up and run once
        if (watched == RUN_FORM)
            conversionHandled_ = false;
        QTimer::singleShot(0, this, [this] { Tick(); });
    }
    return QObject::eventFilter(watched, event);
}

void DialogAnswerer::Tick()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;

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
