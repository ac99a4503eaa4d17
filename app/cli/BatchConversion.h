#pragma once
// Converts every video of a command line, one or several at once, each on a
// reader of its own; a video that fails is reported and the others go on.
#include "app/cli/CommandLine.h"
#include "app/cli/OverwritePrompt.h"
#include "app/cli/ProgressLine.h"
#include "app/cli/VideoReport.h"

#include <atomic>
#include <functional>
#include <vector>

namespace framory::cli {

struct BatchContext {
    const CommandLine& line;
    QString folder; // the output folder, absolute
    ProgressDisplay& display;
    OverwritePrompt& prompt;
    std::atomic<bool>& stop; // Ctrl-C, or "quit" at a question
    // Called as each video ends, from the thread that converted it, one call
    // at a time.
    std::function<void(const VideoReport&)> reported;
};

// The video libraries must be loaded (LoadVideoLibraries). The reports come
// back in the order of the videos; videos not begun before a stop are left
// out.
std::vector<VideoReport> ConvertAll(BatchContext& context);

// One video, start to end.
VideoReport ConvertVideo(BatchContext& context, int index);

} // namespace framory::cli
