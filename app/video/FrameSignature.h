// A small copy of a decoded frame for telling frames apart: 64 x 36 luma
// and 32 x 18 of each chroma plane, each value the average of the area it
// covers. Made straight from the decoder's planes (no conversion to 24-bit
// pixels), so comparing every frame of a video costs little; averaging whole
// areas also takes most of the sensor and compression noise out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace framory {

struct TFrameSignature {
    static constexpr int Width = 64;
    static constexpr int Height = 36;
    std::array<std::uint8_t, Width * Height> Luma{};
    std::array<std::uint8_t, Width * Height / 4> ChromaU{};
    std::array<std::uint8_t, Width * Height / 4> ChromaV{};
};

// How far apart two frames look: the mean absolute difference of their luma
// plus half that of their chroma, in 8-bit levels (0 the same, 255 black
// against white).
double FrameDifference(const TFrameSignature& a, const TFrameSignature& b);

// The largest mean absolute luma difference of the 48 blocks of 8 x 6 the
// signatures divide into, in 8-bit levels: a change in one part of the
// picture (a new line on a slide) that the whole frame's mean would water
// down.
double MostChangedBlock(const TFrameSignature& a, const TFrameSignature& b);

class TSignatureMaker {
public:
    TSignatureMaker() = default;
    ~TSignatureMaker();
    TSignatureMaker(const TSignatureMaker&) = delete;
    TSignatureMaker& operator=(const TSignatureMaker&) = delete;

    // The signature of a decoded frame; false when the frame has no pixels
    // or the scaler refuses its format.
    bool Make(const AVFrame* frame, TFrameSignature& signature);

private:
    SwsContext* m_context = nullptr;
    std::vector<std::uint8_t> m_pixels;
    std::vector<std::uint16_t> m_columnSums;
};

} // namespace framory
