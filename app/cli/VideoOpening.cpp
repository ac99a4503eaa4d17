#include "app/cli/VideoOpening.h"

#include "app/cli/TimeArgument.h"
#include "app/video/FrameSeek.h"
#include "platform/system/NamedFile.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace framory::cli {

namespace {

// Why a named file is no video to read, before the libraries see it: a
// missing file is "not found", not a format message.
bool NamedFileReadable(const QString& path, QString& why)
{
    int error = 0;
    switch (CheckNamedFile(QFile::encodeName(path).toStdString(), &error)) {
    case NamedFileKind::Readable: return true;
    case NamedFileKind::Missing: why = QStringLiteral("not found"); break;
    case NamedFileKind::NotAFile: why = QStringLiteral("not a file (a folder, a pipe or a device)"); break;
    case NamedFileKind::Unreadable:
        why = QStringLiteral("cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
    return false;
}

// The facts the main window takes from a video it opens, with the same
// rules: the length from the file, else from the stream's time stamps; the
// frame step from whole seconds times whole frames per second.
bool ReadFacts(TAVProbe& probe, OpenedVideo& v, QString& why)
{
    TFileStreamInfo fileInfo;
    TVideoStreamInfo videoInfo;
    if (!probe.GetFileStreamInfo(fileInfo) || !probe.GetVideoStreamInfo(-1, videoInfo)) {
        why = QStringLiteral("has no video stream");
        return false;
    }
    v.durationUs = fileInfo.Duration > 0 ? fileInfo.Duration : probe.VideoLength();
    if (v.durationUs <= 0 || videoInfo.Width <= 0 || videoInfo.Height <= 0 || videoInfo.FrameRateDen == 0) {
        why = QStringLiteral("its video has no length, size or frame rate to go by");
        return false;
    }
    v.width = videoInfo.Width;
    v.height = videoInfo.Height;
    std::int64_t frameRate = videoInfo.FrameRateNum / videoInfo.FrameRateDen;
    if (frameRate == 0)
        frameRate = 1;
    std::int64_t totalFrames = (v.durationUs / 1000000) * frameRate;
    if (totalFrames == 0)
        totalFrames = std::max<std::int64_t>(1, std::llrint(double(v.durationUs) / 1000000.0 * double(frameRate)));
    v.frameIntervalUs = v.durationUs / totalFrames;
    return true;
}

} // namespace

bool LoadVideoLibraries(const QString& folder, QString& why)
{
    TAVProbe loader;
    if (loader.AVLibLoaded() || loader.LoadAVLib(folder))
        return true;
    why = QStringLiteral("the video libraries cannot be loaded from %1: %2").arg(folder, loader.LastError());
    return false;
}

std::optional<OpenedVideo> OpenVideo(const QString& path, QString& why, int decoderThreads)
{
    if (!NamedFileReadable(path, why))
        return std::nullopt;
    OpenedVideo v;
    v.probe = std::make_unique<TAVProbe>();
    v.probe->SetDecoderThreads(decoderThreads);
    try {
        if (!v.probe->LoadFile(path, QString())) {
            why = QStringLiteral("not a video FFmpeg can read (%1)").arg(v.probe->LastError().trimmed());
            return std::nullopt;
        }
        if (!ReadFacts(*v.probe, v, why))
            return std::nullopt;
        // as the main window: the first frame must decode, and counts on
        // the frame clock
        v.probe->ReadFrame(-1);
        if (!v.probe->FrameReady()) {
            why = QStringLiteral("its first frame cannot be decoded");
            return std::nullopt;
        }
        v.positionUs = v.frameIntervalUs;
    } catch (const EAVProbeError& e) {
        why = QString::fromUtf8(e.what());
        return std::nullopt;
    }
    return v;
}

bool CompleteSettings(const OpenedVideo& video,
                      const std::optional<std::int64_t>& startUs,
                      const std::optional<std::int64_t>& endUs,
                      const std::optional<int>& width,
                      const std::optional<int>& height,
                      ConversionSettings& s,
                      QString& why)
{
    s.startUs = startUs.value_or(0);
    // an end past the video's end is its end, as the timeline's marker stops there
    s.endUs = std::min(endUs.value_or(video.durationUs), video.durationUs);
    if (s.startUs >= s.endUs) {
        why = QStringLiteral("the range starts at %1, at or after the end of the video (%2)")
                  .arg(TimeArgumentText(s.startUs), TimeArgumentText(s.endUs));
        return false;
    }
    s.videoWidth = video.width;
    s.videoHeight = video.height;
    // one side alone keeps the video's proportion, as "Constrain Proportion" does
    const double ratio = double(video.width) / double(video.height);
    s.width = width.value_or(height ? int(std::nearbyint(*height * ratio)) : video.width);
    s.height = height.value_or(width ? int(std::nearbyint(*width / ratio)) : video.height);
    // the limits of the main window's size fields
    s.width = std::clamp(s.width, 1, 10000);
    s.height = std::clamp(s.height, 1, 10000);
    s.frameIntervalUs = video.frameIntervalUs;
    return true;
}

void PlaceAtStart(OpenedVideo& video, std::int64_t startUs)
{
    TAVProbe& probe = *video.probe;
    const std::int64_t step = video.frameIntervalUs;
    std::int64_t& position = video.positionUs;
    position = startUs;
    FrameSeekHooks hooks;
    hooks.afterRead = [&](bool) { position += step; };
    const FrameSeekResult reached = SeekToFrameAt(probe, startUs, hooks);
    // The main window shows the frame reached when it directly follows the
    // video's first frame, and otherwise the one after it; the run starts
    // from the frame shown.
    if (reached.outcome == FrameSeekResult::Reached && reached.hasPrevious && reached.previousFrameTime <= 0) {
        position += step;
        return;
    }
    probe.ReadFrame(-1);
    if (probe.FrameReady())
        position += step;
    position += step;
}

} // namespace framory::cli
