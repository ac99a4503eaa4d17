/*
 * Creates the child widgets of the main window at fixed pixel positions and stores their pointers
 * in MainControls. CreateMainControls runs one builder per area of the window, and the builders
 * share small Make helpers for labels, buttons, pictures and time fields. The widgets belong to
 * their Qt parent, so the pointers in MainControls are borrowed and end with the window. Two
 * hand-painted widgets follow: TDisplay shows an image that others draw into, and TPaintBox passes
 * its painting and mouse presses to callbacks.
 */
#include "app/preview/MainControls.h"

#include "app/assets/Art.h"
#include "app/assets/EffectTable.h"
#include "app/preview/SizePresets.h"
#include "app/preview/TimelineGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace framory {
namespace {

// Qt takes the patterns from the parentheses at the end of an entry; the text before them is just
// for reading. The order matters, because CreateOpenDialog selects its default by position.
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

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(SkinFont(11, bold));
    l->move(x, y);
    // The label is sized once, for the text given here. Without a layout it does not grow by
    // itself, so code that later sets a longer text has to resize it or the text is cut off.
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
    b->SetPicture(LoadArt(art));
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
    p->SetPicture(LoadArt(art));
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
    b->setFont(SkinFont(11));
    b->setCursor(Qt::DragMoveCursor);
    b->setGeometry(x, 444, 30, 16);
    return b;
}

// Starts at "00" and takes up to two characters. No validator is set, so a field can be empty or
// hold letters while the user types, and code reading it must cope with that.
QLineEdit* MakeTimeField(QWidget* parent, const char* name, int x, int y)
{
    auto* e = new QLineEdit(QStringLiteral("00"), parent);
    e->setObjectName(name);
    e->setProperty("timeField", true);
    e->setFont(SkinFont(11, false, QStringLiteral("Arial")));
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
    l->setFont(SkinFont(11, true, QStringLiteral("Arial")));
    // Fits the colon into the gap before a field: with fields at 305 and 330, the first ends at
    // 323 and the 5 pixel colon stands from 324 to 329.
    l->setGeometry(fieldX - 6, y, 5, 17);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

void CreateVideoFileControls(QWidget* w, MainControls& c)
{
    c.OPEN_BUTTON = MakeButton(w, "OPEN_BUTTON", "open_button", 380, 49, 67, 31, true);

    c.path = new QLineEdit(w);
    c.path->setObjectName("path");
    c.path->setGeometry(99, 54, 265, 21);
    // Blocks typing while the program can still set the text.
    c.path->setReadOnly(true);
    c.path->setFrame(false);
    c.path->setText(QStringLiteral("Please click 'Open' button to load your video."));
    QPalette silver = c.path->palette();
    silver.setColor(QPalette::Text, QColor(0xc0, 0xc0, 0xc0));
    c.path->setPalette(silver);
    // The name is only shown here: the keyboard stays with the window (Space
    // plays, Tab moves between the settings).
    c.path->setFocusPolicy(Qt::NoFocus);
}

void CreatePlayerControls(QWidget* w, MainControls& c)
{
    c.Panel3 = new QFrame(w);
    c.Panel3->setObjectName("Panel3");
    c.Panel3->setGeometry(21, 87, 478, 318);
    c.Panel3->setFrameShape(QFrame::NoFrame);
    // Without this the panel would not paint the black window colour set in its palette below.
    c.Panel3->setAutoFillBackground(true);
    QPalette black = c.Panel3->palette();
    black.setColor(QPalette::Window, Qt::black);
    c.Panel3->setPalette(black);
    // The display is a child of Panel3, so its position counts from the panel's corner. Its size
    // repeats the panel's 478 x 318 and that of the canvas made in the TDisplay constructor; the
    // three have to change together.
    c.display = new TDisplay(c.Panel3);
    c.display->setObjectName("display");
    c.display->setGeometry(0, 0, 478, 318);
    c.display->setCursor(Qt::PointingHandCursor);

    c.PLAY_BUTTON = MakeButton(w, "PLAY_BUTTON", "play_button", 26, 419, 34, 31, true, "Play");
    c.PAUSE_BUTTON = MakeButton(w, "PAUSE_BUTTON", "pause_button", 66, 419, 34, 31, true, "Pause");
    c.STOP_BUTTON = MakeButton(w, "STOP_BUTTON", "stop_button", 106, 419, 34, 31, true, "Stop");
    c.PREV_BUTTON = MakeButton(w, "PREV_BUTTON", "prev_button", 146, 419, 34, 31, true, "Previous frame");
    c.NEXT_BUTTON = MakeButton(w, "NEXT_BUTTON", "next_button", 186, 419, 34, 31, true, "Next frame");
    c.CAP_BUTTON = MakeButton(w, "CAP_BUTTON", "cap_button", 226, 419, 34, 31, true, "Capture");
}

void CreateTimelineControls(QWidget* w, MainControls& c)
{
    using namespace framory::timeline;
    // Widgets created later lie above their earlier siblings: the strip comes first, then the work
    // bar, then the marker panels, so that the markers stay visible and can be grabbed.
    c.PaintBox1 = new TPaintBox(w);
    c.PaintBox1->setObjectName("PaintBox1");
    c.PaintBox1->setGeometry(kStripLeft, kStripTop, kStripWidth, kStripHeight);

    c.Image1 = MakePicture(w, "Image1", "timeline_back");
    // This picture and Image2 are hidden straight away, so their positions have no visible effect.
    c.Image1->setGeometry(520, 272, kStripWidth, kStripHeight);
    c.Image1->hide();
    c.Image2 = MakePicture(w, "Image2", "timeline_fill");
    c.Image2->move(600, 272);
    c.Image2->hide();

    // placed between the markers (PlaceWorkBar) once a video is open
    c.work_image = new TSkinImage(w);
    c.work_image->setObjectName("work_image");
    c.work_image->SetPicture(framory::LoadArt("work_bar"), false);
    // The bar's width changes with the range, so the picture is stretched to the widget; 195 is a
    // starting width.
    c.work_image->Stretch = true;
    c.work_image->setGeometry(kStripLeft + kMarkerWidth, kWorkBarTop, 195, kWorkBarHeight);
    c.work_image->hide();

    c.Panel1 = new QWidget(w);
    c.Panel1->setObjectName("Panel1");
    c.Panel1->setGeometry(kStripLeft, kMarkerTop, kMarkerWidth, kMarkerHeight);
    // The picture is a child of its panel, so moving Panel1 moves the marker and its tooltip with
    // it. Image4 relates to Panel2 in the same way.
    c.Image3 = MakePicture(c.Panel1, "Image3", "start_marker");
    c.Image3->setToolTip(QStringLiteral("Start"));
    c.Panel2 = new QWidget(w);
    c.Panel2->setObjectName("Panel2");
    c.Panel2->setGeometry(kEndMarkerRight, kMarkerTop, kMarkerWidth, kMarkerHeight);
    c.Image4 = MakePicture(c.Panel2, "Image4", "end_marker");
    c.Image4->setToolTip(QStringLiteral("End"));
}

void CreateRangeControls(QWidget* w, MainControls& c)
{
    // The End group repeats the Start group 118 pixels further right: 274 becomes 392, 305 becomes
    // 423, and so on. Shift all its positions together to keep the row even.
    c.SpeedButton1 = MakeSetButton(w, "SpeedButton1", "Start", "Set Start", 274);
    c.SH_EDIT = MakeTimeField(w, "SH_EDIT", 305, 444);
    c.SM_EDIT = MakeTimeField(w, "SM_EDIT", 330, 444);
    c.SS_EDIT = MakeTimeField(w, "SS_EDIT", 355, 444);
    MakeTimeSeparator(w, 330, 444);
    MakeTimeSeparator(w, 355, 444);
    c.SpeedButton2 = MakeSetButton(w, "SpeedButton2", "End", "Set End", 392);
    c.EH_EDIT = MakeTimeField(w, "EH_EDIT", 423, 444);
    c.EM_EDIT = MakeTimeField(w, "EM_EDIT", 448, 444);
    c.ES_EDIT = MakeTimeField(w, "ES_EDIT", 473, 444);
    MakeTimeSeparator(w, 448, 444);
    MakeTimeSeparator(w, 473, 444);
}

void CreateInformationPanel(QWidget* w, MainControls& c)
{
    c.Label1 = MakeLabel(w, "Label1", "Duration:", 515, 78);
    // The value labels start with a single space and are therefore only a space wide until they
    // are filled and resized.
    c.duration_info = MakeLabel(w, "duration_info", " ", 563, 78);
    c.Label2 = MakeLabel(w, "Label2", "Total frames:", 635, 78);
    c.frame_info = MakeLabel(w, "frame_info", " ", 697, 78);
    c.Label4 = MakeLabel(w, "Label4", "Size:", 535, 94);
    c.size_info = MakeLabel(w, "size_info", " ", 563, 94);
    c.Label5 = MakeLabel(w, "Label5", "Frame Rate:", 637, 94);
    c.fps_info = MakeLabel(w, "fps_info", " ", 697, 94);
    c.Label3 = MakeLabel(w, "Label3", "Aspect:", 522, 110);
    c.aspect_info = MakeLabel(w, "aspect_info", " ", 563, 110);
    c.Label10 = MakeLabel(w, "Label10", "Work Area:", 641, 110);
    c.work_info = MakeLabel(w, "work_info", " ", 697, 110);
}

void CreateResizeControls(QWidget* w, MainControls& c)
{
    c.Label44 = MakeLabel(w, "Label44", "Output Size:", 518, 161, true);
    c.ComboBox2 = new QComboBox(w);
    c.ComboBox2->setObjectName("ComboBox2");
    // Items are added in table order, so an index in the list is also an index in kSizePresets;
    // sorting or inserting entries here would break that match.
    for (const framory::SizePreset& preset : framory::kSizePresets)
        c.ComboBox2->addItem(framory::SizePresetLabel(preset));
    c.ComboBox2->setCurrentIndex(framory::kOriginalSizePreset);
    c.ComboBox2->setGeometry(592, 159, 172, 20);

    c.Label14 = MakeLabel(w, "Label14", "Width:", 592, 194);
    c.pic_width = new QSpinBox(w);
    c.pic_width->setObjectName("pic_width");
    // A spin box ends at 99 by default and clamps larger values, so the range has to be widened
    // before a picture size can be set. The 0 is allowed as the value before a size is known.
    c.pic_width->setRange(0, 10000);
    c.pic_width->setValue(0);
    c.pic_width->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    c.pic_width->setGeometry(625, 191, 46, 20);
    c.Label15 = MakeLabel(w, "Label15", "Height:", 680, 194);
    c.pic_height = new QSpinBox(w);
    c.pic_height->setObjectName("pic_height");
    c.pic_height->setRange(0, 10000);
    c.pic_height->setValue(0);
    c.pic_height->setGeometry(717, 191, 46, 20);

    c.CheckBox5 = new QCheckBox(QStringLiteral("Constrain Proportion"), w);
    c.CheckBox5->setObjectName("CheckBox5");
    c.CheckBox5->setChecked(true);
    c.CheckBox5->setGeometry(593, 224, 173, 18);

    c.Label18 = MakeLabel(w, "Label18", "Interpolation Option for resize:", 515, 252);
    // the substitute font runs a little wider than the original; keep the
    // caption clear of the filter list beside it
    c.Label18->setFont(framory::SkinFont(10));
    // MakeLabel sized the caption for the larger font, so it is measured again after the change to
    // 10.
    c.Label18->adjustSize();
    c.ComboBox1 = new QComboBox(w);
    c.ComboBox1->setObjectName("ComboBox1");
    // The positions are the numbers FilterOfIndex expects: 0 Smooth, 1 Sharpen, 2 Sawtooth.
    // Sharpen is preselected below.
    c.ComboBox1->addItems({"Smooth", "Sharpen", "Sawtooth"});
    c.ComboBox1->setCurrentIndex(1);
    c.ComboBox1->setGeometry(658, 249, 105, 20);
}

void CreateRateAndModeControls(QWidget* w, MainControls& c)
{
    c.IPS = new QDoubleSpinBox(w);
    c.IPS->setObjectName("IPS");
    // The lower end is 0, so code that divides by the rate must handle a zero.
    c.IPS->setRange(0, 10000);
    c.IPS->setSingleStep(0.5);
    c.IPS->setDecimals(2);
    c.IPS->setValue(1);
    c.IPS->setGeometry(521, 308, 46, 20);
    c.IPS->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    c.Label6 = MakeLabel(w, "Label6", "Images Per Second.", 571, 311);
    c.total_info = MakeLabel(w, "total_info", " ", 670, 311);

    // The two radio buttons exclude each other because they share a parent; moving one into
    // another container would allow both to be on.
    c.RadioButton1 = new QRadioButton(QStringLiteral("Serial Pictures"), w);
    c.RadioButton1->setObjectName("RadioButton1");
    c.RadioButton1->setChecked(true);
    c.RadioButton1->setGeometry(529, 362, 120, 17);
    c.RadioButton2 = new QRadioButton(QStringLiteral("Animated GIF"), w);
    c.RadioButton2->setObjectName("RadioButton2");
    c.RadioButton2->setGeometry(529, 384, 112, 17);
}

void CreateEffectControls(QWidget* w, MainControls& c)
{
    c.Bevel1 = new QFrame(w);
    c.Bevel1->setObjectName("Bevel1");
    c.Bevel1->setGeometry(511, 422, 146, 26);
    // Icons are stored in effect order, so the effect's number is the index. The list is appended
    // to, and a second run on the same MainControls would double it.
    for (int i = 0; i < framory::kEffectCount; ++i)
        c.ImageList1.push_back(framory::LoadArt(QStringLiteral("fx_icon_%1").arg(i)));
    c.effects_Image = new TSkinImage(w);
    c.effects_Image->setObjectName("effects_Image");
    c.effects_Image->Stretch = true;
    // The icon and the label below both show effect 0. They are set separately, so a different
    // starting effect has to be changed in both places. value() returns a null picture if the list
    // is empty.
    c.effects_Image->SetPicture(c.ImageList1.value(0), false);
    c.effects_Image->setGeometry(526, 426, 20, 20);
    c.Label11 = MakeLabel(w, "Label11", framory::kEffectNames[0], 567, 429);

    c.KivButton1 = MakeButton(w, "KivButton1", "effects_button", 680, 422, 66, 25, true);
}

void CreateWindowButtons(QWidget* w, MainControls& c)
{
    c.RUN_BUTTON = MakeButton(w, "RUN_BUTTON", "run_button", 649, 474, 93, 44, true);

    // These buttons are 67 wide and start 72 apart, which leaves a gap of 5. They pass false for
    // ani, unlike the other buttons made here.
    c.HELP_BUTTON = MakeButton(w, "HELP_BUTTON", "help_button", 7, 496, 67, 21, false);
    c.ABOUT_BUTTON = MakeButton(w, "ABOUT_BUTTON", "about_button", 79, 496, 67, 21, false);
    c.HOME_BUTTON = MakeButton(w, "HOME_BUTTON", "home_button", 151, 496, 67, 21, false);
    c.EMAIL_BUTTON = MakeButton(w, "EMAIL_BUTTON", "email_button", 223, 496, 67, 21, false);
    c.MIN_BUTTON = MakeButton(w, "MIN_BUTTON", "min_button", 704, 2, 27, 21, true);
    c.EXIT_BUTTON = MakeButton(w, "EXIT_BUTTON", "exit_button", 731, 2, 45, 21, true);
}

void CreateHiddenSources(QWidget* w, MainControls& c)
{
    c.main_button3 = MakePicture(w, "main_button3", "main_button3");
    c.main_button3->move(720, 41);
    c.main_button3->hide();
    // Gets no picture here; it is an empty, hidden holder with a fixed size.
    c.Image5 = new TSkinImage(w);
    c.Image5->setObjectName("Image5");
    c.Image5->setGeometry(600, 296, 41, 25);
    c.Image5->hide();
}

void CreateOpenDialog(QWidget* w, MainControls& c)
{
    c.OpenDialog1 = new QFileDialog(w);
    c.OpenDialog1->setObjectName("OpenDialog1");
    QStringList filters;
    for (const char* f : kOpenFilters)
        filters << QString::fromLatin1(f);
    c.OpenDialog1->setNameFilters(filters);
    // Entry 6 is "All Media". A filter inserted before it in kOpenFilters shifts the default, and
    // the list must keep at least 7 entries for this access to be valid.
    c.OpenDialog1->selectNameFilter(filters.at(6));
}

} // namespace

// The order of these calls is visible to the user: Qt builds the Tab chain in order of creation,
// and later widgets cover earlier ones where they overlap. Run it once per window, before handlers
// are bound to the controls.
void CreateMainControls(QWidget* w, MainControls& c)
{
    CreateVideoFileControls(w, c);
    CreatePlayerControls(w, c);
    CreateTimelineControls(w, c);
    CreateRangeControls(w, c);
    CreateInformationPanel(w, c);
    CreateResizeControls(w, c);
    CreateRateAndModeControls(w, c);
    CreateEffectControls(w, c);
    CreateWindowButtons(w, c);
    CreateHiddenSources(w, c);
    CreateOpenDialog(w, c);
    // Ticks five times a second once started; nothing here starts it.
    c.Timer1.setInterval(200);
}

} // namespace framory

// The canvas exists from the start, so the widget can paint before a video is open. A new QImage
// has undefined pixels, hence the fill with black.
TDisplay::TDisplay(QWidget* parent) : QWidget(parent)
{
    canvas_ = QImage(478, 318, QImage::Format_RGB32);
    canvas_.fill(Qt::black);
}

// Copies the canvas unscaled, so uncovering the window needs no new frame. Code that draws into
// the canvas must call update() for the change to appear.
void TDisplay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), canvas_);
}

void TDisplay::mouseReleaseEvent(QMouseEvent* e)
{
    // The click counts on release and inside the widget, so a user can press, drag off and let go
    // to cancel it. A release at x = 478 is already outside, as the 478 pixels end at 477.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
        OnClick();
}

void TPaintBox::paintEvent(QPaintEvent*)
{
    // The painter is lent to OnPaint for this one call; the callback must not keep it or open a
    // second painter on the widget. With no callback set, nothing is drawn.
    QPainter p(this);
    if (OnPaint)
        OnPaint(p);
}

void TPaintBox::mousePressEvent(QMouseEvent* e)
{
    // Presses of any mouse button are passed on, so the callback has to check the button if it
    // matters. The event belongs to Qt and is valid just during the call.
    if (OnMouseDown)
        OnMouseDown(e);
}
