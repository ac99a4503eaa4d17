// Binds the main window's player, timeline, range and settings controls to
// their handlers, and installs the application-wide mouse filter that stands
// in for a thread mouse hook: it sees every mouse press, move and release of
// the UI thread before delivery and never consumes one.
#include "app/preview/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Needs to sit on the application rather than on the form, because an event filter on a widget
// does not see the events of that widget's children.
class TPreviewFilter : public QObject {
public:
    // The form is also the QObject parent, so the filter is deleted along with it.
    explicit TPreviewFilter(TForm1* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Qt sends a mouse event to the native window object first and then to the widget
            // under it. Skipping objects that are not widgets keeps MarkerHook from running for
            // both deliveries.
            if (watched->isWidgetType())
                form_->MarkerHook(watched, event);
            break;
        case QEvent::KeyPress:
            // The filter runs before the box handles the key, so the handler is called ahead of
            // any value change the key causes.
            if (watched == form_->pic_width || watched == form_->pic_height)
                form_->pic_widthEditKeyDown();
            break;
        default: break;
        }
        return false;
    }

private:
    TForm1* form_;
};

} // namespace

// Call this once, after the controls exist, since their pointers are used right away. Assigning
// OnClick replaces a handler, but a second round of connects would make the handlers run twice per
// signal.
void TForm1::ConnectVideoHandlers()
{
    PLAY_BUTTON->OnClick = [this] { PLAY_BUTTONClick(); };
    PAUSE_BUTTON->OnClick = [this] { PAUSE_BUTTONClick(); };
    STOP_BUTTON->OnClick = [this] { STOP_BUTTONClick(); };
    PREV_BUTTON->OnClick = [this] { PREV_BUTTONClick(); };
    NEXT_BUTTON->OnClick = [this] { NEXT_BUTTONClick(); };
    RUN_BUTTON->OnClick = [this] { RUN_BUTTONClick(); };
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    PaintBox1->OnMouseDown = [this](QMouseEvent* e) { PaintBox1MouseDown(int(e->position().x())); };
    QObject::connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    QObject::connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // textChanged also fires when the program sets the text, not just when the user types, so the
    // handlers must expect to be triggered by other handlers. The same holds for valueChanged and
    // currentIndexChanged below.
    QObject::connect(SH_EDIT, &QLineEdit::textChanged, this, [this] { SH_EDITChange(); });
    QObject::connect(SM_EDIT, &QLineEdit::textChanged, this, [this] { SM_EDITChange(); });
    QObject::connect(SS_EDIT, &QLineEdit::textChanged, this, [this] { SS_EDITChange(); });
    QObject::connect(EH_EDIT, &QLineEdit::textChanged, this, [this] { EH_EDITChange(); });
    QObject::connect(EM_EDIT, &QLineEdit::textChanged, this, [this] { EM_EDITChange(); });
    QObject::connect(ES_EDIT, &QLineEdit::textChanged, this, [this] { ES_EDITChange(); });

    QObject::connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    QObject::connect(pic_width, &QSpinBox::valueChanged, this, [this] { pic_widthChange(); });
    QObject::connect(pic_height, &QSpinBox::valueChanged, this, [this] { pic_heightChange(); });
    // clicked, unlike toggled, stays silent when the program calls setChecked.
    QObject::connect(CheckBox5, &QCheckBox::clicked, this, [this] { CheckBox5Click(); });
    QObject::connect(IPS, &QDoubleSpinBox::valueChanged, this, [this] { IPSChange(); });
    for (QRadioButton* mode : {RadioButton1, RadioButton2})
        QObject::connect(mode, &QRadioButton::toggled, this, [this](bool on) {
            // Switching modes makes both buttons emit toggled, one with false and one with true;
            // acting on true alone gives one call per switch.
            if (on)
                RadioButton1Click();
        });

    qApp->installEventFilter(new TPreviewFilter(this));
}
