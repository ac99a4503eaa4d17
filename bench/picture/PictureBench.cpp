// Times every picture writer and filter at 1920x1080 and 640x480.
// Run: build/bench-bin/picture_bench [--benchmark_filter=...]
#include "platform/picture/Effects.h"
#include "platform/picture/GifAnimation.h"
#include "platform/picture/JpegEncoder.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PictureComponent.h"
#include "platform/picture/Resampler.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

using namespace framory;

namespace {

// A frame-like picture: smooth gradients with fine grain, like decoded video.
Bitmap framePicture(int w, int h)
{
    Bitmap b(w, h);
    // The fixed seed gives the same pixels in every run, so timings of different runs compare the
    // same work.
    std::mt19937 random(1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.scanLine(y) + x * 3;
            // The remainder is 0 to 8, so the grain runs from -4 to 4. The cast comes before the
            // subtraction, which would otherwise wrap in unsigned arithmetic.
            const int grain = static_cast<int>(random() % 9) - 4;
            // The middle of the large picture gives (960 + 540) * 255 / 3000 = 127 before the
            // grain. Clamping is needed at the ends: 0 with a grain of -4 would become 252 as a
            // byte. One grain value serves all three channels of a pixel.
            p[0] = static_cast<std::uint8_t>(std::clamp((x + y) * 255 / (w + h) + grain, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / h + grain, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(x * 255 / w + grain, 0, 255));
        }
    return b;
}

// Both pictures are built on the first call and shared by all benchmarks, which call this before
// their timed loops. Only the width chooses: whatever is not 1920 gets the 640x480 picture, so a
// new size in sizes() needs a picture here as well.
const Bitmap& frame(int w, int /*h*/)
{
    static const Bitmap large = framePicture(1920, 1080);
    static const Bitmap small = framePicture(640, 480);
    return w == 1920 ? large : small;
}

std::string outputDir()
{
    // The lambda runs once, on the first call, so later calls cost only a string copy. The
    // directory is under TMPDIR, or /tmp when that is unset, and nothing here removes it.
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        auto d = std::filesystem::path(tmp ? tmp : "/tmp") / "framory-picture-bench";
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir;
}

// Width and height arrive in the benchmarks as range(0) and range(1).
void sizes(benchmark::internal::Benchmark* b)
{
    b->Args({1920, 1080})->Args({640, 480})->Unit(benchmark::kMillisecond);
}

// The library call alone, without EXIF or a file, as a measure to set beside BM_JpegEncoder.
void BM_BareTjCompress2(benchmark::State& state)
{
    const Bitmap& pic = frame(state.range(0), state.range(1));
    tjhandle handle = tjInitCompress();
    // The worst-case size for these dimensions. TJFLAG_NOREALLOC forbids the library to enlarge
    // the buffer, so it must be sufficient from the start.
    unsigned long capacity = tjBufSize(pic.width(), pic.height(), TJSAMP_420);
    unsigned char* buffer = tjAlloc(static_cast<int>(capacity));
    for (auto _ : state) {
        // Set anew each round, because the call takes the capacity in this variable and overwrites
        // it with the compressed length.
        unsigned long size = capacity;
        tjCompress2(handle, pic.bits(), pic.width(), pic.stride(), pic.height(), TJPF_BGR, &buffer, &size, TJSAMP_420,
                    80, TJFLAG_NOREALLOC);
        benchmark::DoNotOptimize(size);
    }
    tjFree(buffer);
    tjDestroy(handle);
}
BENCHMARK(BM_BareTjCompress2)->Apply(sizes);

// The encoder lives outside the loop, so its construction is not timed and each round reuses the
// same object.
void BM_JpegEncoder(benchmark::State& state)
{
    const Bitmap& pic = frame(state.range(0), state.range(1));
    JpegEncoder encoder;
    SaveParams params;
    params.hasExif = true;
    params.exifMake = "Kiv";
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.encode(pic, params).size);
}
BENCHMARK(BM_JpegEncoder)->Apply(sizes);

// Saving through the component: the writer, the temporary file and the rename.
void BM_Save(benchmark::State& state, const char* ext, int bits, int samples)
{
    PictureComponent component;
    component.setBitmap(frame(state.range(0), state.range(1)));
    component.params().bitsPerSample = bits;
    component.params().samplesPerPixel = samples;
    // The extension selects the format, while bits and samples tell variants of one format apart:
    // 8 x 3 is the 24-bit BMP, 1 x 1 the two-colour one. Every round saves to the same path, so
    // from the second on the file already exists.
    const std::string path = outputDir() + "/bench" + ext;
    for (auto _ : state) {
        const SaveResult r = component.save(path);
        // Marks the case as failed with the component's reason, so that its time is not taken for
        // a result.
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
    }
}
// The second argument becomes part of the reported name, as in BM_Save/jpg/1920/1080, and can be
// picked with --benchmark_filter.
BENCHMARK_CAPTURE(BM_Save, jpg, ".jpg", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, bmp24, ".bmp", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, bmp8, ".bmp", 8, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, bmp1, ".bmp", 1, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, gif, ".gif", 8, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, tga24, ".tga", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, tif24, ".tif", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, pcx8, ".pcx", 8, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, png8, ".png", 8, 1)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, png24, ".png", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, ico32, ".ico", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, ppm, ".ppm", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, pgm, ".pgm", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, pbm, ".pbm", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, jp2, ".jp2", 8, 3)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Save, dcx, ".dcx", 8, 1)->Apply(sizes);

// Sets only the run-length option; the component's other parameters keep their defaults.
void BM_TgaRle(benchmark::State& state)
{
    PictureComponent component;
    component.setBitmap(frame(state.range(0), state.range(1)));
    component.params().targaRle = true;
    for (auto _ : state)
        component.save(outputDir() + "/rle.tga");
}
BENCHMARK(BM_TgaRle)->Apply(sizes);

void BM_TiffCompressed(benchmark::State& state, TiffCompression compression)
{
    PictureComponent component;
    component.setBitmap(frame(state.range(0), state.range(1)));
    component.params().tiffCompression = compression;
    // Set for all three cases, so that they differ in the compression alone.
    component.params().tiffJpegQuality = 90;
    for (auto _ : state)
        component.save(outputDir() + "/c.tif");
}
BENCHMARK_CAPTURE(BM_TiffCompressed, lzw, TiffCompression::Lzw)->Apply(sizes);
BENCHMARK_CAPTURE(BM_TiffCompressed, jpeg, TiffCompression::Jpeg)->Apply(sizes);
BENCHMARK_CAPTURE(BM_TiffCompressed, zip, TiffCompression::Zip)->Apply(sizes);

// In-place filters run on a fresh copy each time; the copy is timed apart.
void BM_Filter(benchmark::State& state, std::function<void(Bitmap&)> filter)
{
    const Bitmap& source = frame(state.range(0), state.range(1));
    for (auto _ : state) {
        // Each round needs the untouched picture: a halving filter fed its own output would work
        // on 960, then 480 pixels of width, and the rounds would not be comparable.
        state.PauseTiming();
        Bitmap pic = source;
        state.ResumeTiming();
        filter(pic);
        benchmark::DoNotOptimize(pic.bits());
    }
}
// The target is the same for both sources, so the sizes differ only in how much is read. Filters
// that return a new picture assign it to b, and that assignment is timed too.
BENCHMARK_CAPTURE(BM_Filter, preview_bilinear_478x318, [](Bitmap& b) {
    b = effects::bilinearResize(b, 478, 318);
})->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, grey8, [](Bitmap& b) { b = effects::toGray8(b); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, convert_to_gray, [](Bitmap& b) { effects::convertToGray(b); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, emboss, [](Bitmap& b) { effects::emboss(b); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, invert, [](Bitmap& b) { effects::invert(b); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, split_blur_3, [](Bitmap& b) { effects::splitBlur(b, 3); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, sharpen_1, [](Bitmap& b) { effects::sharpen(b, 1); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, noise_50, [](Bitmap& b) { effects::addMonoNoise(b, 50, 1); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, red_levels, [](Bitmap& b) { effects::channelLevels(b, 0, -255, -255); })->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, brighten, [](Bitmap& b) { effects::brighten(b); })->Apply(sizes);
// The three halving cases, 1920x1080 to 960x540 and 640x480 to 320x240, differ only in the filter.
BENCHMARK_CAPTURE(BM_Filter, resample_bspline_half, [](Bitmap& b) {
    b = resample(b, b.width() / 2, b.height() / 2, ResampleFilter::BSpline);
})->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, resample_lanczos3_half, [](Bitmap& b) {
    b = resample(b, b.width() / 2, b.height() / 2, ResampleFilter::Lanczos3);
})->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, resample_none_half, [](Bitmap& b) {
    b = resample(b, b.width() / 2, b.height() / 2, ResampleFilter::None);
})->Apply(sizes);
// This and the next case differ only in the dither, so the gap between them is the price of
// spreading the error to neighbouring pixels.
BENCHMARK_CAPTURE(BM_Filter, black_white_nearest, [](Bitmap& b) {
    b = reduceToMonochrome(b, Dither::Nearest);
})->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, black_white_stucki, [](Bitmap& b) {
    b = reduceToMonochrome(b, Dither::Stucki);
})->Apply(sizes);
// webPalette() is called inside the timed filter, here and in the dithered case.
BENCHMARK_CAPTURE(BM_Filter, web_nearest, [](Bitmap& b) {
    b = mapToPalette(b, webPalette(), Dither::Nearest);
})->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, web_floyd_steinberg, [](Bitmap& b) {
    b = mapToPalette(b, webPalette(), Dither::FloydSteinberg);
})->Apply(sizes);
BENCHMARK_CAPTURE(BM_Filter, optimal_256, [](Bitmap& b) { b = quantize(b, 256); })->Apply(sizes);

// A numbered series' palette pictures: the first picture makes the palette,
// the following ones keep it and find their colours' answers known (the
// steady state of a series); and a palette met anew by every picture, whose
// answers are all searched.
void BM_SeriesPaletteKept(benchmark::State& state)
{
    const Bitmap& picture = frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    SeriesPalette series;
    // Each reduce call gets the next place in the series: 0 for the untimed first picture, then 1
    // upwards.
    std::uint64_t place = 0;
    // Done before the loop because this call makes the palette; inside it, that cost would mix
    // with the steady state.
    series.reduce(picture, 256, place++);
    for (auto _ : state)
        benchmark::DoNotOptimize(series.reduce(picture, 256, place++));
}
BENCHMARK(BM_SeriesPaletteKept)->Apply(sizes);

void BM_PaletteAnswersSearched(benchmark::State& state)
{
    const Bitmap& picture = frame(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Copied into a vector of its own, since the picture that quantize returns is gone at the end
    // of this statement. Finding the palette stays outside the timing.
    const std::vector<PaletteEntry> palette = quantize(picture, 256, false).palette();
    for (auto _ : state)
        benchmark::DoNotOptimize(mapToPalette(picture, palette, Dither::Nearest));
}
BENCHMARK(BM_PaletteAnswersSearched)->Apply(sizes);

// One animated GIF of ten frames, per frame.
void BM_GifAnimation(benchmark::State& state, GifQuality quality)
{
    const Bitmap& source = frame(state.range(0), state.range(1));
    for (auto _ : state) {
        // A new object every round; with a kept one the frames would pile up, 20 in the second
        // round.
        GifAnimation animation(quality);
        for (int i = 0; i < 10; ++i)
            animation.addFrame(source, 50);
        animation.save(outputDir() + "/anim.gif");
    }
    // Makes the items per second count frames, while the reported time still covers a whole
    // animation of ten with its save.
    state.SetItemsProcessed(state.iterations() * 10);
}
// The fixed count replaces the library's own choice of repetitions: two rounds, so 20 frames for
// each size.
BENCHMARK_CAPTURE(BM_GifAnimation, best, GifQuality::Best)->Apply(sizes)->Iterations(2);
BENCHMARK_CAPTURE(BM_GifAnimation, general, GifQuality::General)->Apply(sizes)->Iterations(2);
BENCHMARK_CAPTURE(BM_GifAnimation, good, GifQuality::Good)->Apply(sizes)->Iterations(2);

} // namespace

// Defines the global main, so it has to stand outside the unnamed namespace; it reads the
// benchmark flags and runs what the macros above registered.
BENCHMARK_MAIN();
