// The numbered-picture formats and how their options set a picture's save
// parameters.
#include "app/convert/ConversionWindow.h"

#include "platform/picture/Palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>

namespace framory {

namespace {

void JpegOptions(const TRUN_FORM& w, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    p.jpegQuality = w.jpeg_quality->value();
    if (p.exifMake.empty()) {
        p.exifMake = "Kiv";
        p.exifModel = "Quib Digital Studio";
        p.exifSoftware = "Loopwick";
        p.hasExif = true;
    }
}

void BmpOptions(const TRUN_FORM& w, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    if (w.bmp_bw->isChecked() || w.bmp_bw1->isChecked()) {
        setDefaultReductionDepth(1);
        picture.reduceToMonochrome(w.bmp_bw->isChecked() ? Dither::Nearest : Dither::Stucki);
        p.bitsPerSample = 1, p.samplesPerPixel = 1;
    } else if (w.bmp_16->isChecked()) {
        p.bitsPerSample = 4, p.samplesPerPixel = 1;
    } else if (w.bmp_256->isChecked()) {
        p.bitsPerSample = 8, p.samplesPerPixel = 1;
    } else {
        p.bitsPerSample = 8, p.samplesPerPixel = 3;
    }
}

void TgaOptions(const TRUN_FORM& w, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    if (w.tga_bw->isChecked())
        p.bitsPerSample = 1, p.samplesPerPixel = 1;
    else if (w.tga_256->isChecked())
        p.bitsPerSample = 8, p.samplesPerPixel = 1;
    else
        p.bitsPerSample = 8, p.samplesPerPixel = 3;
    p.targaRle = w.tga_comession->isChecked();
}

void TifOptions(const TRUN_FORM& w, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    if (w.TIF_BW->isChecked())
        p.bitsPerSample = 1, p.samplesPerPixel = 1;
    else if (w.TIF_256->isChecked())
        p.bitsPerSample = 8, p.samplesPerPixel = 1;
    else
        p.bitsPerSample = 8, p.samplesPerPixel = 3;
    switch (w.TIF_COMBOBOX1->currentIndex()) {
    case 1: p.tiffCompression = TiffCompression::Lzw; break;
    case 2:
        p.tiffCompression = TiffCompression::Jpeg;
        p.tiffJpegQuality = 90;
        break;
    case 3: p.tiffCompression = TiffCompression::Zip; break;
    default: p.tiffCompression = TiffCompression::None; break;
    }
}

void IcoOptions(const TRUN_FORM& w, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    p.iconSize = w.ico_size_16->isChecked() ? 16 : w.ico_size_64->isChecked() ? 64 : 32;
    if (w.ico_16->isChecked())
        p.iconBitCount = 4, p.bitsPerSample = 4, p.samplesPerPixel = 1;
    else if (w.ico_32->isChecked())
        p.iconBitCount = 32, p.bitsPerSample = 8, p.samplesPerPixel = 3;
    else
        p.iconBitCount = 8, p.bitsPerSample = 8, p.samplesPerPixel = 1;
    if (w.ico_tc->isChecked()) {
        const PaletteEntry c = w.IconColour.rgb() & 0xFFFFFF;
        picture.setTransparentColors(c, c, 0);
    }
}

// Still GIF, PCX, PNG: a palette of at most 256 colours.
void PaletteOptions(const TRUN_FORM&, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    p.bitsPerSample = 8, p.samplesPerPixel = 1;
}

const SerialFormat kFormats[] = {
    {"JPEG Bitmap (*.jpg)", "jpg", &TRUN_FORM::jpeg_setup, JpegOptions},
    {"Windows Bitmap (*.bmp)", "bmp", &TRUN_FORM::bmp_setup, BmpOptions},
    {"Still GIF (*.gif)", "gif", nullptr, PaletteOptions},
    {"Targa Bitmap (*.tga)", "tga", &TRUN_FORM::tga_setup, TgaOptions},
    {"TIFF Bitmap (*.tif)", "tif", &TRUN_FORM::TIF_SETUP, TifOptions},
    {"PaintBrush (*.pcx)", "pcx", nullptr, PaletteOptions},
    {"Portable Network Graphics (*.png)", "png", nullptr, PaletteOptions},
    {"Windows Icon (*.ico)", "ico", &TRUN_FORM::ICO_SETUP, IcoOptions},
};

} // namespace

std::span<const SerialFormat> SerialFormats() { return kFormats; }

const SerialFormat& SerialFormatAt(int index)
{
    return kFormats[(index >= 0 && index < int(std::size(kFormats))) ? index : 0];
}

const SerialFormat& SerialFormatOfKey(const QString& key)
{
    for (const SerialFormat& f : kFormats)
        if (key == QLatin1String(f.key))
            return f;
    return kFormats[0];
}

} // namespace framory
