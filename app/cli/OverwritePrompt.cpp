/*
 * Puts the overwrite question on stderr and reads the reply from the given stream. One lock covers
 * the question and its reply, so callers from several threads queue up, and what one reply decides
 * is looked at before the next question is put.
 */
#include "app/cli/OverwritePrompt.h"

#include <QDir>

#include <cstring>

namespace framory::cli {

OverwritePrompt::OverwritePrompt(std::FILE* answers, ProgressDisplay& display, std::atomic<bool>& stopAll)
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
    // Held while waiting for the reply: a caller blocked here finds yesToAll_, inputEnded_ or
    // stopAll_ already set once it gets in, and asks nothing.
    const std::lock_guard guard(lock_);
    if (yesToAll_)
        return Answer::YesToAll;
    if (inputEnded_ || stopAll_)
        return Answer::No;
    display_.Clear();
    for (;;) {
        std::fprintf(stderr, "framory-convert: %s exists; overwrite? [y]es, [n]o, [a]ll, [q]uit: ",
                     qPrintable(QDir::toNativeSeparators(file)));
        std::fflush(stderr);
        char line[256];
        if (!std::fgets(line, sizeof line, answers_)) {
            std::fputs("\n", stderr);
            inputEnded_ = true;
            return Answer::No;
        }
        // the rest of an overlong line is no second answer
        if (!std::strchr(line, '\n')) {
            // An int, since EOF has to stay distinct from every character value.
            int c;
            while ((c = std::fgetc(answers_)) != EOF && c != '\n') {
            }
        }
        const auto answer = AnswerOfLine(QString::fromLocal8Bit(line));
        // An empty or unknown line puts the same question again.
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
