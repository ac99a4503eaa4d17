// A picture in the colour form a JPEG file stores it: full-range BT.601 luma
// at full size and the two chroma planes (blue and red difference) at half
// the width and half the height, rounded up (4:2:0), 8 bits a sample, rows
// packed without padding. A video frame in the same layout becomes one of
// these without passing through RGB, and the JPEG encoder takes it as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framory {

struct YccPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, cb, cr;

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    bool isEmpty() const { return width < 1 || height < 1; }

    // Sizes the planes for width x height; storage already held is reused,
    // and the samples are left to be overwritten.
    void setSize(int w, int h)
    {
        width = w;
        height = h;
        y.resize(static_cast<std::size_t>(w) * h);
        const std::size_t chroma = static_cast<std::size_t>(chromaWidth()) * chromaHeight();
        cb.resize(chroma);
        cr.resize(chroma);
    }
};

} // namespace framory
