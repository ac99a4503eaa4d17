#include "uninstall/Removal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framory::uninstall {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
        return *this;
    }
    int get() const { return fd_; }
    int release() { int f = fd_; fd_ = -1; return f; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

bool isCleanAbsolute(const QString& path)
{
    return path.startsWith('/') && QDir::cleanPath(path) == path && path != "/";
}

// `relative` below the folder `root`: true with the part below it.
bool below(const QString& root, const QString& path, QString* relative)
{
    if (root.isEmpty()) return false;
    const QString prefix = root == "/" ? root : root + "/";
    if (!path.startsWith(prefix) || path.size() == prefix.size()) return false;
    *relative = path.mid(prefix.size());
    return true;
}

Outcome unlinkBelow(const QString& root, const QString& relative)
{
    Fd dir(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) return Outcome::Skipped;
    const QStringList parts = relative.split('/');
    for (int i = 0; i + 1 < parts.size(); ++i) {
        // A symbolic link on the way would lead out of the allowed folder.
        Fd next(::openat(dir.get(), QFile::encodeName(parts[i]).constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.ok()) return Outcome::Skipped;
        dir = std::move(next);
    }
    // unlinkat removes a final symbolic link itself, never its target.
    if (::unlinkat(dir.get(), QFile::encodeName(parts.last()).constData(), 0) != 0) return Outcome::Skipped;
    return Outcome::Removed;
}

} // namespace

bool isFirstRun(const QString& executablePath)
{
    return QFileInfo(executablePath).fileName() == QLatin1String("Uninstall");
}

bool loadUninstallList(const QString& path, QStringList* lines, QByteArray* bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = f.readAll();
    if (data.isEmpty()) return false;
    QStringList result;
    for (QByteArray line : data.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        result << QString::fromLocal8Bit(line);
    }
    // The last line ends in CR LF, which leaves one empty piece behind it.
    if (data.endsWith('\n')) result.removeLast();
    if (result.isEmpty() || result.first() != QLatin1String(kUninstallMarker)) return false;
    *lines = result;
    if (bytes) *bytes = data;
    return true;
}

AllowedPlaces allowedPlaces(const QStringList& lines, const QByteArray& listBytes,
                            const system::ShellFolders& folders)
{
    AllowedPlaces places;
    places.desktopFolder = system::withoutTrailingSlash(folders.desktop);
    if (!folders.programs.isEmpty())
        places.groupFolder = system::withoutTrailingSlash(folders.programs) + "/" + kGroupName;
    if (lines.size() >= 2) {
        const QString own = lines.last();
        const QString dir = QFileInfo(own).path();
        if (isCleanAbsolute(own) && own.endsWith("/Uninstall.txt") && dir != "/") {
            QFile f(own);
            if (f.open(QIODevice::ReadOnly) && f.readAll() == listBytes) places.installDir = dir;
        }
    }
    return places;
}

Outcome removeListedFile(const AllowedPlaces& places, const QString& line)
{
    // The system would see the name only up to a NUL: another file.
    if (!isCleanAbsolute(line) || line.contains(QChar(0))) return Outcome::Refused;
    QString relative;
    if (below(places.installDir, line, &relative)) return unlinkBelow(places.installDir, relative);
    if (!places.desktopFolder.isEmpty() && line == places.desktopFolder + "/Framory.desktop")
        return unlinkBelow(places.desktopFolder, "Framory.desktop");
    if (below(places.groupFolder, line, &relative) && !relative.contains('/'))
        return unlinkBelow(places.groupFolder, relative);
    return Outcome::Refused;
}

bool removeGroup(const QString& programsFolder)
{
    if (programsFolder.isEmpty()) return false;
    const QByteArray programs = QFile::encodeName(programsFolder);
    Fd parent(::open(programs.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.ok()) return errno == ENOENT;  // no applications folder: no group either
    Fd group(::openat(parent.get(), kGroupName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!group.ok()) return true;
    DIR* d = ::fdopendir(group.release());
    if (!d) return true;
    while (dirent* e = ::readdir(d)) {
        struct stat st;
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
    ::unlinkat(parent.get(), kGroupName, AT_REMOVEDIR);
    return true;
}

} // namespace framory::uninstall
