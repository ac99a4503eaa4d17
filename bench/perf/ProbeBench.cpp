// probe_bench: the conversion run's inner loop without the windows. It reads
// a video forward with ReadFrame(-1) and, for every k-th frame, takes
// FrameBitmap, optionally resamples it, and writes it with the picture layer,
// timing each stage. Made for profiling (perf record -g probe_bench ...).
//
// usage: probe_bench VIDEO [--every K] [--frames N] [--outdir DIR]
//          [--format jpg|png|bmp|gif|...] [--size WxH] [--quality Q]
//          [--work-ms MS] [--queue N] [--ips R [--seek-ahead 1]]
//   --every K    take every K-th frame (default 25); 0 takes none (decode only)
//   --frames N   stop after N frames read (default: the whole video)
//   --outdir DIR write the pictures there (default: a temporary folder,
//                removed at the end)
//   --work-ms MS busy the calling thread MS milliseconds after each frame,
//                standing in for the window's message handling
//   --queue N    write through a PictureWriteQueue holding N pictures (the
//                encoding then overlaps the decoding); 0 (default) saves on
//                the reading thread
//   --ips R      instead of every k-th frame, take the first frame at or
//                after each picture time (R per second), as the run does
//   --seconds S  with --ips: the picture times run from 0 to S
//   --seek-ahead 1  with --ips: seek to the next picture time whenever the
//                index puts a key frame between the current frame and it
#include "app/video/AVProbe.h"
#include "platform/picture/PictureComponent.h"
#include "platform/picture/PictureWriteQueue.h"
#include "platform/picture/Resampler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "probe_bench: %s\nusage: probe_bench VIDEO [--every K] [--frames N] [--outdir DIR] "
                 "[--format EXT] [--size WxH] [--quality Q] [--work-ms MS] [--queue N]\n",
                 why);
    return 2;
}

void BusyFor(double ms)
{
    const auto until = Clock::now() + std::chrono::duration<double, std::milli>(ms);
    while (Clock::now() < until) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return Usage("VIDEO is required");
    QString video = QString::fromLocal8Bit(argv[1]);
    int every = 25;
    long long maxFrames = -1;
    QString outdir;
    std::string format = "jpg";
    int width = 0, height = 0, quality = 80;
    double workMs = 0;
    int queueSize = 0;
    double ips = 0;
    bool seekAhead = false;
    double seconds = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return Usage("an option needs a value");
        const char* v = argv[++i];
        if (a == "--every")
            every = std::atoi(v);
        else if (a == "--frames")
            maxFrames = std::atoll(v);
        else if (a == "--outdir")
            outdir = QString::fromLocal8Bit(v);
        else if (a == "--format")
            format = v;
        else if (a == "--quality")
            quality = std::atoi(v);
        else if (a == "--ips")
            ips = std::atof(v);
        else if (a == "--seconds")
            seconds = std::atof(v);
        else if (a == "--seek-ahead")
            seekAhead = std::atoi(v) != 0;
        else if (a == "--queue")
            queueSize = std::atoi(v);
        else if (a == "--work-ms")
            workMs = std::atof(v);
        else if (a == "--size") {
            if (std::sscanf(v, "%dx%d", &width, &height) != 2 || width < 1 || height < 1)
                return Usage("bad --size");
        } else
            return Usage("unknown option");
    }

    std::unique_ptr<QTemporaryDir> temporary;
    if (outdir.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        outdir = temporary->path();
    }
    QDir().mkpath(outdir);

    const auto started = Clock::now();
    framory::TAVProbe probe;
    if (!probe.LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR))) {
        std::fprintf(stderr, "probe_bench: %s\n", qPrintable(probe.LastError()));
        return 1;
    }
    if (!probe.LoadFile(video)) {
        std::fprintf(stderr, "probe_bench: %s\n", qPrintable(probe.LastError()));
        return 1;
    }
    const double openSeconds = Since(started);

    framory::PictureComponent picture;
    picture.params().jpegQuality = quality;
    picture.params().exifMake = "Kiv";
    picture.params().exifModel = "Quib Digital Studio";
    picture.params().exifSoftware = "Loopwick";
    picture.params().hasExif = format == "jpg";
    if (format == "png" || format == "gif" || format == "pcx")
        picture.params().bitsPerSample = 8, picture.params().samplesPerPixel = 1;

    std::unique_ptr<framory::PictureWriteQueue> queue;
    if (queueSize > 0)
        queue = std::make_unique<framory::PictureWriteQueue>(static_cast<std::size_t>(queueSize));
    double readSeconds = 0, takeSeconds = 0, resizeSeconds = 0, saveSeconds = 0;
    long long frames = 0, written = 0, failed = 0;
    const auto loop = Clock::now();
    const std::int64_t step = ips > 0 ? std::llround(1e6 / ips) : 0;
    std::int64_t pictureTime = 0;
    long long seeks = 0, taken = 0;
    for (;;) {
        if (maxFrames >= 0 && frames >= maxFrames)
            break;
        if (step > 0 && seconds >= 0 && pictureTime > std::llround(seconds * 1e6))
            break;
        auto t = Clock::now();
        probe.ReadFrame(-1);
        readSeconds += Since(t);
        if (!probe.FrameReady())
            break;
        bool take = every > 0 && frames % every == 0;
        if (step > 0) {
            take = probe.FrameTime() >= pictureTime;
            if (take)
                pictureTime += step;
        }
        if (take) {
            t = Clock::now();
            const framory::Bitmap& frame = probe.FrameBitmap();
            picture.setBitmap(frame);
            takeSeconds += Since(t);
            if (width > 0) {
                t = Clock::now();
                picture.setBitmap(
                    framory::resample(picture.bitmap(), width, height, framory::ResampleFilter::Lanczos3));
                resizeSeconds += Since(t);
            }
            t = Clock::now();
            char name[64];
            std::snprintf(name, sizeof name, "/p%06lld.", step > 0 ? taken : frames);
            ++taken;
            const std::string path = QFile::encodeName(outdir).toStdString() + name + format;
            if (queue)
                queue->submit(picture, path);
            else if (picture.save(path))
                ++written;
            else
                ++failed;
            saveSeconds += Since(t);
        }
        ++frames;
        if (workMs > 0)
            BusyFor(workMs);
        if (take && seekAhead && probe.KeyFrameAtOrBefore(pictureTime) > probe.FrameTime()) {
            // The frames up to that key frame need not be decoded.
            t = Clock::now();
            probe.SetReadFlag(framory::SeekAny, false);
            probe.SetReadFlag(framory::SeekBackward, true);
            probe.Seek(-1, pictureTime);
            readSeconds += Since(t);
            ++seeks;
        }
    }
    if (queue)
        for (const auto& w : queue->waitAll())
            ++(w.result ? written : failed);
    const double loopSeconds = Since(loop);
    std::printf("frames %lld, seeks %lld, pictures %lld written, %lld failed\n", frames, seeks, written, failed);
    std::printf("open %.3f s, loop %.3f s: read %.3f, take %.3f, resize %.3f, save %.3f (%.1f fps)\n", openSeconds,
                loopSeconds, readSeconds, takeSeconds, resizeSeconds, saveSeconds,
                loopSeconds > 0 ? frames / loopSeconds : 0.0);
    return failed ? 1 : 0;
}
