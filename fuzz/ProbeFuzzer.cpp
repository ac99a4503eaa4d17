// libFuzzer target over the video probe: every input is a file the user might
// open. It goes through the calls the main window makes when it opens a video
// and previews it: LoadFile, GetFileStreamInfo, GetVideoStreamInfo, a few
// frames forward, seeks back and forward, and a timed read.
//
// The input lives in an anonymous memory file reached through
// /proc/self/fd/N, so the probe opens it by name as it opens any video and
// nothing touches the disk. libFuzzer's -timeout catches a call that never
// returns.
#include "app/video/AVProbe.h"
#include "fuzz/ProbeExercise.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

framory::TAVProbe* g_probe = nullptr;

QString LibraryFolder()
{
    if (const char* dir = std::getenv("FRAMORY_LIBAV_DIR"))
        return QString::fromLocal8Bit(dir);
    return QStringLiteral(FRAMORY_LIBAV_DIR);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_probe = new framory::TAVProbe;
    if (!g_probe->LoadAVLib(LibraryFolder())) {
        std::fprintf(stderr, "ProbeFuzzer: %s\n", g_probe->LastError().toLocal8Bit().constData());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("framory-fuzz-input", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const QString name = QStringLiteral("/proc/self/fd/%1").arg(fd);

    // One probe for the whole run, as the program keeps one for its whole
    // life: state left over from the previous input is part of what is tested.
    framory::fuzz::ExerciseProbe(*g_probe, name);
    ::close(fd);
    return 0;
}
