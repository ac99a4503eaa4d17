// The probe class: opens a file, counts and describes its streams, closes
// it. Seeking and reading frames are the frame reader's (FrameReader.cpp).
#include "app/video/AVProbe.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FFmpegLoader.h"
#include "app/video/LocaleCharset.h"
#include "app/video/OpenError.h"
#include "app/video/ProbeCommon.h"
#include "app/video/UnicodeProtocol.h"
#include "platform/system/NamedFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>

namespace framory {

namespace {

// With flags 0 the key must match in full, though not in case. The value is copied out of the
// dictionary's UTF-8 bytes, so the result does not depend on the dictionary living on; a key that
// is not there gives an empty string.
QString DictValue(AVDictionary* dict, const char* key)
{
    if (AVDictionaryEntry* e = ff::av_dict_get(dict, key, nullptr, 0))
        return QString::fromUtf8(e->value);
    return QString();
}

// The leading number of a metadata value such as "2009-05-01" or "3/12".
std::int32_t DictNumber(AVDictionary* dict, const char* key)
{
    const QString value = DictValue(dict, key).trimmed();
    qsizetype n = 0;
    while (n < value.size() && value[n].isDigit())
        ++n;
    // No leading digit gives 0, and so does a run of digits too long for an int, since toInt
    // reports failure as 0. Callers therefore cannot tell a missing value from a real 0.
    return n ? value.left(n).toInt() : 0;
}

QString Trimmed(const char* text)
{
    if (!text)
        return QString();
    // Everything up to and including the space counts as blank.
    std::string s(text);
    std::size_t b = 0, e = s.size();
    // The cast matters: where char is signed, the bytes of a multi-byte UTF-8 character are
    // negative and would count as blank, cutting letters off the ends.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return QString::fromUtf8(s.data() + b, static_cast<qsizetype>(e - b));
}

// Goes from the most telling name to the least: the decoder's short name with its long one in
// brackets, then the descriptor's name, and last the codec tag from the file. The result is for
// display and is not meant to be looked up again.
QString CodecNameOf(const AVCodecParameters* par)
{
    if (const AVCodec* decoder = ff::avcodec_find_decoder(par->codec_id)) {
        QString name = QString::fromUtf8(decoder->name);
        const QString longName = Trimmed(decoder->long_name);
        if (!longName.isEmpty())
            name = QString("%1(%2)").arg(name, longName);
        return name;
    }
    if (par->codec_id == AV_CODEC_ID_MPEG2TS)
        return QStringLiteral("mpeg2ts");
    // The codec has a name the libraries know but no decoder for it.
    if (const AVCodecDescriptor* d = ff::avcodec_descriptor_get(par->codec_id)) {
        const QString name = Trimmed(d->name);
        if (!name.isEmpty())
            return name;
    }
    const unsigned tag = par->codec_tag;
    // The tag keeps its first character in the lowest byte: 0x31637661 is read as 61, 76, 63, 31
    // and shown as "avc1 / 0x31637661".
    const char c[4] = {char(tag & 0xFF), char((tag >> 8) & 0xFF), char((tag >> 16) & 0xFF), char((tag >> 24) & 0xFF)};
    bool printable = true;
    // One byte outside 32 to 126 is enough to show the number alone, so a tag of 0 gives "0x0000".
    for (char ch : c)
        printable = printable && ch >= 32 && ch <= 126;
    if (printable)
        return QString::asprintf("%c%c%c%c / 0x%04X", c[0], c[1], c[2], c[3], tag);
    return QString::asprintf("0x%04x", tag);
}

} // namespace

TCustomAVProbe::TCustomAVProbe() = default;

// The derived part is already gone when this runs, so a derived class has to release what it built
// on the context in its own destructor.
TCustomAVProbe::~TCustomAVProbe() { CloseContext(); }

bool TCustomAVProbe::AVLibLoaded() const { return FFmpegLoader().LibrariesLoaded(ProbeLibrarySet); }

bool TCustomAVProbe::LoadAVLib(const QString& folder)
{
    // The loader is reached by reference through one function, so the folder set here also holds
    // for later loads through it. Its error text is copied because callers ask the probe, not the
    // loader.
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryFolder(folder);
    if (loader.LoadLibraries(ProbeLibrarySet))
        return true;
    m_lastError = loader.LastError();
    return false;
}

// Stops at the first library missing in this order, so the exception names one library even when
// several are absent.
void TCustomAVProbe::CheckLibraries() const
{
    const TFFmpegLoader& loader = FFmpegLoader();
    if (!loader.IsLibraryLoaded(liAVCodec))
        throw EAVProbeError("LibAVCodec not loaded.");
    if (!loader.IsLibraryLoaded(liAVFormat))
        throw EAVProbeError("LibAVFormat not loaded.");
    if (!loader.IsLibraryLoaded(liAVUtil))
        throw EAVProbeError("LibAVUtil not loaded.");
    if (!loader.IsLibraryLoaded(liSwScale))
        throw EAVProbeError("LibSwScale not loaded.");
}

void TCustomAVProbe::Fail(int logLevel, const QString& message)
{
    m_lastError = message;
    // The text goes in as an argument: a file name must never act as a format.
    if (ff::av_log)
        ff::av_log(nullptr, logLevel, "%s\n", message.toUtf8().constData());
}

bool TCustomAVProbe::IsProtocolAddress(const QString& fileName)
{
    static const QString protocols = QStringLiteral(":unicode:stream:gopher:http:pipe:rtp:tcp:udp:");
    const qsizetype colon = fileName.indexOf(':');
    return colon >= 0 && protocols.contains(':' + fileName.left(colon) + ':');
}

std::string TCustomAVProbe::DemuxerFileName(const QString& fileName)
{
    // Tested first, because an address holding characters outside the locale's set would otherwise
    // get the "unicode:utf8:" prefix put before its own protocol.
    if (IsProtocolAddress(fileName))
        return ToAnsi(fileName);
    if (!AnsiRoundTrips(fileName))
        return "unicode:utf8:" + fileName.toStdString();
    // File names on disk are UTF-8 bytes whatever the locale says.
    return QFile::encodeName(fileName).toStdString();
}

bool TCustomAVProbe::LoadFile(const QString& fileName, const QString& formatName)
{
    // Throws before anything is closed: with a library missing, the file opened earlier stays
    // open.
    CheckLibraries();
    // The virtual call lets a derived reader drop its decoder before the context goes. From here
    // on every failure leaves the probe closed.
    CloseFile();

    const AVInputFormat* format = nullptr;
    if (!formatName.isEmpty()) {
        format = ff::av_find_input_format(formatName.toUtf8().constData());
        if (!format) {
            m_lastError = QStringLiteral("Unknown input format: %1").arg(formatName);
            return false;
        }
    }
    // Set before the open, since AttachContext may have left it false and CloseFile on the failure
    // paths below relies on it to close the demuxer.
    m_ownsContext = true;

    const std::string address = DemuxerFileName(fileName);
    if (!IsProtocolAddress(fileName) && !IsAFile(fileName, address))
        return false;
    AVFormatContext* context = ff::avformat_alloc_context();
    if (!context) {
        m_lastError = OpenErrorText(AVERROR(ENOMEM), address, format != nullptr, fileName);
        return false;
    }
    // Has to be in place before the open, which can itself block. The callback keeps a pointer to
    // this probe, which is why a probe must outlive its context and cannot be copied.
    context->interrupt_callback = {&TCustomAVProbe::InterruptCallback, this};
    ArmIoDeadline();
    int r = OpenInput(context, address, format);
    // A failed open has already freed the context, so the pointer is dropped here; CloseFile then
    // has just the probe's own I/O and file left to release.
    m_context = r < 0 ? nullptr : context;
    if (r < 0) {
        m_lastError = OpenErrorText(r, address, format != nullptr, fileName);
        CloseFile();
        return false;
    }

    // Armed afresh, so that a slow open does not use up the time for reading the stream details.
    ArmIoDeadline();
    r = ff::avformat_find_stream_info(m_context, nullptr);
    if (r < 0) {
        m_lastError = fileName + ": could not find codec parameters";
        CloseFile();
        return false;
    }
    // Must come before the timing scan, which reads m_firstVideoStream. The format name is also
    // set late, because CloseFile clears it.
    CountStreams();
    m_formatName = formatName;
    ScanTimingsWhenMissing();
    return true;
}

// Runs before the libraries touch the name. LoadFile leaves it out for protocol addresses, and a
// "unicode:" address is first turned back into its path so that the real file is examined.
bool TCustomAVProbe::IsAFile(const QString& fileName, const std::string& address)
{
    // The libraries would open a named pipe with a blocking open(), waiting
    // for a writer for good, then read it once to guess the format and again
    // to read it; a character device never ends. Only files and disc drives
    // are read, and the look at what the name is never waits. A name that is
    // not there goes on to the libraries, which say so (or read a numbered
    // picture series by its pattern).
    const std::string path = IsUnicodeAddress(address) ? UnicodePathOf(address) : address;
    if (CheckNamedFile(path) != NamedFileKind::NotAFile)
        return true;
    m_lastError = fileName + QStringLiteral(": not a file (a folder, a pipe or a device)");
    return false;
}

// The context comes in by reference because avformat_open_input frees it and sets it to null on
// failure. After a negative result the caller must not use it.
int TCustomAVProbe::OpenInput(AVFormatContext*& context, const std::string& address, const AVInputFormat* format)
{
    if (!IsUnicodeAddress(address))
        return ff::avformat_open_input(&context, address.c_str(), format, nullptr);
    TUnicodeFile* file = nullptr;
    int r = UnicodeOpen(address, AVIO_FLAG_READ, &file);
    if (r == 0) {
        // Stored in the members at once, so that CloseContext releases the file and the I/O
        // whichever later step fails.
        m_unicodeFile = file;
        m_customIO = NewUnicodeIOContext(file, false);
        if (!m_customIO) {
            r = AVERROR(ENOMEM);
        } else {
            context->pb = m_customIO;
            // Tells the library that the I/O context belongs to the caller: closing the demuxer
            // leaves it alone, and CloseContext frees it afterwards.
            context->flags |= AVFMT_FLAG_CUSTOM_IO;
            r = ff::avformat_open_input(&context, address.c_str(), format, nullptr);
        }
    }
    if (r < 0 && context)
        ff::avformat_free_context(context); // avformat_open_input was never reached
    return r;
}

void TCustomAVProbe::ScanTimingsWhenMissing()
{
    // Reset before the early returns, so that values scanned from the previous file do not pass
    // for this one's.
    m_scannedDuration = -1;
    m_startFromFirstFrame = false;
    if (m_firstVideoStream < 0)
        return;
    AVStream* st = m_context->streams[m_firstVideoStream];
    const bool noStart = st->start_time == AV_NOPTS_VALUE;
    // The length counts as missing when both the container and the stream lack it; one of them is
    // enough for VideoLength.
    const bool noDuration = m_context->duration == AV_NOPTS_VALUE && st->duration == AV_NOPTS_VALUE;
    if (!noStart && !noDuration)
        return;
    // An elementary stream (a capture card's .mpg, an .m2v) carries no
    // start and no length: its packets do, as the parser numbers them.
    // Reading packets costs no decoding; the first time stamp is where the
    // video's clock starts, the last one plus its frame is where it ends.
    AVPacket* packet = ff::av_packet_alloc();
    // Without a packet the scan is skipped and the file still opens, with its timings left
    // unknown.
    if (!packet)
        return;
    std::int64_t first = AV_NOPTS_VALUE, last = AV_NOPTS_VALUE;
    ArmIoDeadline();
    while (ff::av_read_frame(m_context, packet) >= 0) {
        if (packet->stream_index == m_firstVideoStream) {
            std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (ts != AV_NOPTS_VALUE) {
                if (first == AV_NOPTS_VALUE)
                    first = ts;
                // A packet ends at its stamp plus its duration, and the largest end is kept
                // because reordered frames arrive out of order. Stamps 0, 3, 1, 2 of one tick each
                // give first 0 and last 4; at 1/25 second a tick that is 160000 microseconds.
                ts += std::max<std::int64_t>(packet->duration, 0);
                if (last == AV_NOPTS_VALUE || ts > last)
                    last = ts;
            }
        }
        ff::av_packet_unref(packet);
        // When just the start is missing, the first stamp ends the scan; a missing length needs
        // the packets up to the end.
        if (!noDuration && first != AV_NOPTS_VALUE)
            break;
        // One deadline covers the whole scan, not each packet, so opening a very long file stays
        // bounded.
        if (IoDeadlinePassed())
            break;
    }
    ff::av_packet_free(&packet);
    if (noDuration && first != AV_NOPTS_VALUE && last > first)
        m_scannedDuration = ff::av_rescale_q(last - first, st->time_base, kMicroseconds);
    // The video's clock starts at its first frame, whose time the decoder
    // gives (reordered frames start after the first packet's time).
    m_startFromFirstFrame = noStart;
    // Back to the start for the first frame.
    if (first == AV_NOPTS_VALUE || ff::av_seek_frame(m_context, m_firstVideoStream, first, AVSEEK_FLAG_BACKWARD) < 0)
        ff::av_seek_frame(m_context, -1, 0, AVSEEK_FLAG_BYTE);
}

std::int64_t TCustomAVProbe::VideoLength()
{
    if (!m_context)
        return -1;
    // A duration of 0 is treated like a missing one and falls through to the next source.
    if (m_context->duration != AV_NOPTS_VALUE && m_context->duration > 0)
        return m_context->duration;
    if (m_firstVideoStream >= 0) {
        const AVStream* st = m_context->streams[m_firstVideoStream];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            return ff::av_rescale_q(st->duration, st->time_base, kMicroseconds);
    }
    return m_scannedDuration;
}

std::int64_t TCustomAVProbe::VideoFrameCount()
{
    if (!m_context || m_firstVideoStream < 0)
        return -1;
    const AVStream* st = m_context->streams[m_firstVideoStream];
    // The container leaves this at 0 when it keeps no count, so 0 means unknown here.
    if (st->nb_frames > 0)
        return st->nb_frames;
    AVRational rate = st->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = st->r_frame_rate;
    const std::int64_t length = VideoLength();
    if (rate.num <= 0 || rate.den <= 0 || length < 0)
        return -1;
    // Ten seconds at 30000/1001 give 299.7, rounded to 300. Starting from a double keeps the
    // product from overflowing an integer.
    return std::llrint(double(length) / 1000000.0 * rate.num / rate.den);
}

void TCustomAVProbe::AttachContext(AVFormatContext* context)
{
    // Must come before m_ownsContext changes: the flag still describes the old context and decides
    // whether that one is closed.
    CloseFile();
    CheckLibraries();
    m_context = context;
    m_ownsContext = false;
    CountStreams();
}

int TCustomAVProbe::InterruptCallback(void* probe)
{
    // A result other than 0 makes the library give up the blocking call it is in, which then
    // returns an error to the probe.
    return static_cast<const TCustomAVProbe*>(probe)->IoDeadlinePassed() ? 1 : 0;
}

// Releases from the outside in: the demuxer reads through the custom I/O, and that reads from the
// file. Each pointer is set to null, so a second call finds nothing left to free.
void TCustomAVProbe::CloseContext()
{
    m_formatName.clear();
    if (m_context) {
        // A context attached from elsewhere is let go without being closed. The function pointer
        // is tested because a probe can be destroyed with the libraries not bound.
        if (m_ownsContext && ff::avformat_close_input)
            ff::avformat_close_input(&m_context);
        m_context = nullptr;
    }
    if (m_customIO && ff::avio_context_free)
        FreeUnicodeIOContext(&m_customIO);
    m_customIO = nullptr;
    if (m_unicodeFile) {
        UnicodeClose(static_cast<TUnicodeFile*>(m_unicodeFile));
        m_unicodeFile = nullptr;
    }
    // With the context null, this puts all counts and first indexes back to -1.
    CountStreams();
}

void TCustomAVProbe::CloseFile() { CloseContext(); }

QString TCustomAVProbe::InputFormatName() const
{
    // This is the demuxer the library chose, which may differ from the name asked for in LoadFile.
    if (m_context && m_context->iformat && m_context->iformat->name)
        return QString::fromUtf8(m_context->iformat->name);
    return QString();
}

void TCustomAVProbe::CountStreams()
{
    m_streamCount = m_programCount = m_audioStreamCount = m_videoStreamCount = m_subtitleStreamCount = -1;
    m_firstAudioStream = m_firstVideoStream = m_firstSubtitleStream = -1;
    if (!m_context)
        return;
    m_streamCount = static_cast<int>(m_context->nb_streams);
    m_programCount = static_cast<int>(m_context->nb_programs);
    // With a file open, a kind without streams counts 0 while its first index stays -1. Streams
    // audio, video, audio give two audio streams with first index 0 and one video stream with
    // first index 1. Other kinds show up in m_streamCount alone.
    m_audioStreamCount = m_videoStreamCount = m_subtitleStreamCount = 0;
    for (int i = 0; i < m_streamCount; ++i) {
        switch (m_context->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            ++m_videoStreamCount;
            if (m_firstVideoStream < 0)
                m_firstVideoStream = i;
            break;
        case AVMEDIA_TYPE_AUDIO:
            ++m_audioStreamCount;
            if (m_firstAudioStream < 0)
                m_firstAudioStream = i;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            ++m_subtitleStreamCount;
            if (m_firstSubtitleStream < 0)
                m_firstSubtitleStream = i;
            break;
        default: break;
        }
    }
}

bool TCustomAVProbe::GetFileStreamInfo(TFileStreamInfo& info)
{
    // Cleared first, so that a failed call does not leave the caller with the details of another
    // file.
    info = TFileStreamInfo{};
    if (!m_context) {
        Fail(AV_LOG_WARNING, QStringLiteral("file not loaded."));
        return false;
    }
    AVFormatContext* c = m_context;
    info.Start = c->start_time == AV_NOPTS_VALUE ? -1 : c->start_time;
    info.Duration = c->duration == AV_NOPTS_VALUE ? -1 : c->duration;
    // The library keeps the rate in 64 bits; clamping turns 3000000000 into 2147483647 where a
    // bare cast could make it negative.
    info.BitRate = static_cast<std::int32_t>(std::clamp<std::int64_t>(c->bit_rate, INT32_MIN, INT32_MAX));
    info.Timestamp = c->start_time_realtime;
    info.Year = DictNumber(c->metadata, "date");
    // DictNumber gives 0 for a "date" that is absent or does not begin with a digit. If "year"
    // gives nothing either, Year ends as 0, not as the record's initial -1.
    if (!info.Year)
        info.Year = DictNumber(c->metadata, "year");
    info.Track = DictNumber(c->metadata, "track");
    info.Title = DictValue(c->metadata, "title");
    info.Author = DictValue(c->metadata, "author");
    // The libraries report the author of most formats under "artist".
    if (info.Author.isEmpty())
        info.Author = DictValue(c->metadata, "artist");
    info.Copyright = DictValue(c->metadata, "copyright");
    info.Comment = DictValue(c->metadata, "comment");
    info.Album = DictValue(c->metadata, "album");
    info.Genre = DictValue(c->metadata, "genre");
    return true;
}

bool TCustomAVProbe::GetVideoStreamInfo(int streamIndex, TVideoStreamInfo& info)
{
    info = TVideoStreamInfo{};
    if (!m_context) {
        Fail(AV_LOG_WARNING, QStringLiteral("file not loaded."));
        return false;
    }
    if (streamIndex < 0) {
        // The stream is chosen before the range check, so "no video stream" and a bad index give
        // different messages.
        streamIndex = m_firstVideoStream;
        if (streamIndex < 0) {
            Fail(AV_LOG_ERROR, QStringLiteral("no video stream."));
            return false;
        }
    }
    if (streamIndex >= m_streamCount) {
        Fail(AV_LOG_ERROR, QString::asprintf("stream index #%d is invalid.", streamIndex));
        return false;
    }
    AVStream* st = m_context->streams[streamIndex];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO) {
        Fail(AV_LOG_ERROR, QString::asprintf("stream #%d is not video stream.", streamIndex));
        return false;
    }
    info.Language = DictValue(st->metadata, "language");
    info.CodecName = CodecNameOf(par);

    info.StartTicks = st->start_time;
    // A broken time base is mended in the stream itself so that every later
    // conversion uses the same one.
    if (st->time_base.den == 0) {
        // Has to be done before the conversions below, which would divide by zero. A base of 25/0
        // becomes 25/25, one second a tick, and 0/0 becomes 0/1.
        st->time_base.den = st->time_base.num;
        if (st->time_base.den == 0)
            st->time_base.den = 1;
    }
    if (st->start_time != AV_NOPTS_VALUE)
        info.Start = ff::av_rescale_q(st->start_time, st->time_base, kMicroseconds);
    info.DurationTicks = st->duration;
    if (st->duration != AV_NOPTS_VALUE)
        info.Duration = ff::av_rescale_q(st->duration, st->time_base, kMicroseconds);

    info.BitRate = static_cast<std::int32_t>(std::clamp<std::int64_t>(par->bit_rate, INT32_MIN, INT32_MAX));
    const TDisplayOrientation orientation = StreamOrientation(streamIndex);
    // The pixel shape belongs to the picture as stored, so the width is corrected first and the
    // turn applied after: 720 x 480 with pixels of 32:27 is 853 x 480, and with a quarter turn 480
    // x 853.
    const int displayWidth = StreamPixelAspect(streamIndex).DisplayWidth(par->width);
    info.Height = orientation.ShownHeight(displayWidth, par->height);
    info.Width = orientation.ShownWidth(displayWidth, par->height);
    info.Rotation = orientation.Rotation;
    const AVRational sar = par->sample_aspect_ratio;
    if (sar.num != 0 && sar.den != 0 && par->height != 0 && par->width != 0) {
        // 32/27 x 720/480 gives 1.778; a quarter turn swaps the sides, so the inverse, 0.5625, is
        // reported.
        const long double stored = static_cast<long double>(sar.num) / sar.den * par->width / par->height;
        info.AspectRatio = static_cast<float>(orientation.Transpose ? 1.0L / stored : stored);
    } else {
        info.AspectRatio = 0.0f;
    }
    info.PixelFormat = par->format;
    info.FrameRateNum = st->r_frame_rate.num;
    info.FrameRateDen = st->r_frame_rate.den;
    return true;
}

TDisplayOrientation TCustomAVProbe::StreamOrientation(int streamIndex) const
{
    if (!m_context || streamIndex < 0 || streamIndex >= m_streamCount)
        return {};
    const AVStream* st = m_context->streams[streamIndex];
    for (int i = 0; i < st->nb_side_data; ++i) {
        const AVPacketSideData& sd = st->side_data[i];
        // The matrix is nine 32-bit numbers, 36 bytes; a shorter entry is passed over. It is
        // copied out because the side data is a plain byte array with no promise of alignment for
        // integers.
        if (sd.type == AV_PKT_DATA_DISPLAYMATRIX && sd.size >= 9 * static_cast<int>(sizeof(std::int32_t))) {
            std::int32_t matrix[9];
            std::memcpy(matrix, sd.data, sizeof matrix);
            return OrientationFromDisplayMatrix(matrix);
        }
    }
    return {};
}

TPixelAspect TCustomAVProbe::StreamPixelAspect(int streamIndex) const
{
    if (!m_context || streamIndex < 0 || streamIndex >= m_streamCount)
        return {};
    const AVStream* st = m_context->streams[streamIndex];
    const TPixelAspect container = PixelAspectOf(st->sample_aspect_ratio.num, st->sample_aspect_ratio.den);
    // A ratio such as 0:1 is how the library says "unknown", so the container's value counts only
    // with both parts above 0; otherwise the codec's is used.
    if (st->sample_aspect_ratio.num > 0 && st->sample_aspect_ratio.den > 0)
        return container;
    return PixelAspectOf(st->codecpar->sample_aspect_ratio.num, st->codecpar->sample_aspect_ratio.den);
}

} // namespace framory
