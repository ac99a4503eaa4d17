#include "app/shell/DesktopOpen.h"

#include "app/shell/Messages.h"

#include <QApplication>
#include <QProcess>

namespace framory {

QString CannotOpenText(const QUrl& target)
{
    QString what;
    if (target.isLocalFile())
        what = target.toLocalFile();
    else if (target.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        what = target.path();
    else
        what = target.toString();
    return QStringLiteral("No program could open\n%1\nPlease open it with a program of your choice.").arg(what);
}

void OpenOnDesktop(const QUrl& target, const std::function<void(const QString&)>& failed, const QString& opener)
{
    // The process has no parent: a browser that xdg-open runs in the
    // foreground lives on when Framory ends, and the object goes with it.
    auto* run = new QProcess;
    run->setProgram(opener);
    run->setArguments({target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded)});
    run->setStandardInputFile(QProcess::nullDevice());
    run->setStandardOutputFile(QProcess::nullDevice());
    run->setStandardErrorFile(QProcess::nullDevice());
    const QString text = CannotOpenText(target);
    QObject::connect(run, &QProcess::errorOccurred, run, [run, failed, text](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        run->deleteLater();
        if (failed)
            failed(text);
    });
    QObject::connect(run, &QProcess::finished, run, [run, failed, text](int code, QProcess::ExitStatus status) {
        run->deleteLater();
        // xdg-open: 0 opened, 1 bad command line, 2 file missing, 3 no tool
        // for it, 4 the opening failed
        if ((status != QProcess::NormalExit || code != 0) && failed)
            failed(text);
    });
    run->start();
}

std::function<void(const QUrl&)> OpenWithShell = [](const QUrl& url) {
    OpenOnDesktop(url, [](const QString& text) { ShowMessage(QApplication::activeWindow(), text); });
};

} // namespace framory
