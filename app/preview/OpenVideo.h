#pragma once
// Opening a video: the Open button, a file named on the command line or
// dropped on the window, and the information panel it fills.
#include "app/preview/MainControls.h"
#include "app/preview/OutputSettings.h"
#include "app/preview/Playback.h"
#include "app/preview/RangeView.h"
#include "app/preview/VideoState.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <thread>

class QMimeData;

namespace framory {

struct VideoFacts;

class VideoOpener {
public:
    // programFolder: where LibAV lies, ending in a separator.
    VideoOpener(QWidget& window,
                const QString& programFolder,
                MainControls& controls,
                VideoState& state,
                RangeView& range,
                Player& player,
                OutputSize& outputSize)
        : window_(window),
          programFolder_(programFolder),
          c_(controls),
          state_(state),
          range_(range),
          player_(player),
          outputSize_(outputSize)
    {
    }
    VideoOpener(const VideoOpener&) = delete;
    VideoOpener& operator=(const VideoOpener&) = delete;

    // The Open button: the Open dialog, then the file chosen.
    void OpenClicked();
    // Opens a video named outside the Open dialog (the command line, a drop)
    // the way the Open button opens the one chosen in the dialog; does
    // nothing while an opening is under way.
    void OpenFile(const QString& fileName);
    // The local file a drag carries, if it carries one.
    static QString DroppedFile(const QMimeData* data);
    // Whether the window takes the drag's file now.
    bool TakesDrop(const QMimeData* data) const;
    // Ends the count under way: another video opens, or the window closes.
    void StopFrameCount();

    // How long an opening waits for the counted frames before it shows the
    // estimate, marked "≈", and lets the count finish on its own.
    static inline std::chrono::milliseconds FrameCountWait{300};

private:
    void BeginOpening();
    void EndOpening();
    // The Open button enabled and the cursors back, for the next opening.
    void ReadyForNextOpening();
    // The steps of an opening; a refusal before the probe changes leaves the
    // open video as it was, a failure after it (an exception) forgets it.
    void LoadVideo(const QString& fileName);
    bool LoadLibrariesForOpening();
    bool TakeVideoFile(const QString& fileName, const QString& previousPath, VideoFacts& facts);
    void TakeVideoFacts(const VideoFacts& facts);
    void ShowVideoFacts(const VideoFacts& facts);
    void ShowWholeRange();
    void ForgetFailedVideo();
    // Counts the frames of the video just opened on a thread of its own;
    // facts take the count when it came within FrameCountWait.
    void CountFrames(const QString& fileName, VideoFacts& facts);
    void ShowFrameCount(std::int64_t frames);

    QWidget& window_;
    const QString& programFolder_;
    MainControls& c_;
    VideoState& state_;
    RangeView& range_;
    Player& player_;
    OutputSize& outputSize_;
    std::uint64_t countedOpening_ = 0;
    // the open video's own frame rate, which a count that agrees with it shows
    double nominalFrameRate_ = 0;
    QString nominalRateText_;
    // last: the count's thread ends before anything it reports to goes
    std::jthread frameCounter_;
};

} // namespace framory
