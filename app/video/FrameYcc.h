// Turns the reader's last decoded frame into the planes a JPEG file stores
// (full-range BT.601 luma and 4:2:0 chroma) without passing through RGB: the
// decoder's own planes are brought to the output size when needed, then each
// sample goes through a table for its range and bit depth, and a frame with
// another matrix (BT.709, BT.2020, ...) has its chroma re-weighed to BT.601.
// A JPEG of a frame then costs no full-size RGB picture, no RGB to YCbCr
// conversion and no chroma subsampling in the encoder, and comes out closer
// to the decoded frame than through 8-bit RGB.
#pragma once

#include "app/video/AVProbe.h"
#include "app/video/FrameColour.h"
#include "platform/bitmap/YccPicture.h"

#include <cstdint>
#include <vector>

struct SwsContext;

namespace framory {

// How samples whose matrix needs no change become JPEG's: out = (v * Mul +
// Add) >> 16, clamped to 0-255; integers the compiler turns into vector code
// (a table look-up per sample cannot be).
struct TSampleMap {
    std::int32_t Mul = 1 << 16;
    std::int32_t Add = 0;
};

class TFrameYcc {
public:
    TFrameYcc() = default;
    ~TFrameYcc();
    TFrameYcc(const TFrameYcc&) = delete;
    TFrameYcc& operator=(const TFrameYcc&) = delete;

    // The probe's last decoded frame as it is stored, when that is its size
    // as shown (square pixels, no turn). False, with target untouched, when
    // it is not or its pixels have no direct route; the caller then takes
    // FrameBitmap.
    bool FullSizeInto(const TAVProbe& probe, YccPicture& target);
    // The frame scaled to width x height with the scaler's flags and
    // parameters (as TFrameScaler takes them). False, with target untouched,
    // for a turned frame or pixels without a direct route.
    bool ScaledInto(const TAVProbe& probe, int width, int height, int flags, const double* param, YccPicture& target);

    // The frames with a direct route: planar YUV of 8 to 16 bits (native
    // byte order) with 4:2:0 chroma, not HDR. Others (RGB, grey, 4:2:2 and
    // 4:4:4, semi-planar, HDR) go the RGB way.
    static bool HasDirectRoute(const AVFrame* frame);

private:
    // Converts planes of bit depth `depth` (1 or 2 bytes a sample) at the
    // target's size with the frame's colour into the target.
    void Convert(const std::uint8_t* const planes[3],
                 const int strides[3],
                 int depth,
                 const TFrameColour& colour,
                 YccPicture& target);
    // Makes the tables for the depth and colour unless they are the ones held.
    void PrepareTables(int depth, const TFrameColour& colour);

    SwsContext* m_scaler = nullptr;
    std::vector<std::uint8_t> m_scaled; // the frame at the output size, in its own format

    // The sample maps of the last depth and colour: luma onto JPEG's 0-255
    // and chroma about 128, as the range asks; the chroma's centre and scale
    // for the re-weighing of another matrix, and the luma corrections of
    // the chroma row at hand, one a pixel.
    int m_tableDepth = 0;
    TFrameColour m_tableColour{TFrameColour::NoMatrix};
    bool m_bt601 = true;
    TSampleMap m_lumaMap, m_chromaMap;
    int m_chromaFloor = 128;
    float m_chromaScale = 1;
    std::vector<std::int32_t> m_correction;
    // JPEG's chroma from the source's (and its luma's correction), for a
    // matrix other than BT.601.
    float m_yFromCb = 0, m_yFromCr = 0, m_cbFromCb = 1, m_cbFromCr = 0, m_crFromCb = 0, m_crFromCr = 1;
};

} // namespace framory
