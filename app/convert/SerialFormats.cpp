// The numbered-picture formats of the format list, from the picture layer's
// format table, with the option group the window shows for each.
#include "app/convert/ConversionWindow.h"

#include "platform/picture/PictureFormats.h"

#include <string_view>
#include <vector>

namespace framory {

namespace {

// Still GIF, PCX and PNG have no options: their pictures always take a
// palette of at most 256 colours.
QGroupBox* TRUN_FORM::*OptionGroupOf(std::string_view key)
{
    if (key == "jpg")
        return &TRUN_FORM::jpeg_setup;
    if (key == "bmp")
        return &TRUN_FORM::bmp_setup;
    if (key == "tga")
        return &TRUN_FORM::tga_setup;
    if (key == "tif")
        return &TRUN_FORM::TIF_SETUP;
    if (key == "ico")
        return &TRUN_FORM::ICO_SETUP;
    return nullptr;
}

const std::vector<SerialFormat>& Formats()
{
    static const std::vector<SerialFormat> formats = [] {
        std::vector<SerialFormat> list;
        for (const PictureFormat* f : SeriesPictureFormats())
            list.push_back({f->seriesListText, f->extension(), OptionGroupOf(f->extension())});
        return list;
    }();
    return formats;
}

} // namespace

std::span<const SerialFormat> SerialFormats() { return Formats(); }

const SerialFormat& SerialFormatAt(int index)
{
    const std::vector<SerialFormat>& formats = Formats();
    return formats[(index >= 0 && index < int(formats.size())) ? index : 0];
}

} // namespace framory
