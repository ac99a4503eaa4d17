/*
 * Builds the dialog where the user picks a destination, a picture format and its options, then
 * runs the conversion while staying on screen. The main window's hooks fill the format list and
 * open the dialog; showing it loads the stored settings and resets the gauge. The Run button
 * gathers the controls into one settings value, hands it to the engine with WindowHost as the
 * go-between, then reports the figures, stores the settings and closes. Messages are pumped during
 * a run, so handlers can be entered again: Converting and runExecuting_ tell them a run is on, and
 * they then just raise CancelRequested for WindowHost to pass on.
 */
#include "app/convert/ConversionWindow.h"

#include "app/assets/Art.h"
#include "app/convert/MainWindowSettings.h"
#include "app/convert/SetupIni.h"
#include "app/preview/MainWindow.h"
#include "app/shell/ConfirmBox.h"
#include "app/shell/Messages.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>

// Set by the constructor and cleared by the destructor. The hooks made in AttachRunButton look at
// it on each call, so it must be null whenever no dialog exists.
TRUN_FORM* RUN_FORM = nullptr;

// Held in a replaceable function, so the dialog can be exchanged without touching its caller. An
// empty string means that nothing was chosen, and openfolderbuttonClick relies on that to tell a
// cancel from a folder.
std::function<QString(QWidget*, const QString&)> TRUN_FORM::BrowseForFolder = [](QWidget* parent,
                                                                                 const QString& start) {
    QFileDialog dialog(parent, QStringLiteral("Browse for Folder"), start);
    dialog.setObjectName(QStringLiteral("FolderBrowseDlg1"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
};

// An invalid QColor stands for a cancelled dialog; ico_cMouseDown tests isValid() before it takes
// the colour over.
std::function<QColor(QWidget*, const QColor&)> TRUN_FORM::ChooseColour = [](QWidget* parent, const QColor& start) {
    QColorDialog dialog(start, parent);
    dialog.setObjectName(QStringLiteral("ColorDialog1"));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return QColor();
    return dialog.selectedColor();
};

namespace {

// Rules with a # apply by object name, so Edit1 and ani_delay keep their look only while
// setObjectName gives those same names. The checked dots are gradients: in a radio button the dark
// colour holds to half the radius and is white from 0.6 on, which leaves a ring of white around
// the dot.
const char* const kStyle = R"(
QLabel { background: transparent; color: #1f2328; }
QRadioButton, QCheckBox { background: transparent; color: #1f2328; spacing: 3px; }
QRadioButton::indicator { width: 11px; height: 11px; border: 1px solid #5c6670; border-radius: 6px; background: white; }
QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #1f2328, stop:0.5 #1f2328, stop:0.6 white, stop:1 white); }
QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #5c6670; border-radius: 2px; background: white; }
QCheckBox::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 #1f2328, stop:0.55 #1f2328, stop:0.65 white, stop:1 white); }
QLineEdit#Edit1 { background: white; border: none; color: #1f2328; }
QLineEdit#Edit1:disabled { background: #e4e7eb; }
QLineEdit#ani_delay { background: white; border: none; color: #1f2328; }
QComboBox { background: white; color: #1f2328; border: 1px solid #a8b3bf; border-radius: 3px; padding: 0 3px; }
QComboBox:hover { border-color: #2f80d1; }
QGroupBox { border: 1px solid #b4bdc8; border-radius: 4px; margin-top: 6px; background: #f3f3f3; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1f3f63; }
QProgressBar { border: 1px solid #a8b3bf; border-radius: 3px; background: white; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5aa6ee, stop:1 #2f80d1); border-radius: 2px; }
QSlider::groove:horizontal { height: 4px; background: #b4bdc8; border-radius: 2px; }
QSlider::handle:horizontal { width: 10px; margin: -6px 0; background: #2f80d1; border-radius: 3px; }
QFrame#ico_c { border: 1px solid #5c6670; }
)";

// The section of the ini file for both reading in FormShow and writing in RememberSettings; the
// two must agree or the stored values are not found again.
const QString kSetup = QStringLiteral("Setup");

// Radio buttons without a group of their own take every radio button of the
// window for their set, the ones inside the option groups too; each set here
// gets its own group so a choice only ever unchecks its own neighbours.
void Exclusive(QObject* owner, std::initializer_list<QRadioButton*> buttons)
{
    // The owner is the group's parent and deletes it; the buttons stay children of their own
    // parent widgets.
    auto* group = new QButtonGroup(owner);
    group->setExclusive(true);
    for (QRadioButton* b : buttons)
        group->addButton(b);
}
// Caption colour of the destination choice that is not in force.
const QColor kGrey(158, 158, 158);

// A caption placed at (x, y) and sized to its text; option groups give it
// their font first, so that it is measured in the font it shows.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, const QFont* font = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (font)
        l->setFont(*font);
    l->move(x, y);
    l->adjustSize();
    return l;
}

// Every control of the option groups carries the window's font itself: a
// group styled by the style sheet would otherwise hand its children the
// toolkit's larger default font, and the captions measured would no longer
// fit.
QFont OptionFont() { return framory::SkinFont(11); }

QGroupBox* OptionGroup(QWidget* window, const char* name)
{
    auto* g = new QGroupBox(QStringLiteral("Setup"), window);
    g->setObjectName(name);
    g->setFont(OptionFont());
    // kept inside the "Output Format" panel of the skin, which ends at 224
    g->setGeometry(112, 156, 281, 66);
    g->hide();
    return g;
}

QRadioButton* OptionRadio(QWidget* parent, const char* name, const char* text, int x, int y, int w, bool on = false)
{
    auto* r = new QRadioButton(QString::fromLatin1(text), parent);
    r->setObjectName(name);
    // The font is set before sizeHint() is asked, because the width below depends on the text
    // measured in that font.
    r->setFont(OptionFont());
    // never narrower than its text, so no caption is cut
    r->setGeometry(x, y, std::max(w, r->sizeHint().width()), 16);
    r->setChecked(on);
    return r;
}

QCheckBox* OptionCheck(QWidget* parent, const char* name, const char* text, int x, int y, int w)
{
    auto* c = new QCheckBox(QString::fromLatin1(text), parent);
    c->setObjectName(name);
    c->setFont(OptionFont());
    c->setGeometry(x, y, std::max(w, c->sizeHint().width()), 16);
    return c;
}

// Colours one caption through its palette and through a style sheet of its own. The window's sheet
// already fixes a colour for radio buttons, which a palette alone would not override; a sheet on
// the widget itself takes precedence over the one it inherits.
void SetCaptionColour(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::ButtonText, c);
    pal.setColor(QPalette::Text, c);
    w->setPalette(pal);
    w->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name()));
}

} // namespace

// The order counts: the controls come first, then the font is spread over them, and FormCreate
// runs last because it enables and colours controls that must exist by then.
TRUN_FORM::TRUN_FORM() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    RUN_FORM = this;
    Image1 = framory::InstallSkin(this, {"RUN_FORM", "Framory", "run_skin", {459, 326}});
    setStyleSheet(QString::fromLatin1(kStyle));
    setModal(true);

    KivButton2 = new TKivButton(this);
    KivButton2->setObjectName("KivButton2");
    KivButton2->SetPicture(framory::LoadArt("close_button"));
    KivButton2->setGeometry(399, 1, 45, 19);
    KivButton2->OnClick = [this] { KivButton2Click(); };

    CreateDestinationControls();
    CreateFormatControls();
    CreateOptionGroups();
    CreateProgressControls();

    // Remembers which of the program's windows has the keyboard; Qt reports null when the focus
    // leaves the program. changeEvent uses that to tell a closing message box from a return out of
    // another program.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) { lastFocusWindow_ = now; });

    // one family and size for the whole window, as in the main window
    for (QWidget* w : findChildren<QWidget*>())
        w->setFont(framory::SkinFont(11));

    FormCreate();
}

void TRUN_FORM::CreateDestinationControls()
{
    Label1 = MakeLabel(this, "Label1", QStringLiteral("Destination Folder :"), 24, 48);
    RadioButton1 = new QRadioButton(QStringLiteral("Original Image Folder"), this);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setGeometry(32, 68, 153, 17);
    // Checked before the signals are connected, so no handler runs here; FormCreate brings the
    // captions, Edit1 and the folder button in line afterwards.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("To Folder "), this);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton2->setGeometry(32, 90, 81, 16);
    Exclusive(this, {RadioButton1, RadioButton2});
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setFrame(false);
    Edit1->setGeometry(111, 88, 282, 19);
    Edit1->installEventFilter(this);
    // toggled fires for the button that goes off as well as for the one that goes on. Acting on
    // the second alone makes one change of choice run one handler, whether it came from a click or
    // from setChecked.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton1Click();
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButton2Click();
    });

    // Never shown: it holds the folder picture that openfolderbutton starts with and that
    // Edit1Click gives back to it.
    MAIN_BUTTON5 = new TSkinImage(this);
    MAIN_BUTTON5->setObjectName("MAIN_BUTTON5");
    MAIN_BUTTON5->SetPicture(framory::LoadArt("folder_button"));
    MAIN_BUTTON5->move(272, 48);
    MAIN_BUTTON5->hide();
    openfolderbutton = new TKivButton(this);
    openfolderbutton->setObjectName("openfolderbutton");
    openfolderbutton->SetPicture(MAIN_BUTTON5->Picture());
    openfolderbutton->setGeometry(400, 88, 20, 20);
    openfolderbutton->OnClick = [this] { openfolderbuttonClick(); };
}

void TRUN_FORM::CreateFormatControls()
{
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Output Format :"), 24, 116);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("File Format "), 48, 137);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(112, 134, 281, 20);
    // Also fires for changes made by code, as in FormShow, except where FillFormatList blocks it.
    // The list is still empty here, so the handler cannot run before CreateOptionGroups has made
    // the groups it hides.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });

    // Beside the format's options, in the room left of them.
    PicturesAtLabel = MakeLabel(this, "PicturesAtLabel", QStringLiteral("Pictures at :"), 24, 162);
    // SettingsFromWindows reads this list by position (0 Interval, 1 Scenes, 2 Key frames, 3 Sharp
    // scenes), so a new or moved entry needs the same change there.
    PicturesAt = new QComboBox(this);
    PicturesAt->setObjectName("PicturesAt");
    // The scenes' sharpest frames are a fourth entry: below the list, a
    // check box would cross the format group's frame.
    PicturesAt->addItems({QStringLiteral("Interval"), QStringLiteral("Scenes"), QStringLiteral("Key frames"),
                          QStringLiteral("Sharp scenes")});
    PicturesAt->setToolTip(
        QStringLiteral("Interval: the images per second of the main window.\n"
                       "Scenes: the first frame of each new scene.\n"
                       "Key frames: the video's key frames only, found fast.\n"
                       "Sharp scenes: the sharpest frame of each new scene's first second (no motion blur)."));
    PicturesAt->setGeometry(22, 180, 86, 20);
    SkipRepeats = new QCheckBox(QStringLiteral("Skip repeats"), this);
    SkipRepeats->setObjectName("SkipRepeats");
    SkipRepeats->setToolTip(QStringLiteral("Leave out pictures that show nothing new against the last one kept."));
    SkipRepeats->setGeometry(22, 206, 88, 17);
}

void TRUN_FORM::CreateProgressControls()
{
    Label4 = MakeLabel(this, "Label4", QStringLiteral("Current Progress :"), 16, 240);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setGeometry(16, 264, 321, 15);

    KivButton1 = new TKivButton(this);
    KivButton1->setObjectName("KivButton1");
    KivButton1->SetPicture(framory::LoadArt("run_big_button"));
    KivButton1->setGeometry(355, 228, 84, 84);
    KivButton1->OnClick = [this] { KivButton1Click(); };
}

// One option group per format with options, in the list's order; each is
// shown by ComboBox1Change for its format.
void TRUN_FORM::CreateOptionGroups()
{
    // The groups are made once and afterwards only hidden or shown, so options set for one format
    // are still there after switching to another and back.
    CreateJpegSetup();
    CreateBmpSetup();
    CreateTgaSetup();
    CreateGifSetup();
    CreateTifSetup();
    CreateIcoSetup();
}

void TRUN_FORM::CreateJpegSetup()
{
    const QFont font = OptionFont();
    jpeg_setup = OptionGroup(this, "jpeg_setup");
    // One label carries both ends of the scale; the 51 spaces push "High" towards the right end of
    // the slider below it.
    Label5 = MakeLabel(jpeg_setup, "Label5",
                       QStringLiteral("Low") + QString(51, QLatin1Char(' ')) + QStringLiteral("High"), 14, 12, &font);
    jpeg_quality = new QSlider(Qt::Horizontal, jpeg_setup);
    jpeg_quality->setObjectName("jpeg_quality");
    jpeg_quality->setRange(1, 100);
    jpeg_quality->setValue(80);
    jpeg_quality->setGeometry(14, 27, 253, 18);
    Label6 = MakeLabel(jpeg_setup, "Label6", QStringLiteral("1"), 16, 46, &font);
    Label7 = MakeLabel(jpeg_setup, "Label7", QStringLiteral("100"), 248, 46, &font);
    Label8 = MakeLabel(jpeg_setup, "Label8", QStringLiteral("Quality : 80"), 104, 46, &font);
    // The label was measured for "Quality : 80"; a fixed width leaves room for "Quality : 100"
    // when the slider moves.
    Label8->setFixedWidth(90);
    connect(jpeg_quality, &QSlider::valueChanged, this, [this] { jpeg_qualityChange(); });
}

void TRUN_FORM::CreateBmpSetup()
{
    bmp_setup = OptionGroup(this, "bmp_setup");
    bmp_bw = OptionRadio(bmp_setup, "bmp_bw", "B/W", 14, 15, 70);
    bmp_bw1 = OptionRadio(bmp_setup, "bmp_bw1", "B/W_Dithering", 124, 15, 120);
    bmp_16 = OptionRadio(bmp_setup, "bmp_16", "16 Color", 14, 31, 80);
    bmp_256 = OptionRadio(bmp_setup, "bmp_256", "256 Color", 124, 31, 90);
    // The starting choice, and also what OptionsFromControls falls back to when none of the other
    // four is checked.
    bmp_24 = OptionRadio(bmp_setup, "bmp_24", "24-Bit True Color", 14, 47, 150, true);
    Exclusive(this, {bmp_bw, bmp_bw1, bmp_16, bmp_256, bmp_24});
}

void TRUN_FORM::CreateTgaSetup()
{
    tga_setup = OptionGroup(this, "tga_setup");
    tga_bw = OptionRadio(tga_setup, "tga_bw", "Monochrome", 14, 15, 90);
    tga_256 = OptionRadio(tga_setup, "tga_256", "256 Color", 124, 15, 90);
    tga_24 = OptionRadio(tga_setup, "tga_24", "24-Bit True Color", 14, 31, 150, true);
    Exclusive(this, {tga_bw, tga_256, tga_24});
    tga_comession = OptionCheck(tga_setup, "tga_comession", "Compression", 14, 47, 120);
}

void TRUN_FORM::CreateGifSetup()
{
    const QFont font = OptionFont();
    gif_setup = OptionGroup(this, "gif_setup");
    Label12 = MakeLabel(gif_setup, "Label12", QStringLiteral("Time Delay (Ms):"), 14, 14, &font);
    ani_delay1 = new QComboBox(gif_setup);
    ani_delay1->setObjectName("ani_delay1");
    ani_delay1->addItems({"No Time Delay", "50 Ms", "100 Ms", "200 Ms", "500 Ms", "1000 Ms", "2000 Ms", "5000 Ms"});
    // Entry 1 is "50 Ms", matching the "50" that the edit field below starts with.
    ani_delay1->setCurrentIndex(1);
    ani_delay1->setGeometry(143, 10, 84, 21);
    ani_delay = new QLineEdit(QStringLiteral("50"), gif_setup);
    ani_delay->setObjectName("ani_delay");
    ani_delay->setFrame(false);
    // The field lies over the list box: it covers x 146 to 204 inside the box's 143 to 226, so it
    // hides the box's text and leaves the arrow at the right free. Being created later, it is
    // stacked on top. The two geometries must be moved together.
    ani_delay->setGeometry(146, 12, 59, 17);
    ani_delay->installEventFilter(this);
    // activated rather than currentIndexChanged: it also fires when the user picks the entry that
    // is already current, so a typed value can be replaced by the same preset again.
    connect(ani_delay1, &QComboBox::activated, this, [this] { ani_delay1Select(); });
    Label13 = MakeLabel(gif_setup, "Label13", QStringLiteral("Quality:"), 14, 42, &font);
    RadioButton3 = OptionRadio(gif_setup, "RadioButton3", "Best", 74, 40, 55, true);
    RadioButton4 = OptionRadio(gif_setup, "RadioButton4", "General", 132, 40, 70);
    RadioButton5 = OptionRadio(gif_setup, "RadioButton5", "Good", 206, 40, 60);
    Exclusive(this, {RadioButton3, RadioButton4, RadioButton5});
}

void TRUN_FORM::CreateTifSetup()
{
    const QFont font = OptionFont();
    TIF_SETUP = OptionGroup(this, "TIF_SETUP");
    Label9 = MakeLabel(TIF_SETUP, "Label9", QStringLiteral("Compression :"), 14, 14, &font);
    TIF_COMBOBOX1 = new QComboBox(TIF_SETUP);
    TIF_COMBOBOX1->setObjectName("TIF_COMBOBOX1");
    // OptionsFromControls maps these entries by position: 1 is LZW, 2 JPEG, 3 ZIP, and anything
    // else means uncompressed.
    TIF_COMBOBOX1->addItems({"UNCOMPRESSED", "LZW", "JPEG", "ZIP"});
    TIF_COMBOBOX1->setGeometry(Label9->geometry().right() + 6, 12, 140, 20);
    TIF_BW = OptionRadio(TIF_SETUP, "TIF_BW", "Monochrome", 14, 33, 90);
    TIF_256 = OptionRadio(TIF_SETUP, "TIF_256", "256 Color", 124, 33, 90);
    TIF_24 = OptionRadio(TIF_SETUP, "TIF_24", "24-Bit True Color", 14, 49, 150, true);
    Exclusive(this, {TIF_BW, TIF_256, TIF_24});
}

void TRUN_FORM::CreateIcoSetup()
{
    const QFont font = OptionFont();
    ICO_SETUP = OptionGroup(this, "ICO_SETUP");
    ico_tc = OptionCheck(ICO_SETUP, "ico_tc", "TranspColor ", 8, 13, 90);
    ico_c = new QFrame(ICO_SETUP);
    ico_c->setObjectName("ico_c");
    ico_c->setGeometry(ico_tc->geometry().right() + 4, 13, 34, 16);
    ico_c->setCursor(Qt::PointingHandCursor);
    ico_c->setAutoFillBackground(true);
    // A plain frame has no click signal, so eventFilter catches the mouse press and calls
    // ico_cMouseDown.
    ico_c->installEventFilter(this);
    PaintIconSwatch();
    // Size and colour rows sit in panels of their own, so the positions of their buttons count
    // from the panel's corner, not from the group's.
    ico_size_panel = new QWidget(ICO_SETUP);
    ico_size_panel->setObjectName("ico_size_panel");
    ico_size_panel->setGeometry(0, 30, 281, 17);
    Label10 = MakeLabel(ico_size_panel, "Label10", QStringLiteral("Size :"), 8, 1, &font);
    ico_size_16 = OptionRadio(ico_size_panel, "ico_size_16", "16*16", 60, 0, 62);
    ico_size_32 = OptionRadio(ico_size_panel, "ico_size_32", "32*32", 124, 0, 62, true);
    ico_size_64 = OptionRadio(ico_size_panel, "ico_size_64", "64*64", 188, 0, 62);
    Exclusive(this, {ico_size_16, ico_size_32, ico_size_64});
    ico_colour_panel = new QWidget(ICO_SETUP);
    ico_colour_panel->setObjectName("ico_colour_panel");
    ico_colour_panel->setGeometry(0, 47, 281, 17);
    Label11 = MakeLabel(ico_colour_panel, "Label11", QStringLiteral("Color :"), 8, 1, &font);
    ico_16 = OptionRadio(ico_colour_panel, "ico_16", "16 Color", 60, 0, 66);
    ico_256 = OptionRadio(ico_colour_panel, "ico_256", "256 Color", 124, 0, 72, true);
    ico_32 = OptionRadio(ico_colour_panel, "ico_32", "16M Color", 196, 0, 80);
    Exclusive(this, {ico_16, ico_256, ico_32});
    // The two rows share columns as wide as their widest caption.
    int x = std::max(Label10->geometry().right(), Label11->geometry().right()) + 5;
    // Pairs the size and colour buttons column by column and gives both the same x. With the asked
    // widths of 62 and 66 the first column is 66 wide and the second starts 68 further right;
    // wider captions push the later columns along.
    for (auto [size, colour] : {std::pair{ico_size_16, ico_16}, {ico_size_32, ico_256}, {ico_size_64, ico_32}}) {
        const int w = std::max(size->width(), colour->width());
        size->move(x, size->y());
        colour->move(x, colour->y());
        x += w + 2;
    }
}

TRUN_FORM::~TRUN_FORM()
{
    // Another window may have taken the pointer over since; then it is left alone.
    if (RUN_FORM == this)
        RUN_FORM = nullptr;
}

// Adds a slash only where one is needed: "prog" and "prog/" both give "prog/Setup.ini". Without a
// main window or a program folder the result is the bare file name, which is relative to the
// current directory.
QString TRUN_FORM::SetupIniPath() const
{
    QString folder = Form1 ? Form1->ProgramFolder : QString();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Setup.ini");
}

// The mode belongs to the main window and is asked afresh on each call, so nothing here can go
// stale. Without a main window the answer is false, the serial formats.
bool TRUN_FORM::AnimatedMode() const { return Form1 && !Form1->RadioButton1->isChecked(); }

// Serial entries are added in the order of SerialFormats(), so one index serves the list, the
// option groups, the format key and the stored OutputFormat number alike.
void TRUN_FORM::FillFormatList(bool animatedGif)
{
    // Clearing and refilling would otherwise run ComboBox1Change on half-built lists. Because the
    // signal is held back, the option group is brought up to date later, by FormActivate.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    if (animatedGif) {
        ComboBox1->addItem(QStringLiteral("Animation GIF (*.gif)"));
    } else {
        for (const framory::SerialFormat& format : framory::SerialFormats())
            ComboBox1->addItem(QString::fromLatin1(format.listText));
    }
    ComboBox1->setCurrentIndex(0);
}

// Calls the click handler directly, because the starting choice was checked before its signal was
// connected.
void TRUN_FORM::FormCreate()
{
    framory::ApplyRoundedShape(this);
    Converting = false;
    if (RadioButton1->isChecked())
        RadioButton1Click();
    else
        RadioButton2Click();
}

void TRUN_FORM::showEvent(QShowEvent* e)
{
    // over the main window that opened it, placed before it reaches the screen
    if (!e->spontaneous())
        framory::CentreOver(this, Form1);
    QDialog::showEvent(e);
    FormShow();
    FormActivate();
}

void TRUN_FORM::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Activation comes back each time a box the run showed closes; coming
    // back from another program is no activation of this program's own.
    // (The window change is announced after this event, so lastFocusWindow_
    // still names the window the keyboard comes from.)
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && lastFocusWindow_)
        FormActivate();
}

// Puts the stored settings into the controls. The destination, option and format are each read
// with a default, so a missing file or key gives an empty folder, the image's own folder and the
// first format.
void TRUN_FORM::FormShow()
{
    const QString ini = framory::SetupIniReadPath(SetupIniPath());
    Edit1->setText(framory::ReadIniValue(ini, kSetup, QStringLiteral("OutputDir"), QString()));
    // Anything other than "0" selects the named folder. setChecked emits toggled only on a real
    // change; when the choice stays the same, the enabling and colours already fit it.
    if (framory::ReadIniValue(ini, kSetup, QStringLiteral("OutputOption"), QStringLiteral("0")) != QLatin1String("0"))
        RadioButton2->setChecked(true);
    else
        RadioButton1->setChecked(true);
    if (AnimatedMode()) {
        // The animation list has a single entry, so the stored serial format number is not looked
        // at.
        ComboBox1->setCurrentIndex(0);
    } else {
        // Anything but a whole number naming one of the formats gives the first.
        bool ok = false;
        const int index =
            framory::ReadIniValue(ini, kSetup, QStringLiteral("OutputFormat"), QStringLiteral("0")).toInt(&ok);
        const int formats = int(framory::SerialFormats().size());
        // The number is checked against the table and against the list, which may be shorter, for
        // instance when it has not been filled. A stored "2" picks the third format, while "-1" or
        // "abc" gives the first.
        ComboBox1->setCurrentIndex(ok && index >= 0 && index < formats && index < ComboBox1->count() ? index : 0);
    }
}

// Returns the window to its look before a run. Runs after each FormShow and again on activations
// that changeEvent lets through, so it must stay harmless when repeated or when it comes in the
// middle of a run.
void TRUN_FORM::FormActivate()
{
    jpeg_qualityChange();
    Gauge1->setValue(0);
    Label4->setText(QStringLiteral("Current Progress :"));
    // Needed even if the format did not change: FillFormatList swaps the list with its signal
    // blocked, so the group on view may belong to the former mode.
    ComboBox1Change();
    // A message box closing during a run reactivates this window and leads here. Clearing
    // Converting then would make the Run button start a second run inside the first instead of
    // stopping it.
    if (!runExecuting_)
        Converting = false;
}

void TRUN_FORM::RadioButton1Click()
{
    if (!RadioButton1->isChecked())
        return;
    // Only the caption goes grey; the other button stays enabled so that it can still be chosen.
    SetCaptionColour(RadioButton2, kGrey);
    SetCaptionColour(RadioButton1, Qt::black);
    Edit1->setEnabled(false);
    openfolderbutton->setEnabled(false);
}

void TRUN_FORM::RadioButton2Click()
{
    if (!RadioButton2->isChecked())
        return;
    SetCaptionColour(RadioButton1, kGrey);
    SetCaptionColour(RadioButton2, Qt::black);
    Edit1->setEnabled(true);
    // Must follow setEnabled(true), since a disabled field does not accept the focus.
    Edit1->setFocus();
    openfolderbutton->setEnabled(true);
}

// Reached from eventFilter on a mouse press in the field. Does nothing while the image's own
// folder is chosen, so a click there does not change the destination.
void TRUN_FORM::Edit1Click()
{
    if (!RadioButton2->isChecked())
        return;
    SetCaptionColour(RadioButton1, kGrey);
    SetCaptionColour(RadioButton2, Qt::black);
    Edit1->setEnabled(true);
    Edit1->setFocus();
    openfolderbutton->SetPicture(MAIN_BUTTON5->Picture()); // back to its normal face
    openfolderbutton->setEnabled(true);
}

// A chosen folder replaces the text. A cancel keeps the folder already named, but with an empty
// field it switches back to the image's own folder, because DestinationReady refuses a named
// destination without a name.
void TRUN_FORM::openfolderbuttonClick()
{
    const QString chosen = BrowseForFolder(this, QStringLiteral("/"));
    if (!chosen.isEmpty())
        Edit1->setText(chosen);
    else if (Edit1->text().isEmpty())
        RadioButton1->setChecked(true);
}

// Hides every group first and then shows at most one, so two can never overlap. An index of -1,
// which an empty list gives, shows none.
void TRUN_FORM::ComboBox1Change()
{
    for (QGroupBox* g : {jpeg_setup, bmp_setup, tga_setup, gif_setup, TIF_SETUP, ICO_SETUP})
        g->hide();
    QGroupBox* shown = nullptr;
    const int index = ComboBox1->currentIndex();
    if (AnimatedMode()) {
        shown = gif_setup;
    } else if (index >= 0 && index < int(framory::SerialFormats().size())) {
        // still GIF, PCX and PNG have no options
        if (QGroupBox* TRUN_FORM::*options = framory::SerialFormats()[index].options)
            shown = this->*options;
    }
    if (shown) {
        // With its height of 66 the group ends at 224, the lower edge of the skin's panel.
        shown->move(112, 158);
        shown->show();
    }
}

void TRUN_FORM::jpeg_qualityChange()
{
    Label8->setText(QStringLiteral("Quality : ") + QString::number(jpeg_quality->value()));
}

// Takes the number before the first space: "200 Ms" gives 200. From "No Time Delay" it takes "No",
// which is not a number, so the field becomes 0.
void TRUN_FORM::ani_delay1Select()
{
    const QString text = ani_delay1->currentText();
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    bool ok = false;
    const int value = (space < 0 ? text : text.left(space)).toInt(&ok);
    ani_delay->setText(QString::number(ok ? value : 0));
}

// Accepts the backspace character and the digits 0 to 9 by range, so digits of other scripts are
// refused.
bool TRUN_FORM::ani_delayKeyPress(QChar key)
{
    return key == QChar(8) || (key >= QLatin1Char('0') && key <= QLatin1Char('9'));
}

// Shows IconColour in the swatch, so the colour must be set before the call. The #ico_c selector
// keeps the rule to the frame itself, and the border is repeated because this rule stands in place
// of the window's own.
void TRUN_FORM::PaintIconSwatch()
{
    QPalette pal = ico_c->palette();
    pal.setColor(QPalette::Window, IconColour);
    ico_c->setPalette(pal);
    ico_c->setStyleSheet(
        QStringLiteral("QFrame#ico_c { background: %1; border: 1px solid #5c6670; }").arg(IconColour.name()));
}

void TRUN_FORM::ico_cMouseDown()
{
    // The colour matters just for transparent icons, so the swatch is inert until the box beside
    // it is ticked.
    if (!ico_tc->isChecked())
        return;
    const QColor chosen = ChooseColour(this, ColorDialog1Colour);
    if (chosen.isValid())
        ColorDialog1Colour = chosen;
    // a cancelled dialog still paints the colour it holds
    IconColour = ColorDialog1Colour;
    PaintIconSwatch();
}

// Returning true swallows the event, returning false or passing it to QDialog lets the control
// have it. A press in Edit1 goes on to the field after Edit1Click, so the text cursor is still
// placed; a press on the swatch ends here.
bool TRUN_FORM::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1 && event->type() == QEvent::MouseButtonPress) {
        Edit1Click();
    } else if (watched == ico_c && event->type() == QEvent::MouseButtonPress) {
        ico_cMouseDown();
        return true;
    } else if (watched == ani_delay && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // editing and moving keys carry no text and pass; typed text must be digits
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace)
            return false;
        if (!text.isEmpty() && text.at(0).isPrint() && !ani_delayKeyPress(text.at(0)))
            return true;
        // The text of Ctrl+V is a control character, not a printable one, so the digit test above
        // lets it by. It is stopped here because pasted text would enter the field without its
        // characters being checked.
        if (key->matches(QKeySequence::Paste))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// One button both starts and stops. A press during a run arrives through the pumped messages,
// inside the first call; it just raises CancelRequested and returns, and the first call goes on to
// store the settings and close once RunConversion is back.
void TRUN_FORM::KivButton1Click()
{
    if (Converting) {
        CancelRequested = true;
        return;
    }
    RunConversion();
    if (RemembersSettings)
        RememberSettings();
    // QDialog passes a close on to reject(). RunConversion has cleared runExecuting_ by now, so
    // the window really closes instead of asking for a stop.
    close();
}

void TRUN_FORM::RememberSettings()
{
    // Each user's own settings file; the program folder's copy stays the
    // defaults. A failed save is reported once per run. The folder is stored
    // whole: a relative one would name another folder wherever the program
    // starts next. The animation's one format is not the serial format the
    // user chose, which stays for the next serial run.
    const QString folder = Edit1->text().isEmpty() ? QString() : QFileInfo(Edit1->text()).absoluteFilePath();
    QList<QPair<QString, QString>> values = {
        {QStringLiteral("OutputDir"), folder},
        {QStringLiteral("OutputOption"), RadioButton1->isChecked() ? QStringLiteral("0") : QStringLiteral("1")}};
    // An empty list has the index -1, which is stored as 0, the first format.
    if (!AnimatedMode())
        values.append({QStringLiteral("OutputFormat"), QString::number(std::max(0, ComboBox1->currentIndex()))});
    QString error;
    // FirstSetupSaveFailure is asked only after a write has failed, since && ends at a successful
    // one.
    if (!framory::WriteUserSetupValues(SetupIniPath(), kSetup, values, &error) && framory::FirstSetupSaveFailure())
        framory::ShowMessage(this, QStringLiteral("The settings could not be written to %1.\nThe destination and "
                                                  "the format will not be remembered.")
                                       .arg(error));
}

// Escape and closing the window both come here. During a run the dialog has to stay, because the
// run further up the call stack still uses its controls; the request becomes a stop instead.
void TRUN_FORM::reject()
{
    if (runExecuting_) {
        CancelRequested = true;
        return;
    }
    QDialog::reject();
}

// Gives the main window its two ways into this dialog. The hooks hold no pointer to the dialog but
// look at RUN_FORM when called, so they do nothing before it is made or after it is gone.
void framory::AttachRunButton(TForm1& form)
{
    form.OutputModeChosen = [](bool animatedGif) {
        if (RUN_FORM)
            RUN_FORM->FillFormatList(animatedGif);
    };
    form.ShowConversion = [] {
        // Modal: the main window's call returns only when the dialog has closed.
        if (RUN_FORM)
            RUN_FORM->exec();
    };
}

void TRUN_FORM::KivButton2Click()
{
    // The run is asked to stop and the window stays for now; KivButton1Click closes it once
    // RunConversion has returned.
    if (Converting) {
        CancelRequested = true;
        return;
    }
    close();
}

// ---- The run: the engine, with this window as its host ----

namespace {

const QString kOverwrite = QStringLiteral("\ralready exist,overwrite currently file?");

// Lets pending window messages run once, so the Run and close buttons reach
// their handlers between frames.
void LetMessagesRun() { QCoreApplication::processEvents(); }

} // namespace

// What the engine's run meets in the windows: the gauge, the questions of
// the box, the Stop of the Run and close buttons (and of the main window
// going away).
class TRUN_FORM::WindowHost : public framory::ConversionHost {
public:
    // Keeps references without owning either window, so the host must not outlive them;
    // RunConversion makes it as a local for one conversion.
    WindowHost(TRUN_FORM& window, const TForm1& main) : w_(window), f_(main) {}
    // Override cursors are stacked, so the one set by SavingAnimation needs exactly one restore,
    // and none if the run never got that far.
    ~WindowHost() override
    {
        if (waitCursor_)
            QGuiApplication::restoreOverrideCursor();
    }

    void Progress(int done, int total) override
    {
        // A gauge of 0..0 would turn into a busy indicator; one step is the least.
        if (done == 0)
            w_.Gauge1->setRange(0, std::max(1, total));
        w_.Gauge1->setValue(done);
    }

    // Scenes and key frames: the gauge shows how far into the range the
    // run has read, in tenths of a second.
    void ReadProgress(std::int64_t doneUs, std::int64_t totalUs) override
    {
        // One step is 100000 microseconds. A range of 12.34 seconds gives a maximum of 123, and 5
        // seconds read put the gauge at 50. The range is set first because the clamp below uses
        // its new maximum; the floor of 1 covers ranges shorter than a tenth.
        w_.Gauge1->setRange(0, int(std::max<std::int64_t>(1, totalUs / 100000)));
        w_.Gauge1->setValue(int(std::clamp<std::int64_t>(doneUs / 100000, 0, w_.Gauge1->maximum())));
    }

    // Closing the box without an answer counts as No for this file, not as Cancel for the run.
    framory::Answer AskOverwrite(const QString& file) override
    {
        switch (
            framory::AskAboutFile(&w_, framory::BoxButtons::OkYesAllNoCancel, QFileInfo(file).fileName(), kOverwrite)) {
        case framory::BoxAnswer::Ok: return framory::Answer::Yes;
        case framory::BoxAnswer::YesAll: return framory::Answer::YesToAll;
        case framory::BoxAnswer::Cancel: return framory::Answer::Cancel;
        case framory::BoxAnswer::No:
        case framory::BoxAnswer::Closed: break;
        }
        return framory::Answer::No;
    }

    bool ConfirmLongAnimation() override
    {
        const framory::BoxAnswer answer =
            framory::Ask(&w_, framory::BoxButtons::OkCancel,
                         QStringLiteral("The large size and best quality need more time\r to "
                                        "conversion.Are you sure to continue?"));
        LetMessagesRun();
        return answer != framory::BoxAnswer::Cancel; // the close button goes on
    }

    // From here on clicks no longer reach the window's buttons. RunConversion enables it again
    // after the report or after a cancelled animation.
    void PicturesTaken() override { w_.setEnabled(false); }

    void SavingAnimation(int frame, int frames) override
    {
        // The first call only prepares: it empties the gauge, lets that be drawn and sets the wait
        // cursor. Later calls move the gauge. The range ends at frames - 1, so with 10 frames
        // numbered from 0 the last one, 9, fills it; a single frame still gets one step.
        if (!waitCursor_) {
            w_.Gauge1->setRange(0, std::max(1, frames - 1));
            w_.Gauge1->setValue(0);
            LetMessagesRun();
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            waitCursor_ = true;
            return;
        }
        w_.Gauge1->setValue(frame);
        LetMessagesRun();
    }

    // The user's Stop, or the main window going away: either ends the run
    // after the picture in hand.
    bool StopWanted() override
    {
        // The main window's closing is turned into CancelRequested, so it stays in force for the
        // rest of the run like a press of Stop.
        if (f_.Closing())
            w_.CancelRequested = true;
        return w_.CancelRequested;
    }

    void LetEventsRun() override { LetMessagesRun(); }

private:
    TRUN_FORM& w_;
    const TForm1& f_;
    bool waitCursor_ = false;
};

// Carries one run from the checks to the report. Form1 and its probe are used without a test, so
// the main window must exist and have a video open.
void TRUN_FORM::RunConversion()
{
    // Raises runExecuting_ for as long as this function is running and drops it on every way out.
    // reject and FormActivate go by this flag.
    struct Executing {
        bool& flag;
        explicit Executing(bool& f) : flag(f) { flag = true; }
        ~Executing() { flag = false; }
    } executing(runExecuting_);

    TForm1& f = *Form1;
    // The main window keeps the video open until the run lets go of it.
    TForm1::ProbeUse probeInUse(f);
    // Cleared before the checks, so a run refused for its destination leaves no figures of the run
    // before.
    lastRun_ = RunFigures{};
    Converting = true;
    QString folder;
    if (!DestinationReady(folder)) {
        Converting = false;
        return;
    }
    const framory::ConversionSettings settings = SettingsFromWindows(folder);
    // Cleared right before the engine starts, so a stop asked for in an earlier run or during the
    // destination check does not end this one.
    CancelRequested = false;
    framory::ConversionResult result;
    {
        // The inner block ends the host before anything is reported, so the wait cursor is gone
        // when the boxes come up.
        WindowHost host(*this, f);
        result = framory::Convert(*f.probe, settings, host);
    }
    framory::HandBackToMainWindow(f, settings, result);
    KeepFigures(result);
    // A declined run returns before completed is set and without a report; its figures have been
    // kept all the same.
    if (result.declined) {
        Converting = false;
        return;
    }
    lastRun_.completed = true;
    if (result.stopped) {
        // a stopped run still owes the news of pictures it could not write
        ReportFailures();
        Converting = false;
        return;
    }
    // The user called the animation off, so there is nothing to report; the window just has to be
    // usable again.
    if (settings.animatedGif && result.cancelled) {
        LetMessagesRun();
        Converting = false;
        setEnabled(true);
        return;
    }
    ReportRun(result);
    // Clicks that piled up are delivered while the window may still be disabled, and a disabled
    // window drops them. Enabling it first would let them press its buttons.
    LetMessagesRun();
    setEnabled(true);
    Converting = false;
}

// A chosen folder must be named; a missing one is made, one new level only
// (missing parents are not made). `folder` is left empty for the video's own.
bool TRUN_FORM::DestinationReady(QString& folder)
{
    // With the image's own folder chosen, the caller's empty string is left as it is, whatever
    // text Edit1 still holds.
    if (!RadioButton2->isChecked())
        return true;
    folder = Edit1->text();
    if (folder.isEmpty()) {
        framory::Ask(this, framory::BoxButtons::Ok, QStringLiteral("          Please select output folder!"));
        return false;
    }
    // Also fails where a file already has that name: it is not a folder, and mkdir cannot make one
    // in its place. With "a" existing but not "a/b", the name "a/b/c" is refused.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        framory::Ask(this, framory::BoxButtons::Ok, QStringLiteral("          Error! current path is disabled!"));
        return false;
    }
    return true;
}

// Everything the run needs, read once from the two windows before its first
// picture.
framory::ConversionSettings TRUN_FORM::SettingsFromWindows(const QString& folder) const
{
    framory::ConversionSettings s = framory::SettingsFromMainWindow(*Form1);
    const int formatIndex = ComboBox1->currentIndex();
    // Taken while animatedGif still holds the main window's choice; the assignment below narrows
    // it to the list's first entry.
    s.formatKey = s.animatedGif ? QStringLiteral("gif") : QLatin1String(framory::SerialFormatAt(formatIndex).key);
    // the animation is the one entry of its list
    s.animatedGif = s.animatedGif && formatIndex == 0;
    s.options = OptionsFromControls();
    s.gifQuality = RadioButton3->isChecked()   ? framory::GifQuality::Best
                   : RadioButton4->isChecked() ? framory::GifQuality::General
                                               : framory::GifQuality::Good;
    bool ok = false;
    s.gifDelayMs = ani_delay->text().toInt(&ok);
    // Used for an empty field and for a number too large for an int; it is the delay the field
    // starts with.
    if (!ok)
        s.gifDelayMs = 50;
    s.folder = folder;
    s.overwrite = framory::OverwritePolicy::Ask;
    const int at = PicturesAt->currentIndex();
    // Entries 1 and 3 both look for scenes and differ in scenePicture below: 3 gives Scenes with
    // Sharpest, 1 gives Scenes with First. Entry 0, or no entry, gives Interval.
    s.picturesAt = at == 1 || at == 3 ? framory::PicturesAt::Scenes
                   : at == 2          ? framory::PicturesAt::KeyFrames
                                      : framory::PicturesAt::Interval;
    s.scenePicture = at == 3 ? framory::ScenePicture::Sharpest : framory::ScenePicture::First;
    s.skipRepeats = SkipRepeats->isChecked();
    return s;
}

// Reads the groups of every format, hidden or not, so it need not know which format is chosen.
// Each chain of tests ends in a default, so the result is complete even if no button of a set were
// checked.
framory::FormatOptions TRUN_FORM::OptionsFromControls() const
{
    using Colours = framory::FormatOptions::Colours;
    framory::FormatOptions o;
    o.jpegQuality = jpeg_quality->value();
    o.bmp = bmp_bw->isChecked()    ? Colours::BlackWhite
            : bmp_bw1->isChecked() ? Colours::BlackWhiteDithered
            : bmp_16->isChecked()  ? Colours::Sixteen
            : bmp_256->isChecked() ? Colours::Palette256
                                   : Colours::TrueColour;
    o.tga = tga_bw->isChecked()    ? Colours::BlackWhite
            : tga_256->isChecked() ? Colours::Palette256
                                   : Colours::TrueColour;
    o.tgaCompressed = tga_comession->isChecked();
    o.tif = TIF_BW->isChecked()    ? Colours::BlackWhite
            : TIF_256->isChecked() ? Colours::Palette256
                                   : Colours::TrueColour;
    switch (TIF_COMBOBOX1->currentIndex()) {
    case 1: o.tifCompression = framory::TiffCompression::Lzw; break;
    case 2: o.tifCompression = framory::TiffCompression::Jpeg; break;
    case 3: o.tifCompression = framory::TiffCompression::Zip; break;
    default: o.tifCompression = framory::TiffCompression::None; break;
    }
    o.iconSize = ico_size_16->isChecked() ? 16 : ico_size_64->isChecked() ? 64 : 32;
    o.icon = ico_16->isChecked() ? Colours::Sixteen : ico_32->isChecked() ? Colours::TrueColour : Colours::Palette256;
    o.iconTransparent = ico_tc->isChecked();
    // rgb() carries the alpha in its top byte; the mask leaves 0xRRGGBB, so an opaque #ff8000 goes
    // from 0xFFFF8000 to 0xFF8000.
    o.iconTransparentColour = IconColour.rgb() & 0xFFFFFF;
    return o;
}

// Copies the figures into lastRun_, from which the report functions read them. It leaves completed
// alone, which RunConversion sets once the run was not declined.
void TRUN_FORM::KeepFigures(const framory::ConversionResult& r)
{
    lastRun_.written = r.written;
    lastRun_.failed = r.failed;
    lastRun_.skipped = r.skipped;
    lastRun_.started = r.loopReached;
    lastRun_.stopped = r.stopped;
    lastRun_.lastError = r.lastError;
    lastRun_.outputFile = r.lastFile;
    lastRun_.repeated = r.repeated;
    lastRun_.repeatedFrom = r.repeatedFromUs;
}

// Pictures that could not be written are never passed over in silence.
void TRUN_FORM::ReportFailures()
{
    if (lastRun_.failed == 0)
        return;
    // Lets pending repaints through, so the gauge shows its last state behind the box.
    LetMessagesRun();
    framory::Ask(this, framory::BoxButtons::Ok,
                 QStringLiteral("   %1 of the pictures could not be written!\r   %2")
                     .arg(lastRun_.failed)
                     .arg(lastRun_.lastError));
}

// The end of a run that was not stopped: failures, repeated frames, and
// either the news that nothing new was written or the offer to open the
// destination folder.
void TRUN_FORM::ReportRun(const framory::ConversionResult& result)
{
    ReportFailures();
    // These pictures were written but show an earlier frame again, so they are reported apart from
    // the failures. A negative position is shown as the start of the video.
    if (lastRun_.repeated > 0) {
        LetMessagesRun();
        framory::Ask(this, framory::BoxButtons::Ok,
                     QStringLiteral("   %1 of the pictures repeat the last readable frame:\r   the video "
                                    "could not be read past %2.")
                         .arg(lastRun_.repeated)
                         .arg(TForm1::TimeText(std::max<std::int64_t>(0, lastRun_.repeatedFrom),
                                               QStringLiteral("hh:mm:ss:zzz"))));
    }
    if (result.repeatsLeftOut > 0) {
        LetMessagesRun();
        framory::Ask(this, framory::BoxButtons::Ok,
                     QStringLiteral("   %1 of the pictures showed nothing new\r   and were left out.")
                         .arg(result.repeatsLeftOut));
    }
    // With 5 rounds all skipped, the news is that nothing was written; with 3 written and 2
    // skipped, the folder is offered. If nothing was written but some pictures failed, neither box
    // comes, as ReportFailures has already spoken.
    if (lastRun_.written == 0 && lastRun_.failed == 0 && result.skipped > 0) {
        // every existing file was kept: there is nothing new to open
        LetMessagesRun();
        framory::Ask(this, framory::BoxButtons::Ok,
                     QStringLiteral("   Nothing was written: the existing files were kept."));
    } else if (lastRun_.written > 0 && result.skipped != result.rounds) {
        LetMessagesRun();
        const framory::BoxAnswer answer =
            framory::Ask(this, framory::BoxButtons::OkCancel,
                         QStringLiteral("                 Generation process finish!\r         Do you want to "
                                        "open destination folder?"));
        // The folder is taken from the run's output file rather than from Edit1, which does not
        // name the destination when the image's own folder was chosen.
        if (answer == framory::BoxAnswer::Ok)
            TForm1::OpenWithShell(
                QUrl::fromLocalFile(QFileInfo(lastRun_.outputFile).absolutePath() + QLatin1Char('/')));
    }
}
