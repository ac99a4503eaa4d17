#pragma once
// The twelve effects, in the one order everything follows: the effect
// buttons' tags, the icons and button faces drawn for them, the caption of the
// main window's Label11 (the current effect's name) and the operations of the
// preview and of the output pictures, which switch over `Effect` so that the
// compiler names any effect one of them leaves out.
#include <QLatin1String>
#include <QString>

namespace framory {

enum class Effect { None, BlackWhite, GrayScale, Emboss, Invert, Blur, Sharpen, Noise, Brighten, Red, Green, Blue };

inline constexpr int kEffectCount = 12;
inline constexpr const char* kEffectNames[kEffectCount] = {"None",     "Black/White", "GrayScale", "Emboss",
                                                           "Invert",   "Blur",        "Sharpen",   "Noise",
                                                           "Brighten", "Red",         "Green",     "Blue"};
static_assert(int(Effect::Blue) + 1 == kEffectCount, "one name per effect");

// Index of an effect name (exact, case included), or -1.
inline int EffectIndex(const QString& name)
{
    for (int i = 0; i < kEffectCount; ++i)
        if (name == QLatin1String(kEffectNames[i]))
            return i;
    return -1;
}

// The effect of a name; a name that is no effect means none.
inline Effect EffectOfName(const QString& name)
{
    const int index = EffectIndex(name);
    return index < 0 ? Effect::None : Effect(index);
}

} // namespace framory
