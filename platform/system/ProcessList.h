// Running processes: which programs run from where, and starting one.
#pragma once

#include "platform/system/ShellFolders.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace framory::system {

// Whether a running process's executable lies in `folder` (directly) and
// its file name contains `part` (case-sensitive). Read from the executable
// links of the proc file system mounted at `procRoot`; a process whose link
// this user may not read (another user's) is not counted.
bool programRunsFrom(const QString& folder, const QString& part, const QString& procRoot = QStringLiteral("/proc"));

// Starts `program` with `arguments` in `folder`, detached from this
// process. With `user`, the program runs as that user, with HOME, USER and
// LOGNAME of that user and without root's XDG and sudo variables (root
// starting a program for the user behind sudo).
bool startDetachedAs(const QString& program,
                     const QString& folder,
                     const std::optional<UserAccount>& user,
                     const QStringList& arguments = {});

} // namespace framory::system
