#pragma once
// TKivImage: a picture control that reports the pointer entering and leaving,
// so that a window can swap the picture itself (the answer buttons of the
// confirmation box paint their faces this way).
#include <QImage>
#include <QWidget>

#include <functional>

class TKivImage : public QWidget {
public:
    explicit TKivImage(QWidget* parent = nullptr);

    // The picture's drawing surface; an empty picture first becomes one of
    // the control's size.
    QImage& PictureCanvas();
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);

    std::function<void(TKivImage*)> OnMouseEnter;
    std::function<void(TKivImage*)> OnMouseLeave;
    std::function<void(TKivImage*, QMouseEvent*)> OnMouseDown;
    std::function<void(TKivImage*, QMouseEvent*)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QImage picture_;
};
