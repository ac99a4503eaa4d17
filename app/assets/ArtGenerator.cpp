// Draws every picture of Framory's skin: window backgrounds, button strips
// (four cells: normal, hover, pressed, disabled), timeline pieces, markers,
// effect icons and the program icon. This file is the editable source of the
// artwork; the build runs it and embeds the PNGs it writes.
//
// usage: framory_artgen <output folder> <name>...
#include "app/assets/EffectTable.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QSvgGenerator>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>

namespace {

// One palette for the whole set.
const QColor kAccent(0x2f, 0x80, 0xd1);
const QColor kAccentLight(0x5a, 0xa6, 0xee);
const QColor kAccentDark(0x1f, 0x5f, 0xa3);
const QColor kTitleTop(0x34, 0x3c, 0x48);
const QColor kTitleBottom(0x1d, 0x22, 0x29);
// Canvas fills opaque pictures with this colour and LightFace uses it as its default backdrop, so
// a button drawn on the bare window body has no visible box around its rounded corners.
const QColor kBody(0xe6, 0xe9, 0xee);
const QColor kCard(0xf3, 0xf3, 0xf3);
const QColor kCardAlt(0xeb, 0xeb, 0xeb);
const QColor kCardBorder(0xb4, 0xbd, 0xc8);
const QColor kCaption(0x1f, 0x3f, 0x63);
const QColor kText(0x1f, 0x23, 0x28);
// Backdrop of the player panel, the timeline, the markers and the default DarkFace. These are
// opaque pictures laid over one another, so a different shade in one of them would show as a
// rectangle.
const QColor kPlayer(0x1b, 0x1f, 0x24);
const QColor kPlayerEdge(0x30, 0x36, 0x3e);

// The size is in pixels, not points, because the text has to fit layouts given in fixed pixel
// coordinates. A point size would change with the screen resolution Qt reports.
QFont Font(int px, bool bold = false)
{
    QFont f("Liberation Sans");
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

QImage Canvas(int w, int h, bool alpha = false)
{
    // A new QImage holds undefined pixels, so the fill below is needed even where a caller paints
    // over most of it. The alpha form starts fully transparent and suits pictures whose corners
    // must let the background through.
    QImage img(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    img.fill(alpha ? Qt::transparent : kBody);
    return img;
}

QPainterPath Rounded(const QRectF& r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// Title bars of all windows share one gradient, so buttons drawn over them
// can repeat the slice of the bar they sit on.
QLinearGradient TitleGradient(int barHeight, int yOffset)
{
    // The gradient is moved up by the button's distance from the top of the bar. With barHeight 28
    // and yOffset 2 it runs from -2 to 26, so row 0 of the button gets the colour that row 2 of
    // the bar has.
    QLinearGradient g(0, -yOffset, 0, barHeight - yOffset);
    g.setColorAt(0, kTitleTop);
    g.setColorAt(1, kTitleBottom);
    return g;
}

// Declared ahead because the title bar below draws the icon, while the body stands further down
// with the other icon code.
void DrawAppIcon(QPainter& p, const QRectF& r);

void DrawTitleBar(QPainter& p, int width, int height, const QString& title, bool withIcon = true)
{
    p.fillRect(QRect(0, 0, width, height), TitleGradient(height, 0));
    p.fillRect(QRect(0, height - 1, width, 1), kAccent);
    int x = 8;
    if (withIcon) {
        // The icon keeps 4 pixels free above and below. A 28 pixel bar gives a 20 pixel icon and a
        // title starting at x = 34; a 22 pixel bar gives 14 and 28.
        const int s = height - 8;
        DrawAppIcon(p, QRectF(7, 4, s, s));
        x = 7 + s + 7;
    }
    p.setFont(Font(12, true));
    p.setPen(QColor(0xf2, 0xf5, 0xf8));
    // The text box is one pixel shorter than the bar, so the title is centred in the part above
    // the accent line.
    p.drawText(QRect(x, 0, width - x, height - 1), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// A group frame: rounded card with its caption in a pill on the top edge.
void DrawCard(QPainter& p, const QRect& r, const QString& caption, const QColor& fill = kCard)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kCardBorder, 1));
    p.setBrush(fill);
    // A one pixel pen is centred on the path, so the half pixel inset puts the outline exactly on
    // the outermost pixels of r. On whole coordinates antialiasing would spread it over two rows
    // at half strength.
    p.drawPath(Rounded(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5));
    if (!caption.isEmpty()) {
        p.setFont(Font(11, true));
        const int tw = p.fontMetrics().horizontalAdvance(caption);
        // The pill straddles the top edge: it begins 7 pixels above r and ends 7 below, so a
        // captioned card needs that much room over it. The caption gets 8 pixels of padding on
        // both sides. An empty caption leaves just the frame.
        QRectF pill(r.left() + 10, r.top() - 7, tw + 16, 14);
        p.setPen(Qt::NoPen);
        QLinearGradient g(0, pill.top(), 0, pill.bottom());
        g.setColorAt(0, kAccentLight);
        g.setColorAt(1, kAccent);
        p.setBrush(g);
        p.drawPath(Rounded(pill, 7));
        p.setPen(Qt::white);
        p.drawText(pill, Qt::AlignCenter, caption);
    }
    p.restore();
}

// Same half pixel inset as the card, with a smaller corner radius. It draws only the frame and
// ground of an input field; callers draw it after the card it lies on, or the card's fill would
// cover it.
void DrawField(QPainter& p, const QRect& r, const QColor& fill = Qt::white)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kCardBorder, 1));
    p.setBrush(fill);
    p.drawPath(Rounded(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3));
    p.restore();
}

// ---------------------------------------------------------------- glyphs
using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

// Like the other glyphs, this one works from the centre of r with fixed pixel offsets and does not
// scale. That lets the same function serve a whole 34 x 31 player cell or a 16 pixel slot beside a
// caption. Pen and brush are left changed, so a caller that draws on must set its own.
void GlyphPlay(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    QPolygonF t{{m.x() - 4.5, m.y() - 6}, {m.x() + 6, m.y()}, {m.x() - 4.5, m.y() + 6}};
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(t);
}
void GlyphPause(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The bars span -5 to -1.5 and 1.5 to 5 around the centre, which leaves a 3 pixel gap and
    // keeps the pair symmetric.
    p.drawRoundedRect(QRectF(m.x() - 5, m.y() - 6, 3.5, 12), 1, 1);
    p.drawRoundedRect(QRectF(m.x() + 1.5, m.y() - 6, 3.5, 12), 1, 1);
}
void GlyphStop(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(m.x() - 5.5, m.y() - 5.5, 11, 11), 1.5, 1.5);
}
void GlyphPrev(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(m.x() - 6, m.y() - 6, 2.5, 12));
    p.drawPolygon(QPolygonF{{m.x() + 5.5, m.y() - 6}, {m.x() - 3, m.y()}, {m.x() + 5.5, m.y() + 6}});
}
void GlyphNext(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(QRectF(m.x() + 3.5, m.y() - 6, 2.5, 12));
    p.drawPolygon(QPolygonF{{m.x() - 5.5, m.y() - 6}, {m.x() + 3, m.y()}, {m.x() - 5.5, m.y() + 6}});
}
void GlyphCamera(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath body;
    body.addRoundedRect(QRectF(m.x() - 7.5, m.y() - 4, 15, 10.5), 2, 2);
    body.addRect(QRectF(m.x() - 3, m.y() - 6.5, 6, 3));
    QPainterPath lens;
    lens.addEllipse(m + QPointF(0, 1.2), 3.2, 3.2);
    // The lens is cut out of the body as a path rather than painted over it. A ring of whatever
    // face lies beneath then shows between the 3.2 radius hole and the 1.6 radius dot, and the
    // glyph needs no knowledge of the background colour.
    p.drawPath(body.subtracted(lens));
    p.drawEllipse(m + QPointF(0, 1.2), 1.6, 1.6);
}
void GlyphFolder(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPainterPath f;
    f.moveTo(m.x() - 7, m.y() - 5);
    f.lineTo(m.x() - 2.5, m.y() - 5);
    f.lineTo(m.x() - 1, m.y() - 3.5);
    f.lineTo(m.x() + 7, m.y() - 3.5);
    f.lineTo(m.x() + 7, m.y() + 5.5);
    f.lineTo(m.x() - 7, m.y() + 5.5);
    f.closeSubpath();
    p.drawPath(f);
    // The front flap covers the lower part of the outline in a tint derived from the ink, so it
    // follows the hover, pressed and disabled inks without a second colour argument.
    p.setBrush(c.lighter(135));
    p.drawRect(QRectF(m.x() - 7, m.y() - 1.5, 14, 7));
}
void GlyphMinimise(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.fillRect(QRectF(m.x() - 5, m.y() + 2, 10, 2), c);
}
void GlyphClose(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    // Flat caps would cut the ends of these diagonal strokes at a slant; round caps keep the four
    // tips of the cross alike.
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(m.x() - 4, m.y() - 4), QPointF(m.x() + 4, m.y() + 4));
    p.drawLine(QPointF(m.x() + 4, m.y() - 4), QPointF(m.x() - 4, m.y() + 4));
}
void GlyphHelp(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.center(), 5.5, 5.5);
    // This changes the painter's font as well as its pen, which is why LightFace saves the painter
    // around the glyph call. Without that, the caption after it would be set in this 9 pixel font.
    p.setFont(Font(9, true));
    p.drawText(r, Qt::AlignCenter, "?");
}
void GlyphInfo(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r.center(), 5.5, 5.5);
    p.setFont(Font(9, true));
    p.drawText(r, Qt::AlignCenter, "i");
}
void GlyphHome(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF{{m.x() - 6.5, m.y() - 0.5}, {m.x(), m.y() - 6.5}, {m.x() + 6.5, m.y() - 0.5}});
    p.drawRect(QRectF(m.x() - 4.5, m.y() - 1, 9, 6.5));
}
void GlyphMail(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(QPen(c, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(m.x() - 6.5, m.y() - 4.5, 13, 9));
    p.drawPolyline(QPolygonF{{m.x() - 6.5, m.y() - 4.5}, {m.x(), m.y() + 0.8}, {m.x() + 6.5, m.y() - 4.5}});
}
void GlyphSparkle(QPainter& p, const QRectF& r, const QColor& c)
{
    const QPointF m = r.center();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF star;
    // Eight points 45 degrees apart alternate between radius 6.5 and 2, which gives a star with
    // four rays. Point 0 is straight up at (0, -6.5) from the centre, and point 1 lies at about
    // (1.4, -1.4).
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        const double rad = (i % 2) ? 2.0 : 6.5;
        star << QPointF(m.x() + rad * std::sin(a), m.y() - rad * std::cos(a));
    }
    p.drawPolygon(star);
}

// ---------------------------------------------------------------- buttons
enum Look { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

using FaceFn = std::function<void(QPainter&, const QRect&, Look)>;

// Four cells side by side, each drawn by the face function.
QImage Strip(int cw, int ch, const FaceFn& face)
{
    // The strip is four cells wide, so a 34 x 31 button becomes a 136 x 31 picture. The values of
    // Look are the cell positions: the pressed face of that button starts at x = 68.
    QImage img = Canvas(cw * 4, ch);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int k = 0; k < 4; ++k) {
        p.save();
        // The clip stops a face from spilling into its neighbour, for instance through a shadow or
        // gloss. The save and restore pair removes the clip again and also undoes the pen, brush
        // and font the face set, so the next cell starts from the same state.
        p.setClipRect(QRect(k * cw, 0, cw, ch));
        face(p, QRect(k * cw, 0, cw, ch), Look(k));
        p.restore();
    }
    return img;
}

// Light face for buttons on the body, with an optional glyph before the text.
FaceFn LightFace(const QString& text, Glyph glyph = nullptr, const QColor& back = kBody, int px = 11)
{
    // Capturing by value matters: the returned face is called later, inside Strip, when the
    // references passed to this function may no longer be valid. The glyph may be empty and is
    // tested before it is called.
    return [=](QPainter& p, const QRect& cell, Look look) {
        p.fillRect(cell, back);
        // The inset leaves room for the outline and for the drop line. The line lies one pixel
        // lower than the face and so still ends half a pixel inside the cell.
        QRectF r = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor top, bottom, edge, ink;
        switch (look) {
        case Normal:
            top = QColor(0xfd, 0xfd, 0xfe);
            bottom = QColor(0xe2, 0xe7, 0xed);
            edge = QColor(0x9f, 0xab, 0xb8);
            ink = kText;
            break;
        case Hover:
            top = QColor(0xf3, 0xf9, 0xff);
            bottom = QColor(0xcf, 0xe4, 0xfb);
            edge = kAccent;
            ink = QColor(0x0f, 0x4c, 0x8a);
            break;
        case Pressed:
            // The pressed gradient runs from dark to light, the reverse of the resting one.
            // Together with the missing drop line and the one pixel shift of glyph and caption,
            // this makes the button look pushed in.
            top = QColor(0xc4, 0xdc, 0xf6);
            bottom = QColor(0xe4, 0xef, 0xfb);
            edge = kAccentDark;
            ink = QColor(0x0f, 0x4c, 0x8a);
            break;
        case Disabled:
            top = bottom = QColor(0xee, 0xf0, 0xf2);
            edge = QColor(0xcc, 0xd2, 0xd8);
            ink = QColor(0xa3, 0xaa, 0xb2);
            break;
        }
        // a soft drop line under the resting button
        if (look != Pressed && look != Disabled) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 28));
            p.drawPath(Rounded(r.translated(0, 1), 4));
        }
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(edge, 1));
        p.setBrush(g);
        p.drawPath(Rounded(r, 4));
        const QPointF shift = look == Pressed ? QPointF(0, 1) : QPointF(0, 0);
        p.setFont(Font(px, true));
        const int tw = text.isEmpty() ? 0 : p.fontMetrics().horizontalAdvance(text);
        // The glyph slot is 16 pixels wide whatever the glyph, and the gap exists only when there
        // is a caption to separate it from. A button with just a glyph is therefore centred on the
        // glyph alone.
        const int gw = glyph ? 16 : 0;
        const int gap = (glyph && !text.isEmpty()) ? 4 : 0;
        // Glyph, gap and caption are centred as one group. In a 67 pixel cell with a caption 30
        // wide the group takes 50, so the glyph slot starts at 8.5 and the text at 28.5.
        const double x0 = cell.left() + (cell.width() - (tw + gw + gap)) / 2.0;
        if (glyph) {
            // a glyph may set its own font or pen: the caption keeps the face's
            p.save();
            glyph(p, QRectF(x0, cell.top(), gw, cell.height()).translated(shift), ink);
            p.restore();
        }
        if (!text.isEmpty()) {
            p.setPen(ink);
            // Two spare pixels of width keep the last letter whole when its shape reaches slightly
            // past the measured advance.
            p.drawText(QRectF(x0 + gw + gap, cell.top(), tw + 2, cell.height()).translated(shift),
                       Qt::AlignVCenter | Qt::AlignLeft, text);
        }
    };
}

// Dark face for the player controls and the effects panel.
FaceFn DarkFace(Glyph glyph, const QString& text = {}, const QImage& icon = {}, const QColor& back = kPlayer)
{
    // Two layouts share these colours. With an icon the cell shows the picture and a caption to
    // its right, and the glyph is ignored. Without one only the glyph is drawn, centred in the
    // cell, and the text is not used.
    return [=](QPainter& p, const QRect& cell, Look look) {
        p.fillRect(cell, back);
        QRectF r = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor top, bottom, edge, ink;
        switch (look) {
        case Normal:
            top = QColor(0x40, 0x48, 0x53);
            bottom = QColor(0x2b, 0x31, 0x39);
            edge = QColor(0x4c, 0x55, 0x61);
            ink = QColor(0xd8, 0xdd, 0xe3);
            break;
        case Hover:
            top = QColor(0x46, 0x98, 0xe6);
            bottom = QColor(0x27, 0x6c, 0xb3);
            edge = kAccentLight;
            ink = Qt::white;
            break;
        case Pressed:
            top = QColor(0x1d, 0x52, 0x88);
            bottom = QColor(0x2a, 0x68, 0xa6);
            edge = QColor(0x1a, 0x48, 0x78);
            ink = Qt::white;
            break;
        case Disabled:
            top = bottom = QColor(0x25, 0x2a, 0x30);
            edge = QColor(0x2f, 0x35, 0x3c);
            ink = QColor(0x50, 0x57, 0x60);
            break;
        }
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(edge, 1));
        p.setBrush(g);
        p.drawPath(Rounded(r, 4));
        const QPointF shift = look == Pressed ? QPointF(0, 1) : QPointF(0, 0);
        if (!icon.isNull()) {
            // The icon keeps its 32 x 32 size and is centred by height, so a 40 pixel cell leaves
            // 4 pixels above and below. Eight pixels of margin, the icon and a gap of 12 make up
            // the 52 at which the caption starts.
            const QRectF ir(cell.left() + 8, cell.top() + (cell.height() - 32) / 2.0, 32, 32);
            QImage shown = icon;
            // Only the local copy is turned grey. The captured icon stays in colour for the other
            // three looks, which the same face object draws.
            if (look == Disabled)
                shown = icon.convertToFormat(QImage::Format_Grayscale8);
            p.drawImage(ir.translated(shift), shown);
            p.setPen(QPen(look == Hover ? Qt::white : QColor(0x14, 0x17, 0x1b), 1));
            p.setBrush(Qt::NoBrush);
            // The frame is drawn half a pixel outside the icon, so it surrounds the picture
            // instead of covering its outermost pixels.
            p.drawRect(ir.translated(shift).adjusted(-0.5, -0.5, 0.5, 0.5));
            p.setFont(Font(13, true));
            p.setPen(ink);
            p.drawText(QRectF(cell.left() + 52, cell.top(), cell.width() - 56, cell.height()).translated(shift),
                       Qt::AlignVCenter | Qt::AlignLeft, text);
            return;
        }
        // Calling an empty std::function throws, hence the test.
        if (glyph)
            glyph(p, QRectF(cell).translated(shift), ink);
    };
}

// Title-bar buttons: flat over the bar, a rounded highlight under the pointer.
FaceFn TitleFace(Glyph glyph, int barHeight, int yOffset, bool danger)
{
    return [=](QPainter& p, const QRect& cell, Look look) {
        // The cell is opaque, so it repaints the slice of the title bar it will cover. barHeight
        // and yOffset must match the bar and the place where the button sits, or the slice will
        // stand out from its surroundings.
        QLinearGradient bar = TitleGradient(barHeight, yOffset);
        p.fillRect(cell, bar);
        // A button tall enough to reach the bottom of the bar must also repeat the accent line.
        // With barHeight 28 and yOffset 2 that takes a cell of at least 26 rows, and the line then
        // falls on row 25 of the cell.
        if (cell.height() + yOffset >= barHeight)
            p.fillRect(QRect(cell.left(), barHeight - 1 - yOffset, cell.width(), 1), kAccent);
        QColor ink(0xc9, 0xd1, 0xda);
        const QRectF r = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
        if (look == Hover || look == Pressed) {
            // Closing buttons light up red and the others grey. The pressed look darkens the same
            // fill, so both kinds need just one base colour.
            QColor fill = danger ? QColor(0xd9, 0x44, 0x3a) : QColor(0x4a, 0x55, 0x63);
            if (look == Pressed)
                fill = fill.darker(125);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPath(Rounded(r, 4));
            ink = Qt::white;
        } else if (look == Disabled) {
            ink = QColor(0x5a, 0x62, 0x6c);
        }
        // Unlike the light and dark faces, this one calls the glyph without testing it, so a title
        // button has to be given one.
        glyph(p, QRectF(cell).translated(0, look == Pressed ? 1 : 0), ink);
    };
}

// The big accent button.
FaceFn AccentFace(const QString& text, int px, bool round, const QColor& back)
{
    return [=](QPainter& p, const QRect& cell, Look look) {
        p.fillRect(cell, back);
        // The wider inset makes room for a deeper shadow: it is 1.5 pixels lower than the button
        // and still ends a pixel inside the cell.
        QRectF r = QRectF(cell).adjusted(2.5, 2.5, -2.5, -2.5);
        QColor top, bottom, edge, ink = Qt::white;
        switch (look) {
        case Normal:
            top = QColor(0x4a, 0x9b, 0xe8);
            bottom = QColor(0x1f, 0x62, 0xab);
            edge = QColor(0x18, 0x55, 0x96);
            break;
        case Hover:
            top = QColor(0x6c, 0xb4, 0xf6);
            bottom = QColor(0x2a, 0x76, 0xc6);
            edge = QColor(0x1d, 0x63, 0xad);
            break;
        case Pressed:
            top = QColor(0x17, 0x4e, 0x8a);
            bottom = QColor(0x25, 0x68, 0xb0);
            edge = QColor(0x12, 0x40, 0x70);
            break;
        case Disabled:
            top = QColor(0xc9, 0xcf, 0xd6);
            bottom = QColor(0xb5, 0xbc, 0xc4);
            edge = QColor(0xa5, 0xad, 0xb6);
            ink = QColor(0xee, 0xf0, 0xf2);
            break;
        }
        // One path, an ellipse or a rounded box, serves as shadow, body and clip of the gloss, so
        // the three cannot drift apart.
        QPainterPath shape = round ? QPainterPath() : Rounded(r, 7);
        if (round)
            shape.addEllipse(r);
        if (look != Pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 35));
            p.drawPath(shape.translated(0, 1.5));
        }
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.setPen(QPen(edge, 1));
        p.setBrush(g);
        p.drawPath(shape);
        // gloss
        p.setPen(Qt::NoPen);
        // The gloss is the lower end of an ellipse wider than the button. It starts 0.6 of the
        // height above the top edge and is one height tall, so its curved rim crosses the middle
        // of the button 0.4 of the way down.
        p.setBrush(QColor(255, 255, 255, look == Disabled ? 20 : 45));
        p.save();
        // setClipPath replaces the cell clip set by Strip. The surrounding save and restore bring
        // that clip back before the triangle and caption are drawn.
        p.setClipPath(shape);
        p.drawEllipse(
            QRectF(r.left() - r.width() * 0.2, r.top() - r.height() * 0.6, r.width() * 1.4, r.height() * 1.0));
        p.restore();
        const QPointF shift = look == Pressed ? QPointF(0, 1) : QPointF(0, 0);
        p.setFont(Font(px, true));
        const int tw = p.fontMetrics().horizontalAdvance(text);
        // The triangle is sized from the font, so the two stay in proportion: 17 pixel text gets
        // one of 12.75 pixels and 15 pixel text one of 11.25.
        const double gs = px * 0.75;
        if (round) {
            // On the round button the triangle stands above the caption. In an 84 pixel cell r is
            // 79 high, so the triangle starts about 17 pixels below its top, and the caption is
            // centred in a band from 39.5 to about 67.
            const QRectF gr(r.center().x() - gs / 2, r.top() + r.height() * 0.22, gs, gs);
            p.setBrush(ink);
            p.drawPolygon(
                QPolygonF{gr.topLeft() + shift, QPointF(gr.right(), gr.center().y()) + shift, gr.bottomLeft() + shift});
            p.setPen(ink);
            p.drawText(QRectF(r.left(), r.top() + r.height() * 0.5, r.width(), r.height() * 0.35).translated(shift),
                       Qt::AlignCenter, text);
        } else {
            // On the oblong button the triangle, a gap of 7 and the caption are centred as one
            // group on a single line.
            const double total = gs + 7 + tw;
            const double x0 = r.center().x() - total / 2;
            const QRectF gr(x0, r.center().y() - gs / 2, gs, gs);
            p.setBrush(ink);
            p.drawPolygon(
                QPolygonF{gr.topLeft() + shift, QPointF(gr.right(), gr.center().y()) + shift, gr.bottomLeft() + shift});
            p.setPen(ink);
            p.drawText(QRectF(x0 + gs + 7, r.top(), tw + 2, r.height()).translated(shift),
                       Qt::AlignVCenter | Qt::AlignLeft, text);
        }
    };
}

// ---------------------------------------------------------------- icons
void DrawAppIcon(QPainter& p, const QRectF& r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Measurements below are fractions of the width, which lets one routine serve the 16 pixel
    // icon, the splash and the scalable drawing. The width also sets the vertical margins, so r is
    // expected to be square.
    const double s = r.width();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, kAccentLight);
    g.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(Rounded(r, s * 0.22));
    // a film frame holding a small landscape
    const QRectF frame = r.adjusted(s * 0.16, s * 0.24, -s * 0.16, -s * 0.24);
    p.setBrush(QColor(0x14, 0x18, 0x1d));
    p.drawRoundedRect(frame, s * 0.05, s * 0.05);
    const double hole = s * 0.055;
    p.setBrush(QColor(0xe8, 0xee, 0xf5));
    for (int i = 0; i < 4; ++i) {
        // The hole centres lie at 0.14, 0.38, 0.62 and 0.86 of the frame's width, which is
        // symmetric about the middle. Half a hole is taken off because the rectangle is placed by
        // its left edge.
        const double x = frame.left() + frame.width() * (0.14 + i * 0.24) - hole / 2;
        p.drawRect(QRectF(x, frame.top() + hole * 0.5, hole, hole));
        p.drawRect(QRectF(x, frame.bottom() - hole * 1.5, hole, hole));
    }
    // The holes occupy the band from 0.5 to 1.5 hole heights inside the frame. Starting the
    // picture at 2.1 leaves a dark gap of 0.6 between them. For an icon 100 wide the picture comes
    // out at 58 x 28.9.
    const QRectF pic = frame.adjusted(s * 0.05, hole * 2.1, -s * 0.05, -hole * 2.1);
    QLinearGradient sky(pic.topLeft(), pic.bottomLeft());
    sky.setColorAt(0, QColor(0xff, 0xc8, 0x6b));
    sky.setColorAt(1, QColor(0xff, 0x8a, 0x5c));
    p.setBrush(sky);
    p.drawRect(pic);
    // the hills are cut to the picture as shapes rather than by clipping, so
    // that the scalable copy of the icon draws them the same
    QPainterPath picture;
    picture.addRect(pic);
    const auto hill = [&](const QRectF& r) {
        QPainterPath e;
        e.addEllipse(r);
        return e.intersected(picture);
    };
    p.setBrush(QColor(0x2e, 0x7d, 0x5b));
    // The hills overlap: the first runs from -0.2 to 0.6 of the picture's width and the darker one
    // from 0.4 to 1.3. The order of drawing puts the darker one in front.
    p.drawPath(hill(QRectF(pic.left() - pic.width() * 0.2, pic.center().y(), pic.width() * 0.8, pic.height())));
    p.setBrush(QColor(0x23, 0x63, 0x49));
    p.drawPath(hill(QRectF(pic.center().x() - pic.width() * 0.1, pic.center().y() + pic.height() * 0.1,
                           pic.width() * 0.9, pic.height())));
    p.restore();
}

QImage AppIcon(int s)
{
    // The transparent canvas keeps the area outside the rounded corners see-through, so the icon
    // fits any taskbar or title bar colour.
    QImage img = Canvas(s, s, true);
    QPainter p(&img);
    DrawAppIcon(p, QRectF(0, 0, s, s));
    return img;
}

// The sample scene every effect icon starts from: sky, sun, hills, water.
QImage SampleScene()
{
    QImage img(32, 32, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 20);
    sky.setColorAt(0, QColor(0x3f, 0x8e, 0xe0));
    sky.setColorAt(1, QColor(0xb8, 0xe0, 0xff));
    // The sky is painted over the whole picture, which also initialises every pixel. Below row 20
    // the gradient simply continues in its last colour until the hills and the water cover it.
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd0, 0x40));
    p.drawEllipse(QPointF(23, 8), 4.5, 4.5);
    p.setBrush(QColor(0x3e, 0xa8, 0x4c));
    // Painting goes from back to front. The hills are ellipses reaching past the picture's edges,
    // and the water, drawn last, cuts off their lower parts with a straight shore at row 27.
    p.drawEllipse(QRectF(-8, 14, 28, 20));
    p.setBrush(QColor(0x2a, 0x7f, 0x3a));
    p.drawEllipse(QRectF(10, 17, 30, 18));
    p.setBrush(QColor(0xd9, 0x4a, 0x3a));
    p.drawRect(QRectF(6, 18, 6, 6));
    p.setBrush(QColor(0x8a, 0x2c, 0x22));
    p.drawPolygon(QPolygonF{{5, 18.5}, {9, 14.5}, {13, 18.5}});
    QLinearGradient water(0, 26, 0, 32);
    water.setColorAt(0, QColor(0x25, 0x6d, 0xb8));
    water.setColorAt(1, QColor(0x14, 0x3f, 0x70));
    p.setBrush(water);
    p.drawRect(QRectF(0, 27, 32, 5));
    return img;
}

// Limits a computed channel to what QColor accepts. A component outside 0 to 255 would make the
// colour invalid instead of saturating it.
int Clamp(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Small, self-contained versions of the twelve effects, enough to show what
// each one does.
QImage EffectIcon(int index)
{
    QImage src = SampleScene();
    // Results go into a separate copy because several effects read neighbouring pixels. Writing
    // into src would feed already changed pixels to the ones that follow.
    QImage out = src.copy();
    auto at = [](const QImage& im, int x, int y) {
        // Positions outside the picture take the nearest edge pixel, so the neighbour filters need
        // no special case: x - 1 at column 0 reads column 0 again.
        x = std::clamp(x, 0, im.width() - 1);
        y = std::clamp(y, 0, im.height() - 1);
        return QColor(im.pixel(x, y));
    };
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor c = at(src, x, y);
            const int r = c.red(), g = c.green(), b = c.blue();
            const int grey = (r + g + b) / 3;
            QColor o = c;
            switch (index) {
            // Index 0 has no case and falls to the default, which keeps the pixel as it is. Here a
            // mean of exactly 128 already counts as white.
            case 1: o = grey >= 128 ? Qt::white : Qt::black; break;
            case 2: o = QColor(grey, grey, grey); break;
            case 3: {
                const QColor n = at(src, x + 1, y + 1), q = at(src, x - 1, y - 1);
                // The relief is the difference in mean brightness between the lower right and
                // upper left neighbours, set around mid grey. Flat areas give 128; channel sums of
                // 600 and 300 give 128 + 100 = 228. Strong edges can leave the range, so the value
                // is clamped.
                const int v = Clamp(128 + ((n.red() + n.green() + n.blue()) - (q.red() + q.green() + q.blue())) / 3);
                o = QColor(v, v, v);
                break;
            }
            case 4: o = QColor(255 - r, 255 - g, 255 - b); break;
            case 5: {
                int sr = 0, sg = 0, sb = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const QColor n = at(src, x + dx, y + dy);
                        sr += n.red();
                        sg += n.green();
                        sb += n.blue();
                    }
                // A plain mean over the 5 x 5 block, with edge pixels counted repeatedly at the
                // border. 25 samples of at most 255 cannot average above 255, so no clamp is
                // needed.
                o = QColor(sr / 25, sg / 25, sb / 25);
                break;
            }
            case 6: {
                int sr = 0, sg = 0, sb = 0;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const QColor n = at(src, x + dx, y + dy);
                    sr += n.red();
                    sg += n.green();
                    sb += n.blue();
                }
                // The weights are 3 for the pixel and minus one half for each of its four
                // neighbours, which add up to 1, so flat areas keep their colour. A value of 200
                // among neighbours of 180 becomes 600 - 360 = 240, which strengthens the edge.
                o = QColor(Clamp(r * 3 - sr / 2), Clamp(g * 3 - sg / 2), Clamp(b * 3 - sb / 2));
                break;
            }
            case 7: {
                // The noise is computed from the position instead of a random source, so repeated
                // runs give the same picture. The remainder is 0 to 49, making n -25 to 24: x = 1,
                // y = 0 gives 19 - 25 = -6. Using one n for all three channels varies the
                // brightness, not the hue.
                const int n = int((x * 7919 + y * 104729 + x * y * 31) % 50) - 25;
                o = QColor(Clamp(r + n), Clamp(g + n), Clamp(b + n));
                break;
            }
            case 8: {
                // Screens the channel with itself, which lifts the middle tones most and leaves
                // white alone. For 128 the inverse is 127, its square shifted down is 63, and the
                // result is 192. The values stay within 1 to 255, so no clamp is needed.
                auto screen = [](int v) { return 255 - (((255 - v) * (255 - v)) >> 8); };
                o = QColor(screen(r), screen(g), screen(b));
                break;
            }
            case 9: o = QColor(r, 0, 0); break;
            case 10: o = QColor(0, g, 0); break;
            case 11: o = QColor(0, 0, b); break;
            default: break;
            }
            out.setPixel(x, y, o.rgb());
        }
    }
    return out;
}

// ---------------------------------------------------------------- windows
QImage MainSkin()
{
    // The layout is in absolute pixels of this 790 x 530 picture, painted from back to front.
    // Moving a frame here does not move whatever the window places over it, so the two have to be
    // changed together.
    QImage img = Canvas(790, 530);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawTitleBar(p, 790, 28, "Framory");
    p.setFont(Font(11));
    p.setPen(QColor(0x9d, 0xa9, 0xb6));
    p.drawText(QRect(100, 0, 300, 27), Qt::AlignVCenter | Qt::AlignLeft, "Video to pictures");

    // Input Video
    DrawCard(p, QRect(12, 44, 490, 39), "Input Video");
    p.setFont(Font(11, true));
    p.setPen(kCaption);
    p.drawText(QRect(20, 54, 74, 21), Qt::AlignVCenter | Qt::AlignLeft, "Video file:");
    DrawField(p, QRect(95, 52, 275, 25));

    // the player: a dark panel around the black picture area and its controls
    p.setPen(QPen(kPlayerEdge, 1));
    p.setBrush(kPlayer);
    p.drawPath(Rounded(QRectF(12.5, 85.5, 489, 383), 6));
    p.setPen(QPen(QColor(0x0a, 0x0c, 0x0f), 1));
    p.setBrush(Qt::black);
    // With its one pixel outline the black area covers exactly 480 x 320 pixels, starting at (20,
    // 86).
    p.drawRect(QRectF(20.5, 86.5, 479, 319));
    // fields of the start and end times
    for (int x : {305, 330, 355, 423, 448, 473}) {
        p.setPen(QPen(kPlayerEdge, 1));
        p.setBrush(QColor(0x2a, 0x30, 0x38));
        p.drawRoundedRect(QRectF(x - 1.5, 442.5, 21, 20), 2, 2);
    }

    // right column
    DrawCard(p, QRect(506, 44, 278, 88), "Video Information");
    DrawCard(p, QRect(506, 146, 278, 134), "Resize");
    p.setPen(QPen(QColor(0xd3, 0xd8, 0xde), 1));
    p.drawLine(QPointF(514, 184.5), QPointF(776, 184.5));
    DrawCard(p, QRect(506, 292, 278, 46), "Output Rate");
    DrawCard(p, QRect(506, 350, 278, 58), "Output Option", kCardAlt);
    DrawCard(p, QRect(506, 414, 278, 44), "Effects");

    // footer with the slots of the small buttons and of Run
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd9, 0xde, 0xe4));
    p.drawRect(QRect(0, 488, 300, 42));
    // This colour is also the backdrop given to the help, about, home, email and run strips in the
    // catalogue. The corners of those opaque buttons blend into the slots only while both places
    // agree.
    p.setBrush(QColor(0xcd, 0xd3, 0xda));
    for (int x : {7, 79, 151, 223})
        p.drawRoundedRect(QRectF(x - 2, 494, 71, 25), 5, 5);
    // The slot is larger than the 93 x 44 Run button, as the small slots are larger than their 67
    // x 21 buttons, so a rim stays visible around them.
    p.drawRoundedRect(QRectF(645, 471, 101, 50), 9, 9);
    p.setFont(Font(10));
    p.setPen(QColor(0x6b, 0x75, 0x81));
    // The version is painted into the picture here and again in the splash, so a new number has to
    // be entered in both and the pictures drawn again.
    p.drawText(QRect(306, 496, 330, 21), Qt::AlignVCenter | Qt::AlignLeft, "Framory 3.4");
    p.setPen(QPen(QColor(0xc6, 0xcc, 0xd4), 1));
    p.drawLine(QPointF(0, 487.5), QPointF(300, 487.5));
    return img;
}

QImage SmallWindowSkin(int w, int h, const QString& title)
{
    QImage img = Canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawTitleBar(p, w, 22, title);
    p.setPen(QPen(QColor(0xb0, 0xb8, 0xc2), 1));
    p.setBrush(Qt::NoBrush);
    // The border comes after the title bar so that it runs around the whole window. Skins built on
    // this one start their fills at x = 1 to keep it visible.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    return img;
}

QImage AboutSkin()
{
    QImage img = SmallWindowSkin(400, 234, "About Framory");
    // A second painter may open on the image because the one inside SmallWindowSkin ended when
    // that function returned; a QImage accepts only one active painter at a time.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient band(0, 22, 0, 150);
    band.setColorAt(0, QColor(0xf7, 0xf9, 0xfb));
    // The band fades into the body colour, so no edge shows where it ends at row 150.
    band.setColorAt(1, kBody);
    p.fillRect(QRect(1, 22, 398, 128), band);
    DrawAppIcon(p, QRectF(24, 44, 64, 64));
    p.setFont(Font(30, true));
    p.setPen(kCaption);
    p.drawText(QRect(104, 44, 280, 36), Qt::AlignVCenter | Qt::AlignLeft, "Framory");
    p.setFont(Font(12));
    p.setPen(QColor(0x4a, 0x55, 0x62));
    p.drawText(QRect(105, 86, 240, 16), Qt::AlignVCenter | Qt::AlignLeft, "Turn any video into still pictures");
    p.setFont(Font(11));
    // Just the word is painted here, right-aligned to end at x = 358. The number itself is not
    // part of this picture.
    p.drawText(QRect(240, 81, 118, 16), Qt::AlignVCenter | Qt::AlignRight, "Version");
    p.setPen(QPen(QColor(0xc9, 0xd0, 0xd8), 1));
    p.drawLine(QPointF(20, 150.5), QPointF(380, 150.5));
    p.fillRect(QRect(1, 200, 398, 33), QColor(0xdc, 0xe1, 0xe7));
    p.drawLine(QPointF(1, 199.5), QPointF(398, 199.5));
    return img;
}

QImage SureSkin()
{
    QImage img = SmallWindowSkin(363, 197, "Framory");
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The message area is 361 wide in a 363 pixel window, and it starts below the 22 pixel title
    // bar, so border and bar stay untouched.
    p.fillRect(QRect(1, 22, 361, 116), QColor(0xf5, 0xf7, 0xf9));
    // a round info mark left of the message
    QLinearGradient g(0, 60, 0, 92);
    g.setColorAt(0, kAccentLight);
    g.setColorAt(1, kAccentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(14, 60, 32, 32));
    p.setPen(Qt::white);
    p.setFont(Font(20, true));
    p.drawText(QRectF(14, 60, 32, 32), Qt::AlignCenter, "i");
    p.setPen(QPen(QColor(0xc9, 0xd0, 0xd8), 1));
    p.drawLine(QPointF(1, 137.5), QPointF(361, 137.5));
    return img;
}

QImage RunSkin()
{
    QImage img = SmallWindowSkin(459, 326, "Framory  -  Convert");
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Empty captions give plain frames without a pill. The field that follows lies within this
    // first card, which is why the card is drawn before it.
    DrawCard(p, QRect(12, 40, 435, 72), "");
    DrawField(p, QRect(108, 86, 288, 23));
    DrawCard(p, QRect(12, 114, 435, 112), "");
    DrawCard(p, QRect(8, 234, 338, 56), "");
    return img;
}

QImage EffectsSkin()
{
    QImage img = Canvas(202, 529);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Replaces the light body colour from Canvas with the dark backdrop that the effect buttons
    // use by default, so their cells merge with the panel.
    p.fillRect(img.rect(), kPlayer);
    DrawTitleBar(p, 202, 22, "Effects");
    p.setPen(QPen(kPlayerEdge, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 201, 528));
    return img;
}

QImage Splash()
{
    QImage img = Canvas(430, 239);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, 430, 239);
    g.setColorAt(0, QColor(0x2a, 0x33, 0x40));
    g.setColorAt(1, QColor(0x12, 0x16, 0x1b));
    p.fillRect(img.rect(), g);
    // The glow has the accent colour at alpha 110 in its centre and fades to the same colour at
    // alpha 0. Fading to a different transparent colour could tint the rim.
    QRadialGradient glow(QPointF(330, 40), 260);
    glow.setColorAt(0, QColor(0x2f, 0x80, 0xd1, 110));
    glow.setColorAt(1, QColor(0x2f, 0x80, 0xd1, 0));
    p.fillRect(img.rect(), glow);
    // a film strip running along the bottom
    p.fillRect(QRect(0, 190, 430, 34), QColor(0x0b, 0x0d, 0x10));
    for (int x = 6; x < 430; x += 18) {
        p.fillRect(QRect(x, 193, 8, 5), QColor(0x3a, 0x41, 0x4b));
        p.fillRect(QRect(x, 216, 8, 5), QColor(0x3a, 0x41, 0x4b));
    }
    const QImage scene = SampleScene().scaled(36, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The first ten effect icons serve as film frames, 43 pixels apart and squeezed from 32 x 32
    // to 36 x 14. Index 0 is the unchanged scene, so the strip begins with the original picture.
    for (int i = 0; i < 10; ++i)
        p.drawImage(QPoint(8 + i * 43, 200),
                    EffectIcon(i).scaled(36, 14, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    (void)scene;
    DrawAppIcon(p, QRectF(36, 52, 84, 84));
    p.setFont(Font(46, true));
    p.setPen(Qt::white);
    p.drawText(QRect(140, 48, 280, 56), Qt::AlignVCenter | Qt::AlignLeft, "Framory");
    p.setFont(Font(15));
    p.setPen(QColor(0xb7, 0xc5, 0xd4));
    p.drawText(QRect(143, 106, 280, 22), Qt::AlignVCenter | Qt::AlignLeft, "Turn any video into still pictures");
    p.setFont(Font(11));
    p.setPen(QColor(0x7f, 0x8c, 0x9a));
    p.drawText(QRect(143, 134, 280, 16), Qt::AlignVCenter | Qt::AlignLeft, "Version 3.4");
    p.setPen(QPen(QColor(0x3a, 0x41, 0x4b), 1));
    p.drawRect(QRectF(0.5, 0.5, 429, 238));
    return img;
}

// The grid of 75 x 29 faces that the confirmation box copies its answer
// buttons from: four looks per row, one caption per row.
QImage ButtonGrid()
{
    // The order is part of the picture's layout, since a caption is found by its row. "Cancel" is
    // row 3 and starts at y = 87; its pressed look is at x = 150. Inserting a caption shifts the
    // rows after it and needs a taller canvas than 9 x 29 = 261.
    const char* const captions[9] = {"Open", "Save", "Ok", "Cancel", "Yes", "Close", "Yes all", "No", "Help"};
    QImage img = Canvas(300, 261);
    QPainter p(&img);
    for (int row = 0; row < 9; ++row) {
        const QImage strip = Strip(75, 29, LightFace(captions[row], nullptr, QColor(0xe4, 0xe8, 0xed), 12));
        p.drawImage(QPoint(0, row * 29), strip);
    }
    return img;
}

QImage TimelineBack()
{
    QImage img = Canvas(219, 15);
    QPainter p(&img);
    p.fillRect(img.rect(), kPlayer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3c, 0x44, 0x4f), 1));
    p.setBrush(QColor(0x0f, 0x12, 0x15));
    p.drawRoundedRect(QRectF(0.5, 0.5, 218, 14), 3, 3);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Ticks stand every 10 pixels from x = 11, with a longer one every 50, at 11, 61, 111 and so
    // on. Long ones cover rows 9 to 12 and short ones 11 to 12, so they share a foot line just
    // above the lower border.
    for (int x = 11; x < 219; x += 10)
        p.fillRect(QRect(x, (x - 11) % 50 == 0 ? 9 : 11, 1, (x - 11) % 50 == 0 ? 4 : 2), QColor(0x3a, 0x41, 0x4b));
    return img;
}

QImage TimelineFill()
{
    // one column, repeated across the strip up to the position
    QImage img(1, 15, QImage::Format_RGB32);
    // The end rows repeat the outline colour of TimelineBack, so the frame of the strip continues
    // unbroken across the filled part.
    img.setPixel(0, 0, QColor(0x3c, 0x44, 0x4f).rgb());
    img.setPixel(0, 14, QColor(0x3c, 0x44, 0x4f).rgb());
    for (int y = 1; y < 14; ++y) {
        // Rows 1 to 13 map to t from 0 to 1, shading from light to darker blue. With the two end
        // rows set above, every pixel of the unfilled image gets a value.
        const double t = (y - 1) / 12.0;
        const QColor c = QColor::fromRgbF(0.42 - 0.18 * t, 0.70 - 0.24 * t, 0.96 - 0.20 * t);
        img.setPixel(0, y, c.rgb());
    }
    return img;
}

QImage WorkBar()
{
    QImage img(195, 4, QImage::Format_RGB32);
    // One colour per row, lightest at the top, so the bar looks the same along its length and can
    // be cut at any width.
    const QColor rows[4] = {QColor(0x9c, 0xcc, 0xff), QColor(0x5a, 0xa6, 0xee), QColor(0x2f, 0x80, 0xd1),
                            QColor(0x1f, 0x5f, 0xa3)};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 195; ++x)
            img.setPixel(x, y, rows[y].rgb());
    return img;
}

QImage Marker(const QColor& c, bool start)
{
    QImage img = Canvas(11, 18);
    // Replaces the body colour with the player's, because the picture is opaque and the area
    // beside the point would otherwise show as light corners on the dark timeline.
    img.fill(kPlayer);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pin;
    pin.moveTo(0.5, 0.5);
    pin.lineTo(10.5, 0.5);
    pin.lineTo(10.5, 11);
    // The tip is at x = 5.5, the middle of the 11 pixel width, so the marker points at its sixth
    // column.
    pin.lineTo(5.5, 17.5);
    pin.lineTo(0.5, 11);
    pin.closeSubpath();
    // Fill and outline are derived from the one colour passed in, so the start and end markers
    // differ in hue but keep the same shading.
    QLinearGradient g(0, 0, 0, 18);
    g.setColorAt(0, c.lighter(130));
    g.setColorAt(1, c.darker(115));
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(g);
    p.drawPath(pin);
    p.setPen(QPen(Qt::white, 1.2));
    // a small bracket shows which end of the range the marker holds
    if (start)
        p.drawPolyline(QPolygonF{{6.5, 3}, {4, 3}, {4, 9}, {6.5, 9}});
    else
        p.drawPolyline(QPolygonF{{4.5, 3}, {7, 3}, {7, 9}, {4.5, 9}});
    return img;
}

// Small arrows for the spin and combo boxes of the style sheet.
QImage Arrow(int w, int h, bool up)
{
    // Transparent, so the arrow can lie on whatever ground the box has. The triangle fills the
    // whole picture; the casts below are there because braces do not allow an int variable to
    // narrow to a floating-point coordinate.
    QImage img = Canvas(w, h, true);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4a, 0x55, 0x62));
    if (up)
        p.drawPolygon(QPolygonF{{0, double(h)}, {w / 2.0, 0}, {double(w), double(h)}});
    else
        p.drawPolygon(QPolygonF{{0, 0}, {double(w), 0}, {w / 2.0, double(h)}});
    return img;
}

using Maker = std::function<QImage()>;

std::map<QString, Maker> Catalogue()
{
    // Maps a picture name to the function that draws it. Building the map draws nothing: a picture
    // is made when its entry is called, so a run pays only for the names it was given. The name
    // also becomes the file name, and LoadArt looks pictures up by it.
    std::map<QString, Maker> m;
    m["main_skin"] = MainSkin;
    m["main_button3"] = ButtonGrid;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        m[QString("app_icon_%1").arg(size)] = [size] { return AppIcon(size); };
    // Buttons that sit on a card pass the card colour as backdrop in place of the body colour, for
    // the same reason: the cells are opaque.
    m["open_button"] = [] { return Strip(67, 31, LightFace("Open", GlyphFolder, kCard, 12)); };
    m["play_button"] = [] { return Strip(34, 31, DarkFace(GlyphPlay)); };
    m["pause_button"] = [] { return Strip(34, 31, DarkFace(GlyphPause)); };
    m["stop_button"] = [] { return Strip(34, 31, DarkFace(GlyphStop)); };
    m["prev_button"] = [] { return Strip(34, 31, DarkFace(GlyphPrev)); };
    m["next_button"] = [] { return Strip(34, 31, DarkFace(GlyphNext)); };
    m["cap_button"] = [] { return Strip(34, 31, DarkFace(GlyphCamera)); };
    m["effects_button"] = [] { return Strip(66, 25, LightFace("Effects", GlyphSparkle, kCard)); };
    m["run_button"] = [] { return Strip(93, 44, AccentFace("Run", 17, false, QColor(0xcd, 0xd3, 0xda))); };
    m["help_button"] = [] { return Strip(67, 21, LightFace("Help", GlyphHelp, QColor(0xcd, 0xd3, 0xda))); };
    m["about_button"] = [] { return Strip(67, 21, LightFace("About", GlyphInfo, QColor(0xcd, 0xd3, 0xda))); };
    m["home_button"] = [] { return Strip(67, 21, LightFace("Home", GlyphHome, QColor(0xcd, 0xd3, 0xda))); };
    m["email_button"] = [] { return Strip(67, 21, LightFace("Email", GlyphMail, QColor(0xcd, 0xd3, 0xda))); };
    // The numbers are the height of the main title bar and the button's distance from its top. At
    // 21 rows the cell ends at row 23, clear of the accent line. The close button further down
    // uses the 22 pixel bar of the small windows with an offset of 1.
    m["min_button"] = [] { return Strip(27, 21, TitleFace(GlyphMinimise, 28, 2, false)); };
    m["exit_button"] = [] { return Strip(45, 21, TitleFace(GlyphClose, 28, 2, true)); };
    m["close_button"] = [] { return Strip(45, 19, TitleFace(GlyphClose, 22, 1, true)); };
    m["timeline_back"] = TimelineBack;
    m["timeline_fill"] = TimelineFill;
    m["work_bar"] = WorkBar;
    m["start_marker"] = [] { return Marker(QColor(0x3c, 0xb3, 0x71), true); };
    m["end_marker"] = [] { return Marker(QColor(0xe0, 0x67, 0x3a), false); };
    m["splash"] = Splash;
    m["about_skin"] = AboutSkin;
    m["sure_skin"] = SureSkin;
    m["run_skin"] = RunSkin;
    m["run_big_button"] = [] { return Strip(84, 84, AccentFace("Run", 15, true, kBody)); };
    m["folder_button"] = [] { return Strip(20, 20, LightFace("", GlyphFolder, kCard)); };
    m["effects_skin"] = EffectsSkin;
    m["spin_up"] = [] { return Arrow(7, 4, true); };
    m["spin_down"] = [] { return Arrow(7, 4, false); };
    m["combo_arrow"] = [] { return Arrow(9, 5, false); };
    // The effect table sets how many icons and buttons exist and what the buttons say. An effect
    // added there also needs a case in EffectIcon, otherwise its icon shows the unchanged scene.
    for (int i = 0; i < framory::kEffectCount; ++i) {
        m[QString("fx_icon_%1").arg(i)] = [i] { return EffectIcon(i); };
        // The index is captured by value because the function runs after the loop has ended, when
        // i no longer exists.
        m[QString("fx_button_%1").arg(i)] = [i] {
            return Strip(192, 40, DarkFace(nullptr, framory::kEffectNames[i], EffectIcon(i)));
        };
    }
    return m;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to come before the application object, which picks its platform plugin while being
    // constructed. The offscreen one lets the tool run on a build machine without a display; a
    // platform already set in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed although no window opens, since QPainter cannot draw text into an image without a
    // QGuiApplication.
    QGuiApplication app(argc, argv);
    // Tested before the general arguments, because otherwise the option would be taken for the
    // output folder.
    if (argc == 3 && std::strcmp(argv[1], "--icon-svg") == 0) {
        // the program's icon as a drawing that scales: the same strokes as
        // the pictures, on a 256 x 256 page
        QSvgGenerator svg;
        svg.setFileName(QString::fromLocal8Bit(argv[2]));
        svg.setSize(QSize(256, 256));
        svg.setViewBox(QRect(0, 0, 256, 256));
        svg.setTitle("Framory");
        QPainter p;
        if (!p.begin(&svg)) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        DrawAppIcon(p, QRectF(0, 0, 256, 256));
        // Ending the painter finishes the drawing, so its result is part of the exit code instead
        // of being left to the destructor.
        return p.end() ? 0 : 1;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output folder> <name>...\n       %s --icon-svg <file>\n", argv[0], argv[0]);
        // Exit code 2 means wrong usage, while 1 means that a folder, a picture name or a file
        // failed.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders, and an existing folder is reused.
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const auto catalogue = Catalogue();
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        const auto it = catalogue.find(name);
        // An unknown name ends the run with an error, so a misspelt picture is noticed at build
        // time. Pictures written before it stay in the folder.
        if (it == catalogue.end()) {
            std::fprintf(stderr, "no drawing for picture '%s'\n", argv[i]);
            return 1;
        }
        const QString file = out.filePath(name + ".png");
        // The picture is drawn here, on the call of the catalogue entry, and saved at once, so
        // only one finished picture is held at a time.
        if (!it->second().save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
