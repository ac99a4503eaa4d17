#include "app/shell/WindowLook.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>


namespace framory {

QRegion RoundedWindowRegion(int width, int height)
{
    // Same outline as a rounded-rectangle region from (1, 1) to (w, h) with
    // 9 x 9 ellipses: the right and bottom edges are exclusive.
    const QRect r(1, 1, width - 1, height - 1);
    if (r.width() <= 0 || r.height() <= 0)
        return {};
    QPainterPath path;
    path.addRoundedRect(QRectF(r), 4.5, 4.5);
    return QRegion(path.toFillPolygon().toPolygon());
}

void ApplyRoundedShape(QWidget* window)
{
    window->setMask(RoundedWindowRegion(window->width(), window->height()));
    window->update();
}

bool StartSystemDrag(QWidget* child)
{
    QWidget* top = child->window();
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QWindow* handle = top->windowHandle();
    return handle && handle->startSystemMove();
}

QFont SkinFont(int pixelSize, bool bold, const QString& family)
{
    InstallFontSubstitutions();
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    // The old sans serif ran narrower than Arial at the same height; the
    // labels were placed for its widths, so its substitute is set a little
    // narrower too.
    if (family.compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) == 0)
        f.setStretch(93);
    return f;
}

void InstallFontSubstitutions()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    for (const char* name : {"MS Sans Serif", "Microsoft Sans Serif", "Arial"})
        QFont::insertSubstitution(QString::fromLatin1(name), QStringLiteral("Liberation Sans"));
}

QString HomePageAddress() { return QStringLiteral(FRAMORY_HOME_PAGE); }
QString SupportEmailAddress() { return QStringLiteral(FRAMORY_SUPPORT_EMAIL); }
QString ProductPageAddress() { return QStringLiteral(FRAMORY_HOME_PAGE); }

} // namespace framory

TSkinImage::TSkinImage(QWidget* parent) : QWidget(parent) {}

void TSkinImage::SetPicture(const QImage& picture, bool autoSize)
{
    picture_ = picture;
    if (autoSize && !picture_.isNull())
        resize(picture_.size());
    update();
}

void TSkinImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    if (Stretch)
        p.drawImage(rect(), picture_);
    else
        p.drawImage(QPoint(0, 0), picture_);
}

void TSkinImage::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(e);
    if (!DragsWindow)
        return;
    manualDrag_ = !framory::StartSystemDrag(this);
    if (manualDrag_)
        dragOffset_ = e->globalPosition().toPoint() - window()->pos();
}

void TSkinImage::mouseMoveEvent(QMouseEvent* e)
{
    if (manualDrag_ && (e->buttons() != Qt::NoButton))
        window()->move(e->globalPosition().toPoint() - dragOffset_);
}

void TSkinImage::mouseReleaseEvent(QMouseEvent* e)
{
    manualDrag_ = false;
    if (OnMouseUp)
        OnMouseUp(e);
    if (OnClick && rect().contains(e->position().toPoint()))
        OnClick();
}
