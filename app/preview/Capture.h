#pragma once
// Capturing the frame on screen to one picture file: at the output size,
// with the resize filter and the effect, through the save dialog.
#include "app/preview/MainControls.h"
#include "app/preview/VideoState.h"
#include "platform/picture/PictureComponent.h"

namespace framory {

// picture carries its save parameters over from the runs to the capture.
void CaptureFrame(QWidget& window, MainControls& controls, VideoState& state, PictureComponent& picture);

} // namespace framory
