// The frame reader: seeks, keeps one decoder open, and hands out the next
// frame of a stream. A read goes in four steps: resolve the stream, make sure
// its decoder is open, receive a frame, accept it.
#include "app/video/AVProbe.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FFmpegLoader.h"
#include "app/video/ProbeCommon.h"

extern "C" {
#include <libavutil/dovi_meta.h>
}

#include <algorithm>

namespace framory {

TAVProbe::TAVProbe() = default;

TAVProbe::~TAVProbe()
{
    m_workBitmap = Bitmap();
    m_frameCopy = Bitmap();
    CloseFile();
    if (ff::av_frame_free) {
        ff::av_frame_free(&m_pending);
        ff::av_frame_free(&m_decoded);
    }
    if (ff::av_packet_free)
        ff::av_packet_free(&m_packet);
}

void TAVProbe::CloseDecoder()
{
    if (!m_decoder)
        return;
    {
        std::lock_guard lock(DecoderLock());
        ff::avcodec_free_context(&m_decoder);
    }
    m_decoder = nullptr;
    m_decoderStream = -1;
    m_draining = false;
    ForgetPacketsSent();
}

void TAVProbe::CloseFile()
{
    m_stillImageOpen = false;
    m_frameReady = false;
    m_frameTime = -1;
    m_lastRequestTime = -1;
    m_lastRequestStream = -1;
    m_endOfStream = false;
    m_workBitmap.setSize(0, 0);
    m_frameCopy.setSize(0, 0);
    m_workPending = m_copyPending = false;
    m_keptFrameTime = -1;
    m_lastTimestamp = NoTimeValue;
    m_resumeAfter = NoTimeValue;
    m_resumePending = false;
    m_leavingOutDistrusted = false;
    m_framesDecoded = m_framesLeftOut = 0;
    if (ff::av_frame_unref) {
        if (m_pending)
            ff::av_frame_unref(m_pending);
        if (m_decoded)
            ff::av_frame_unref(m_decoded);
    }
    if (m_packet && ff::av_packet_unref)
        ff::av_packet_unref(m_packet);
    if (m_scaler) {
        ff::sws_freeContext(m_scaler);
        m_scaler = nullptr;
    }
    m_scalerWidth = m_scalerHeight = m_scalerOutWidth = 0;
    m_scalerFormat = -1;
    m_scalerColour = {};
    m_toneMapper.Reset();
    m_toneMapperWarned = false;
    m_orientation = {};
    m_pixelAspect = {};
    CloseDecoder();
    if (m_pixelBuffer) {
        ff::av_free(m_pixelBuffer);
        m_pixelBuffer = nullptr;
    }
    m_pixelBufferSize = 0;
    TCustomAVProbe::CloseFile();
}

void TAVProbe::SetReadFlag(int bits, bool on)
{
    if (on)
        m_seekFlags |= bits;
    else
        m_seekFlags &= ~bits;
}

bool TAVProbe::IsStillImageFormat() const
{
    // A single picture opens either through the image2 demuxer or through
    // one of the image pipe demuxers ("png_pipe", "jpeg_pipe", ...) that the
    // libraries pick for a lone picture file.
    const QString name = InputFormatName();
    return name.compare(QLatin1String("image2"), Qt::CaseInsensitive) == 0 ||
           name.endsWith(QLatin1String("_pipe"), Qt::CaseInsensitive);
}

bool TAVProbe::Seek(int streamIndex, std::int64_t time)
{
    if (!m_context) {
        Fail(AV_LOG_WARNING, QStringLiteral("file not loaded."));
        return false;
    }
    if (!m_ownsContext) {
        Fail(AV_LOG_WARNING, QStringLiteral("file cannot be seeked, handle is readonly."));
        throw EAVProbeError(m_lastError.toStdString());
    }
    return SeekStream(streamIndex, false, time);
}

bool TAVProbe::SeekStream(int streamIndex, bool retry, std::int64_t time)
{
    m_skipToTarget = false;
    if (IsStillImageFormat()) {
        ff::av_log(nullptr, AV_LOG_INFO, "\"image2\" format cannot to be seeked.\n");
        return true;
    }
    std::int64_t target = time < 0 ? 0 : time;
    if (streamIndex < 0) {
        streamIndex = m_firstVideoStream >= 0   ? m_firstVideoStream
                      : m_firstAudioStream >= 0 ? m_firstAudioStream
                                                : m_firstSubtitleStream;
    } else if (streamIndex >= m_streamCount) {
        Fail(AV_LOG_ERROR, QString::asprintf("stream index #%d is invalid.", streamIndex));
        return false;
    }
    if (streamIndex >= 0)
        target = StreamTimestamp(m_context->streams[streamIndex], target);
    else if (m_context->start_time != AV_NOPTS_VALUE)
        target += m_context->start_time;

    if (m_decoder && m_openDecoderThreads != m_decoderThreads) {
        CloseDecoder(); // the next read opens it again, from the key frame the seek goes to
    } else if (m_decoder) {
        ff::avcodec_flush_buffers(m_decoder);
        m_draining = false;
    }
    ForgetPacketsSent();
    if (m_decoded)
        ff::av_frame_unref(m_decoded);
    m_lastTimestamp = NoTimeValue;
    m_resumeAfter = NoTimeValue;
    m_resumePending = false;
    m_resumeCheck = false;
    m_lastSeekTime = time < 0 ? 0 : time;
    m_lastRequestTime = -1;
    m_endOfStream = false;

    // A seek reads the file too: it gets its own time, not what is left of
    // the last read's (the user may have paused for minutes in between).
    ArmIoDeadline();
    int r;
    if (time > 0) {
        r = ff::av_seek_frame(m_context, streamIndex, target, m_seekFlags);
        if (r < 0 && retry) {
            m_skipToTarget = true;
            r = ff::av_seek_frame(m_context, streamIndex, target, m_seekFlags | AVSEEK_FLAG_BACKWARD);
        }
    } else {
        r = ff::av_seek_frame(m_context, streamIndex, 0, m_seekFlags | AVSEEK_FLAG_BACKWARD);
        if (r < 0)
            r = ff::av_seek_frame(m_context, streamIndex, target, m_seekFlags);
    }
    if (r < 0) {
        const float position = static_cast<float>(time) / 1000000.0f;
        Fail(AV_LOG_ERROR, QString::asprintf("could not seek to position %0.3f", position));
        return false;
    }
    return true;
}

bool TAVProbe::ResumeAfterInterruption(int stream)
{
    if (!m_context->pb || !(m_context->pb->seekable & AVIO_SEEKABLE_NORMAL))
        return false;
    AVStream* st = m_context->streams[stream];
    const std::int64_t delivered = m_resumeFrom;
    std::int64_t time = m_lastSeekTime;
    if (delivered != AV_NOPTS_VALUE)
        time = std::max<std::int64_t>(0, StreamMicroseconds(st, delivered));
    m_resumeStep = 1000000;
    return ResumeSeek(stream, time);
}

bool TAVProbe::ResumeSeek(int stream, std::int64_t time)
{
    const std::int64_t delivered = m_resumeFrom;
    // The cut-short read left its mark on the input; the seek starts afresh.
    m_context->pb->error = 0;
    // Back to the key frame at or before the last frame, whatever flags the
    // caller's seeks use.
    const int flags = m_seekFlags;
    const bool skip = m_skipToTarget;
    m_seekFlags = (flags & ~SeekAny) | SeekBackward;
    const bool ok = SeekStream(stream, false, time);
    m_seekFlags = flags;
    m_skipToTarget = skip;
    if (!ok) {
        m_resumePending = true; // the next read goes back first
        return false;
    }
    m_resumeAfter = delivered;
    m_resumeSeekTime = time;
    // Demuxers that find their place by time stamps may land after the
    // last frame delivered: the first frame decoded tells.
    m_resumeCheck = delivered != AV_NOPTS_VALUE && time > 0;
    return true;
}

std::int64_t TAVProbe::KeyFrameAtOrBefore(std::int64_t time) const
{
    if (!m_context || m_firstVideoStream < 0 || !ff::avformat_index_get_entry_from_timestamp)
        return -1;
    AVStream* st = m_context->streams[m_firstVideoStream];
    const std::int64_t target = StreamTimestamp(st, time < 0 ? 0 : time);
    const AVIndexEntry* entry = ff::avformat_index_get_entry_from_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
    if (!entry || !(entry->flags & AVINDEX_KEYFRAME) || entry->timestamp == AV_NOPTS_VALUE)
        return -1;
    return std::max<std::int64_t>(0, StreamMicroseconds(st, entry->timestamp));
}

TFrameBitmapRef TAVProbe::ReadFrame(int streamIndex, std::int64_t time)
{
    const bool previous = m_frameReady;
    m_frameReady = false;
    m_frameTime = -1;
    TFrameBitmapRef result(*this);

    if (m_context && !m_ownsContext) {
        Fail(AV_LOG_WARNING, QStringLiteral("frame cannot be read, handle is readonly."));
        throw EAVProbeError(m_lastError.toStdString());
    }
    const int stream = ResolveStream(streamIndex);
    if (stream < 0 || AnswerFromLastRead(stream, time, previous))
        return result;
    std::int64_t target = -1;
    if (time >= 0) {
        if (!SeekForRequest(streamIndex, stream, time, previous))
            return result;
        target = StreamTimestamp(m_context->streams[stream], time);
    }
    if (EnsureDecoder(stream))
        ReceiveFrame(stream, time, target);
    return result;
}

int TAVProbe::ResolveStream(int streamIndex)
{
    if (!m_context) {
        Fail(AV_LOG_ERROR, QStringLiteral("file not loaded."));
        EmptyWork();
        return -1;
    }
    int stream = streamIndex;
    if (stream < 0) {
        stream = m_firstVideoStream;
        if (stream < 0) {
            Fail(AV_LOG_ERROR, QStringLiteral("no video stream."));
            EmptyWork();
            return -1;
        }
    }
    if (stream >= m_streamCount) {
        Fail(AV_LOG_ERROR, QString::asprintf("stream index #%d is invalid.", stream));
        EmptyWork();
        return -1;
    }
    if (m_context->streams[stream]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        Fail(AV_LOG_ERROR, QString::asprintf("stream #%d is not video stream.", stream));
        EmptyWork();
        return -1;
    }
    return stream;
}

bool TAVProbe::AnswerFromLastRead(int stream, std::int64_t time, bool previous)
{
    // A still picture is read once; every later read shows it again.
    if (m_stillImageOpen && IsStillImageFormat()) {
        WorkFromKeptFrame();
        m_frameReady = true;
        return true;
    }
    if (time < 0 || time != m_lastRequestTime || stream != m_lastRequestStream)
        return false;
    if (previous) {
        WorkFromKeptFrame();
        m_frameReady = true;
        return true;
    }
    if (m_endOfStream) {
        Fail(AV_LOG_DEBUG, QStringLiteral("stream eof reached."));
        BlackWork();
        return true;
    }
    return false;
}

bool TAVProbe::SeekForRequest(int streamIndex, int stream, std::int64_t time, bool previous)
{
    // Reading on reaches a later time when the last seek already skips
    // frames up to its target.
    const bool forwardInSkipMode = m_skipToTarget && previous && m_lastRequestTime >= 0 && m_lastRequestTime < time &&
                                   m_lastRequestStream == stream;
    if (forwardInSkipMode || SeekStream(streamIndex, true, time))
        return true;
    ff::av_log(nullptr, AV_LOG_ERROR, "%s", m_lastError.toUtf8().constData());
    return false;
}

bool TAVProbe::EnsureDecoder(int stream)
{
    const AVStream* st = m_context->streams[stream];
    const AVCodecParameters* par = st->codecpar;
    if (par->width == 0 || par->height == 0) {
        ff::av_log(nullptr, AV_LOG_ERROR, "frame size of codec is invalid.\n");
        m_lastError = QStringLiteral("frame size of codec is invalid");
        EmptyWork();
        return false;
    }
    if (m_decoderStream == stream && m_decoder)
        return true;

    CloseDecoder();
    const AVCodec* codec = ff::avcodec_find_decoder(par->codec_id);
    if (!codec) {
        Fail(AV_LOG_ERROR, QString::asprintf("Unsupported codec (id=%d) for input file stream #%d",
                                             static_cast<int>(par->codec_id), stream));
        EmptyWork();
        return false;
    }
    AVCodecContext* decoder = ff::avcodec_alloc_context3(codec);
    int r = decoder ? ff::avcodec_parameters_to_context(decoder, par) : AVERROR(ENOMEM);
    if (r >= 0) {
        decoder->pkt_timebase = st->time_base;
        // Frame threads: the libraries' own workers, invisible to callers.
        // Each keeps frames of its own on their way; beyond the libraries'
        // default that costs 25 MB a thread at 4K 10-bit for no more
        // speed, as such frames keep the default's threads busy anyway.
        constexpr std::int64_t kManyThreadsPixels = 2048 * 1152;
        const bool largeFrames = std::int64_t{par->width} * par->height > kManyThreadsPixels;
        decoder->thread_count = largeFrames ? 0 : m_decoderThreads;
        decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        std::lock_guard lock(DecoderLock());
        r = ff::avcodec_open2(decoder, codec, nullptr);
        if (r < 0)
            ff::avcodec_free_context(&decoder);
    } else if (decoder) {
        ff::avcodec_free_context(&decoder);
    }
    if (r < 0) {
        Fail(AV_LOG_ERROR, QString::asprintf("Error while opening codec for input file stream #%d", stream));
        EmptyWork();
        return false;
    }
    m_decoder = decoder;
    m_decoderStream = stream;
    m_openDecoderThreads = m_decoderThreads;
    m_draining = false;
    // A frame of another stream still owed its pixels is turned its own way.
    if (m_copyPending)
        FrameBitmap();
    m_orientation = StreamOrientation(stream);
    m_pixelAspect = StreamPixelAspect(stream);
    NoteDolbyVisionWithoutBaseLayer(st);
    return true;
}

void TAVProbe::NoteDolbyVisionWithoutBaseLayer(const AVStream* st)
{
    for (int i = 0; i < st->nb_side_data; ++i) {
        const AVPacketSideData& sd = st->side_data[i];
        if (sd.type != AV_PKT_DATA_DOVI_CONF || sd.size < static_cast<int>(sizeof(AVDOVIDecoderConfigurationRecord)))
            continue;
        const auto* dovi = reinterpret_cast<const AVDOVIDecoderConfigurationRecord*>(sd.data);
        // Profiles 5 (and the older 4 and 7 without their base layer's
        // compatibility) store colours only Dolby's own processing turns
        // into a picture; the libraries decode them as they are.
        if (dovi->dv_profile == 5 && dovi->dv_bl_signal_compatibility_id == 0)
            ff::av_log(nullptr, AV_LOG_WARNING,
                       "Dolby Vision profile 5 video: its colours need Dolby's own processing, which this program "
                       "does not have; its pictures come out in false colours (green and purple).\n");
    }
}

namespace {

// The demuxer marks each sample of an encrypted track (CENC in MP4) with the
// keys it needs; the program has none.
bool PacketIsEncrypted(const AVPacket& packet)
{
    for (int i = 0; i < packet.side_data_elems; ++i)
        if (packet.side_data[i].type == AV_PKT_DATA_ENCRYPTION_INFO)
            return true;
    return false;
}

} // namespace

void TAVProbe::ReceiveFrame(int stream, std::int64_t time, std::int64_t target)
{
    if (!m_packet)
        m_packet = ff::av_packet_alloc();
    if (!m_decoded)
        m_decoded = ff::av_frame_alloc();
    if (!m_pending)
        m_pending = ff::av_frame_alloc();
    if (!m_packet || !m_decoded || !m_pending) {
        MarkEndOfStream(stream, time);
        return;
    }

    bool resumed = false;
    if (m_resumePending && !ReadOnAfterInterruption(stream, resumed))
        return;
    int drainErrors = 0;
    ArmIoDeadline();
    for (;;) {
        if (IoDeadlinePassed()) {
            if (!ReadOnAfterInterruption(stream, resumed))
                return;
            continue;
        }
        // Frames the decoder already holds (its threads run ahead) come first.
        int r = ff::avcodec_receive_frame(m_decoder, m_decoded);
        if (r == 0) {
            CountFramesLeftOut(m_decoded);
            if (AcceptFrame(stream, time, target) != TFrameVerdict::Dropped)
                return;
            continue;
        }
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && m_draining)) {
            CountFramesLeftOut(nullptr);
            MarkEndOfStream(stream, time);
            return;
        }
        if (m_draining) {
            // A broken frame while emptying the decoder: the next one may
            // still come, but a decoder that only fails has nothing left.
            if (++drainErrors > 64) {
                MarkEndOfStream(stream, time);
                return;
            }
            continue;
        }

        r = ff::av_read_frame(m_context, m_packet);
        if (r < 0 && IoDeadlinePassed()) {
            if (!ReadOnAfterInterruption(stream, resumed))
                return;
            continue;
        }
        if (r < 0) {
            // The end of the file: let the decoder hand out what it still holds.
            m_draining = true;
            m_decoder->skip_frame = AVDISCARD_DEFAULT;
            ff::avcodec_send_packet(m_decoder, nullptr);
            continue;
        }
        if (m_packet->stream_index != stream) {
            ff::av_packet_unref(m_packet);
            continue;
        }
        if (PacketIsEncrypted(*m_packet)) {
            // Without its key every picture decodes to nothing, or to noise
            // that looks like a picture now and then.
            ff::av_packet_unref(m_packet);
            MarkEndOfStream(stream, time);
            Fail(AV_LOG_ERROR, QStringLiteral("stream is encrypted."));
            return;
        }
        SendPacket(stream);
        ff::av_packet_unref(m_packet);
    }
}

namespace {

// HEVC's "non-reference" pictures are sub-layer non-reference: pictures of a
// higher temporal sub-layer may still refer to them. A stream whose
// configuration record (hvcC, as MP4 and Matroska carry it) declares one
// temporal layer has no higher sub-layer, so nothing refers to them there.
// Byte 21 of the record holds the layer count in bits 3-5; a count of 0 is
// unknown.
bool HevcHasOneTemporalLayer(const AVCodecParameters* par)
{
    constexpr int kRecordSize = 23;
    if (par->extradata_size < kRecordSize || par->extradata[0] != 1)
        return false;
    return ((par->extradata[21] >> 3) & 7) == 1;
}

// Codecs whose pictures the decoder leaves out only when no other picture
// refers to them: H.264 pictures with nal_ref_idc 0, MPEG-1, MPEG-2 and
// MPEG-4 B-pictures, VP8 and VP9 frames that refresh no reference, and HEVC
// sub-layer non-reference pictures of a stream with one temporal layer.
bool NonReferenceFramesStandAlone(const AVCodecParameters* par)
{
    switch (par->codec_id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9: return true;
    case AV_CODEC_ID_HEVC: return HevcHasOneTemporalLayer(par);
    default: return false;
    }
}

} // namespace

bool TAVProbe::MayLeaveOutPacket(const AVStream* st) const
{
    const std::int64_t pts = m_packet->pts;
    // Only a user that throws the frame away anyway can do without it.
    if (m_takenFrom == NoTimeValue || m_leavingOutDistrusted || pts == AV_NOPTS_VALUE)
        return false;
    if (!NonReferenceFramesStandAlone(st->codecpar))
        return false;
    // The packet's time must be the time its frame would be delivered at:
    // a clock still to be taken from the first decoded frame depends on
    // which frames decode (once taken, leaving out stays distrusted).
    if (st->start_time == AV_NOPTS_VALUE)
        return false;
    // The first frame after a seek tells whether the seek landed too late,
    // and a read cut short checks and drops the frames it delivered before:
    // both look at frames before the time.
    if (!m_frameSinceSeek || m_resumeCheck || m_resumeAfter != AV_NOPTS_VALUE)
        return false;
    // A frame shown after this one is on its way, so this one is never the
    // last frame of the video, which later pictures show again.
    if (m_latestWholePts == NoTimeValue || pts >= m_latestWholePts)
        return false;
    const std::int64_t time = StreamMicroseconds(st, pts);
    if (time < m_takenFrom)
        return true;
    if (m_takenStep <= 0)
        return false;
    // A frame between the latest time taken at and this one's is on its
    // way: that frame, or one before it, is the one taken for that time.
    const std::int64_t taken = m_takenFrom + (time - m_takenFrom) / m_takenStep * m_takenStep;
    return std::any_of(m_wholeTimes.begin(), m_wholeTimes.end(),
                       [&](std::int64_t t) { return t >= taken && t < time; });
}

void TAVProbe::SendPacket(int stream)
{
    if (m_keyFramesOnly && !(m_packet->flags & AV_PKT_FLAG_KEY))
        return;
    const AVStream* st = m_context->streams[stream];
    // Without a time stamp on every packet, frame times are guessed from
    // the frames before, which leaving some out would change.
    if (m_packet->pts == AV_NOPTS_VALUE)
        m_leavingOutDistrusted = true;
    // Frame threads take the setting over with the packet they are given;
    // every frame the decoder holds was received before this packet goes.
    const bool leaveOut = MayLeaveOutPacket(st);
    m_decoder->skip_frame = m_keyFramesOnly ? AVDISCARD_NONKEY : leaveOut ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (leaveOut) {
        m_leftOutCandidates.push_back(m_packet->pts);
    } else if (m_packet->pts != AV_NOPTS_VALUE) {
        m_latestWholePts = std::max(m_latestWholePts, m_packet->pts);
        NoteWholeFrame(StreamMicroseconds(st, m_packet->pts));
    }
    // Decoding errors are not reported: the next packet may decode.
    ff::avcodec_send_packet(m_decoder, m_packet);
}

void TAVProbe::CountFramesLeftOut(const AVFrame* decoded)
{
    if (decoded) {
        ++m_framesDecoded;
        m_frameSinceSeek = true;
        // Frame times that are not the packets' own cannot say which
        // packet a frame came from.
        if (decoded->pts == AV_NOPTS_VALUE || decoded->best_effort_timestamp != decoded->pts)
            m_leavingOutDistrusted = true;
    }
    // Frames come out in the order they are shown: a packet sent to be
    // left out whose time has passed without its frame was left out.
    const std::int64_t shown = decoded ? decoded->pts : AV_NOPTS_VALUE;
    if (decoded && shown == AV_NOPTS_VALUE)
        return;
    std::erase_if(m_leftOutCandidates, [&](std::int64_t pts) {
        if (decoded && pts > shown)
            return false;
        if (!decoded || pts < shown)
            ++m_framesLeftOut;
        return true;
    });
}

void TAVProbe::NoteWholeFrame(std::int64_t time)
{
    // A decoder that starts anew may drop the first frames it is given
    // (those that refer to frames before the seek): only the frames sent
    // after one came out are sure to come out too.
    if (m_takenFrom == NoTimeValue || !m_frameSinceSeek)
        return;
    // Earlier frames lie before every time still to be taken at.
    std::erase_if(m_wholeTimes, [&](std::int64_t t) { return t < m_takenFrom; });
    m_wholeTimes.push_back(time);
}

void TAVProbe::ForgetPacketsSent()
{
    m_latestWholePts = NoTimeValue;
    m_frameSinceSeek = false;
    m_leftOutCandidates.clear();
    m_wholeTimes.clear();
}

bool TAVProbe::ReadOnAfterInterruption(int stream, bool& resumed)
{
    // A read the time limit cut short is no end of the file: the reader
    // seeks back to where it stood and reads on, once per call; when the
    // source keeps stalling (or cannot seek) the call ends without a frame
    // and the next one tries again.
    if (!m_resumePending) {
        m_resumePending = true;
        m_resumeFrom = m_lastTimestamp;
    }
    if (!resumed) {
        resumed = true;
        if (ResumeAfterInterruption(stream))
            return true;
    }
    Fail(AV_LOG_ERROR, QStringLiteral("stream read timed out."));
    BlackWork();
    return false;
}

TAVProbe::TFrameVerdict TAVProbe::AcceptFrame(int stream, std::int64_t time, std::int64_t target)
{
    if (std::int64_t(m_decoded->width) * m_decoded->height > kMaxPicturePixels) {
        // A few bytes can make a decoder announce a picture of 16384 x
        // 16384; its 24-bit copies would take gigabytes. Such a picture
        // is dropped like a broken one.
        ff::av_frame_unref(m_decoded);
        return TFrameVerdict::Dropped;
    }
    const std::int64_t ts = DecodedTimestamp();
    if (m_skipToTarget && ts != AV_NOPTS_VALUE && ts < target) {
        ff::av_frame_unref(m_decoded);
        return TFrameVerdict::Dropped;
    }
    if (m_resumeCheck && ts != AV_NOPTS_VALUE) {
        m_resumeCheck = false;
        if (ts > m_resumeAfter) {
            // The seek back landed after the last frame delivered: further back.
            ff::av_frame_unref(m_decoded);
            const std::int64_t back = std::max<std::int64_t>(0, m_resumeSeekTime - m_resumeStep);
            m_resumeStep *= 2;
            if (!ResumeSeek(stream, back)) {
                Fail(AV_LOG_ERROR, QStringLiteral("stream read timed out."));
                BlackWork();
                return TFrameVerdict::Failed;
            }
            return TFrameVerdict::Dropped;
        }
    }
    if (m_resumeAfter != AV_NOPTS_VALUE && ts != AV_NOPTS_VALUE && ts <= m_resumeAfter) {
        ff::av_frame_unref(m_decoded);
        return TFrameVerdict::Dropped;
    }
    m_resumeAfter = AV_NOPTS_VALUE;
    return TakeFrame(stream, time, ts) ? TFrameVerdict::Taken : TFrameVerdict::Failed;
}

std::int64_t TAVProbe::DecodedTimestamp()
{
    std::int64_t ts = m_decoded->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = m_decoded->pts;
    if (ts == AV_NOPTS_VALUE && m_lastTimestamp != AV_NOPTS_VALUE)
        ts = m_lastTimestamp + std::max<std::int64_t>(m_decoded->pkt_duration, 1);
    if (ts != AV_NOPTS_VALUE)
        m_lastTimestamp = ts;
    return ts;
}

bool TAVProbe::TakeFrame(int stream, std::int64_t time, std::int64_t ts)
{
    if (!PrepareConversion()) {
        ff::av_frame_unref(m_decoded);
        Fail(AV_LOG_ERROR, QStringLiteral("Cannot initialize the toRGB conversion context"));
        BlackWork();
        return false;
    }
    AVStream* st = m_context->streams[stream];
    if (ts != AV_NOPTS_VALUE && m_startFromFirstFrame && st->start_time == AV_NOPTS_VALUE &&
        stream == m_firstVideoStream) {
        st->start_time = ts; // the one clock of every later frame time and seek
        m_startFromFirstFrame = false;
        m_leavingOutDistrusted = true;
    }
    if (ts != AV_NOPTS_VALUE)
        m_frameTime = StreamMicroseconds(st, ts);
    m_keptFrameTime = m_frameTime;
    ff::av_frame_unref(m_pending);
    ff::av_frame_move_ref(m_pending, m_decoded);
    // The working bitmap takes its size from the pictures that really
    // decode: a header alone may claim a size no frame of the file has.
    SizeWorkBitmap(m_pending->width, m_pending->height);
    m_workPending = m_copyPending = true;
    m_stillImageOpen = IsStillImageFormat();
    m_frameReady = true;
    m_lastRequestTime = time;
    m_lastRequestStream = stream;
    return true;
}

void TAVProbe::EmptyWork()
{
    m_workPending = false;
    m_workBitmap.setSize(0, 0);
}

void TAVProbe::BlackWork()
{
    m_workPending = false;
    m_workBitmap.fillBlack();
}

void TAVProbe::WorkFromKeptFrame()
{
    if (m_copyPending) {
        SizeWorkBitmap(m_pending->width, m_pending->height);
        m_workPending = true;
    } else {
        m_workBitmap = m_frameCopy;
        m_workPending = false;
    }
}

void TAVProbe::MarkEndOfStream(int stream, std::int64_t time)
{
    Fail(AV_LOG_DEBUG, QStringLiteral("stream eof reached."));
    BlackWork();
    m_lastRequestTime = time;
    m_lastRequestStream = stream;
    m_endOfStream = true;
}

} // namespace framory
