// JPEG encoding with libjpeg-turbo straight from the bitmap's rows (blue-
// green-red with padded rows is a layout the encoder reads as it is).
#pragma once

#include "platform/bitmap/Bitmap.h"
#include "platform/bitmap/YccPicture.h"
#include "platform/picture/PictureTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace framory {

// A compressed picture. The EXIF segment, when present, belongs right after
// the JFIF header; `exifOffset` tells where in `data` it goes.
struct JpegBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::vector<std::uint8_t> exifSegment; // complete APP1 segment, or empty
    std::size_t exifOffset = 0;
};

class JpegEncoder {
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;

    // Compresses a 24-bit picture (other depths are expanded first) with
    // 4:2:0 chroma subsampling. The bytes stay valid until the next call.
    JpegBytes encode(const Bitmap& picture, const SaveParams& params);
    // Compresses a picture given as JPEG's own planes, as they are: no
    // colour conversion and no chroma subsampling happen on the way. The
    // samples go to the library a band of rows at a time, made by the
    // picture's band maker when it has one.
    JpegBytes encode(const YccPicture& picture, const SaveParams& params);

private:
    struct BandCompressor;
    // The worst-case size for the picture, allocated once and reused, so the
    // encoder never grows its buffer while compressing.
    void reserveFor(int width, int height);
    // The compressed bytes with the EXIF segment the parameters ask for.
    JpegBytes finish(unsigned long size, const SaveParams& params);

    void* m_handle = nullptr;
    unsigned char* m_buffer = nullptr;
    unsigned long m_capacity = 0;
    std::unique_ptr<BandCompressor> m_bands; // made at the first picture given as planes
};

// The APP1 segment with an EXIF block holding Make, Model and Software.
std::vector<std::uint8_t> exifSegment(const SaveParams& params);

} // namespace framory
