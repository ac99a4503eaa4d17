/*
 * Joins the main window's controls to the objects that do the work: opener_, player_, timeline_,
 * rangeFields_, range_ and outputSize_ do the jobs, and most handlers here pass one event on to
 * one of them. The constructor makes the skin, then the controls, then binds the handlers, and
 * later steps rely on earlier ones. The areas share state_, which holds the probe, the timeline
 * frame, the chosen effect and the stop and closing flags. Two application-wide event filters add
 * what signals can't give: keys for the whole window, and mouse events for the timeline markers.
 * Closing raises the closing state first, and longer handlers check it before they go on.
 */
#include "app/preview/MainWindow.h"

#include "app/assets/Art.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/HelpWindow.h"
#include "app/shell/Messages.h"
#include "app/shell/ScopedFlag.h"
#include "app/assets/EffectTable.h"
#include "app/preview/EffectsWindow.h"
#include "app/video/AVProbe.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <cmath>

// Set at the start of the constructor and cleared by the destructor, so it is null whenever no
// main window exists.
TForm1* Form1 = nullptr;

// A reference, not a copy: assigning a new function here also replaces framory::OpenWithShell for
// its other callers.
std::function<void(const QUrl&)>& TForm1::OpenWithShell = framory::OpenWithShell;
// Form1 is read when the help is asked for, not when this is initialised, so the window that
// exists at that moment is passed on.
std::function<void(const QString&)> TForm1::ShowHelpFile = [](const QString& file) {
    framory::ShowHelpWindow(file, Form1);
};

namespace {

// Rules pick controls by class, by object name (path, Bevel1) and by dynamic property (timeField,
// timeSep, setButton set to true). Renaming an object or dropping a property makes its rule stop
// matching without any error. The text is read as Latin-1, so other characters can't be used in
// it.
const char* const kStyle = R"(
QLabel { color: #1f2328; background: transparent; }
QLineEdit#path { background: white; border: none; }
QLineEdit[timeField="true"] { background: #2a3038; color: #e9edf2; border: none; selection-background-color: #2f80d1; }
QLabel[timeSep="true"] { color: #9aa5b1; }
QToolButton[setButton="true"] { color: #d8dde3; background: #2b3139; border: 1px solid #4c5561; border-radius: 3px; }
QToolButton[setButton="true"]:hover { background: #2f80d1; border-color: #5aa6ee; color: white; }
QToolButton[setButton="true"]:pressed { background: #1f5fa3; }
QComboBox, QSpinBox, QDoubleSpinBox { background: white; color: #1f2328; border: 1px solid #a8b3bf; border-radius: 3px; padding: 0 3px; }
QComboBox:hover, QSpinBox:hover, QDoubleSpinBox:hover { border-color: #2f80d1; }
QComboBox::drop-down { border: none; width: 16px; }
QComboBox::down-arrow { image: url(:/art/combo_arrow.png); }
QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-origin: border; subcontrol-position: top right; width: 11px; border-left: 1px solid #d5dae0; }
QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-origin: border; subcontrol-position: bottom right; width: 11px; border-left: 1px solid #d5dae0; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url(:/art/spin_up.png); }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: url(:/art/spin_down.png); }
QComboBox QAbstractItemView { background: white; selection-background-color: #2f80d1; selection-color: white; }
QCheckBox { background: #f3f3f3; color: #1f2328; }
QRadioButton { background: #ebebeb; color: #1f2328; }
QFrame#Bevel1 { border: 1px solid #b4bdc8; border-radius: 3px; background: white; }
QToolTip { color: #1f2328; background: #ffffe6; border: 1px solid #a8b3bf; }
)";

// The application-wide mouse filter that stands in for a thread mouse hook:
// it sees every mouse press, move and release of the UI thread before
// delivery and never consumes one.
class TPreviewFilter : public QObject {
public:
    // The parent owns the filter. The timeline and the output size are held by reference and must
    // exist while events can reach the filter; width and height are only compared by address,
    // never called.
    TPreviewFilter(QObject* parent,
                   framory::Timeline& timeline,
                   framory::OutputSize& outputSize,
                   QWidget* width,
                   QWidget* height)
        : QObject(parent), timeline_(timeline), outputSize_(outputSize), width_(width), height_(height)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Qt hands a mouse event to the native window object before the widget under the
            // pointer. Only the widget deliveries count here, otherwise the markers would also
            // react to the window's copy.
            if (watched->isWidgetType())
                timeline_.MarkerHook(watched, event);
            break;
        case QEvent::KeyPress:
            // The filter runs before the spin box handles the key, so SizeTyped comes ahead of any
            // valueChanged that the same key causes.
            if (watched == width_ || watched == height_)
                outputSize_.SizeTyped();
            break;
        default: break;
        }
        return false;
    }

private:
    framory::Timeline& timeline_;
    framory::OutputSize& outputSize_;
    QWidget* width_;
    QWidget* height_;
};

} // namespace

// ------------------------------------------------------------------ TForm1
TForm1::TForm1() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    Form1 = this;
    MAIN_IMAGE = framory::InstallSkin(this, {"Form1", "Framory", "main_skin", {790, 530}, "MAIN_IMAGE"});
    setWindowIcon(framory::LoadAppIcon());
    setStyleSheet(QString::fromLatin1(kStyle));
    // The window is passed twice, as the parent widget and as the MainControls set to fill.
    // FormCreate uses the dialog and the buttons made here, so it has to follow. The handlers are
    // bound last, so values set while the controls are being made don't run them.
    framory::CreateMainControls(this, *this);
    FormCreate();
    ConnectVideoHandlers();
    // a video file dropped anywhere on the window opens; the text fields do
    // not take the file's address as text
    setAcceptDrops(true);
    // The search is recursive and so also finds the line edits inside the spin boxes. A drag over
    // a field that refuses drops goes on to its parent, and so reaches the window's own drop
    // handlers.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
}

TForm1::~TForm1()
{
    // Keys must stop coming here before the members that the key handlers use are destroyed.
    qApp->removeEventFilter(this);
    state_.probe.reset();
    // Another window made later may have taken over Form1, and its pointer must stay.
    if (Form1 == this)
        Form1 = nullptr;
    // The effects window can outlive this one, so its pointer back must not be left dangling.
    if (Form3 && Form3->Host == this)
        Form3->Host = nullptr;
}

// ------------------------------------------------------------------ handlers
void TForm1::FormCreate()
{
    framory::ApplyRoundedShape(this);
    // Key preview: every key of this window passes here before the focused
    // control sees it (the marker drags install their own filter later).
    qApp->installEventFilter(this);

    // Kept with exactly one slash at the end, so file names can be appended directly: "C:/Apps"
    // becomes "C:/Apps/", while a root such as "C:/" stays as it is.
    ProgramFolder = QCoreApplication::applicationDirPath();
    if (!ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder += QLatin1Char('/');

    OpenDialog1->setOption(QFileDialog::ReadOnly, false);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setSizeGripEnabled(true);

    // No video is open yet, so the player's buttons start disabled.
    for (TKivButton* b : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON})
        b->setEnabled(false);

    HomeAddress = framory::HomePageAddress();
    MailAddress = framory::SupportEmailAddress();
}

void TForm1::FormShow()
{
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
    }
}

void TForm1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, for instance when the window is restored.
    // Only a show made by the program places the window, so a restored one stays where the user
    // had put it.
    if (!e->spontaneous())
        FormShow();
}

void TForm1::FormCloseQuery()
{
    // Any playback or seek still running ends at its next check; the probe
    // goes with the last of them (ProbeUse), or now when none runs.
    opener_.StopFrameCount();
    state_.BeginClosing();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    // The closing state has to be raised before the program is told to quit, so that running loops
    // can see it. The close is accepted in every case.
    FormCloseQuery();
    e->accept();
    // closing the main window ends the program, even with the effects
    // window still on screen
    QCoreApplication::quit();
}

void TForm1::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    WMMove();
}

void TForm1::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !Form3)
        return;
    // The effects window is a window of its own: it goes away with the main
    // window and comes back docked beside it.
    if (isMinimized()) {
        if (Form3->isVisible()) {
            // Remembers that the minimising, not the user, hid the effects window. Without the
            // flag, any later state change would bring up an effects window that the user had
            // closed.
            effectsAwayWhileMinimised_ = true;
            Form3->hide();
        }
    } else if (effectsAwayWhileMinimised_) {
        effectsAwayWhileMinimised_ = false;
        Form3->ShowDocked();
    }
}

void TForm1::WMMove()
{
    // A docked effects window follows the main one and overlaps its right edge by 2 pixels: with
    // x() at 100 and a width of 790 it goes to 888. EffectsDocked is down during the move, so code
    // that runs inside it doesn't see the window as docked, and is raised again afterwards. An
    // undocked window stays where it is.
    if (EffectsDocked && Form3) {
        EffectsDocked = false;
        Form3->move(x() + width() - 2, y());
        EffectsDocked = true;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the application, so events of all its objects pass through here, and the
    // test on the native window picks out one delivery per key.
    const QEvent::Type type = event->type();
    // Each key reaches this window's native window once, before the control
    // with the focus (or one of its parents) sees it: the window reacts there
    // and only there, however often the key travels on or whatever runs
    // inside the reaction.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched == static_cast<QObject*>(windowHandle())) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress)
            FormKeyDown(key->key());
        else
            FormKeyUp(key->key());
        // Space is the player's key: it does not also type into, tick or open
        // the control that has the focus.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::FormKeyDown(int key)
{
    if (key == Qt::Key_Space) {
        PlayOrPause();
    } else if (key == Qt::Key_Escape) {
        // The flag follows the key: it is up only while Escape is held, and FormKeyUp lowers it
        // again, so one press doesn't stop work that starts later.
        state_.StopRequested = true;
    }
}

void TForm1::FormKeyUp(int key)
{
    if (key == Qt::Key_Escape)
        state_.StopRequested = false;
}

void TForm1::displayClick() { PlayOrPause(); }

void TForm1::PlayOrPause() { player_.PlayOrPause(); }

void TForm1::MIN_BUTTONClick() { showMinimized(); }

// Goes through closeEvent, so the button ends the program just as any other way of closing the
// window does.
void TForm1::EXIT_BUTTONClick() { close(); }

void TForm1::HELP_BUTTONClick()
{
    // The installer writes the help file as "Framory HELP.CHM"; names are
    // matched without regard to case, as users of the program expect.
    QString file = ProgramFolder + QStringLiteral("Framory Help.CHM");
    const QDir dir(ProgramFolder);
    // Takes the name as it is spelled on the disk, which matters where the file system tells upper
    // from lower case. With no match, the default name set above is passed on.
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(QStringLiteral("Framory Help.CHM"), Qt::CaseInsensitive) == 0) {
            file = dir.filePath(entry);
            break;
        }
    }
    ShowHelpFile(file);
}

void TForm1::HOME_BUTTONClick() { OpenWithShell(QUrl(HomeAddress)); }

// QUrl turns the scheme into lower case, so the address goes out as "mailto:".
void TForm1::EMAIL_BUTTONClick() { OpenWithShell(QUrl(QStringLiteral("MAILTO:") + MailAddress)); }

void TForm1::ABOUT_BUTTONClick()
{
    // exec() is modal and returns only when the dialog has been closed.
    if (about_form)
        about_form->exec();
}

void TForm1::KivButton1Click()
{
    if (!Form3)
        return;
    // Stays disabled while the effects window is open; EffectsClosed enables it again.
    KivButton1->setEnabled(false);
    Form3->Host = this;
    Form3->show();
    Form3->SlideOut();
}

void TForm1::NameEffect(int effect)
{
    // The effect must be a valid index into kEffectNames, as nothing checks it here. The icon is
    // more lenient: value() gives an empty QImage for an index outside the list.
    state_.effect = framory::Effect(effect);
    Label11->setText(QString::fromLatin1(framory::kEffectNames[effect]));
    Label11->adjustSize();
    effects_Image->SetPicture(ImageList1.value(effect), false);
    effects_Image->update();
}

void TForm1::ShowEffectOnFrame()
{
    // The frame on screen takes the new effect at once, from a clean copy of
    // the decoded frame so that no earlier effect stays in it.
    if (!probe || Closing())
        return;
    // Holds the probe for the rest of the method, so a close that begins meanwhile doesn't release
    // it under the drawing code.
    ProbeUse use(*this);
    state_.FrameCopy = probe->FrameBitmap();
    RenderFrameCopy();
}

void TForm1::EffectsClosed() { KivButton1->setEnabled(true); }

// ------------------------------------------------------------------ binding
void TForm1::ConnectVideoHandlers()
{
    // OnClick holds a single function, so a second assignment replaces the first. The connect
    // calls below add to existing connections instead and, having this as context, end with the
    // window.
    OPEN_BUTTON->OnClick = [this] { OPEN_BUTTONClick(); };
    display->OnClick = [this] { displayClick(); };
    PLAY_BUTTON->OnClick = [this] { PLAY_BUTTONClick(); };
    PAUSE_BUTTON->OnClick = [this] { PAUSE_BUTTONClick(); };
    STOP_BUTTON->OnClick = [this] { STOP_BUTTONClick(); };
    PREV_BUTTON->OnClick = [this] { PREV_BUTTONClick(); };
    NEXT_BUTTON->OnClick = [this] { NEXT_BUTTONClick(); };
    CAP_BUTTON->OnClick = [this] { CAP_BUTTONClick(); };
    RUN_BUTTON->OnClick = [this] { RUN_BUTTONClick(); };
    QObject::connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    PaintBox1->OnPaint = [this](QPainter& p) { PaintBox1Paint(p); };
    PaintBox1->OnMouseDown = [this](QMouseEvent* e) { PaintBox1MouseDown(int(e->position().x())); };
    QObject::connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    QObject::connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    // textChanged also fires when the program sets the text, unlike textEdited. Code that fills
    // the fields therefore raises state_.FieldsUpdating first, as RUN_BUTTONClick does.
    QObject::connect(SH_EDIT, &QLineEdit::textChanged, this, [this] { SH_EDITChange(); });
    QObject::connect(SM_EDIT, &QLineEdit::textChanged, this, [this] { SM_EDITChange(); });
    QObject::connect(SS_EDIT, &QLineEdit::textChanged, this, [this] { SS_EDITChange(); });
    QObject::connect(EH_EDIT, &QLineEdit::textChanged, this, [this] { EH_EDITChange(); });
    QObject::connect(EM_EDIT, &QLineEdit::textChanged, this, [this] { EM_EDITChange(); });
    QObject::connect(ES_EDIT, &QLineEdit::textChanged, this, [this] { ES_EDITChange(); });

    QObject::connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2Change(); });
    QObject::connect(pic_width, &QSpinBox::valueChanged, this, [this] { pic_widthChange(); });
    QObject::connect(pic_height, &QSpinBox::valueChanged, this, [this] { pic_heightChange(); });
    // clicked, unlike toggled, is not sent when the program itself changes the tick.
    QObject::connect(CheckBox5, &QCheckBox::clicked, this, [this] { CheckBox5Click(); });
    QObject::connect(IPS, &QDoubleSpinBox::valueChanged, this, [this] { IPSChange(); });
    // Changing the mode toggles both buttons, one off and one on. Reacting only to the one that
    // goes on gives a single call for each change.
    for (QRadioButton* mode : {RadioButton1, RadioButton2})
        QObject::connect(mode, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioButton1Click();
        });

    KivButton1->OnClick = [this] { KivButton1Click(); };
    HELP_BUTTON->OnClick = [this] { HELP_BUTTONClick(); };
    ABOUT_BUTTON->OnClick = [this] { ABOUT_BUTTONClick(); };
    HOME_BUTTON->OnClick = [this] { HOME_BUTTONClick(); };
    EMAIL_BUTTON->OnClick = [this] { EMAIL_BUTTONClick(); };
    MIN_BUTTON->OnClick = [this] { MIN_BUTTONClick(); };
    EXIT_BUTTON->OnClick = [this] { EXIT_BUTTONClick(); };

    // Qt asks the filter installed last first, so this one sees an event before the window's own
    // eventFilter. Being a child of the window, it is deleted with it.
    qApp->installEventFilter(new TPreviewFilter(this, timeline_, outputSize_, pic_width, pic_height));
}

// ------------------------------------------------------------------ the areas' handlers
void TForm1::OPEN_BUTTONClick() { opener_.OpenClicked(); }
// The way in for a file that is already known, such as a dropped one, without the Open dialog.
void TForm1::OpenVideoFile(const QString& fileName) { opener_.OpenFile(fileName); }

void TForm1::PLAY_BUTTONClick() { player_.Play(); }
void TForm1::PAUSE_BUTTONClick() { player_.Pause(); }
void TForm1::STOP_BUTTONClick() { player_.Stop(); }
void TForm1::PREV_BUTTONClick() { player_.Previous(); }
void TForm1::NEXT_BUTTONClick() { player_.Next(); }
void TForm1::Timer1Timer() { player_.ShowClock(); }

void TForm1::PaintBox1Paint(QPainter& canvas) { timeline_.Paint(canvas); }
void TForm1::PaintBox1MouseDown(int x) { timeline_.Click(x); }
void TForm1::SpeedButton1Click() { timeline_.SetStart(); }
void TForm1::SpeedButton2Click() { timeline_.SetEnd(); }

// The second argument tells which end of the range the field belongs to: false for the start, true
// for the end.
void TForm1::SH_EDITChange() { rangeFields_.FieldChanged(SH_EDIT, false); }
void TForm1::SM_EDITChange() { rangeFields_.FieldChanged(SM_EDIT, false); }
void TForm1::SS_EDITChange() { rangeFields_.FieldChanged(SS_EDIT, false); }
void TForm1::EH_EDITChange() { rangeFields_.FieldChanged(EH_EDIT, true); }
void TForm1::EM_EDITChange() { rangeFields_.FieldChanged(EM_EDIT, true); }
void TForm1::ES_EDITChange() { rangeFields_.FieldChanged(ES_EDIT, true); }

void TForm1::CheckBox5Click() { outputSize_.ProportionClick(); }
void TForm1::ComboBox2Change() { outputSize_.PresetChosen(); }
void TForm1::pic_widthChange() { outputSize_.WidthChanged(); }
void TForm1::pic_heightChange() { outputSize_.HeightChanged(); }
void TForm1::pic_widthEditKeyDown() { outputSize_.SizeTyped(); }
void TForm1::IPSChange() { range_.UpdateImageCount(); }

void TForm1::CAP_BUTTONClick() { framory::CaptureFrame(*this, *this, state_, save_image); }

// Serves both radio buttons and RUN_BUTTONClick. The argument is true for one animated GIF and
// false for numbered pictures.
void TForm1::RadioButton1Click()
{
    // the conversion window owns its list; it refills it for the mode
    if (OutputModeChosen)
        OutputModeChosen(RadioButton2->isChecked());
}

void TForm1::RUN_BUTTONClick()
{
    // Without a file, or with zero images per second, there is nothing to convert.
    if (path->text().isEmpty() || IPS->value() == 0 || Closing())
        return;
    {
        // The inner block ends this hold on the probe before the conversion window is opened
        // below.
        ProbeUse use(*this);
        setCursor(Qt::WaitCursor);
        player_.SeekToTime(state_.StartTime);
        state_.TimelineFrame = state_.FrameOfTime(state_.StartTime);
        // repaint() draws at once, where update() would wait for the event loop, so the strip
        // already shows the start position when the conversion begins.
        PaintBox1->repaint();
        {
            // Marks the coming text changes as the program's own, since each one runs the field's
            // change handler. The flag is released at the end of this small block.
            const framory::ScopedFlag updating(state_.FieldsUpdating);
            range_.ShowTimeInFields(state_.StartTime, SH_EDIT, SM_EDIT, SS_EDIT);
        }
        setCursor(Qt::ArrowCursor);
    }
    // Checked again because the window may have been closed while the seek was running.
    if (Closing() || !ShowConversion)
        return;
    // Sends the current mode even if no radio button was touched, so the conversion's list fits
    // the mode before its window appears.
    RadioButton1Click();
    ShowConversion();
}

// ------------------------------------------------------------------ dropping files
void TForm1::dragEnterEvent(QDragEnterEvent* e)
{
    if (opener_.TakesDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* e)
{
    // Asked again on each move, so the answer follows the same rule as on entering.
    if (opener_.TakesDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TForm1::dropEvent(QDropEvent* e)
{
    if (!opener_.TakesDrop(e->mimeData())) {
        e->ignore();
        return;
    }
    // The mime data belongs to the drag and can't be counted on after this event, so the name is
    // taken out now and the delayed call carries its own copy.
    const QString file = DroppedFile(e->mimeData());
    e->acceptProposedAction();
    // the drag source waits for the drop to finish: open once it has
    QTimer::singleShot(0, this, [this, file] { OpenVideoFile(file); });
}
