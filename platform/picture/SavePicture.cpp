#include "platform/picture/SavePicture.h"

#include "platform/picture/AtomicFile.h"
#include "platform/picture/Writers.h"

#include <cctype>

namespace framory {

std::string lowerExtension(std::string_view path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    std::string ext(path.substr(dot));
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::unique_ptr<ImageWriter> writerForExtension(std::string_view extension)
{
    std::string ext = lowerExtension(extension.starts_with('.') ? extension : "." + std::string(extension));
    if (ext == ".jpg" || ext == ".jpeg")
        return std::make_unique<JpegWriter>();
    if (ext == ".bmp")
        return std::make_unique<BmpWriter>();
    if (ext == ".gif")
        return std::make_unique<GifWriter>();
    if (ext == ".tga")
        return std::make_unique<TgaWriter>();
    if (ext == ".tif" || ext == ".tiff")
        return std::make_unique<TiffWriter>();
    if (ext == ".pcx")
        return std::make_unique<PcxWriter>();
    if (ext == ".dcx")
        return std::make_unique<DcxWriter>();
    if (ext == ".png")
        return std::make_unique<PngWriter>();
    if (ext == ".ico")
        return std::make_unique<IcoWriter>();
    if (ext == ".pbm")
        return std::make_unique<PnmWriter>(PnmWriter::Kind::Bitmap);
    if (ext == ".pgm")
        return std::make_unique<PnmWriter>(PnmWriter::Kind::GreyMap);
    if (ext == ".ppm")
        return std::make_unique<PnmWriter>(PnmWriter::Kind::PixMap);
    if (ext == ".pxm")
        return std::make_unique<PnmWriter>(PnmWriter::Kind::Any);
    if (ext == ".jp2")
        return std::make_unique<Jp2Writer>(false);
    if (ext == ".j2k")
        return std::make_unique<Jp2Writer>(true);
    return nullptr;
}

SaveResult savePicture(const std::string& path, const WriteRequest& request, const std::function<void()>& beforeRename)
{
    // Whatever happens to this picture, and whether or not its format has a
    // palette, the pictures after it in its series must not wait for it.
    struct PassPlace {
        const SeriesPlace& series;
        ~PassPlace()
        {
            if (series.series)
                series.series->pass(series.place);
        }
    } passPlace{request.series};
    const std::string ext = lowerExtension(path);
    const auto writer = writerForExtension(ext);
    if (!writer)
        return SaveResult::failure(ext.empty() ? "the file name has no picture extension"
                                               : "no picture format is known for \"" + ext + "\"");
    const bool asPlanes = request.planes && !request.planes->isEmpty() && writer->takesPlanes();
    if (request.picture.isEmpty() && !asPlanes)
        return SaveResult::failure("the picture is empty");
    return writeAtomically(
        path, [&](const std::string& temp) { writer->write(request, temp); }, beforeRename);
}

} // namespace framory
