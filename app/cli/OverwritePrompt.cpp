#include "app/cli/OverwritePrompt.h"

#include <QDir>

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace framory::cli {

OverwritePrompt::OverwritePrompt(int answers, ProgressDisplay& display, std::atomic<bool>& stopAll)
    : answers_(answers), display_(display), stopAll_(stopAll)
{
}

std::optional<Answer> OverwritePrompt::AnswerOfLine(const QString& line)
{
    const QString a = line.trimmed().toLower();
    if (a == QLatin1String("y") || a == QLatin1String("yes"))
        return Answer::Yes;
    if (a == QLatin1String("n") || a == QLatin1String("no"))
        return Answer::No;
    if (a == QLatin1String("a") || a == QLatin1String("all"))
        return Answer::YesToAll;
    if (a == QLatin1String("q") || a == QLatin1String("quit"))
        return Answer::Cancel;
    return std::nullopt;
}

Answer OverwritePrompt::Ask(const QString& file)
{
    const std::lock_guard guard(lock_);
    if (yesToAll_)
        return Answer::YesToAll;
    if (stopAll_)
        return Answer::Cancel;
    if (endOfInput_ && unread_.empty())
        return Answer::No;
    display_.Hold();
    const Answer answer = AskOnTerminal(file);
    display_.Resume();
    return answer;
}

std::optional<std::string> OverwritePrompt::ReadLine()
{
    // A blocked read would not notice Ctrl-C, whose signal may reach another
    // of the threads: the input is polled, and the stop looked at between.
    constexpr std::size_t kLongestLine = 4096;
    for (;;) {
        const std::size_t end = unread_.find('\n');
        if (end != std::string::npos || (endOfInput_ && !unread_.empty()) || unread_.size() > kLongestLine) {
            const std::string line = unread_.substr(0, end);
            unread_.erase(0, end == std::string::npos ? std::string::npos : end + 1);
            return line;
        }
        if (endOfInput_ || stopAll_)
            return std::nullopt;
        pollfd waiting{answers_, POLLIN, 0};
        if (::poll(&waiting, 1, 200) <= 0)
            continue;
        char chunk[512];
        const ssize_t got = ::read(answers_, chunk, sizeof chunk);
        if (got > 0)
            unread_.append(chunk, std::size_t(got));
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            endOfInput_ = true;
    }
}

Answer OverwritePrompt::AskOnTerminal(const QString& file)
{
    for (;;) {
        std::fprintf(stderr, "framory-convert: %s exists; overwrite? [y]es, [n]o, [a]ll, [q]uit: ",
                     qPrintable(QDir::toNativeSeparators(file)));
        std::fflush(stderr);
        const std::optional<std::string> line = ReadLine();
        if (!line) {
            std::fputs("\n", stderr);
            // Ctrl-C at the question: stop
            if (stopAll_)
                return Answer::Cancel;
            return Answer::No;
        }
        const auto answer = AnswerOfLine(QString::fromLocal8Bit(*line));
        if (!answer)
            continue;
        if (*answer == Answer::YesToAll)
            yesToAll_ = true;
        if (*answer == Answer::Cancel)
            stopAll_ = true;
        return *answer;
    }
}

} // namespace framory::cli
