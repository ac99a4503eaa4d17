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
#include <memory>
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

// How a frame's samples become JPEG's, for one bit depth and colour: each
// sample through its plane's map, and for a matrix other than BT.601 the
// chroma re-weighed and luma corrected by the chroma it shares. Copied into
// the band makers of the frames it serves, so each holds what it needs.
struct TYccRecipe {
    int Depth = 8;
    bool Bt601 = true;
    TSampleMap LumaMap, ChromaMap;
    // For a matrix other than BT.601, how each chroma sample pair becomes
    // JPEG's Cb and Cr and the correction (16.16) of the luma samples that
    // share it.
    struct TChromaPair {
        std::int32_t LumaCorrection = 0;
        std::uint8_t Cb = 128, Cr = 128;
    };
    TChromaPair Reweigh(int cb, int cr) const;
    // What one source chroma value adds to a pair's Cb (JPEG's 128 with the
    // source's Cb), Cr and luma correction: the floating-point steps of
    // every value, done once per colour set-up instead of per sample.
    struct TChromaShare {
        float Cb = 0, Cr = 0, Y = 0;
    };
    struct TChromaTables {
        std::vector<TChromaShare> FromCb, FromCr; // by sample value
        std::vector<TChromaPair> Pairs;           // at 8 bits, Reweigh of every Cb * 256 + Cr
    };
    // Shared by the band makers of the frames it serves.
    std::shared_ptr<const TChromaTables> Chroma;

    // Luma rows [firstRow, firstRow + rows) of planes `width` samples wide,
    // and the chroma rows they share, into band; firstRow is even.
    void MakeRows(const std::uint8_t* const planes[3],
                  const int strides[3],
                  int width,
                  int firstRow,
                  int rows,
                  const YccBand& band) const;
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
    // FrameBitmap. The target holds the frame (a reference to the decoder's
    // pixels, which the reader reads on past) and makes its samples band by
    // band when the encoder takes them.
    bool FullSizeInto(const TAVProbe& probe, YccPicture& target);
    // The frame scaled to width x height with the scaler's flags and
    // parameters (as TFrameScaler takes them), into the target's planes.
    // False, with target untouched, for a turned frame or pixels without a
    // direct route.
    bool ScaledInto(const TAVProbe& probe, int width, int height, int flags, const double* param, YccPicture& target);

    // The frames with a direct route: planar YUV of 8 to 16 bits (native
    // byte order) with 4:2:0 chroma, not HDR. Others (RGB, grey, 4:2:2 and
    // 4:4:4, semi-planar, HDR) go the RGB way.
    static bool HasDirectRoute(const AVFrame* frame);

private:
    // Makes the recipe for the depth and colour unless it is the one held.
    void PrepareRecipe(int depth, const TFrameColour& colour);

    SwsContext* m_scaler = nullptr;
    std::vector<std::uint8_t> m_scaled; // the frame at the output size, in its own format

    // The recipe of the last depth and colour.
    int m_recipeDepth = 0;
    TFrameColour m_recipeColour{TFrameColour::NoMatrix};
    TYccRecipe m_recipe;
};

} // namespace framory
