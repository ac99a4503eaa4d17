#include "app/preview/OutputEffect.h"

#include "platform/picture/Effects.h"

#include <random>

namespace framory {

namespace {

std::uint32_t NoiseSeed()
{
    // Every picture gets its own noise, as a fresh random source would give.
    static std::mt19937 source{std::random_device{}()};
    return source();
}

} // namespace

void ApplyOutputEffect(PictureComponent& picture, const QString& effect)
{
    Bitmap& b = picture.bitmap();
    if (b.isEmpty())
        return;
    if (effect == QLatin1String("Black/White"))
        picture.reduceToMonochrome(Dither::Nearest);
    else if (effect == QLatin1String("GrayScale"))
        picture.convertToGray();
    else if (effect == QLatin1String("Emboss"))
        effects::emboss(b);
    else if (effect == QLatin1String("Invert"))
        picture.negative();
    else if (effect == QLatin1String("Blur"))
        effects::splitBlur(b, 3);
    else if (effect == QLatin1String("Sharpen"))
        effects::sharpen(b, 1);
    else if (effect == QLatin1String("Noise"))
        effects::addMonoNoise(b, 50, NoiseSeed());
    else if (effect == QLatin1String("Brighten"))
        picture.brighten();
    else if (effect == QLatin1String("Red"))
        effects::channelLevels(b, 0, -255, -255);
    else if (effect == QLatin1String("Green"))
        effects::channelLevels(b, -255, 0, -255);
    else if (effect == QLatin1String("Blue"))
        effects::channelLevels(b, -255, -255, 0);
}

ResampleFilter FilterOfIndex(int index)
{
    switch (index) {
    case 0: return ResampleFilter::BSpline;
    case 2: return ResampleFilter::None;
    default: return ResampleFilter::Lanczos3;
    }
}

} // namespace framory
