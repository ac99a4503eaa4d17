/*
 * Keeps one picture in one of two forms, a bitmap or JPEG planes, plus an optional alpha plane and
 * the save parameters. Storing either form empties the other and drops the alpha, so stale
 * transparency can't reach a new picture. The effects change the bitmap in place, and saving hands
 * both forms, the alpha and the parameters to savePicture in one request.
 */
#include "platform/picture/PictureComponent.h"

#include "platform/picture/Effects.h"
#include "platform/picture/SavePicture.h"
#include "platform/picture/PixelFormat.h"
#include "platform/picture/Resampler.h"

#include <algorithm>
#include <exception>

namespace framory {

void PictureComponent::setBitmap(const Bitmap& picture)
{
    m_bitmap = picture;
    m_planes.setSize(0, 0);
    m_alpha.clear();
}

void PictureComponent::setBitmap(Bitmap&& picture)
{
    m_bitmap = std::move(picture);
    m_planes.setSize(0, 0);
    m_alpha.clear();
}

void PictureComponent::setPlanes(YccPicture&& planes)
{
    m_planes = std::move(planes);
    m_bitmap = Bitmap{};
    m_alpha.clear();
}

void PictureComponent::clear() { setBitmap(Bitmap{}); }

bool PictureComponent::resample(int width, int height, ResampleFilter filter, std::string* error)
{
    try {
        // The new bitmap is complete before setBitmap runs, so a throw leaves picture and alpha
        // untouched; success drops the alpha, whose size would no longer match.
        setBitmap(framory::resample(m_bitmap, width, height, filter));
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

void PictureComponent::convertToGray() { effects::convertToGray(m_bitmap); }
void PictureComponent::negative() { effects::invert(m_bitmap); }
void PictureComponent::brighten() { effects::brighten(m_bitmap); }

void PictureComponent::setTransparentColors(PaletteEntry from, PaletteEntry to, std::uint8_t alpha)
{
    const int w = m_bitmap.width(), h = m_bitmap.height();
    // A plane of the wrong size, or none yet, starts fully opaque; otherwise earlier values stay,
    // so several calls with different ranges add up.
    if (m_alpha.size() != static_cast<std::size_t>(w) * h)
        m_alpha.assign(static_cast<std::size_t>(w) * h, 255);
    // The bounds may come in either order: with 200 and 100, a value of 150 is inside.
    auto inside = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const PaletteEntry c = colourAt(m_bitmap, x, y);
            if (inside(redOf(c), redOf(from), redOf(to)) && inside(greenOf(c), greenOf(from), greenOf(to)) &&
                inside(blueOf(c), blueOf(from), blueOf(to)))
                m_alpha[static_cast<std::size_t>(y) * w + x] = alpha;
        }
}

void PictureComponent::reduceToMonochrome(Dither dither)
{
    Bitmap mono = framory::reduceToMonochrome(m_bitmap, dither);
    m_bitmap = std::move(mono); // the alpha plane keeps its size, so it stays
}

SaveResult PictureComponent::save(const std::string& path,
                                  const std::function<void()>& beforeRename,
                                  const SeriesPlace& series) const
{
    return savePicture(path, WriteRequest{m_bitmap, m_alpha, m_params, series, &m_planes}, beforeRename);
}

} // namespace framory
