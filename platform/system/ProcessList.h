// The running processes, as the uninstaller needs to see them.
#pragma once

#include <QString>
#include <QStringList>

namespace framory::system {

// The executable names of every running process: the kernel's short name
// (comm, cut at 15 characters) and the base name of the executable link,
// when readable. `procRoot` is the proc file system's mount point.
QStringList runningProcessNames(const QString& procRoot = QStringLiteral("/proc"));

// Whether a running process's name contains `part` (case-sensitive).
bool anyProcessNameContains(const QString& part, const QString& procRoot = QStringLiteral("/proc"));

} // namespace framory::system
