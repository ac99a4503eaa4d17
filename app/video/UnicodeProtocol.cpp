/*
 * Gives FFmpeg access to local files through its custom I/O callbacks, on top of POSIX
 * descriptors. UnicodeOpen takes the path out of an address and hands back a TUnicodeFile, which
 * NewUnicodeIOContext passes to the library as the opaque pointer that the read, write and seek
 * callbacks cast back. The context does not own the file: FreeUnicodeIOContext releases the
 * context and its buffer, UnicodeClose the descriptor and the object. The file must therefore stay
 * open for as long as the context is in use.
 */
#include "app/video/UnicodeProtocol.h"

#include "app/video/FFmpegFunctions.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace framory {

struct TUnicodeFile {
    int fd = -1;
};

namespace {
std::atomic<int> g_registrations{0};
constexpr int IOBufferSize = 64 * 1024;
} // namespace

bool RegisterUnicodeProtocol()
{
    int expected = 0;
    // Only the first call swaps 0 for 1 and returns true; later ones find 1 and return false, so
    // the count never passes 1, even with several threads.
    return g_registrations.compare_exchange_strong(expected, 1);
}

bool UnicodeProtocolRegistered() { return g_registrations.load() > 0; }
int UnicodeProtocolRegistrations() { return g_registrations.load(); }

bool IsUnicodeAddress(const std::string& address)
{
    return address.rfind(std::string(UnicodeProtocolName) + ":", 0) == 0;
}

std::string UnicodePathOf(const std::string& address)
{
    std::size_t first = address.find(':');
    if (first == std::string::npos)
        return address;
    std::size_t second = address.find(':', first + 1);
    if (second == std::string::npos)
        return address.substr(first + 1);
    // The path is what follows the second colon, and later colons belong to it: "a:b:/c:d" gives
    // "/c:d". With a single colon, "a:/x" gives "/x".
    return address.substr(second + 1);
}

int UnicodeOpen(const std::string& address, int flags, TUnicodeFile** file)
{
    *file = nullptr;
    const std::string path = UnicodePathOf(address);
    int mode = O_RDONLY;
    const bool write = flags & AVIO_FLAG_WRITE;
    const bool read = flags & AVIO_FLAG_READ;
    // Both writing modes create the file and empty an existing one; with neither flag set the file
    // is opened for reading.
    if (write && read)
        mode = O_RDWR | O_CREAT | O_TRUNC;
    else if (write)
        mode = O_WRONLY | O_CREAT | O_TRUNC;
    int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0)
        return -ENOENT;
    // A folder opens fine with O_RDONLY but is no file to read.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -ENOENT;
    }
    *file = new TUnicodeFile{fd};
    return 0;
}

int UnicodeRead(void* opaque, std::uint8_t* buffer, int size)
{
    auto* file = static_cast<TUnicodeFile*>(opaque);
    ssize_t n;
    // A signal can interrupt the call before any data arrives; that is no error, so it is tried
    // again.
    do {
        n = ::read(file->fd, buffer, static_cast<std::size_t>(size));
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    // The library wants the end of the file said, not a zero count.
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
}

int UnicodeWrite(void* opaque, const std::uint8_t* buffer, int size)
{
    auto* file = static_cast<TUnicodeFile*>(opaque);
    ssize_t n;
    do {
        n = ::write(file->fd, buffer, static_cast<std::size_t>(size));
    } while (n < 0 && errno == EINTR);
    // The count may be smaller than size, as write can take only part of the buffer.
    return n < 0 ? AVERROR(errno) : static_cast<int>(n);
}

std::int64_t UnicodeSeek(void* opaque, std::int64_t position, int whence)
{
    auto* file = static_cast<TUnicodeFile*>(opaque);
    // The library is asking for the file's size here, not for a move, so the position stays where
    // it was.
    if (whence & AVSEEK_SIZE) {
        struct stat st {};
        if (fstat(file->fd, &st) != 0)
            return AVERROR(errno);
        return st.st_size;
    }
    // The flag is taken off first, or whence would match neither SEEK_CUR nor SEEK_END below and
    // fall through to SEEK_SET.
    whence &= ~AVSEEK_FORCE;
    int how = whence == SEEK_CUR ? SEEK_CUR : whence == SEEK_END ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(file->fd, static_cast<off_t>(position), how);
    return r < 0 ? AVERROR(errno) : static_cast<std::int64_t>(r);
}

void UnicodeClose(TUnicodeFile* file)
{
    if (!file)
        return;
    if (file->fd >= 0)
        ::close(file->fd);
    delete file;
}

static int ReadThunk(void* opaque, uint8_t* buffer, int size) { return UnicodeRead(opaque, buffer, size); }
static int WriteThunk(void* opaque, uint8_t* buffer, int size) { return UnicodeWrite(opaque, buffer, size); }
static int64_t SeekThunk(void* opaque, int64_t position, int whence) { return UnicodeSeek(opaque, position, whence); }

AVIOContext* NewUnicodeIOContext(TUnicodeFile* file, bool writable)
{
    assert(ff::av_malloc && ff::avio_alloc_context && "UnicodeProtocol: libraries not bound");
    auto* buffer = static_cast<unsigned char*>(ff::av_malloc(IOBufferSize));
    if (!buffer)
        return nullptr;
    AVIOContext* io = ff::avio_alloc_context(buffer, IOBufferSize, writable ? 1 : 0, file, ReadThunk,
                                             writable ? WriteThunk : nullptr, SeekThunk);
    // The context takes over the buffer only when it is created, so on failure it is freed here;
    // file stays the caller's in both cases.
    if (!io)
        ff::av_free(buffer);
    return io;
}

void FreeUnicodeIOContext(AVIOContext** context)
{
    if (!context || !*context)
        return;
    // The library may have replaced the buffer; free whichever it holds now.
    ff::av_freep(&(*context)->buffer);
    // Frees the context alone, which is why the buffer goes first, and sets the caller's pointer
    // to null, so a second call does nothing.
    ff::avio_context_free(context);
}

} // namespace framory
