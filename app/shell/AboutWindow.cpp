/*
 * Builds the frameless About dialog from a skin picture, with labels and a close button placed at
 * fixed coordinates on it. The constructor puts the dialog in the global about_form and the
 * destructor takes it out again. Clicks on the link come through the event filter, those on the
 * close button through its OnClick.
 */
#include "app/shell/AboutWindow.h"

#include "app/assets/Art.h"
#include "app/shell/DesktopOpen.h"

#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

Tabout_form* about_form = nullptr;

Tabout_form::Tabout_form() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    about_form = this;
    Image1 = framory::InstallSkin(this, {"about_form", "About Framory", "about_skin", {400, 234}});
    setModal(true);
    Image1->OnMouseDown = [this](QMouseEvent*) { Image1MouseDown(); };
    move(417, 334);

    // Each label is a child of the dialog, so Qt deletes it along with the dialog.
    auto label = [this](const char* name, const QString& text, const QRect& r, const QString& style) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setFont(framory::SkinFont(11));
        l->setStyleSheet(QStringLiteral("background: transparent; ") + style);
        l->setGeometry(r);
        return l;
    };
    Label6 = label("Label6", QStringLiteral("3.4"), QRect(361, 81, 21, 16), "color: #1f3f63;");
    Label6->setFont(framory::SkinFont(13, true));
    Label4 = label("Label4", QStringLiteral("Learn more information please visit"), QRect(24, 164, 162, 13),
                   "color: black;");
    Label4->adjustSize();
    Label2 = label("Label2", framory::HomePageAddress(), QRect(24, 180, 173, 13), "color: blue;");
    QFont link = Label2->font();
    link.setUnderline(true);
    // font() gave a copy, so the underline shows only once the font is set back.
    Label2->setFont(link);
    Label2->adjustSize();
    Label2->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal for plain text, so the dialog watches its mouse events.
    Label2->installEventFilter(this);
    Label1 =
        label("Label1", QStringLiteral("\u00A9 The Framory developers"), QRect(174, 208, 212, 13), "color: #4a5562;");
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    KivButton2 = new TKivButton(this);
    KivButton2->setObjectName("KivButton2");
    KivButton2->SetPicture(framory::LoadArt("close_button"));
    KivButton2->SetAni(true);
    KivButton2->setGeometry(343, 1, 45, 19);
    KivButton2->OnClick = [this] { KivButton2Click(); };

    FormCreate();
}

Tabout_form::~Tabout_form()
{
    // Only the dialog the pointer names clears it, so destroying an older one does not lose a
    // newer one.
    if (about_form == this)
        about_form = nullptr;
}

void Tabout_form::FormCreate() { framory::ApplyRoundedShape(this); }

void Tabout_form::Image1MouseDown()
{
    // Image1 drags the window itself (DragsWindow), with either button.
}

bool Tabout_form::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // The label also gets the release when the pointer has left it during the press; the
        // position check lets the user back out that way.
        if (m->button() == Qt::LeftButton && Label2->rect().contains(m->position().toPoint()))
            Label2Click();
    }
    return QDialog::eventFilter(watched, event);
}

// The label's text is also the address opened, so changing the text changes where the click leads.
void Tabout_form::Label2Click() { framory::OpenWithShell(QUrl(Label2->text())); }

void Tabout_form::KivButton2Click() { close(); }
