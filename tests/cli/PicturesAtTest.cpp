// Pictures where something happens, through framory-convert as a user runs
// it: one picture per scene at the scene's first frame (compared with the
// ffmpeg command's decode of that frame) or, asked for, its sharpest frame
// of the first second, none for a pan with a flash, one
// per distinct slide when repeats are left out, exactly the key frames the
// ffprobe command lists, a storyboard GIF, and the overwrite policies and
// gap-free numbers in these modes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kProgram = QStringLiteral(FRAMORY_BIN_DIR "/framory-convert");
QString Clip(const char* name) { return QStringLiteral(FRAMORY_TEST_DATA_DIR "/scenes/") + QLatin1String(name); }

QByteArray Command(const QString& program, const QStringList& args, int* exit = nullptr)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
    if (exit)
        *exit = p.exitCode();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.readAllStandardOutput();
}

// One run with --json; its report.
QJsonObject Convert(const QStringList& args, int expectedExit = 0)
{
    int exit = -1;
    const QByteArray out = Command(kProgram, QStringList{"--json"} + args, &exit);
    EXPECT_EQ(exit, expectedExit) << args.join(' ').toStdString() << "\n" << out.toStdString();
    return QJsonDocument::fromJson(out.trimmed()).object();
}

int NonEmptyLines(const QByteArray& text)
{
    int n = 0;
    for (const QByteArray& line : text.split('\n'))
        n += line.trimmed().isEmpty() ? 0 : 1;
    return n;
}

QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Frame `index` of the clip as the ffmpeg command decodes it.
QImage FfmpegFrame(const QString& clip, int index)
{
    const QByteArray rgb =
        Command(QStringLiteral("ffmpeg"),
                {"-nostdin", "-v", "error", "-i", clip, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(index),
                 "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    QImage image(320, 180, QImage::Format_RGB888);
    if (rgb.size() != 320 * 180 * 3)
        return QImage();
    for (int y = 0; y < 180; ++y)
        std::memcpy(image.scanLine(y), rgb.constData() + y * 320 * 3, 320 * 3);
    return image;
}

// Every frame of the clip as the ffmpeg command decodes it.
std::vector<QImage> FfmpegFrames(const QString& clip)
{
    const QByteArray rgb = Command(QStringLiteral("ffmpeg"),
                                   {"-nostdin", "-v", "error", "-i", clip, "-pix_fmt", "rgb24", "-f", "rawvideo", "-"});
    constexpr int kFrameBytes = 320 * 180 * 3;
    std::vector<QImage> frames;
    for (qsizetype at = 0; at + kFrameBytes <= rgb.size(); at += kFrameBytes) {
        QImage image(320, 180, QImage::Format_RGB888);
        for (int y = 0; y < 180; ++y)
            std::memcpy(image.scanLine(y), rgb.constData() + at + y * 320 * 3, 320 * 3);
        frames.push_back(image);
    }
    return frames;
}

double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    return sum / (x.width() * x.height() * 3.0);
}

} // namespace

TEST(PicturesAt, EachSceneGivesItsFirstFrameAndAPanWithAFlashGivesOne)
{
    struct Case {
        const char* clip;
        std::vector<int> frames; // the pictures' frames, by number
    };
    const Case cases[] = {
        {"cuts.mp4", {0, 40, 80, 120}},
        {"pan_flash.mp4", {0}},
    };
    for (const Case& c : cases) {
        QTemporaryDir out;
        const QJsonObject report = Convert({"--at", "scenes", "--format", "bmp", "-o", out.path(), Clip(c.clip)});
        const QStringList files = Files(out.path());
        ASSERT_EQ(files.size(), qsizetype(c.frames.size())) << c.clip << ": " << files.join(' ').toStdString();
        EXPECT_EQ(report["written"].toInt(), int(c.frames.size())) << c.clip;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            // the same frame decodes the same, up to rounding; a neighbour
            // in another shot or a moved pan differs by tens of levels
            const QImage picture(out.path() + QLatin1Char('/') + files[qsizetype(i)]);
            EXPECT_LT(MeanDifference(picture, FfmpegFrame(Clip(c.clip), c.frames[i])), 1.5)
                << c.clip << " picture " << i << " is not frame " << c.frames[i];
        }
    }
}

// The first frames of three shots are smeared as by a quick camera move:
// the sharpest picture of a scene is one of its sharp frames of its first
// second (never one of the next shot's, when the scene is shorter), while
// the default still takes the frame the scene starts with.
TEST(PicturesAt, TheSharpestPictureOfEachSceneLeavesOutTheSmearedFirstFrames)
{
    const QString clip = Clip("blurred_starts.mp4");
    const std::vector<QImage> frames = FfmpegFrames(clip);
    ASSERT_EQ(frames.size(), 140u);
    struct Range {
        int first, end; // the frames the picture may be, end excluded
    };
    const struct {
        const char* which;
        std::vector<Range> pictures;
    } cases[] = {
        {"first", {{0, 1}, {40, 41}, {60, 61}, {100, 101}}},
        {"sharpest", {{8, 25}, {46, 60}, {60, 85}, {108, 125}}},
    };
    for (const auto& c : cases) {
        QTemporaryDir out;
        const QJsonObject report =
            Convert({"--at", "scenes", "--scene-picture", c.which, "--format", "png", "-o", out.path(), clip});
        const QStringList files = Files(out.path());
        ASSERT_EQ(files.size(), qsizetype(c.pictures.size())) << c.which << ": " << files.join(' ').toStdString();
        EXPECT_EQ(report["written"].toInt(), int(c.pictures.size())) << c.which;
        for (std::size_t i = 0; i < c.pictures.size(); ++i) {
            // The frame the picture is: the one it matches up to the colour
            // conversion's rounding (a few levels where colours change from
            // pixel to pixel), clearly closer than any other frame.
            const QImage picture(out.path() + QLatin1Char('/') + files[qsizetype(i)]);
            int match = -1;
            double closest = 255, next = 255;
            for (int f = 0; f < int(frames.size()); ++f) {
                const double d = MeanDifference(picture, frames[std::size_t(f)]);
                if (d < closest)
                    next = closest, closest = d, match = f;
                else if (d < next)
                    next = d;
            }
            EXPECT_LT(closest, 4.0) << c.which << " picture " << i << " is no frame of the clip";
            EXPECT_GT(next, 2 * closest) << c.which << " picture " << i << " is no one frame of the clip";
            EXPECT_GE(match, c.pictures[i].first) << c.which << " picture " << i;
            EXPECT_LT(match, c.pictures[i].end) << c.which << " picture " << i;
        }
    }
}

TEST(PicturesAt, LeavingOutRepeatsKeepsOnePictureForEachSlideWithNumbersWithoutGaps)
{
    QTemporaryDir out;
    const QJsonObject report = Convert({"--skip-repeats", "--ips", "2", "-o", out.path(), Clip("slides.mp4")});
    EXPECT_EQ(Files(out.path()), QStringList({"slides00.jpg", "slides01.jpg", "slides02.jpg"}));
    EXPECT_EQ(report["repeats_left_out"].toInt(), 9);
    // without the switch every picture is written
    QTemporaryDir all;
    Convert({"--ips", "2", "-o", all.path(), Clip("slides.mp4")});
    EXPECT_EQ(Files(all.path()).size(), 12);
}

TEST(PicturesAt, KeyFramesAreExactlyThoseFfprobeLists)
{
    for (const char* clip : {"keys.mp4", "keys.ts"}) {
        const QByteArray listed =
            Command(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-skip_frame", "nokey",
                                                "-show_entries", "frame=pts_time", "-of", "csv=p=0", Clip(clip)});
        const int keys = NonEmptyLines(listed);
        ASSERT_GE(keys, 4) << clip;
        QTemporaryDir out;
        const QJsonObject report = Convert({"--at", "keyframes", "--format", "png", "-o", out.path(), Clip(clip)});
        EXPECT_EQ(report["written"].toInt(), keys) << clip;
        EXPECT_EQ(Files(out.path()).size(), keys) << clip;
    }
}

TEST(PicturesAt, ScenesMakeAStoryboardGifAndKeepTheOverwritePolicies)
{
    QTemporaryDir out;
    Convert({"--at", "scenes", "--animated-gif", "-o", out.path(), Clip("cuts.mp4")});
    ASSERT_EQ(Files(out.path()), QStringList({"cuts.gif"}));
    const QByteArray frames =
        Command(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames",
                                            "-of", "csv=p=0", out.path() + "/cuts.gif"});
    EXPECT_EQ(frames.trimmed(), QByteArray("4"));

    // an existing picture is kept by default and its number stays its own
    QTemporaryDir kept;
    QFile old(kept.path() + "/cuts001.jpg");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QJsonObject report = Convert({"--at", "scenes", "-o", kept.path(), Clip("cuts.mp4")}, 1);
    EXPECT_EQ(report["skipped"].toInt(), 1);
    EXPECT_EQ(Files(kept.path()), QStringList({"cuts000.jpg", "cuts001.jpg", "cuts002.jpg", "cuts003.jpg"}));
    QFile check(kept.path() + "/cuts001.jpg");
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
}
