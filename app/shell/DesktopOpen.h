#pragma once
// Opening a file, folder, web address or e-mail address with the program the
// desktop chooses for it (xdg-open). When nothing can open it (no xdg-open,
// no program for that kind of target), the user is told which target it was,
// so it can be opened another way.
#include <QString>
#include <QUrl>

#include <functional>

namespace framory {

// What the user reads when a target cannot be opened: the file's path, the
// e-mail address or the web address.
QString CannotOpenText(const QUrl& target);

// Starts `opener` (xdg-open unless a test names another) on the target and
// returns at once. `failed` runs with CannotOpenText when the opener cannot be
// started or reports that it found nothing to open the target with.
void OpenOnDesktop(const QUrl& target,
                   const std::function<void(const QString&)>& failed,
                   const QString& opener = QStringLiteral("xdg-open"));

// How the program's windows open addresses and files: OpenOnDesktop with a
// message box over the active window when nothing opens the target.
// Replaceable in tests.
extern std::function<void(const QUrl&)> OpenWithShell;

} // namespace framory
