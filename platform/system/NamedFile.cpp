#include "platform/system/NamedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framory {

namespace {

// The descriptor of `path` opened for reading without waiting for a pipe's
// writer, with what it is; -1 and the error when it cannot be opened.
int OpenWithoutBlocking(const std::string& path, struct stat& st, int& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    error = 0;
    return fd;
}

} // namespace

NamedFileKind CheckNamedFile(const std::string& path, int* error)
{
    struct stat st {};
    int err = 0;
    const int fd = OpenWithoutBlocking(path, st, err);
    if (error)
        *error = err;
    if (fd < 0) {
        // a folder the user may not read is still a folder, not a video
        struct stat named {};
        if (err == ENOENT || err == ENOTDIR)
            return ::lstat(path.c_str(), &named) == 0 ? NamedFileKind::Unreadable : NamedFileKind::Missing;
        if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode) && !S_ISBLK(named.st_mode))
            return NamedFileKind::NotAFile;
        return NamedFileKind::Unreadable;
    }
    ::close(fd);
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) ? NamedFileKind::Readable : NamedFileKind::NotAFile;
}

std::optional<std::string> ReadRegularFileStart(const std::string& path, std::size_t size)
{
    struct stat st {};
    int err = 0;
    const int fd = OpenWithoutBlocking(path, st, err);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> start;
    if (S_ISREG(st.st_mode)) {
        std::string bytes(size, '\0');
        ssize_t n;
        do {
            n = ::pread(fd, bytes.data(), size, 0);
        } while (n < 0 && errno == EINTR);
        if (n >= 0) {
            bytes.resize(static_cast<std::size_t>(n));
            start = std::move(bytes);
        }
    }
    ::close(fd);
    return start;
}

} // namespace framory
