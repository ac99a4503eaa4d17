// GIF files through giflib: a logical screen with an optional global colour
// map, then frames, each with its own place, optional local colour map,
// graphic control block and, on request, the looping extension.
#pragma once

#include "platform/bitmap/Bitmap.h"

#include <memory>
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
    // The indices already compressed (compressLzw, at the stream's code
    // size); empty: the writer compresses them exactly.
    std::vector<std::uint8_t> lzw;
};

// A GIF file written frame by frame, so that the first frames can be written
// while later ones are still being made. Every call throws WriteError with
// giflib's message; a writer that is not finished leaves an incomplete file,
// which the caller removes.
class GifStream {
public:
    GifStream(const std::string& path,
              int screenWidth,
              int screenHeight,
              const std::vector<PaletteEntry>& globalPalette);
    ~GifStream();
    GifStream(const GifStream&) = delete;
    GifStream& operator=(const GifStream&) = delete;

    void add(const GifFrame& frame);
    // The minimum code size of frames that use the global colour map.
    int codeSize() const { return m_codeSize; }
    // Ends the file; a GIF needs at least one frame.
    void finish();

private:
    class File;
    std::unique_ptr<File> m_file;
    bool m_hasGlobalMap = false;
    int m_codeSize = 2;
    int m_frames = 0;
};

// Writes the file at `path` in one go; throws WriteError with giflib's message.
void encodeGif(const std::string& path,
               int screenWidth,
               int screenHeight,
               const std::vector<PaletteEntry>& globalPalette,
               const std::vector<GifFrame>& frames);

} // namespace framory
