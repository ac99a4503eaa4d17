// The numbered-picture formats of the format list and their option groups.
#include "app/convert/ConversionWindow.h"

namespace framory {

namespace {

// A row's position is the format number used by the list and the settings file, so moving or
// inserting a row changes what a stored number selects.
const SerialFormat kFormats[] = {
    {"JPEG Bitmap (*.jpg)", "jpg", &TRUN_FORM::jpeg_setup},
    {"Windows Bitmap (*.bmp)", "bmp", &TRUN_FORM::bmp_setup},
    {"Still GIF (*.gif)", "gif", nullptr},
    {"Targa Bitmap (*.tga)", "tga", &TRUN_FORM::tga_setup},
    {"TIFF Bitmap (*.tif)", "tif", &TRUN_FORM::TIF_SETUP},
    {"PaintBrush (*.pcx)", "pcx", nullptr},
    {"Portable Network Graphics (*.png)", "png", nullptr},
    {"Windows Icon (*.ico)", "ico", &TRUN_FORM::ICO_SETUP},
};

} // namespace

std::span<const SerialFormat> SerialFormats() { return kFormats; }

const SerialFormat& SerialFormatAt(int index)
{
    // Both -1, a combo box's index without a selection, and 8, one past the last row, give row 0,
    // JPEG. The cast keeps the comparison signed.
    return kFormats[(index >= 0 && index < int(std::size(kFormats))) ? index : 0];
}

} // namespace framory
