/*
 * Keeps the table of picture formats and answers three questions from it: all rows, the rows
 * offered for numbered series, and the row for a file extension. Callers get pointers or spans
 * into static storage, so they free nothing and the results stay valid while the program runs.
 * Each row also carries a function that creates its writer.
 */
#include "platform/picture/PictureFormats.h"

#include "platform/picture/Writers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace framory {

namespace {

// The constructor arguments are template arguments, so each instantiation is a plain function
// without parameters and fits the same table column; Jp2Writer fills two rows this way, with false
// and true.
template <class Writer, auto... args>
std::unique_ptr<ImageWriter> Make()
{
    return std::make_unique<Writer>(args...);
}

// Two rows may share an extension (Windows and OS/2 bitmaps): a file name
// picks the first.
const PictureFormat kFormats[] = {
    {{"jpg", "jpeg"}, "JPEG Bitmap (JPG)", "JPEG Bitmap (*.jpg)", 0, Make<JpegWriter>},
    {{"gif"}, "CompuServe Bitmap (GIF)", "Still GIF (*.gif)", 2, Make<GifWriter>},
    {{"tif", "tiff"}, "TIFF Bitmap (TIF)", "TIFF Bitmap (*.tif)", 4, Make<TiffWriter>},
    {{"pcx"}, "PaintBrush (PCX)", "PaintBrush (*.pcx)", 5, Make<PcxWriter>},
    {{"png"}, "Portable Network Graphics (PNG)", "Portable Network Graphics (*.png)", 6, Make<PngWriter>},
    {{"bmp"}, "Windows Bitmap (BMP)", "Windows Bitmap (*.bmp)", 1, Make<BmpWriter>},
    {{"bmp"}, "OS/2 Bitmap (BMP)", nullptr, -1, Make<BmpWriter>},
    {{"tga"}, "Targa Bitmap (TGA)", "Targa Bitmap (*.tga)", 3, Make<TgaWriter>},
    {{"pxm"}, "Portable PixMap (PXM)", nullptr, -1, Make<PnmWriter, PnmWriter::Kind::Any>},
    {{"ppm"}, "Portable PixMap (PPM)", nullptr, -1, Make<PnmWriter, PnmWriter::Kind::PixMap>},
    {{"pgm"}, "Portable GreyMap (PGM)", nullptr, -1, Make<PnmWriter, PnmWriter::Kind::GreyMap>},
    {{"pbm"}, "Portable Bitmap (PBM)", nullptr, -1, Make<PnmWriter, PnmWriter::Kind::Bitmap>},
    {{"jp2"}, "JPEG2000 (JP2)", nullptr, -1, Make<Jp2Writer, false>},
    {{"j2k"}, "JPEG2000 Code Stream (J2K)", nullptr, -1, Make<Jp2Writer, true>},
    {{"dcx"}, "Multipage PCX (DCX)", nullptr, -1, Make<DcxWriter>},
    {{"ico"}, nullptr, "Windows Icon (*.ico)", 7, Make<IcoWriter>},
};

// Must be one more than the highest seriesIndex in the table, now 7; the indexes must run without
// gaps or repeats, since a gap would leave a null pointer in the list.
constexpr int kSeriesFormats = 8;

} // namespace

std::span<const PictureFormat> PictureFormats() { return kFormats; }

std::span<const PictureFormat* const> SeriesPictureFormats()
{
    static const std::array<const PictureFormat*, kSeriesFormats> series = [] {
        std::array<const PictureFormat*, kSeriesFormats> list{};
        for (const PictureFormat& f : kFormats)
            if (f.seriesIndex >= 0)
                list.at(std::size_t(f.seriesIndex)) = &f;
        return list;
    }();
    return series;
}

const PictureFormat* PictureFormatOfExtension(std::string_view extension)
{
    if (extension.starts_with('.'))
        extension.remove_prefix(1);
    // A copy is lowered for comparison, so ".JPG" becomes "jpg" and finds the first row.
    std::string ext(extension);
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const PictureFormat& f : kFormats)
        for (const char* e : f.extensions)
            if (e && ext == e)
                return &f;
    return nullptr;
}

} // namespace framory
