// The probe's pixels: a decoded frame turns into the 24-bit bitmaps the
// reader hands out only when one of them is looked at.
#include "app/video/AVProbe.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/ProbeCommon.h"

namespace framory {

namespace {

// The scaler's converters write whole blocks of pixels (8 or 16 at a time
// for YUV to 24 bits in this FFmpeg), so after a row whose width is not a
// multiple of the block they write up to a block's worth of bytes more; and a
// converter that finds a row too short for its last whole block leaves the
// pixels of that block unwritten (the right edge of an 854-pixel picture would
// stay black). Its rows therefore span whole blocks, as in the buffers the
// ffmpeg command gives it: the pixels then come out exactly as there. The
// scaler writes straight into a bitmap only for widths that are whole blocks,
// for any block size up to this one; its own buffer has rows of whole blocks
// and keeps this many pixels of room after the last row.
constexpr int kScalerBlockPixels = 64;
constexpr int kScalerSlackBytes = kScalerBlockPixels * 4;

int ScalerStride(int width) { return (width + kScalerBlockPixels - 1) / kScalerBlockPixels * kScalerBlockPixels * 3; }

} // namespace

// Decoded rows that already are the bitmap's: copied, never scaled.
bool TAVProbe::IsBitmapLayout(const AVFrame* f) const
{
    return f->format == AV_PIX_FMT_BGR24 && f->width % 2 == 0 && f->height % 2 == 0 &&
           Bitmap::strideFor(f->width, 24) == f->linesize[0] && m_pixelAspect.Square();
}

void TAVProbe::SizeWorkBitmap(int width, int height)
{
    const int displayWidth = m_pixelAspect.DisplayWidth(width);
    const int shownWidth = m_orientation.ShownWidth(displayWidth, height);
    const int shownHeight = m_orientation.ShownHeight(displayWidth, height);
    if (m_workBitmap.width() != shownWidth || m_workBitmap.height() != shownHeight || m_workBitmap.bitsPerPixel() != 24)
        m_workBitmap.setSize(shownWidth, shownHeight, 24);
}

TAVProbe::TScalerInput TAVProbe::ScalerInputOf(const AVFrame* f)
{
    if (!TToneMapper::IsHdr(f))
        return {f->format, FrameColourOf(f)};
    if (m_toneMapper.Prepare(f))
        return {AV_PIX_FMT_GBRP, TFrameColour{TFrameColour::NoMatrix}};
    // Without the filters the pictures come out pale, but they come out.
    if (!m_toneMapperWarned) {
        m_toneMapperWarned = true;
        ff::av_log(nullptr, AV_LOG_WARNING, "HDR video shown without tone mapping: %s.\n",
                   m_toneMapper.LastError().toUtf8().constData());
    }
    return {f->format, FrameColourOf(f)};
}

bool TAVProbe::PrepareConversion()
{
    const AVFrame* f = m_decoded;
    if (IsBitmapLayout(f))
        return true;
    const int w = f->width, h = f->height;
    // HDR frames reach the scaler tone-mapped, as 8-bit RGB.
    const TScalerInput input = ScalerInputOf(f);
    // Pixels that are not square are widened (or narrowed) to their shape
    // in the same pass that turns them into RGB.
    const int outWidth = m_pixelAspect.DisplayWidth(w);
    const std::int64_t size = std::int64_t{ScalerStride(outWidth)} * h;
    // Rows of whole blocks make a picture only a few pixels wide but very
    // tall (nothing a camera makes) many times its size: the pixel limit
    // holds for the buffer too.
    if (size > kMaxPicturePixels * 3)
        return false;
    const TFrameColour colour = input.Colour;
    const bool scalerFits = m_scaler && m_scalerWidth == w && m_scalerHeight == h && m_scalerFormat == input.Format &&
                            m_scalerOutWidth == outWidth && m_scalerColour == colour;
    const bool bufferFits = m_pixelBuffer && m_pixelBufferSize >= size;
    if (scalerFits && bufferFits)
        return true;
    // Both are about to change (and the cached scaler is freed should the
    // new one fail): the frame waiting for its pixels gets them now.
    if (m_copyPending)
        FrameBitmap();
    if (!bufferFits) {
        ff::av_free(m_pixelBuffer);
        m_pixelBuffer = static_cast<std::uint8_t*>(ff::av_malloc(static_cast<std::size_t>(size) + kScalerSlackBytes));
        m_pixelBufferSize = m_pixelBuffer ? static_cast<int>(size) : 0;
        if (!m_pixelBuffer)
            return false;
    }
    if (!scalerFits) {
        m_scaler = ff::sws_getCachedContext(m_scaler, w, h, static_cast<AVPixelFormat>(input.Format), outWidth, h,
                                            AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        // A scaler that refuses the frame's colours still converts, the
        // way it did before it knew them.
        if (m_scaler)
            ApplyFrameColour(m_scaler, colour);
        m_scalerWidth = m_scaler ? w : 0;
        m_scalerHeight = m_scaler ? h : 0;
        m_scalerFormat = m_scaler ? input.Format : -1;
        m_scalerOutWidth = m_scaler ? outWidth : 0;
        m_scalerColour = colour;
    }
    return m_scaler != nullptr;
}

bool TAVProbe::ConvertPendingInto(Bitmap& target)
{
    const AVFrame* f = m_pending;
    // The scaler made for tone-mapped pixels takes the mapped frame.
    if (TToneMapper::IsHdr(f) && m_scalerFormat == AV_PIX_FMT_GBRP && f->format != AV_PIX_FMT_GBRP) {
        f = m_toneMapper.Map(f);
        if (!f)
            return false;
    }
    const int w = f->width, h = f->height;
    if (IsBitmapLayout(f)) {
        WriteOriented(f->data[0], f->linesize[0], w, h, m_orientation, target);
        return true;
    }
    const int outWidth = m_pixelAspect.DisplayWidth(w);
    if (!m_scaler || !m_pixelBuffer || m_scalerWidth != w || m_scalerHeight != h || m_scalerFormat != f->format ||
        m_scalerOutWidth != outWidth || !(m_scalerColour == FrameColourOf(f)))
        return false;
    int lines[4] = {ScalerStride(outWidth), 0, 0, 0};
    if (m_orientation.Identity()) {
        if (target.width() != outWidth || target.height() != h || target.bitsPerPixel() != 24)
            target.setSize(outWidth, h, 24);
        if (target.stride() == lines[0]) {
            // Rows of whole blocks without padding: the pixel buffer's layout
            // exactly, ending at the bitmap's last byte. The scaler writes
            // straight into the bitmap and no row copy follows.
            std::uint8_t* direct[4] = {target.bits(), nullptr, nullptr, nullptr};
            ff::sws_scale(m_scaler, f->data, f->linesize, 0, h, direct, lines);
            return true;
        }
    }
    std::uint8_t* planes[4] = {m_pixelBuffer, nullptr, nullptr, nullptr};
    ff::sws_scale(m_scaler, f->data, f->linesize, 0, h, planes, lines);
    WriteOriented(m_pixelBuffer, lines[0], outWidth, h, m_orientation, target);
    return true;
}

const Bitmap& TAVProbe::WorkBitmap()
{
    if (m_workPending) {
        if (m_copyPending) {
            // A frame that cannot be converted leaves the kept copy as it was.
            if (ConvertPendingInto(m_workBitmap))
                m_frameCopy = m_workBitmap;
            else
                m_workBitmap.setSize(0, 0);
            m_copyPending = false;
        } else {
            m_workBitmap = m_frameCopy;
        }
        m_workPending = false;
    }
    return m_workBitmap;
}

const Bitmap& TAVProbe::FrameBitmap()
{
    if (m_copyPending) {
        ConvertPendingInto(m_frameCopy);
        m_copyPending = false;
    }
    return m_frameCopy;
}

} // namespace framory
