/*
 * Shows the modal question box and hands back the answer. The free functions at the end try
 * AnswerHook first, then the box sure_Form points at; with neither, the answer is Closed. The
 * box's Ask stores the buttons and message, fits the text, centres itself and enters exec. Being
 * shown triggers FormActivate, which resets the answer and places the buttons; a button or key
 * then stores its answer and closes the box, which ends exec.
 */
#include "app/shell/ConfirmBox.h"

#include "app/assets/Art.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>

Tsure_Form* sure_Form = nullptr;
std::function<framory::BoxAnswer(framory::BoxButtons, const QString&)> Tsure_Form::AnswerHook;

namespace {

constexpr int kBoxWidth = 363;
constexpr int kBoxHeight = 197;
constexpr int kButtonTop = 148;
constexpr int kLabelLeft = 56;
constexpr int kLabelRight = kBoxWidth - 18;
// The lowest line of the message stays this far above the buttons.
constexpr int kLabelBottom = kButtonTop - 6;

// The skin made taller: its body row just above the buttons is repeated.
QImage TallerSkin(const QImage& skin, int extra)
{
    if (extra <= 0 || skin.isNull())
        return skin;
    QImage out(skin.width(), skin.height() + extra, skin.format());
    QPainter p(&out);
    // With extra 20, rows 0 to 141 are copied, row 142 fills rows 142 to 161, and the rest of the
    // skin follows from row 162.
    const int split = kLabelBottom;
    p.drawImage(QPoint(0, 0), skin, QRect(0, 0, skin.width(), split));
    for (int y = 0; y < extra; ++y)
        p.drawImage(QPoint(0, split + y), skin, QRect(0, split, skin.width(), 1));
    p.drawImage(QPoint(0, split + extra), skin, QRect(0, split, skin.width(), skin.height() - split));
    return out;
}

} // namespace

namespace {

TKivImage* MakeAnswer(Tsure_Form* box, const char* name)
{
    auto* b = new TKivImage(box);
    b->setObjectName(name);
    b->setGeometry(0, 148, 75, 29);
    b->setCursor(Qt::PointingHandCursor);
    // Hidden, with a left edge of 0, until FormActivate gives the buttons of the current question
    // their places.
    b->hide();
    return b;
}

bool ActsOnButton(const QMouseEvent* e)
{
    // the right button is ignored by press and release
    return e->button() == Qt::LeftButton || e->button() == Qt::MiddleButton;
}

} // namespace

Tsure_Form::Tsure_Form() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    sure_Form = this;
    Image1 = framory::InstallSkin(this, {"sure_Form", "Framory", "sure_skin", {kBoxWidth, kBoxHeight}});
    setModal(true);
    Image1->OnMouseDown = [this](QMouseEvent*) { Image1MouseDown(); };

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setFont(framory::SkinFont(12));
    Label1->setStyleSheet(QStringLiteral("background: transparent; color: #1f2328;"));
    Label1->move(56, 70);

    faces_ = framory::LoadArt("main_button3");
    OK_button = MakeAnswer(this, "OK_button");
    YESALL_button = MakeAnswer(this, "YESALL_button");
    NO_button = MakeAnswer(this, "NO_button");
    cancel_button = MakeAnswer(this, "cancel_button");
    for (TKivImage* b : {OK_button, YESALL_button, NO_button, cancel_button}) {
        b->OnMouseEnter = [this](TKivImage* s) { PaintFace(s, Hover); };
        b->OnMouseLeave = [this](TKivImage* s) { PaintFace(s, Normal); };
        b->OnMouseDown = [this](TKivImage* s, QMouseEvent* e) {
            if (ActsOnButton(e))
                PaintFace(s, Pressed);
        };
        b->OnMouseUp = [this](TKivImage* s, QMouseEvent* e) {
            if (!ActsOnButton(e))
                return;
            // Painted before Answer, which closes the box.
            PaintFace(s, Hover);
            Answer(s);
        };
    }

    KivButton2 = new TKivButton(this);
    KivButton2->setObjectName("KivButton2");
    KivButton2->SetPicture(framory::LoadArt("close_button"));
    KivButton2->SetAni(true);
    KivButton2->setGeometry(306, 1, 45, 19);
    KivButton2->OnClick = [this] { KivButton2Click(); };

    FormCreate();
}

Tsure_Form::~Tsure_Form()
{
    // Cleared only if it still points here; a box created later has taken the pointer over.
    if (sure_Form == this)
        sure_Form = nullptr;
}

void Tsure_Form::FormCreate()
{
    framory::ApplyRoundedShape(this);
    answer_ = framory::BoxAnswer::Closed;
    mode_ = 0;
}

// Gives the top pixel row of a button's faces in the grid. A face is 29 high, so Ok uses rows 58
// to 86 and Cancel starts at 87.
int Tsure_Form::SourceRow(const TKivImage* button) const
{
    if (button == OK_button)
        return 58;
    if (button == cancel_button)
        return 87;
    if (button == YESALL_button)
        return 174;
    return 203; // NO_button
}

// Copies one face from the grid into the button's own picture. The enum's value is the source
// column: Ok pressed is the 75 x 29 area at (150, 58).
void Tsure_Form::PaintFace(TKivImage* button, Face face)
{
    QImage& canvas = button->PictureCanvas();
    QPainter p(&canvas);
    if (!faces_.isNull())
        p.drawImage(QRect(0, 0, 75, 29), faces_, QRect(int(face), SourceRow(button), 75, 29));
    // The painter must let go of the canvas before the button is repainted at once.
    p.end();
    button->repaint();
}

void Tsure_Form::showEvent(QShowEvent* e)
{
    // Reached from within exec, before the user can press anything.
    QDialog::showEvent(e);
    FormActivate();
}

void Tsure_Form::FormActivate()
{
    // Without this, closing the box with no answer would return the answer of the question before.
    answer_ = framory::BoxAnswer::Closed;
    for (TKivImage* b : {OK_button, YESALL_button, NO_button, cancel_button}) {
        PaintFace(b, Normal);
        b->hide();
    }
    // Places at the height for an unstretched box; FitMessage at the end lowers the buttons again
    // if the message needs it.
    auto place = [](TKivImage* b, int left) {
        b->move(left, kButtonTop);
        b->show();
    };
    switch (mode_) {
    case 0:
        place(OK_button, 96);
        place(cancel_button, 192);
        break;
    case 1: place(OK_button, 142); break;
    case 2:
        // Four buttons 75 wide stand edge to edge, from 32 to 332.
        place(OK_button, 32);
        place(YESALL_button, 107);
        place(NO_button, 182);
        place(cancel_button, 257);
        break;
    default: return; // no answer button, message unchanged
    }
    FitMessage();
}

// Lays the box out from message_ alone, starting over on each call, so it can run repeatedly: Ask
// needs the final size for centring, and FormActivate needs the buttons moved after placing them.
void Tsure_Form::FitMessage()
{
    QString text = message_;
    // The label breaks lines at character 10; a 13 followed by a 10 therefore makes two breaks.
    text.replace(QChar(13), QChar(10));
    Label1->setWordWrap(false);
    // Lifts the fixed size a wrapped message left behind, which would otherwise hold adjustSize to
    // the old width and height.
    Label1->setMinimumSize(0, 0);
    Label1->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    Label1->setText(text);
    Label1->adjustSize();
    // 345 - 56 = 289 pixels.
    const int room = kLabelRight - kLabelLeft;
    if (Label1->width() > room) {
        // A long file name or reason wraps; a path breaks after its slashes.
        QString breakable = text;
        // The zero-width space is an invisible place to break, without which a long path counts as
        // one word.
        breakable.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
        Label1->setText(breakable);
        Label1->setWordWrap(true);
        Label1->setFixedWidth(room);
        Label1->setFixedHeight(Label1->heightForWidth(room));
    }
    // The label starts at 70 and may reach 142, so 72 pixels fit. A height of 100 gives 28 extra:
    // the box becomes 225 tall and its buttons move to 176.
    const int extra = std::max(0, Label1->y() + Label1->height() - kLabelBottom);
    setFixedSize(kBoxWidth, kBoxHeight + extra);
    Image1->SetPicture(TallerSkin(framory::LoadArt("sure_skin"), extra));
    // The top is computed from the constant, not the current position, so repeated calls do not
    // push the buttons further down.
    for (TKivImage* b : {OK_button, YESALL_button, NO_button, cancel_button})
        b->move(b->x(), kButtonTop + extra);
    // The height may have changed, so the rounded shape is applied again.
    framory::ApplyRoundedShape(this);
}

void Tsure_Form::Answer(TKivImage* button)
{
    using framory::BoxAnswer;
    answer_ = button == OK_button       ? BoxAnswer::Ok
              : button == YESALL_button ? BoxAnswer::YesAll
              : button == NO_button     ? BoxAnswer::No
                                        : BoxAnswer::Cancel;
    // The result of exec goes unused; answer_ carries the choice, so it must be set before
    // closing.
    close();
}

// Leaves answer_ at the Closed that FormActivate set.
void Tsure_Form::KivButton2Click() { close(); }

void Tsure_Form::keyPressEvent(QKeyEvent* e)
{
    // Enter and Space press Ok, the answer every mode has, as they press the
    // default button of any message box; Escape still closes with no answer
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Repeats from a key held down since before the box opened must not answer it unread.
        if (OK_button->isVisible() && !e->isAutoRepeat()) {
            Answer(OK_button);
            return;
        }
        break;
    default: break;
    }
    QDialog::keyPressEvent(e);
}

void Tsure_Form::Image1MouseDown()
{
    // Image1 drags the box itself (DragsWindow).
}

framory::BoxAnswer Tsure_Form::Ask(QWidget* caller, framory::BoxButtons buttons, const QString& message)
{
    // Set before exec, because FormActivate chooses the buttons by it.
    mode_ = std::int32_t(buttons);
    message_ = message;
    // Fitted before centring, which needs the final height.
    FitMessage();
    if (caller)
        framory::CentreOver(this, caller);
    // a modal showing needs a hidden window
    hide();
    exec();
    return answer_;
}

void Tsure_Form::ApplyLabel1Hint() { Label1->setToolTip(Label1ShowHint ? Label1Hint : QString()); }

namespace framory {

BoxAnswer Ask(QWidget* caller, BoxButtons buttons, const QString& message)
{
    // Asked before sure_Form is looked at, so the hook works with no box created.
    if (Tsure_Form::AnswerHook)
        return Tsure_Form::AnswerHook(buttons, message);
    if (!sure_Form)
        return BoxAnswer::Closed;
    return sure_Form->Ask(caller, buttons, message);
}

BoxAnswer AskAboutFile(QWidget* caller, BoxButtons buttons, const QString& fileName, const QString& rest)
{
    // A name of exactly 40 characters stays whole; one of 41 loses its last character and gains
    // the dots.
    const bool longName = fileName.size() > 40;
    const QString message = (longName ? fileName.left(40) + QStringLiteral("...") : fileName) + rest;
    if (Tsure_Form::AnswerHook)
        return Tsure_Form::AnswerHook(buttons, message);
    if (!sure_Form)
        return BoxAnswer::Closed;
    if (longName) {
        // The tool tip must be in place before Ask, which returns only once the box has closed.
        sure_Form->Label1ShowHint = true;
        sure_Form->Label1Hint = fileName;
        sure_Form->ApplyLabel1Hint();
    }
    const BoxAnswer answer = sure_Form->Ask(caller, buttons, message);
    if (longName) {
        // the hint text stays; only its showing ends
        sure_Form->Label1ShowHint = false;
        sure_Form->ApplyLabel1Hint();
    }
    return answer;
}

} // namespace framory
