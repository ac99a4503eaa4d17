// The folders the installer and uninstaller write to: the user's documents and
// desktop folders and the applications folder that holds menu entries.
#pragma once

#include <QString>

namespace framory::system {

// Whether this process may install for every user (effective user id 0).
bool IsAdministrator();

struct ShellFolders {
    QString documents;  // no trailing slash
    QString desktop;    // no trailing slash
    QString programs;   // the applications folder menus read; no trailing slash

    // The folders of the current user. Root installs for everyone, so its
    // menu entries go to the system-wide local applications folder.
    static ShellFolders fromSystem();
};

// Removes trailing slashes except the root's own.
QString withoutTrailingSlash(QString path);

} // namespace framory::system
