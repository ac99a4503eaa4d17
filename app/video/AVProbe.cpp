#include "app/video/AVProbe.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FFmpegLoader.h"
#include "app/video/UnicodeProtocol.h"

#include <QFile>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>
#include <vector>

namespace framory {

namespace {

constexpr AVRational kMicroseconds{1, 1000000};
// The largest picture the reader passes on: 8192 x 8192, twice the area of
// 8K video. Anything bigger comes from a damaged or hostile file.
constexpr std::int64_t kMaxPicturePixels = std::int64_t{8192} * 8192;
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

// Decoded rows that already are the bitmap's: copied, never scaled.
bool IsBitmapLayout(const AVFrame* f)
{
    return f->format == AV_PIX_FMT_BGR24 && f->width % 2 == 0 && f->height % 2 == 0 &&
           Bitmap::strideFor(f->width, 24) == f->linesize[0];
}

// Converts between UTF-8 and the locale's narrow character set. With lossy
// on, characters the target cannot hold become '?'; otherwise such a
// character fails the whole conversion.
bool ConvertCharset(const char* to, const char* from, const std::string& in, std::string& out, bool lossy)
{
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input = in;
    char* src = input.data();
    std::size_t srcLeft = input.size();
    std::vector<char> buffer(input.size() * 4 + 16);
    bool ok = true;
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), buffer.size() - dstLeft);
        if (r != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        if (!lossy) {
            ok = false;
            break;
        }
        // Skip one source character (one UTF-8 sequence or one byte).
        std::size_t skip = 1;
        if (std::strcmp(from, "UTF-8") == 0) {
            auto lead = static_cast<unsigned char>(*src);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        }
        skip = std::min(skip, srcLeft);
        src += skip;
        srcLeft -= skip;
        out += '?';
    }
    iconv_close(cd);
    return ok;
}

const char* LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ANSI_X3.4-1968";
}

// The name as the locale's narrow text, for messages.
std::string ToAnsi(const QString& text)
{
    std::string out;
    ConvertCharset(LocaleCharset(), "UTF-8", text.toStdString(), out, true);
    return out;
}

QString FromAnsi(const std::string& text)
{
    std::string out;
    ConvertCharset("UTF-8", LocaleCharset(), text, out, true);
    return QString::fromStdString(out);
}

bool AnsiRoundTrips(const QString& text)
{
    std::string narrow, back;
    if (!ConvertCharset(LocaleCharset(), "UTF-8", text.toStdString(), narrow, false))
        return false;
    if (!ConvertCharset("UTF-8", LocaleCharset(), narrow, back, false))
        return false;
    return QString::fromStdString(back) == text;
}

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
    return n ? value.left(n).toInt() : 0;
}

QString Trimmed(const char* text)
{
    if (!text)
        return QString();
    // Everything up to and including the space counts as blank.
    std::string s(text);
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return QString::fromUtf8(s.data() + b, static_cast<qsizetype>(e - b));
}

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
    const char c[4] = {char(tag & 0xFF), char((tag >> 8) & 0xFF), char((tag >> 16) & 0xFF), char((tag >> 24) & 0xFF)};
    bool printable = true;
    for (char ch : c)
        printable = printable && ch >= 32 && ch <= 126;
    if (printable)
        return QString::asprintf("%c%c%c%c / 0x%04X", c[0], c[1], c[2], c[3], tag);
    return QString::asprintf("0x%04x", tag);
}

// Reads the start of a local file and asks the demuxers whether any of them
// knows it, to tell "no format" from "a known format with a broken header".
bool DataHasKnownFormat(const std::string& address)
{
    std::string path;
    if (IsUnicodeAddress(address))
        path = UnicodePathOf(address);
    else if (address.find(':') == std::string::npos || address[0] == '/')
        path = address;
    else
        return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    constexpr std::size_t probeSize = 1 << 20;
    std::vector<unsigned char> buffer(probeSize + AVPROBE_PADDING_SIZE, 0);
    std::size_t got = 0;
    while (got < probeSize) {
        ssize_t n = ::read(fd, buffer.data() + got, probeSize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    AVProbeData pd{};
    pd.filename = address.c_str();
    pd.buf = buffer.data();
    pd.buf_size = static_cast<int>(got);
    // The libraries accept a weak guess only once they have read their
    // whole probing size; for a shorter file a guess must be fairly sure.
    int score = got < probeSize ? AVPROBE_SCORE_RETRY : 0;
    return ff::av_probe_input_format2(&pd, 1, &score) != nullptr;
}

// The open result codes of the libraries' older generation (-42 no format,
// -33 number expected, -22 invalid data, -12 out of memory, -5 I/O error,
// -2 no such file) correspond to these codes of the generation we use:
//   no format       AVERROR_INVALIDDATA when no demuxer knows the data,
//                   AVERROR_DEMUXER_NOT_FOUND, AVERROR(EILSEQ)
//   number expected AVERROR(EDOM)
//   invalid data    AVERROR_INVALIDDATA when a demuxer knows the data but
//                   cannot read its header, AVERROR(EINVAL)
//   out of memory   AVERROR(ENOMEM)
//   I/O error       AVERROR(EIO), AVERROR_EOF (a header cut short)
//   no such file    AVERROR(ENOENT)
QString OpenErrorText(int code, const std::string& address, bool formatGiven, const QString& fileName)
{
    const QString name = FromAnsi(ToAnsi(fileName));
    bool noFormat = code == AVERROR_DEMUXER_NOT_FOUND || code == AVERROR(EILSEQ);
    bool invalid = code == AVERROR(EINVAL);
    if (code == AVERROR_INVALIDDATA) {
        if (!formatGiven && !DataHasKnownFormat(address))
            noFormat = true;
        else
            invalid = true;
    }
    if (noFormat)
        return name + ": Unknown format";
    if (code == AVERROR(EDOM))
        return name +
               ": Incorrect image filename syntax.\r\n"
               "Use '%d' to specify the image number:\r\n"
               "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n"
               "  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'.";
    if (invalid)
        return name + ": Error while parsing header";
    if (code == AVERROR(ENOMEM))
        return name + ": memory allocation error occurred";
    if (code == AVERROR(EIO) || code == AVERROR_EOF)
        return name + ": I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";
    if (code == AVERROR(ENOENT))
        return name + ": no such file or directory";
    return name + ": Error while opening file";
}

} // namespace

// ---------------------------------------------------------------- TCustomAVProbe

TCustomAVProbe::TCustomAVProbe() = default;

TCustomAVProbe::~TCustomAVProbe() { CloseContext(); }

bool TCustomAVProbe::AVLibLoaded() const { return FFmpegLoader().LibrariesLoaded(ProbeLibrarySet); }

bool TCustomAVProbe::LoadAVLib(const QString& folder)
{
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryFolder(folder);
    if (loader.LoadLibraries(ProbeLibrarySet))
        return true;
    m_lastError = loader.LastError();
    return false;
}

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

std::string TCustomAVProbe::DemuxerFileName(const QString& fileName)
{
    static const QString protocols = QStringLiteral(":unicode:stream:gopher:http:pipe:rtp:tcp:udp:");
    const qsizetype colon = fileName.indexOf(':');
    if (colon >= 0 && protocols.contains(':' + fileName.left(colon) + ':'))
        return ToAnsi(fileName);
    if (!AnsiRoundTrips(fileName))
        return "unicode:utf8:" + fileName.toStdString();
    // File names on disk are UTF-8 bytes whatever the locale says.
    return QFile::encodeName(fileName).toStdString();
}

bool TCustomAVProbe::LoadFile(const QString& fileName, const QString& formatName)
{
    CheckLibraries();
    CloseFile();

    const AVInputFormat* format = nullptr;
    if (!formatName.isEmpty()) {
        format = ff::av_find_input_format(formatName.toUtf8().constData());
        if (!format) {
            m_lastError = QStringLiteral("Unknown input format: %1").arg(formatName);
            return false;
        }
    }
    m_ownsContext = true;

    const std::string address = DemuxerFileName(fileName);
    AVFormatContext* context = ff::avformat_alloc_context();
    if (!context) {
        m_lastError = OpenErrorText(AVERROR(ENOMEM), address, format != nullptr, fileName);
        return false;
    }
    context->interrupt_callback = {&TCustomAVProbe::InterruptCallback, this};
    ArmIoDeadline();
    int r;
    if (IsUnicodeAddress(address)) {
        TUnicodeFile* file = nullptr;
        r = UnicodeOpen(address, AVIO_FLAG_READ, &file);
        if (r == 0) {
            m_unicodeFile = file;
            m_customIO = NewUnicodeIOContext(file, false);
            if (!m_customIO) {
                r = AVERROR(ENOMEM);
            } else {
                context->pb = m_customIO;
                context->flags |= AVFMT_FLAG_CUSTOM_IO;
                r = ff::avformat_open_input(&context, address.c_str(), format, nullptr);
            }
        }
    } else {
        r = ff::avformat_open_input(&context, address.c_str(), format, nullptr);
    }
    if (r < 0 && context && IsUnicodeAddress(address))
        ff::avformat_free_context(context); // avformat_open_input was never reached
    m_context = r < 0 ? nullptr : context;
    if (r < 0) {
        m_lastError = OpenErrorText(r, address, format != nullptr, fileName);
        CloseFile();
        return false;
    }

    ArmIoDeadline();
    r = ff::avformat_find_stream_info(m_context, nullptr);
    if (r < 0) {
        m_lastError = fileName + ": could not find codec parameters";
        CloseFile();
        return false;
    }
    CountStreams();
    m_formatName = formatName;
    ScanTimingsWhenMissing();
    return true;
}

void TCustomAVProbe::ScanTimingsWhenMissing()
{
    m_scannedDuration = -1;
    m_startFromFirstFrame = false;
    if (m_firstVideoStream < 0)
        return;
    AVStream* st = m_context->streams[m_firstVideoStream];
    const bool noStart = st->start_time == AV_NOPTS_VALUE;
    const bool noDuration = m_context->duration == AV_NOPTS_VALUE && st->duration == AV_NOPTS_VALUE;
    if (!noStart && !noDuration)
        return;
    // An elementary stream (a capture card's .mpg, an .m2v) carries no
    // start and no length: its packets do, as the parser numbers them.
    // Reading packets costs no decoding; the first time stamp is where the
    // video's clock starts, the last one plus its frame is where it ends.
    AVPacket* packet = ff::av_packet_alloc();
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
                ts += std::max<std::int64_t>(packet->duration, 0);
                if (last == AV_NOPTS_VALUE || ts > last)
                    last = ts;
            }
        }
        ff::av_packet_unref(packet);
        if (!noDuration && first != AV_NOPTS_VALUE)
            break;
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
    if (st->nb_frames > 0)
        return st->nb_frames;
    AVRational rate = st->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = st->r_frame_rate;
    const std::int64_t length = VideoLength();
    if (rate.num <= 0 || rate.den <= 0 || length < 0)
        return -1;
    return std::llrint(double(length) / 1000000.0 * rate.num / rate.den);
}

void TCustomAVProbe::AttachContext(AVFormatContext* context)
{
    CloseFile();
    CheckLibraries();
    m_context = context;
    m_ownsContext = false;
    CountStreams();
}

int TCustomAVProbe::InterruptCallback(void* probe)
{
    return static_cast<const TCustomAVProbe*>(probe)->IoDeadlinePassed() ? 1 : 0;
}

void TCustomAVProbe::CloseContext()
{
    m_formatName.clear();
    if (m_context) {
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
    CountStreams();
}

void TCustomAVProbe::CloseFile() { CloseContext(); }

QString TCustomAVProbe::InputFormatName() const
{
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
    info = TFileStreamInfo{};
    if (!m_context) {
        Fail(AV_LOG_WARNING, QStringLiteral("file not loaded."));
        return false;
    }
    AVFormatContext* c = m_context;
    info.Start = c->start_time == AV_NOPTS_VALUE ? -1 : c->start_time;
    info.Duration = c->duration == AV_NOPTS_VALUE ? -1 : c->duration;
    info.BitRate = static_cast<std::int32_t>(std::clamp<std::int64_t>(c->bit_rate, INT32_MIN, INT32_MAX));
    info.Timestamp = c->start_time_realtime;
    info.Year = DictNumber(c->metadata, "date");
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
    info.Height = orientation.ShownHeight(par->width, par->height);
    info.Width = orientation.ShownWidth(par->width, par->height);
    info.Rotation = orientation.Rotation;
    const AVRational sar = par->sample_aspect_ratio;
    if (sar.num != 0 && sar.den != 0 && par->height != 0 && par->width != 0) {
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
        if (sd.type == AV_PKT_DATA_DISPLAYMATRIX && sd.size >= 9 * static_cast<int>(sizeof(std::int32_t))) {
            std::int32_t matrix[9];
            std::memcpy(matrix, sd.data, sizeof matrix);
            return OrientationFromDisplayMatrix(matrix);
        }
    }
    return {};
}

// ---------------------------------------------------------------- TAVProbe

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
    m_scalerWidth = m_scalerHeight = 0;
    m_scalerFormat = -1;
    m_orientation = {};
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
    std::int64_t start;
    if (streamIndex >= 0) {
        AVStream* st = m_context->streams[streamIndex];
        target = ff::av_rescale_q(target, kMicroseconds, st->time_base);
        start = st->start_time;
    } else {
        start = m_context->start_time;
    }
    if (start != AV_NOPTS_VALUE)
        target += start;

    if (m_decoder) {
        ff::avcodec_flush_buffers(m_decoder);
        m_draining = false;
    }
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
    if (delivered != AV_NOPTS_VALUE) {
        std::int64_t ts = delivered;
        if (st->start_time != AV_NOPTS_VALUE)
            ts -= st->start_time;
        time = std::max<std::int64_t>(0, ff::av_rescale_q(ts, st->time_base, kMicroseconds));
    }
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
    std::int64_t target = ff::av_rescale_q(time < 0 ? 0 : time, kMicroseconds, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE)
        target += st->start_time;
    const AVIndexEntry* entry = ff::avformat_index_get_entry_from_timestamp(st, target, AVSEEK_FLAG_BACKWARD);
    if (!entry || !(entry->flags & AVINDEX_KEYFRAME) || entry->timestamp == AV_NOPTS_VALUE)
        return -1;
    std::int64_t ts = entry->timestamp;
    if (st->start_time != AV_NOPTS_VALUE)
        ts -= st->start_time;
    return std::max<std::int64_t>(0, ff::av_rescale_q(ts, st->time_base, kMicroseconds));
}

void TAVProbe::SizeWorkBitmap(int width, int height)
{
    const int shownWidth = m_orientation.ShownWidth(width, height);
    const int shownHeight = m_orientation.ShownHeight(width, height);
    if (m_workBitmap.width() != shownWidth || m_workBitmap.height() != shownHeight || m_workBitmap.bitsPerPixel() != 24)
        m_workBitmap.setSize(shownWidth, shownHeight, 24);
}

bool TAVProbe::PrepareConversion()
{
    const AVFrame* f = m_decoded;
    if (IsBitmapLayout(f))
        return true;
    const int w = f->width, h = f->height;
    const std::int64_t size = std::int64_t{ScalerStride(w)} * h;
    // Rows of whole blocks make a picture only a few pixels wide but very
    // tall (nothing a camera makes) many times its size: the pixel limit
    // holds for the buffer too.
    if (size > kMaxPicturePixels * 3)
        return false;
    const bool scalerFits = m_scaler && m_scalerWidth == w && m_scalerHeight == h && m_scalerFormat == f->format;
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
        m_scaler = ff::sws_getCachedContext(m_scaler, w, h, static_cast<AVPixelFormat>(f->format), w, h,
                                            AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        m_scalerWidth = m_scaler ? w : 0;
        m_scalerHeight = m_scaler ? h : 0;
        m_scalerFormat = m_scaler ? f->format : -1;
    }
    return m_scaler != nullptr;
}

bool TAVProbe::ConvertPendingInto(Bitmap& target)
{
    const AVFrame* f = m_pending;
    const int w = f->width, h = f->height;
    if (IsBitmapLayout(f)) {
        WriteOriented(f->data[0], f->linesize[0], w, h, m_orientation, target);
        return true;
    }
    if (!m_scaler || !m_pixelBuffer || m_scalerWidth != w || m_scalerHeight != h || m_scalerFormat != f->format)
        return false;
    int lines[4] = {ScalerStride(w), 0, 0, 0};
    if (m_orientation.Identity()) {
        if (target.width() != w || target.height() != h || target.bitsPerPixel() != 24)
            target.setSize(w, h, 24);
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
    WriteOriented(m_pixelBuffer, lines[0], w, h, m_orientation, target);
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
    auto emptyWork = [this] {
        m_workPending = false;
        m_workBitmap.setSize(0, 0);
    };
    auto blackWork = [this] {
        m_workPending = false;
        m_workBitmap.fillBlack();
    };
    // The working bitmap becomes the kept copy of the last frame.
    auto workFromCopy = [this] {
        if (m_copyPending) {
            SizeWorkBitmap(m_pending->width, m_pending->height);
            m_workPending = true;
        } else {
            m_workBitmap = m_frameCopy;
            m_workPending = false;
        }
    };

    if (!m_context) {
        Fail(AV_LOG_ERROR, QStringLiteral("file not loaded."));
        emptyWork();
        return result;
    }
    int stream = streamIndex;
    if (stream < 0) {
        stream = m_firstVideoStream;
        if (stream < 0) {
            Fail(AV_LOG_ERROR, QStringLiteral("no video stream."));
            emptyWork();
            return result;
        }
    }
    if (stream >= m_streamCount) {
        Fail(AV_LOG_ERROR, QString::asprintf("stream index #%d is invalid.", stream));
        emptyWork();
        return result;
    }
    AVStream* st = m_context->streams[stream];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO) {
        Fail(AV_LOG_ERROR, QString::asprintf("stream #%d is not video stream.", stream));
        emptyWork();
        return result;
    }

    if (m_stillImageOpen && IsStillImageFormat()) {
        workFromCopy();
        m_frameReady = true;
        return result;
    }

    std::int64_t target = -1;
    if (time >= 0) {
        if (previous && time == m_lastRequestTime && stream == m_lastRequestStream) {
            workFromCopy();
            m_frameReady = true;
            return result;
        }
        if (m_endOfStream && time == m_lastRequestTime && stream == m_lastRequestStream) {
            Fail(AV_LOG_DEBUG, QStringLiteral("stream eof reached."));
            blackWork();
            return result;
        }
        const bool forwardInSkipMode = m_skipToTarget && previous && m_lastRequestTime >= 0 &&
                                       m_lastRequestTime < time && m_lastRequestStream == stream;
        if (!forwardInSkipMode && !SeekStream(streamIndex, true, time)) {
            ff::av_log(nullptr, AV_LOG_ERROR, "%s", m_lastError.toUtf8().constData());
            return result;
        }
        target = ff::av_rescale_q(time, kMicroseconds, st->time_base);
        if (st->start_time != AV_NOPTS_VALUE)
            target += st->start_time;
    }

    if (par->width == 0 || par->height == 0) {
        ff::av_log(nullptr, AV_LOG_ERROR, "frame size of codec is invalid.\n");
        m_lastError = QStringLiteral("frame size of codec is invalid");
        emptyWork();
        return result;
    }

    if (m_decoderStream != stream || !m_decoder) {
        CloseDecoder();
        const AVCodec* codec = ff::avcodec_find_decoder(par->codec_id);
        if (!codec) {
            Fail(AV_LOG_ERROR, QString::asprintf("Unsupported codec (id=%d) for input file stream #%d",
                                                 static_cast<int>(par->codec_id), stream));
            emptyWork();
            return result;
        }
        AVCodecContext* decoder = ff::avcodec_alloc_context3(codec);
        int r = decoder ? ff::avcodec_parameters_to_context(decoder, par) : AVERROR(ENOMEM);
        if (r >= 0) {
            decoder->pkt_timebase = st->time_base;
            // Frame threads: the libraries' own workers, invisible to callers.
            decoder->thread_count = 0;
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
            emptyWork();
            return result;
        }
        m_decoder = decoder;
        m_decoderStream = stream;
        m_draining = false;
        // A frame of another stream still owed its pixels is turned its own way.
        if (m_copyPending)
            FrameBitmap();
        m_orientation = StreamOrientation(stream);
    }

    // The working bitmap takes its size from the pictures that really
    // decode: a header alone may claim a size no frame of the file has.

    if (!m_packet)
        m_packet = ff::av_packet_alloc();
    if (!m_decoded)
        m_decoded = ff::av_frame_alloc();
    if (!m_pending)
        m_pending = ff::av_frame_alloc();

    auto endOfStream = [&] {
        Fail(AV_LOG_DEBUG, QStringLiteral("stream eof reached."));
        blackWork();
        m_lastRequestTime = time;
        m_lastRequestStream = stream;
        m_endOfStream = true;
    };
    if (!m_packet || !m_decoded || !m_pending) {
        endOfStream();
        return result;
    }

    // A read the time limit cut short is no end of the file: the reader
    // seeks back to where it stood and reads on, once per call; when the
    // source keeps stalling (or cannot seek) the call ends without a frame
    // and the next one tries again.
    bool resumed = false;
    auto interrupted = [&] {
        if (!m_resumePending) {
            m_resumePending = true;
            m_resumeFrom = m_lastTimestamp;
        }
        if (!resumed) {
            resumed = true;
            if (ResumeAfterInterruption(stream))
                return false;
        }
        Fail(AV_LOG_ERROR, QStringLiteral("stream read timed out."));
        blackWork();
        return true;
    };
    if (m_resumePending && interrupted())
        return result;

    int drainErrors = 0;
    ArmIoDeadline();
    for (;;) {
        if (IoDeadlinePassed()) {
            if (interrupted())
                return result;
            continue;
        }
        // Frames the decoder already holds (its threads run ahead) come first.
        int r = ff::avcodec_receive_frame(m_decoder, m_decoded);
        if (r == 0 && std::int64_t(m_decoded->width) * m_decoded->height > kMaxPicturePixels) {
            // A few bytes can make a decoder announce a picture of 16384 x
            // 16384; its 24-bit copies would take gigabytes. Such a picture
            // is dropped like a broken one.
            ff::av_frame_unref(m_decoded);
            continue;
        }
        if (r == 0) {
            std::int64_t ts = m_decoded->best_effort_timestamp;
            if (ts == AV_NOPTS_VALUE)
                ts = m_decoded->pts;
            if (ts == AV_NOPTS_VALUE && m_lastTimestamp != AV_NOPTS_VALUE)
                ts = m_lastTimestamp + std::max<std::int64_t>(m_decoded->pkt_duration, 1);
            if (ts != AV_NOPTS_VALUE)
                m_lastTimestamp = ts;
            if (m_skipToTarget && ts != AV_NOPTS_VALUE && ts < target) {
                ff::av_frame_unref(m_decoded);
                continue;
            }
            if (m_resumeCheck && ts != AV_NOPTS_VALUE) {
                m_resumeCheck = false;
                if (ts > m_resumeAfter) {
                    ff::av_frame_unref(m_decoded);
                    const std::int64_t back = std::max<std::int64_t>(0, m_resumeSeekTime - m_resumeStep);
                    m_resumeStep *= 2;
                    if (!ResumeSeek(stream, back)) {
                        Fail(AV_LOG_ERROR, QStringLiteral("stream read timed out."));
                        blackWork();
                        return result;
                    }
                    continue;
                }
            }
            if (m_resumeAfter != AV_NOPTS_VALUE && ts != AV_NOPTS_VALUE && ts <= m_resumeAfter) {
                ff::av_frame_unref(m_decoded);
                continue;
            }
            m_resumeAfter = AV_NOPTS_VALUE;
            if (!PrepareConversion()) {
                ff::av_frame_unref(m_decoded);
                Fail(AV_LOG_ERROR, QStringLiteral("Cannot initialize the toRGB conversion context"));
                blackWork();
                return result;
            }
            if (ts != AV_NOPTS_VALUE && m_startFromFirstFrame && st->start_time == AV_NOPTS_VALUE &&
                stream == m_firstVideoStream) {
                st->start_time = ts; // the one clock of every later frame time and seek
                m_startFromFirstFrame = false;
            }
            if (ts != AV_NOPTS_VALUE) {
                if (st->start_time != AV_NOPTS_VALUE)
                    ts -= st->start_time;
                m_frameTime = ff::av_rescale_q(ts, st->time_base, kMicroseconds);
            }
            m_keptFrameTime = m_frameTime;
            ff::av_frame_unref(m_pending);
            ff::av_frame_move_ref(m_pending, m_decoded);
            SizeWorkBitmap(m_pending->width, m_pending->height);
            m_workPending = m_copyPending = true;
            m_stillImageOpen = IsStillImageFormat();
            m_frameReady = true;
            m_lastRequestTime = time;
            m_lastRequestStream = stream;
            return result;
        }
        if (r == AVERROR_EOF || (r == AVERROR(EAGAIN) && m_draining)) {
            endOfStream();
            return result;
        }
        if (m_draining) {
            // A broken frame while emptying the decoder: the next one may
            // still come, but a decoder that only fails has nothing left.
            if (++drainErrors > 64) {
                endOfStream();
                return result;
            }
            continue;
        }

        r = ff::av_read_frame(m_context, m_packet);
        if (r < 0 && IoDeadlinePassed()) {
            if (interrupted())
                return result;
            continue;
        }
        if (r < 0) {
            // The end of the file: let the decoder hand out what it still holds.
            m_draining = true;
            ff::avcodec_send_packet(m_decoder, nullptr);
            continue;
        }
        if (m_packet->stream_index != stream) {
            ff::av_packet_unref(m_packet);
            continue;
        }
        // Decoding errors are not reported: the next packet may decode.
        ff::avcodec_send_packet(m_decoder, m_packet);
        ff::av_packet_unref(m_packet);
    }
}

} // namespace framory
