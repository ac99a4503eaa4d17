// The video probe: the program's only reader of its main input. It opens one
// media file at a time through the FFmpeg libraries the loader bound, counts
// and describes its streams, seeks, and decodes frames into 24-bit bitmaps
// (blue-green-red, rows padded to 4 bytes, top row first) that it owns.
//
// Times crossing this interface are microseconds from the start of the
// stream; -1 means "no value" in the records and in FrameTime.
#pragma once

#include "app/video/DisplayOrientation.h"
#include "app/video/FrameColour.h"
#include "app/video/PixelAspect.h"
#include "app/video/ToneMapping.h"
#include "platform/bitmap/Bitmap.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVInputFormat;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct AVIOContext;
struct SwsContext;

namespace framory {

// The library's marker for a time that has no value.
constexpr std::int64_t NoTimeValue = INT64_MIN;

// Seek flag bits for SetReadFlag.
constexpr int SeekBackward = 1; // land on a key frame at or before the target
constexpr int SeekByte = 2;     // the target is a byte position
constexpr int SeekAny = 4;      // any frame, not only key frames

// Raised only for a library that is not loaded and for reading or seeking a
// demuxer context the probe does not own.
class EAVProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TFileStreamInfo {
    std::int64_t Start = -1;    // container start, microseconds; -1: none
    std::int64_t Duration = -1; // container duration, microseconds; -1: none
    std::int32_t BitRate = -1;
    std::int64_t Timestamp = -1; // real-world time of the start, microseconds since 1970
    std::int32_t Year = -1;
    std::int32_t Track = -1;
    QString Title;
    QString Author;
    QString Copyright;
    QString Comment;
    QString Album;
    QString Genre;
};

struct TVideoStreamInfo {
    QString Language;
    QString CodecName;
    std::int64_t StartTicks = -1;    // stream time-base units, NoTimeValue when unset
    std::int64_t Start = -1;         // microseconds; -1 when unset
    std::int64_t DurationTicks = -1; // stream time-base units
    std::int64_t Duration = -1;      // microseconds; -1 when unset
    std::int32_t BitRate = -1;
    // The size the pictures are shown at: a stream stored 1920 x 1080 with
    // a quarter turn in its display matrix is 1080 x 1920 here, and one
    // stored 720 x 480 with pixels of 32:27 (DVD at 16:9) is 853 x 480, as
    // are the frames the reader hands out.
    std::int32_t Height = -1;
    std::int32_t Width = -1;
    float AspectRatio = -1.0f; // display aspect; 0 when the sample aspect is unknown
    std::int32_t Rotation = 0; // clockwise turn applied to show the pictures upright
    std::int32_t PixelFormat = -1;
    std::int32_t FrameRateNum = -1;
    std::int32_t FrameRateDen = -1;
};

class TCustomAVProbe {
public:
    TCustomAVProbe();
    virtual ~TCustomAVProbe();
    TCustomAVProbe(const TCustomAVProbe&) = delete;
    TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

    // Takes a demuxer context opened elsewhere; the probe never closes it
    // and refuses to seek or read on it.
    virtual void AttachContext(AVFormatContext* context);
    virtual void CloseFile();

    // avcodec, avformat, avutil, swscale and myutil loaded and bound.
    bool AVLibLoaded() const;
    // Loads the probe's library set from folder; false with LastError set.
    bool LoadAVLib(const QString& folder);

    // Opens fileName (empty formatName: detect the format). Throws
    // EAVProbeError when a needed library is not loaded; otherwise false
    // with LastError set, and the probe closed.
    bool LoadFile(const QString& fileName, const QString& formatName = QString());

    // Both fill the record; false (and the record at -1/empty) on failure.
    bool GetFileStreamInfo(TFileStreamInfo& info);
    bool GetVideoStreamInfo(TVideoStreamInfo& info) { return GetVideoStreamInfo(-1, info); }
    // A negative streamIndex means the first video stream.
    bool GetVideoStreamInfo(int streamIndex, TVideoStreamInfo& info);

    // The video's length in microseconds: the file's duration, else the
    // video stream's, else what the last time stamp of the video's packets
    // gave when the file was opened; -1 when none is known.
    std::int64_t VideoLength();
    // The number of frames of the first video stream: the count the
    // container keeps where it keeps one, else the length times the
    // average frame rate, rounded; -1 when neither is known.
    std::int64_t VideoFrameCount();

    // How long one blocking read may take before it is cut short (15 s).
    static void SetIoTimeLimit(std::chrono::milliseconds limit) { IoTimeLimit = limit; }

    const QString& LastError() const { return m_lastError; }
    bool OwnsContext() const { return m_ownsContext; }
    bool FileOpen() const { return m_context != nullptr; }
    AVFormatContext* Context() const { return m_context; }
    // Name of the demuxer actually reading the file ("" with none open).
    QString InputFormatName() const;

    // All -1 while no file is open; a first-index field is -1 when the file
    // has no stream of that kind.
    int StreamCount() const { return m_streamCount; }
    int ProgramCount() const { return m_programCount; }
    int AudioStreamCount() const { return m_audioStreamCount; }
    int VideoStreamCount() const { return m_videoStreamCount; }
    int SubtitleStreamCount() const { return m_subtitleStreamCount; }
    int FirstAudioStream() const { return m_firstAudioStream; }
    int FirstVideoStream() const { return m_firstVideoStream; }
    int FirstSubtitleStream() const { return m_firstSubtitleStream; }

    // The text handed to the demuxer for a file name: the name itself, or a
    // "unicode:utf8:" address when the locale's character set cannot carry it.
    static std::string DemuxerFileName(const QString& fileName);
    // True for a name the demuxer takes as an address of one of its
    // protocols ("http:", "pipe:"), not as a file.
    static bool IsProtocolAddress(const QString& fileName);

protected:
    // Sets LastError and writes the text plus a line end to the library log.
    void Fail(int logLevel, const QString& message);
    void CheckLibraries() const;
    void CountStreams();
    void CloseContext();
    // How the stream's pictures are turned to be shown upright.
    TDisplayOrientation StreamOrientation(int streamIndex) const;
    // The shape of the stream's pixels: the container's sample aspect
    // ratio where it gives one, else the codec's (as the ffmpeg command
    // chooses).
    TPixelAspect StreamPixelAspect(int streamIndex) const;
    // For a video stream without a start time or a length in its headers:
    // both taken from the time stamps of its packets.
    void ScanTimingsWhenMissing();
    std::int64_t m_scannedDuration = -1;
    // The video stream has no start time: its first frame decoded gives it.
    bool m_startFromFirstFrame = false;

    AVFormatContext* m_context = nullptr;
    bool m_ownsContext = false;
    QString m_lastError;
    QString m_formatName;
    int m_streamCount = -1;
    int m_programCount = -1;
    int m_audioStreamCount = -1;
    int m_videoStreamCount = -1;
    int m_subtitleStreamCount = -1;
    int m_firstAudioStream = -1;
    int m_firstVideoStream = -1;
    int m_firstSubtitleStream = -1;

    // Every blocking library call on the file (opening, reading packets)
    // must end within IoTimeLimit: a source that never ends or never yields
    // a frame (a pipe, a device) would otherwise hold the program forever.
    static inline std::chrono::milliseconds IoTimeLimit{15000};
    void ArmIoDeadline() { m_ioDeadline = std::chrono::steady_clock::now() + IoTimeLimit; }
    bool IoDeadlinePassed() const { return std::chrono::steady_clock::now() > m_ioDeadline; }
    static int InterruptCallback(void* probe);

private:
    // False, with LastError set, for a name that is no file to read: a
    // folder, a named pipe, a device other than a disc drive. Looking never
    // blocks.
    bool IsAFile(const QString& fileName, const std::string& address);
    // avformat_open_input on address, through the probe's own I/O for a
    // "unicode:" address; a library result code.
    int OpenInput(AVFormatContext*& context, const std::string& address, const AVInputFormat* format);

    std::chrono::steady_clock::time_point m_ioDeadline{};
    // Our own I/O for "unicode:" addresses (null otherwise).
    AVIOContext* m_customIO = nullptr;
    void* m_unicodeFile = nullptr;
};

class TAVProbe;

// What ReadFrame returns: the probe's working bitmap. The picture is turned
// into 24-bit pixels only when someone looks at it, so reading forward
// through frames nobody keeps costs no conversion.
class TFrameBitmapRef {
public:
    explicit TFrameBitmapRef(TAVProbe& probe) : m_probe(&probe) {}
    const Bitmap& get() const;
    operator const Bitmap&() const { return get(); }
    const Bitmap* operator->() const { return &get(); }
    const Bitmap& operator*() const { return get(); }

private:
    TAVProbe* m_probe;
};

class TAVProbe : public TCustomAVProbe {
public:
    TAVProbe();
    ~TAVProbe() override;

    void CloseFile() override;

    // on sets the bits in the seek flag word, off clears them.
    void SetReadFlag(int bits, bool on);
    int SeekFlags() const { return m_seekFlags; }

    // A negative streamIndex means the first video stream, else audio,
    // else subtitle. A negative time seeks to the start.
    bool Seek(int streamIndex, std::int64_t time);

    // Next frame of the stream (negative: first video stream). With a time
    // of 0 or more, seeks there first. Always returns the working bitmap.
    TFrameBitmapRef ReadFrame(int streamIndex) { return ReadFrame(streamIndex, -1); }
    TFrameBitmapRef ReadFrame(int streamIndex, std::int64_t time);

    // The working bitmap ReadFrame fills: the last frame, black after the
    // end of the stream, 0 × 0 after most failures.
    const Bitmap& WorkBitmap();
    // A copy of the last frame decoded successfully; survives failures and
    // the end of the stream until CloseFile. Owned by the probe: copy it
    // before changing it.
    const Bitmap& FrameBitmap();

    // Time of the key frame at or before `time` on the first video stream,
    // from the demuxer's index, without reading anything; -1 when the index
    // knows none (no file, no video stream, a format without an index). Lets
    // a caller that wants the first frame at or after a time far ahead judge
    // whether a seek would skip frames that reading forward must decode.
    // Some formats index decode times, which for reordered frames lie
    // slightly before the presentation times FrameTime reports.
    std::int64_t KeyFrameAtOrBefore(std::int64_t time) const;

    // Time of the frame FrameBitmap holds: the last one read (-1: none).
    std::int64_t FrameBitmapTime() const { return m_keptFrameTime; }
    bool FrameReady() const { return m_frameReady; }
    std::int64_t FrameTime() const { return m_frameTime; }
    bool StillImageOpen() const { return m_stillImageOpen; }
    bool SkipToTarget() const { return m_skipToTarget; }
    bool EndOfStream() const { return m_endOfStream; }
    std::int64_t LastRequestTime() const { return m_lastRequestTime; }
    int LastRequestStream() const { return m_lastRequestStream; }
    // Stream whose decoder is open; -1 when none.
    int OpenDecoderStream() const { return m_decoderStream; }

    // Frame threads of the decoder; 0 lets the libraries choose (one more
    // than the processors). A reader that decodes long stretches forward
    // keeps more frames on their way with more threads, so that they have
    // work while the caller handles a picture; a seek then throws more
    // frames away. A change takes effect at the next seek, where decoding
    // starts anew anyway.
    int DecoderThreads() const { return m_decoderThreads; }
    void SetDecoderThreads(int threads) { m_decoderThreads = std::max(0, threads); }

    // Frames the decoder handed out, and frames it left out because the
    // reader's user throws them away (FramesTakenAt), since the file
    // was opened. A user that counts its reads counts a frame left out as
    // one it read past.
    std::int64_t FramesDecoded() const { return m_framesDecoded; }
    std::int64_t FramesLeftOut() const { return m_framesLeftOut; }

    // Key frames only: the packets of other frames are read past without
    // being decoded, so a long video gives its key frames in a fraction of
    // the time decoding all of it takes. Takes effect with the next packet.
    void SetKeyFramesOnly(bool on) { m_keyFramesOnly = on; }
    bool KeyFramesOnly() const { return m_keyFramesOnly; }

    // The decoded frame FrameBitmap is made from, as the decoder gave it
    // (without pixels once the file is closed; null before the first read),
    // and how it is turned to stand upright: for a caller that brings it to
    // another size in one pass (TFrameScaler).
    const AVFrame* DecodedFrame() const { return m_pending; }
    const TDisplayOrientation& Orientation() const { return m_orientation; }
    // The shape of its pixels: the frame is shown PixelAspect().DisplayWidth
    // wide before it is turned.
    const TPixelAspect& PixelAspect() const { return m_pixelAspect; }

private:
    // The steps of ReadFrame. Each one that ends the read sets the working
    // bitmap as the read's answer.
    // The stream a read of streamIndex means; -1 when there is none to read.
    int ResolveStream(int streamIndex);
    // True when the read is answered without decoding: a still picture, the
    // same time asked again, or the end of the stream asked again.
    bool AnswerFromLastRead(int stream, std::int64_t time, bool previous);
    // Seeks to a requested time unless reading on reaches it; false when the
    // seek fails.
    bool SeekForRequest(int streamIndex, int stream, std::int64_t time, bool previous);
    // Opens the stream's decoder unless it is the one open.
    bool EnsureDecoder(int stream);
    // Writes a warning to the log for Dolby Vision video without a picture
    // other decoders can show (profile 5).
    static void NoteDolbyVisionWithoutBaseLayer(const AVStream* st);
    // Reads packets and receives frames until one is accepted, the stream
    // ends or the source stalls.
    void ReceiveFrame(int stream, std::int64_t time, std::int64_t target);
    enum class TFrameVerdict { Dropped, Taken, Failed };
    // Decides on the frame just decoded: dropped (reading goes on), taken as
    // the read's frame, or failed.
    TFrameVerdict AcceptFrame(int stream, std::int64_t time, std::int64_t target);
    // The decoded frame's time stamp, derived from the last one when it has none.
    std::int64_t DecodedTimestamp();
    bool TakeFrame(int stream, std::int64_t time, std::int64_t ts);
    // After a read cut short by the time limit: true when reading goes on.
    bool ReadOnAfterInterruption(int stream, bool& resumed);
    void EmptyWork();
    void BlackWork();
    // The working bitmap becomes the kept copy of the last frame.
    void WorkFromKeptFrame();
    void MarkEndOfStream(int stream, std::int64_t time);

    bool SeekStream(int streamIndex, bool retry, std::int64_t time);
    bool IsStillImageFormat() const;
    void CloseDecoder();
    // Whether the packet about to be sent may be decoded without the
    // pictures no other frame refers to; and the bookkeeping of that choice.
    bool MayLeaveOutPacket(const AVStream* st) const;
    void SendPacket(int stream);
    // Counts the frames left out that the frame just decoded has passed;
    // with a null frame (the end of the stream), all still awaited.
    void CountFramesLeftOut(const AVFrame* decoded);
    // Keeps the time of a frame sent to be decoded whole.
    void NoteWholeFrame(std::int64_t time);
    // Forgets what was sent to the decoder: after a seek or a flush.
    void ForgetPacketsSent();
    // Makes the scaler and pixel buffer ready for the decoded frame; false
    // when the scaler cannot be made. A frame still owed its pixels is
    // converted first, with the scaler and buffer made for it.
    bool PrepareConversion();
    // False, and target 0 x 0, when the frame cannot be converted.
    bool ConvertPendingInto(Bitmap& target);
    // The working bitmap at the shown size of a stored width x height.
    void SizeWorkBitmap(int width, int height);
    // Whether the frame's pixels are already the bitmap's, shape and all.
    bool IsBitmapLayout(const AVFrame* frame) const;
    // What the scaler converts a frame from: its own pixels and colours,
    // or for HDR video the tone mapper's 8-bit RGB.
    struct TScalerInput {
        int Format;
        TFrameColour Colour;
    };
    TScalerInput ScalerInputOf(const AVFrame* frame);

    AVCodecContext* m_decoder = nullptr;
    int m_decoderStream = -1;
    int m_decoderThreads = 0;     // wanted
    int m_openDecoderThreads = 0; // of the open decoder
    SwsContext* m_scaler = nullptr;
    // What m_scaler was made for (it converts nothing else): the stored
    // size and format, the width it widens or narrows the pictures to for
    // their pixel aspect, and the colour details it was given.
    int m_scalerWidth = 0;
    int m_scalerHeight = 0;
    int m_scalerFormat = -1;
    int m_scalerOutWidth = 0;
    TFrameColour m_scalerColour;
    std::uint8_t* m_pixelBuffer = nullptr;
    int m_pixelBufferSize = 0;
    TDisplayOrientation m_orientation;
    TPixelAspect m_pixelAspect;
    TToneMapper m_toneMapper;
    bool m_toneMapperWarned = false;
    Bitmap m_workBitmap;
    Bitmap m_frameCopy;
    bool m_stillImageOpen = false;
    bool m_frameReady = false;
    std::int64_t m_frameTime = -1;
    bool m_skipToTarget = false;
    std::int64_t m_lastRequestTime = -1;
    int m_lastRequestStream = -1;
    bool m_endOfStream = false;
    int m_seekFlags = SeekAny;

    // The decoded picture not yet turned into pixels, and which bitmaps
    // are still owed that conversion.
    AVFrame* m_pending = nullptr;
    AVFrame* m_decoded = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_workPending = false;
    bool m_copyPending = false;
    bool m_draining = false;
    std::int64_t m_lastTimestamp = NoTimeValue;
    std::int64_t m_keptFrameTime = -1;
    // After a read cut short by the time limit the reader seeks back and
    // drops the frames up to this time stamp, which were delivered already.
    std::int64_t m_resumeAfter = NoTimeValue;
    std::int64_t m_lastSeekTime = 0; // microseconds
    // A read was cut short and the reader has not yet gone back: the time
    // stamp of the last frame decoded before it (or none).
    bool m_resumePending = false;
    std::int64_t m_resumeFrom = NoTimeValue;
    // Seeks back to where reading stood; false when that seek fails or the
    // source cannot seek.
    bool ResumeAfterInterruption(int stream);
    bool ResumeSeek(int stream, std::int64_t time);
    bool m_resumeCheck = false;
    std::int64_t m_resumeSeekTime = 0;
    std::int64_t m_resumeStep = 0;

    // The times the reader's user takes frames at (FramesTakenAt); from
    // NoTimeValue every frame may be wanted.
    std::int64_t m_takenFrom = NoTimeValue;
    bool m_keyFramesOnly = false;
    std::int64_t m_takenStep = 0;
    // The latest time stamp sent to the decoder to be decoded whole since
    // the last seek or flush, and whether a frame came out since then.
    std::int64_t m_latestWholePts = NoTimeValue;
    bool m_frameSinceSeek = false;
    // Times (FrameTime's clock) of the frames sent to be decoded whole
    // since a frame came out after the last seek, from m_takenFrom on.
    std::vector<std::int64_t> m_wholeTimes;
    // Time stamps sent to be decoded without unreferenced pictures, whose
    // frames have not come out (yet).
    std::vector<std::int64_t> m_leftOutCandidates;
    // The file's time stamps do not say which frame a packet becomes.
    bool m_leavingOutDistrusted = false;
    std::int64_t m_framesDecoded = 0;
    std::int64_t m_framesLeftOut = 0;

    friend class TFrameBitmapRef;
    friend class FramesTakenAt;
};

// For its lifetime, tells the reader that its user takes only the first
// frame at or after each of the times `time`, `time` + `step`, `time` + 2
// `step`, ... (microseconds, FrameTime's clock; a step of 0: `time` and
// every frame after it) and throws every other frame away: the decoder may
// then leave out frames no other frame refers to. The frame delivered for
// each of those times, and the last frame of the video, stay the same.
class FramesTakenAt {
public:
    FramesTakenAt(TAVProbe& probe, std::int64_t time, std::int64_t step)
        : m_probe(probe), m_wasFrom(probe.m_takenFrom), m_wasStep(probe.m_takenStep)
    {
        m_probe.m_takenFrom = time;
        m_probe.m_takenStep = step;
    }
    ~FramesTakenAt()
    {
        m_probe.m_takenFrom = m_wasFrom;
        m_probe.m_takenStep = m_wasStep;
    }
    FramesTakenAt(const FramesTakenAt&) = delete;
    FramesTakenAt& operator=(const FramesTakenAt&) = delete;

private:
    TAVProbe& m_probe;
    std::int64_t m_wasFrom;
    std::int64_t m_wasStep;
};

inline const Bitmap& TFrameBitmapRef::get() const { return m_probe->WorkBitmap(); }

} // namespace framory
