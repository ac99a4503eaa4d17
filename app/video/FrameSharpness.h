// How sharp a decoded frame looks: the variance of the Laplacian of a grey
// copy of modest size, made from the decoder's luma (no conversion to 24-bit
// pixels). Crisp edges give large values; motion blur or a lens out of focus
// spreads them and gives small ones. The copy's size keeps sensor grain,
// which the full-size picture's Laplacian would mostly measure, from
// deciding. Only frames of the same shot compare meaningfully.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace framory {

// The variance of the four-neighbour Laplacian over the inner pixels of an
// 8-bit grey picture; 0 for a picture without inner pixels.
double LaplacianVariance(const std::uint8_t* grey, int width, int height, std::ptrdiff_t stride);

class TSharpnessMeter {
public:
    // The grey copy's longest side at most.
    static constexpr int MaxSide = 640;

    TSharpnessMeter() = default;
    ~TSharpnessMeter();
    TSharpnessMeter(const TSharpnessMeter&) = delete;
    TSharpnessMeter& operator=(const TSharpnessMeter&) = delete;

    // The sharpness of a decoded frame; false when the frame has no pixels
    // or the scaler refuses its format.
    bool Measure(const AVFrame* frame, double& sharpness);

private:
    SwsContext* m_context = nullptr;
    std::vector<std::uint8_t> m_grey;
};

} // namespace framory
