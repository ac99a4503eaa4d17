#pragma once
// What the capture and the conversion runs do to an output picture after it
// has been brought to the output size: the output side of the effect table.
#include "app/assets/EffectTable.h"

#include "platform/picture/PictureComponent.h"
#include "platform/picture/PictureTypes.h"

namespace framory {

// Gives the picture the effect; None leaves it as it is.
void ApplyOutputEffect(PictureComponent& picture, Effect effect);

// The main window's filter list: 0 "Smooth", 1 "Sharpen", 2 "Sawtooth".
ResampleFilter FilterOfIndex(int index);

} // namespace framory
