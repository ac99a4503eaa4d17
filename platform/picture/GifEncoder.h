// GIF files through giflib: a logical screen with an optional global colour
// map, then frames, each with its own place, optional local colour map,
// graphic control block and, on request, the looping extension.
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <string>
#include <vector>

namespace framory {

struct GifFrame {
    int left = 0;
    int top = 0;
    Bitmap indices;                         // 8 bits per pixel, one palette index each
    std::vector<PaletteEntry> localPalette; // empty: the frame uses the global map
    int delayHundredths = 0;
    int transparentIndex = -1;   // -1: none
    bool loopExtension = false;  // looping extension, count 0 (for ever)
    bool graphicControl = false; // write a graphic control block
};

// Writes the file at `path`; throws WriteError with giflib's message.
void encodeGif(const std::string& path,
               int screenWidth,
               int screenHeight,
               const std::vector<PaletteEntry>& globalPalette,
               const std::vector<GifFrame>& frames);

} // namespace framory
