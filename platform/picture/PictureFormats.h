// The picture formats Framory writes, one row each: the extensions a file
// name may end in, how the capture's save dialog and the numbered-picture
// format list name it, and its writer. The writer choice by extension, the
// capture's save types and the numbered-picture formats are all read from
// this one table.
#pragma once

#include "platform/picture/ImageWriter.h"

#include <memory>
#include <span>
#include <string_view>

namespace framory {

struct PictureFormat {
    // Lower case, without the dot; the first is the one a file is given.
    const char* extensions[2];
    // The capture's save type ("JPEG Bitmap (JPG)"); none for a format the
    // capture does not offer.
    const char* description;
    // Numbered pictures: the format list's entry and its place in the list
    // (the number the settings file keeps); -1 for a format not offered.
    const char* seriesListText;
    int seriesIndex;
    std::unique_ptr<ImageWriter> (*makeWriter)();

    const char* extension() const { return extensions[0]; }
};

// Every format, in the order of the capture's save types.
std::span<const PictureFormat> PictureFormats();

// The formats numbered pictures are written in, in the order of their list.
std::span<const PictureFormat* const> SeriesPictureFormats();

// The first format whose extensions hold `extension` (".jpg" or "jpg", any
// case), or nullptr.
const PictureFormat* PictureFormatOfExtension(std::string_view extension);

} // namespace framory
