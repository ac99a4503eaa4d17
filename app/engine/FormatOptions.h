#pragma once
// How a format's options set a picture's save parameters (and, for black
// and white BMP, the picture itself) before it is written.
#include "app/engine/ConversionEngine.h"

#include "platform/picture/PictureComponent.h"

#include <QString>

namespace framory {

// The options of the format `key` ("jpg", "bmp", ...) on the picture; the
// formats without options (still GIF, PCX, PNG) take a palette of at most
// 256 colours.
void ApplyFormatOptions(const QString& key, const FormatOptions& options, PictureComponent& picture);

} // namespace framory
