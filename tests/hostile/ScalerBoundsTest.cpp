// Pictures whose widths the scaler's pixel blocks do not divide, converted to
// 24 bits by the reader. This program runs with glibc's checked allocator
// (CMakeLists.txt preloads it): every block gets a guard byte after its end,
// checked when the block is freed. A conversion that writes past a bitmap or
// past the reader's own pixel buffer aborts its case here, although the
// pictures themselves look right and a plain run may go on for a while on a
// quietly damaged heap.
#include "HostileProbe.h"

#include "app/video/AVProbe.h"

#include <QString>

#include <filesystem>
#include <string>

using namespace framory;
using namespace framory::hostile;
namespace fs = std::filesystem;

namespace {

const std::string Folder = FRAMORY_TEST_DATA_DIR "/scaler-widths";
constexpr int FrameCount = 4;

struct Case {
    const char* pixelFormat;
    int width, height;
    const char* why;
};

// 24-bit rows without padding (width a multiple of 4) take the straight
// path into the bitmap; the others go through the reader's pixel buffer.
const Case Cases[] = {
    {"yuv420p", 24, 16, "rows without padding, half a block"},
    {"yuv420p", 28, 8, "rows without padding, a block less 4 pixels"},
    {"yuv420p", 4, 2, "a tiny picture, a block less 12 pixels"},
    {"yuv420p", 26, 10, "rows with padding: the pixel buffer's last row"},
    {"yuv422p", 36, 6, "4:2:2"},
    {"yuva420p", 20, 4, "with alpha"},
    {"nv12", 12, 4, "interleaved chroma"},
    {"yuyv422", 10, 2, "packed 4:2:2 with padding"},
    {"yuv420p", 64, 8, "whole blocks: the straight path"},
};

std::string FileFor(const Case& c)
{
    return Folder + "/" + c.pixelFormat + "_" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".nut";
}

} // namespace

class ScalerBounds : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fs::create_directories(Folder);
        for (const Case& c : Cases) {
            const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
            const std::string command =
                "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + size +
                ":rate=25 -frames:v " + std::to_string(FrameCount) + " -pix_fmt " + c.pixelFormat +
                " -c:v rawvideo -f nut '" + FileFor(c) + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        }
    }
};

TEST_F(ScalerBounds, ConversionsStayInsideTheirBuffers)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.pixelFormat) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                     " (" + c.why + ")");
        const std::string path = FileFor(c);
        const ChildResult r = RunInChild(
            [&path](const Reporter& report) {
                TAVProbe probe;
                if (!LoadLibrariesOrReport(probe, report))
                    return;
                report("opened", probe.LoadFile(QString::fromStdString(path)));
                int frames = 0;
                while (frames < 2 * FrameCount && (probe.ReadFrame(-1), probe.FrameReady())) {
                    ++frames;
                    // Both conversions: the work bitmap and the kept copy.
                    report("width", probe.WorkBitmap().width());
                    report("height", probe.FrameBitmap().height());
                }
                report("frames", frames);
                probe.CloseFile();
            },
            60);
        EXPECT_FALSE(r.hung) << r.describe();
        EXPECT_FALSE(r.crashed) << r.describe();
        EXPECT_EQ(r.get("opened"), "1") << r.describe();
        EXPECT_EQ(r.number("frames"), FrameCount) << r.describe();
        EXPECT_EQ(r.number("width"), c.width) << r.describe();
        EXPECT_EQ(r.number("height"), c.height) << r.describe();
    }
}
