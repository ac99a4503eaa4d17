// One writer per file format, chosen by the file name's extension.
#pragma once

#include "platform/bitmap/Bitmap.h"
#include "platform/picture/PictureTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace framory {

// What a writer gets: the picture (any depth), an optional alpha plane
// (width × height bytes, top row first, 0 = fully transparent; empty when the
// picture is opaque) and the save parameters.
struct WriteRequest {
    const Bitmap& picture;
    const std::vector<std::uint8_t>& alpha;
    const SaveParams& params;
};

class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    // Creates the file at `path` (a fresh temporary name); throws WriteError
    // or another std::exception carrying the reason on failure.
    virtual void write(const WriteRequest& request, const std::string& path) const = 0;
};

// The writer for an extension (".jpg" or "jpg", any case), or nullptr.
// Known: jpg jpeg gif tif tiff pcx png bmp tga pxm ppm pgm pbm jp2 j2k dcx ico.
std::unique_ptr<ImageWriter> writerForExtension(std::string_view extension);

// Writes the picture to `path` with the writer its extension names. The file
// appears complete or not at all; a failure gives the reason.
// beforeRename runs once the picture is complete in its temporary file,
// right before it takes its name.
SaveResult savePicture(const std::string& path,
                       const WriteRequest& request,
                       const std::function<void()>& beforeRename = {});

// Lower-cased extension of a file name including its dot, or "" when none.
std::string lowerExtension(std::string_view path);

} // namespace framory
