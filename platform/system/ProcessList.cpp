#include "platform/system/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace framory::system {

QStringList runningProcessNames(const QString& procRoot)
{
    QStringList names;
    const QDir proc(procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile comm(proc.filePath(entry + "/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll()).trimmed();
        // The link of another user's process is unreadable; comm still names it.
        const QString exe = QFileInfo(proc.filePath(entry + "/exe")).symLinkTarget();
        if (!exe.isEmpty()) {
            QString base = QFileInfo(exe).fileName();
            if (base.endsWith(" (deleted)")) base.chop(10);
            names << base;
        }
    }
    return names;
}

bool anyProcessNameContains(const QString& part, const QString& procRoot)
{
    for (const QString& name : runningProcessNames(procRoot))
        if (name.contains(part, Qt::CaseSensitive)) return true;
    return false;
}

} // namespace framory::system
