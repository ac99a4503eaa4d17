#include "PictureTestSupport.h"

#include "platform/picture/Resampler.h"

#include <cmath>
#include <thread>
#include <vector>

using namespace framory;
using namespace picture_test;

namespace {

double cubicBSpline(double d)
{
    d = std::fabs(d);
    if (d < 1)
        return (4 - 6 * d * d + 3 * d * d * d) / 6;
    if (d < 2)
        return (2 - d) * (2 - d) * (2 - d) / 6;
    return 0;
}

} // namespace

TEST(PictureResample, BSplineUpsamplingOfAnImpulseGivesTheCubicBSplineWeights)
{
    // One bright column in a dark row, stretched four times.
    Bitmap impulse(8, 1);
    std::fill_n(impulse.scanLine(0) + 4 * 3, 3, 240);
    const Bitmap out = resample(impulse, 32, 1, ResampleFilter::BSpline);
    ASSERT_EQ(out.width(), 32);
    double total = 0;
    for (int x = 0; x < 32; ++x) {
        const double source = (x + 0.5) / 4 - 0.5; // pixel centres line up
        const double want = 240 * cubicBSpline(source - 4);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(out.scanLine(0)[x * 3 + c], want, 2.0) << "x " << x << " channel " << c;
        total += out.scanLine(0)[x * 3];
    }
    // The weights sum to one per source pixel: four output pixels per input.
    EXPECT_NEAR(total, 4 * 240, 12);
    // The peak keeps two thirds of the impulse, not all of it (an interpolating
    // cubic would give the full value back).
    EXPECT_LT(out.scanLine(0)[17 * 3], 200);
}

TEST(PictureResample, NonePicksNearestPixelsAndLanczosKeepsFlatAreas)
{
    Bitmap three(3, 2);
    const std::uint8_t values[3] = {10, 120, 250};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            std::fill_n(three.scanLine(y) + x * 3, 3, values[x]);
    const Bitmap wide = resample(three, 6, 4, ResampleFilter::None);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(wide.scanLine(y)[x * 3 + 1], values[x / 2]) << x << "," << y;

    const Bitmap band = bandPicture(40, 20);
    const Bitmap half = resample(band, 20, 10, ResampleFilter::None);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const std::uint8_t* got = half.scanLine(y) + x * 3;
            const std::uint8_t* src = band.scanLine(2 * y + 1) + (2 * x + 1) * 3;
            const std::uint8_t* alt = band.scanLine(2 * y) + (2 * x) * 3;
            ASSERT_TRUE(std::equal(got, got + 3, src) || std::equal(got, got + 3, alt)) << x << "," << y;
        }

    Bitmap grey(50, 30);
    std::fill_n(grey.bits(), grey.byteSize(), 77);
    const Bitmap smooth = resample(grey, 31, 17, ResampleFilter::Lanczos3);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31 * 3; ++x)
            ASSERT_NEAR(smooth.scanLine(y)[x], 77, 1);

    EXPECT_THROW(resample(grey, 0, 10, ResampleFilter::None), std::invalid_argument);
    EXPECT_THROW(resample(Bitmap{}, 10, 10, ResampleFilter::None), std::invalid_argument);
}

TEST(PictureResample, KeptScalerGivesThePicturesOfAFreshOne)
{
    // A run resamples picture after picture with one scaler and one set of
    // buffers; a change of size or filter in between, or leftovers of a wider
    // picture in the buffers, must not leak into the next result. Each result
    // is checked against the same resample on a new thread, which starts with
    // nothing kept.
    struct Step {
        Bitmap source;
        int width, height;
        ResampleFilter filter;
    };
    const std::vector<Step> steps = {
        {gradientPicture(200, 120, 1), 64, 36, ResampleFilter::Lanczos3},
        {gradientPicture(200, 120, 2), 64, 36, ResampleFilter::Lanczos3}, // same scaler again
        {bandPicture(37, 21), 91, 50, ResampleFilter::BSpline},           // narrower source, upsampled
        {gradientPicture(200, 120, 3), 64, 36, ResampleFilter::BSpline},  // filter changed only
        {bandPicture(33, 19), 20, 11, ResampleFilter::None},              // padding differs from the last
        {gradientPicture(200, 120, 1), 64, 36, ResampleFilter::Lanczos3}, // the first step once more
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        const Bitmap kept = resample(s.source, s.width, s.height, s.filter);
        Bitmap fresh;
        std::thread([&] { fresh = resample(s.source, s.width, s.height, s.filter); }).join();
        EXPECT_EQ(kept, fresh) << "step " << i;
    }
}
