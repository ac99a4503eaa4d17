#include "app/convert/ConversionWindow.h"

#include "app/assets/Art.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

TRUN_FORM* RUN_FORM = nullptr;

namespace {

const char* const kStyle = R"(
QLabel { background: transparent; color: #1f2328; }
QRadioButton { background: transparent; color: #1f2328; }
QLineEdit#Edit1 { background: white; border: none; color: #1f2328; }
QComboBox { background: white; color: #1f2328; border: 1px solid #a8b3bf; border-radius: 3px; padding: 0 3px; }
QComboBox:hover { border-color: #2f80d1; }
QGroupBox { border: 1px solid #b4bdc8; border-radius: 4px; margin-top: 6px; background: #f3f3f3; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #1f3f63; }
QProgressBar { border: 1px solid #a8b3bf; border-radius: 3px; background: white; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5aa6ee, stop:1 #2f80d1); border-radius: 2px; }
)";

} // namespace

TRUN_FORM::TRUN_FORM() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    RUN_FORM = this;
    setObjectName("RUN_FORM");
    setWindowTitle(QStringLiteral("Framory"));
    setFont(framory::SkinFont(11));
    setStyleSheet(QString::fromLatin1(kStyle));
    setModal(true);

    Image1 = new TSkinImage(this);
    Image1->setObjectName("Image1");
    Image1->SetPicture(framory::LoadArt("run_skin"));
    Image1->move(0, 0);
    Image1->DragsWindow = true;
    setFixedSize(459, 326);

    KivButton2 = new TKivButton(this);
    KivButton2->setObjectName("KivButton2");
    KivButton2->SetPicture(framory::LoadArt("close_button"));
    KivButton2->setGeometry(399, 1, 45, 19);

    auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    Label1 = label("Label1", QStringLiteral("Destination Folder :"), 24, 48);
    RadioButton1 = new QRadioButton(QStringLiteral("Original Image Folder"), this);
    RadioButton1->setObjectName("RadioButton1");
    RadioButton1->setGeometry(32, 68, 153, 17);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("To Folder "), this);
    RadioButton2->setObjectName("RadioButton2");
    RadioButton2->setGeometry(32, 90, 81, 16);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setFrame(false);
    Edit1->setGeometry(111, 88, 282, 19);

    MAIN_BUTTON5 = new TSkinImage(this);
    MAIN_BUTTON5->setObjectName("MAIN_BUTTON5");
    MAIN_BUTTON5->SetPicture(framory::LoadArt("folder_button"));
    MAIN_BUTTON5->move(272, 48);
    MAIN_BUTTON5->hide();
    openfolderbutton = new TKivButton(this);
    openfolderbutton->setObjectName("openfolderbutton");
    openfolderbutton->SetPicture(MAIN_BUTTON5->Picture());
    openfolderbutton->setGeometry(400, 88, 20, 20);

    Label2 = label("Label2", QStringLiteral("Output Format :"), 24, 116);
    Label3 = label("Label3", QStringLiteral("File Format "), 48, 137);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->setGeometry(112, 134, 281, 20);

    auto group = [this](const char* name) {
        auto* g = new QGroupBox(QStringLiteral("Setup"), this);
        g->setObjectName(name);
        g->setGeometry(112, 158, 281, 64);
        g->hide();
        return g;
    };
    jpeg_setup = group("jpeg_setup");
    bmp_setup = group("bmp_setup");
    tga_setup = group("tga_setup");
    gif_setup = group("gif_setup");
    TIF_SETUP = group("TIF_SETUP");
    ICO_SETUP = group("ICO_SETUP");

    Label4 = label("Label4", QStringLiteral("Current Progress :"), 16, 240);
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

    FormCreate();
}

TRUN_FORM::~TRUN_FORM()
{
    if (RUN_FORM == this)
        RUN_FORM = nullptr;
}

void TRUN_FORM::FormCreate() { framory::ApplyRoundedShape(this); }
