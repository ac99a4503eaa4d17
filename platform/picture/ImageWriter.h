// The contract of a picture writer: one writer per file format (Writers.h);
// SavePicture.h picks one by the file name's extension and writes the file.
#pragma once

#include "platform/bitmap/Bitmap.h"
#include "platform/bitmap/YccPicture.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PictureTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace framory {

// What a writer gets: the picture (any depth), an optional alpha plane
// (width × height bytes, top row first, 0 = fully transparent; empty when the
// picture is opaque), the save parameters and, for a picture of a numbered
// series, its place in the series whose palettes it shares. A picture made
// straight as JPEG's planes comes as `planes` with an empty bitmap: the JPEG
// writer compresses them as they are, any other writer refuses the empty
// picture.
struct WriteRequest {
    const Bitmap& picture;
    const std::vector<std::uint8_t>& alpha;
    const SaveParams& params;
    SeriesPlace series = {};
    const YccPicture* planes = nullptr;
};

class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    // Creates the file at `path` (a fresh temporary name); throws WriteError
    // or another std::exception carrying the reason on failure.
    virtual void write(const WriteRequest& request, const std::string& path) const = 0;
    // True for a writer that takes a picture given as JPEG's planes.
    virtual bool takesPlanes() const { return false; }
};

} // namespace framory
