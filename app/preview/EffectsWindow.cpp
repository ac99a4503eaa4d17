#include "app/preview/EffectsWindow.h"

#include "app/assets/Art.h"
#include "app/shell/MainWindow.h"

#include <QCloseEvent>

bool EffectsDocked = false;
TForm3* Form3 = nullptr;

namespace {

// Button number, place and tag of each effect button, in effect order.
struct EffectButton {
    int number;
    int top;
};
constexpr EffectButton kEffectButtons[12] = {{1, 28},   {2, 68},   {3, 108},  {5, 148},  {6, 188},  {7, 228},
                                             {8, 268},  {9, 308},  {10, 348}, {11, 388}, {12, 428}, {13, 468}};

} // namespace

TForm3::TForm3() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    Form3 = this;
    setObjectName("Form3");
    setWindowTitle(QStringLiteral("Form3"));
    setFont(framory::SkinFont(11));

    Image1 = new TSkinImage(this);
    Image1->setObjectName("Image1");
    Image1->SetPicture(framory::LoadArt("effects_skin"));
    Image1->move(0, 0);
    Image1->DragsWindow = true;
    setFixedSize(202, 529);

    for (int tag = 0; tag < 12; ++tag) {
        auto* b = new TKivButton(this);
        b->setObjectName(QStringLiteral("KivButton%1").arg(kEffectButtons[tag].number));
        b->setProperty("Tag", tag);
        b->SetPicture(framory::LoadArt(QStringLiteral("fx_button_%1").arg(tag)));
        b->setGeometry(4, kEffectButtons[tag].top, 192, 40);
        KivButton[kEffectButtons[tag].number] = b;
    }
    auto* close = new TKivButton(this);
    close->setObjectName("KivButton4");
    close->setProperty("Tag", 3);
    close->SetPicture(framory::LoadArt("close_button"));
    close->setGeometry(144, 0, 45, 19);
    close->OnClick = [this] { KivButton4Click(); };
    KivButton[4] = close;

    FormCreate();
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::FormCreate() { framory::ApplyRoundedShape(this); }

void TForm3::SlideOut()
{
    if (Form1)
        move(Form1->x() + Form1->width() - 2, Form1->y());
    EffectsDocked = true;
}

void TForm3::KivButton4Click() { close(); }

void TForm3::closeEvent(QCloseEvent* e)
{
    EffectsDocked = false;
    if (Form1)
        Form1->KivButton1->setEnabled(true);
    QWidget::closeEvent(e);
}
