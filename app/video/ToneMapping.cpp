/*
 * Maps PQ and HLG frames to SDR by pushing them through an FFmpeg filter graph that is built on
 * demand. Map calls Prepare, which compares the frame's TKey with the one the current graph was
 * built for and, when they differ, tears the graph down and has Build make a new one. The graph,
 * its two end points and the output frame live and die together in Reset. A failure leaves its
 * reason in m_lastError, which Reset does not clear.
 */
#include "app/video/ToneMapping.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FFmpegLoader.h"

extern "C" {
#include <libavutil/mastering_display_metadata.h>
}

#include <algorithm>
#include <cstdio>

namespace framory {

namespace {

// The HDR luminance an SDR picture's white stands for (BT.2408), cd/m2.
constexpr int kReferenceWhiteNits = 203;
// The peak assumed for a video that names none: what HDR10 is mostly
// mastered at, and HLG's nominal display peak.
constexpr int kDefaultPeakNits = 1000;

// The brightest the video says it gets: its content light level, else its
// mastering display's peak, else the default; cd/m2.
int PeakNits(const AVFrame* f)
{
    if (const AVFrameSideData* sd = ff::av_frame_get_side_data(f, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
        const auto* light = reinterpret_cast<const AVContentLightMetadata*>(sd->data);
        // Zero means the level is unknown, so the mastering display is asked next.
        if (light->MaxCLL > 0)
            return std::clamp<int>(static_cast<int>(light->MaxCLL), kReferenceWhiteNits, 10000);
    }
    if (const AVFrameSideData* sd = ff::av_frame_get_side_data(f, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
        const auto* display = reinterpret_cast<const AVMasteringDisplayMetadata*>(sd->data);
        // The peak is a fraction, cut to whole cd/m2: 10000000/10000 gives 1000. The lower clamp
        // keeps the peak at or above reference white, so the ratio Build passes to tonemap is at
        // least 1.
        if (display->has_luminance && display->max_luminance.den > 0 && display->max_luminance.num > 0)
            return std::clamp<int>(static_cast<int>(display->max_luminance.num / display->max_luminance.den),
                                   kReferenceWhiteNits, 10000);
    }
    return kDefaultPeakNits;
}

} // namespace

TToneMapper::~TToneMapper() { Reset(); }

void TToneMapper::Reset()
{
    // The library's functions are pointers bound at run time, so they are tested before use; this
    // also runs from the destructor, when the filter library may never have been loaded.
    if (m_graph && ff::avfilter_graph_free)
        ff::avfilter_graph_free(&m_graph);
    m_graph = nullptr;
    // Both contexts belong to the graph and went with it, so they are only cleared here.
    m_source = m_sink = nullptr;
    if (m_out && ff::av_frame_free)
        ff::av_frame_free(&m_out);
    m_out = nullptr;
    m_built = false;
    m_key = {};
}

bool TToneMapper::IsHdr(const AVFrame* f)
{
    return f && (f->color_trc == AVCOL_TRC_SMPTE2084 || f->color_trc == AVCOL_TRC_ARIB_STD_B67);
}

TToneMapper::TKey TToneMapper::KeyOf(const AVFrame* f)
{
    TKey k;
    k.Width = f->width;
    k.Height = f->height;
    k.Format = f->format;
    k.Transfer = f->color_trc;
    k.Matrix = f->colorspace;
    k.Primaries = f->color_primaries;
    k.Range = f->color_range;
    // Part of the key because the peak is written into the filter chain: a new light level needs a
    // new graph.
    k.PeakNits = PeakNits(f);
    return k;
}

bool TToneMapper::Prepare(const AVFrame* f)
{
    // An SDR frame gives false without setting m_lastError, so an older message may still stand
    // there.
    if (!IsHdr(f))
        return false;
    const TKey key = KeyOf(f);
    if (m_built && key == m_key)
        return true;
    Reset();
    TFFmpegLoader& loader = FFmpegLoader();
    // Must come before Build, whose avfilter calls need the library bound.
    if (!loader.IsLibraryLoaded(liAVFilter) && !loader.LoadLibraryByIndex(liAVFilter)) {
        m_lastError = loader.LastError();
        return false;
    }
    m_built = Build(key);
    if (m_built)
        m_key = key;
    else
        Reset();
    return m_built;
}

// The graph: buffer -> linear light (reference white at 1.0) -> BT.709
// primaries -> the Möbius roll-off above 0.8 up to the peak -> sRGB, 8-bit
// planar RGB with ordered dither -> sink.
bool TToneMapper::Build(const TKey& key)
{
    // An early return leaves what was already allocated in the members; Prepare calls Reset when
    // this gives false.
    m_graph = ff::avfilter_graph_alloc();
    m_out = ff::av_frame_alloc();
    if (!m_graph || !m_out) {
        m_lastError = QStringLiteral("no memory for the tone-mapping filters");
        return false;
    }
    char args[256];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=1/1", key.Width,
                  key.Height, key.Format);
    const AVFilter* buffer = ff::avfilter_get_by_name("buffer");
    const AVFilter* sink = ff::avfilter_get_by_name("buffersink");
    if (!buffer || !sink || ff::avfilter_graph_create_filter(&m_source, buffer, "in", args, nullptr, m_graph) < 0 ||
        ff::avfilter_graph_create_filter(&m_sink, sink, "out", nullptr, nullptr, m_graph) < 0) {
        m_lastError = QStringLiteral("the filter library has no buffer filters");
        return false;
    }
    char chain[512];
    // npl puts 203 cd/m2 at 1.0, so the peak is given in the same unit: 1000 cd/m2 becomes 1000 /
    // 203 = 4.9261.
    std::snprintf(chain, sizeof chain,
                  "zscale=t=linear:npl=%d,format=gbrpf32le,zscale=p=bt709,"
                  "tonemap=tonemap=mobius:param=0.8:desat=0:peak=%.4f,"
                  "zscale=t=iec61966-2-1:m=gbr:r=pc:d=ordered,format=gbrp",
                  kReferenceWhiteNits, double(key.PeakNits) / kReferenceWhiteNits);
    AVFilterInOut* outputs = ff::avfilter_inout_alloc();
    AVFilterInOut* inputs = ff::avfilter_inout_alloc();
    bool ok = outputs && inputs;
    if (ok) {
        // The names are seen from outside the chain: the source's open output feeds the chain's
        // unlabelled input, which the parser calls "in", and the chain's last output, "out", goes
        // to the sink. They are duplicated because avfilter_inout_free frees them.
        outputs->name = ff::av_strdup("in");
        outputs->filter_ctx = m_source;
        outputs->pad_idx = 0;
        outputs->next = nullptr;
        inputs->name = ff::av_strdup("out");
        inputs->filter_ctx = m_sink;
        inputs->pad_idx = 0;
        inputs->next = nullptr;
        ok = ff::avfilter_graph_parse_ptr(m_graph, chain, &inputs, &outputs, nullptr) >= 0 &&
             ff::avfilter_graph_config(m_graph, nullptr) >= 0;
    }
    // Parsing updates both pointers to whatever is left unlinked, so they are freed on success and
    // failure alike.
    ff::avfilter_inout_free(&inputs);
    ff::avfilter_inout_free(&outputs);
    if (!ok)
        m_lastError = QStringLiteral("the filter library cannot tone-map this video (zscale and tonemap are needed)");
    return ok;
}

const AVFrame* TToneMapper::Map(const AVFrame* f)
{
    if (!Prepare(f))
        return nullptr;
    // Releases the previous picture, so a pointer from an earlier Map call no longer has valid
    // data after this.
    ff::av_frame_unref(m_out);
    // KEEP_REF makes the source take its own reference, so the caller's frame stays intact despite
    // the const_cast.
    if (ff::av_buffersrc_add_frame_flags(m_source, const_cast<AVFrame*>(f), AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
        ff::av_buffersink_get_frame(m_sink, m_out) < 0) {
        m_lastError = QStringLiteral("the tone-mapping filters failed on a frame");
        // A graph that failed once may hold a half-processed frame.
        Reset();
        return nullptr;
    }
    return m_out;
}

} // namespace framory
