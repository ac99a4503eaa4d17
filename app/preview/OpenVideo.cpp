#include "app/preview/OpenVideo.h"

#include "app/shell/ConfirmBox.h"
#include "app/preview/SizePresets.h"
#include "app/preview/TimelineGeometry.h"
#include "app/shell/Messages.h"
#include "app/shell/ScopedFlag.h"
#include "app/video/AVProbe.h"
#include "app/video/FrameCount.h"
#include "platform/system/NamedFile.h"

#include <QCheckBox>
#include <QFile>
#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <condition_variable>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace framory {

// What the main window takes from a video when it opens it.
struct VideoFacts {
    std::int64_t duration = 0;
    std::int64_t totalFrames = 0; // whole seconds times whole frames per second
    std::int64_t frameCount = 0;  // for the panel: counted, or the estimate
    bool counted = false;         // frameCount is the count, not the estimate
    QString fpsText;              // the stream's own rate
    double nominalRate = 0;
};

namespace {

const QString kNotRecognised = QStringLiteral("       Can not be recognize the video format!");

// A check of the opening that fails sends it down the failure path.
struct OpenFailure {};

void SetPathColour(QLineEdit* path, const QColor& colour)
{
    QPalette pal = path->palette();
    pal.setColor(QPalette::Text, colour);
    path->setPalette(pal);
}

// The stream's frame rate with two decimals where it is not whole: 29.97.
QString FrameRateText(std::int32_t num, std::int32_t den)
{
    if (num % den == 0)
        return QString::number(num / den);
    return QString::number(double(num) / double(den), 'f', 2);
}

// Why a file was refused, in words that fit it: a name that is not there or
// is no file at all is said as such; anything else is a video the program
// cannot read.
QString RefusalText(const QString& fileName)
{
    switch (CheckNamedFile(QFile::encodeName(fileName).toStdString())) {
    case NamedFileKind::Missing: return QStringLiteral("   This file does not exist:\r   %1").arg(fileName);
    case NamedFileKind::NotAFile:
        return QStringLiteral("   Only a file can be opened as a video, not a folder,\r   a pipe or a device:\r   %1")
            .arg(fileName);
    case NamedFileKind::Readable:
    case NamedFileKind::Unreadable: break;
    }
    return kNotRecognised;
}

// The frame rate the panel shows once the frames are counted: the stream's
// own rate while the count agrees with it (one frame either way, for a length
// measured to the last frame's start or end), else the average the count
// gives: 22.69 for a video of 30 and then 15 frames a second.
QString CountedRateText(std::int64_t frames, std::int64_t duration, double nominal, const QString& nominalText)
{
    const double seconds = double(duration) / 1e6;
    if (nominal > 0 && std::abs(double(frames) - seconds * nominal) <= 1.5)
        return nominalText;
    return QString::number(std::round(double(frames) / seconds * 100.0) / 100.0);
}

// What the counting thread hands over: its count, and whether the opening
// stopped waiting for it (then the thread posts it to the window itself).
struct FrameCountHandOver {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool late = false;
    std::optional<std::int64_t> count;
};

// A video is shown by its frames: one whose first frame cannot be decoded
// (encrypted, no decoder for it, broken decoder set-up) is no video to show.
// The frame read stays in the probe and is the first one shown.
bool FirstFrameDecodes(TAVProbe& probe)
{
    probe.ReadFrame(-1);
    return probe.FrameReady();
}

// False for a file the window cannot show as a video.
bool ReadVideoFacts(TAVProbe& probe, VideoFacts& v)
{
    TFileStreamInfo fileInfo;
    TVideoStreamInfo videoInfo;
    if (!probe.GetFileStreamInfo(fileInfo) || !probe.GetVideoStreamInfo(-1, videoInfo))
        return false;
    // A header without a duration (an MPEG elementary stream from a capture
    // card): the libraries' estimate or the last time stamp.
    v.duration = fileInfo.Duration > 0 ? fileInfo.Duration : probe.VideoLength();
    if (v.duration <= 0 || videoInfo.Height <= 0 || videoInfo.Width <= 0 || videoInfo.FrameRateDen == 0)
        return false;
    std::int32_t frameRate = std::int32_t(videoInfo.FrameRateNum / videoInfo.FrameRateDen);
    if (frameRate == 0)
        frameRate = 1;
    // whole seconds first, then frames; a video shorter than a second has
    // the frames its length holds, and at least one
    v.totalFrames = (v.duration / 1000000) * frameRate;
    if (v.totalFrames == 0)
        v.totalFrames = std::max<std::int64_t>(1, std::llrint(double(v.duration) / 1000000.0 * frameRate));
    v.frameCount = probe.VideoFrameCount();
    if (v.frameCount <= 0)
        v.frameCount = v.totalFrames;
    v.fpsText = FrameRateText(videoInfo.FrameRateNum, videoInfo.FrameRateDen);
    v.nominalRate = double(videoInfo.FrameRateNum) / double(videoInfo.FrameRateDen);
    return true;
}

} // namespace

void VideoOpener::BeginOpening()
{
    window_.setCursor(Qt::WaitCursor);
    c_.display->setCursor(Qt::WaitCursor);
    c_.OPEN_BUTTON->setEnabled(false);
    QCoreApplication::processEvents();
}

void VideoOpener::EndOpening()
{
    QCoreApplication::processEvents();
    ReadyForNextOpening();
}

void VideoOpener::ReadyForNextOpening()
{
    c_.OPEN_BUTTON->setEnabled(true);
    window_.setCursor(Qt::ArrowCursor);
    c_.display->setCursor(Qt::PointingHandCursor);
}

void VideoOpener::OpenClicked()
{
    if (!state_.probe || state_.Closing())
        return;
    // The opening lets messages run while it loads and reads: a close clicked
    // meanwhile keeps the probe alive until the opening has ended, and the
    // opening stops at its next step.
    VideoState::ProbeUse use(state_);
    BeginOpening();
    if (state_.Closing())
        return;

    c_.OpenDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    CentreOver(c_.OpenDialog1, &window_);
    const int answer = c_.OpenDialog1->exec();
    // a name completion still open when the dialog was accepted with Enter
    // would otherwise stay on screen over the player
    for (QCompleter* completer : c_.OpenDialog1->findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (answer != QDialog::Accepted || c_.OpenDialog1->selectedFiles().isEmpty()) {
        EndOpening();
        return;
    }
    const QString fileName = c_.OpenDialog1->selectedFiles().constFirst();
    if (state_.Closing())
        return;
    LoadVideo(fileName);
}

void VideoOpener::OpenFile(const QString& fileName)
{
    // a file named on the command line or dropped on the window opens as one
    // chosen in the Open dialog does
    if (!c_.OPEN_BUTTON->isEnabled() || !state_.probe || state_.Closing())
        return;
    VideoState::ProbeUse use(state_);
    BeginOpening();
    if (state_.Closing())
        return;
    LoadVideo(QFileInfo(fileName).absoluteFilePath());
}

void VideoOpener::LoadVideo(const QString& fileName)
{
    const QString previousPath = c_.path->text();
    try {
        c_.path->setText(fileName);
        SetPathColour(c_.path, Qt::black);
        QCoreApplication::processEvents();
        if (state_.Closing() || !LoadLibrariesForOpening())
            return;
        QCoreApplication::processEvents();
        if (state_.Closing())
            return;
        VideoFacts facts;
        if (!TakeVideoFile(fileName, previousPath, facts))
            return;
        TakeVideoFacts(facts);
        CountFrames(fileName, facts);
        state_.CurrentPosition = 0;
        player_.ShowFrameRead();
        ShowVideoFacts(facts);
        ShowWholeRange();
    } catch (...) {
        // OpenFailure, or an error raised by the probe (a library not loaded,
        // a frame that cannot be read)
        ForgetFailedVideo();
    }
    EndOpening();
}

bool VideoOpener::LoadLibrariesForOpening()
{
    if (state_.probe->AVLibLoaded() || state_.probe->LoadAVLib(programFolder_ + QStringLiteral("LibAV")))
        return true;
    ShowMessage(&window_, QStringLiteral("Launch error, please reinstall."));
    ReadyForNextOpening();
    return false;
}

bool VideoOpener::TakeVideoFile(const QString& fileName, const QString& previousPath, VideoFacts& facts)
{
    // The file is opened and judged on a probe of its own: a refused file
    // leaves the video that was open, and everything shown of it, as it was.
    auto candidate = std::make_unique<TAVProbe>();
    if (!candidate->LoadFile(fileName, QString()) || !ReadVideoFacts(*candidate, facts) ||
        !FirstFrameDecodes(*candidate)) {
        candidate.reset();
        framory::Ask(&window_, framory::BoxButtons::Ok, RefusalText(fileName));
        c_.path->setText(previousPath);
        ReadyForNextOpening();
        return false;
    }
    // the opening's own use is the only one: nothing reads the old probe
    if (state_.ProbeUsers() == 1) {
        state_.probe.swap(candidate);
        candidate.reset(); // the previous video
    } else {
        // A loop still holds the probe: it goes on with the new file.
        candidate.reset();
        if (!state_.probe->LoadFile(fileName, QString()) || !ReadVideoFacts(*state_.probe, facts) ||
            !FirstFrameDecodes(*state_.probe))
            throw OpenFailure{};
    }
    return true;
}

void VideoOpener::TakeVideoFacts(const VideoFacts& facts)
{
    c_.ComboBox2->setCurrentIndex(kOriginalSizePreset);
    state_.StartTime = 0;

    // A record the probe cannot fill (no duration, no video stream) ends
    // the opening here rather than leaving a picture size of -1 x -1.
    TFileStreamInfo fileInfo;
    if (!state_.probe->GetFileStreamInfo(fileInfo))
        throw OpenFailure{};
    state_.EndTime = facts.duration;

    TVideoStreamInfo videoInfo;
    if (!state_.probe->GetVideoStreamInfo(-1, videoInfo))
        throw OpenFailure{};
    state_.VideoWidth = videoInfo.Width;
    state_.VideoHeight = videoInfo.Height;
    if (state_.VideoHeight == 0)
        throw OpenFailure{};
    outputSize_.TakeVideoSize();

    state_.VideoDuration = state_.EndTime;

    if (videoInfo.FrameRateDen == 0)
        throw OpenFailure{};
    state_.FrameRate = std::int32_t(videoInfo.FrameRateNum / videoInfo.FrameRateDen);
    if (state_.FrameRate == 0)
        state_.FrameRate = 1;

    state_.TotalFrames = facts.totalFrames;
    state_.FrameInterval = state_.VideoDuration / state_.TotalFrames;
}

void VideoOpener::ShowVideoFacts(const VideoFacts& facts)
{
    const ScopedFlag updating(state_.FieldsUpdating);
    c_.duration_info->setText(RangeView::TimeText(state_.VideoDuration, QStringLiteral("hh:mm:ss:zzz")));
    c_.frame_info->setText((facts.counted ? QString() : QStringLiteral("\u2248")) + QString::number(facts.frameCount));
    c_.size_info->setText(QStringLiteral("%1 x %2").arg(state_.VideoWidth).arg(state_.VideoHeight));
    c_.aspect_info->setText(RangeView::FormatRatio(double(state_.VideoWidth) / double(state_.VideoHeight)) +
                            QStringLiteral(" : 1"));
    c_.fps_info->setText(
        (facts.counted ? CountedRateText(facts.frameCount, state_.VideoDuration, facts.nominalRate, facts.fpsText)
                       : facts.fpsText) +
        QStringLiteral(" FPS"));
    for (QLabel* l : {c_.duration_info, c_.frame_info, c_.size_info, c_.aspect_info, c_.fps_info})
        l->adjustSize();
    range_.ShowWorkArea();
    range_.UpdateImageCount();
    c_.SH_EDIT->setText(QStringLiteral("00"));
    c_.SM_EDIT->setText(QStringLiteral("00"));
    c_.SS_EDIT->setText(QStringLiteral("00"));
    range_.ShowTimeInFields(state_.VideoDuration, c_.EH_EDIT, c_.EM_EDIT, c_.ES_EDIT);
}

void VideoOpener::ShowWholeRange()
{
    c_.work_image->show();
    state_.TimelineFrame = 0;
    c_.PaintBox1->repaint();

    for (TKivButton* b :
         {c_.PLAY_BUTTON, c_.PAUSE_BUTTON, c_.STOP_BUTTON, c_.PREV_BUTTON, c_.NEXT_BUTTON, c_.CAP_BUTTON})
        b->setEnabled(true);
    c_.Panel1->move(timeline::kStripLeft, c_.Panel1->y());
    c_.Panel2->move(timeline::kEndMarkerRight, c_.Panel2->y());
    range_.PlaceWorkBar();
}

void VideoOpener::CountFrames(const QString& fileName, VideoFacts& facts)
{
    StopFrameCount();
    nominalFrameRate_ = facts.nominalRate;
    nominalRateText_ = facts.fpsText;
    const std::uint64_t opening = ++countedOpening_;
    auto handOver = std::make_shared<FrameCountHandOver>();
    frameCounter_ = std::jthread([this, fileName, opening, handOver](std::stop_token stop) {
        const std::optional<std::int64_t> count = CountVideoFrames(fileName, stop);
        bool late = false;
        {
            std::lock_guard<std::mutex> hold(handOver->lock);
            handOver->count = count;
            handOver->done = true;
            late = handOver->late;
        }
        handOver->finished.notify_all();
        // the opener is alive while this thread is: it joins it before it goes
        if (late && count && !stop.stop_requested())
            QMetaObject::invokeMethod(
                &window_,
                [this, opening, frames = *count] {
                    if (opening == countedOpening_)
                        ShowFrameCount(frames);
                },
                Qt::QueuedConnection);
    });
    std::unique_lock<std::mutex> hold(handOver->lock);
    if (handOver->finished.wait_for(hold, FrameCountWait, [&] { return handOver->done; })) {
        if (handOver->count) {
            facts.frameCount = *handOver->count;
            facts.counted = true;
        }
    } else {
        handOver->late = true;
    }
}

void VideoOpener::ShowFrameCount(std::int64_t frames)
{
    c_.frame_info->setText(QString::number(frames));
    c_.fps_info->setText(CountedRateText(frames, state_.VideoDuration, nominalFrameRate_, nominalRateText_) +
                         QStringLiteral(" FPS"));
    c_.frame_info->adjustSize();
    c_.fps_info->adjustSize();
}

void VideoOpener::StopFrameCount()
{
    ++countedOpening_;              // a count already posted is not shown
    frameCounter_ = std::jthread(); // asks the running count to stop and waits for it
}

void VideoOpener::ForgetFailedVideo()
{
    StopFrameCount();
    framory::Ask(&window_, framory::BoxButtons::Ok, kNotRecognised);
    c_.path->clear();
    for (TKivButton* b :
         {c_.PLAY_BUTTON, c_.PAUSE_BUTTON, c_.STOP_BUTTON, c_.PREV_BUTTON, c_.NEXT_BUTTON, c_.CAP_BUTTON})
        b->setEnabled(false);
    for (QLabel* l : {c_.duration_info, c_.frame_info, c_.size_info, c_.aspect_info, c_.fps_info, c_.work_info})
        l->clear();
}

// ------------------------------------------------------------ dropping files
QString VideoOpener::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return QString();
    return urls.constFirst().toLocalFile();
}

bool VideoOpener::TakesDrop(const QMimeData* data) const
{
    // while a dialog or the conversion is up, or a video is being opened,
    // the window takes nothing
    return !DroppedFile(data).isEmpty() && c_.OPEN_BUTTON->isEnabled() && !QApplication::activeModalWidget();
}

} // namespace framory
