/*
 * Alters a picture in place by one chosen effect, and maps a filter index to a resampling filter.
 * An effect given by name is first turned into an Effect, so both overloads end in the same
 * switch.
 */
#include "app/preview/OutputEffect.h"

#include "app/assets/EffectTable.h"
#include "platform/picture/Effects.h"

#include <random>

namespace framory {

namespace {

// One generator, seeded on the first call, serves the whole process; each call moves it on.
std::uint32_t NoiseSeed()
{
    // Every picture gets its own noise, as a fresh random source would give.
    static std::mt19937 source{std::random_device{}()};
    return source();
}

} // namespace

void ApplyOutputEffect(PictureComponent& picture, const QString& effect)
{
    ApplyOutputEffect(picture, EffectOfName(effect));
}

void ApplyOutputEffect(PictureComponent& picture, Effect effect)
{
    Bitmap& b = picture.bitmap();
    // An empty bitmap returns here, before a noise seed is drawn.
    if (b.isEmpty())
        return;
    switch (effect) {
    case Effect::None: break;
    case Effect::BlackWhite: picture.reduceToMonochrome(Dither::Nearest); break;
    case Effect::GrayScale: picture.convertToGray(); break;
    case Effect::Emboss: effects::emboss(b); break;
    case Effect::Invert: picture.negative(); break;
    case Effect::Blur: effects::splitBlur(b, 3); break;
    case Effect::Sharpen: effects::sharpen(b, 1); break;
    case Effect::Noise: effects::addMonoNoise(b, 50, NoiseSeed()); break;
    case Effect::Brighten: picture.brighten(); break;
    // The amounts run red, green, blue: the named channel gets 0, the others -255.
    case Effect::Red: effects::channelLevels(b, 0, -255, -255); break;
    case Effect::Green: effects::channelLevels(b, -255, 0, -255); break;
    case Effect::Blue: effects::channelLevels(b, -255, -255, 0); break;
    }
}

ResampleFilter FilterOfIndex(int index)
{
    // Index 1 and any unlisted value, such as -1, give Lanczos3.
    switch (index) {
    case 0: return ResampleFilter::BSpline;
    case 2: return ResampleFilter::None;
    default: return ResampleFilter::Lanczos3;
    }
}

} // namespace framory
