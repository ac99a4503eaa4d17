/*
 * Paints the installer's pictures with QPainter, so no image files are needed. Two helpers draw a
 * film strip and a photograph around the painter's current origin or in a given rectangle, and the
 * banner and header pictures place them by moving and turning the painter between save and
 * restore. The window icon is made from the header picture, so a change there shows in both.
 */
#include "setup/SetupArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace framory::setup {

namespace {

// A strip of film with sprocket holes, `frames` frames long, drawn along +x
// from the origin; each frame shows a little landscape in shifting light.
void drawFilmStrip(QPainter& p, int frames, qreal frame, qreal height)
{
    // All measures follow the height: at 40 the holes are 4.8 wide and the pictures keep 8 clear
    // above and below.
    const qreal hole = height * 0.12;
    const qreal margin = height * 0.2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(24, 26, 32));
    p.drawRoundedRect(QRectF(0, 0, frames * frame, height), 3, 3);
    p.setBrush(QColor(235, 235, 225));
    // Only holes that fit whole are drawn. With 4 frames of 38 and height 40 the strip is 152
    // long, the step is 10.08, and the 15th hole, at 144, is the last.
    for (qreal x = hole * 0.6; x + hole < frames * frame; x += hole * 2.1) {
        p.drawRoundedRect(QRectF(x, margin * 0.28, hole, hole * 0.9), 1, 1);
        p.drawRoundedRect(QRectF(x, height - margin * 0.28 - hole * 0.9, hole, hole * 0.9), 1, 1);
    }
    for (int i = 0; i < frames; ++i) {
        const QRectF r(i * frame + frame * 0.08, margin, frame * 0.84, height - 2 * margin);
        QLinearGradient sky(r.topLeft(), r.bottomLeft());
        // Hues turn a little from frame to frame, here 200, 214, 228, 242; the remainder keeps
        // them below 360, as fromHsv requires.
        sky.setColorAt(0, QColor::fromHsv((200 + i * 14) % 360, 120, 250));
        sky.setColorAt(1, QColor::fromHsv((30 + i * 10) % 360, 90, 255));
        p.setBrush(sky);
        p.drawRect(r);
        QPainterPath hill;
        hill.moveTo(r.left(), r.bottom());
        hill.lineTo(r.left(), r.top() + r.height() * 0.7);
        hill.quadTo(r.center().x(), r.top() + r.height() * (0.35 + 0.05 * i), r.right(), r.top() + r.height() * 0.75);
        hill.lineTo(r.right(), r.bottom());
        p.setBrush(QColor::fromHsv(110 + i * 8, 160, 150));
        p.drawPath(hill);
        p.setBrush(QColor(255, 236, 140));
        const qreal sun = r.width() * 0.16;
        // The sun moves right with the frames, from 25% of the width in the first to 61% in the
        // fourth.
        p.drawEllipse(QPointF(r.left() + r.width() * (0.25 + 0.12 * i), r.top() + r.height() * 0.28), sun, sun);
    }
}

// A photograph with a white border, a landscape inside.
void drawPhoto(QPainter& p, const QRectF& r, int hue)
{
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(QColor(252, 252, 250));
    p.drawRect(r);
    // All borders are taken from the width: a 56 x 50 photo has 4.48 at the sides and top and 11.2
    // at the bottom, leaving 47.04 x 34.32 for the picture.
    const QRectF in = r.adjusted(r.width() * 0.08, r.width() * 0.08, -r.width() * 0.08, -r.width() * 0.2);
    QLinearGradient sky(in.topLeft(), in.bottomLeft());
    sky.setColorAt(0, QColor::fromHsv(hue, 140, 240));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 60, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(in);
    QPainterPath hill;
    hill.moveTo(in.bottomLeft());
    hill.lineTo(in.left(), in.top() + in.height() * 0.65);
    hill.quadTo(in.center().x(), in.top() + in.height() * 0.3, in.right(), in.top() + in.height() * 0.7);
    hill.lineTo(in.bottomRight());
    p.setBrush(QColor(70, 150, 90));
    p.drawPath(hill);
}

} // namespace

QPixmap bannerPicture()
{
    QPixmap pm(164, 312);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A new pixmap has undefined contents, so this opaque gradient has to cover all of it before
    // anything else is drawn.
    QLinearGradient bg(0, 0, 0, 312);
    bg.setColorAt(0, QColor(18, 52, 110));
    bg.setColorAt(0.55, QColor(20, 96, 150));
    bg.setColorAt(1, QColor(30, 150, 170));
    p.fillRect(pm.rect(), bg);
    QRadialGradient glow(QPointF(120, 70), 120);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pm.rect(), glow);

    // The film runs in from the top left and turns into loose pictures.
    p.save();
    // Moving before turning makes the strip pivot on its own corner. It starts outside the left
    // edge and its top edge climbs to about (104, 49).
    p.translate(-30, 120);
    p.rotate(-28);
    drawFilmStrip(p, 4, 38, 40);
    p.restore();
    p.save();
    p.translate(78, 168);
    p.rotate(-8);
    drawPhoto(p, QRectF(0, 0, 56, 50), 200);
    p.restore();
    p.save();
    p.translate(92, 176);
    p.rotate(6);
    drawPhoto(p, QRectF(0, 0, 56, 50), 20);
    p.restore();
    p.save();
    p.translate(70, 190);
    p.rotate(-2);
    // Drawn last of the three, so it lies on top where the photos overlap.
    drawPhoto(p, QRectF(0, 0, 60, 54), 190);
    p.restore();

    QFont f("Liberation Sans");
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRectF(0, 256, 164, 30), Qt::AlignCenter, "Framory");
    f.setPixelSize(11);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(210, 232, 245));
    p.drawText(QRectF(0, 284, 164, 16), Qt::AlignCenter, "video to pictures");
    return pm;
}

QPixmap headerPicture()
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    p.translate(2, 30);
    p.rotate(-30);
    drawFilmStrip(p, 2, 17, 18);
    p.restore();
    p.save();
    p.translate(20, 18);
    p.rotate(6);
    drawPhoto(p, QRectF(0, 0, 25, 23), 200);
    p.restore();
    return pm;
}

QPixmap folderPicture()
{
    QPixmap pm(24, 24);
    // Clears the undefined contents and leaves the area around the drawing see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(170, 120, 20), 1));
    p.setBrush(QColor(238, 190, 70));
    QPainterPath back;
    // Coordinates on half pixels let the one-pixel outline fill whole pixels, which keeps straight
    // edges sharp under antialiasing.
    back.moveTo(2.5, 5.5);
    back.lineTo(9.5, 5.5);
    back.lineTo(11.5, 7.5);
    back.lineTo(21.5, 7.5);
    back.lineTo(21.5, 19.5);
    back.lineTo(2.5, 19.5);
    back.closeSubpath();
    p.drawPath(back);
    QLinearGradient front(0, 9, 0, 20);
    front.setColorAt(0, QColor(255, 220, 110));
    front.setColorAt(1, QColor(245, 195, 70));
    p.setBrush(front);
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 10), 1, 1);
    return pm;
}

QIcon windowIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // The 48-pixel picture is scaled down to 32 here; without this hint the scaling would be
    // coarse.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(pm.rect(), headerPicture());
    // Painting must be finished before the icon takes the pixmap.
    p.end();
    QIcon icon;
    icon.addPixmap(headerPicture());
    icon.addPixmap(pm);
    return icon;
}

} // namespace framory::setup
