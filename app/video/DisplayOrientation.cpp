/*
 * Turns a display matrix into a quarter turn plus mirror flags, then copies pictures by those
 * flags. OrientationFromDisplayMatrix needs the matrix alone; WriteOriented folds its flags into a
 * start address and a byte step for each shown row, so the same loop serves every combination.
 * Rotation plays no part in the copying.
 */
#include "app/video/DisplayOrientation.h"

#include <cmath>
#include <cstring>

namespace framory {

TDisplayOrientation OrientationFromDisplayMatrix(const std::int32_t* m)
{
    TDisplayOrientation o;
    if (!m)
        return o;
    const auto fp = [](std::int32_t v) { return v / 65536.0; };
    // Dividing by the column lengths leaves only the angle; a column of zeros has no angle, so it
    // returns the default orientation.
    const double scaleX = std::hypot(fp(m[0]), fp(m[3]));
    const double scaleY = std::hypot(fp(m[1]), fp(m[4]));
    if (scaleX == 0.0 || scaleY == 0.0)
        return o;
    // The matrix turns counter-clockwise; the picture is turned back the
    // other way, the angle brought into [0, 360).
    double theta = std::round(std::atan2(fp(m[1]) / scaleY, fp(m[0]) / scaleX) * 180.0 / M_PI);
    // A slightly negative m[1] beside a negative m[0] can round to -180: floor(-0.4975) is -1,
    // which gives 180. In the same way -90 becomes 270.
    theta -= 360.0 * std::floor(theta / 360.0 + 0.9 / 360.0);
    if (std::fabs(theta - 90.0) < 1.0) {
        o.Rotation = 90;
        o.Transpose = true;
        // A positive m[3] is the mirrored form: a plain transpose.
        o.MirrorX = m[3] <= 0;
    } else if (std::fabs(theta - 180.0) < 1.0) {
        o.Rotation = 180;
        // A plain half turn negates both axes; with m[4] positive only the columns are reversed,
        // though Rotation still reads 180.
        o.MirrorX = m[0] < 0;
        o.MirrorY = m[4] < 0;
    } else if (std::fabs(theta - 270.0) < 1.0) {
        o.Rotation = 270;
        o.Transpose = true;
        o.MirrorY = true;
        o.MirrorX = m[3] < 0; // the mirrored form
    } else if (std::fabs(theta) < 1.0) {
        o.MirrorY = m[4] < 0;
    }
    return o;
}

void WriteOriented(const std::uint8_t* source,
                   int lineSize,
                   int width,
                   int height,
                   const TDisplayOrientation& o,
                   Bitmap& target)
{
    const int shownWidth = o.ShownWidth(width, height);
    const int shownHeight = o.ShownHeight(width, height);
    if (target.width() != shownWidth || target.height() != shownHeight || target.bitsPerPixel() != 24)
        target.setSize(shownWidth, shownHeight, 24);
    // Along a shown row the stored pixel moves by `step` bytes; the row
    // starts at `first`.
    const std::ptrdiff_t line = lineSize;
    for (int y = 0; y < shownHeight; ++y) {
        const int v = o.MirrorY ? shownHeight - 1 - y : y;
        const int u0 = o.MirrorX ? shownWidth - 1 : 0;
        const std::uint8_t* first;
        std::ptrdiff_t step;
        if (o.Transpose) {
            // For a stored 4 x 2 picture turned by 90, shown row 0 starts at stored row 1 and
            // steps by -line to stored row 0.
            first = source + std::ptrdiff_t{u0} * line + std::ptrdiff_t{v} * 3;
            step = o.MirrorX ? -line : line;
        } else {
            first = source + std::ptrdiff_t{v} * line + std::ptrdiff_t{u0} * 3;
            step = o.MirrorX ? -3 : 3;
        }
        std::uint8_t* out = target.scanLine(y);
        // The stored bytes already lie in shown order, so the row is copied whole; source and
        // target must not overlap.
        if (step == 3) {
            std::memcpy(out, first, static_cast<std::size_t>(shownWidth) * 3);
            continue;
        }
        const std::uint8_t* p = first;
        for (int x = 0; x < shownWidth; ++x, p += step, out += 3) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
    }
}

} // namespace framory
