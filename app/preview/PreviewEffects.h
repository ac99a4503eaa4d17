#pragma once
// The twelve effects as the preview shows them.
#include "app/assets/EffectTable.h"
#include "platform/bitmap/Bitmap.h"

namespace framory {

// The preview operation of the effect on a picture (made 24-bit first).
void ApplyPreviewEffect(Effect effect, Bitmap& picture);

} // namespace framory
