// Framory: turns a video into still pictures.
#include "app/ProgramStart.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return framory::RunProgram(app);
}
