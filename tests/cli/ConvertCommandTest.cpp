// framory-convert run as a user runs it: several videos, bad ones among
// them, times with fractions, each overwrite policy, JSON for scripts, exit
// statuses, and a progress bar only where a person watches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

// failures show texts as texts
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Ends in a slash, so file names are appended to it directly.
const QString kCorpus = QStringLiteral(FRAMORY_TEST_DATA_DIR "/corpus/");
const QString kProgram = QStringLiteral(FRAMORY_BIN_DIR "/framory-convert");
// 160 x 120, 3 s at 30000/1001 frames a second, H.264 in MP4
const QString kNtsc = kCorpus + QStringLiteral("h264_ntsc_160x120.mp4");
// 160 x 120, 0.92 s at 25 frames a second, MPEG-4 in AVI
const QString kShort = kCorpus + QStringLiteral("clip160x120_25fps_0.9s.avi");
// random bytes under a video's name
const QString kCorrupt = kCorpus + QStringLiteral("corrupt.avi");

// The exit stays -1 unless the program ended by itself; no case expects that value, so a crash
// cannot pass for a real status.
struct Outcome {
    int exit = -1;
    QString out, err;
};

// Runs the built program to its end and collects both output streams separately. Arguments go to
// it as a list with no shell between, so paths need no quoting.
Outcome Run(const QStringList& args, const QByteArray& input = {}, const QString& workingFolder = {})
{
    QProcess p;
    if (!workingFolder.isEmpty())
        p.setWorkingDirectory(workingFolder);
    p.start(kProgram, args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    // Closing the channel gives the program an end of input. Without it, a run that asks a
    // question and gets no answer would wait until the time limit.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
    Outcome o;
    o.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

// Hidden files are listed too, so a temporary file left under a dotted name shows up. Sorting by
// name lets tests compare against a fixed list.
QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

// Expects one JSON object on each line that is not empty. A line that does not parse fails the
// test but still adds an empty object, so the count of reports stays that of the lines.
QList<QJsonObject> JsonObjects(const QString& out)
{
    QList<QJsonObject> objects;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument d = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        objects << d.object();
    }
    return objects;
}

} // namespace

TEST(ConvertCommand, ConvertsEveryReadableVideoAndNamesEachOneThatIsNot)
{
    QTemporaryDir out;
    const Outcome o = Run({"--json", "--start", "0.5", "--end", "00:00:01.500", "--ips", "2", "-o", out.path(), kNtsc,
                           kCorpus + "nothere.mp4", kCorrupt, kShort});
    // 3 says that a video could not be opened; it wins although the other two were converted.
    EXPECT_EQ(o.exit, 3) << o.err.toStdString();
    // one line per video that is not converted, naming it and why
    EXPECT_TRUE(o.err.contains(kCorpus + "nothere.mp4: not found\n")) << o.err.toStdString();
    EXPECT_TRUE(o.err.contains(kCorrupt + ": not a video FFmpeg can read")) << o.err.toStdString();
    // Exactly two lines: the converted videos add nothing to standard error, and no progress is
    // drawn into a pipe.
    EXPECT_EQ(o.err.count(QLatin1Char('\n')), 2) << o.err.toStdString();
    // 0.5 s to 1.5 s at 2 a second; the short clip ends at 0.92 s: one picture
    EXPECT_EQ(Files(out.path()),
              (QStringList{"clip160x120_25fps_0.9s0.jpg", "h264_ntsc_160x1200.jpg", "h264_ntsc_160x1201.jpg"}));

    const QList<QJsonObject> reports = JsonObjects(o.out);
    ASSERT_EQ(reports.size(), 4);
    // Looked up by video, so the test does not depend on the order in which reports are printed.
    QMap<QString, QJsonObject> byVideo;
    for (const QJsonObject& r : reports)
        byVideo.insert(r["video"].toString(), r);
    const QJsonObject ntsc = byVideo.value(kNtsc);
    EXPECT_EQ(ntsc["status"].toString(), "written");
    EXPECT_EQ(ntsc["total"].toInt(), 2);
    EXPECT_EQ(ntsc["written"].toInt(), 2);
    EXPECT_EQ(ntsc["folder"].toString(), out.path());
    EXPECT_EQ(ntsc["files"].toArray().size(), 2);
    // The counter follows the video's name directly: h264_ntsc_160x120 and 1 give
    // h264_ntsc_160x1201.jpg.
    EXPECT_EQ(ntsc["files"].toArray().at(1).toString(), out.path() + "/h264_ntsc_160x1201.jpg");
    EXPECT_EQ(byVideo.value(kShort)["total"].toInt(), 1);
    EXPECT_EQ(byVideo.value(kCorpus + "nothere.mp4")["status"].toString(), "not-opened");
    EXPECT_EQ(byVideo.value(kCorpus + "nothere.mp4")["error"].toString(), "not found");
    EXPECT_EQ(byVideo.value(kCorrupt)["status"].toString(), "not-opened");
}

TEST(ConvertCommand, EachOverwritePolicyKeepsOrReplacesAnExistingPicture)
{
    // Each run makes two pictures, 0 and 1, and only picture 0 exists beforehand. Replacing it
    // gives 2 files written, keeping it gives 1, and quitting at the question gives 0, since
    // picture 1 is then not made either. "maybe" is no answer, so the question is put again and
    // the y on the next line counts.
    const struct {
        QStringList policy;
        QByteArray answers;
        bool replaced;
        int exit;
        int written; // files the run wrote
        bool asked;
    } cases[] = {
        {{}, "", false, 1, 1, false}, // never, by default
        {{"--overwrite=never"}, "y\n", false, 1, 1, false},
        {{"--overwrite=always"}, "", true, 0, 2, false},
        {{"--overwrite", "ask"}, "n\n", false, 1, 1, true},
        {{"--overwrite", "ask"}, "maybe\ny\n", true, 0, 2, true},
        {{"--overwrite", "ask"}, "a\n", true, 0, 2, true},
        {{"--overwrite", "ask"}, "q\n", false, 1, 0, true},
        {{"--overwrite", "ask"}, "", false, 1, 1, true}, // no answer at all keeps it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.policy.join(' ') + " answers " + QString::fromUtf8(c.answers)).toStdString());
        QTemporaryDir out;
        const QString existing = out.path() + "/h264_ntsc_160x1200.jpg";
        {
            // The inner scope closes the file, so its text is on disk before the program starts.
            QFile f(existing);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the user's own file");
        }
        const Outcome o =
            Run(QStringList{"--json", "--end", "1", "--ips", "2", "-o", out.path()} + c.policy + QStringList{kNtsc},
                c.answers);
        EXPECT_EQ(o.exit, c.exit) << o.err.toStdString();
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Judged by content: the old text is no picture, so any other content means the file was
        // replaced.
        EXPECT_EQ(f.readAll() != "the user's own file", c.replaced);
        const QList<QJsonObject> reports = JsonObjects(o.out);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0]["files"].toArray().size(), c.written);
        // The question goes to standard error, which keeps standard output pure JSON even while
        // the program is asking.
        EXPECT_EQ(o.err.contains("exists; overwrite? [y]es, [n]o, [a]ll, [q]uit: "), c.asked) << o.err.toStdString();
        if (!c.replaced)
            EXPECT_TRUE(o.err.contains(kNtsc + ": ")) << "a kept file is said: " << o.err.toStdString();
    }
}

TEST(ConvertCommand, BadArgumentsAndUnusableFoldersConvertNothing)
{
    QTemporaryDir work;
    const QString plainFile = work.path() + "/a-file";
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // All mistakes in the arguments are reported at once, followed by the hint at --help; a folder
    // that cannot be used gives a single line without the hint. Only the last level of an output
    // folder is made, so "two/levels" fails while "two" does not exist.
    const struct {
        QStringList args;
        QStringList lines; // every line of standard error
    } cases[] = {
        {{"--quality", "0", "--start", "x", kNtsc},
         {"framory-convert: --quality 0: must be a whole number from 1 to 100",
          "framory-convert: --start x: not a time (seconds such as 12.5, or hh:mm:ss.zzz)",
          "Try 'framory-convert --help' for more."}},
        {{"-o", plainFile, kNtsc}, {"framory-convert: the output " + plainFile + " is not a folder"}},
        {{"-o", plainFile + "/sub", kNtsc},
         {"framory-convert: cannot make the output folder " + plainFile + "/sub: Not a directory"}},
        {{"-o", work.path() + "/two/levels", kNtsc},
         {"framory-convert: cannot make the output folder " + work.path() + "/two/levels: No such file or directory"}},
    };
    for (const auto& c : cases) {
        // Runs inside the temporary folder, because the first case names no output: pictures
        // written to the default current folder would then be seen by the check on its files.
        const Outcome o = Run(c.args, {}, work.path());
        EXPECT_EQ(o.exit, 2);
        EXPECT_EQ(o.err.split('\n', Qt::SkipEmptyParts), c.lines);
        EXPECT_TRUE(o.out.isEmpty());
        EXPECT_EQ(Files(work.path()), QStringList{"a-file"});
    }
    // Help that was asked for goes to standard output with status 0, unlike the usage errors
    // above.
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: framory-convert [OPTIONS] VIDEO...\n"));
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.exit, 0);
    EXPECT_TRUE(version.out.startsWith("framory-convert (Framory) "));
}

TEST(ConvertCommand, SeveralAtOnceIntoAFolderGivenLastAsCpTakesIt)
{
    QTemporaryDir out;
    // No -o here: the last argument is a folder that exists, so it is taken as the output.
    const Outcome o = Run({"--jobs", "3", "--ips", "1", "--format", "png", "--width", "80", kNtsc, kShort,
                           kCorpus + "clip160x120_25fps_10.9s.avi", out.path()});
    EXPECT_EQ(o.exit, 0) << o.err.toStdString();
    EXPECT_TRUE(o.err.isEmpty()) << o.err.toStdString();
    // 3 + 1 + 11 pictures, each video with its own counter width
    const QStringList files = Files(out.path());
    EXPECT_EQ(files.size(), 15) << files.join(' ').toStdString();
    // Eleven pictures, 0 to 10, need two digits, so the first is 00; the three of the other clip
    // need only one digit.
    EXPECT_TRUE(files.contains("clip160x120_25fps_10.9s00.png"));
    EXPECT_TRUE(files.contains("clip160x120_25fps_10.9s10.png"));
    EXPECT_TRUE(files.contains("h264_ntsc_160x1202.png"));
    // One summary line per video. With three jobs their order can vary, so lines are counted and
    // searched for, not compared in sequence.
    EXPECT_EQ(o.out.count('\n'), 3);
    EXPECT_TRUE(o.out.contains(kShort + ": 1 picture written to " + out.path())) << o.out.toStdString();
}

TEST(ConvertCommand, ProgressIsDrawnOnATerminalOnly)
{
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "script (util-linux) gives the program a terminal";
    QTemporaryDir out;
    // script hands this text to a shell, hence the quotes around each path.
    const QString command =
        QStringLiteral("'%1' --ips 5 -o '%2' --overwrite=always '%3'").arg(kProgram, out.path(), kNtsc);
    const auto onTerminal = [&](const QString& extra) {
        QProcess p;
        // -e makes script return the command's own exit status, so the check for 0 is about the
        // converter, and -q keeps script's own messages out of the captured text. The recording
        // itself goes to /dev/null.
        p.start(script, {"-qec", command + extra, "/dev/null"});
        EXPECT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString shown = onTerminal({});
    // Three seconds at 5 pictures a second make 15.
    EXPECT_TRUE(shown.contains("15/15  100%")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(" left  h264_ntsc_160x120.mp4")) << shown.toStdString();
    // The carriage return takes the cursor back to the start of the line, so each state is drawn
    // over the last.
    EXPECT_TRUE(shown.contains("\r")) << shown.toStdString();
    const QString quiet = onTerminal(" --quiet");
    EXPECT_FALSE(quiet.contains("\r")) << quiet.toStdString();
    EXPECT_TRUE(quiet.isEmpty()) << quiet.toStdString();

    // The folder already holds these pictures from the runs above. Without --overwrite=always they
    // would be kept, and the run would end with 1 and a message on standard error.
    const Outcome piped = Run({"--ips", "5", "-o", out.path(), "--overwrite=always", kNtsc});
    EXPECT_EQ(piped.exit, 0);
    EXPECT_TRUE(piped.err.isEmpty()) << piped.err.toStdString();
    EXPECT_FALSE(piped.out.contains('\r'));
    EXPECT_TRUE(piped.out.startsWith(kNtsc + ": 15 pictures written to " + out.path() + " ("))
        << piped.out.toStdString();
    EXPECT_EQ(piped.out.count('\n'), 1);
}

TEST(ConvertCommand, CtrlCStopsAfterThePictureInHandAndLeavesOnlyWholeFiles)
{
    QTemporaryDir out;
    QProcess p;
    p.start(kProgram, {"--ips", "25", "--format", "bmp", "-o", out.path(), kCorpus + "clip640x480_25fps_65s.avi"});
    ASSERT_TRUE(p.waitForStarted());
    // Waits up to 600 x 50 ms = 30 s for three files, so the signal arrives in the middle of the
    // conversion and not before it has begun.
    for (int i = 0; i < 600 && Files(out.path()).size() < 3; ++i)
        QThread::msleep(50);
    ASSERT_GE(Files(out.path()).size(), 3);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    // 130 is 128 plus 2, the number of SIGINT, the usual status for a program ended by Ctrl+C.
    EXPECT_EQ(p.exitCode(), 130);
    const QStringList files = Files(out.path());
    // Pictures from the whole clip would reach this number; fewer show that the run really stopped
    // early.
    EXPECT_LT(files.size(), 1626);
    for (const QString& name : files) {
        // The listing includes hidden files, so a half-written picture under a temporary name
        // would be caught here, and one cut short under its final name by the size below.
        EXPECT_TRUE(name.endsWith(".bmp")) << name.toStdString() << " is left over";
        // 640 x 480 at 24 bits: 54 bytes of header and 921600 of pixels
        EXPECT_EQ(QFileInfo(out.path() + "/" + name).size(), 921654) << name.toStdString();
    }
}
