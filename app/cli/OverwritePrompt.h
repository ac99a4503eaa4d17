#pragma once
// --overwrite=ask: the question for an existing file, asked on the terminal
// and answered on standard input, one at a time however many videos run.
#include "app/cli/ProgressLine.h"
#include "app/engine/ConversionEngine.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>

namespace framory::cli {

class OverwritePrompt {
public:
    // `stopAll` is raised by the answer "quit", which ends every run.
    OverwritePrompt(std::FILE* answers, ProgressDisplay& display, std::atomic<bool>& stopAll);

    // y: this file; n: keep it; a: this and every later file of the call;
    // q: keep it and stop. The end of the input keeps this and every later
    // file.
    Answer Ask(const QString& file);

    // The answer a typed line gives; nothing for a line that is no answer.
    static std::optional<Answer> AnswerOfLine(const QString& line);

private:
    std::FILE* answers_;
    ProgressDisplay& display_;
    std::atomic<bool>& stopAll_;
    std::mutex lock_;
    bool yesToAll_ = false;
    bool inputEnded_ = false;
};

} // namespace framory::cli
