#pragma once
// The conversion without windows: takes pictures from a range of an opened
// video at a rate, brings each to the output size, gives it the effect and
// writes it as one numbered file, or collects it into one animated GIF.
// Everything a run needs comes in one ConversionSettings value; whatever it
// must ask or tell while it runs goes through the ConversionHost it is given;
// its figures come back in a ConversionResult. The conversion window and the
// command line are two hosts of this one run.
#include "app/assets/EffectTable.h"
#include "app/engine/FormatOptions.h"
#include "app/video/AVProbe.h"
#include "app/video/SceneCuts.h"

#include "platform/picture/GifAnimation.h"
#include "platform/picture/PictureTypes.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace framory {

// What happens to a picture whose file already exists.
enum class OverwritePolicy {
    Ask,    // the host is asked (ConversionHost::AskOverwrite)
    Always, // overwritten without a question
    Never,  // kept; the picture counts as skipped
};

// A host's answer to "overwrite this file?".
enum class Answer {
    Yes,      // overwrite this one
    No,       // keep it and go on (an animation, whose one file it is, ends)
    YesToAll, // overwrite it and every later one of this run
    Cancel,   // keep it and end the run
};

// Which frames become pictures.
enum class PicturesAt {
    Interval,  // the first frame at or after every 1/picturesPerSecond seconds
    Scenes,    // the first frame of the range and of every new scene in it
    KeyFrames, // the video's key frames, and no other frame decoded
};

// Which frame of a scene becomes its picture.
enum class ScenePicture {
    First,    // the frame the scene starts with
    Sharpest, // the sharpest of its first second (and before the next scene), the earliest of equals
};

// How long into a scene a sharper frame may still become its picture.
inline constexpr std::int64_t SharpestSearchUs = 1000000;

struct ConversionSettings {
    QString video; // the video's path: the pictures are named after it
    // The range, in microseconds of the video's clock, and the rate.
    std::int64_t startUs = 0;
    std::int64_t endUs = 0;
    double picturesPerSecond = 1;
    // The output size; pictures are resampled only when it differs from the
    // video's frame size.
    int width = 0;
    int height = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    ResampleFilter filter = ResampleFilter::BSpline;
    Effect effect = Effect::None;
    // "jpg", "bmp", "gif", "tga", "tif", "pcx", "png" or "ico" for numbered
    // pictures; an animated GIF is named "gif" too.
    QString formatKey = QStringLiteral("jpg");
    bool animatedGif = false;
    FormatOptions options;
    GifQuality gifQuality = GifQuality::Best;
    int gifDelayMs = 50;
    // Where the pictures go; empty: the video's own folder.
    QString folder;
    OverwritePolicy overwrite = OverwritePolicy::Ask;
    PicturesAt picturesAt = PicturesAt::Interval;
    // A picture that shows nothing new against the last one kept is left
    // out; the numbers of the files kept have no gaps.
    bool skipRepeats = false;
    // With Scenes: the frame each picture shows.
    ScenePicture scenePicture = ScenePicture::First;
    // How readily a change is a new scene, or something new (0..100).
    int sensitivity = kDefaultSensitivity;
    // The save parameters the run starts from (a JPEG's EXIF tags set once
    // stay for later pictures); the run gives back what it leaves them at.
    SaveParams saveParams;
    // The frame clock: the time of the frame the probe holds, and the step
    // one frame read adds to it (used when a frame carries no time).
    std::int64_t positionUs = 0;
    std::int64_t frameIntervalUs = 0;
};

// A run at these settings seeks for every picture instead of reading on.
bool SeeksForEveryPicture(const ConversionSettings& s);
// The frame threads a run at these settings decodes with, 0 for the
// libraries' own choice. An opening that leads straight into a run (the
// command line's) opens its decoder with them, so the run need not open it
// again at its first seek.
int RunDecoderThreads(const ConversionSettings& s);

// What the run calls while it runs. Every call comes on the thread that
// called Convert.
class ConversionHost {
public:
    virtual ~ConversionHost() = default;
    // `done` of `total` pictures have been started.
    virtual void Progress(int /*done*/, int /*total*/) {}
    // A run whose number of pictures is known only at its end (scenes, key
    // frames) tells how far into the range it has read instead; by default
    // as Progress in tenths of a second.
    virtual void ReadProgress(std::int64_t doneUs, std::int64_t totalUs)
    {
        Progress(int(std::max<std::int64_t>(0, doneUs) / 100000), int(std::max<std::int64_t>(1, totalUs) / 100000));
    }
    // The file exists and the policy is Ask.
    virtual Answer AskOverwrite(const QString& /*file*/) { return Answer::No; }
    // A "Best" animation of more than LongAnimationPixels output pixels in
    // all takes long to finish; false: the run ends before its first picture.
    virtual bool ConfirmLongAnimation() { return true; }
    // Every picture has been taken and the run was not stopped; an
    // animation is finished and written next.
    virtual void PicturesTaken() {}
    // The animation is being finished and written: frame `frame` of
    // `frames` (called with 0 before the first).
    virtual void SavingAnimation(int /*frame*/, int /*frames*/) {}
    // Asked between pictures and between frames: true ends the run after
    // the picture in hand.
    virtual bool StopWanted() { return false; }
    // A chance for the host's own events (a window's buttons) between steps.
    virtual void LetEventsRun() {}
};

// The run's figures.
struct ConversionResult {
    int total = 0;                    // pictures the range gives at the rate (scenes, key frames: those taken)
    int started = 0;                  // pictures begun (the gauge's count)
    int rounds = 0;                   // pictures whose round went to its end
    int written = 0;                  // files written (an animation: its frames)
    int failed = 0;                   // pictures lost to an error
    int skipped = 0;                  // existing files kept
    int repeated = 0;                 // pictures past the readable data, repeating the last frame
    int repeatsLeftOut = 0;           // pictures that showed nothing new (skipRepeats)
    std::int64_t repeatedFromUs = -1; // that frame's time
    bool loopReached = false;         // the run got past its checks to its pictures
    bool stopped = false;             // the host wanted it to stop
    bool cancelled = false;           // the host answered Cancel
    bool declined = false;            // the host declined the long animation
    double seconds = 0;               // wall time of the run
    QString lastError;                // the last failure, naming its file
    QString lastFile;                 // the last output name the run came to
    QStringList files;                // the files written, in order
    // What the run leaves behind for the next one: the save parameters and
    // the frame clock.
    SaveParams saveParams;
    std::int64_t positionUs = 0;
    std::int64_t pictureTimeUs = 0;
};

// Output pixels in all (width x height x pictures) above which a "Best"
// animation asks first.
inline constexpr double LongAnimationPixels = 4000000.0;

// The name of picture `index` of `total`: folder + the video's name without
// its extension + the index padded to as many digits as `total` has (none
// for an animation) + "." + the format key.
QString OutputFileName(const ConversionSettings& settings, int index, int total);

// Runs one conversion on an opened video, from the frame it holds (the
// window's preview, or a fresh opening for the command line).
ConversionResult Convert(TAVProbe& video, const ConversionSettings& settings, ConversionHost& host);

} // namespace framory
