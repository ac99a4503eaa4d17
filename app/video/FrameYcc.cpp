#include "app/video/FrameYcc.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/ToneMapping.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace framory {

namespace {

// JPEG's matrix (BT.601), the one its files are read with.
constexpr double kJpegRed = 0.299;
constexpr double kJpegBlue = 0.114;

struct TLumaWeights {
    double Red, Blue;
};

// The weights of red and blue in the luma of the matrix the scaler would
// convert the frame with: taken from the scaler's own table, so that a frame
// with an unknown or reserved tag gets the matrix it gets on the RGB path.
// The table holds the red and blue chroma factors of limited-range video,
// 2 (1 - K) scaled by 255/224, in 16.16 fixed point.
TLumaWeights LumaWeightsOf(int matrix)
{
    const int* table = ff::sws_getCoefficients(matrix);
    const double limited = 2.0 * 65536.0 * 255.0 / 224.0;
    return {1.0 - table[0] / limited, 1.0 - table[1] / limited};
}

// Red, green and blue of luma y and chroma cb, cr (about 0) under weights k.
void RgbOf(const TLumaWeights& k, double y, double cb, double cr, double rgb[3])
{
    const double r = y + 2.0 * (1.0 - k.Red) * cr;
    const double b = y + 2.0 * (1.0 - k.Blue) * cb;
    rgb[0] = r;
    rgb[1] = (y - k.Red * r - k.Blue * b) / (1.0 - k.Red - k.Blue);
    rgb[2] = b;
}

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// std::lround of a float, without the library call and its branches (so
// rows of them become vector code): the whole part, and one more away from
// zero from a half on.
std::int32_t RoundHalfAway(float v)
{
    const auto whole = static_cast<std::int32_t>(v);
    const float part = v - static_cast<float>(whole);
    return whole + static_cast<std::int32_t>(part >= 0.5f) - static_cast<std::int32_t>(part <= -0.5f);
}

// The scaler writes its planes in whole vectors: rows a multiple of 64
// bytes, with room after the last.
constexpr int kSlackBytes = 256;
int PlaneStride(int bytes) { return (bytes + 63) / 64 * 64; }

template <typename Sample>
const Sample* Row(const std::uint8_t* plane, int stride, int y)
{
    return reinterpret_cast<const Sample*>(plane + static_cast<std::ptrdiff_t>(stride) * y);
}

TSampleMap LinearMapOf(double scale, double offset)
{
    // out = v * scale + offset, rounded to the nearest.
    return {static_cast<std::int32_t>(std::lround(scale * 65536.0)),
            static_cast<std::int32_t>(std::lround(offset * 65536.0 + 32768.0))};
}

// Rows are mapped sixteen samples at a time on processors that can, chosen
// when the program starts.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) // clang clones no templates
#define FRAMORY_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define FRAMORY_WIDE_VECTORS
#endif

// Luma rows take a per-pixel correction (16.16, zero for none).
template <typename Sample>
FRAMORY_WIDE_VECTORS void MapRow(const std::uint8_t* row,
                                 int width,
                                 TSampleMap map,
                                 int maxValue,
                                 const std::int32_t* correction,
                                 std::uint8_t* out)
{
    const Sample* __restrict s = reinterpret_cast<const Sample*>(row);
    std::uint8_t* __restrict d = out;
    const std::int32_t* __restrict c = correction;
    // Samples beyond the depth (a damaged stream) are held to its top,
    // which also keeps the product within 32 bits.
    if (c) {
        for (int x = 0; x < width; ++x)
            d[x] = static_cast<std::uint8_t>(
                std::clamp((std::min<int>(s[x], maxValue) * map.Mul + map.Add + c[x]) >> 16, 0, 255));
    } else {
        for (int x = 0; x < width; ++x)
            d[x] = static_cast<std::uint8_t>(
                std::clamp((std::min<int>(s[x], maxValue) * map.Mul + map.Add) >> 16, 0, 255));
    }
}

template <typename Sample>
void MapRows(const std::uint8_t* plane,
             int stride,
             int width,
             int firstRow,
             int rows,
             TSampleMap map,
             int maxValue,
             std::uint8_t* out,
             std::ptrdiff_t outStride)
{
    for (int r = 0; r < rows; ++r)
        MapRow<Sample>(plane + static_cast<std::ptrdiff_t>(stride) * (firstRow + r), width, map, maxValue, nullptr,
                       out + outStride * r);
}

// A full-size frame's samples, made band by band from the decoder's planes,
// which it holds while the picture waits for its encoder.
class TFrameBands final : public YccBandMaker {
public:
    TFrameBands(AVFrame* frame, const TYccRecipe& recipe) : m_frame(frame), m_recipe(recipe) {}
    ~TFrameBands() override { ff::av_frame_free(&m_frame); }
    TFrameBands(const TFrameBands&) = delete;
    TFrameBands& operator=(const TFrameBands&) = delete;

    void makeBand(int firstRow, int rows, const YccBand& band) const override
    {
        m_recipe.MakeRows(m_frame->data, m_frame->linesize, m_frame->width, firstRow, rows, band);
    }

private:
    AVFrame* m_frame;
    TYccRecipe m_recipe;
};

} // namespace

TFrameYcc::~TFrameYcc()
{
    if (m_scaler && ff::sws_freeContext)
        ff::sws_freeContext(m_scaler);
}

bool TFrameYcc::HasDirectRoute(const AVFrame* f)
{
    if (!f || !f->data[0] || !f->data[1] || !f->data[2] || f->width < 1 || f->height < 1 || !ff::av_pix_fmt_desc_get ||
        !ff::sws_getCoefficients)
        return false;
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    constexpr std::uint64_t kOther = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                                     AV_PIX_FMT_FLAG_BAYER | AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_BE |
                                     AV_PIX_FMT_FLAG_ALPHA;
    if (!d || d->nb_components != 3 || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & kOther) ||
        d->log2_chroma_w != 1 || d->log2_chroma_h != 1)
        return false;
    const int depth = d->comp[0].depth;
    if (depth < 8 || depth > 16)
        return false;
    for (int i = 0; i < 3; ++i) {
        const AVComponentDescriptor& c = d->comp[i];
        if (c.plane != i || c.shift != 0 || c.offset != 0 || c.depth != depth || c.step != (depth > 8 ? 2 : 1))
            return false;
    }
    // HDR frames are tone-mapped on the RGB way.
    return !TToneMapper::IsHdr(f);
}

bool TFrameYcc::FullSizeInto(const TAVProbe& probe, YccPicture& target)
{
    const AVFrame* f = probe.DecodedFrame();
    if (!HasDirectRoute(f) || !probe.Orientation().Identity() || probe.PixelAspect().DisplayWidth(f->width) != f->width)
        return false;
    const int depth = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format))->comp[0].depth;
    PrepareRecipe(depth, FrameColourOf(f));
    AVFrame* kept = ff::av_frame_clone(f);
    if (!kept)
        return false;
    target.setBands(f->width, f->height, std::make_shared<TFrameBands>(kept, m_recipe));
    return true;
}

bool TFrameYcc::ScaledInto(const TAVProbe& probe,
                           int width,
                           int height,
                           int flags,
                           const double* param,
                           YccPicture& target)
{
    const AVFrame* f = probe.DecodedFrame();
    if (width < 1 || height < 1 || !HasDirectRoute(f) || !probe.Orientation().Identity())
        return false;
    const int depth = ff::av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format))->comp[0].depth;
    // The frame stays in its own format: the scaler only resizes, each plane
    // at its own resolution, and the tables do the rest. Chroma read or
    // written at full width is for RGB sides.
    const int yuvFlags = flags & ~(SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP);
    const AVPixelFormat format = static_cast<AVPixelFormat>(f->format);
    m_scaler = ff::sws_getCachedContext(m_scaler, f->width, f->height, format, width, height, format, yuvFlags, nullptr,
                                        nullptr, param);
    if (!m_scaler)
        return false;
    const int bytes = depth > 8 ? 2 : 1;
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const int lumaStride = PlaneStride(width * bytes), chromaStride = PlaneStride(chromaWidth * bytes);
    const std::size_t lumaSize = static_cast<std::size_t>(lumaStride) * height;
    const std::size_t chromaSize = static_cast<std::size_t>(chromaStride) * chromaHeight;
    const std::size_t size = lumaSize + 2 * chromaSize + kSlackBytes;
    if (m_scaled.size() < size)
        m_scaled.resize(size);
    std::uint8_t* planes[4] = {m_scaled.data(), m_scaled.data() + lumaSize, m_scaled.data() + lumaSize + chromaSize,
                               nullptr};
    const int strides[4] = {lumaStride, chromaStride, chromaStride, 0};
    if (ff::sws_scale(m_scaler, f->data, f->linesize, 0, f->height, planes, strides) != height)
        return false;
    PrepareRecipe(depth, FrameColourOf(f));
    target.setSize(width, height);
    m_recipe.MakeRows(planes, strides, width, 0, height,
                      YccBand{target.y.data(), target.cb.data(), target.cr.data(), width, target.chromaWidth()});
    return true;
}

void TFrameYcc::PrepareRecipe(int depth, const TFrameColour& colour)
{
    if (depth == m_recipeDepth && colour == m_recipeColour)
        return;
    m_recipeDepth = depth;
    m_recipeColour = colour;
    TYccRecipe& r = m_recipe;
    r.Depth = depth;
    // Limited range: luma 16-235 and chroma 16-240 at 8 bits, the same
    // shifted left at more; full range: 0 to the largest value.
    const double top = double((1 << depth) - 1);
    const double step = double(1 << (depth - 8));
    const double lumaFloor = colour.FullRange ? 0.0 : 16.0 * step;
    const double lumaScale = colour.FullRange ? 255.0 / top : 255.0 / (219.0 * step);
    const double chromaCentre = double(1 << (depth - 1));
    const double chromaScale = colour.FullRange ? 255.0 / top : 255.0 / (224.0 * step);
    r.LumaMap = LinearMapOf(lumaScale, -lumaFloor * lumaScale);
    r.ChromaMap = LinearMapOf(chromaScale, 128.0 - chromaCentre * chromaScale);
    // JPEG's luma and chroma of the colour each unit of the source's chroma
    // stands for; luma stays luma, as grey is grey under every matrix.
    const TLumaWeights source = LumaWeightsOf(colour.Matrix);
    r.Bt601 = std::abs(source.Red - kJpegRed) < 1e-3 && std::abs(source.Blue - kJpegBlue) < 1e-3;
    r.Chroma.reset();
    if (r.Bt601)
        return;
    float yFromCb, cbFromCb, crFromCb, yFromCr, cbFromCr, crFromCr;
    const auto jpegOf = [&](double cb, double cr, float& y, float& toCb, float& toCr) {
        double rgb[3];
        RgbOf(source, 0.0, cb, cr, rgb);
        const double luma = kJpegRed * rgb[0] + (1.0 - kJpegRed - kJpegBlue) * rgb[1] + kJpegBlue * rgb[2];
        y = float(luma);
        toCb = float((rgb[2] - luma) / (2.0 * (1.0 - kJpegBlue)));
        toCr = float((rgb[0] - luma) / (2.0 * (1.0 - kJpegRed)));
    };
    jpegOf(1.0, 0.0, yFromCb, cbFromCb, crFromCb);
    jpegOf(0.0, 1.0, yFromCr, cbFromCr, crFromCr);
    auto tables = std::make_shared<TYccRecipe::TChromaTables>();
    const int values = 1 << depth;
    tables->FromCb.resize(static_cast<std::size_t>(values));
    tables->FromCr.resize(static_cast<std::size_t>(values));
    const auto chromaFloor = static_cast<int>(chromaCentre);
    const auto scale = static_cast<float>(chromaScale);
    for (int v = 0; v < values; ++v) {
        const float unit = float(v - chromaFloor) * scale;
        tables->FromCb[v] = {128.0f + cbFromCb * unit, 128.0f + crFromCb * unit, yFromCb * unit};
        tables->FromCr[v] = {cbFromCr * unit, crFromCr * unit, yFromCr * unit};
    }
    r.Chroma = tables;
    if (depth == 8) {
        tables->Pairs.resize(std::size_t{256} * 256);
        for (int cb = 0; cb < 256; ++cb)
            for (int cr = 0; cr < 256; ++cr)
                tables->Pairs[static_cast<std::size_t>(cb) << 8 | static_cast<std::size_t>(cr)] = r.Reweigh(cb, cr);
    }
}

TYccRecipe::TChromaPair TYccRecipe::Reweigh(int cbSample, int crSample) const
{
    const int maxValue = (1 << Depth) - 1;
    const TChromaShare& cb = Chroma->FromCb[static_cast<std::size_t>(std::min(cbSample, maxValue))];
    const TChromaShare& cr = Chroma->FromCr[static_cast<std::size_t>(std::min(crSample, maxValue))];
    TChromaPair pair;
    pair.Cb = ToByte(cb.Cb + cr.Cb);
    pair.Cr = ToByte(cb.Cr + cr.Cr);
    pair.LumaCorrection = RoundHalfAway((cb.Y + cr.Y) * 65536.0f);
    return pair;
}

void TYccRecipe::MakeRows(const std::uint8_t* const planes[3],
                          const int strides[3],
                          int width,
                          int firstRow,
                          int rows,
                          const YccBand& band) const
{
    const int maxValue = (1 << Depth) - 1;
    const int cw = (width + 1) / 2;
    const int firstChroma = firstRow / 2, chromaRows = (rows + 1) / 2;
    if (Bt601) {
        // Each plane through its own map.
        const auto mapPlanes = [&](auto sample) {
            using Sample = decltype(sample);
            MapRows<Sample>(planes[0], strides[0], width, firstRow, rows, LumaMap, maxValue, band.y, band.yStride);
            MapRows<Sample>(planes[1], strides[1], cw, firstChroma, chromaRows, ChromaMap, maxValue, band.cb,
                            band.chromaStride);
            MapRows<Sample>(planes[2], strides[2], cw, firstChroma, chromaRows, ChromaMap, maxValue, band.cr,
                            band.chromaStride);
        };
        if (Depth > 8)
            mapPlanes(std::uint16_t{});
        else
            mapPlanes(std::uint8_t{});
        return;
    }
    // Another matrix: chroma is re-weighed where it is stored, and each luma
    // sample takes the correction of the chroma sample it shares (as the
    // RGB way's converter takes that chroma sample for it).
    std::vector<std::int32_t> correction(static_cast<std::size_t>(cw) * 2);
    const TChromaPair* pairs = Depth == 8 ? Chroma->Pairs.data() : nullptr;
    std::vector<float> sums(pairs ? 0 : static_cast<std::size_t>(cw) * 3); // Cb, Cr and luma sums of a row
    for (int c = 0; c < chromaRows; ++c) {
        const int cy = firstChroma + c;
        const std::uint8_t* cbRow = planes[1] + static_cast<std::ptrdiff_t>(strides[1]) * cy;
        const std::uint8_t* crRow = planes[2] + static_cast<std::ptrdiff_t>(strides[2]) * cy;
        std::uint8_t* cbOut = band.cb + band.chromaStride * c;
        std::uint8_t* crOut = band.cr + band.chromaStride * c;
        if (pairs) {
            for (int cx = 0; cx < cw; ++cx) {
                const TChromaPair& pair = pairs[std::size_t{cbRow[cx]} << 8 | crRow[cx]];
                cbOut[cx] = pair.Cb;
                crOut[cx] = pair.Cr;
                correction[2 * cx] = correction[2 * cx + 1] = pair.LumaCorrection;
            }
        } else { // more than 8 bits: each pair's shares added, then rounded in vectors
            const auto* cb = reinterpret_cast<const std::uint16_t*>(cbRow);
            const auto* cr = reinterpret_cast<const std::uint16_t*>(crRow);
            float* const cbSum = sums.data();
            float* const crSum = cbSum + cw;
            float* const ySum = crSum + cw;
            for (int cx = 0; cx < cw; ++cx) {
                const TChromaShare& a = Chroma->FromCb[std::min<int>(cb[cx], maxValue)];
                const TChromaShare& b = Chroma->FromCr[std::min<int>(cr[cx], maxValue)];
                cbSum[cx] = a.Cb + b.Cb;
                crSum[cx] = a.Cr + b.Cr;
                ySum[cx] = a.Y + b.Y;
            }
            for (int cx = 0; cx < cw; ++cx) {
                cbOut[cx] = ToByte(cbSum[cx]);
                crOut[cx] = ToByte(crSum[cx]);
                correction[2 * cx] = correction[2 * cx + 1] = RoundHalfAway(ySum[cx] * 65536.0f);
            }
        }
        for (int y = cy * 2; y < std::min(firstRow + rows, cy * 2 + 2); ++y) {
            const std::uint8_t* row = planes[0] + static_cast<std::ptrdiff_t>(strides[0]) * y;
            std::uint8_t* out = band.y + band.yStride * (y - firstRow);
            if (Depth > 8)
                MapRow<std::uint16_t>(row, width, LumaMap, maxValue, correction.data(), out);
            else
                MapRow<std::uint8_t>(row, width, LumaMap, maxValue, correction.data(), out);
        }
    }
}

} // namespace framory
