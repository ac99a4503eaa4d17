#pragma once
// Drawing a frame into the player area: fitted with black borders, scaled
// bilinearly, and given the preview look of the chosen effect.
#include "app/assets/EffectTable.h"
#include "app/preview/MainControls.h"
#include "app/preview/VideoState.h"
#include "platform/bitmap/Bitmap.h"

#include <QImage>
#include <QRect>

namespace framory {

// The largest rectangle of the source's proportions centred in the target.
QRect FitRect(const QRect& source, const QRect& target);
// Fits bitmap into the canvas with black borders and the effect; bitmap is
// scaled and changed in place.
void RenderFrame(QImage& canvas, Bitmap& bitmap, Effect effect);
// Shows the state's FrameCopy on the display through RenderFrame.
void ShowFrameCopy(MainControls& controls, VideoState& state);

} // namespace framory
