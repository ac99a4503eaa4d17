#pragma once
// How a format's options set a picture's save parameters (and, for black
// and white BMP, the picture itself) before it is written.
#include "platform/picture/PictureComponent.h"
#include "platform/picture/PictureTypes.h"

#include <cstdint>

#include <QString>

namespace framory {

// The options of every picture format; a run uses those of its format.
struct FormatOptions {
    enum class Colours { BlackWhite, BlackWhiteDithered, Sixteen, Palette256, TrueColour };

    int jpegQuality = 80; // 1..100
    // BlackWhite and BlackWhiteDithered reduce each picture to black and
    // white (nearest colour, or Stucki's dithering) before it is written.
    Colours bmp = Colours::TrueColour;
    Colours tga = Colours::TrueColour; // BlackWhite, Palette256 or TrueColour
    bool tgaCompressed = false;        // run-length encoded
    Colours tif = Colours::TrueColour; // BlackWhite, Palette256 or TrueColour
    TiffCompression tifCompression = TiffCompression::None;
    int iconSize = 32;                              // 16, 32 or 64
    Colours icon = Colours::Palette256;             // Sixteen, Palette256 or TrueColour
    bool iconTransparent = false;                   // pixels of iconTransparentColour become transparent
    std::uint32_t iconTransparentColour = 0xFFFFFF; // 0xRRGGBB
};

// The options of the format `key` ("jpg", "bmp", ...) on the picture; the
// formats without options (still GIF, PCX, PNG) take a palette of at most
// 256 colours.
void ApplyFormatOptions(const QString& key, const FormatOptions& options, PictureComponent& picture);

} // namespace framory
