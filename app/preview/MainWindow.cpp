#include "app/preview/MainWindow.h"

#include "app/assets/Art.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/DesktopOpen.h"
#include "app/shell/HelpWindow.h"
#include "app/shell/Messages.h"
#include "app/shell/RoundEven.h"
#include "app/assets/EffectTable.h"
#include "app/preview/EffectsWindow.h"
#include "app/preview/SizePresets.h"
#include "app/preview/TimelineGeometry.h"
#include "app/video/AVProbe.h"
#include "app/video/PictureCount.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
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

TForm1* Form1 = nullptr;

std::function<void(const QUrl&)>& TForm1::OpenWithShell = framory::OpenWithShell;
std::function<void(const QString&)> TForm1::ShowHelpFile = [](const QString& file) {
    framory::ShowHelpWindow(file, Form1);
};

namespace {

// Conversions from floating point round to the nearest integer, halves to even.
using framory::RoundEven;

const char* const kOpenFilters[] = {
    "AVI *.avi (*.avi)",
    "MPEG *.mpg;*.mpeg;*.m1v;*.mp2 (*.mpg *.mpeg *.m1v *.mp2)",
    "Windows Media *.wmv;*.wm;*.asf (*.wmv *.wm *.asf)",
    "DVD *.vob (*.vob)",
    "MicroSoft TV *.dvr-ms (*.dvr-ms)",
    "RealMedia *.rm;*.rmvb (*.rm *.rmvb)",
    "All Media (*.avi *.mpg *.mpeg *.m1v *.mp2 *.wmv *.wm *.asf *.vob *.dvr-ms *.rm *.rmvb *.mp4 *.3gp *.mov "
    "*.webm *.mkv *.ts *.m2ts *.mts *.m4v *.flv *.ogv *.3g2)",
    "Other Media *.* (*)",
};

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

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(framory::SkinFont(11, bold));
    l->move(x, y);
    l->adjustSize();
    return l;
}

TKivButton* MakeButton(QWidget* parent,
                       const char* name,
                       const char* art,
                       int x,
                       int y,
                       int w,
                       int h,
                       bool ani,
                       const QString& hint = {})
{
    auto* b = new TKivButton(parent);
    b->setObjectName(name);
    b->SetPicture(framory::LoadArt(art));
    b->SetAni(ani);
    b->setGeometry(x, y, w, h);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// A picture control showing the artwork `art` at the picture's own size.
TSkinImage* MakePicture(QWidget* parent, const char* name, const char* art)
{
    auto* p = new TSkinImage(parent);
    p->setObjectName(name);
    p->SetPicture(framory::LoadArt(art));
    return p;
}

// A Set Start / Set End button of the range row.
QToolButton* MakeSetButton(QWidget* parent, const char* name, const QString& caption, const QString& hint, int x)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setProperty("setButton", true);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFont(framory::SkinFont(11));
    b->setCursor(Qt::DragMoveCursor);
    b->setGeometry(x, 444, 30, 16);
    return b;
}

QLineEdit* MakeTimeField(QWidget* parent, const char* name, int x, int y)
{
    auto* e = new QLineEdit(QStringLiteral("00"), parent);
    e->setObjectName(name);
    e->setProperty("timeField", true);
    e->setFont(framory::SkinFont(11, false, QStringLiteral("Arial")));
    e->setMaxLength(2);
    e->setFrame(false);
    e->setAlignment(Qt::AlignCenter);
    e->setGeometry(x, y, 18, 17);
    // the fields show no context menu
    e->setContextMenuPolicy(Qt::NoContextMenu);
    return e;
}

QLabel* MakeTimeSeparator(QWidget* parent, int fieldX, int y)
{
    auto* l = new QLabel(QStringLiteral(":"), parent);
    l->setProperty("timeSep", true);
    l->setFont(framory::SkinFont(11, true, QStringLiteral("Arial")));
    l->setGeometry(fieldX - 6, y, 5, 17);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// ------------------------------------------------------------------ TDisplay
TDisplay::TDisplay(QWidget* parent) : QWidget(parent)
{
    canvas_ = QImage(478, 318, QImage::Format_RGB32);
    canvas_.fill(Qt::black);
}

void TDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), canvas_);
}

void TDisplay::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        OnClick();
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (OnPaint)
        OnPaint(p);
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(e);
}

// ------------------------------------------------------------------ TForm1
TForm1::TForm1() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    Form1 = this;
    MAIN_IMAGE = framory::InstallSkin(this, {"Form1", "Framory", "main_skin", {790, 530}, "MAIN_IMAGE"});
    setWindowIcon(framory::LoadAppIcon());
    setStyleSheet(QString::fromLatin1(kStyle));
    CreateControls();
    FormCreate();
    ConnectVideoHandlers();
    // a video file dropped anywhere on the window opens; the text fields do
    // not take the file's address as text
    setAcceptDrops(true);
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
    ReleaseOwnedObjects();
    if (Form1 == this)
        Form1 = nullptr;
    if (Form3 && Form3->Host == this)
        Form3->Host = nullptr;
}

void TForm1::CreateControls()
{
    // Made in stacking order, bottom first, over the skin (MAIN_IMAGE): the
    // hidden source pictures and the Open dialog last.
    MAIN_IMAGE->OnMouseDown = [this](QMouseEvent*) { MAIN_IMAGEMouseDown(); };
    CreateVideoFileControls();
    CreatePlayerControls();
    CreateTimelineControls();
    CreateRangeControls();
    CreateInformationPanel();
    CreateResizeControls();
    CreateRateAndModeControls();
    CreateEffectControls();
    CreateWindowButtons();
    CreateHiddenSources();
    CreateOpenDialog();
    Timer1.setInterval(200);
}

void TForm1::CreateVideoFileControls()
{
    OPEN_BUTTON = MakeButton(this, "OPEN_BUTTON", "open_button", 380, 49, 67, 31, true);
    OPEN_BUTTON->OnClick = [this] { OPEN_BUTTONClick(); };

    path = new QLineEdit(this);
    path->setObjectName("path");
    path->setGeometry(99, 54, 265, 21);
    path->setReadOnly(true);
    path->setFrame(false);
    path->setText(QStringLiteral("Please click 'Open' button to load your video."));
    QPalette silver = path->palette();
    silver.setColor(QPalette::Text, QColor(0xc0, 0xc0, 0xc0));
    path->setPalette(silver);
    // The name is only shown here: the keyboard stays with the window (Space
    // plays, Tab moves between the settings).
    path->setFocusPolicy(Qt::NoFocus);
}

void TForm1::CreatePlayerControls()
{
    Panel3 = new QFrame(this);
    Panel3->setObjectName("Panel3");
    Panel3->setGeometry(21, 87, 478, 318);
    Panel3->setFrameShape(QFrame::NoFrame);
    Panel3->setAutoFillBackground(true);
    QPalette black = Panel3->palette();
    black.setColor(QPalette::Window, Qt::black);
    Panel3->setPalette(black);
    display = new TDisplay(Panel3);
    display->setObjectName("display");
    display->setGeometry(0, 0, 478, 318);
    display->setCursor(Qt::PointingHandCursor);
    display->OnClick = [this] { displayClick(); };

    // the player's handlers are bound with the other video handlers
    // (ConnectVideoHandlers); the capture's here
    PLAY_BUTTON = MakeButton(this, "PLAY_BUTTON", "play_button", 26, 419, 34, 31, true, "Play");
    PAUSE_BUTTON = MakeButton(this, "PAUSE_BUTTON", "pause_button", 66, 419, 34, 31, true, "Pause");
    STOP_BUTTON = MakeButton(this, "STOP_BUTTON", "stop_button", 106, 419, 34, 31, true, "Stop");
    PREV_BUTTON = MakeButton(this, "PREV_BUTTON", "prev_button", 146, 419, 34, 31, true, "Previous frame");
    NEXT_BUTTON = MakeButton(this, "NEXT_BUTTON", "next_button", 186, 419, 34, 31, true, "Next frame");
    CAP_BUTTON = MakeButton(this, "CAP_BUTTON", "cap_button", 226, 419, 34, 31, true, "Capture");
    CAP_BUTTON->OnClick = [this] { CAP_BUTTONClick(); };
}

void TForm1::CreateTimelineControls()
{
    using namespace framory::timeline;
    PaintBox1 = new TPaintBox(this);
    PaintBox1->setObjectName("PaintBox1");
    PaintBox1->setGeometry(kStripLeft, kStripTop, kStripWidth, kStripHeight);
    PaintBox1->OnPaint = [this](QPainter& p) { PaintBox1Paint(p); };

    Image1 = MakePicture(this, "Image1", "timeline_back");
    Image1->setGeometry(520, 272, kStripWidth, kStripHeight);
    Image1->hide();
    Image2 = MakePicture(this, "Image2", "timeline_fill");
    Image2->move(600, 272);
    Image2->hide();

    // placed between the markers (PlaceWorkBar) once a video is open
    work_image = new TSkinImage(this);
    work_image->setObjectName("work_image");
    work_image->SetPicture(framory::LoadArt("work_bar"), false);
    work_image->Stretch = true;
    work_image->setGeometry(kStripLeft + kMarkerWidth, kWorkBarTop, 195, kWorkBarHeight);
    work_image->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(kStripLeft, kMarkerTop, kMarkerWidth, kMarkerHeight);
    Image3 = MakePicture(Panel1, "Image3", "start_marker");
    Image3->setToolTip(QStringLiteral("Start"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(kEndMarkerRight, kMarkerTop, kMarkerWidth, kMarkerHeight);
    Image4 = MakePicture(Panel2, "Image4", "end_marker");
    Image4->setToolTip(QStringLiteral("End"));
}

void TForm1::CreateRangeControls()
{
    SpeedButton1 = MakeSetButton(this, "SpeedButton1", "Start", "Set Start", 274);
    SH_EDIT = MakeTimeField(this, "SH_EDIT", 305, 444);
    SM_EDIT = MakeTimeField(this, "SM_EDIT", 330, 444);
    SS_EDIT = MakeTimeField(this, "SS_EDIT", 355, 444);
    MakeTimeSeparator(this, 330, 444);
    MakeTimeSeparator(this, 355, 444);
    SpeedButton2 = MakeSetButton(this, "SpeedButton2", "End", "Set End", 392);
    EH_EDIT = MakeTimeField(this, "EH_EDIT", 423, 444);
    EM_EDIT = MakeTimeField(this, "EM_EDIT", 448, 444);
    ES_EDIT = MakeTimeField(this, "ES_EDIT", 473, 444);
    MakeTimeSeparator(this, 448, 444);
    MakeTimeSeparator(this, 473, 444);
}

void TForm1::CreateInformationPanel()
{
    Label1 = MakeLabel(this, "Label1", "Duration:", 515, 78);
    duration_info = MakeLabel(this, "duration_info", " ", 563, 78);
    Label2 = MakeLabel(this, "Label2", "Total frames:", 635, 78);
    frame_info = MakeLabel(this, "frame_info", " ", 697, 78);
    Label4 = MakeLabel(this, "Label4", "Size:", 535, 94);
    size_info = MakeLabel(this, "size_info", " ", 563, 94);
    Label5 = MakeLabel(this, "Label5", "Frame Rate:", 637, 94);
    fps_info = MakeLabel(this, "fps_info", " ", 697, 94);
    Label3 = MakeLabel(this, "Label3", "Aspect:", 522, 110);
    aspect_info = MakeLabel(this, "aspect_info", " ", 563, 110);
    Label10 = MakeLabel(this, "Label10", "Work Area:", 641, 110);
    work_info = MakeLabel(this, "work_info", " ", 697, 110);
}

void TForm1::CreateResizeControls()
{
    Label44 = MakeLabel(this, "Label44", "Output Size:", 518, 161, true);
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName("ComboBox2");
    for (const framory::SizePreset& preset : framory::kSizePresets)
        ComboBox2->addItem(framory::SizePresetLabel(preset));
    ComboBox2->setCurrentIndex(framory::kOriginalSizePreset);
    ComboBox2->setGeometry(592, 159, 172, 20);

    Label14 = MakeLabel(this, "Label14", "Width:", 592, 194);
    pic_width = new QSpinBox(this);
    pic_width->setObjectName("pic_width");
    pic_width->setRange(0, 10000);
    pic_width->setValue(0);
    pic_width->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    pic_width->setGeometry(625, 191, 46, 20);
    Label15 = MakeLabel(this, "Label15", "Height:", 680, 194);
    pic_height = new QSpinBox(this);
    pic_height->setObjectName("pic_height");
    pic_height->setRange(0, 10000);
    pic_height->setValue(0);
    pic_height->setGeometry(717, 191, 46, 20);

    CheckBox5 = new QCheckBox(QStringLiteral("Constrain Proportion"), this);
    CheckBox5->setObjectName("CheckBox5");
    CheckBox5->setChecked(true);
    CheckBox5->setGeometry(593, 224, 173, 18);

    Label18 = MakeLabel(this, "Label18", "Interpolation Option for resize:", 515, 252);
    // the substitute font runs a little wider than the original; keep the
    // caption clear of the filter list beside it
    Label18->setFont(framory::SkinFont(10));
    Label18->adjustSize();
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({"Smooth", "Sharpen", "Sawtooth"});
    ComboBox1->setCurrentIndex(1);
    ComboBox1->setGeometry(658, 249, 105, 20);
}

void TForm1::CreateRateAndModeControls()
{
    IPS = new QDoubleSpinBox(this);
    IPS->setObjectName("IPS");
    IPS->setRange(0, 10000);
    IPS->setSingleStep(0.5);
    IPS->setDecimals(2);
    IPS->setValue(1);
    IPS->setGeometry(521, 308, 46, 20);
    IPS->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    Label6 = MakeLabel(this, "Label6", "Images Per Second.", 571, 311);
    total_info = MakeLabel(this, "total_info", " ", 670, 311);

    RadioButton1 = new QRadioButton(QStringLiteral("Serial Pictures"), this);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setChecked(true);
    RadioButton1->setGeometry(529, 362, 120, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("Animated GIF"), this);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton2->setGeometry(529, 384, 112, 17);
}

void TForm1::CreateEffectControls()
{
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setGeometry(511, 422, 146, 26);
    for (int i = 0; i < framory::kEffectCount; ++i)
        ImageList1.push_back(framory::LoadArt(QStringLiteral("fx_icon_%1").arg(i)));
    effects_Image = new TSkinImage(this);
    effects_Image->setObjectName("effects_Image");
    effects_Image->Stretch = true;
    effects_Image->SetPicture(ImageList1.value(0), false);
    effects_Image->setGeometry(526, 426, 20, 20);
    Label11 = MakeLabel(this, "Label11", framory::kEffectNames[0], 567, 429);

    KivButton1 = MakeButton(this, "KivButton1", "effects_button", 680, 422, 66, 25, true);
    KivButton1->OnClick = [this] { KivButton1Click(); };
}

void TForm1::CreateWindowButtons()
{
    RUN_BUTTON = MakeButton(this, "RUN_BUTTON", "run_button", 649, 474, 93, 44, true);

    HELP_BUTTON = MakeButton(this, "HELP_BUTTON", "help_button", 7, 496, 67, 21, false);
    ABOUT_BUTTON = MakeButton(this, "ABOUT_BUTTON", "about_button", 79, 496, 67, 21, false);
    HOME_BUTTON = MakeButton(this, "HOME_BUTTON", "home_button", 151, 496, 67, 21, false);
    EMAIL_BUTTON = MakeButton(this, "EMAIL_BUTTON", "email_button", 223, 496, 67, 21, false);
    HELP_BUTTON->OnClick = [this] { HELP_BUTTONClick(); };
    ABOUT_BUTTON->OnClick = [this] { ABOUT_BUTTONClick(); };
    HOME_BUTTON->OnClick = [this] { HOME_BUTTONClick(); };
    EMAIL_BUTTON->OnClick = [this] { EMAIL_BUTTONClick(); };
    MIN_BUTTON = MakeButton(this, "MIN_BUTTON", "min_button", 704, 2, 27, 21, true);
    EXIT_BUTTON = MakeButton(this, "EXIT_BUTTON", "exit_button", 731, 2, 45, 21, true);
    MIN_BUTTON->OnClick = [this] { MIN_BUTTONClick(); };
    EXIT_BUTTON->OnClick = [this] { EXIT_BUTTONClick(); };
}

void TForm1::CreateHiddenSources()
{
    main_button3 = MakePicture(this, "main_button3", "main_button3");
    main_button3->move(720, 41);
    main_button3->hide();
    Image5 = new TSkinImage(this);
    Image5->setObjectName("Image5");
    Image5->setGeometry(600, 296, 41, 25);
    Image5->hide();
}

void TForm1::CreateOpenDialog()
{
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    QStringList filters;
    for (const char* f : kOpenFilters)
        filters << QString::fromLatin1(f);
    OpenDialog1->setNameFilters(filters);
    OpenDialog1->selectNameFilter(filters.at(6));
}

// ------------------------------------------------------------------ routines
QString TForm1::TimeText(std::int64_t t, const QString& pattern)
{
    constexpr std::int64_t kDay = 86400000;
    // whole milliseconds, halves to even; hours are those of the day
    std::int64_t ms = RoundEven(double(t) / 1000.0);
    ms = ((ms % kDay) + kDay) % kDay;
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    for (int i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"hh")) {
            out += two(ms / 3600000);
            i += 2;
        } else if (rest.startsWith(u"mm")) {
            out += two(ms / 60000 % 60);
            i += 2;
        } else if (rest.startsWith(u"ss")) {
            out += two(ms / 1000 % 60);
            i += 2;
        } else if (rest.startsWith(u"zzz")) {
            out += QStringLiteral("%1").arg(ms % 1000, 3, 10, QLatin1Char('0'));
            i += 3;
        } else {
            out += pattern.at(i);
            ++i;
        }
    }
    return out;
}

QString TForm1::FormatRatio(double value)
{
    QString s = QString::number(value, 'f', 2);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

void TForm1::ShowTimeInFields(std::int64_t t, QLineEdit* hours, QLineEdit* minutes, QLineEdit* seconds)
{
    const QString text = TimeText(t, QStringLiteral("hh:mm:ss"));
    hours->setText(text.mid(0, 2));
    minutes->setText(text.mid(3, 2));
    seconds->setText(text.mid(6, 2));
}

void TForm1::UpdateImageCount()
{
    RangeSeconds = framory::RangeSecondsOf(StartTime, EndTime);
    ImageCount = framory::PictureCountOf(RangeSeconds, IPS->value());
    total_info->setText(QStringLiteral("Total:%1 Frames.").arg(ImageCount));
    total_info->adjustSize();
}

void TForm1::ShowWorkArea()
{
    work_info->setText(TimeText(EndTime - StartTime, QStringLiteral("hh:mm:ss:zzz")));
    work_info->adjustSize();
}

std::int32_t TForm1::MarkerLeft(std::int64_t frame) const
{
    using namespace framory::timeline;
    if (TotalFrames == 0)
        return kStripLeft;
    const double step = double(kSpan) / double(TotalFrames);
    return std::int32_t(RoundEven(double(frame) * step)) + kStripLeft;
}

void TForm1::PlaceWorkBar()
{
    work_image->setGeometry(Panel1->x() + framory::timeline::kMarkerWidth, work_image->y(), Panel2->x() - Panel1->x(),
                            work_image->height());
}

std::int64_t TForm1::FrameOfTime(std::int64_t t) const { return RoundEven(double(t) / 1000000.0 * double(FrameRate)); }

std::int64_t TForm1::TimeOfFrame(std::int64_t f) const
{
    if (FrameRate == 0)
        return 0;
    return RoundEven(double(f) / double(FrameRate) * 1000000.0);
}

// ------------------------------------------------------------------ handlers
void TForm1::FormCreate()
{
    framory::ApplyRoundedShape(this);
    // Key preview: every key of this window passes here before the focused
    // control sees it (the marker drags install their own filter later).
    qApp->installEventFilter(this);

    ProgramFolder = QCoreApplication::applicationDirPath();
    if (!ProgramFolder.endsWith(QLatin1Char('/')))
        ProgramFolder += QLatin1Char('/');

    FrameRate = 0;
    TotalFrames = 0;
    ProportionLocked = true;
    SizeRatio = 0.0;
    FieldsUpdating = false;
    TimelineBitmap = QImage();

    OpenDialog1->setOption(QFileDialog::ReadOnly, false);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog1->setSizeGripEnabled(true);

    for (TKivButton* b : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON})
        b->setEnabled(false);

    probe = std::make_unique<framory::TAVProbe>();
    FrameCopy = framory::Bitmap();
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
    if (!e->spontaneous())
        FormShow();
}

void TForm1::ReleaseOwnedObjects()
{
    probe.reset();
    FrameCopy = framory::Bitmap();
    TimelineBitmap = QImage();
}

void TForm1::FormCloseQuery()
{
    // Any playback or seek still running ends at its next check; the probe
    // goes with the last of them (ProbeUse), or now when none runs.
    Paused = true;
    StopRequested = true;
    closing_ = true;
    StopFrameCount();
    if (probeUsers_ == 0)
        ReleaseOwnedObjects();
}

TForm1::ProbeUse::ProbeUse(TForm1& form) : form_(form) { ++form_.probeUsers_; }

TForm1::ProbeUse::~ProbeUse()
{
    if (--form_.probeUsers_ == 0 && form_.closing_)
        form_.ReleaseOwnedObjects();
}

void TForm1::closeEvent(QCloseEvent* e)
{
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
    if (EffectsDocked && Form3) {
        EffectsDocked = false;
        Form3->move(x() + width() - 2, y());
        EffectsDocked = true;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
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
        StopRequested = true;
    }
}

void TForm1::FormKeyUp(int key)
{
    if (key == Qt::Key_Escape)
        StopRequested = false;
}

void TForm1::displayClick() { PlayOrPause(); }

void TForm1::PlayOrPause()
{
    if (Paused)
        PLAY_BUTTONClick();
    else
        PAUSE_BUTTONClick();
}

void TForm1::MAIN_IMAGEMouseDown()
{
    // the drag itself is MAIN_IMAGE's (DragsWindow)
}

void TForm1::MIN_BUTTONClick() { showMinimized(); }

void TForm1::EXIT_BUTTONClick() { close(); }

void TForm1::HELP_BUTTONClick()
{
    // The installer writes the help file as "Framory HELP.CHM"; names are
    // matched without regard to case, as users of the program expect.
    QString file = ProgramFolder + QStringLiteral("Framory Help.CHM");
    const QDir dir(ProgramFolder);
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(QStringLiteral("Framory Help.CHM"), Qt::CaseInsensitive) == 0) {
            file = dir.filePath(entry);
            break;
        }
    }
    ShowHelpFile(file);
}

void TForm1::HOME_BUTTONClick() { OpenWithShell(QUrl(HomeAddress)); }

void TForm1::EMAIL_BUTTONClick() { OpenWithShell(QUrl(QStringLiteral("MAILTO:") + MailAddress)); }

void TForm1::ABOUT_BUTTONClick()
{
    if (about_form)
        about_form->exec();
}

void TForm1::KivButton1Click()
{
    if (!Form3)
        return;
    KivButton1->setEnabled(false);
    Form3->Host = this;
    Form3->show();
    Form3->SlideOut();
}

void TForm1::NameEffect(int effect)
{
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
    ProbeUse use(*this);
    FrameCopy = probe->FrameBitmap();
    RenderFrameCopy();
}

void TForm1::EffectsClosed() { KivButton1->setEnabled(true); }
