// File operations that never follow a symbolic link. The installer and the
// uninstaller may run as root in folders another user can change: a folder
// is opened once, from "/" down, and everything after that happens relative
// to the open folder, so a name swapped for a link in between is never
// followed anywhere else.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

class QIODevice;

namespace framory::system {

// An open folder (or file) descriptor, closed when the handle goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release();
    void reset();

private:
    int fd_ = -1;
};

// Opens the folder `path` (absolute) component by component from "/" with
// O_NOFOLLOW: a symbolic link anywhere on the way fails with ELOOP or
// ENOTDIR. errno tells why on failure.
Fd openFolderFromRoot(const QString& path);

// Opens the folder `relative` ("a" or "a/b", no "." or "..") below `folder`
// the same way.
Fd openFolderBelow(int folder, const QString& relative);

// The folder part and the name of an absolute path, checked to be clean
// ("/a/b/c" gives "/a/b" and "c"). False for "/", relative or unclean paths.
bool splitCleanPath(const QString& path, QString* folder, QString* name);

// Writes a file `name` inside the open folder: a new file under a temporary
// name (O_CREAT | O_EXCL | O_NOFOLLOW), filled by `fill`, given `mode`, then
// renamed over `name` within the same folder. A link planted as `name` is
// replaced, never written through; a reader never sees half a file.
bool writeFileIn(int folder,
                 const QString& name,
                 mode_t mode,
                 const std::function<bool(QIODevice& out, QString* error)>& fill,
                 QString* error);
bool writeFileIn(int folder, const QString& name, mode_t mode, const QByteArray& bytes, QString* error);

// The same, for a folder given by path: the folder may be reached through
// links (it is the caller's own place), the file itself never is.
bool writeFileAt(const QString& folderPath, const QString& name, mode_t mode, const QByteArray& bytes, QString* error);

// Writes the file as the user `uid`/`gid` (a child process that drops to
// that user does it), so the file belongs to that user and the write can
// reach nothing that user could not reach. Used by root for a file in a
// normal user's folder. Falls back to writeFileAt when uid is this process's.
bool writeFileAsUser(uid_t uid,
                     gid_t gid,
                     const QString& folderPath,
                     const QString& name,
                     mode_t mode,
                     const QByteArray& bytes,
                     QString* error);

} // namespace framory::system
