#pragma once
// What became of each video: the line a user reads, the JSON object a script
// reads, and the exit status the whole call ends with.
#include "app/engine/ConversionEngine.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace framory::cli {

enum class VideoStatus {
    Written,    // every picture of the range was written
    Incomplete, // some were not: failed, kept because they existed, or a stop
    NotOpened,  // the video could not be opened (missing, unreadable, no video)
    Failed,     // opened, but there was nothing to convert (the range lies outside it)
};

struct VideoReport {
    QString video;  // as given on the command line
    QString folder; // where its pictures went
    VideoStatus status = VideoStatus::NotOpened;
    QString error; // why it is not Written; empty when it is
    bool animatedGif = false;
    ConversionResult result;
};

// The exit status of a call; documented in --help and the manual.
enum ExitStatus : int {
    ExitAllWritten = 0,
    ExitSomeNotWritten = 1,
    ExitBadArguments = 2,
    ExitVideoNotOpened = 3,
    ExitInterrupted = 130, // as the shell reports a program ended by Ctrl-C
};

// Written or Incomplete by the run's figures, with the reason of an
// incomplete run in `error`.
void JudgeRun(VideoReport& report);

// One line, no line end: {"video":…,"status":"written",…,"files":[…]}.
QByteArray JsonLine(const VideoReport& report);

// "holiday.mp4: 12 pictures written to out (1.4 s)"; for a video that is not
// Written, the line that says why.
QString SummaryLine(const VideoReport& report);

// A video that could not be opened outweighs pictures that were not
// written; an interruption outweighs both.
int ExitStatusOf(const std::vector<VideoReport>& reports, bool interrupted);

} // namespace framory::cli
