/*
 * Counts by reading packets through a local TAVProbe, whose destructor closes the file on every
 * return.
 */
#include "app/video/FrameCount.h"

#include "app/video/AVProbe.h"
#include "app/video/FFmpegFunctions.h"

namespace framory {

std::optional<std::int64_t> CountVideoFrames(const QString& fileName, const std::stop_token& stop)
{
    TAVProbe probe;
    try {
        if (!probe.LoadFile(fileName))
            return std::nullopt;
    } catch (const EAVProbeError&) {
        return std::nullopt; // the libraries are not loaded
    }
    const int video = probe.FirstVideoStream();
    AVFormatContext* context = probe.Context();
    if (video < 0 || !context)
        return std::nullopt;
    // the other streams' packets are not even read
    for (unsigned i = 0; i < context->nb_streams; ++i)
        if (int(i) != video)
            context->streams[i]->discard = AVDISCARD_ALL;
    AVPacket* packet = ff::av_packet_alloc();
    if (!packet)
        return std::nullopt;
    std::int64_t count = 0;
    while (!stop.stop_requested() && ff::av_read_frame(context, packet) >= 0) {
        // Discarding is a request to the demuxer, so packets of other streams may still arrive and
        // must not be counted.
        if (packet->stream_index == video)
            ++count;
        // Each packet's data is released before the next read reuses the packet.
        ff::av_packet_unref(packet);
    }
    ff::av_packet_free(&packet);
    // A stop throws the partial count away, and a stream without packets gives no answer rather
    // than 0.
    if (stop.stop_requested() || count == 0)
        return std::nullopt;
    return count;
}

} // namespace framory
