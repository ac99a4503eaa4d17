// A picture in the colour form a JPEG file stores it: full-range BT.601 luma
// at full size and the two chroma planes (blue and red difference) at half
// the width and half the height, rounded up (4:2:0), 8 bits a sample, rows
// packed without padding. A video frame in the same layout becomes one of
// these without passing through RGB, and the JPEG encoder takes it as it is.
// The samples are either held in the planes or made band by band, when the
// encoder takes them, by a maker that holds what they are made of.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace framory {

// Where a band of rows goes: its luma rows and the chroma rows they share,
// each plane's first row at its pointer.
struct YccBand {
    std::uint8_t* y = nullptr;
    std::uint8_t* cb = nullptr;
    std::uint8_t* cr = nullptr;
    std::ptrdiff_t yStride = 0;
    std::ptrdiff_t chromaStride = 0;
};

// Makes a picture's samples a band at a time, from what it holds (such as a
// decoded frame, kept for as long as the maker lives): the encoder takes
// each band while it is still in the processor's cache, and no full-size
// copy of the picture is written on the way.
class YccBandMaker {
public:
    virtual ~YccBandMaker() = default;
    // Writes luma rows [firstRow, firstRow + rows) and chroma rows
    // [firstRow / 2, (firstRow + rows + 1) / 2) into `band`. firstRow is
    // even. Any thread may call it; it changes nothing in the maker.
    virtual void makeBand(int firstRow, int rows, const YccBand& band) const = 0;
};

struct YccPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> y, cb, cr;
    // When set, the samples come from it and the planes stay empty.
    std::shared_ptr<const YccBandMaker> bands;

    int chromaWidth() const { return (width + 1) / 2; }
    int chromaHeight() const { return (height + 1) / 2; }
    bool isEmpty() const { return width < 1 || height < 1; }

    // Sizes the planes for width x height; storage already held is reused,
    // and the samples are left to be overwritten. A band maker is let go.
    void setSize(int w, int h)
    {
        bands.reset();
        width = w;
        height = h;
        y.resize(static_cast<std::size_t>(w) * h);
        const std::size_t chroma = static_cast<std::size_t>(chromaWidth()) * chromaHeight();
        cb.resize(chroma);
        cr.resize(chroma);
    }

    // A picture of width x height whose samples `maker` makes; the planes'
    // storage is kept for a later use.
    void setBands(int w, int h, std::shared_ptr<const YccBandMaker> maker)
    {
        width = w;
        height = h;
        y.clear();
        cb.clear();
        cr.clear();
        bands = std::move(maker);
    }

    // The rows of luma a band holds: the encoder's unit, two blocks of 8.
    static constexpr int kBandRows = 16;

    // Has the maker write every sample into the planes, then lets it go.
    void makePlanes()
    {
        if (!bands)
            return;
        const std::shared_ptr<const YccBandMaker> maker = std::move(bands);
        setSize(width, height);
        for (int row = 0; row < height; row += kBandRows) {
            const std::size_t chromaRow = static_cast<std::size_t>(row / 2);
            maker->makeBand(
                row, std::min(kBandRows, height - row),
                YccBand{y.data() + static_cast<std::size_t>(row) * width, cb.data() + chromaRow * chromaWidth(),
                        cr.data() + chromaRow * chromaWidth(), width, chromaWidth()});
        }
    }
};

} // namespace framory
