// Drawing a frame into the player area: fitted with black borders, scaled
// bilinearly, and given the preview look of the current effect.
#include "app/preview/MainWindow.h"
#include "app/preview/PreviewEffects.h"

#include "platform/picture/Effects.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PixelFormat.h"

#include <QLabel>
#include <QPainter>
#include <QRandomGenerator>

namespace framory {

void ApplyPreviewEffect(const QString& name, Bitmap& picture)
{
    if (picture.isEmpty())
        return;
    if (picture.bitsPerPixel() != 24)
        picture = toBgr24(picture);
    // Names are matched exactly, case included; an unknown name (and "None")
    // leaves the picture alone.
    switch (EffectOfName(name)) {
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
    case Effect::Red: effects::channelLevels(picture, 0, -255, -255); break;
    case Effect::Green: effects::channelLevels(picture, -255, 0, -255); break;
    case Effect::Blue: effects::channelLevels(picture, -255, -255, 0); break;
    }
}

} // namespace framory

QRect TForm1::FitRect(const QRect& source, const QRect& target)
{
    const framory::PictureRect s{source.left(), source.top(), source.left() + source.width(),
                                 source.top() + source.height()};
    const framory::PictureRect t{target.left(), target.top(), target.left() + target.width(),
                                 target.top() + target.height()};
    const framory::PictureRect r = framory::effects::fitRect(s, t);
    return QRect(r.left, r.top, r.width(), r.height());
}

void TForm1::RenderFrame(QImage& canvas, framory::Bitmap& bitmap)
{
    if (bitmap.width() * bitmap.height() == 0 || canvas.isNull())
        return;
    const QRect target = canvas.rect();
    const QRect fitted = FitRect(QRect(0, 0, bitmap.width(), bitmap.height()), target);

    QPainter painter(&canvas);
    painter.fillRect(target, Qt::black);
    if (fitted.width() <= 0 || fitted.height() <= 0)
        return;

    if (bitmap.bitsPerPixel() != 24)
        bitmap = framory::toBgr24(bitmap);
    bitmap = framory::effects::bilinearResize(bitmap, fitted.width(), fitted.height());
    framory::ApplyPreviewEffect(Label11->text(), bitmap);

    const QImage picture(bitmap.bits(), bitmap.width(), bitmap.height(), bitmap.stride(), QImage::Format_BGR888);
    painter.drawImage(fitted.topLeft(), picture);
}

void TForm1::RenderFrameCopy()
{
    RenderFrame(display->Canvas(), FrameCopy);
    display->update();
}
