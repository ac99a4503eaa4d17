// The folders the installer and uninstaller write to: the user's documents and
// desktop folders and the places of the menu group (entries, the group's
// directory file and its merged menu file).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace framory::system {

// Whether this process may install for every user (effective user id 0).
bool IsAdministrator();

// A user account as the password database gives it.
struct UserAccount {
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;
    QString home;

    static std::optional<UserAccount> ofUid(uid_t uid);
};

// The normal user behind a root process started with sudo or pkexec
// (SUDO_USER, PKEXEC_UID); none when not root, or when root logged in
// directly.
std::optional<UserAccount> realUserBehindRoot();

struct ShellFolders {
    QString documents;   // no trailing slash
    QString desktop;     // no trailing slash
    QString programs;    // the applications folder menus read
    QString directories; // the desktop-directories folder beside it
    QString menus;       // the applications-merged folder of menu files
    // The owner of the desktop launcher when it is not this process's user:
    // a root install made through sudo puts it on the real user's desktop.
    std::optional<UserAccount> desktopOwner;

    // The folders of the current user. Root installs for everyone, so its
    // menu entries go to the system-wide local folders; its desktop launcher
    // goes to the real user's desktop when sudo or pkexec name one.
    static ShellFolders fromSystem();

    // The per-user places of another account, as root sees them when it
    // removes that user's installation: the defaults below the user's home
    // (the user's own environment is not known here) and the desktop folder
    // of the user's user-dirs.dirs.
    static ShellFolders ofAccount(const UserAccount& account);
};

// The desktop folder named by `home`/.config/user-dirs.dirs, else
// `home`/Desktop.
QString desktopFolderBelow(const QString& home);

// The path with every link of its existing part resolved (the part that
// does not exist yet is appended as it stands).
QString resolvedPath(const QString& path);

// Removes trailing slashes except the root's own.
QString withoutTrailingSlash(QString path);

// The folders that making `path` (absolute) would create: its missing
// ancestors and itself, outermost first; empty when it exists.
QStringList missingFolders(const QString& path);

// Of `folders`, those that exist now (what a step made of its missing ones).
QStringList existingFolders(const QStringList& folders);

} // namespace framory::system
