/*
 * Opens folders one path component at a time without following links, and writes files so that a
 * reader finds the old content or the complete new one. Each write goes to a randomly named
 * temporary file in the destination folder, gets its final mode and is then renamed to its real
 * name; a reported failure removes the temporary file. The variants taking bytes end in the
 * callback form of writeFileIn, except when writing for another user: then a forked child drops to
 * that user, does the same steps with plain system calls and returns its errno as exit status.
 */
#include "platform/system/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace framory::system {

// Closes the descriptor held so far before taking over the other's; without the self check, an
// object assigned to itself would lose its descriptor.
Fd& Fd::operator=(Fd&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release()
{
    const int f = fd_;
    fd_ = -1;
    return f;
}

void Fd::reset()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

// O_NOFOLLOW guards the last component of a path only, which is why folders are opened one
// component at a time.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool cleanComponent(const QString& c)
{
    return !c.isEmpty() && c != "." && c != ".." && !c.contains('/') && !c.contains(QChar(0));
}

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The 64-bit random number is written in base 36 to keep the name short. A name already in use
// makes the O_EXCL open fail; there is no second attempt.
QByteArray temporaryName(const QString& name)
{
    return QFile::encodeName("." + name + "." + QString::number(QRandomGenerator::global()->generate64(), 36));
}

} // namespace

Fd openFolderFromRoot(const QString& path)
{
    // The path must already be in its cleaned form: "/a/../b" and "/a/" are refused with EINVAL
    // instead of being tidied up.
    if (!path.startsWith('/') || QDir::cleanPath(path) != path) {
        errno = EINVAL;
        return Fd();
    }
    Fd dir(::open("/", kFolderFlags));
    if (!dir.ok() || path == "/")
        return dir;
    return openFolderBelow(dir.get(), path.mid(1));
}

Fd openFolderBelow(int folder, const QString& relative)
{
    const QStringList parts = relative.split('/');
    // Works on a duplicate, so the caller's descriptor stays open while the loop closes each
    // folder it leaves.
    Fd dir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    for (const QString& part : parts) {
        if (!dir.ok())
            return dir;
        // An empty `relative` splits into one empty part and so ends here with EINVAL.
        if (!cleanComponent(part)) {
            errno = EINVAL;
            return Fd();
        }
        dir = Fd(::openat(dir.get(), QFile::encodeName(part).constData(), kFolderFlags));
    }
    return dir;
}

bool splitCleanPath(const QString& path, QString* folder, QString* name)
{
    if (!path.startsWith('/') || path == "/" || QDir::cleanPath(path) != path || path.contains(QChar(0)))
        return false;
    // "/a/b.txt" gives "/a" and "b.txt"; "/b.txt" gives "/" and "b.txt".
    const qsizetype slash = path.lastIndexOf('/');
    *folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    *name = path.mid(slash + 1);
    return true;
}

bool writeFileIn(int folder,
                 const QString& name,
                 mode_t mode,
                 const std::function<bool(QIODevice& out, QString* error)>& fill,
                 QString* error)
{
    if (!cleanComponent(name)) {
        if (error)
            *error = name + ": " + errnoText(EINVAL);
        return false;
    }
    const QByteArray tmp = temporaryName(name);
    // Mode 0600 keeps the unfinished content from other users until the final mode is set.
    const int fd = ::openat(folder, tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error)
            *error = name + ": " + errnoText(errno);
        return false;
    }
    QFile out;
    if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlinkat(folder, tmp.constData(), 0);
        if (error)
            *error = name + ": " + out.errorString();
        return false;
    }
    QString why;
    // Flushing here brings write errors to light before the rename can replace a good file. A
    // reason given by `fill` takes precedence over the device's own.
    bool ok = fill(out, &why) && out.flush();
    if (!ok && why.isEmpty())
        why = out.errorString();
    // fchmod ignores the umask, so the file gets exactly `mode`. It needs the descriptor, hence
    // its place before close.
    if (ok && ::fchmod(fd, mode) != 0) {
        ok = false;
        why = errnoText(errno);
    }
    out.close();
    if (!ok) {
        ::unlinkat(folder, tmp.constData(), 0);
        if (error)
            *error = name + ": " + why;
        return false;
    }
    if (::renameat(folder, tmp.constData(), folder, QFile::encodeName(name).constData()) != 0) {
        // Saved first, since unlinkat may change errno.
        const int err = errno;
        ::unlinkat(folder, tmp.constData(), 0);
        if (error)
            *error = name + ": " + errnoText(err);
        return false;
    }
    return true;
}

bool writeFileIn(int folder, const QString& name, mode_t mode, const QByteArray& bytes, QString* error)
{
    return writeFileIn(
        folder, name, mode, [&](QIODevice& out, QString*) { return out.write(bytes) == bytes.size(); }, error);
}

bool writeFileAt(const QString& folderPath, const QString& name, mode_t mode, const QByteArray& bytes, QString* error)
{
    Fd folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.ok()) {
        if (error)
            *error = folderPath + ": " + errnoText(errno);
        return false;
    }
    return writeFileIn(folder.get(), name, mode, bytes, error);
}

bool writeFileAsUser(uid_t uid,
                     gid_t gid,
                     const QString& folderPath,
                     const QString& name,
                     mode_t mode,
                     const QByteArray& bytes,
                     QString* error)
{
    // No change of user is needed, so no fork. The result of mkpath can be ignored: a folder still
    // absent makes writeFileAt fail with its error.
    if (uid == ::geteuid()) {
        QDir().mkpath(folderPath);
        return writeFileAt(folderPath, name, mode, bytes, error);
    }
    if (!cleanComponent(name) || !folderPath.startsWith('/')) {
        if (error)
            *error = name + ": " + errnoText(EINVAL);
        return false;
    }
    // Everything the child needs is made before the fork: after it only
    // plain system calls run.
    std::vector<QByteArray> prefixes; // the folder and its parents, to create if missing
    const QStringList parts = QDir::cleanPath(folderPath).split('/', Qt::SkipEmptyParts);
    QString walked;
    for (const QString& p : parts) {
        // "/home/u/x" yields "/home", "/home/u" and "/home/u/x", parents first as mkdir needs
        // them.
        walked += "/" + p;
        prefixes.push_back(QFile::encodeName(walked));
    }
    const QByteArray folder = QFile::encodeName(QDir::cleanPath(folderPath));
    const QByteArray tmp = temporaryName(name);
    const QByteArray target = QFile::encodeName(name);

    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error)
            *error = name + ": " + errnoText(errno);
        return false;
    }
    if (pid == 0) {
        // The user ID goes last: once it is given up, the process may no longer change its groups.
        if (::setgroups(1, &gid) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(errno ? errno : EPERM);
        ::umask(022);
        // Failures are ignored because existing folders report one too; a folder that could not be
        // made shows in the open below.
        for (const QByteArray& p : prefixes)
            ::mkdir(p.constData(), 0755);
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            ::_exit(errno);
        const int fd = ::openat(dir, tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            ::_exit(errno);
        const char* data = bytes.constData();
        size_t left = size_t(bytes.size());
        while (left > 0) {
            const ssize_t n = ::write(fd, data, left);
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as an I/O error, otherwise the loop might never end.
            if (n <= 0) {
                const int err = n < 0 ? errno : EIO;
                ::unlinkat(dir, tmp.constData(), 0);
                ::_exit(err);
            }
            data += n;
            left -= size_t(n);
        }
        // Evaluated left to right, so a failed fchmod or close prevents the rename and the old
        // file stays.
        if (::fchmod(fd, mode) != 0 || ::close(fd) != 0 ||
            ::renameat(dir, tmp.constData(), dir, target.constData()) != 0) {
            const int err = errno;
            ::unlinkat(dir, tmp.constData(), 0);
            ::_exit(err);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    // The exit status is the child's errno; a child ended by a signal has none and is reported as
    // EINTR.
    if (error)
        *error = folderPath + "/" + name + ": " + errnoText(WIFEXITED(status) ? WEXITSTATUS(status) : EINTR);
    return false;
}

} // namespace framory::system
