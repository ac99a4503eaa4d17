// Framory: turns a video into still pictures.
#include "app/ProgramStart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // --help and --version answer on the terminal, before any window system
    // is needed
    if (const std::optional<int> answered = framory::AnswerTerminalOptions(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    return framory::RunProgram(app);
}
