// Uninstall: removes the Framory menu group and every file Setup listed.
#include "uninstall/UninstallWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(framory::uninstall::kUninstallTitle));
    QApplication::setStyle(QStringLiteral("Fusion"));
    framory::uninstall::TForm1 Form1(framory::uninstall::UninstallEnvironment::fromSystem());
    if (!Form1.FormCreate() || Form1.EndRequested)
        return Form1.ExitCode;
    Form1.show();
    return app.exec();
}
