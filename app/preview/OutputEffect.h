#pragma once
// What the capture and the conversion runs do to an output picture after it
// has been brought to the output size: the output side of the effect table.
#include "app/assets/EffectTable.h"
#include "platform/picture/PictureComponent.h"
#include "platform/picture/PictureTypes.h"

#include <QString>

namespace framory {

// The effect named by the main window's effect caption; names are compared
// exactly, and a name that is no effect ("None" too) leaves the picture as it is.
void ApplyOutputEffect(PictureComponent& picture, const QString& effect);
void ApplyOutputEffect(PictureComponent& picture, Effect effect);

// The main window's filter list: 0 "Smooth", 1 "Sharpen", 2 "Sawtooth".
ResampleFilter FilterOfIndex(int index);

} // namespace framory
