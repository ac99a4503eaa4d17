/*
 * Chooses a writer by the file name's extension and runs it through writeAtomically. An unknown
 * extension or an empty picture is turned down as a failed SaveResult before any file is touched.
 * The writer is given only the temporary path.
 */
#include "platform/picture/SavePicture.h"

#include "platform/picture/AtomicFile.h"
#include "platform/picture/PictureFormats.h"

#include <cctype>

namespace framory {

std::string lowerExtension(std::string_view path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "run.1/frame" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot));
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::unique_ptr<ImageWriter> writerForExtension(std::string_view extension)
{
    const PictureFormat* format = PictureFormatOfExtension(extension);
    return format ? format->makeWriter() : nullptr;
}

SaveResult savePicture(const std::string& path, const WriteRequest& request, const std::function<void()>& beforeRename)
{
    // Whatever happens to this picture, and whether or not its format has a
    // palette, the pictures after it in its series must not wait for it.
    struct PassPlace {
        const SeriesPlace& series;
        ~PassPlace()
        {
            // Being in a destructor, this runs on the early returns and on an exception as well as
            // after a finished save.
            if (series.series)
                series.series->pass(series.place);
        }
    } passPlace{request.series};
    const std::string ext = lowerExtension(path);
    const auto writer = writerForExtension(ext);
    if (!writer)
        return SaveResult::failure(ext.empty() ? "the file name has no picture extension"
                                               : "no picture format is known for \"" + ext + "\"");
    // Planes can stand in for an empty bitmap only when the chosen writer accepts them.
    const bool asPlanes = request.planes && !request.planes->isEmpty() && writer->takesPlanes();
    if (request.picture.isEmpty() && !asPlanes)
        return SaveResult::failure("the picture is empty");
    return writeAtomically(
        path, [&](const std::string& temp) { writer->write(request, temp); }, beforeRename);
}

} // namespace framory
