/*
 * Shows a picture unscaled from the control's top left corner and passes pointer events to the
 * callbacks together with the control itself, so one handler can serve several controls.
 */
#include "app/shell/KivImage.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

TKivImage::TKivImage(QWidget* parent) : QWidget(parent) {}

QImage& TKivImage::PictureCanvas()
{
    // A picture of another size is replaced too: the old one is copied to the top left, cut off or
    // surrounded by white. Nothing here schedules a repaint, so a caller that paints into it must
    // call update.
    if (picture_.isNull() || picture_.size() != size()) {
        QImage fresh(size(), QImage::Format_RGB32);
        fresh.fill(Qt::white);
        if (!picture_.isNull()) {
            QPainter p(&fresh);
            p.drawImage(QPoint(0, 0), picture_);
        }
        picture_ = fresh;
    }
    return picture_;
}

void TKivImage::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void TKivImage::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), picture_);
}

void TKivImage::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TKivImage::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TKivImage::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(this, e);
}

void TKivImage::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(this, e);
}
