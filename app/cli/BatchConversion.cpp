/*
 * Converts the videos of a command line on a few threads that share one BatchContext. Each thread
 * takes the next index, and ConvertVideo opens that video, completes a copy of the settings, runs
 * the conversion and returns a report; a failure comes back as the report's status and does not
 * end the loop. Meanwhile TerminalHost links the converter to the shared display, overwrite prompt
 * and stop flag.
 */
#include "app/cli/BatchConversion.h"

#include "app/cli/VideoOpening.h"

#include <QFileInfo>

#include <mutex>
#include <optional>
#include <thread>

namespace framory::cli {

namespace {

// What the run calls while it converts one video.
class TerminalHost : public ConversionHost {
public:
    TerminalHost(BatchContext& context, int index) : context_(context), index_(index) {}
    void Progress(int done, int total) override { context_.display.Advanced(index_, done, total); }
    Answer AskOverwrite(const QString& file) override { return context_.prompt.Ask(file); }
    // whoever asks for a long animation on the command line wants it
    bool ConfirmLongAnimation() override { return true; }
    bool StopWanted() override { return context_.stop.load(); }

private:
    BatchContext& context_;
    int index_;
};

} // namespace

VideoReport ConvertVideo(BatchContext& context, int index)
{
    const CommandLine& line = context.line;
    VideoReport report;
    report.video = line.videos[index];
    report.folder = context.folder;
    report.animatedGif = line.settings.animatedGif;
    const QString path = QFileInfo(report.video).absoluteFilePath();

    QString why;
    std::optional<OpenedVideo> video = OpenVideo(path, why, RunDecoderThreads(line.settings));
    if (!video) {
        report.status = VideoStatus::NotOpened;
        report.error = why;
        return report;
    }
    // A copy for this video alone, because context.line is shared by the threads.
    ConversionSettings settings = line.settings;
    settings.video = path;
    settings.folder = context.folder;
    if (!CompleteSettings(*video, line.startUs, line.endUs, line.width, line.height, settings, why)) {
        report.status = VideoStatus::Failed;
        report.error = why;
        return report;
    }
    // Failed videos return before this, yet ConvertAll calls Finished for them too, so Finished
    // can come without Started.
    context.display.Started(index, QFileInfo(path).fileName());
    PlaceAtStart(*video, settings.startUs);
    settings.positionUs = video->positionUs;
    TerminalHost host(context, index);
    report.result = Convert(*video->probe, settings, host);
    JudgeRun(report);
    return report;
}

std::vector<VideoReport> ConvertAll(BatchContext& context)
{
    const int count = int(context.line.videos.size());
    std::vector<std::optional<VideoReport>> done(count);
    std::atomic<int> next{0};
    std::mutex reporting;
    auto work = [&] {
        // next++ gives each index to one thread only.
        for (int i = next++; i < count && !context.stop; i = next++) {
            VideoReport report = ConvertVideo(context, i);
            context.display.Finished(i);
            const std::lock_guard guard(reporting);
            if (context.reported)
                context.reported(report);
            done[i] = std::move(report);
        }
    };
    // The calling thread works too, so 3 jobs start 2 helpers.
    const int jobs = std::min(context.line.jobs, count);
    {
        // The jthreads join when this block ends, so done is complete before it is read below.
        std::vector<std::jthread> helpers;
        for (int j = 1; j < jobs; ++j)
            helpers.emplace_back(work);
        work();
    }
    std::vector<VideoReport> reports;
    for (auto& r : done)
        if (r)
            reports.push_back(std::move(*r));
    return reports;
}

} // namespace framory::cli
