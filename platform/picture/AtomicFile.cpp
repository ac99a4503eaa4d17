#include "platform/picture/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framory {
namespace {

std::string systemReason(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// The umask is read, never set: setting it to read it back would leave it 0
// for a moment, and a file another thread creates in that moment would be
// writable by everyone. The kernel reports it in /proc/self/status; without
// /proc the common default stands in.
mode_t processUmask()
{
    constexpr mode_t fallback = 022;
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fallback;
    char text[4096];
    std::size_t used = 0;
    ssize_t n;
    while (used < sizeof text - 1 && (n = ::read(fd, text + used, sizeof text - 1 - used)) > 0)
        used += static_cast<std::size_t>(n);
    ::close(fd);
    text[used] = '\0';
    const char* line = std::strstr(text, "\nUmask:");
    if (!line)
        return fallback;
    char* end = nullptr;
    const unsigned long mask = std::strtoul(line + 7, &end, 8);
    return end == line + 7 ? fallback : static_cast<mode_t>(mask & 0777);
}

} // namespace

SaveResult writeAtomically(const std::string& path,
                           const std::function<void(const std::string&)>& produce,
                           const std::function<void()>& beforeRename)
{
    if (path.empty())
        return SaveResult::failure("no file name");
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string finalLeaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary file is renamed and, on failure, removed through the
    // folder itself rather than its name: should the folder be moved or
    // renamed while the picture is written, no temporary file is left in it.
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return SaveResult::failure(systemReason("cannot write in " + folder, errno));
    // The temporary name must fit the file system's name limit even when the
    // final name nearly fills it.
    const std::string tempLeafPattern = "." + finalLeaf.substr(0, 200) + ".XXXXXX";
    std::string temp = (slash == std::string::npos ? std::string() : folder) + tempLeafPattern;
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int err = errno;
        ::close(dir);
        return SaveResult::failure(systemReason("cannot write in " + folder, err));
    }
    const std::string tempLeaf = temp.substr(temp.size() - tempLeafPattern.size());
    // mkstemp makes the file private; the finished picture gets the mode any
    // newly created file of this user would have.
    ::fchmod(fd, 0666 & ~processUmask());
    ::close(fd);
    const auto fail = [&](std::string why) {
        ::unlinkat(dir, tempLeaf.c_str(), 0);
        ::close(dir);
        return SaveResult::failure(std::move(why));
    };
    try {
        produce(temp);
    } catch (const std::exception& e) {
        // The writers name the file they write, the temporary one: the
        // reason names the picture the caller asked for instead.
        std::string why = e.what();
        for (std::size_t at = why.find(temp); at != std::string::npos; at = why.find(temp, at + path.size()))
            why.replace(at, temp.size(), path);
        return fail(std::move(why));
    } catch (...) {
        return fail("unknown failure while writing " + path);
    }
    if (beforeRename)
        beforeRename();
    if (::renameat(dir, tempLeaf.c_str(), dir, finalLeaf.c_str()) != 0)
        return fail(systemReason("cannot replace " + path, errno));
    ::close(dir);
    return SaveResult::success();
}

void writeFileBytes(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> pieces)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw WriteError(systemReason("cannot open " + path, errno));
    for (const auto& piece : pieces) {
        const std::uint8_t* p = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int err = n < 0 ? errno : EIO;
                ::close(fd);
                throw WriteError(systemReason("cannot write " + path, err));
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    if (::close(fd) != 0)
        throw WriteError(systemReason("cannot write " + path, errno));
}

} // namespace framory
