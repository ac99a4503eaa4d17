// Types shared by the picture layer: the outcome of a write, the save
// parameters a picture component keeps between saves, and the resize filters.
#pragma once

#include <cstdint>
#include <string>

namespace framory {

// Outcome of writing one picture file. On failure `error` holds the reason
// (the system's errno text or the encoding library's own message) and no file
// was left behind.
struct SaveResult {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }
    static SaveResult success() { return {}; }
    static SaveResult failure(std::string why) { return {false, std::move(why)}; }
};

enum class TiffCompression { None, Lzw, Jpeg, Zip };

// Parameters that decide how the writers lay out a file. They stay set from
// one save to the next, so a capture after a conversion run writes with what
// that run chose. "bits / samples" pairs select the colour layout: 1/1 black
// and white, 4/1 sixteen colours, 8/1 a palette of up to 256, 8/3 true colour.
struct SaveParams {
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    int jpegQuality = 80; // 1..100, as libjpeg defines it
    bool targaRle = false;
    TiffCompression tiffCompression = TiffCompression::None;
    int tiffJpegQuality = 80; // used when tiffCompression is Jpeg
    int iconSize = 32;        // icons are square: 16, 32 or 64
    int iconBitCount = 32;    // 4, 8 or 32
    bool hasExif = false;     // JPEG files carry an EXIF block when set
    std::string exifMake;
    std::string exifModel;
    std::string exifSoftware;

    // 1, 4, 8 or 24: the depth the layout pair asks for.
    int requestedDepth() const
    {
        if (samplesPerPixel >= 3)
            return 24;
        if (bitsPerSample <= 1)
            return 1;
        if (bitsPerSample <= 4)
            return 4;
        return 8;
    }
};

enum class ResampleFilter { BSpline, Lanczos3, None };

// A rectangle as left/top inclusive, right/bottom exclusive.
struct PictureRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const PictureRect&) const = default;
};

} // namespace framory
