/*
 * Turns the figures of a finished run into a verdict, then into the forms a caller needs: a JSON
 * object, a readable sentence and an exit status. JudgeRun sets the status and error that the
 * other functions only read, so a converted video has to pass through it first. A report nobody
 * judged keeps its default NotOpened and would count as a video that could not be opened.
 */
#include "app/cli/VideoReport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace framory::cli {

namespace {

QString StatusName(VideoStatus status)
{
    switch (status) {
    case VideoStatus::Written: return QStringLiteral("written");
    case VideoStatus::Incomplete: return QStringLiteral("incomplete");
    case VideoStatus::NotOpened: return QStringLiteral("not-opened");
    case VideoStatus::Failed: return QStringLiteral("failed");
    }
    return QString();
}

QString Plural(int n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

// Gathers the reasons in a fixed order and joins them: two files kept and one failure give "2
// existing files kept (--overwrite=always replaces them); 1 picture failed: ...". Any earlier
// status and error are overwritten.
void JudgeRun(VideoReport& report)
{
    const ConversionResult& r = report.result;
    QStringList why;
    if (r.stopped)
        why << QStringLiteral("stopped");
    if (r.cancelled)
        why << QStringLiteral("cancelled at an existing file");
    if (r.skipped > 0)
        why << Plural(r.skipped, "existing file kept", "existing files kept") +
                   QStringLiteral(" (--overwrite=always replaces them)");
    if (r.failed > 0)
        why << Plural(r.failed, "picture", "pictures") + QStringLiteral(" failed") +
                   (r.lastError.isEmpty() ? QString() : QStringLiteral(": ") + r.lastError);
    // Catches a run that should have made pictures but left no file and no other reason. A run
    // with a total of 0 passes as Written.
    if (why.isEmpty() && r.files.isEmpty() && r.total > 0)
        why << (r.lastError.isEmpty() ? QStringLiteral("nothing was written") : r.lastError);
    report.status = why.isEmpty() ? VideoStatus::Written : VideoStatus::Incomplete;
    report.error = why.join(QStringLiteral("; "));
}

QByteArray JsonLine(const VideoReport& report)
{
    const ConversionResult& r = report.result;
    QJsonObject o;
    o[QStringLiteral("video")] = report.video;
    o[QStringLiteral("status")] = StatusName(report.status);
    // An empty reason becomes JSON null, so a script can test for it without comparing strings.
    o[QStringLiteral("error")] = report.error.isEmpty() ? QJsonValue() : QJsonValue(report.error);
    o[QStringLiteral("folder")] = report.folder;
    o[QStringLiteral("total")] = r.total;
    o[QStringLiteral("written")] = r.written;
    o[QStringLiteral("failed")] = r.failed;
    o[QStringLiteral("skipped")] = r.skipped;
    o[QStringLiteral("repeated")] = r.repeated;
    o[QStringLiteral("repeats_left_out")] = r.repeatsLeftOut;
    o[QStringLiteral("seconds")] = r.seconds;
    o[QStringLiteral("files")] = QJsonArray::fromStringList(r.files);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString SummaryLine(const VideoReport& report)
{
    const ConversionResult& r = report.result;
    const QString folder = QDir::toNativeSeparators(report.folder);
    switch (report.status) {
    case VideoStatus::Written:
        // An animation is one file, so its pictures are counted by the total, not by the file
        // list; constFirst needs that list to be non-empty.
        if (report.animatedGif && !r.files.isEmpty())
            return QStringLiteral("%1: %2 in %3 (%4 s)")
                .arg(report.video, Plural(r.total, "picture", "pictures"), r.files.constFirst())
                .arg(r.seconds, 0, 'f', 1);
        // Each arg call fills the lowest marker left, so the seconds go to %4 and the repeats to
        // %5, although %5 stands first in the text.
        return QStringLiteral("%1: %2 written to %3%5 (%4 s)")
            .arg(report.video, Plural(int(r.files.size()), "picture", "pictures"), folder)
            .arg(r.seconds, 0, 'f', 1)
            .arg(r.repeatsLeftOut > 0 ? QStringLiteral("; ") + Plural(r.repeatsLeftOut, "repeat", "repeats") +
                                            QStringLiteral(" left out")
                                      : QString());
    case VideoStatus::Incomplete:
        return QStringLiteral("%1: %2 of %3 written to %4; %5")
            .arg(report.video)
            .arg(r.files.size())
            .arg(Plural(r.total, "picture", "pictures"), folder, report.error);
    case VideoStatus::NotOpened:
    case VideoStatus::Failed: return QStringLiteral("%1: %2").arg(report.video, report.error);
    }
    return QString();
}

int ExitStatusOf(const std::vector<VideoReport>& reports, bool interrupted)
{
    if (interrupted)
        return ExitInterrupted;
    int status = ExitAllWritten;
    for (const VideoReport& report : reports) {
        if (report.status == VideoStatus::NotOpened)
            return ExitVideoNotOpened;
        // The loop goes on after this, because a later unopened video must still win: Incomplete
        // followed by NotOpened gives 3, not 1.
        if (report.status != VideoStatus::Written)
            status = ExitSomeNotWritten;
    }
    return status;
}

} // namespace framory::cli
