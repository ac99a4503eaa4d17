// The conversion run, one named function per step; Convert reads as their
// list.
#include "app/engine/ConversionEngine.h"

#include "app/engine/FormatOptions.h"
#include "app/engine/OutputEffect.h"
#include "app/shell/RoundEven.h"
#include "app/video/FrameScaler.h"
#include "app/video/FrameSeek.h"
#include "app/video/FrameSharpness.h"
#include "app/video/FrameYcc.h"
#include "app/video/PictureCount.h"

#include "platform/picture/PictureComponent.h"
#include "platform/picture/PictureWriteQueue.h"
#include "platform/picture/Resampler.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace framory {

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

int DigitsOf(std::int32_t n) { return int(QString::number(n).size()); }

// The run's decoder threads (RunDecoderThreads) for as long as it runs; the
// reader's own choice comes back at its next seek after the run.
class ForwardReadingThreads {
public:
    ForwardReadingThreads(TAVProbe& probe, int threads) : m_probe(probe), m_before(probe.DecoderThreads())
    {
        if (threads > 0)
            m_probe.SetDecoderThreads(threads);
    }
    ~ForwardReadingThreads() { m_probe.SetDecoderThreads(m_before); }
    ForwardReadingThreads(const ForwardReadingThreads&) = delete;
    ForwardReadingThreads& operator=(const ForwardReadingThreads&) = delete;

private:
    TAVProbe& m_probe;
    int m_before;
};

enum class Overwrite { Write, Skip, Stop };

// One run: its settings, the objects that take the pictures, the frame clock
// and its figures.
class Run {
public:
    Run(TAVProbe& probe, const ConversionSettings& settings, ConversionHost& host);
    void Go();
    // What the run leaves for the next one, into its figures.
    void HandBack();
    ConversionResult result;

private:
    bool StartAnimation();
    void StartWriters();
    void TakePictures();
    Overwrite AskOverwrite(const QString& name);
    QString TakePicture();
    QString StorePicture(const QString& name);
    void CountOutcomes(const QString& failure);
    void CountWritten(const std::vector<PictureWriteQueue::Written>& done);
    bool AdvanceToNextPicture();
    void FinishAnimation();

    // pictures where something happens: scenes, key frames, no repeats
    struct KeptPicture {
        PictureComponent picture;
        QString failure;
        TFrameSignature signature;
        bool signed_ = false;
        // the sharpest of a scene: how sharp it is (-1: not known), and the
        // time from which no later frame replaces it
        double sharpness = -1;
        std::int64_t searchEndUs = 0;
    };
    bool LeavesOutRepeat(const TFrameSignature& signature);
    bool LeavesOutRepeatOfFrame();
    void TakePicturesAtEvents();
    KeptPicture KeepPicture();
    KeptPicture KeepSignedPicture(const TFrameSignature& signature);
    void StartSharpestSearch(KeptPicture& scene, std::int64_t timeUs);
    void KeepIfSharper(KeptPicture& scene, std::int64_t timeUs, const TFrameSignature& signature);
    bool OfferPicture(KeptPicture& kept);
    int EventNameDigitsTotal() const;

    // the frame clock
    std::int64_t FrameClock() const;
    void CountFramesLeftOut(std::int64_t& counted);
    void SeekForPicture(std::int64_t target);
    void AdvanceToPicture(std::int64_t target);
    bool StopWanted();

    TAVProbe& probe_;
    const ConversionSettings& s_;
    ConversionHost& host_;

    std::int64_t position_ = 0;
    std::int64_t pictureTime_ = 0;
    std::int64_t step_ = 0; // between two pictures
    bool slowRate_ = false; // a seek for every picture
    bool yesToAll_ = false;
    // an animation's pictures are scaled straight from the decoded frame
    TFrameScaler frameScaler_;
    // a JPEG without an effect is made from the decoded frame's planes
    TFrameYcc frameYcc_;
    ScalerFilter scalerFilter_;
    PictureComponent picture_;
    std::unique_ptr<GifAnimation> animation_;
    std::unique_ptr<PictureWriteQueue> writes_;
    // the number the next file takes (repeats left out take none)
    int nameIndex_ = 0;
    TSignatureMaker signatures_;
    TRepeatCheck repeats_;
    TSharpnessMeter sharpness_;
};

Run::Run(TAVProbe& probe, const ConversionSettings& settings, ConversionHost& host)
    : probe_(probe), s_(settings), host_(host), repeats_(settings.sensitivity)
{
    // Scenes and key frames are counted as they are found.
    if (s_.picturesAt == PicturesAt::Interval)
        result.total = PictureCountOf(RangeSecondsOf(s_.startUs, s_.endUs), s_.picturesPerSecond);
    position_ = s_.positionUs;
    pictureTime_ = s_.startUs;
    step_ = s_.picturesPerSecond > 0 ? RoundEven(1.0 / s_.picturesPerSecond * 1000000.0) : 0;
    slowRate_ = SeeksForEveryPicture(s_);
    scalerFilter_ = scalerFilterOf(s_.filter);
    picture_.params() = s_.saveParams;
}

void Run::Go()
{
    host_.Progress(0, result.total);
    host_.LetEventsRun();
    if (s_.animatedGif && !StartAnimation()) {
        result.declined = true;
        return;
    }
    result.loopReached = true;
    StartWriters();
    TakePictures();
    if (StopWanted()) {
        result.stopped = true;
        return;
    }
    host_.PicturesTaken();
    FinishAnimation();
}

void Run::HandBack()
{
    result.saveParams = picture_.params();
    result.positionUs = position_;
    result.pictureTimeUs = pictureTime_;
}

// The animation of the chosen quality; false when the host declines the
// long wait a large animation of the best quality takes.
bool Run::StartAnimation()
{
    if (s_.gifQuality == GifQuality::Best &&
        double(s_.width) * double(s_.height) * double(result.total) > LongAnimationPixels &&
        !host_.ConfirmLongAnimation())
        return false;
    animation_ = std::make_unique<GifAnimation>(s_.gifQuality);
    return true;
}

// Numbered pictures are encoded and written on workers, one per core, while
// the next frames decode; files take their names in counter order and
// outcomes are counted as they arrive, in that order.
void Run::StartWriters()
{
    if (s_.animatedGif)
        return;
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    writes_ = std::make_unique<PictureWriteQueue>(workers + 1, workers);
}

// One round per picture time: name, overwrite question, picture, store,
// outcomes, then on to the next time. Every picture taken is written, a
// stopped run's included, before this returns.
void Run::TakePictures()
{
    if (s_.picturesAt != PicturesAt::Interval) {
        TakePicturesAtEvents();
        return;
    }
    const ForwardReadingThreads threads(probe_, RunDecoderThreads(s_));
    // The preview's seek leaves the frame after the one at the start time on
    // screen; picture 0 is taken, like every other, from the first frame at
    // or after its time.
    if (result.total > 0) {
        try {
            SeekForPicture(s_.startUs);
        } catch (...) {
            // the first round reports a frame that cannot be had
        }
    }

    for (int r = 0; r < result.total; ++r) {
        if (StopWanted())
            break;
        ++result.started;
        host_.Progress(result.started, result.total);
        host_.LetEventsRun();

        if (LeavesOutRepeatOfFrame()) {
            if (!AdvanceToNextPicture() || StopWanted())
                break;
            ++result.rounds;
            continue;
        }
        const QString name = OutputFileName(s_, nameIndex_++, result.total);
        result.lastFile = name;
        const Overwrite answer = AskOverwrite(name);
        if (answer == Overwrite::Stop)
            break;
        if (answer == Overwrite::Skip) {
            ++result.rounds; // the same frame serves the next counter
            continue;
        }

        QString failure = TakePicture();
        host_.LetEventsRun();
        if (failure.isEmpty())
            failure = StorePicture(name);
        CountOutcomes(failure.isEmpty() ? failure : ReasonNamingTheFile(name, failure));

        if (!AdvanceToNextPicture() || StopWanted())
            break;
        ++result.rounds;
    }

    if (writes_)
        CountWritten(writes_->waitAll());
}

// An existing file is kept or overwritten by the policy, or asked about
// unless "Yes to all" was answered: Cancel ends the run, No skips the picture
// (and ends an animation, whose one file it is).
Overwrite Run::AskOverwrite(const QString& name)
{
    if (yesToAll_ || s_.overwrite == OverwritePolicy::Always || !QFileInfo::exists(name))
        return Overwrite::Write;
    const Answer answer = s_.overwrite == OverwritePolicy::Never ? Answer::No : host_.AskOverwrite(name);
    host_.LetEventsRun();
    switch (answer) {
    case Answer::Cancel:
        ++result.skipped;
        result.cancelled = true;
        return Overwrite::Stop;
    case Answer::No: ++result.skipped; return s_.animatedGif ? Overwrite::Stop : Overwrite::Skip;
    case Answer::YesToAll: yesToAll_ = true; return Overwrite::Write;
    case Answer::Yes:
        yesToAll_ = s_.animatedGif; // the one file is asked about once
        return Overwrite::Write;
    }
    return Overwrite::Write;
}

// Takes the frame, brings it to the output size (only when it differs) and
// gives it the effect. Returns why the picture failed, or nothing: a failed
// picture is counted and reported, and the run goes on at the next picture
// time.
QString Run::TakePicture()
{
    // A picture whose time lies past what could be read shows the last
    // readable frame again: counted, and said at the end.
    if (!probe_.FrameReady() && !probe_.FrameBitmap().isEmpty())
        ++result.repeated, result.repeatedFromUs = probe_.FrameBitmapTime();
    try {
        const bool resized = s_.videoWidth != s_.width || s_.videoHeight != s_.height;
        // A JPEG without an effect goes from the decoder's planes to the
        // encoder's as JPEG stores them, with no RGB picture between.
        if (!s_.animatedGif && s_.formatKey == QLatin1String("jpg") && s_.effect == Effect::None) {
            YccPicture planes = writes_ ? writes_->takeSparePlanes() : YccPicture{};
            if (resized ? frameYcc_.ScaledInto(probe_, s_.width, s_.height, scalerFilter_.flags, scalerFilter_.param,
                                               planes)
                        : frameYcc_.FullSizeInto(probe_, planes)) {
                picture_.setPlanes(std::move(planes));
                return QString();
            }
        }
        // Other pictures at another size, and an animation's, come straight
        // from the decoder's pixels at the output size, in one scaling pass.
        Bitmap scaled;
        if ((s_.animatedGif || resized) &&
            frameScaler_.ScaleInto(probe_, s_.width, s_.height, scalerFilter_.flags, scalerFilter_.param, scaled)) {
            picture_.setBitmap(std::move(scaled));
        } else if (const Bitmap& frame = probe_.FrameBitmap(); frame.isEmpty()) {
            throw std::runtime_error("no frame could be decoded");
        } else if (resized) {
            picture_.setBitmap(resample(frame, s_.width, s_.height, s_.filter));
        } else {
            if (writes_)
                picture_.setBitmap(writes_->takeSpareBitmap()); // storage the copy can reuse
            picture_.setBitmap(frame);
        }
        ApplyOutputEffect(picture_, s_.effect);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
    return QString();
}

// Adds the picture to the animation, or gives it the format's options and
// hands it to the workers to be written under `name`.
QString Run::StorePicture(const QString& name)
{
    if (s_.animatedGif) {
        try {
            animation_->addFrame(picture_.bitmap(), s_.gifDelayMs);
        } catch (const std::exception& e) {
            return QString::fromLocal8Bit(e.what());
        }
        return QString();
    }
    ApplyFormatOptions(s_.formatKey, s_.options, picture_);
    // The host keeps answering (Stop included) while the worker makes room.
    while (!writes_->waitForRoom(std::chrono::milliseconds(20)))
        host_.LetEventsRun();
    // The picture goes to the workers whole; what stays is the save
    // parameters, which carry on to the next picture.
    const SaveParams kept = picture_.params();
    writes_->submit(std::move(picture_), QFile::encodeName(name).toStdString());
    picture_ = PictureComponent{};
    picture_.params() = kept;
    return QString();
}

// Counts the written files that came back and this round's failure, in the
// order the pictures were taken.
void Run::CountOutcomes(const QString& failure)
{
    if (writes_)
        CountWritten(writes_->takeFinished());
    if (failure.isEmpty())
        return;
    if (writes_)
        CountWritten(writes_->waitAll()); // earlier pictures' outcomes come first
    ++result.failed;
    result.lastError = failure;
}

void Run::CountWritten(const std::vector<PictureWriteQueue::Written>& done)
{
    for (const PictureWriteQueue::Written& w : done) {
        const QString path = QFile::decodeName(w.path.c_str());
        if (w.result) {
            ++result.written;
            result.files << path;
        } else {
            ++result.failed;
            result.lastError = ReasonNamingTheFile(path, QString::fromLocal8Bit(w.result.error.c_str()));
        }
    }
}

// Moves on to the next picture time; false when the range has ended or the
// video cannot be read further.
bool Run::AdvanceToNextPicture()
{
    try {
        pictureTime_ += step_;
        const std::int64_t t = FrameClock();
        if (s_.endUs < t || pictureTime_ > s_.endUs)
            return false;
        // After the last picture the next time still decides, as for every
        // other, whether the run went to its end; no frame is read for it.
        if (result.started >= result.total)
            return true;
        if (slowRate_)
            SeekForPicture(pictureTime_);
        else
            AdvanceToPicture(pictureTime_);
    } catch (...) {
        return false;
    }
    return true;
}

// Saves the animation when every one of its pictures was taken, showing the
// host the saving; a failed save loses the whole animation, so every picture
// in it counts as failed.
void Run::FinishAnimation()
{
    if (!animation_)
        return;
    if (result.skipped == 0 && result.failed < result.started && animation_->frameCount() > 0) {
        const int frames = animation_->frameCount();
        host_.SavingAnimation(0, frames);
        animation_->setProgress([this](int index, int count) { host_.SavingAnimation(index, count); });
        const SaveResult saved = animation_->save(QFile::encodeName(result.lastFile).toStdString());
        if (saved) {
            result.written = frames;
            result.files << result.lastFile;
        } else {
            result.failed += frames;
            result.lastError = ReasonNamingTheFile(result.lastFile, QString::fromLocal8Bit(saved.error.c_str()));
        }
    }
    animation_.reset();
}

// With skipRepeats: true, counted, when the picture shows nothing new
// against the last one kept; otherwise it becomes the one kept.
bool Run::LeavesOutRepeat(const TFrameSignature& signature)
{
    if (!s_.skipRepeats)
        return false;
    if (repeats_.Repeats(signature)) {
        ++result.repeatsLeftOut;
        return true;
    }
    repeats_.Kept(signature);
    return false;
}

// The same for the frame in hand; a frame that cannot be judged is kept.
bool Run::LeavesOutRepeatOfFrame()
{
    TFrameSignature signature;
    return s_.skipRepeats && probe_.FrameReady() && signatures_.Make(probe_.DecodedFrame(), signature) &&
           LeavesOutRepeat(signature);
}

// Reads the range frame by frame (key frames only for KeyFrames) and offers
// the picture of every key frame, or of every frame that starts a scene. A
// scene's first frame is known only a few frames later (a flash is no new
// scene), so its picture is taken when it is met and kept until then. For
// the sharpest frame of a scene, the frames after it replace the picture
// kept while they are sharper, up to a second into the scene or to the next
// scene's first frame; the confirmed scene (`chosen`) is offered when that
// time is over, the next scene is confirmed, or the range ends.
void Run::TakePicturesAtEvents()
{
    const bool keyFrames = s_.picturesAt == PicturesAt::KeyFrames;
    const bool sharpest = s_.scenePicture == ScenePicture::Sharpest;
    // For scenes the decoder the opening left stays open, where another
    // count would open it anew with new frame pools (a sixth of the
    // start-up's processor time at 1080p).
    const ForwardReadingThreads threads(probe_, RunDecoderThreads(s_));
    probe_.SetKeyFramesOnly(keyFrames);
    struct EveryFrameAgain {
        TAVProbe& probe;
        ~EveryFrameAgain() { probe.SetKeyFramesOnly(false); }
    } everyFrameAgain{probe_};
    try {
        position_ = s_.startUs;
        FrameSeekHooks hooks;
        hooks.afterRead = [this](bool) { position_ += s_.frameIntervalUs; };
        hooks.goOn = [this] {
            host_.LetEventsRun();
            return !StopWanted();
        };
        SeekToFrameAt(probe_, s_.startUs, hooks);
    } catch (...) {
        return;
    }

    TSceneCutFinder scenes(s_.sensitivity);
    std::optional<KeptPicture> candidate;
    std::optional<KeptPicture> chosen;
    bool goOn = true;
    while (goOn && probe_.FrameReady() && !StopWanted()) {
        const std::int64_t t = FrameClock();
        if (t > s_.endUs)
            break;
        host_.ReadProgress(t - s_.startUs, s_.endUs - s_.startUs);
        host_.LetEventsRun();
        TFrameSignature signature;
        const bool signed_ = signatures_.Make(probe_.DecodedFrame(), signature);
        if (keyFrames) {
            if (!signed_ || !LeavesOutRepeat(signature)) {
                KeptPicture picture = KeepPicture();
                goOn = OfferPicture(picture);
            }
        } else if (signed_) {
            const TSceneStep step = scenes.Look(t, signature);
            // The search for the sharpest frame goes by the frames' own
            // times: the clock counts the reads before a frame shown at 0.
            const std::int64_t shownAt = probe_.FrameTime() >= 0 ? probe_.FrameTime() : t;
            if (step.Dropped)
                candidate.reset();
            if (chosen && shownAt >= chosen->searchEndUs) {
                goOn = OfferPicture(*chosen);
                chosen.reset();
            }
            if (step.Candidate) {
                candidate = KeepSignedPicture(signature);
                if (sharpest)
                    StartSharpestSearch(*candidate, shownAt);
            } else if (sharpest && (candidate || chosen)) {
                // a frame after a possible cut belongs to the scene it may start
                KeepIfSharper(candidate ? *candidate : *chosen, shownAt, signature);
            }
            if (goOn && step.Confirmed && candidate) {
                if (!sharpest) {
                    goOn = OfferPicture(*candidate);
                } else {
                    if (chosen)
                        goOn = OfferPicture(*chosen);
                    chosen = std::move(candidate);
                }
                candidate.reset();
            }
        }
        if (!goOn)
            break;
        try {
            probe_.ReadFrame(-1);
        } catch (...) {
            break;
        }
        position_ += s_.frameIntervalUs;
    }
    // the scene still searched for its sharpest frame, and a scene that
    // began in the last frames read
    if (goOn && !StopWanted() && chosen)
        goOn = OfferPicture(*chosen);
    if (goOn && !StopWanted() && scenes.Finish() && candidate)
        OfferPicture(*candidate);
    if (writes_)
        CountWritten(writes_->waitAll());
    result.total = result.started;
}

// The picture of the frame in hand, taken out of the run's hands until it
// is offered; the run's save parameters stay.
Run::KeptPicture Run::KeepPicture()
{
    KeptPicture kept;
    kept.failure = TakePicture();
    const SaveParams params = picture_.params();
    kept.picture = std::move(picture_);
    picture_ = PictureComponent{};
    picture_.params() = params;
    return kept;
}

// The picture of the frame in hand, with the signature it is judged by.
Run::KeptPicture Run::KeepSignedPicture(const TFrameSignature& signature)
{
    KeptPicture kept = KeepPicture();
    kept.signature = signature;
    kept.signed_ = true;
    return kept;
}

// The scene's first frame is its sharpest so far; a frame that cannot be
// measured is beaten by the first one that can.
void Run::StartSharpestSearch(KeptPicture& scene, std::int64_t timeUs)
{
    scene.searchEndUs = timeUs + SharpestSearchUs;
    if (!sharpness_.Measure(probe_.DecodedFrame(), scene.sharpness))
        scene.sharpness = -1;
}

// The frame in hand becomes the scene's picture when it lies within the
// scene's search and is sharper than the picture kept (equals keep the
// earlier).
void Run::KeepIfSharper(KeptPicture& scene, std::int64_t timeUs, const TFrameSignature& signature)
{
    double sharpness = 0;
    if (timeUs >= scene.searchEndUs || !sharpness_.Measure(probe_.DecodedFrame(), sharpness) ||
        sharpness <= scene.sharpness)
        return;
    const std::int64_t searchEnd = scene.searchEndUs;
    scene = KeepSignedPicture(signature);
    scene.sharpness = sharpness;
    scene.searchEndUs = searchEnd;
}

// One picture found: left out when it repeats the last one kept, otherwise
// named with the next number, asked about when its file exists, and stored.
// False when the run ends here (Cancel, or an animation's file kept).
bool Run::OfferPicture(KeptPicture& kept)
{
    if (kept.signed_ && LeavesOutRepeat(kept.signature))
        return true;
    ++result.started;
    const QString name = OutputFileName(s_, nameIndex_++, EventNameDigitsTotal());
    result.lastFile = name;
    const Overwrite answer = AskOverwrite(name);
    if (answer == Overwrite::Stop)
        return false;
    ++result.rounds;
    if (answer == Overwrite::Skip)
        return true;
    QString failure = kept.failure;
    if (failure.isEmpty()) {
        const SaveParams params = picture_.params();
        picture_ = std::move(kept.picture);
        picture_.params() = params;
        failure = StorePicture(name);
    }
    CountOutcomes(failure.isEmpty() ? failure : ReasonNamingTheFile(name, failure));
    return true;
}

// The numbers of scenes and key frames take as many digits as the most
// pictures the range could give: one a frame.
int Run::EventNameDigitsTotal() const
{
    const std::int64_t interval = std::max<std::int64_t>(1, s_.frameIntervalUs);
    return int(std::clamp<std::int64_t>((s_.endUs - s_.startUs) / interval + 1, 1, 1 << 30));
}

std::int64_t Run::FrameClock() const
{
    const std::int64_t t = probe_.FrameTime();
    return t > 0 ? t : position_;
}

// Frames the decoder left out, as the run throws them away, count as read:
// the position counted stays the one reading every frame gives.
void Run::CountFramesLeftOut(std::int64_t& counted)
{
    const std::int64_t leftOut = probe_.FramesLeftOut();
    position_ += (leftOut - counted) * s_.frameIntervalUs;
    counted = leftOut;
}

// Positions the video at the first frame at or after `target`. The run
// takes its pictures a step apart from there: the frames between them are
// thrown away, and the decoder may leave out those no other frame needs.
void Run::SeekForPicture(std::int64_t target)
{
    position_ = target;
    std::int64_t leftOut = probe_.FramesLeftOut();
    FrameSeekHooks hooks;
    hooks.afterRead = [this, &leftOut](bool) {
        position_ += s_.frameIntervalUs;
        CountFramesLeftOut(leftOut);
    };
    hooks.goOn = [this] {
        host_.LetEventsRun();
        return !StopWanted();
    };
    FramesTakenAt taken(probe_, target, step_);
    SeekToFrameAt(probe_, target, hooks);
}

// Moves the frame on to the first one at or after `target` by decoding
// forward, unless the stream's index shows a key frame past the next few
// frames: decoding from that key frame gives the same pictures with less
// work.
void Run::AdvanceToPicture(std::int64_t target)
{
    // Pictures closer together than the frames: the frame in hand may
    // already be the first one at or after the next picture's time.
    if (probe_.FrameReady() && probe_.FrameTime() >= target)
        return;
    const std::int64_t key = probe_.KeyFrameAtOrBefore(target);
    if (key >= 0 && key > FrameClock() + 2 * s_.frameIntervalUs) {
        SeekForPicture(target);
        return;
    }
    FramesTakenAt taken(probe_, target, step_);
    std::int64_t leftOut = probe_.FramesLeftOut();
    probe_.ReadFrame(-1);
    CountFramesLeftOut(leftOut);
    if (!probe_.FrameReady())
        return;
    position_ += s_.frameIntervalUs;
    std::int64_t t = FrameClock();
    while (t < target && !StopWanted() && probe_.FrameReady()) {
        host_.LetEventsRun();
        probe_.ReadFrame(-1);
        position_ += s_.frameIntervalUs;
        CountFramesLeftOut(leftOut);
        t = FrameClock();
    }
}

bool Run::StopWanted() { return host_.StopWanted(); }

} // namespace

QString OutputFileName(const ConversionSettings& settings, int index, int total)
{
    QString folder = settings.folder.isEmpty() ? QFileInfo(settings.video).absolutePath() : settings.folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString base = QFileInfo(settings.video).fileName();
    if (const qsizetype dot = base.lastIndexOf(QLatin1Char('.')); dot >= 0)
        base.truncate(dot);
    QString name = folder + base;
    if (!settings.animatedGif)
        name += QStringLiteral("%1").arg(index, DigitsOf(total), 10, QLatin1Char('0'));
    return name + QLatin1Char('.') + settings.formatKey;
}

ConversionResult Convert(TAVProbe& video, const ConversionSettings& settings, ConversionHost& host)
{
    const auto began = std::chrono::steady_clock::now();
    Run run(video, settings, host);
    run.Go();
    run.HandBack();
    run.result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return run.result;
}

bool SeeksForEveryPicture(const ConversionSettings& s)
{
    return s.picturesAt == PicturesAt::Interval && s.picturesPerSecond <= 0.3;
}

int RunDecoderThreads(const ConversionSettings& s)
{
    // A run that reads forward decodes with three frame threads more than
    // the processors: while the run takes a picture, the decoder's threads
    // still have frames to work on (at 10 pictures a second from 1080p
    // H.264, a tenth less time). A run that seeks for every picture keeps
    // the libraries' choice: more threads would only decode more frames past
    // each picture. Scenes decode every frame and do little with most of
    // them (a signature): the libraries' own choice keeps the decoder as
    // busy.
    const bool forward =
        s.picturesAt == PicturesAt::Interval ? !SeeksForEveryPicture(s) : s.picturesAt == PicturesAt::KeyFrames;
    return forward ? std::min(16, int(std::max(1u, std::thread::hardware_concurrency())) + 3) : 0;
}

} // namespace framory
