// The conversion run: takes pictures from the selected range at the chosen
// rate, brings each to the output size, gives it the effect and writes it as
// one numbered file, or collects it into one animated GIF.
#include "app/shell/ConfirmBox.h"
#include "app/convert/ConversionWindow.h"
#include "app/assets/EffectTable.h"
#include "app/preview/OutputEffect.h"
#include "app/preview/MainWindow.h"
#include "app/shell/RoundEven.h"
#include "app/video/AVProbe.h"
#include "app/video/FrameScaler.h"
#include "app/video/FrameYcc.h"
#include "app/video/FrameSeek.h"
#include "app/video/PictureCount.h"

#include "platform/picture/GifAnimation.h"
#include "platform/picture/Palette.h"
#include "platform/picture/PictureWriteQueue.h"
#include "platform/picture/Resampler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>

namespace {

// A writer's reason names the picture or its folder when the folder was the
// trouble ("cannot write in /out/: Permission denied"); an encoder's
// ("PNG encoder: No space left on device") names neither, and gets the
// picture's name in front.
QString ReasonNamingTheFile(const QString& file, const QString& reason)
{
    const QString folder = QFileInfo(file).path();
    if (reason.contains(file) || reason.contains(folder))
        return reason;
    return file + QStringLiteral(": ") + reason;
}

const QString kOverwrite = QStringLiteral("\ralready exist,overwrite currently file?");

using framory::RoundEven;

// Lets pending window messages run once, so the Run and close buttons reach
// their handlers between frames.
void LetMessagesRun() { QCoreApplication::processEvents(); }

// The user's Stop, or the main window going away: either ends the run after
// the picture in hand.
bool StopWanted(const TForm1& f)
{
    if (f.Closing())
        CancelRequested = true;
    return CancelRequested;
}

std::int64_t FrameClock(TForm1& f)
{
    const std::int64_t t = f.probe->FrameTime();
    return t > 0 ? t : f.CurrentPosition;
}

// Frames the decoder left out, as the run throws them away, count as read:
// the position counted stays the one reading every frame gives.
void CountFramesLeftOut(TForm1& f, std::int64_t& counted)
{
    const std::int64_t leftOut = f.probe->FramesLeftOut();
    f.CurrentPosition += (leftOut - counted) * f.FrameInterval;
    counted = leftOut;
}

// Positions the video at the first frame at or after `target`. The run
// takes its pictures `step` apart from there: the frames between them are
// thrown away, and the decoder may leave out those no other frame needs.
void SeekForPicture(TForm1& f, std::int64_t target, std::int64_t step)
{
    f.CurrentPosition = target;
    std::int64_t leftOut = f.probe->FramesLeftOut();
    framory::FrameSeekHooks hooks;
    hooks.afterRead = [&f, &leftOut](bool) {
        f.CurrentPosition += f.FrameInterval;
        CountFramesLeftOut(f, leftOut);
    };
    hooks.goOn = [&f] {
        LetMessagesRun();
        return !StopWanted(f);
    };
    framory::FramesTakenAt taken(*f.probe, target, step);
    framory::SeekToFrameAt(*f.probe, target, hooks);
}

// Moves the frame on to the first one at or after `target` by decoding
// forward, unless the stream's index shows a key frame past the next few
// frames: decoding from that key frame gives the same pictures with less
// work.
void AdvanceToPicture(TForm1& f, std::int64_t target, std::int64_t step)
{
    framory::TAVProbe& probe = *f.probe;
    // Pictures closer together than the frames: the frame in hand may
    // already be the first one at or after the next picture's time.
    if (probe.FrameReady() && probe.FrameTime() >= target)
        return;
    const std::int64_t key = probe.KeyFrameAtOrBefore(target);
    if (key >= 0 && key > FrameClock(f) + 2 * std::int64_t(f.FrameInterval)) {
        SeekForPicture(f, target, step);
        return;
    }
    framory::FramesTakenAt taken(probe, target, step);
    std::int64_t leftOut = probe.FramesLeftOut();
    probe.ReadFrame(-1);
    CountFramesLeftOut(f, leftOut);
    if (!probe.FrameReady())
        return;
    f.CurrentPosition += f.FrameInterval;
    std::int64_t t = FrameClock(f);
    while (t < target && !StopWanted(f) && probe.FrameReady()) {
        LetMessagesRun();
        probe.ReadFrame(-1);
        f.CurrentPosition += f.FrameInterval;
        CountFramesLeftOut(f, leftOut);
        t = FrameClock(f);
    }
}

// A run that reads forward decodes with three frame threads more than the
// processors: while the run takes a picture, the decoder's threads still
// have frames to work on (at 10 pictures a second from 1080p H.264, a
// tenth less time). A run that seeks for every picture keeps the libraries'
// choice: more threads would only decode more frames past each picture. The
// reader's own choice comes back at its next seek after the run.
class ForwardReadingThreads {
public:
    ForwardReadingThreads(framory::TAVProbe& probe, bool forward) : m_probe(probe), m_before(probe.DecoderThreads())
    {
        if (forward)
            m_probe.SetDecoderThreads(std::min(16, int(std::max(1u, std::thread::hardware_concurrency())) + 3));
    }
    ~ForwardReadingThreads() { m_probe.SetDecoderThreads(m_before); }
    ForwardReadingThreads(const ForwardReadingThreads&) = delete;
    ForwardReadingThreads& operator=(const ForwardReadingThreads&) = delete;

private:
    framory::TAVProbe& m_probe;
    int m_before;
};

QString FormatKey(bool animated, int index)
{
    if (animated)
        return QStringLiteral("gif");
    return QLatin1String(framory::SerialFormatAt(index).key);
}

int DigitsOf(std::int32_t n) { return int(QString::number(n).size()); }

} // namespace

// What one run carries from step to step: the settings read once before its
// first picture, the objects that take the pictures, and its counts.
struct TRUN_FORM::RunState {
    explicit RunState(TForm1& main) : f(main) {}
    TForm1& f;

    // the destination: the chosen folder, or the video's own
    bool toFolder = false;
    QString chosenFolder;
    // the output: folder + base + counter + "." + key, or one animated GIF
    bool animatedGif = false;
    QString key;
    QString folder;
    QString base;
    int digits = 0;
    // the pictures: the time between two, how the next frame is reached and
    // the output size
    std::int64_t step = 0;
    bool slowRate = false;
    int outWidth = 0;
    int outHeight = 0;
    framory::ResampleFilter filter = framory::ResampleFilter::None;
    // an animation's pictures are scaled straight from the decoded frame
    framory::TFrameScaler frameScaler;
    framory::ScalerFilter scalerFilter;
    // a JPEG without an effect is made from the decoded frame's planes
    framory::TFrameYcc frameYcc;

    // the animation's frames, or the workers that write numbered pictures
    std::unique_ptr<framory::GifAnimation> animation;
    std::unique_ptr<framory::PictureWriteQueue> writes;

    int pictureCounter = 0;
    int skipped = 0;
    int completed = 0;
    bool gifCancelled = false; // the user cancelled at the GIF's overwrite question
};

void TRUN_FORM::RunConversion()
{
    struct Executing {
        bool& flag;
        explicit Executing(bool& f) : flag(f) { flag = true; }
        ~Executing() { flag = false; }
    } executing(runExecuting_);

    TForm1& f = *Form1;
    // The main window keeps the video open until the run lets go of it.
    TForm1::ProbeUse probeInUse(f);
    lastRun_ = RunFigures{};
    Converting = true;
    // Answers given to an earlier run (or to its closing question) are not
    // this run's.
    sure_ok = sure_yes_all = sure_cancel = false;

    RunState run(f);
    if (!DestinationReady(run)) {
        Converting = false;
        return;
    }
    ReadRunSettings(run);
    if (run.animatedGif && !StartAnimation(run)) {
        Converting = false;
        return;
    }
    lastRun_.started = true;
    StartWriters(run);
    TakePictures(run);
    lastRun_.skipped = run.skipped;

    if (CancelRequested) {
        lastRun_.stopped = true;
        // a stopped run still owes the news of pictures it could not write
        ReportFailures();
        lastRun_.completed = true;
        Converting = false;
        return;
    }
    setEnabled(false);
    FinishAnimation(run);
    if (run.gifCancelled) {
        LetMessagesRun();
        Converting = false;
        setEnabled(true);
        lastRun_.completed = true;
        return;
    }
    ReportRun(run);
    LetMessagesRun();
    setEnabled(true);
    Converting = false;
    lastRun_.completed = true;
}

// A chosen folder must be named; a missing one is made, one new level only
// (missing parents are not made).
bool TRUN_FORM::DestinationReady(RunState& run)
{
    run.toFolder = RadioButton2->isChecked();
    run.chosenFolder = Edit1->text();
    if (run.toFolder && run.chosenFolder.isEmpty()) {
        framory::AskSure(this, 1, QStringLiteral("          Please select output folder!"));
        return false;
    }
    if (run.toFolder && !QFileInfo(run.chosenFolder).isDir() && !QDir().mkdir(run.chosenFolder)) {
        framory::AskSure(this, 1, QStringLiteral("          Error! current path is disabled!"));
        return false;
    }
    return true;
}

// The format, the number of pictures and their times, the output size and
// the file names, read once from the two windows; the gauge starts empty.
void TRUN_FORM::ReadRunSettings(RunState& run)
{
    TForm1& f = run.f;
    const int formatIndex = ComboBox1->currentIndex();
    run.key = FormatKey(AnimatedMode(), formatIndex);
    run.animatedGif = run.key == QLatin1String("gif") && formatIndex == 0;

    f.RangeSeconds = framory::RangeSecondsOf(f.StartTime, f.EndTime);
    const double ips = f.IPS->value();
    f.ImageCount = framory::PictureCountOf(f.RangeSeconds, ips);
    f.PictureTime = f.StartTime;

    CancelRequested = false;
    // A gauge of 0..0 would turn into a busy indicator; one step is the least.
    Gauge1->setRange(0, std::max(1, f.ImageCount));
    Gauge1->setValue(0);
    LetMessagesRun();

    run.outWidth = int(std::nearbyint(f.pic_width->value()));
    run.outHeight = int(std::nearbyint(f.pic_height->value()));
    const QFileInfo video(f.path->text());
    run.folder = run.toFolder ? run.chosenFolder : video.absolutePath();
    if (!run.folder.isEmpty() && !run.folder.endsWith(QLatin1Char('/')))
        run.folder += QLatin1Char('/');
    run.base = video.fileName();
    if (const qsizetype dot = run.base.lastIndexOf(QLatin1Char('.')); dot >= 0)
        run.base.truncate(dot);
    run.digits = DigitsOf(f.ImageCount);
    run.step = ips > 0 ? RoundEven(1.0 / ips * 1000000.0) : 0;
    run.slowRate = ips <= 0.3;
    run.filter = framory::FilterOfIndex(f.ComboBox1->currentIndex());
    run.scalerFilter = framory::scalerFilterOf(run.filter);
}

// The animation of the chosen quality; false when the user declines the
// long wait a large animation of the best quality takes.
bool TRUN_FORM::StartAnimation(RunState& run)
{
    const TForm1& f = run.f;
    const framory::GifQuality quality = RadioButton3->isChecked()   ? framory::GifQuality::Best
                                        : RadioButton4->isChecked() ? framory::GifQuality::General
                                                                    : framory::GifQuality::Good;
    if (quality == framory::GifQuality::Best &&
        double(f.pic_width->value()) * double(f.pic_height->value()) * double(f.ImageCount) > 4000000.0) {
        framory::AskSure(this, 0,
                         QStringLiteral("The large size and best quality need more time\r to "
                                        "conversion.Are you sure to continue?"));
        LetMessagesRun();
        if (sure_cancel)
            return false;
    }
    if (quality == framory::GifQuality::General)
        framory::setDefaultReductionDepth(8);
    run.animation = std::make_unique<framory::GifAnimation>(quality);
    return true;
}

// Numbered pictures are encoded and written on workers, one per core, while
// the next frames decode; files take their names in counter order and
// outcomes are counted as they arrive, in that order.
void TRUN_FORM::StartWriters(RunState& run)
{
    if (run.animatedGif)
        return;
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    run.writes = std::make_unique<framory::PictureWriteQueue>(workers + 1, workers);
}

// One round per picture time: name, overwrite question, picture, store,
// outcomes, then on to the next time. Every picture taken is written, a
// stopped run's included, before this returns.
void TRUN_FORM::TakePictures(RunState& run)
{
    TForm1& f = run.f;
    const ForwardReadingThreads threads(*f.probe, !run.slowRate);
    // The preview's seek leaves the frame after the one at the start time on
    // screen; picture 0 is taken, like every other, from the first frame at
    // or after its time.
    if (f.ImageCount > 0) {
        try {
            SeekForPicture(f, f.StartTime, run.step);
        } catch (...) {
            // the first round reports a frame that cannot be had
        }
    }

    for (int r = 0; r < f.ImageCount; ++r) {
        if (StopWanted(f))
            break;
        ++run.pictureCounter;
        Gauge1->setValue(run.pictureCounter);
        LetMessagesRun();

        const QString name = OutputName(run, r);
        lastRun_.outputFile = name;
        const Overwrite answer = AskOverwrite(run, name);
        if (answer == Overwrite::Stop)
            break;
        if (answer == Overwrite::Skip) {
            ++run.completed; // the same frame serves the next counter
            continue;
        }

        QString failure = TakePicture(run);
        LetMessagesRun();
        if (failure.isEmpty())
            failure = StorePicture(run, name);
        CountOutcomes(run, failure.isEmpty() ? failure : ReasonNamingTheFile(name, failure));

        if (!AdvanceToNextPicture(run) || StopWanted(f))
            break;
        ++run.completed;
    }

    if (run.writes)
        CountWritten(run.writes->waitAll());
}

QString TRUN_FORM::OutputName(const RunState& run, int index) const
{
    QString name = run.folder + run.base;
    if (!run.animatedGif)
        name += QStringLiteral("%1").arg(index, run.digits, 10, QLatin1Char('0'));
    return name + QLatin1Char('.') + run.key;
}

// An existing file is asked about unless "Yes all" was answered: Cancel ends
// the run, No skips the picture (and ends an animation, whose one file it is).
TRUN_FORM::Overwrite TRUN_FORM::AskOverwrite(RunState& run, const QString& name)
{
    if (sure_yes_all || !QFileInfo::exists(name))
        return Overwrite::Write;
    framory::AskSureAboutFile(this, 2, QFileInfo(name).fileName(), kOverwrite);
    LetMessagesRun();
    if (sure_cancel) {
        ++run.skipped;
        run.gifCancelled = run.animatedGif;
        return Overwrite::Stop;
    }
    if (!sure_ok) {
        ++run.skipped;
        return run.animatedGif ? Overwrite::Stop : Overwrite::Skip;
    }
    if (run.animatedGif)
        sure_yes_all = true; // the one file is asked about once
    return Overwrite::Write;
}

// Takes the frame, brings it to the output size (only when it differs) and
// gives it the effect, into the main window's save_image. Returns why the
// picture failed, or nothing: a failed picture is counted and reported, and
// the run goes on at the next picture time.
QString TRUN_FORM::TakePicture(RunState& run)
{
    TForm1& f = run.f;
    framory::PictureComponent& picture = f.save_image;
    // A picture whose time lies past what could be read shows the last
    // readable frame again: counted, and said at the end.
    if (!f.probe->FrameReady() && !f.probe->FrameBitmap().isEmpty())
        ++lastRun_.repeated, lastRun_.repeatedFrom = f.probe->FrameBitmapTime();
    try {
        const bool resized = f.VideoWidth != f.pic_width->value() || f.VideoHeight != f.pic_height->value();
        // A JPEG without an effect goes from the decoder's planes to the
        // encoder's as JPEG stores them, with no RGB picture between.
        if (!run.animatedGif && run.key == QLatin1String("jpg") &&
            framory::EffectOfName(f.Label11->text()) == framory::Effect::None) {
            framory::YccPicture planes = run.writes ? run.writes->takeSparePlanes() : framory::YccPicture{};
            if (resized ? run.frameYcc.ScaledInto(*f.probe, run.outWidth, run.outHeight, run.scalerFilter.flags,
                                                  run.scalerFilter.param, planes)
                        : run.frameYcc.FullSizeInto(*f.probe, planes)) {
                picture.setPlanes(std::move(planes));
                return QString();
            }
        }
        // Other pictures at another size, and an animation's, come straight
        // from the decoder's pixels at the output size, in one scaling pass.
        framory::Bitmap scaled;
        if ((run.animatedGif || resized) &&
            run.frameScaler.ScaleInto(*f.probe, run.outWidth, run.outHeight, run.scalerFilter.flags,
                                      run.scalerFilter.param, scaled)) {
            picture.setBitmap(std::move(scaled));
        } else if (const framory::Bitmap& frame = f.probe->FrameBitmap(); frame.isEmpty()) {
            throw std::runtime_error("no frame could be decoded");
        } else if (resized) {
            picture.setBitmap(framory::resample(frame, run.outWidth, run.outHeight, run.filter));
        } else {
            if (run.writes)
                picture.setBitmap(run.writes->takeSpareBitmap()); // storage the copy can reuse
            picture.setBitmap(frame);
        }
        framory::ApplyOutputEffect(picture, f.Label11->text());
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

// Adds the picture to the animation, or gives it the format's options and
// hands it to the workers to be written under `name`.
QString TRUN_FORM::StorePicture(RunState& run, const QString& name)
{
    framory::PictureComponent& picture = run.f.save_image;
    if (run.animatedGif) {
        bool ok = false;
        int delay = ani_delay->text().toInt(&ok);
        if (!ok)
            delay = 50;
        try {
            run.animation->addFrame(picture.bitmap(), delay);
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
        return QString();
    }
    framory::SerialFormatOfKey(run.key).applyOptions(*this, picture);
    // The window keeps answering (Stop included) while the worker makes room.
    while (!run.writes->waitForRoom(std::chrono::milliseconds(20)))
        LetMessagesRun();
    // The picture goes to the workers whole; what stays is the save
    // parameters, which carry on to the next picture.
    const framory::SaveParams kept = picture.params();
    run.writes->submit(std::move(picture), QFile::encodeName(name).toStdString());
    picture = framory::PictureComponent{};
    picture.params() = kept;
    return QString();
}

// Counts the written files that came back and this round's failure, in the
// order the pictures were taken.
void TRUN_FORM::CountOutcomes(RunState& run, const QString& failure)
{
    if (run.writes)
        CountWritten(run.writes->takeFinished());
    if (failure.isEmpty())
        return;
    if (run.writes)
        CountWritten(run.writes->waitAll()); // earlier pictures' outcomes come first
    ++lastRun_.failed;
    lastRun_.lastError = failure;
}

void TRUN_FORM::CountWritten(const std::vector<framory::PictureWriteQueue::Written>& done)
{
    for (const framory::PictureWriteQueue::Written& w : done) {
        if (w.result) {
            ++lastRun_.written;
        } else {
            ++lastRun_.failed;
            lastRun_.lastError =
                ReasonNamingTheFile(QFile::decodeName(w.path.c_str()), QString::fromLocal8Bit(w.result.error.c_str()));
        }
    }
}

// Moves on to the next picture time; false when the range has ended or the
// video cannot be read further.
bool TRUN_FORM::AdvanceToNextPicture(RunState& run)
{
    TForm1& f = run.f;
    try {
        f.PictureTime += run.step;
        const std::int64_t t = FrameClock(f);
        if (f.EndTime < t || f.PictureTime > f.EndTime)
            return false;
        // After the last picture the next time still decides, as for every
        // other, whether the run went to its end; no frame is read for it.
        if (run.pictureCounter >= f.ImageCount)
            return true;
        if (run.slowRate)
            SeekForPicture(f, f.PictureTime, run.step);
        else
            AdvanceToPicture(f, f.PictureTime, run.step);
    } catch (...) {
        return false;
    }
    return true;
}

// Saves the animation when every one of its pictures was taken, with the
// gauge showing the saving; a failed save loses the whole animation, so
// every picture in it counts as failed.
void TRUN_FORM::FinishAnimation(RunState& run)
{
    if (run.animatedGif && run.skipped == 0 && lastRun_.failed < run.pictureCounter &&
        run.animation->frameCount() > 0) {
        const int frames = run.animation->frameCount();
        Gauge1->setRange(0, std::max(1, frames - 1));
        Gauge1->setValue(0);
        LetMessagesRun();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        run.animation->setProgress([this](int index, int) {
            Gauge1->setValue(index);
            LetMessagesRun();
        });
        const framory::SaveResult saved = run.animation->save(QFile::encodeName(lastRun_.outputFile).toStdString());
        QGuiApplication::restoreOverrideCursor();
        if (saved) {
            lastRun_.written = frames;
        } else {
            lastRun_.failed += frames;
            lastRun_.lastError = ReasonNamingTheFile(lastRun_.outputFile, QString::fromLocal8Bit(saved.error.c_str()));
        }
    }
    run.animation.reset();
}

// Pictures that could not be written are never passed over in silence.
void TRUN_FORM::ReportFailures()
{
    if (lastRun_.failed == 0)
        return;
    LetMessagesRun();
    framory::AskSure(this, 1,
                     QStringLiteral("   %1 of the pictures could not be written!\r   %2")
                         .arg(lastRun_.failed)
                         .arg(lastRun_.lastError));
}

// The end of a run that was not stopped: failures, repeated frames, and
// either the news that nothing new was written or the offer to open the
// destination folder.
void TRUN_FORM::ReportRun(const RunState& run)
{
    ReportFailures();
    if (lastRun_.repeated > 0) {
        LetMessagesRun();
        framory::AskSure(this, 1,
                         QStringLiteral("   %1 of the pictures repeat the last readable frame:\r   the video "
                                        "could not be read past %2.")
                             .arg(lastRun_.repeated)
                             .arg(TForm1::TimeText(std::max<std::int64_t>(0, lastRun_.repeatedFrom),
                                                   QStringLiteral("hh:mm:ss:zzz"))));
    }
    if (lastRun_.written == 0 && lastRun_.failed == 0 && run.skipped > 0) {
        // every existing file was kept: there is nothing new to open
        LetMessagesRun();
        framory::AskSure(this, 1, QStringLiteral("   Nothing was written: the existing files were kept."));
    } else if (lastRun_.written > 0 && run.skipped != run.completed) {
        LetMessagesRun();
        framory::AskSure(this, 0,
                         QStringLiteral("                 Generation process finish!\r         Do you want to "
                                        "open destination folder?"));
        if (sure_ok)
            TForm1::OpenWithShell(
                QUrl::fromLocalFile(QFileInfo(lastRun_.outputFile).absolutePath() + QLatin1Char('/')));
    }
}
