/*
 * Adds up the counts of several videos and keeps one terminal line showing them. Started, Advanced
 * and Finished change the shared counts under lock_ and then call DrawLocked, which gathers them
 * into a ProgressFigures for ProgressLineText to lay out. The methods ending in Locked rely on the
 * caller holding lock_; it is not recursive, so they must not call the public ones.
 */
#include "app/cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace framory::cli {

QString DurationText(double seconds)
{
    // Rounded before it is split into fields, so 59.6 seconds become "1:00" and not "0:60".
    const auto s = std::int64_t(std::llround(std::max(0.0, seconds)));
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString ProgressLineText(const ProgressFigures& f, int columns)
{
    const std::int64_t total = std::max<std::int64_t>(f.total, 0);
    const std::int64_t done = std::clamp<std::int64_t>(f.done, 0, total);
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    // Assumes the remaining pictures take as long as those done: 45 of 120 after 3 seconds leaves
    // 3 * 75 / 45 = 5 seconds.
    const QString left = done > 0 && f.elapsedSeconds > 0
                             ? DurationText(f.elapsedSeconds * double(total - done) / double(done))
                             : QStringLiteral("--:--");
    const QString figures = QStringLiteral("  %1/%2  %3%  %4 left").arg(done).arg(total).arg(percent, 3).arg(left);

    QString label = f.label;
    if (f.videosTotal > 1)
        label = QStringLiteral("%1/%2 videos  %3").arg(f.videosDone).arg(f.videosTotal).arg(label);
    if (!label.isEmpty())
        label.prepend(QStringLiteral("  "));

    // the bar gives way first, so that the figures and the start of the
    // label stay in sight on a narrow terminal
    const int room = std::max(columns - 1, 0);
    // The 2 is for the brackets, and a label claims at most 24 characters. With 60 columns, 25
    // characters of figures and a label of 10, the bar gets 59 - 2 - 25 - 10 = 22.
    const int barWidth = std::min(40, room - 2 - int(figures.size()) - std::min(int(label.size()), 24));
    QString line;
    // Also keeps out the negative widths a very narrow terminal gives.
    if (barWidth >= 10) {
        const int filled = total > 0 ? int(done * barWidth / total) : 0;
        line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('.')) +
               QLatin1Char(']') + figures;
    } else {
        // Without a bar the two leading separator spaces go.
        line = figures.mid(2);
    }
    line += label;
    if (line.size() > room)
        line = room > 3 ? line.left(room - 3) + QStringLiteral("...") : line.left(room);
    return line;
}

ProgressDisplay::ProgressDisplay(std::FILE* terminal, bool on, int videoCount)
    : terminal_(terminal), on_(on), videoCount_(videoCount)
{
}

ProgressDisplay::~ProgressDisplay() { Clear(); }

int ProgressDisplay::Columns() const
{
    winsize size{};
    // The call fails when the stream is no terminal, and a width of 0 means unknown; both fall
    // back to 80.
    if (ioctl(fileno(terminal_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void ProgressDisplay::Started(int video, const QString& name)
{
    if (!on_)
        return;
    const std::lock_guard guard(lock_);
    running_[video].name = name;
    DrawLocked(true);
}

void ProgressDisplay::Advanced(int video, int done, int total)
{
    if (!on_)
        return;
    const std::lock_guard guard(lock_);
    Running& r = running_[video];
    r.done = done;
    r.total = total;
    // The last picture is drawn even within the 100 ms pause, so the line does not stop short of
    // the full count.
    DrawLocked(done >= total);
}

void ProgressDisplay::Finished(int video)
{
    if (!on_)
        return;
    const std::lock_guard guard(lock_);
    const auto it = running_.find(video);
    if (it != running_.end()) {
        // The counts move to the finished sums before the entry goes; otherwise the overall
        // figures would drop with each video that ends.
        finishedDone_ += it->second.done;
        finishedTotal_ += it->second.total;
        running_.erase(it);
    }
    ++videosDone_;
    DrawLocked(true);
}

void ProgressDisplay::Say(std::FILE* stream, const QString& line)
{
    const std::lock_guard guard(lock_);
    ClearLocked();
    std::fprintf(stream, "%s\n", qPrintable(line));
    std::fflush(stream);
    if (on_ && !running_.empty())
        DrawLocked(true);
}

void ProgressDisplay::Clear()
{
    const std::lock_guard guard(lock_);
    ClearLocked();
}

void ProgressDisplay::ClearLocked()
{
    if (!drawn_)
        return;
    // Back to the first column, then erase to the end of the line.
    std::fputs("\r\033[K", terminal_);
    std::fflush(terminal_);
    drawn_ = false;
}

void ProgressDisplay::DrawLocked(bool force)
{
    using namespace std::chrono;
    const auto now = steady_clock::now();
    // a terminal redrawn for every picture of a fast run costs more than the
    // pictures do
    if (!force && now - lastDraw_ < milliseconds(100))
        return;
    lastDraw_ = now;
    ProgressFigures f;
    // The total covers only videos that have reported one, so the percentage can fall when a
    // further video joins in.
    f.done = finishedDone_;
    f.total = finishedTotal_;
    for (const auto& [video, r] : running_) {
        f.done += r.done;
        f.total += r.total;
    }
    f.elapsedSeconds = duration<double>(now - start_).count();
    f.videosDone = videosDone_;
    f.videosTotal = videoCount_;
    if (running_.size() == 1)
        f.label = running_.begin()->second.name;
    else if (running_.size() > 1)
        f.label = QStringLiteral("%1 at once").arg(running_.size());
    // No newline, so that the next drawing or ClearLocked still finds the cursor on this line.
    std::fprintf(terminal_, "\r\033[K%s", qPrintable(ProgressLineText(f, Columns())));
    std::fflush(terminal_);
    drawn_ = true;
}

} // namespace framory::cli
