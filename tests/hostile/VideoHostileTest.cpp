// Hostile videos against the probe: files cut short, empty, with broken or
// lying headers, without end, with time stamps that go back, with names too
// long for the system, and files that vanish while they are read. Each row
// runs in a child process (HostileSupport.h): it must neither crash, nor
// hang, nor allocate for a picture size no decoder will ever deliver.
#include "HostileMedia.h"
#include "HostileProbe.h"

#include "app/video/AVProbe.h"
#include "fuzz/ProbeExercise.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

#ifdef FRAMORY_HOSTILE_ASAN
// A picture buffer beyond this is a fault here: the sanitizer reports it
// instead of trying to fill gigabytes.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=3072"; }
#endif

using namespace framory;
using namespace framory::hostile;
namespace fs = std::filesystem;

namespace {

const std::string Media = FRAMORY_TEST_DATA_DIR "/hostile-media";
const std::string Scratch = FRAMORY_TEST_DATA_DIR "/hostile-scratch";

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

std::string WriteFile(const std::string& name, const std::vector<char>& bytes)
{
    const std::string path = Scratch + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Offset of the first four-character tag in the file, or npos.
std::size_t Find(const std::vector<char>& bytes, const char* tag, std::size_t from = 0)
{
    const std::string_view view(bytes.data(), bytes.size());
    return view.find(tag, from);
}

void Put32(std::vector<char>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An AVI whose main header and picture header both claim width x height.
std::string AviClaiming(const std::string& source, const std::string& name, std::uint32_t width, std::uint32_t height)
{
    std::vector<char> bytes = ReadAll(Media + "/" + source);
    const std::size_t avih = Find(bytes, "avih");
    const std::size_t strf = Find(bytes, "strf");
    if (avih == std::string::npos || strf == std::string::npos)
        return {};
    Put32(bytes, avih + 8 + 32, width); // dwWidth, dwHeight
    Put32(bytes, avih + 8 + 36, height);
    Put32(bytes, strf + 8 + 4, width); // biWidth, biHeight
    Put32(bytes, strf + 8 + 8, height);
    return WriteFile(name, bytes);
}

// What every row reports: the opening, the frames read forward (at most
// ReadCap), the largest picture the probe handed out, the last message.
constexpr int ReadCap = 200;

struct Walk {
    // Called once after the fifth frame, with the file's name.
    std::function<void(const std::string&)> midway;
    int readCap = ReadCap;
};

void WalkVideo(const std::string& path, const Walk& walk, const Reporter& report)
{
    TAVProbe probe;
    if (!LoadLibrariesOrReport(probe, report))
        return;
    const QString name = QString::fromStdString(path);
    const bool opened = probe.LoadFile(name);
    report("opened", opened);
    if (!opened) {
        report("error", probe.LastError().toStdString());
        report("streams", probe.StreamCount());
        return;
    }
    TVideoStreamInfo info;
    report("info", probe.GetVideoStreamInfo(info));
    report("width", info.Width);
    report("height", info.Height);
    int frames = 0;
    long long largest = 0, largestFrame = 0;
    std::int64_t lastTime = -1;
    for (int i = 0; i < walk.readCap; ++i) {
        const Bitmap& work = probe.ReadFrame(-1);
        largest = std::max<long long>(largest, static_cast<long long>(work.byteSize()));
        if (!probe.FrameReady())
            break;
        ++frames;
        lastTime = probe.FrameTime();
        const Bitmap& copy = probe.FrameBitmap();
        largestFrame = std::max<long long>(largestFrame, static_cast<long long>(copy.byteSize()));
        if (frames == 5 && walk.midway)
            walk.midway(path);
    }
    report("frames", frames);
    report("lastTime", lastTime);
    report("largestBitmap", largest);
    report("largestFrame", largestFrame);
    report("readError", probe.LastError().toStdString());
    // The frame copy outlives a failed read.
    report("copyKept", frames > 0 && probe.FrameBitmap().byteSize() > 0);

    probe.SetReadFlag(SeekAny, false);
    probe.SetReadFlag(SeekBackward, true);
    const bool sought = probe.Seek(-1, 400000);
    report("seek", sought);
    report("seekError", sought ? std::string() : probe.LastError().toStdString());
    if (sought) {
        int after = 0;
        while (after < 50 && (probe.ReadFrame(-1), probe.FrameReady()))
            ++after;
        report("framesAfterSeek", after);
    }
    probe.CloseFile();
    report("closed", probe.StreamCount() == -1);
}

// A named pipe fed by a child of the case: header once, then body forever.
std::string EndlessFifo(const std::string& name, std::vector<char> header, std::function<std::vector<char>(int)> body)
{
    const std::string path = Scratch + "/" + name;
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0)
        return {};
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        const int fd = ::open(path.c_str(), O_WRONLY);
        auto put = [fd](const std::vector<char>& b) {
            return ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
        };
        if (fd >= 0 && put(header))
            for (int i = 0; put(body(i)); ++i) {
            }
        ::_exit(0);
    }
    return path;
}

std::vector<char> Text(const std::string& s) { return std::vector<char>(s.begin(), s.end()); }

// A different stretch of junk for every seed.
std::vector<char> Junk(int seed, std::size_t size)
{
    return JunkBytes(2463534242u + static_cast<std::uint32_t>(seed) * 7919u, size);
}

struct Row {
    const char* name;
    // Prepares the input inside the case's child; returns its path.
    std::function<std::string()> make;
    Walk walk;
    std::function<void(const ChildResult&)> check;
    // Set while the fault this row shows waits for its fix elsewhere.
    const char* pendingFix = nullptr;
};

std::string StartsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0 ? prefix : text;
}

// Refused at the opening: no streams left behind and a message that names
// the whole file (with the given ending, when one is given).
void ExpectRefused(const ChildResult& r, const std::string& path, const std::string& ending)
{
    EXPECT_EQ(r.get("opened"), "0");
    EXPECT_EQ(r.number("streams"), -1);
    if (ending.empty()) {
        EXPECT_EQ(StartsWith(r.get("error"), path + ": "), path + ": ");
    } else {
        EXPECT_EQ(r.get("error"), path + ending);
    }
}

// Either refused at the opening with a message, or opened with no frame of
// an impossible size: at most the real 32 x 24 pictures.
void ExpectNoGiantPicture(const ChildResult& r)
{
    if (r.get("opened") == "0") {
        EXPECT_FALSE(r.get("error").empty());
        return;
    }
    EXPECT_LE(r.number("largestBitmap"), 32 * 3 * 24) << "the working bitmap was sized from the header";
    EXPECT_LE(r.number("largestFrame"), 32 * 3 * 24);
    if (r.number("frames") == 0) {
        EXPECT_FALSE(r.get("readError").empty());
    }
}

std::string Path(const std::string& name) { return Scratch + "/" + name; }

const std::string kNotAFile = ": not a file (a folder, a pipe or a device)";

std::vector<Row> VideoRows()
{
    return {
        {"zero-byte file",
         [] { return WriteFile("empty.avi", {}); },
         {},
         [](const ChildResult& r) {
             // "Unknown format" or, taken for a broken file of the kind its
             // name says, "Error while parsing header".
             ExpectRefused(r, Path("empty.avi"), "");
         }},
        {"header cut after 100 bytes",
         [] {
             std::vector<char> b = ReadAll(Media + "/mpeg4_32x24.avi");
             b.resize(100);
             return WriteFile("header_cut.avi", b);
         },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "0");
             EXPECT_EQ(StartsWith(r.get("error"), Path("header_cut.avi") + ": "), Path("header_cut.avi") + ": ");
         }},
        {"data cut at 60 %",
         [] {
             std::vector<char> b = ReadAll(Media + "/h264_faststart.mp4");
             b.resize(b.size() * 6 / 10);
             return WriteFile("data_cut.mp4", b);
         },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_GE(r.number("frames"), 1);
             EXPECT_LT(r.number("frames"), 25);
             EXPECT_EQ(r.get("readError"), "stream eof reached.");
             EXPECT_EQ(r.get("copyKept"), "1");
         }},
        {"header names an unknown codec",
         [] {
             std::vector<char> b = ReadAll(Media + "/mpeg4_32x24.avi");
             const std::size_t strh = Find(b, "strh"), strf = Find(b, "strf");
             std::memcpy(&b[strh + 8 + 4], "QQQQ", 4);  // fccHandler
             std::memcpy(&b[strf + 8 + 16], "QQQQ", 4); // biCompression
             return WriteFile("unknown_codec.avi", b);
         },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_EQ(r.number("frames"), 0);
             EXPECT_EQ(StartsWith(r.get("readError"), "Unsupported codec (id=0)"), "Unsupported codec (id=0)");
             EXPECT_EQ(r.number("largestBitmap"), 0);
         }},
        {"picture data overwritten with junk",
         [] {
             std::vector<char> b = ReadAll(Media + "/mpeg4_32x24.avi");
             const std::size_t movi = Find(b, "movi");
             const std::vector<char> junk = Junk(1, 64);
             // Every 300 bytes of the frame data a stretch of junk.
             for (std::size_t at = movi + 40; at + junk.size() < b.size() - 400; at += 300)
                 std::memcpy(&b[at], junk.data(), junk.size());
             return WriteFile("junk_data.avi", b);
         },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_LE(r.number("frames"), 25);
             EXPECT_EQ(r.get("readError"), "stream eof reached.");
             EXPECT_LE(r.number("largestFrame"), 32 * 3 * 24);
         }},
        {"uncompressed AVI claiming 60000 x 60000",
         [] { return AviClaiming("raw_16x12.avi", "huge_raw.avi", 60000, 60000); },
         {},
         ExpectNoGiantPicture},
        // Within what the libraries accept, so no decoder refuses it: only
        // decoded pictures may size the probe's bitmaps (768 MB here).
        {"uncompressed AVI claiming 16000 x 16000",
         [] { return AviClaiming("raw_16x12.avi", "large_raw.avi", 16000, 16000); },
         {},
         ExpectNoGiantPicture},
        {"MPEG-4 AVI claiming 60000 x 60000",
         [] { return AviClaiming("mpeg4_32x24.avi", "huge_mpeg4.avi", 60000, 60000); },
         {},
         ExpectNoGiantPicture},
        {"YUV4MPEG header claiming 60000 x 60000",
         [] {
             std::vector<char> b = Text("YUV4MPEG2 W60000 H60000 F25:1 Ip A1:1 C420jpeg\nFRAME\n");
             const std::vector<char> junk = Junk(2, 4096);
             b.insert(b.end(), junk.begin(), junk.end());
             return WriteFile("huge.y4m", b);
         },
         {},
         ExpectNoGiantPicture},
        // Real pictures of 72 million pixels: a 24-bit copy of each would
        // take 216 MB, and a few damaged bytes can announce far bigger ones.
        // CENC-encrypted MP4: the demuxer reads it, and without the key a
        // frame now and then decodes to noise
        {"encrypted MP4",
         [] { return Media + "/encrypted_320x240.mp4"; },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_EQ(r.number("frames"), 0);
             EXPECT_EQ(r.number("largestFrame"), 0);
             EXPECT_EQ(r.get("readError"), "stream is encrypted.");
         }},
        {"pictures of 9000 x 8000, over the reader's limit",
         [] { return Media + "/png_9000x8000.mkv"; },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_EQ(r.number("width"), 9000);
             EXPECT_EQ(r.number("frames"), 0);
             EXPECT_EQ(r.number("largestBitmap"), 0);
             EXPECT_EQ(r.get("readError"), "stream eof reached.");
             EXPECT_EQ(r.get("closed"), "1");
         }},
        // Only files and disc drives are read: a device or a pipe never
        // ends, and opening a pipe waits for its writer.
        {"/dev/zero",
         [] { return std::string("/dev/zero"); },
         {},
         [](const ChildResult& r) { ExpectRefused(r, "/dev/zero", kNotAFile); }},
        {"named pipe nobody writes to",
         [] {
             const std::string path = Path("nobody.avi");
             ::unlink(path.c_str());
             return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
         },
         {},
         [](const ChildResult& r) { ExpectRefused(r, Path("nobody.avi"), kNotAFile); }},
        {"pipe of endless frames",
         [] {
             // 16 x 12 4:2:0: 288 bytes a frame.
             return EndlessFifo("endless.y4m", Text("YUV4MPEG2 W16 H12 F25:1 Ip A1:1 C420jpeg\n"), [](int i) {
                 std::vector<char> frame = Text("FRAME\n");
                 frame.resize(frame.size() + 288, static_cast<char>(i));
                 return frame;
             });
         },
         {},
         [](const ChildResult& r) { ExpectRefused(r, Path("endless.y4m"), kNotAFile); }},
        {"pipe of a valid header, then endless junk",
         [] {
             std::vector<char> header = ReadAll(Media + "/mpeg4_32x24.avi");
             header.resize(Find(header, "movi") + 4);
             return EndlessFifo("endless_junk.avi", header, [](int i) { return Junk(i, 4096); });
         },
         {},
         [](const ChildResult& r) { ExpectRefused(r, Path("endless_junk.avi"), kNotAFile); }},
        {"time stamps jump back",
         [] { return Media + "/backwards.ts"; },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "1");
             // Both halves, 25 frames each, come through to the end.
             EXPECT_EQ(r.number("frames"), 50);
             EXPECT_EQ(r.get("readError"), "stream eof reached.");
             // The second half keeps its own, earlier times: nothing is
             // made up for it.
             EXPECT_LT(r.number("lastTime"), 0);
             EXPECT_EQ(r.get("closed"), "1");
         }},
        {"name of 2100 bytes",
         [] {
             std::string dir = Scratch;
             while (dir.size() < 2000)
                 dir += "/" + std::string(200, 'd');
             fs::create_directories(dir);
             const std::string path = dir + "/" + std::string(100 - 4, 'n') + ".avi";
             fs::copy_file(Media + "/mpeg4_32x24.avi", path, fs::copy_options::overwrite_existing);
             return path;
         },
         {},
         [](const ChildResult& r) {
             // The whole name reaches the system: the right file opens.
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_EQ(r.number("width"), 32);
             EXPECT_EQ(r.number("frames"), 25);
         }},
        {"name beyond the system's path limit",
         [] {
             std::string path = Scratch;
             while (path.size() < 4200)
                 path += "/" + std::string(200, 'p');
             return path + "/video.avi";
         },
         {},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "0");
             // The message names the whole file, not a cut-off part of it.
             const std::string error = r.get("error");
             EXPECT_GT(error.size(), 4200u);
             EXPECT_NE(error.find("/video.avi: "), std::string::npos) << error.substr(error.size() - 80);
         }},
        {"video deleted while it is read",
         [] {
             const std::string path = Path("deleted.avi");
             fs::copy_file(Media + "/mpeg4_160x120.avi", path, fs::copy_options::overwrite_existing);
             return path;
         },
         {[](const std::string& path) { ::unlink(path.c_str()); }},
         [](const ChildResult& r) {
             // The open file stays readable to its end once its name is gone.
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_EQ(r.number("frames"), 50);
             EXPECT_EQ(r.get("readError"), "stream eof reached.");
             EXPECT_EQ(r.get("closed"), "1");
         }},
        {"video cut to nothing while it is read",
         [] {
             const std::string path = Path("emptied.avi");
             fs::copy_file(Media + "/mpeg4_160x120.avi", path, fs::copy_options::overwrite_existing);
             return path;
         },
         {[](const std::string& path) { ::truncate(path.c_str(), 0); }},
         [](const ChildResult& r) {
             EXPECT_EQ(r.get("opened"), "1");
             EXPECT_GE(r.number("frames"), 5);
             EXPECT_LT(r.number("frames"), 50);
             EXPECT_EQ(r.get("readError"), "stream eof reached.");
             EXPECT_EQ(r.get("copyKept"), "1");
             EXPECT_EQ(r.get("closed"), "1");
         }},
        {"a folder", [] { return Scratch; }, {}, [](const ChildResult& r) { ExpectRefused(r, Scratch, kNotAFile); }},
    };
}

} // namespace

class VideoHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fs::create_directories(Scratch);
        MakeHostileMedia(Media);
    }
};

namespace {

void RunRow(const Row& row)
{
    SCOPED_TRACE(row.name);
    const ChildResult r = RunInChild(
        [&row](const Reporter& report) {
            const std::string path = row.make();
            if (path.empty()) {
                report("made", "0");
                return;
            }
            WalkVideo(path, row.walk, report);
        },
        60);
    ASSERT_FALSE(r.hung) << r.describe();
    ASSERT_FALSE(r.crashed) << r.describe();
    ASSERT_TRUE(r.get("made").empty()) << "the input could not be made";
    ASSERT_TRUE(r.get("exception").empty()) << r.describe();
    ASSERT_TRUE(r.get("libraries").empty()) << r.describe();
    const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int before = result->total_part_count();
    row.check(r);
    // FRAMORY_HOSTILE_VERBOSE=1 prints every row's outcome.
    if (result->total_part_count() != before || std::getenv("FRAMORY_HOSTILE_VERBOSE"))
        std::printf("row \"%s\": %s\n", row.name, r.describe().c_str());
}

} // namespace

TEST_F(VideoHostile, EveryRowEndsCleanlyWithItsOutcome)
{
    for (const Row& row : VideoRows())
        if (!row.pendingFix)
            RunRow(row);
}

// Rows whose fault is known and whose fix is not in yet: skipped, each with
// its reason, until the fix lands and the row's pendingFix is removed.
// FRAMORY_HOSTILE_RUN_PENDING=1 runs them, to try a fix.
TEST_F(VideoHostile, RowsWaitingForAFix)
{
    const bool run = std::getenv("FRAMORY_HOSTILE_RUN_PENDING") != nullptr;
    std::string waiting;
    for (const Row& row : VideoRows()) {
        if (!row.pendingFix)
            continue;
        if (run)
            RunRow(row);
        else
            waiting += std::string("\"") + row.name + "\": " + row.pendingFix + "; ";
    }
    if (!waiting.empty())
        GTEST_SKIP() << waiting;
}

// Every kept fuzzer crasher goes once through the same calls as the fuzzer
// makes; each must end without a fault.
TEST(ProbeRegressions, KeptCrashersRunCleanly)
{
    const fs::path folder = FRAMORY_SOURCE_DIR "/fuzz/regressions";
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string path = entry.path().string();
        const ChildResult r = RunInChild(
            [&path](const Reporter& report) {
                TAVProbe probe;
                if (!LoadLibrariesOrReport(probe, report))
                    return;
                report("opened", framory::fuzz::ExerciseProbe(probe, QString::fromStdString(path)));
                report("closed", probe.StreamCount() == -1);
            },
            120);
        EXPECT_FALSE(r.hung) << r.describe();
        EXPECT_FALSE(r.crashed) << r.describe();
        EXPECT_TRUE(r.get("exception").empty()) << r.describe();
        EXPECT_EQ(r.get("closed"), "1") << r.describe();
    }
    if (count == 0)
        GTEST_SKIP() << "no kept crashers yet";
}
