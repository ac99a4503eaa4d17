#pragma once
// Opening one video for a command-line run: the checks that give a clear
// reason for a video that cannot be converted, the video's facts, and the
// reader placed at the range's start exactly as the main window places it
// before its Run, so that both make the same pictures.
#include "app/engine/ConversionEngine.h"

#include <QString>

#include <memory>
#include <optional>

namespace framory::cli {

struct OpenedVideo {
    std::unique_ptr<TAVProbe> probe;
    std::int64_t durationUs = 0;
    int width = 0, height = 0;
    std::int64_t frameIntervalUs = 0;
    std::int64_t positionUs = 0; // the frame clock after the first frame
};

// The libraries are loaded before the first video (LoadVideoLibraries).
// Nothing, with `why` set ("not found", ...), for a video that cannot be
// opened. The decoder opens with `decoderThreads` frame threads (0: the
// libraries' choice), those of the run that follows.
std::optional<OpenedVideo> OpenVideo(const QString& path, QString& why, int decoderThreads = 0);

// Loads the video libraries from `folder` once for all videos; false with
// `why` set.
bool LoadVideoLibraries(const QString& folder, QString& why);

// The run's range, size and frame step for this video, the rest taken from
// `asked`. False, with `why` set, for a range that holds no picture of it.
bool CompleteSettings(const OpenedVideo& video,
                      const std::optional<std::int64_t>& startUs,
                      const std::optional<std::int64_t>& endUs,
                      const std::optional<int>& width,
                      const std::optional<int>& height,
                      ConversionSettings& asked,
                      QString& why);

// Places the reader at the range's start the way the main window's Run
// button does; video.positionUs is then the frame clock the run starts from.
void PlaceAtStart(OpenedVideo& video, std::int64_t startUs);

} // namespace framory::cli
