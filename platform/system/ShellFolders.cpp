#include "platform/system/ShellFolders.h"

#include <QDir>
#include <QStandardPaths>

#include <unistd.h>

namespace framory::system {

bool IsAdministrator()
{
    return geteuid() == 0;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

ShellFolders ShellFolders::fromSystem()
{
    ShellFolders f;
    f.documents = withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    f.desktop = withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (IsAdministrator())
        f.programs = QStringLiteral("/usr/local/share/applications");
    else
        f.programs = withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
    return f;
}

} // namespace framory::system
