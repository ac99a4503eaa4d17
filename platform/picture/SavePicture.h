// Writing one picture file: the writer that a file name's extension names,
// and the save that makes the file appear complete or not at all.
#pragma once

#include "platform/picture/ImageWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace framory {

// The writer for an extension (".jpg" or "jpg", any case), or nullptr; the
// formats and their extensions are PictureFormats.h's table.
std::unique_ptr<ImageWriter> writerForExtension(std::string_view extension);

// Writes the picture to `path` with the writer its extension names. The file
// appears complete or not at all; a failure gives the reason.
// beforeRename runs once the picture is complete in its temporary file,
// right before it takes its name. A picture of a series (request.series)
// has its place passed when the save ends, however it ends.
SaveResult savePicture(const std::string& path,
                       const WriteRequest& request,
                       const std::function<void()>& beforeRename = {});

// Lower-cased extension of a file name including its dot, or "" when none.
std::string lowerExtension(std::string_view path);

} // namespace framory
