// FramorySetup: the installer, carrying every installed file inside itself.
#include "setup/SetupWizard.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(framory::setup::kSetupTitle));
    QApplication::setStyle(QStringLiteral("Fusion"));
    framory::setup::TForm1 Form1;
    Form1.show();
    return app.exec();
}
