#pragma once
// The twelve effects as the preview shows them. The current effect is the
// caption of the main window's Label11.
#include "app/assets/EffectTable.h"
#include "platform/bitmap/Bitmap.h"

#include <QString>

namespace framory {

// The preview operation of the named effect on a picture (made 24-bit first).
void ApplyPreviewEffect(const QString& name, Bitmap& picture);

} // namespace framory
