/*
 * Works out the folders an installation writes to and which account owns the desktop. fromSystem()
 * asks QStandardPaths for the current user's places, but under root it switches to machine-wide
 * menu folders and takes the desktop from the account that realUserBehindRoot() finds. ofAccount()
 * builds the same set from an account's home alone. The path helpers read the file system as it
 * stands at the call, so missingFolders() has to run before folders are made and existingFolders()
 * after.
 */
#include "platform/system/ShellFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <unistd.h>

namespace framory::system {

bool IsAdministrator() { return geteuid() == 0; }

QString withoutTrailingSlash(QString path)
{
    // The size check spares the root: "/usr//" becomes "/usr", while "/" stays "/".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

QString resolvedPath(const QString& path)
{
    // An empty path stays empty, so a caller can still test for a place that is not set.
    if (path.isEmpty())
        return path;
    QString existing = QDir::cleanPath(path);
    QString rest;
    // Climbs to the nearest ancestor that exists and collects the names stripped on the way. With
    // only "/a" present, "/a/b/c" leaves existing at "/a" and rest at "/b/c".
    while (!QFileInfo::exists(existing) && existing != "/" && !existing.isEmpty()) {
        const QFileInfo info(existing);
        rest = "/" + info.fileName() + rest;
        existing = info.path();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return path;
    // Joining onto a canonical "/" would give "//b", so there the rest stands alone, or "/" when
    // nothing was stripped.
    return withoutTrailingSlash(canonical == "/" ? rest.isEmpty() ? "/" : rest : canonical + rest);
}

QStringList missingFolders(const QString& path)
{
    QStringList missing;
    // Climbing yields the innermost folder first, hence prepend: with only "/a" present, "/a/b/c"
    // gives "/a/b", "/a/b/c". A relative path gives an empty list.
    for (QString p = QDir::cleanPath(path); p.startsWith('/') && p != "/" && !QFileInfo::exists(p);
         p = QFileInfo(p).path())
        missing.prepend(p);
    return missing;
}

QStringList existingFolders(const QStringList& folders)
{
    QStringList made;
    for (const QString& f : folders)
        if (QFileInfo(f).isDir())
            made << f;
    return made;
}

std::optional<UserAccount> UserAccount::ofUid(uid_t uid)
{
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    // An unknown uid returns 0 with found left null, so both are checked. The strings in pw point
    // into buf and must be copied before this function returns.
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || !found)
        return std::nullopt;
    UserAccount a;
    a.uid = pw.pw_uid;
    a.gid = pw.pw_gid;
    a.name = QString::fromLocal8Bit(pw.pw_name);
    a.home = withoutTrailingSlash(QFile::decodeName(pw.pw_dir));
    return a;
}

std::optional<UserAccount> realUserBehindRoot()
{
    if (::geteuid() != 0)
        return std::nullopt;
    std::optional<UserAccount> user;
    const QByteArray sudoUser = qgetenv("SUDO_USER");
    const QByteArray pkexecUid = qgetenv("PKEXEC_UID");
    // SUDO_USER takes precedence; PKEXEC_UID is read only when it is empty, not when its name is
    // unknown.
    if (!sudoUser.isEmpty()) {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (::getpwnam_r(sudoUser.constData(), &pw, buf, sizeof buf, &found) == 0 && found)
            user = UserAccount::ofUid(pw.pw_uid);
    } else if (!pkexecUid.isEmpty()) {
        bool ok = false;
        const uint uid = pkexecUid.toUInt(&ok);
        if (ok)
            user = UserAccount::ofUid(uid_t(uid));
    }
    // When root itself ran sudo, the name leads back to uid 0, which counts as no normal user.
    if (user && user->uid == 0)
        return std::nullopt;
    return user;
}

QString desktopFolderBelow(const QString& home)
{
    QFile dirs(home + "/.config/user-dirs.dirs");
    if (dirs.open(QIODevice::ReadOnly)) {
        for (const QByteArray& raw : dirs.readAll().split('\n')) {
            const QByteArray line = raw.trimmed();
            if (!line.startsWith("XDG_DESKTOP_DIR="))
                continue;
            // 16 is the length of "XDG_DESKTOP_DIR=".
            QString value = QString::fromUtf8(line.mid(16));
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            // "$HOME/Desk" loses its first five characters and becomes home + "/Desk".
            if (value.startsWith("$HOME"))
                value = home + value.mid(5);
            value = QDir::cleanPath(value);
            // A value that is not absolute is passed over and the search goes on with the next
            // line.
            if (value.startsWith('/'))
                return withoutTrailingSlash(value);
        }
    }
    return home + "/Desktop";
}

ShellFolders ShellFolders::fromSystem()
{
    ShellFolders f;
    f.documents = withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    f.desktop = withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (IsAdministrator()) {
        f.programs = QStringLiteral("/usr/local/share/applications");
        f.directories = QStringLiteral("/usr/local/share/desktop-directories");
        f.menus = QStringLiteral("/etc/xdg/menus/applications-merged");
        // Replaces root's own desktop and records the owner, so the launcher can be created on
        // that user's behalf.
        if (auto real = realUserBehindRoot()) {
            f.desktop = desktopFolderBelow(real->home);
            f.desktopOwner = real;
        }
    } else {
        const QString data =
            withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        const QString config =
            withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        f.programs = withoutTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
        f.directories = data + "/desktop-directories";
        f.menus = config + "/menus/applications-merged";
    }
    return f;
}

ShellFolders ShellFolders::ofAccount(const UserAccount& account)
{
    ShellFolders f;
    f.documents = account.home + "/Documents";
    f.desktop = desktopFolderBelow(account.home);
    f.programs = account.home + "/.local/share/applications";
    f.directories = account.home + "/.local/share/desktop-directories";
    f.menus = account.home + "/.config/menus/applications-merged";
    return f;
}

} // namespace framory::system
