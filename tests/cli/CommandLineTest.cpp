// The command line's own pieces, without a video: how arguments, times and
// outcomes are read and said.
#include "app/cli/CommandLine.h"
#include "app/cli/ProgressLine.h"
#include "app/cli/TimeArgument.h"
#include "app/cli/VideoReport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <functional>

using namespace framory;
using namespace framory::cli;

// failures show texts as texts
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The parser asks a callback whether a name is a folder, so the set replaces the disk here. With
// the default empty set no name is a folder, and a last argument therefore stays a video.
ParsedCommandLine Parse(const QStringList& args, const QSet<QString>& folders = {})
{
    return ParseCommandLine(args, [&](const QString& name) { return folders.contains(name); });
}

} // namespace

TEST(TimeArgument, SecondsWithFractionsAndClockReadings)
{
    // Expected values are microseconds: 1:02:03.5 is 3600 + 120 + 3.5 = 3723.5 s. Fractions finer
    // than a microsecond round to the nearest one, so 0.0000005 s gives 1 and 0.9999999 s gives
    // 1000000. 100000 hours is accepted and 100001 is refused further down.
    const struct {
        const char* text;
        std::int64_t us;
    } good[] = {
        {"12", 12000000},          {"0.5", 500000},    {".25", 250000},
        {"0.1", 100000},           {"1:30", 90000000}, {"00:01:30.250", 90250000},
        {"1:02:03.5", 3723500000}, {"0.0000005", 1},   {"0.9999999", 1000000},
        {"90", 90000000},          {" 2.5 ", 2500000}, {"100000:00:00", 360000000000000},
    };
    for (const auto& c : good) {
        const auto us = ParseTimeArgument(QString::fromUtf8(c.text));
        // Asserted, not expected, because the next line dereferences the optional.
        ASSERT_TRUE(us.has_value()) << c.text;
        EXPECT_EQ(*us, c.us) << c.text;
    }
    // After a colon a field must stay below 60, so 1:60 fails while a bare 90 is fine. A point
    // needs a digit behind it but not before it: "1." fails and ".25" passes. Signs, exponents,
    // hexadecimal and decimal commas are refused, and so is a number too long for 64 bits.
    for (const char* bad : {"", "-1", "1:60", "1:2:3:4", "abc", "1.2.3", "12:", ":12", "1e3", "1,5", "0x10", "1:-5",
                            "100001:00:00", "99999999999999999999", "1.", "+3"})
        EXPECT_FALSE(ParseTimeArgument(QString::fromUtf8(bad)).has_value()) << bad;
    EXPECT_EQ(TimeArgumentText(3723500000), "01:02:03.500");
    // Milliseconds are rounded, not cut off: 999 us shows as .001, where truncation would show
    // .000.
    EXPECT_EQ(TimeArgumentText(999), "00:00:00.001");
}

TEST(CommandLine, ReadsWhatTheWindowsWouldBeSetTo)
{
    using C = FormatOptions::Colours;
    // Each case gives the arguments, the names that count as folders, and a check on the parsed
    // line. A check looks only at the settings its arguments should have changed; the first case
    // pins the defaults.
    const struct {
        QStringList args;
        QSet<QString> folders;
        std::function<void(const CommandLine&)> check;
    } cases[] = {
        {{"a.mp4"},
         {},
         [](const CommandLine& c) {
             EXPECT_EQ(c.videos, QStringList{"a.mp4"});
             EXPECT_EQ(c.output, ".");
             EXPECT_EQ(c.settings.formatKey, "jpg");
             EXPECT_FALSE(c.settings.animatedGif);
             EXPECT_EQ(c.settings.filter, ResampleFilter::Lanczos3); // "Sharpen"
             EXPECT_EQ(c.settings.overwrite, OverwritePolicy::Never);
             EXPECT_EQ(c.settings.picturesPerSecond, 1.0);
             EXPECT_EQ(c.settings.options.jpegQuality, 80);
             // These are optionals, so this tests that none was given at all; a start of 0 would
             // count as given.
             EXPECT_FALSE(c.startUs || c.endUs || c.width || c.height);
             EXPECT_EQ(c.jobs, 1);
         }},
        // the older form: the last argument is the folder when it is one
        {{"a.mp4", "b.avi", "out"},
         {"out"},
         [](const CommandLine& c) {
             // "out" is in the folder set, so it leaves the list of videos and becomes the output.
             EXPECT_EQ(c.videos, (QStringList{"a.mp4", "b.avi"}));
             EXPECT_EQ(c.output, "out");
         }},
        {{"a.mp4", "out"},
         {},
         [](const CommandLine& c) {
             // The same shape of arguments with no such folder: "out" stays a video and the output
             // falls back to the current folder.
             EXPECT_EQ(c.videos, (QStringList{"a.mp4", "out"}));
             EXPECT_EQ(c.output, ".");
         }},
        {{"-o", "x", "a.mp4", "out"},
         {"out", "x"},
         [](const CommandLine& c) {
             // An explicit -o switches the last-argument rule off, even though "out" is a folder
             // here.
             EXPECT_EQ(c.videos, (QStringList{"a.mp4", "out"}));
             EXPECT_EQ(c.output, "x");
         }},
        {{"--end", "0.5", "--start=00:00:00.125", "-r", "2.5", "-ox", "--", "-odd.mp4"},
         {},
         [](const CommandLine& c) {
             // One line mixes the ways to pass a value: as the next argument, after an equals
             // sign, and joined to a short option as in -ox. After "--" nothing is an option any
             // more, so "-odd.mp4" is a video and not -o with the value "dd.mp4".
             EXPECT_EQ(*c.startUs, 125000);
             EXPECT_EQ(*c.endUs, 500000);
             EXPECT_EQ(c.settings.picturesPerSecond, 2.5);
             EXPECT_EQ(c.output, "x");
             EXPECT_EQ(c.videos, QStringList{"-odd.mp4"});
         }},
        {{"--size", "320x240", "--filter", "Smooth", "--effect", "black/white", "a"},
         {},
         [](const CommandLine& c) {
             EXPECT_EQ(*c.width, 320);
             EXPECT_EQ(*c.height, 240);
             EXPECT_EQ(c.settings.filter, ResampleFilter::BSpline);
             EXPECT_EQ(c.settings.effect, Effect::BlackWhite);
         }},
        {{"--width", "100", "--filter=sawtooth", "a"},
         {},
         [](const CommandLine& c) {
             EXPECT_EQ(*c.width, 100);
             // A width alone leaves the height unset; the parser does not fill in a value for it.
             EXPECT_FALSE(c.height);
             EXPECT_EQ(c.settings.filter, ResampleFilter::None);
         }},
        {{"--format", "animgif", "--gif-quality", "good", "--delay", "40", "a"},
         {},
         [](const CommandLine& c) {
             // "animgif" is no format key of its own: it turns into the key "gif" plus the
             // animatedGif flag, the same pair that --animated-gif sets below.
             EXPECT_TRUE(c.settings.animatedGif);
             EXPECT_EQ(c.settings.formatKey, "gif");
             EXPECT_EQ(c.settings.gifQuality, GifQuality::Good);
             EXPECT_EQ(c.settings.gifDelayMs, 40);
         }},
        {{"--at", "scenes", "--scene-picture", "Sharpest", "a"},
         {},
         [](const CommandLine& c) {
             EXPECT_EQ(c.settings.picturesAt, PicturesAt::Scenes);
             // Written with a capital here and in small letters among the error cases: the value
             // is matched without regard to case, as "ASK" is below.
             EXPECT_EQ(c.settings.scenePicture, ScenePicture::Sharpest);
         }},
        {{"--animated-gif", "a"},
         {},
         [](const CommandLine& c) {
             EXPECT_TRUE(c.settings.animatedGif);
             EXPECT_EQ(c.settings.formatKey, "gif");
             // No --gif-quality was given, so this is the default for an animation.
             EXPECT_EQ(c.settings.gifQuality, GifQuality::Best);
         }},
        {{"-f", "bmp", "--colours", "bw-dithering", "a"},
         {},
         [](const CommandLine& c) { EXPECT_EQ(c.settings.options.bmp, C::BlackWhiteDithered); }},
        {{"-f", "tif", "--colours", "mono", "--compression", "lzw", "a"},
         {},
         [](const CommandLine& c) {
             // --colours and --compression have no field of their own. They land in the field of
             // the chosen format, here tif and tifCompression, so a new format with a colour
             // choice needs its own mapping.
             EXPECT_EQ(c.settings.options.tif, C::BlackWhite);
             EXPECT_EQ(c.settings.options.tifCompression, TiffCompression::Lzw);
         }},
        {{"-f", "tga", "--compression", "rle", "--colours", "256", "a"},
         {},
         [](const CommandLine& c) {
             // For tga the compression is a plain flag, where tif has an enumeration.
             EXPECT_TRUE(c.settings.options.tgaCompressed);
             EXPECT_EQ(c.settings.options.tga, C::Palette256);
         }},
        {{"-f", "ico", "--colours", "16m", "--icon-size", "64", "--transparent", "#00ff80", "a"},
         {},
         [](const CommandLine& c) {
             EXPECT_EQ(c.settings.options.icon, C::TrueColour);
             EXPECT_EQ(c.settings.options.iconSize, 64);
             EXPECT_TRUE(c.settings.options.iconTransparent);
             // Red sits in the high byte: 00 red, ff green, 80 blue. The leading # is optional
             // decoration, since the error text asks for the six digits alone.
             EXPECT_EQ(c.settings.options.iconTransparentColour, 0x00ff80u);
         }},
        {{"--overwrite=always", "a"},
         {},
         [](const CommandLine& c) { EXPECT_EQ(c.settings.overwrite, OverwritePolicy::Always); }},
        {{"--overwrite", "ASK", "-j", "3", "--json", "-q", "a"},
         {},
         [](const CommandLine& c) {
             EXPECT_EQ(c.settings.overwrite, OverwritePolicy::Ask);
             EXPECT_EQ(c.jobs, 3);
             EXPECT_TRUE(c.json);
             EXPECT_TRUE(c.quiet);
         }},
        // help wins over everything, even over mistakes
        {{"--bogus", "--help", "--version"},
         {},
         [](const CommandLine& c) { EXPECT_EQ(c.action, CommandLine::Action::Help); }},
        {{"-V"}, {}, [](const CommandLine& c) { EXPECT_EQ(c.action, CommandLine::Action::Version); }},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = Parse(c.args, c.folders);
        // Set before the check runs, so a failure inside one of the lambdas names the arguments it
        // came from.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Only a conversion must be free of errors. The help case carries --bogus, and what counts
        // there is that the action is still Help.
        if (parsed.line.action == CommandLine::Action::Convert) {
            EXPECT_TRUE(parsed.errors.isEmpty()) << parsed.errors.join('\n').toStdString();
        }
        c.check(parsed.line);
    }
}

TEST(CommandLine, NamesEachBadArgumentOnItsOwnLine)
{
    // The whole list is compared, so a missing, extra or reordered line fails. An unreadable
    // --start and --end give two lines, for instance, and no third one about the start lying after
    // the end. Messages repeat the option as it was spelled, -j or --jobs, while times that could
    // be read are shown in full clock form.
    const struct {
        QStringList args;
        QStringList errors; // exactly these lines, in order
    } cases[] = {
        {{"--quality", "0", "a"}, {"--quality 0: must be a whole number from 1 to 100"}},
        {{"--bogus=3", "a"}, {"--bogus: unknown option"}},
        {{"-x", "a"}, {"-x: unknown option"}},
        {{"--start", "x", "--end", "1:75", "a"},
         {"--start x: not a time (seconds such as 12.5, or hh:mm:ss.zzz)",
          "--end 1:75: not a time (seconds such as 12.5, or hh:mm:ss.zzz)"}},
        {{"--start", "5", "--end", "2.5", "a"},
         {"--start 00:00:05.000 --end 00:00:02.500: the start must lie before the end"}},
        {{"--ips", "0", "a"}, {"--ips 0: must be a number more than 0 and at most 10000"}},
        {{"--ips", "nan", "a"}, {"--ips nan: must be a number more than 0 and at most 10000"}},
        {{"--size", "320x", "a"}, {"--size 320x: must be WIDTHxHEIGHT, each from 1 to 10000 pixels"}},
        {{"--format", "webp", "a"}, {"--format webp: must be jpg, bmp, gif, tga, tif, pcx, png or ico"}},
        {{"--quality", "90", "--format", "png", "a"}, {"--quality: only for jpg pictures"}},
        {{"--delay", "40", "a"}, {"--delay: only for an animated GIF (--animated-gif)"}},
        {{"--scene-picture", "sharpest", "a"}, {"--scene-picture: only for scenes (--at scenes)"}},
        {{"--at", "scenes", "--scene-picture", "middle", "a"}, {"--scene-picture middle: must be first or sharpest"}},
        {{"--animated-gif", "-f", "png", "a"}, {"--animated-gif: makes a gif, not png"}},
        {{"-f", "tga", "--colours", "16", "a"}, {"--colours 16: tga pictures take mono, 256 or 24"}},
        {{"--colours", "256", "a"}, {"--colours 256: only bmp, tga, tif and ico pictures have a colour choice"}},
        {{"-f", "tif", "--compression", "rle", "a"}, {"--compression rle: tif pictures take none, lzw, jpeg or zip"}},
        {{"-f", "ico", "--transparent", "white", "a"},
         {"--transparent white: must be a colour as six hexadecimal digits, RRGGBB"}},
        {{"--overwrite=sometimes", "a"}, {"--overwrite sometimes: must be never, always or ask"}},
        {{"--json=yes", "a"}, {"--json: takes no value"}},
        {{"a", "--jobs"}, {"--jobs: needs a value (N)"}},
        {{"-j0", "a"}, {"-j 0: must be a whole number from 1 to 256"}},
        {{}, {"no video given"}},
        {{"x/clip.mp4", "y/clip.avi"},
         {"x/clip.mp4 and y/clip.avi would both write pictures named clip... into .; convert them into different "
          "folders"}},
    };
    for (const auto& c : cases) {
        // No folders are passed, so the two clips in the last case are both videos. Their names
        // differ only in folder and extension, and pictures are named after the bare "clip", so
        // they would collide in one output folder.
        const ParsedCommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.errors, c.errors) << c.args.join(' ').toStdString();
    }
}

TEST(CommandLine, HelpAndManualDescribeEveryOption)
{
    // The manual is read from the source tree, not from an installed copy, so the test follows the
    // page as it is being edited.
    QFile manual(QStringLiteral(FRAMORY_SOURCE_DIR "/packaging/framory-convert.1"));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    // roff writes a dash in an option name as "\-"
    const QString page = QString::fromUtf8(manual.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const QString help = HelpText();
    // The option names come from the program's own list, so adding an option there fails this test
    // until both the help text and the manual mention it.
    for (const QString& option : LongOptionNames()) {
        EXPECT_TRUE(help.contains(option)) << option.toStdString();
        EXPECT_TRUE(page.contains(option)) << option.toStdString() << " is missing from the manual";
    }
    // The newline in the pattern matters: without it, ".B 1" would also be found in ".B 130".
    for (const char* status : {"0", "1", "2", "3", "130"})
        EXPECT_TRUE(page.contains(QStringLiteral(".B %1\n").arg(QLatin1String(status)))) << status;
}

TEST(ProgressLine, ShowsDoneOfTotalPercentAndTimeLeft)
{
    ProgressFigures f;
    f.done = 45;
    f.total = 120;
    f.elapsedSeconds = 9;
    f.label = QStringLiteral("clip.mp4");
    // 45 of 120 is 37.5 percent, shown cut down to 37, and fills 15 of the bar's 40 cells. 45
    // pictures took 9 s, or 0.2 s each, so the other 75 need 15 s.
    EXPECT_EQ(ProgressLineText(f, 80), "[###############.........................]  45/120   37%  0:15 left  clip.mp4");
    f.videosDone = 3;
    f.videosTotal = 20;
    f.elapsedSeconds = 4000;
    // Only the text behind the bar is compared. 4000 s for 45 pictures leaves 75 x 88.9 = 6667 s,
    // which is 1:51:07; from an hour on the reading gains an hours field.
    EXPECT_EQ(ProgressLineText(f, 100).section(QStringLiteral("]"), 1),
              "  45/120   37%  1:51:07 left  3/20 videos  clip.mp4");
    // nothing to go by yet
    f.done = 0;
    // With no picture done there is no rate to work from, however much time has passed, so dashes
    // stand in for the time and nothing is divided by zero.
    EXPECT_TRUE(ProgressLineText(f, 100).contains(QStringLiteral("]  0/120    0%  --:-- left")));
    // a narrow terminal loses the bar, then the end of the line; it never wraps
    f.done = 120;
    EXPECT_EQ(ProgressLineText(f, 60), "120/120  100%  0:00 left  3/20 videos  clip.mp4");
    // The text is 39 characters long, dots included: one less than the terminal is wide, as the
    // loop below demands for every width.
    EXPECT_EQ(ProgressLineText(f, 40), "120/120  100%  0:00 left  3/20 video...");
    // The last column stays free because filling it can move the cursor to the next line. Widths
    // too small for the dots, and zero, must still give a line that fits.
    for (int columns : {100, 60, 40, 20, 3, 0}) {
        const QString line = ProgressLineText(f, columns);
        EXPECT_LE(line.size(), std::max(columns - 1, 0)) << columns;
    }
    // Rounding comes before the split into minutes and seconds: 59.6 becomes 60 and carries over
    // to 1:00, never 0:60.
    EXPECT_EQ(DurationText(59.6), "1:00");
    EXPECT_EQ(DurationText(3600), "1:00:00");
}

TEST(VideoReport, JudgesEachRunAndEndsWithTheStatusThatSaysWhatHappened)
{
    // Starts from a perfect run, four pictures of four written, lets the case spoil some of it and
    // then has JudgeRun derive status and error from the result. Each case thus shows the effect
    // of just the fields it changes.
    const auto judged = [](auto setUp) {
        VideoReport r;
        r.video = QStringLiteral("v.mp4");
        r.result.total = 4;
        r.result.written = 4;
        r.result.files = QStringList{"v0.jpg", "v1.jpg", "v2.jpg", "v3.jpg"};
        setUp(r.result);
        JudgeRun(r);
        return r;
    };
    const VideoReport all = judged([](ConversionResult&) {});
    EXPECT_EQ(all.status, VideoStatus::Written);
    EXPECT_TRUE(all.error.isEmpty());
    const VideoReport kept = judged([](ConversionResult& r) {
        r.skipped = 2;
        r.written = 2;
        r.files = QStringList{"v2.jpg", "v3.jpg"};
    });
    EXPECT_EQ(kept.status, VideoStatus::Incomplete);
    EXPECT_EQ(kept.error, "2 existing files kept (--overwrite=always replaces them)");
    const VideoReport lost = judged([](ConversionResult& r) {
        // written stays at 4, so it is the failure count that makes this run incomplete, not a
        // shortfall against the total.
        r.failed = 1;
        r.lastError = QStringLiteral("v3.jpg: No space left on device");
    });
    EXPECT_EQ(lost.status, VideoStatus::Incomplete);
    EXPECT_EQ(lost.error, "1 picture failed: v3.jpg: No space left on device");
    // A stopped run is incomplete even when its counts look full.
    EXPECT_EQ(judged([](ConversionResult& r) { r.stopped = true; }).status, VideoStatus::Incomplete);
    // an animation that was never written, whatever the reason
    const VideoReport noGif = judged([](ConversionResult& r) {
        // The counts still say four of four, but no file came out of them. The empty list of files
        // has to be enough to withhold the Written status, and the last error is passed on without
        // a count before it.
        r.files.clear();
        r.lastError = QStringLiteral("v.gif: Permission denied");
    });
    EXPECT_EQ(noGif.status, VideoStatus::Incomplete);
    EXPECT_EQ(noGif.error, "v.gif: Permission denied");

    // This report does not go through JudgeRun: a video that could not be opened has no result to
    // judge, so status and error are set directly.
    VideoReport missing;
    missing.video = QStringLiteral("gone.mp4");
    missing.status = VideoStatus::NotOpened;
    missing.error = QStringLiteral("not found");
    EXPECT_EQ(SummaryLine(missing), "gone.mp4: not found");

    const QJsonObject o = QJsonDocument::fromJson(JsonLine(kept)).object();
    EXPECT_EQ(o["video"].toString(), "v.mp4");
    EXPECT_EQ(o["status"].toString(), "incomplete");
    EXPECT_EQ(o["skipped"].toInt(), 2);
    EXPECT_EQ(o["total"].toInt(), 4);
    EXPECT_EQ(o["files"].toArray().size(), 2);
    // A run without an error gives null, not an empty string, so a script can test for it.
    EXPECT_TRUE(QJsonDocument::fromJson(JsonLine(all)).object()["error"].isNull());
    // Output is read as one object per line, so a line break inside an object would split it.
    EXPECT_FALSE(JsonLine(all).contains('\n'));

    // The worst outcome decides, wherever it stands in the list: an interruption comes before a
    // video that could not be opened, that before pictures not written, and 0 is left for runs
    // where all was written.
    const struct {
        std::vector<VideoStatus> statuses;
        bool interrupted;
        int exit;
    } exits[] = {
        {{VideoStatus::Written, VideoStatus::Written}, false, ExitAllWritten},
        {{VideoStatus::Written, VideoStatus::Incomplete}, false, ExitSomeNotWritten},
        {{VideoStatus::Failed, VideoStatus::Written}, false, ExitSomeNotWritten},
        {{VideoStatus::Incomplete, VideoStatus::NotOpened, VideoStatus::Written}, false, ExitVideoNotOpened},
        {{VideoStatus::NotOpened}, true, ExitInterrupted},
    };
    for (const auto& e : exits) {
        std::vector<VideoReport> reports(e.statuses.size());
        for (std::size_t i = 0; i < reports.size(); ++i)
            reports[i].status = e.statuses[i];
        EXPECT_EQ(ExitStatusOf(reports, e.interrupted), e.exit);
    }
}
