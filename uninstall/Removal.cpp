/*
 * Decides which listed files a process may delete and unlinks them relative to directory
 * descriptors that it keeps open. The RemovalPlan constructor comes first: it matches the list
 * against the copy in the installation folder, takes the owner from that copy, reads the log, and
 * only then settles the owner's desktop and menu places. After that, locate turns a list line into
 * an open folder plus a name, both for linesWithoutRights, which only looks, and for removeLine,
 * which deletes. These two and removeGroup share the folder cache filled by heldEntry. Folders
 * from the log go separately, through removeMadeFolders, which succeeds only on folders emptied
 * beforehand.
 */
#include "uninstall/Removal.h"

#include "platform/system/InstallLog.h"
#include "platform/system/MenuGroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framory::uninstall {

namespace {

QByteArray readAllFrom(int fd)
{
    QByteArray data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal can interrupt the read before any byte arrives; without the retry that would
        // pass for the end of the file.
        if (n < 0 && errno == EINTR)
            continue;
        // An error ends the loop just as end of file does, so the caller gets what was read so
        // far. A list cut short this way fails the byte comparison in the constructor.
        if (n <= 0)
            break;
        data.append(buf, n);
    }
    return data;
}

// Exact, case-sensitive match, so locate does not accept another application's entry in the same
// folder.
bool isMenuEntryFile(const QString& name)
{
    for (const system::MenuEntry& e : system::kMenuEntries)
        if (name == QLatin1String(e.file))
            return true;
    return false;
}

} // namespace

bool isFirstRun(const QString& executablePath)
{
    return QFileInfo(executablePath).fileName() == QLatin1String("Uninstall");
}

bool loadUninstallList(const QString& path, QStringList* lines, QByteArray* bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    if (data.isEmpty())
        return false;
    QStringList result;
    for (QByteArray line : data.split('\n')) {
        // "A\r\nB\r\n" splits into "A\r", "B\r" and an empty piece; one CR is cut from each here
        // and the empty piece goes after the loop.
        if (line.endsWith('\r'))
            line.chop(1);
        result << QString::fromLocal8Bit(line);
    }
    // The last line ends in CR LF, which leaves one empty piece behind it.
    if (data.endsWith('\n'))
        result.removeLast();
    // The outputs are written only past this test, so a failed load leaves the caller's variables
    // as they were.
    if (result.isEmpty() || result.first() != QLatin1String(kUninstallMarker))
        return false;
    *lines = result;
    // The raw bytes are handed out as well because the constructor compares them with the
    // installed list, and the split lines no longer tell CR LF from LF.
    if (bytes)
        *bytes = data;
    return true;
}

FoldersOfUser foldersOfUserFromSystem(const system::ShellFolders& own)
{
    // Captures a copy of the folders, so the returned function can outlive the argument.
    return [own](uid_t uid) {
        // Tested first, so root asking about uid 0 also gets its own folders; the branch below
        // answers a normal user whose list belongs to root.
        if (uid == ::geteuid())
            return own;
        system::ShellFolders f;
        if (uid == 0) {
            // A root installation: the system-wide menu places; its launcher
            // lies on some user's desktop and is recognised by its owner.
            f.programs = QStringLiteral("/usr/local/share/applications");
            f.directories = QStringLiteral("/usr/local/share/desktop-directories");
            f.menus = QStringLiteral("/etc/xdg/menus/applications-merged");
            if (auto root = system::UserAccount::ofUid(0))
                f.desktop = system::desktopFolderBelow(root->home);
            return f;
        }
        if (auto account = system::UserAccount::ofUid(uid))
            return system::ShellFolders::ofAccount(*account);
        return f;
    };
}

RemovalPlan::RemovalPlan(const QStringList& lines,
                         const QByteArray& listBytes,
                         const FoldersOfUser& foldersOf,
                         AccountOf accountOf)
    : accountOf_(std::move(accountOf))
{
    // Stands until the list is proven. With an unproven list installDir_ stays empty, and locate
    // then accepts only the launcher and menu entries in this user's own places.
    owner_ = ::geteuid();
    QString folder, name;
    // A last line "/opt/x/Uninstall.txt" gives the folder "/opt/x"; the marker line alone is not
    // enough.
    if (lines.size() >= 2 && system::splitCleanPath(lines.last(), &folder, &name) && name == "Uninstall.txt" &&
        folder != "/") {
        system::Fd dir = system::openFolderFromRoot(folder);
        if (dir.ok()) {
            const system::Fd list(::openat(dir.get(), "Uninstall.txt", O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            struct stat st;
            // Type, owner and content all come from the one open descriptor, so they describe the
            // same file even if the name is pointed elsewhere meanwhile.
            if (list.ok() && ::fstat(list.get(), &st) == 0 && S_ISREG(st.st_mode) &&
                readAllFrom(list.get()) == listBytes) {
                installFolder_ = std::move(dir);
                installDir_ = folder;
                owner_ = st.st_uid;
                // Needs installFolder_ and owner_, so it comes after both are set.
                readLog();
            }
        }
    }
    // Resolved because locate compares these paths as text with the folders in the list.
    places_ = foldersOf(owner_);
    for (QString* place : {&places_.desktop, &places_.programs, &places_.directories, &places_.menus})
        *place = system::resolvedPath(*place);
}

RemovalPlan::~RemovalPlan() = default;

// The log must be a regular file of the list's owner, no larger than 65536 bytes. Otherwise
// madeFolders_ stays empty and removeMadeFolders removes nothing.
void RemovalPlan::readLog()
{
    const system::Fd log(::openat(installFolder_.get(), system::kInstallLogFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!log.ok() || ::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner_ || st.st_size > 65536)
        return;
    for (const QByteArray& line : readAllFrom(log.get()).split('\n'))
        if (line.startsWith(system::kFolderMadeLine))
            madeFolders_ << QFile::decodeName(line.mid(int(std::strlen(system::kFolderMadeLine))));
}

void RemovalPlan::removeMadeFolders()
{
    const QStringList places{installDir_, places_.desktop, places_.programs, places_.directories, places_.menus};
    QStringList innermostFirst = madeFolders_;
    // More slashes means deeper: "/a/b/c" has three and goes before "/a/b" with two, so a parent
    // has already lost its listed subfolders when its turn comes.
    std::sort(innermostFirst.begin(), innermostFirst.end(),
              [](const QString& a, const QString& b) { return a.count('/') > b.count('/'); });
    for (const QString& path : innermostFirst) {
        QString parent, name;
        if (!system::splitCleanPath(path, &parent, &name))
            continue;
        // A place, a folder above one, or a folder inside the installation.
        const bool ours = std::any_of(places.begin(), places.end(),
                                      [&](const QString& place) {
                                          // The added slash keeps to whole names: for the place
                                          // "/home/u/.local/share", "/home/u/.local" counts as a
                                          // folder above it and "/home/u/.loc" does not.
                                          return !place.isEmpty() && (place == path || place.startsWith(path + "/"));
                                      }) ||
                          (!installDir_.isEmpty() && path.startsWith(installDir_ + "/"));
        if (!ours)
            continue;
        const system::Fd above = system::openFolderFromRoot(parent);
        struct stat st;
        if (!above.ok() || ::fstatat(above.get(), QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        if (::geteuid() == 0 && owner_ != 0 && st.st_uid != owner_)
            continue;
        // Fails, and so keeps the folder, unless it is empty.
        ::unlinkat(above.get(), QFile::encodeName(name).constData(), AT_REMOVEDIR);
    }
}

// Failed openings are cached too, so a path gets the same answer for the plan's lifetime. Map
// entries do not move on insertion, so earlier references and descriptor numbers stay valid.
const RemovalPlan::Held& RemovalPlan::heldEntry(const QString& path)
{
    auto it = held_.find(path);
    if (it != held_.end())
        return it->second;
    // Folders inside the installation are opened from the held installation folder, which ties
    // them to the one that was proven. The folder itself is duplicated, so that this entry and
    // installFolder_ each close their own descriptor.
    Held h;
    if (!installDir_.isEmpty() && path.startsWith(installDir_ + "/"))
        h.fd = system::openFolderBelow(installFolder_.get(), path.mid(installDir_.size() + 1));
    else if (!installDir_.isEmpty() && path == installDir_)
        h.fd = system::Fd(::fcntl(installFolder_.get(), F_DUPFD_CLOEXEC, 0));
    else
        h.fd = system::openFolderFromRoot(path);
    // Must directly follow the opening, before another call can overwrite errno.
    h.error = h.fd.ok() ? 0 : errno;
    return held_.emplace(path, std::move(h)).first->second;
}

// True means the line names an allowed place, not that its folder could be opened: callers must
// check target->folder for -1 and read target->error. The descriptor is borrowed from held_, so
// callers must not close it.
bool RemovalPlan::locate(const QString& line, Target* target)
{
    QString folder, name;
    if (!system::splitCleanPath(line, &folder, &name))
        return false;
    bool allowed = false;
    // With "/opt/x" installed, "/opt/x" and "/opt/x/lib" match, while "/opt/xy" does not.
    if (!installDir_.isEmpty() && (folder == installDir_ || folder.startsWith(installDir_ + "/"))) {
        allowed = true;
    } else if (name == QLatin1String("Framory.desktop")) {
        if (!places_.desktop.isEmpty() && folder == places_.desktop) {
            allowed = true;
        } else if (owner_ == 0 && !installDir_.isEmpty()) {
            // A root installation made through sudo put the launcher on the
            // real user's desktop, owned by that user.
            const Held& h = heldEntry(folder);
            struct stat st;
            if (h.fd.ok() && ::fstatat(h.fd.get(), "Framory.desktop", &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                st.st_uid != 0) {
                // The file's owner only suggests whose desktop this is; the folder must also equal
                // that account's resolved desktop path.
                if (auto user = accountOf_(st.st_uid))
                    allowed = system::resolvedPath(system::desktopFolderBelow(user->home)) == folder;
            }
        }
        target->usersPlace = true;
    } else if (!places_.programs.isEmpty() && folder == places_.programs && isMenuEntryFile(name)) {
        allowed = true;
        // Root's menu folder is system-wide and lies in no home, so the home check in usersOwnFile
        // would not fit it.
        target->usersPlace = owner_ != 0;
    }
    if (!allowed)
        return false;
    const Held& h = heldEntry(folder);
    target->folder = h.fd.get();
    target->error = h.error;
    target->folderPath = folder;
    target->name = name;
    return true;
}

bool RemovalPlan::usersOwnFile(int folder, const QString& folderPath, const struct stat& file) const
{
    if (::geteuid() != 0)
        return true;
    // The folder is the one held open since the check, so its owner is the
    // owner of the folder the file really lies in.
    struct stat dir;
    if (::fstat(folder, &dir) != 0 || dir.st_uid != file.st_uid)
        return false;
    if (owner_ != 0 && dir.st_uid != owner_)
        return false;
    const std::optional<system::UserAccount> user = accountOf_(dir.st_uid);
    if (!user || user->home.isEmpty())
        return false;
    // Resolved like the folder paths it is compared with. The home "/home/u" covers
    // "/home/u/Desktop" but not "/home/u2/Desktop", and a home of "/" is turned down because it
    // bounds nothing.
    const QString home = system::resolvedPath(user->home);
    return home != "/" && (folderPath == home || folderPath.startsWith(home + "/"));
}

bool RemovalPlan::mayRemove(int folder, const QString& name) const
{
    // Deleting a name takes write and search rights on the folder, not on the file. AT_EACCESS
    // tests the effective ids, the ones unlinkat goes by, instead of the real ones.
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    struct stat dir, file;
    if (::fstat(folder, &dir) != 0)
        return false;
    // In a sticky folder only the owners of the file or the folder may.
    if ((dir.st_mode & S_ISVTX) && dir.st_uid != ::geteuid() && ::geteuid() != 0 &&
        ::fstatat(folder, QFile::encodeName(name).constData(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
        file.st_uid != ::geteuid())
        return false;
    return true;
}

QStringList RemovalPlan::linesWithoutRights(const QStringList& lines)
{
    QStringList lacking;
    for (const QString& line : lines) {
        Target t;
        if (!locate(line, &t))
            continue;
        if (t.folder < 0) {
            // Without access to the folder the file cannot be looked up, so the line is reported
            // as lacking rights; other failures, such as a missing folder, are not a matter of
            // rights.
            if (t.error == EACCES)
                lacking << line;
            continue;
        }
        struct stat st;
        if (::fstatat(t.folder, QFile::encodeName(t.name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!mayRemove(t.folder, t.name))
            lacking << line;
    }
    return lacking;
}

bool RemovalPlan::removeGroup()
{
    const Held& programs = heldEntry(places_.programs);
    if (!programs.fd.ok())
        return programs.error == ENOENT;
    // Root removing a user's group removes only that user's files from
    // that user's folders.
    const bool usersGroup = owner_ != 0;
    // Best effort for one file: an unopened folder, a missing name, a directory or a failed unlink
    // is passed over and does not change removeGroup's result.
    auto removeIn = [&](const QString& path, const char* name) {
        const int folder = heldEntry(path).fd.get();
        struct stat st;
        if (folder < 0 || ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            return;
        if (usersGroup && !usersOwnFile(folder, path, st))
            return;
        ::unlinkat(folder, name, 0);
    };
    removeIn(places_.menus, system::kMenuFile);
    removeIn(places_.directories, system::kDirectoryFile);
    for (const system::MenuEntry& e : system::kMenuEntries)
        removeIn(places_.programs, e.file);
    return true;
}

RemovalPlan::Outcome RemovalPlan::removeLine(const QString& line)
{
    Target t;
    if (!locate(line, &t))
        return Outcome::Refused;
    // A folder that is gone took the file with it.
    if (t.folder < 0)
        return t.error == ENOENT ? Outcome::Removed : Outcome::Remains;
    const QByteArray name = QFile::encodeName(t.name);
    struct stat st;
    if (::fstatat(t.folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::Removed : Outcome::Remains;
    if (S_ISDIR(st.st_mode))
        return Outcome::Remains; // folders are never removed
    // Comes before the plain owner test, so a launcher or menu entry that fails here is reported
    // as Foreign and not as Remains.
    if (t.usersPlace && !usersOwnFile(t.folder, t.folderPath, st))
        return Outcome::Foreign;
    // Root removing a user's installation removes only that user's files.
    if (::geteuid() == 0 && owner_ != 0 && st.st_uid != owner_)
        return Outcome::Remains;
    // unlinkat removes a symbolic link itself, never its target.
    if (::unlinkat(t.folder, name.constData(), 0) != 0 && errno != ENOENT)
        return Outcome::Remains;
    // Also reached when unlinkat reports ENOENT, meaning the file vanished between the check and
    // the delete.
    return Outcome::Removed;
}

} // namespace framory::uninstall
