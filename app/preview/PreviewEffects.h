#pragma once
// The twelve effects as the preview shows them. The current effect is the
// caption of the main window's Label11; the effect buttons' tags and the
// icons of ImageList1 follow this order.
#include "platform/bitmap/Bitmap.h"

#include <QString>

namespace framory {

inline constexpr int kEffectCount = 12;
inline constexpr const char* kEffectNames[kEffectCount] = {"None",     "Black/White", "GrayScale", "Emboss",
                                                           "Invert",   "Blur",        "Sharpen",   "Noise",
                                                           "Brighten", "Red",         "Green",     "Blue"};

// Index of an effect name (exact, case included), or -1.
int EffectIndex(const QString& name);

// The preview operation of the named effect on a picture (made 24-bit first).
void ApplyPreviewEffect(const QString& name, Bitmap& picture);

} // namespace framory
