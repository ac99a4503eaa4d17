// framory-convert: turns videos into numbered pictures or animated GIFs from
// the command line, with the same run as the program's conversion window.
#include "app/cli/BatchConversion.h"
#include "app/cli/CommandLine.h"
#include "app/cli/VideoOpening.h"
#include "app/cli/VideoReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

using namespace framory::cli;

// Ctrl-C and kill ask the runs to stop after the picture in hand, so no
// picture is left half-written; a second Ctrl-C ends the program at once.
// A signal handler can reach nothing but a variable of the process.
std::atomic<bool> stopWanted{false};
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void AskToStop(int signal)
{
    interrupted = true;
    stopWanted = true;
    std::signal(signal, SIG_DFL);
}

void Say(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", qPrintable(text));
    std::fflush(stream);
}

void Complain(const QString& text) { Say(stderr, QStringLiteral("framory-convert: ") + text); }

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The output folder, made when missing (one level, as the conversion window
// makes its folder); empty, with the reason said, when it cannot be used.
QString PrepareOutputFolder(const QString& given)
{
    const QString folder = QFileInfo(given).absoluteFilePath();
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT || ::mkdir(name.constData(), 0777) != 0) {
            Complain(QStringLiteral("cannot make the output folder %1: %2").arg(given, SystemError(errno)));
            return QString();
        }
    } else if (!S_ISDIR(st.st_mode)) {
        Complain(QStringLiteral("the output %1 is not a folder").arg(given));
        return QString();
    }
    if (::access(name.constData(), W_OK | X_OK) != 0) {
        Complain(QStringLiteral("cannot write into the output folder %1: %2").arg(given, SystemError(errno)));
        return QString();
    }
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("framory-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FRAMORY_VERSION));

    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments().mid(1),
                                                      [](const QString& name) { return QFileInfo(name).isDir(); });
    const CommandLine& line = parsed.line;
    if (line.action == CommandLine::Action::Help) {
        std::fputs(qPrintable(HelpText()), stdout);
        return ExitAllWritten;
    }
    if (line.action == CommandLine::Action::Version) {
        Say(stdout, QStringLiteral("framory-convert (Framory) %1").arg(QStringLiteral(FRAMORY_VERSION)));
        return ExitAllWritten;
    }
    if (!parsed.errors.isEmpty()) {
        for (const QString& error : parsed.errors)
            Complain(error);
        Say(stderr, QStringLiteral("Try 'framory-convert --help' for more."));
        return ExitBadArguments;
    }
    const QString folder = PrepareOutputFolder(line.output);
    if (folder.isEmpty())
        return ExitBadArguments;
    QString why;
    if (!LoadVideoLibraries(QCoreApplication::applicationDirPath() + QStringLiteral("/LibAV"), why)) {
        Complain(why);
        return ExitVideoNotOpened;
    }

    std::signal(SIGINT, AskToStop);
    std::signal(SIGTERM, AskToStop);
    ProgressDisplay display(stderr, !line.quiet && ::isatty(STDERR_FILENO), int(line.videos.size()));
    OverwritePrompt prompt(stdin, display, stopWanted);
    BatchContext context{line, folder, display, prompt, stopWanted, [&](const VideoReport& report) {
                             if (line.json)
                                 display.Say(stdout, QString::fromUtf8(JsonLine(report)));
                             if (report.status != VideoStatus::Written)
                                 display.Say(stderr, QStringLiteral("framory-convert: ") + SummaryLine(report));
                             else if (!line.quiet && !line.json)
                                 display.Say(stdout, SummaryLine(report));
                         }};
    const std::vector<VideoReport> reports = ConvertAll(context);
    display.Clear();
    return ExitStatusOf(reports, interrupted);
}
