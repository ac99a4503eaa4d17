/*
 * Draws a video frame into the player's canvas with the chosen effect. RenderFrame fits the frame
 * into the canvas, paints the borders, scales the frame and passes it to ApplyPreviewEffect before
 * drawing it; ShowFrameCopy does this for the frame kept in the state. The work happens in the
 * caller's bitmap, so after a call it holds the scaled picture with the effect in it.
 */
#include "app/preview/FrameRendering.h"
#include "app/preview/PreviewEffects.h"

#include "platform/picture/Effects.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"

#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>

namespace framory {

void ApplyPreviewEffect(Effect effect, Bitmap& picture)
{
    if (picture.isEmpty())
        return;
    // The effects below get 24-bit pixels; the monochrome result is converted back for the same
    // reason.
    if (picture.bitsPerPixel() != 24)
        picture = toBgr24(picture);
    switch (effect) {
    case Effect::None: break;
    case Effect::BlackWhite: // black and white by nearest colour, no dithering
        picture = toBgr24(reduceToMonochrome(picture, Dither::Nearest));
        break;
    case Effect::GrayScale: effects::grayEqualWeights(picture); break;
    case Effect::Emboss: effects::emboss(picture); break;
    case Effect::Invert: effects::invert(picture); break;
    case Effect::Blur: effects::splitBlur(picture, 3); break;
    case Effect::Sharpen: effects::sharpen(picture, 1); break;
    case Effect::Noise:
        // fresh grain on every frame, as on a live picture
        effects::addMonoNoise(picture, 50, QRandomGenerator::global()->generate());
        break;
    case Effect::Brighten: effects::brighten(picture); break;
    // The channel to keep gets 0 and the other two -255, in the order red, green, blue.
    case Effect::Red: effects::channelLevels(picture, 0, -255, -255); break;
    case Effect::Green: effects::channelLevels(picture, -255, 0, -255); break;
    case Effect::Blue: effects::channelLevels(picture, -255, -255, 0); break;
    }
}

QRect FitRect(const QRect& source, const QRect& target)
{
    // Edges are left + width because QRect::right() is one less: 478 pixels from 0 end at 477
    // there, at 478 here.
    const PictureRect s{source.left(), source.top(), source.left() + source.width(), source.top() + source.height()};
    const PictureRect t{target.left(), target.top(), target.left() + target.width(), target.top() + target.height()};
    const PictureRect r = effects::fitRect(s, t);
    return QRect(r.left, r.top, r.width(), r.height());
}

void RenderFrame(QImage& canvas, Bitmap& bitmap, Effect effect)
{
    if (bitmap.width() * bitmap.height() == 0 || canvas.isNull())
        return;
    const QRect target = canvas.rect();
    // A 640 x 480 frame in a 478 x 318 canvas becomes 424 x 318 with 27 black pixels on either
    // side.
    const QRect fitted = FitRect(QRect(0, 0, bitmap.width(), bitmap.height()), target);

    QPainter painter(&canvas);
    painter.fillRect(target, Qt::black);
    if (fitted.width() <= 0 || fitted.height() <= 0)
        return;

    if (bitmap.bitsPerPixel() != 24)
        bitmap = toBgr24(bitmap);
    // Scaling comes before the effect, so blur and grain are measured in screen pixels.
    bitmap = effects::bilinearResize(bitmap, fitted.width(), fitted.height());
    ApplyPreviewEffect(effect, bitmap);

    // This QImage borrows the bitmap's memory, so the bitmap must stay unchanged until drawImage
    // is done.
    const QImage picture(bitmap.bits(), bitmap.width(), bitmap.height(), bitmap.stride(), QImage::Format_BGR888);
    painter.drawImage(fitted.topLeft(), picture);
}

void ShowFrameCopy(MainControls& c, VideoState& state)
{
    // FrameCopy is altered here: a second call without a fresh frame would apply the effect twice,
    // and Invert would cancel itself.
    RenderFrame(c.display->Canvas(), state.FrameCopy, state.effect);
    c.display->update();
}

} // namespace framory
