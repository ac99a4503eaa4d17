// Framory start-up. The real windows come with the application shell.
#include "app/video/AVProbe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Framory");
    framory::TAVProbe probe;
    QLabel window("Framory");
    window.resize(640, 400);
    window.show();
    return app.exec();
}
