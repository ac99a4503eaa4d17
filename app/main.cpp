// Framory: turns a video into still pictures.
#include "app/shell/ProgramStart.h"
#include "platform/system/ThreadPoolWaiting.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    framory::StartWithPassiveThreadWaiting(argv);
    QApplication app(argc, argv);
    return framory::RunProgram(app);
}
