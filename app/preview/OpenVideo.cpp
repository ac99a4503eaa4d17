// Opening a video: the Open button's handler and the information panel.
#include "app/shell/ConfirmBox.h"
#include "app/preview/SizePresets.h"
#include "app/preview/TimelineGeometry.h"
#include "app/preview/MainWindow.h"
#include "app/shell/Messages.h"
#include "app/shell/ScopedFlag.h"
#include "app/video/AVProbe.h"
#include "app/video/FrameCount.h"
#include "platform/system/NamedFile.h"

#include <QCheckBox>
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

// What the main window takes from a video when it opens it.
struct framory::VideoFacts {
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

using framory::VideoFacts;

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
    switch (framory::CheckNamedFile(QFile::encodeName(fileName).toStdString())) {
    case framory::NamedFileKind::Missing: return QStringLiteral("   This file does not exist:\r   %1").arg(fileName);
    case framory::NamedFileKind::NotAFile:
        return QStringLiteral("   Only a file can be opened as a video, not a folder,\r   a pipe or a device:\r   %1")
            .arg(fileName);
    case framory::NamedFileKind::Readable:
    case framory::NamedFileKind::Unreadable: break;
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
bool FirstFrameDecodes(framory::TAVProbe& probe)
{
    probe.ReadFrame(-1);
    return probe.FrameReady();
}

// False for a file the window cannot show as a video.
bool ReadVideoFacts(framory::TAVProbe& probe, VideoFacts& v)
{
    framory::TFileStreamInfo fileInfo;
    framory::TVideoStreamInfo videoInfo;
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

void TForm1::BeginOpening()
{
    setCursor(Qt::WaitCursor);
    display->setCursor(Qt::WaitCursor);
    OPEN_BUTTON->setEnabled(false);
    QCoreApplication::processEvents();
}

void TForm1::EndOpening()
{
    QCoreApplication::processEvents();
    ReadyForNextOpening();
}

void TForm1::ReadyForNextOpening()
{
    OPEN_BUTTON->setEnabled(true);
    setCursor(Qt::ArrowCursor);
    display->setCursor(Qt::PointingHandCursor);
}

void TForm1::OPEN_BUTTONClick()
{
    if (!probe || Closing())
        return;
    // The opening lets messages run while it loads and reads: a close clicked
    // meanwhile keeps the probe alive until the opening has ended, and the
    // opening stops at its next step.
    ProbeUse use(*this);
    BeginOpening();
    if (Closing())
        return;

    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog, true);
    framory::CentreOver(OpenDialog1, this);
    const int answer = OpenDialog1->exec();
    // a name completion still open when the dialog was accepted with Enter
    // would otherwise stay on screen over the player
    for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->hide();
    if (answer != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) {
        EndOpening();
        return;
    }
    const QString fileName = OpenDialog1->selectedFiles().constFirst();
    if (Closing())
        return;
    LoadVideo(fileName);
}

void TForm1::OpenVideoFile(const QString& fileName)
{
    // a file named on the command line or dropped on the window opens as one
    // chosen in the Open dialog does
    if (!OPEN_BUTTON->isEnabled() || !probe || Closing())
        return;
    ProbeUse use(*this);
    BeginOpening();
    if (Closing())
        return;
    LoadVideo(QFileInfo(fileName).absoluteFilePath());
}

void TForm1::LoadVideo(const QString& fileName)
{
    const QString previousPath = path->text();
    try {
        path->setText(fileName);
        SetPathColour(path, Qt::black);
        QCoreApplication::processEvents();
        if (Closing() || !LoadLibrariesForOpening())
            return;
        QCoreApplication::processEvents();
        if (Closing())
            return;
        VideoFacts facts;
        if (!TakeVideoFile(fileName, previousPath, facts))
            return;
        TakeVideoFacts(facts);
        CountFrames(fileName, facts);
        CurrentPosition = 0;
        ShowFrameRead();
        ShowVideoFacts(facts);
        ShowWholeRange();
    } catch (...) {
        // OpenFailure, or an error raised by the probe (a library not loaded,
        // a frame that cannot be read)
        ForgetFailedVideo();
    }
    EndOpening();
}

bool TForm1::LoadLibrariesForOpening()
{
    if (probe->AVLibLoaded() || probe->LoadAVLib(ProgramFolder + QStringLiteral("LibAV")))
        return true;
    framory::ShowMessage(this, QStringLiteral("Launch error, please reinstall."));
    ReadyForNextOpening();
    return false;
}

bool TForm1::TakeVideoFile(const QString& fileName, const QString& previousPath, VideoFacts& facts)
{
    // The file is opened and judged on a probe of its own: a refused file
    // leaves the video that was open, and everything shown of it, as it was.
    auto candidate = std::make_unique<framory::TAVProbe>();
    if (!candidate->LoadFile(fileName, QString()) || !ReadVideoFacts(*candidate, facts) ||
        !FirstFrameDecodes(*candidate)) {
        candidate.reset();
        framory::Ask(this, framory::BoxButtons::Ok, RefusalText(fileName));
        path->setText(previousPath);
        ReadyForNextOpening();
        return false;
    }
    // the opening's own use is the only one: nothing reads the old probe
    if (probeUsers_ == 1) {
        probe.swap(candidate);
        candidate.reset(); // the previous video
    } else {
        // A loop still holds the probe: it goes on with the new file.
        candidate.reset();
        if (!probe->LoadFile(fileName, QString()) || !ReadVideoFacts(*probe, facts) || !FirstFrameDecodes(*probe))
            throw OpenFailure{};
    }
    return true;
}

void TForm1::TakeVideoFacts(const VideoFacts& facts)
{
    ComboBox2->setCurrentIndex(framory::kOriginalSizePreset);
    StartTime = 0;

    // A record the probe cannot fill (no duration, no video stream) ends
    // the opening here rather than leaving a picture size of -1 x -1.
    framory::TFileStreamInfo fileInfo;
    if (!probe->GetFileStreamInfo(fileInfo))
        throw OpenFailure{};
    EndTime = facts.duration;

    framory::TVideoStreamInfo videoInfo;
    if (!probe->GetVideoStreamInfo(-1, videoInfo))
        throw OpenFailure{};
    VideoWidth = videoInfo.Width;
    VideoHeight = videoInfo.Height;
    if (VideoHeight == 0)
        throw OpenFailure{};
    SizeRatio = double(VideoWidth) / double(VideoHeight);

    pic_width->setValue(VideoWidth);
    pic_height->setValue(VideoHeight);
    CheckBox5Click();

    VideoDuration = EndTime;

    if (videoInfo.FrameRateDen == 0)
        throw OpenFailure{};
    FrameRate = std::int32_t(videoInfo.FrameRateNum / videoInfo.FrameRateDen);
    if (FrameRate == 0)
        FrameRate = 1;

    TotalFrames = facts.totalFrames;
    FrameInterval = VideoDuration / TotalFrames;
}

void TForm1::ShowVideoFacts(const VideoFacts& facts)
{
    const framory::ScopedFlag updating(FieldsUpdating);
    duration_info->setText(TimeText(VideoDuration, QStringLiteral("hh:mm:ss:zzz")));
    frame_info->setText((facts.counted ? QString() : QStringLiteral("\u2248")) + QString::number(facts.frameCount));
    size_info->setText(QStringLiteral("%1 x %2").arg(VideoWidth).arg(VideoHeight));
    aspect_info->setText(FormatRatio(double(VideoWidth) / double(VideoHeight)) + QStringLiteral(" : 1"));
    fps_info->setText((facts.counted
                           ? CountedRateText(facts.frameCount, VideoDuration, facts.nominalRate, facts.fpsText)
                           : facts.fpsText) +
                      QStringLiteral(" FPS"));
    for (QLabel* l : {duration_info, frame_info, size_info, aspect_info, fps_info})
        l->adjustSize();
    ShowWorkArea();
    UpdateImageCount();
    SH_EDIT->setText(QStringLiteral("00"));
    SM_EDIT->setText(QStringLiteral("00"));
    SS_EDIT->setText(QStringLiteral("00"));
    ShowTimeInFields(VideoDuration, EH_EDIT, EM_EDIT, ES_EDIT);
}

void TForm1::ShowWholeRange()
{
    work_image->show();
    TimelineFrame = 0;
    PaintBox1->repaint();

    for (TKivButton* b : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON})
        b->setEnabled(true);
    Panel1->move(framory::timeline::kStripLeft, Panel1->y());
    Panel2->move(framory::timeline::kEndMarkerRight, Panel2->y());
    PlaceWorkBar();
}

void TForm1::CountFrames(const QString& fileName, VideoFacts& facts)
{
    StopFrameCount();
    nominalFrameRate_ = facts.nominalRate;
    nominalRateText_ = facts.fpsText;
    const std::uint64_t opening = ++countedOpening_;
    auto handOver = std::make_shared<FrameCountHandOver>();
    frameCounter_ = std::jthread([this, fileName, opening, handOver](std::stop_token stop) {
        const std::optional<std::int64_t> count = framory::CountVideoFrames(fileName, stop);
        bool late = false;
        {
            std::lock_guard<std::mutex> hold(handOver->lock);
            handOver->count = count;
            handOver->done = true;
            late = handOver->late;
        }
        handOver->finished.notify_all();
        // the window is alive while this thread is: it joins it before it goes
        if (late && count && !stop.stop_requested())
            QMetaObject::invokeMethod(
                this,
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

void TForm1::ShowFrameCount(std::int64_t frames)
{
    frame_info->setText(QString::number(frames));
    fps_info->setText(CountedRateText(frames, VideoDuration, nominalFrameRate_, nominalRateText_) +
                      QStringLiteral(" FPS"));
    frame_info->adjustSize();
    fps_info->adjustSize();
}

void TForm1::StopFrameCount()
{
    ++countedOpening_;              // a count already posted is not shown
    frameCounter_ = std::jthread(); // asks the running count to stop and waits for it
}

void TForm1::ForgetFailedVideo()
{
    StopFrameCount();
    framory::Ask(this, framory::BoxButtons::Ok, kNotRecognised);
    path->clear();
    for (TKivButton* b : {PLAY_BUTTON, PAUSE_BUTTON, STOP_BUTTON, PREV_BUTTON, NEXT_BUTTON, CAP_BUTTON})
        b->setEnabled(false);
    for (QLabel* l : {duration_info, frame_info, size_info, aspect_info, fps_info, work_info})
        l->clear();
}

// ------------------------------------------------------------ dropping files
QString TForm1::DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return QString();
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return QString();
    return urls.constFirst().toLocalFile();
}

bool TForm1::TakesDrop(const QMimeData* data) const
{
    // while a dialog or the conversion is up, or a video is being opened,
    // the window takes nothing
    return !DroppedFile(data).isEmpty() && OPEN_BUTTON->isEnabled() && !QApplication::activeModalWidget();
}

void TForm1::dragEnterEvent(QDragEnterEvent* e)
{
    if (TakesDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* e)
{
    if (TakesDrop(e->mimeData()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TForm1::dropEvent(QDropEvent* e)
{
    if (!TakesDrop(e->mimeData())) {
        e->ignore();
        return;
    }
    const QString file = DroppedFile(e->mimeData());
    e->acceptProposedAction();
    // the drag source waits for the drop to finish: open once it has
    QTimer::singleShot(0, this, [this, file] { OpenVideoFile(file); });
}
