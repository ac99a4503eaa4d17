/*
 * Turns the options chosen for a picture format into the save parameters of one picture.
 * ApplyFormatOptions picks a helper by the format key; the helper writes into the params the
 * picture itself holds, so the settings stay there until something overwrites them. SetColours is
 * the shared step that translates a colour choice into bits and samples. Black and white BMP and
 * icon transparency go further and call the picture itself.
 */
#include "app/engine/FormatOptions.h"

#include "platform/picture/Palette.h"

namespace framory {

namespace {

using Colours = FormatOptions::Colours;

// The layout pair ("bits / samples") of a colour choice.
void SetColours(SaveParams& p, Colours colours)
{
    // There is no default case, so a value outside the enum leaves both numbers as they were.
    // TrueColour gives 8 bits x 3 samples = 24 bits per pixel.
    switch (colours) {
    case Colours::BlackWhite:
    case Colours::BlackWhiteDithered: p.bitsPerSample = 1, p.samplesPerPixel = 1; break;
    case Colours::Sixteen: p.bitsPerSample = 4, p.samplesPerPixel = 1; break;
    case Colours::Palette256: p.bitsPerSample = 8, p.samplesPerPixel = 1; break;
    case Colours::TrueColour: p.bitsPerSample = 8, p.samplesPerPixel = 3; break;
    }
}

void JpegOptions(const FormatOptions& o, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    p.jpegQuality = o.jpegQuality;
    // An empty make stands for "no camera data yet": a picture that already has a make keeps its
    // own make, model and software.
    if (p.exifMake.empty()) {
        p.exifMake = "Kiv";
        p.exifModel = "Quib Digital Studio";
        p.exifSoftware = "Loopwick";
        p.hasExif = true;
    }
}

void BmpOptions(const FormatOptions& o, PictureComponent& picture)
{
    // The BMP writer keeps a picture's colours; black and white is made here,
    // with the dithering the option names.
    if (o.bmp == Colours::BlackWhite || o.bmp == Colours::BlackWhiteDithered)
        picture.reduceToMonochrome(o.bmp == Colours::BlackWhite ? Dither::Nearest : Dither::Stucki);
    SetColours(picture.params(), o.bmp);
}

// Targa and TIFF leave the reduction to black and white to their writers.
void TgaOptions(const FormatOptions& o, PictureComponent& picture)
{
    SetColours(picture.params(), o.tga);
    picture.params().targaRle = o.tgaCompressed;
}

void TifOptions(const FormatOptions& o, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    SetColours(p, o.tif);
    p.tiffCompression = o.tifCompression;
    if (o.tifCompression == TiffCompression::Jpeg)
        p.tiffJpegQuality = 90;
}

void IcoOptions(const FormatOptions& o, PictureComponent& picture)
{
    SaveParams& p = picture.params();
    p.iconSize = o.iconSize;
    SetColours(p, o.icon);
    // Sixteen gives 4 and TrueColour 32; any other choice, black and white included, falls to 8.
    p.iconBitCount = o.icon == Colours::Sixteen ? 4 : o.icon == Colours::TrueColour ? 32 : 8;
    if (o.iconTransparent) {
        // The mask keeps the low 24 bits, so 0xFF112233 becomes 0x112233.
        const PaletteEntry c = o.iconTransparentColour & 0xFFFFFF;
        picture.setTransparentColors(c, c, 0);
    }
}

} // namespace

void ApplyFormatOptions(const QString& key, const FormatOptions& options, PictureComponent& picture)
{
    if (key == QLatin1String("jpg"))
        JpegOptions(options, picture);
    else if (key == QLatin1String("bmp"))
        BmpOptions(options, picture);
    else if (key == QLatin1String("tga"))
        TgaOptions(options, picture);
    else if (key == QLatin1String("tif"))
        TifOptions(options, picture);
    else if (key == QLatin1String("ico"))
        IcoOptions(options, picture);
    else
        SetColours(picture.params(), Colours::Palette256);
}

} // namespace framory
