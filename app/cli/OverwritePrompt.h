#pragma once
// --overwrite=ask: the question for an existing file, asked on the terminal
// and answered on standard input, one at a time however many videos run.
#include "app/cli/ProgressLine.h"
#include "app/engine/ConversionEngine.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

namespace framory::cli {

class OverwritePrompt {
public:
    // Answers are read from the file descriptor `answers`. `stopAll` is
    // raised by the answer "quit", which ends every run; raised from
    // outside (Ctrl-C) it ends a question that waits.
    OverwritePrompt(int answers, ProgressDisplay& display, std::atomic<bool>& stopAll);

    // y: this file; n: keep it; a: this and every later file of the call;
    // q: keep it and stop. The end of the input keeps this and every later
    // file.
    Answer Ask(const QString& file);

    // The answer a typed line gives; nothing for a line that is no answer.
    static std::optional<Answer> AnswerOfLine(const QString& line);

private:
    Answer AskOnTerminal(const QString& file);
    // The next line typed, without its end; nothing at the end of the input
    // or when a stop is wanted.
    std::optional<std::string> ReadLine();

    int answers_;
    std::string unread_; // what was read past the last line taken
    bool endOfInput_ = false;
    ProgressDisplay& display_;
    std::atomic<bool>& stopAll_;
    std::mutex lock_;
    bool yesToAll_ = false;
};

} // namespace framory::cli
