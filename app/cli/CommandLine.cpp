/*
 * Turns the argument list into a CommandLine and a list of error texts, driven by one table,
 * kOptions, which also yields the help text and the list of option names. ParseCommandLine walks
 * the arguments once: each option finds its row, and the row's setter stores the value in a
 * Parsing or says why not. What depends on several options, such as colours against format, is
 * judged after the walk, when their order no longer matters. Errors are gathered instead of ending
 * the parse, so one run can report several.
 */
#include "app/cli/CommandLine.h"

#include "app/cli/TimeArgument.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <cmath>
#include <limits>

namespace framory::cli {

namespace {

// The line being read, with the choices that are checked against the
// format once all of it is read.
struct Parsing : CommandLine {
    // In lower case, otherwise as typed; empty when not given. They are lost when the CommandLine
    // part is copied into the result, so ApplyFormatChoices has to turn them into FormatOptions
    // before that.
    QString colours, compression;
};

// An option's setter: empty, or why the value is refused.
using Apply = QString (*)(Parsing&, const QString& value);

// The long name is also the key by which the parser remembers that an option was given, so
// renaming one means changing the same text in CheckOptionsFitFormat and ParseCommandLine.
struct OptionRow {
    const char* name;  // long name, without "--"
    char shortName;    // 0: none
    // This steers the parser as well: with a name here the option uses up the next argument unless
    // its value is attached, and with nullptr an attached value is an error.
    const char* value; // the value's name in --help; nullptr for a switch
    const char* group;
    const char* help;
    Apply apply;
};

// Both ends are allowed. toInt fails on an empty text, on "1.5", on "12px" and on a number too big
// for int, and these end as nullopt just like a number out of range.
std::optional<int> WholeNumberIn(const QString& text, int lowest, int highest)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < lowest || n > highest)
        return std::nullopt;
    return n;
}

// The slot is written even when the value is refused: a bad second --start empties what a good
// first one had stored.
QString SetTime(std::optional<std::int64_t>& slot, const QString& value)
{
    slot = ParseTimeArgument(value);
    return slot ? QString() : QStringLiteral("not a time (seconds such as 12.5, or hh:mm:ss.zzz)");
}

// --size, --width and --height write the same two slots, so the last one on the line wins: --size
// 640x480 --width 800 gives 800 by 480. A refused value empties the slot, as in SetTime.
QString SetSide(std::optional<int>& slot, const QString& value)
{
    slot = WholeNumberIn(value, 1, 10000);
    return slot ? QString() : QStringLiteral("must be a whole number of pixels from 1 to 10000");
}

// Named, unlike most setters, because two rows share it, --gif-quality and --gif. The value is
// looked up in lower case, so "Best" is accepted.
QString SetGifQuality(Parsing& c, const QString& v)
{
    static const QMap<QString, GifQuality> qualities = {{QStringLiteral("best"), GifQuality::Best},
                                                        {QStringLiteral("general"), GifQuality::General},
                                                        {QStringLiteral("good"), GifQuality::Good}};
    if (!qualities.contains(v.toLower()))
        return QStringLiteral("must be best, general or good");
    c.settings.gifQuality = qualities.value(v.toLower());
    return QString();
}

// Rows appear in --help in this order, and HelpText writes a heading whenever the group changes,
// so the rows of a group must stay together. Lookups return the first match, so long names and
// short letters must each be unique. The lambdas must capture nothing, or they would not convert
// to the plain function pointer Apply.
const OptionRow kOptions[] = {
    {"start", 's', "TIME", "Range and pictures", "start of the range (default: the video's start)",
     [](Parsing& c, const QString& v) { return SetTime(c.startUs, v); }},
    {"end", 'e', "TIME", "Range and pictures", "end of the range (default, and at most: the video's end)",
     [](Parsing& c, const QString& v) { return SetTime(c.endUs, v); }},
    {"ips", 'r', "N", "Range and pictures", "images per second, fractions allowed (default 1)",
     [](Parsing& c, const QString& v) {
         bool ok = false;
         const double ips = v.toDouble(&ok);
         if (!ok || !std::isfinite(ips) || ips <= 0 || ips > 10000)
             return QStringLiteral("must be a number more than 0 and at most 10000");
         c.settings.picturesPerSecond = ips;
         return QString();
     }},
    {"at", 0, "WHERE", "Range and pictures",
     "which frames become pictures: interval (default: one every 1/ips seconds), scenes (the first frame of "
     "each new scene) or keyframes (the video's key frames, read without decoding the others)",
     [](Parsing& c, const QString& v) {
         static const QMap<QString, PicturesAt> places = {{QStringLiteral("interval"), PicturesAt::Interval},
                                                          {QStringLiteral("scenes"), PicturesAt::Scenes},
                                                          {QStringLiteral("keyframes"), PicturesAt::KeyFrames}};
         if (!places.contains(v.toLower()))
             return QStringLiteral("must be interval, scenes or keyframes");
         c.settings.picturesAt = places.value(v.toLower());
         return QString();
     }},
    {"skip-repeats", 0, nullptr, "Range and pictures",
     "leave out pictures that show nothing new against the last one kept (the numbers stay without gaps)",
     [](Parsing& c, const QString&) {
         c.settings.skipRepeats = true;
         return QString();
     }},
    {"scene-picture", 0, "WHICH", "Range and pictures",
     "with --at scenes, the frame each scene's picture shows: first (default: the frame it starts with) or "
     "sharpest (the sharpest frame of its first second: no motion blur)",
     [](Parsing& c, const QString& v) {
         static const QMap<QString, ScenePicture> pictures = {{QStringLiteral("first"), ScenePicture::First},
                                                              {QStringLiteral("sharpest"), ScenePicture::Sharpest}};
         if (!pictures.contains(v.toLower()))
             return QStringLiteral("must be first or sharpest");
         // Stored whatever --at says, since --at may still follow; CheckOptionsFitFormat refuses
         // it in the end unless the pictures are taken at scenes.
         c.settings.scenePicture = pictures.value(v.toLower());
         return QString();
     }},
    {"sensitivity", 0, "N", "Range and pictures",
     "how readily a change is a new scene or something new, 0 to 100 (default 50)",
     [](Parsing& c, const QString& v) {
         const auto n = WholeNumberIn(v, 0, 100);
         if (!n)
             return QStringLiteral("must be a whole number from 0 to 100");
         c.settings.sensitivity = *n;
         return QString();
     }},
    {"size", 0, "WxH", "Range and pictures", "output size in pixels (default: the video's size)",
     [](Parsing& c, const QString& v) {
         const QStringList wh = v.split(QLatin1Char('x'));
         // "1280x720" splits into 1280 and 720. The count is tested first, so a lone "1280" is
         // refused before wh[1] is touched. SetSide's own message is dropped in favour of one that
         // covers both sides.
         if (wh.size() != 2 || !SetSide(c.width, wh[0]).isEmpty() || !SetSide(c.height, wh[1]).isEmpty())
             return QStringLiteral("must be WIDTHxHEIGHT, each from 1 to 10000 pixels");
         return QString();
     }},
    {"width", 0, "N", "Range and pictures", "output width; alone, the height keeps the video's proportion",
     [](Parsing& c, const QString& v) { return SetSide(c.width, v); }},
    {"height", 0, "N", "Range and pictures", "output height; alone, the width keeps the video's proportion",
     [](Parsing& c, const QString& v) { return SetSide(c.height, v); }},
    {"filter", 0, "NAME", "Range and pictures", "resize filter: smooth, sharpen (default) or sawtooth",
     [](Parsing& c, const QString& v) {
         static const QMap<QString, ResampleFilter> filters = {{QStringLiteral("smooth"), ResampleFilter::BSpline},
                                                               {QStringLiteral("sharpen"), ResampleFilter::Lanczos3},
                                                               {QStringLiteral("sawtooth"), ResampleFilter::None}};
         if (!filters.contains(v.toLower()))
             return QStringLiteral("must be smooth, sharpen or sawtooth");
         c.settings.filter = filters.value(v.toLower());
         return QString();
     }},
    {"effect", 0, "NAME", "Range and pictures",
     "colour effect: None (default), Black/White, GrayScale, Emboss, Invert, Blur, Sharpen, Noise, Brighten, Red, "
     "Green or Blue",
     [](Parsing& c, const QString& v) {
         // Case is ignored here, unlike in EffectIndex. The index doubles as the enum value, so
         // "red" matches at 9 and gives Effect::Red; names and enum must keep the same order.
         for (int i = 0; i < kEffectCount; ++i)
             if (v.compare(QLatin1String(kEffectNames[i]), Qt::CaseInsensitive) == 0) {
                 c.settings.effect = Effect(i);
                 return QString();
             }
         return QStringLiteral("not an effect (see --help)");
     }},
    {"output", 'o', "DIR", "Output", "folder for the pictures (default: the current folder); made if missing",
     [](Parsing& c, const QString& v) {
         // --output= arrives as an empty text, not as a missing value, so the parser's own check
         // does not catch it.
         if (v.isEmpty())
             return QStringLiteral("needs a folder");
         c.output = v;
         return QString();
     }},
    {"format", 'f', "KEY", "Output", "picture format: jpg (default), bmp, gif, tga, tif, pcx, png or ico",
     [](Parsing& c, const QString& v) {
         static const QStringList keys = {"jpg", "bmp", "gif", "tga", "tif", "pcx", "png", "ico", "animgif"};
         const QString key = v.toLower();
         if (!keys.contains(key))
             return QStringLiteral("must be jpg, bmp, gif, tga, tif, pcx, png or ico");
         if (key == QLatin1String("animgif")) { // the older spelling of --animated-gif
             c.settings.animatedGif = true;
             c.settings.formatKey = QStringLiteral("gif");
         } else {
             // animatedGif is left alone, so --animated-gif --format png keeps both choices and
             // CheckOptionsFitFormat reports the clash.
             c.settings.formatKey = key;
         }
         return QString();
     }},
    {"animated-gif", 0, nullptr, "Output", "one looping animated GIF per video instead of numbered pictures",
     [](Parsing& c, const QString&) {
         c.settings.animatedGif = true;
         return QString();
     }},
    {"quality", 0, "N", "Output", "jpg: quality from 1 to 100 (default 80)",
     [](Parsing& c, const QString& v) {
         const auto q = WholeNumberIn(v, 1, 100);
         if (!q)
             return QStringLiteral("must be a whole number from 1 to 100");
         c.settings.options.jpegQuality = *q;
         return QString();
     }},
    {"colours", 0, "C", "Output",
     "bmp: bw, bw-dithering, 16, 256 or 24 (default); tga, tif: mono, 256 or 24 (default); ico: 16, 256 "
     "(default) or 16m",
     [](Parsing& c, const QString& v) {
         c.colours = v.toLower();
         return QString();
     }},
    {"compression", 0, "KIND", "Output", "tga: rle or none (default); tif: none (default), lzw, jpeg or zip",
     [](Parsing& c, const QString& v) {
         c.compression = v.toLower();
         return QString();
     }},
    {"icon-size", 0, "N", "Output", "ico: 16, 32 (default) or 64 pixels square",
     [](Parsing& c, const QString& v) {
         const auto n = WholeNumberIn(v, 16, 64);
         // The range alone would let sizes such as 17 or 48 through.
         if (!n || (*n != 16 && *n != 32 && *n != 64))
             return QStringLiteral("must be 16, 32 or 64");
         c.settings.options.iconSize = *n;
         return QString();
     }},
    {"transparent", 0, "RRGGBB", "Output", "ico: pixels of this colour become transparent (e.g. ffffff)",
     [](Parsing& c, const QString& v) {
         QString hex = v.startsWith(QLatin1Char('#')) ? v.mid(1) : v;
         bool ok = hex.size() == 6;
         const uint rgb = hex.toUInt(&ok, 16);
         // The length matters as well as the digits: "fff" is a valid hexadecimal number but is
         // refused. "#ff0000" loses its # above and gives 0xff0000, red in the highest of the
         // three bytes.
         if (!ok || hex.size() != 6)
             return QStringLiteral("must be a colour as six hexadecimal digits, RRGGBB");
         c.settings.options.iconTransparent = true;
         c.settings.options.iconTransparentColour = rgb;
         return QString();
     }},
    {"delay", 0, "MS", "Output", "animated GIF: time each picture is shown, in milliseconds (default 50)",
     [](Parsing& c, const QString& v) {
         // A GIF stores a picture's delay as a 16-bit count of hundredths of a second, and 65535
         // of them are 655350 ms.
         const auto ms = WholeNumberIn(v, 0, 655350);
         if (!ms)
             return QStringLiteral("must be a whole number of milliseconds from 0 to 655350");
         c.settings.gifDelayMs = *ms;
         return QString();
     }},
    {"gif-quality", 0, "Q", "Output",
     "animated GIF: best (one palette for all pictures, default), general (web colours) or good (web colours, "
     "dithered)",
     SetGifQuality},
    {"gif", 0, "Q", "Output", "the same as --gif-quality (the older name)", SetGifQuality},
    {"overwrite", 0, "WHEN", "Output",
     "existing files: never (default: kept, and said so), always, or ask (y/n/a/q on standard input)",
     [](Parsing& c, const QString& v) {
         static const QMap<QString, OverwritePolicy> policies = {{QStringLiteral("never"), OverwritePolicy::Never},
                                                                 {QStringLiteral("always"), OverwritePolicy::Always},
                                                                 {QStringLiteral("ask"), OverwritePolicy::Ask}};
         if (!policies.contains(v.toLower()))
             return QStringLiteral("must be never, always or ask");
         c.settings.overwrite = policies.value(v.toLower());
         return QString();
     }},
    {"jobs", 'j', "N", "Running", "convert N videos at once (default 1)",
     [](Parsing& c, const QString& v) {
         const auto n = WholeNumberIn(v, 1, 256);
         if (!n)
             return QStringLiteral("must be a whole number from 1 to 256");
         // An upper limit only: ConvertAll uses no more threads than there are videos.
         c.jobs = *n;
         return QString();
     }},
    {"quiet", 'q', nullptr, "Running", "no progress bar and no summary lines; errors are still written",
     [](Parsing& c, const QString&) {
         c.quiet = true;
         return QString();
     }},
    {"json", 0, nullptr, "Running", "one JSON object per video on standard output, with its figures and files",
     [](Parsing& c, const QString&) {
         c.json = true;
         return QString();
     }},
    {"help", 'h', nullptr, "Running", "show this help and exit",
     [](Parsing& c, const QString&) {
         c.action = CommandLine::Action::Help;
         return QString();
     }},
    {"version", 'V', nullptr, "Running", "show the version and exit",
     [](Parsing& c, const QString&) {
         // Help outranks version in either order: --help sets its action unconditionally,
         // --version only while no other action was asked for.
         if (c.action == CommandLine::Action::Convert)
             c.action = CommandLine::Action::Version;
         return QString();
     }},
};

// The match is exact, case included, and there are no abbreviations: --qual does not find
// --quality. nullptr makes the parser report an unknown option.
const OptionRow* FindLong(const QString& name)
{
    for (const OptionRow& row : kOptions)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

// Case counts: V is --version, while v finds nothing. Rows without a letter are skipped, so their
// 0 cannot match a null character.
const OptionRow* FindShort(QChar letter)
{
    for (const OptionRow& row : kOptions)
        if (row.shortName != 0 && letter == QLatin1Char(row.shortName))
            return &row;
    return nullptr;
}

QString Dashed(const OptionRow& row) { return QStringLiteral("--") + QLatin1String(row.name); }

// The colour and compression choices, which depend on the format.
void ApplyFormatChoices(const Parsing& p, CommandLine& c, QStringList& errors)
{
    using Colours = FormatOptions::Colours;
    // ParseCommandLine passes the same object as p and c. That works because only the options are
    // written here, while the two texts and the format key are only read.
    const QString& key = c.settings.formatKey;
    FormatOptions& o = c.settings.options;
    if (!p.colours.isEmpty()) {
        // Each map holds the words one kind of format takes, and they differ: true colour is "24"
        // for bmp, tga and tif but "16m" for ico, and "16" is unknown to tga and tif.
        static const QMap<QString, Colours> bmp = {{"bw", Colours::BlackWhite},
                                                   {"bw-dithering", Colours::BlackWhiteDithered},
                                                   {"16", Colours::Sixteen},
                                                   {"256", Colours::Palette256},
                                                   {"24", Colours::TrueColour}};
        static const QMap<QString, Colours> tgaTif = {
            {"mono", Colours::BlackWhite}, {"256", Colours::Palette256}, {"24", Colours::TrueColour}};
        static const QMap<QString, Colours> ico = {
            {"16", Colours::Sixteen}, {"256", Colours::Palette256}, {"16m", Colours::TrueColour}};
        const QString given = QStringLiteral("--colours %1: ").arg(p.colours);
        // An animated GIF is turned away first, whatever its key, so the branches below deal with
        // numbered pictures only. A word the format does not know falls to the last else, which
        // lists that format's words: --format ico --colours 24 is answered with 16, 256 or 16m.
        if (c.settings.animatedGif || (key != "bmp" && key != "tga" && key != "tif" && key != "ico"))
            errors << given + QStringLiteral("only bmp, tga, tif and ico pictures have a colour choice");
        else if (key == "bmp" && bmp.contains(p.colours))
            o.bmp = bmp.value(p.colours);
        else if (key == "tga" && tgaTif.contains(p.colours))
            o.tga = tgaTif.value(p.colours);
        else if (key == "tif" && tgaTif.contains(p.colours))
            o.tif = tgaTif.value(p.colours);
        else if (key == "ico" && ico.contains(p.colours))
            o.icon = ico.value(p.colours);
        else
            errors << given + QStringLiteral("%1 pictures take %2")
                                  .arg(key, key == "bmp"   ? QStringLiteral("bw, bw-dithering, 16, 256 or 24")
                                            : key == "ico" ? QStringLiteral("16, 256 or 16m")
                                                           : QStringLiteral("mono, 256 or 24"));
    }
    if (!p.compression.isEmpty()) {
        // Only tif needs a map; for tga the choice is a single flag, true for rle and false for
        // none.
        static const QMap<QString, TiffCompression> tif = {{"none", TiffCompression::None},
                                                           {"lzw", TiffCompression::Lzw},
                                                           {"jpeg", TiffCompression::Jpeg},
                                                           {"zip", TiffCompression::Zip}};
        const QString given = QStringLiteral("--compression %1: ").arg(p.compression);
        if (key == "tga" && !c.settings.animatedGif && (p.compression == "rle" || p.compression == "none"))
            o.tgaCompressed = p.compression == "rle";
        else if (key == "tif" && tif.contains(p.compression))
            o.tifCompression = tif.value(p.compression);
        else if (key == "tga")
            errors << given + QStringLiteral("tga pictures take rle or none");
        else if (key == "tif")
            errors << given + QStringLiteral("tif pictures take none, lzw, jpeg or zip");
        else
            errors << given + QStringLiteral("only tga and tif pictures have a compression choice");
    }
}

// Options that belong to one format only are refused with another, so that
// a mistyped format is not silently a different conversion.
void CheckOptionsFitFormat(const QSet<QString>& given, const CommandLine& c, QStringList& errors)
{
    const QString& key = c.settings.formatKey;
    const bool animated = c.settings.animatedGif;
    // Without --format the parser has already set the key to gif, so this can only strike when
    // --format was on the line.
    if (animated && key != QLatin1String("gif"))
        errors << QStringLiteral("--animated-gif: makes a gif, not %1").arg(key);
    // Each row pairs an option with the condition it needs, worked out from the finished settings.
    // --format png --quality 90 gives "--quality: only for jpg pictures"; without --quality the
    // row is ignored, so defaults never cause an error. --colours and --compression have no row
    // because ApplyFormatChoices judges them.
    const struct {
        const char* option;
        bool fits;
        const char* forWhat;
    } rules[] = {
        {"quality", key == "jpg" && !animated, "jpg pictures"},
        {"icon-size", key == "ico", "ico pictures"},
        {"transparent", key == "ico", "ico pictures"},
        {"delay", animated, "an animated GIF (--animated-gif)"},
        {"gif-quality", animated, "an animated GIF (--animated-gif)"},
        {"gif", animated, "an animated GIF (--animated-gif)"},
        {"scene-picture", c.settings.picturesAt == PicturesAt::Scenes, "scenes (--at scenes)"},
    };
    for (const auto& rule : rules)
        if (given.contains(QLatin1String(rule.option)) && !rule.fits)
            errors << QStringLiteral("--%1: only for %2").arg(QLatin1String(rule.option), QLatin1String(rule.forWhat));
}

// Equal times are refused too, as the range would be empty. With only one end given there is
// nothing to compare until the video is known, so nothing is said here.
void CheckRange(const CommandLine& c, QStringList& errors)
{
    if (c.startUs && c.endUs && *c.startUs >= *c.endUs)
        errors << QStringLiteral("--start %1 --end %2: the start must lie before the end")
                      .arg(TimeArgumentText(*c.startUs), TimeArgumentText(*c.endUs));
}

// Two videos whose pictures would have the same names in one folder would
// overwrite or refuse each other's pictures.
void CheckNamesDiffer(const CommandLine& c, QStringList& errors)
{
    // Maps a base name to the first video that has it. a/trip.mp4 and b/trip.avi both give "trip"
    // and clash, as does one video listed twice; a third clash is again reported against the
    // first.
    QMap<QString, QString> firstOfName;
    for (const QString& video : c.videos) {
        const QString base = OutputBaseName(video);
        if (firstOfName.contains(base))
            errors << QStringLiteral(
                          "%1 and %2 would both write pictures named %3... into %4; convert them into "
                          "different folders")
                          .arg(firstOfName.value(base), video, base, c.output);
        else
            firstOfName.insert(base, video);
    }
}

} // namespace

// Drops the folder and the last extension only: "clips/trip.day1.mp4" gives "trip.day1". A name
// without a dot stays whole, and ".mp4" gives an empty name.
QString OutputBaseName(const QString& video)
{
    const QString name = QFileInfo(video).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// The arguments must not include the program's own name, which would be taken for a video. The
// returned line is filled in even when there are errors, holding whatever was accepted, so the
// errors have to be looked at before the line is used.
ParsedCommandLine ParseCommandLine(const QStringList& arguments, const std::function<bool(const QString&)>& isFolder)
{
    ParsedCommandLine parsed;
    Parsing c;
    c.settings.filter = ResampleFilter::Lanczos3; // the main window's "Sharpen", its first choice
    // Set before the loop, like the filter, so that an option on the line can replace it.
    c.settings.overwrite = OverwritePolicy::Never;
    // Long names of the options met, whichever spelling was typed. A name goes in even if its
    // value is then refused.
    QSet<QString> given;
    QStringList positional;
    bool outputGiven = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A lone "-" counts as positional, and so does everything after "--", which is how a video
        // named "-clip.mp4" can be given.
        if (optionsEnded || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        const OptionRow* row = nullptr;
        std::optional<QString> value;
        QString shown = arg;
        if (arg.startsWith(QLatin1String("--"))) {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            // For "--ips=2" the = is at 5, so mid(2, 3) gives "ips" and the value is "2". Without
            // an =, the length -1 takes all the rest.
            row = FindLong(arg.mid(2, eq < 0 ? -1 : eq - 2));
            if (eq >= 0)
                value = arg.mid(eq + 1);
            // Without the =value part, or a refused "--ips=0" would be shown as "--ips=0 0:"
            // instead of "--ips 0:".
            if (row)
                shown = Dashed(*row);
        } else {
            // arg[1] exists, because a lone "-" was handled above. What follows the letter is the
            // value, so "-j4" means 4 jobs.
            row = FindShort(arg[1]);
            shown = arg.left(2);
            if (arg.size() > 2)
                value = arg.mid(2);
        }
        if (!row) {
            parsed.errors << QStringLiteral("%1: unknown option").arg(arg.section(QLatin1Char('='), 0, 0));
            continue;
        }
        // "--quiet=1" ends here, and so does "-qh": the text after a switch's letter counts as a
        // value, so short switches cannot be joined.
        if (!row->value && value) {
            parsed.errors << QStringLiteral("%1: takes no value").arg(shown);
            continue;
        }
        if (row->value && !value) {
            if (i + 1 >= arguments.size()) {
                parsed.errors << QStringLiteral("%1: needs a value (%2)").arg(shown, QLatin1String(row->value));
                continue;
            }
            // The next argument is taken whatever it looks like, so "--start -5" hands "-5" to the
            // setter. The ++i keeps the loop from reading it again as an option or a video.
            value = arguments[++i];
        }
        given.insert(QLatin1String(row->name));
        const QString why = row->apply(c, value.value_or(QString()));
        // A row with a value name has a value by now, so *value is set. The texts go into one arg
        // call, which leaves a "%1" typed by the user as it is; chained calls would replace it.
        if (!why.isEmpty())
            parsed.errors << (row->value ? QStringLiteral("%1 %2: %3").arg(shown, *value, why)
                                         : QStringLiteral("%1: %2").arg(shown, why));
        if (QLatin1String(row->name) == QLatin1String("output"))
            outputGiven = true;
    }
    // Help and version need no video, so the checks below are skipped; errors met during the walk
    // are still returned.
    if (c.action != CommandLine::Action::Convert) {
        parsed.line = c;
        return parsed;
    }

    // as cp: with no -o, a last argument that is an existing folder is where
    // the pictures go
    if (!outputGiven && positional.size() >= 2 && isFolder(positional.constLast()))
        c.output = positional.takeLast();
    // The folder must be taken off the list first, or it would be converted as a video.
    c.videos = positional;
    // Comes before the checks, which read the format key. A --format on the line is kept, even if
    // it clashes, so that the clash is reported.
    if (c.settings.animatedGif && !given.contains(QStringLiteral("format")))
        c.settings.formatKey = QStringLiteral("gif");

    ApplyFormatChoices(c, c, parsed.errors);
    CheckOptionsFitFormat(given, c, parsed.errors);
    CheckRange(c, parsed.errors);
    // Only an empty list of positional arguments gets here: a folder is taken off only when
    // something else remains, so a single folder argument stays in the list as a video.
    if (c.videos.isEmpty())
        parsed.errors << QStringLiteral("no video given");
    CheckNamesDiffer(c, parsed.errors);
    // Copies the CommandLine part only; the raw colour and compression texts stay behind.
    parsed.line = c;
    return parsed;
}

// In table order and with the dashes, older names such as --gif included.
QStringList LongOptionNames()
{
    QStringList names;
    for (const OptionRow& row : kOptions)
        names << Dashed(row);
    return names;
}

// The option list is built from kOptions, so a new row shows up by itself; the usage and exit
// status texts around it are fixed and must be kept in step by hand.
QString HelpText()
{
    QString text = QStringLiteral(
        "Usage: framory-convert [OPTIONS] VIDEO...\n"
        "       framory-convert [OPTIONS] VIDEO... FOLDER\n"
        "Turns each video's range into numbered pictures, or into one animated GIF, named after the\n"
        "video (holiday.mp4 gives holiday00.jpg, holiday01.jpg, ...). The pictures go into -o's folder,\n"
        "else into a last argument that is an existing folder, else into the current folder.\n"
        "TIME is seconds (12, 0.5) or hh:mm:ss.zzz (1:30, 00:01:30.250).\n");
    // Empty and so unlike any group, which makes the first row write its heading.
    const char* group = "";
    for (const OptionRow& row : kOptions) {
        if (qstrcmp(group, row.group) != 0) {
            group = row.group;
            text += QStringLiteral("\n%1:\n").arg(QLatin1String(group));
        }
        // Both forms are six characters wide, so the long names line up whether or not there is a
        // short one.
        QString left =
            row.shortName ? QStringLiteral("  -%1, ").arg(QLatin1Char(row.shortName)) : QStringLiteral("      ");
        left += Dashed(row);
        if (row.value)
            left += QLatin1Char(' ') + QLatin1String(row.value);
        // leftJustified pads to 28 columns but does not cut, so a longer left part would push its
        // help text to the right. Long help texts are not wrapped.
        text += left.leftJustified(28) + QLatin1Char(' ') + QLatin1String(row.help) + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\nExit status:\n"
        "  0  every picture of every video was written\n"
        "  1  some pictures were not written (failed, kept because the file existed, stopped at a question,\n"
        "     or the range lies outside a video)\n"
        "  2  bad arguments, or the output folder cannot be used: nothing was converted\n"
        "  3  a video could not be opened (not found, unreadable, no video in it); the others were converted\n"
        "  130  interrupted; the pictures written so far are whole\n");
    return text;
}

} // namespace framory::cli
