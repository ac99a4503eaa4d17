// The program's one picture component: the picture being produced plus the
// save parameters that persist from one save to the next (a capture after a
// conversion run writes with what the run last set).
#pragma once

#include "platform/bitmap/Bitmap.h"
#include "platform/bitmap/YccPicture.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PictureTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace framory {

class PictureComponent {
public:
    PictureComponent() = default;

    // The picture. Replacing it drops any transparency.
    const Bitmap& bitmap() const { return m_bitmap; }
    Bitmap& bitmap() { return m_bitmap; }
    void setBitmap(const Bitmap& picture);
    void setBitmap(Bitmap&& picture);
    void clear();

    // The picture as JPEG's planes instead of a bitmap (the bitmap is then
    // empty, and setting a bitmap empties the planes). Only the JPEG writer
    // takes a picture in this form; the effects and other writers see an
    // empty picture.
    const YccPicture& planes() const { return m_planes; }
    YccPicture& planes() { return m_planes; }
    void setPlanes(YccPicture&& planes);

    SaveParams& params() { return m_params; }
    const SaveParams& params() const { return m_params; }

    // Alpha plane (width × height, 0 transparent .. 255 opaque), or empty.
    const std::vector<std::uint8_t>& alpha() const { return m_alpha; }

    // Resamples to width × height (24 bits). Returns false with a reason for
    // an empty picture or an impossible size; the picture is then unchanged.
    bool resample(int width, int height, ResampleFilter filter, std::string* error = nullptr);

    void convertToGray();
    void negative();
    void brighten();
    // Gives every pixel whose red, green and blue each lie between those of
    // `from` and `to` (0x00RRGGBB) the alpha value; others stay as they are.
    void setTransparentColors(PaletteEntry from, PaletteEntry to, std::uint8_t alpha);
    // Black and white at 1 bit per pixel (nearest colour or Stucki).
    void reduceToMonochrome(Dither dither);

    // Writes the picture by the file name's extension with the current
    // parameters. The file is complete or absent; failures give the reason.
    // beforeRename runs once the file is complete under a temporary name,
    // right before it takes its own (writers working side by side use it to
    // let their files appear in order).
    // A picture of a numbered series names its place in the series, whose
    // palettes it shares when its format has one.
    SaveResult save(const std::string& path,
                    const std::function<void()>& beforeRename = {},
                    const SeriesPlace& series = {}) const;

private:
    Bitmap m_bitmap;
    YccPicture m_planes;
    std::vector<std::uint8_t> m_alpha;
    SaveParams m_params;
};

} // namespace framory
