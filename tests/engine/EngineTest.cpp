// The conversion engine without windows: the overwrite policies and answers,
// Stop, and runs that leave nothing behind for the next run.
#include "app/engine/ConversionEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace framory;

// Runs real conversions of one short clip and checks what they report and what they leave on disk.
// Settings builds the common settings, RunOn completes them from the opened clip and calls
// Convert, and ScriptedHost stands in for the user while counting the questions. Runs write into
// temporary folders, so a test sees only the files it planted or caused. The last test opens no
// clip and checks only how output names are formed.
const QString kClip = QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/clip160x120_25fps_10.9s.avi");

// The host a user of the command line would be: scripted answers, a count of
// the questions, and Stop once a number of pictures has begun.
class ScriptedHost : public ConversionHost {
public:
    // Used in order, one for each question; a question past the end gets No, so an unexpected one
    // keeps the file and shows up in the count of asked.
    std::vector<Answer> answers;
    QStringList asked;
    // Negative means Stop is never pressed.
    int stopAfter = -1;
    int begun = 0;

    void Progress(int done, int) override { begun = done; }
    Answer AskOverwrite(const QString& file) override
    {
        asked << QFileInfo(file).fileName();
        // The name is already appended here, so the first question has size 1 and takes
        // answers[0].
        return asked.size() <= int(answers.size()) ? answers[asked.size() - 1] : Answer::No;
    }
    bool StopWanted() override { return stopAfter >= 0 && begun >= stopAfter; }
};

// Opens the clip in a fresh probe (every run starts from the same state) and
// runs the conversion on it.
ConversionResult RunOn(ConversionSettings s, ConversionHost& host)
{
    TAVProbe probe;
    // EXPECT, not ASSERT: the ASSERT macros return without a value, which a function returning a
    // result cannot do.
    EXPECT_TRUE(probe.LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR))) << probe.LastError().toStdString();
    EXPECT_TRUE(probe.LoadFile(s.video)) << probe.LastError().toStdString();
    TVideoStreamInfo info;
    EXPECT_TRUE(probe.GetVideoStreamInfo(info));
    s.videoWidth = info.Width;
    s.videoHeight = info.Height;
    // A width of 0 asks for the clip's own size; height is replaced along with it, so a test that
    // wants another size sets both.
    if (s.width == 0)
        s.width = info.Width, s.height = info.Height;
    // Microseconds per frame: 25/1 gives 40000. The max keeps an unknown rate of 0 from dividing
    // by zero.
    s.frameIntervalUs = 1000000LL * info.FrameRateDen / std::max(1, info.FrameRateNum);
    return Convert(probe, s, host);
}

// Takes a stretch that begins one second into the clip; seconds times rate is the number of
// pictures the tests expect, so 2 s at 2 per second gives 4.
ConversionSettings Settings(const QString& folder, const QString& key, double seconds, double rate)
{
    ConversionSettings s;
    s.video = kClip;
    s.startUs = 1000000;
    s.endUs = s.startUs + std::int64_t(seconds * 1000000);
    s.picturesPerSecond = rate;
    s.formatKey = key;
    s.folder = folder;
    return s;
}

// An unreadable or missing file reads as empty, so a kept file that vanished also fails the
// comparison with "old".
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Engine, OverwritePoliciesAndAnswersDecideWhichExistingFilesAreKept)
{
    struct Case {
        const char* name;
        OverwritePolicy policy;
        std::vector<Answer> answers;
        int asked, written, skipped;
        bool cancelled;
        QStringList replaced; // of the existing clip…1 and clip…2
    };
    // Four pictures are numbered 0 to 3 and files 1 and 2 already exist, so 0 and 3 never raise a
    // question. With yes, no the run writes 0, 1 and 3 and skips 2. Cancel at file 1 leaves only
    // picture 0 written and counts file 1 as skipped.
    const Case cases[] = {
        {"never", OverwritePolicy::Never, {}, 0, 2, 2, false, {}},
        {"always", OverwritePolicy::Always, {}, 0, 4, 0, false, {"1", "2"}},
        {"ask: no, no", OverwritePolicy::Ask, {Answer::No, Answer::No}, 2, 2, 2, false, {}},
        {"ask: yes, no", OverwritePolicy::Ask, {Answer::Yes, Answer::No}, 2, 3, 1, false, {"1"}},
        {"ask: yes to all", OverwritePolicy::Ask, {Answer::YesToAll}, 1, 4, 0, false, {"1", "2"}},
        {"ask: cancel", OverwritePolicy::Ask, {Answer::Cancel}, 1, 1, 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        const QString base = out.filePath(QStringLiteral("clip160x120_25fps_10.9s"));
        for (const char* n : {"1", "2"}) {
            QFile old(base + QLatin1String(n) + QStringLiteral(".bmp"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        ConversionSettings s = Settings(out.path(), QStringLiteral("bmp"), 2, 2);
        s.overwrite = c.policy;
        ScriptedHost host;
        host.answers = c.answers;
        const ConversionResult r = RunOn(s, host);

        EXPECT_EQ(r.total, 4);
        EXPECT_EQ(host.asked.size(), c.asked);
        EXPECT_EQ(r.written, c.written);
        EXPECT_EQ(r.skipped, c.skipped);
        EXPECT_EQ(r.cancelled, c.cancelled);
        EXPECT_EQ(r.failed, 0) << r.lastError.toStdString();
        EXPECT_EQ(r.files.size(), c.written);
        for (const char* n : {"1", "2"}) {
            const bool replaced = c.replaced.contains(QLatin1String(n));
            EXPECT_EQ(Bytes(base + QLatin1String(n) + QStringLiteral(".bmp")) != "old", replaced) << n;
        }
        // the files come back in the order of their counters
        QStringList sorted = r.files;
        // Sorting as text matches the counters because four pictures need only one digit.
        sorted.sort();
        EXPECT_EQ(r.files, sorted);
    }
}

TEST(Engine, StopEndsTheRunAfterThePictureInHandAndWritesNoAnimation)
{
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated GIF" : "numbered pictures");
        QTemporaryDir out;
        ConversionSettings s = Settings(out.path(), animated ? QStringLiteral("gif") : QStringLiteral("png"), 3, 4);
        s.animatedGif = animated;
        s.gifQuality = GifQuality::Good;
        ScriptedHost host;
        // The full run would be 12 pictures, so stopping at 2 cuts it well short.
        host.stopAfter = 2;
        const ConversionResult r = RunOn(s, host);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.started, 2);
        EXPECT_EQ(r.written, animated ? 0 : 2);
        // Looks at the folder itself, so a partly written animation left behind would be found.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), animated ? 0 : 2);
    }
}

// The black-and-white BMP option once set a reduction depth for the whole
// program that every later animation took up: an animation after such a run
// must be the one made without it.
TEST(Engine, ABlackAndWhiteBmpRunLeavesLaterAnimationsAsTheyWere)
{
    for (const GifQuality quality : {GifQuality::Best, GifQuality::Good}) {
        SCOPED_TRACE(quality == GifQuality::Best ? "Best" : "Good");
        const auto animation = [quality](const QString& folder) {
            ConversionSettings s = Settings(folder, QStringLiteral("gif"), 1, 5);
            s.animatedGif = true;
            s.gifQuality = quality;
            // A width other than 0 makes RunOn keep this size.
            s.width = 80, s.height = 60;
            ConversionHost host;
            const ConversionResult r = RunOn(s, host);
            // Counts the pictures in the animation, although they all go into one file.
            EXPECT_EQ(r.written, 5) << r.lastError.toStdString();
            return r.files.isEmpty() ? QByteArray() : Bytes(r.files.constFirst());
        };
        QTemporaryDir before, bmp, after;
        const QByteArray alone = animation(before.path());
        // Without this, two failed runs would both give empty bytes and compare as equal.
        ASSERT_FALSE(alone.isEmpty());

        for (const FormatOptions::Colours bw :
             {FormatOptions::Colours::BlackWhite, FormatOptions::Colours::BlackWhiteDithered}) {
            ConversionSettings s = Settings(bmp.path(), QStringLiteral("bmp"), 1, 2);
            s.options.bmp = bw;
            // Both black-and-white runs use the same folder and names, so the second must replace
            // the files of the first to write its 2.
            s.overwrite = OverwritePolicy::Always;
            ConversionHost host;
            ASSERT_EQ(RunOn(s, host).written, 2);
        }
        // Compares byte for byte, so any change in colours or reduction shows.
        EXPECT_EQ(animation(after.path()), alone);
    }
}

// The width comes from the total, not the index: picture 9 of 10 becomes 09. Only the last suffix
// of the video's name is dropped, and with no folder set the pictures go beside the video.
TEST(Engine, NamesCountAsManyDigitsAsThePictures)
{
    ConversionSettings s;
    s.video = QStringLiteral("/videos/holiday.trip.avi");
    s.formatKey = QStringLiteral("jpg");
    struct Case {
        int index, total;
        const char* name;
    };
    for (const Case& c : {Case{0, 9, "/videos/holiday.trip0.jpg"}, Case{9, 10, "/videos/holiday.trip09.jpg"},
                          Case{149, 150, "/videos/holiday.trip149.jpg"}})
        EXPECT_EQ(OutputFileName(s, c.index, c.total), QLatin1String(c.name));
    // An animation is a single file, so its name carries no counter even with index 3 of 150.
    s.folder = QStringLiteral("/out");
    s.animatedGif = true;
    s.formatKey = QStringLiteral("gif");
    EXPECT_EQ(OutputFileName(s, 3, 150), QStringLiteral("/out/holiday.trip.gif"));
}

} // namespace
