/*
 * Draws a push button from a four-cell picture strip and runs its hover fade. The pointer handlers
 * choose a look through Show, and paintEvent picks the matching cell. With Ani on, entering and
 * leaving just set a direction and start the timer; each tick then mixes the normal and hover
 * cells into normalFace_ through the shared blend table, until the level runs past 0 or 255. A
 * left press, a left release or hiding stops the fade at once.
 */
#include "app/shell/KivButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <memory>

namespace {

// Rounds towards minus infinity, where plain integer division would round towards zero: -1 gives
// -(256 / 256) = -1 and -257 gives -(512 / 256) = -2.
int FloorDiv256(int v) { return v >= 0 ? v / 256 : -((-v + 255) / 256); }

using BlendTable = std::array<std::array<std::int32_t, 511>, 256>;

const BlendTable* SharedBlendTable()
{
    static const std::unique_ptr<const BlendTable> table = [] {
        auto t = std::make_unique<BlendTable>();
        for (int a = 0; a < 256; ++a)
            for (int d = -255; d <= 255; ++d)
                (*t)[a][d + 255] = FloorDiv256(a * d);
        return std::unique_ptr<const BlendTable>(std::move(t));
    }();
    return table.get();
}

} // namespace

TKivButton::TKivButton(QWidget* parent) : QWidget(parent), blendTable_(SharedBlendTable())
{
    resize(105, 105);
    setAttribute(Qt::WA_Hover, false);
    fadeTimer_.setInterval(10);
    QObject::connect(&fadeTimer_, &QTimer::timeout, this, [this] { FadeTimerTick(); });
}

TKivButton::~TKivButton() = default;

std::uint8_t TKivButton::BlendByte(int level, std::uint8_t n, std::uint8_t h)
{
    // A negative step wraps through the low byte. With level 128, n 200 and h 100, 128 * -100 /
    // 256 is -50, whose low byte is 206; 200 + 206 = 406 wraps to 150, halfway.
    return std::uint8_t(n + std::uint8_t(FloorDiv256(level * (int(h) - int(n))) & 0xFF));
}

void TKivButton::SetPicture(const QImage& picture)
{
    picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB888);
    if (picture_.width() > 0 && picture_.height() > 0) {
        // A 420 x 105 strip gives a 105 x 105 button. FadeTimerTick relies on this, since it takes
        // the button's width as the cell width.
        resize(picture_.width() / 4, picture_.height());
        ani_ = true;
    }
    update();
}

QImage& TKivButton::PictureCanvas()
{
    if (picture_.isNull()) {
        picture_ = QImage(width(), height(), QImage::Format_RGB888);
        picture_.fill(Qt::white);
    }
    return picture_;
}

void TKivButton::Show(Shown what)
{
    shown_ = what;
    repaint();
}

void TKivButton::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter p(this);
    const int w = CellWidth(), h = picture_.height();
    // A disabled button always shows its disabled cell; otherwise the look
    // last drawn by the pointer handlers stays until the next one.
    int cell = 0;
    if (!isEnabled())
        cell = 3;
    else if (shown_ == Shown::Cell1)
        cell = 1;
    else if (shown_ == Shown::Cell2)
        cell = 2;
    else if (shown_ == Shown::Blended && !normalFace_.isNull()) {
        p.drawImage(QPoint(0, 0), normalFace_);
        return;
    }
    p.drawImage(QRect(0, 0, w, h), picture_, QRect(cell * w, 0, w, h));
}

void TKivButton::PointerEntered()
{
    // fadeLevel_ is left alone, so entering again during a fade-out turns back from the current
    // mix: from 155 the next ticks draw 155, 165 and so on.
    if (ani_ && isEnabled()) {
        fadingIn_ = true;
        fadingOut_ = false;
        fadeTimer_.start();
    } else if (isEnabled()) {
        Show(Shown::Cell1);
    }
    if (OnMouseEnter)
        OnMouseEnter();
}

void TKivButton::PointerLeft()
{
    if (ani_ && isEnabled()) {
        fadingOut_ = true;
        fadingIn_ = false;
        fadeTimer_.start();
    } else if (isEnabled()) {
        Show(Shown::Cell0);
    }
    if (OnMouseLeave)
        OnMouseLeave();
}

void TKivButton::LeftButtonDown()
{
    fadeTimer_.stop();
    fadingIn_ = fadingOut_ = false;
    // The level of a finished fade-in, so that leaving after the click fades out from the full
    // hover look.
    fadeLevel_ = 255;
    Show(Shown::Cell2);
}

void TKivButton::LeftButtonUp()
{
    fadeTimer_.stop();
    fadingIn_ = fadingOut_ = false;
    Show(Shown::Cell1);
}

void TKivButton::Blend()
{
    const int w = normalFace_.width(), h = normalFace_.height();
    const auto& row = (*blendTable_)[std::clamp(fadeLevel_, 0, 255)];
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes; w * 3
        // covers just the RGB888 pixels.
        std::uint8_t* n = normalFace_.scanLine(y);
        const std::uint8_t* hv = hoverFace_.constScanLine(y);
        for (int i = 0; i < w * 3; ++i)
            n[i] = std::uint8_t(n[i] + std::uint8_t(row[int(hv[i]) - int(n[i]) + 255] & 0xFF));
    }
}

void TKivButton::FadeTimerTick()
{
    const int w = width(), h = height();
    // Both faces are refreshed from the strip at every tick, so each mix
    // starts from the clean normal cell.
    normalFace_ = picture_.isNull() ? QImage(w, h, QImage::Format_RGB888) : picture_.copy(0, 0, w, h);
    hoverFace_ = picture_.isNull() ? QImage(w, h, QImage::Format_RGB888) : picture_.copy(w, 0, w, h);
    if (fadingIn_) {
        Blend();
        Show(Shown::Blended);
        fadeLevel_ += 10;
    }
    if (fadingOut_) {
        Blend();
        Show(Shown::Blended);
        fadeLevel_ -= 10;
    }
    // A fade-in from 0 draws levels 0 to 250 in 26 ticks; the last raises the level to 260, which
    // is set to 255 while the plain hover cell replaces the mix. A fade-out from 255 ends likewise
    // after drawing 5, when -5 becomes 0.
    if (fadeLevel_ < 0 || fadeLevel_ > 255) {
        if (fadingIn_) {
            fadeLevel_ = 255;
            Show(Shown::Cell1);
        } else if (fadingOut_) {
            fadeLevel_ = 0;
            Show(Shown::Cell0);
        }
        fadeTimer_.stop();
        fadingIn_ = fadingOut_ = false;
    }
}

void TKivButton::enterEvent(QEnterEvent* e)
{
    QWidget::enterEvent(e);
    PointerEntered();
}

void TKivButton::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    PointerLeft();
}

void TKivButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        LeftButtonDown();
    if (OnMouseDown)
        OnMouseDown(e);
}

void TKivButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        LeftButtonUp();
    if (OnMouseUp)
        OnMouseUp(e);
    // Tested after OnMouseUp has run, so a handler that disables the button there also suppresses
    // the click. Releasing outside the button cancels it too.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled() && OnClick)
        OnClick();
}

void TKivButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        // back to the resting look: normal when enabled, disabled otherwise
        shown_ = Shown::Cell0;
        update();
    }
}

void TKivButton::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // A hidden button loses the pointer without a leave event; shown again
    // (its window reopened) it starts from its resting look.
    fadeTimer_.stop();
    fadingIn_ = fadingOut_ = false;
    fadeLevel_ = 0;
    shown_ = Shown::Cell0;
}
