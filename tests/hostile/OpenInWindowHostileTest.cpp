// Hostile files named to the main window, by the Open button's way of
// opening (a drop, the open dialog) and on the program's command line: a
// file no frame can be decoded from, named pipes with and without a writer,
// names that are not there. Each row runs in a child process with its own
// offscreen application (HostileSupport.h): a hang in an open() that waits
// for a pipe's writer is the row's reported outcome, not the table's end.
#include "HostileMedia.h"
#include "HostileSupport.h"

#include "app/ProgramStart.h"
#include "app/convert/ConversionWindow.h"
#include "app/preview/EffectsWindow.h"
#include "app/preview/MainWindow.h"
#include "app/shell/AboutWindow.h"
#include "app/shell/ConfirmBox.h"
#include "app/shell/SplashWindow.h"
#include "app/video/AVProbe.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace framory::hostile;
namespace fs = std::filesystem;

namespace {

const std::string Media = FRAMORY_TEST_DATA_DIR "/hostile-media";
const std::string Scratch = FRAMORY_TEST_DATA_DIR "/hostile-window";
// The video open before each row's file: it must still be there afterwards.
const std::string Previous = Media + "/mpeg4_160x120.avi";

const QString kNotRecognised = QStringLiteral("       Can not be recognize the video format!");
const QString kNotAFile =
    QStringLiteral("   Only a file can be opened as a video, not a folder,\r   a pipe or a device:\r   ");
const QString kMissing = QStringLiteral("   This file does not exist:\r   ");

std::string Path(const std::string& name) { return Scratch + "/" + name; }

// A named pipe; with `writer`, a child of the case keeps writing a stream of
// tiny YUV4MPEG frames into it once a reader comes.
std::string Fifo(const std::string& name, bool writer)
{
    const std::string path = Path(name);
    ::unlink(path.c_str());
    if (::mkfifo(path.c_str(), 0600) != 0)
        return {};
    if (writer && ::fork() == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        const int fd = ::open(path.c_str(), O_WRONLY);
        std::string frames = "YUV4MPEG2 W16 H12 F25:1 Ip A1:1 C420jpeg\n";
        while (fd >= 0 && ::write(fd, frames.data(), frames.size()) == static_cast<ssize_t>(frames.size()))
            frames = "FRAME\n" + std::string(288, '\x40');
        ::_exit(0);
    }
    return path;
}

// An AVI whose video is of a codec no decoder knows.
std::string UnknownCodec()
{
    std::ifstream in(Media + "/mpeg4_32x24.avi", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    const std::size_t strh = b.find("strh"), strf = b.find("strf");
    if (strh == std::string::npos || strf == std::string::npos)
        return {};
    b.replace(strh + 8 + 4, 4, "QQQQ");  // fccHandler
    b.replace(strf + 8 + 16, 4, "QQQQ"); // biCompression
    const std::string path = Path("unknown_codec.avi");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
    return path;
}

// Answers every box the program shows with Ok, and keeps its text.
struct BoxAnswerer {
    QStringList messages;
    QTimer timer;
    BoxAnswerer()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (sure_Form && sure_Form->isVisible()) {
                messages << sure_Form->Message();
                sure_Form->close();
            }
        });
        timer.start();
    }
};

void DeleteForms()
{
    delete Form3;
    delete sure_Form;
    delete about_form;
    delete logo_flash;
    delete RUN_FORM;
    delete Form1;
}

// Opens the previous video, then `path` as a drop or the command line of a
// running program opens it, and reports what the window shows afterwards.
void OpenAfterAnother(const std::string& path, const Reporter& report)
{
    int argc = 1;
    char name[] = "Framory";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    framory::CreateForms();
    Form1->ProgramFolder = QStringLiteral(FRAMORY_BIN_DIR "/");
    Form1->show();
    BoxAnswerer boxes;
    Form1->OpenVideoFile(QString::fromStdString(Previous));
    report("previousOpened", Form1->size_info->text() == QLatin1String("160 x 120"));
    const framory::Bitmap frameBefore = Form1->FrameCopy;
    const QImage shownBefore = Form1->display->Canvas();
    boxes.messages.clear();

    Form1->OpenVideoFile(QString::fromStdString(path));
    report("messages", boxes.messages.join(QLatin1Char('|')).toStdString());
    report("path", Form1->path->text().toStdString());
    report("size", Form1->size_info->text().toStdString());
    report("frameKept", Form1->FrameCopy == frameBefore && Form1->display->Canvas() == shownBefore);
    report("playable", Form1->PLAY_BUTTON->isEnabled());
    Form1->probe->ReadFrame(-1);
    report("stillReads", Form1->probe->FrameReady());
    DeleteForms();
}

// Starts the program as "Framory PATH" and reports the boxes it shows.
void StartWith(const std::string& path, const Reporter& report)
{
    char name[] = FRAMORY_BIN_DIR "/Framory";
    std::string argument = path;
    int argc = 2;
    char* argv[] = {name, argument.data(), nullptr};
    QApplication app(argc, argv);
    // the program folder's LibAV, set as the main window shows and before the
    // queued opening runs
    struct ProgramFolderHook : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && Form1 && watched == Form1)
                Form1->ProgramFolder = QStringLiteral(FRAMORY_BIN_DIR "/");
            return false;
        }
    } hook;
    app.installEventFilter(&hook);
    BoxAnswerer boxes;
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        shown = shown || (Form1 && Form1->isVisible());
        if (shown && !boxes.messages.isEmpty())
            QApplication::exit(0);
    });
    poll.start(20);
    QTimer::singleShot(20000, [] { QApplication::exit(7); });
    report("rc", framory::RunProgram(app));
    report("windowShown", shown);
    report("messages", boxes.messages.join(QLatin1Char('|')).toStdString());
}

struct Row {
    const char* name;
    std::string path;
    // Makes the file inside the case's child; false when it cannot.
    std::function<bool()> make;
    bool atStart; // named on the command line instead of to a running window
    // The box the program shows for it.
    QString message;
};

std::string Escaped(const QString& s) { return QString(s).replace(QChar(13), QStringLiteral("\\r")).toStdString(); }

// The file is refused with `message` and the previous video stays as it was:
// its name, its facts, the frame on screen, and a probe that still reads it.
void ExpectPreviousKept(const ChildResult& r, const QString& message)
{
    EXPECT_EQ(r.get("previousOpened"), "1");
    EXPECT_EQ(r.get("messages"), Escaped(message));
    EXPECT_EQ(r.get("path"), Previous);
    EXPECT_EQ(r.get("size"), "160 x 120");
    EXPECT_EQ(r.get("frameKept"), "1");
    EXPECT_EQ(r.get("playable"), "1");
    EXPECT_EQ(r.get("stillReads"), "1");
}

std::vector<Row> Rows()
{
    const auto there = [] { return true; };
    const auto named = [](const QString& text, const std::string& path) { return text + QString::fromStdString(path); };
    return {
        {"encrypted MP4: no frame decodes", Media + "/encrypted_320x240.mp4", there, false, kNotRecognised},
        {"a codec no decoder knows", Path("unknown_codec.avi"), [] { return !UnknownCodec().empty(); }, false,
         kNotRecognised},
        {"named pipe without a writer", Path("nobody.y4m"), [] { return !Fifo("nobody.y4m", false).empty(); }, false,
         named(kNotAFile, Path("nobody.y4m"))},
        {"named pipe with a writer", Path("writer.y4m"), [] { return !Fifo("writer.y4m", true).empty(); }, false,
         named(kNotAFile, Path("writer.y4m"))},
        {"a name that is not there", Path("not-there.mp4"), there, false, named(kMissing, Path("not-there.mp4"))},
        {"named pipe on the command line", Path("start.webm"), [] { return !Fifo("start.webm", false).empty(); }, true,
         named(kNotAFile, Path("start.webm"))},
        {"a name on the command line that is not there", Path("--version"), there, true,
         named(kMissing, Path("--version"))},
    };
}

class WindowHostile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fs::create_directories(Scratch);
        MakeHostileMedia(Media);
    }
};

} // namespace

TEST_F(WindowHostile, RefusedFilesLeaveThePreviousVideoAndSayWhy)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const ChildResult r = RunInChild(
            [&row](const Reporter& report) {
                if (!row.make()) {
                    report("made", "0");
                    return;
                }
                if (row.atStart)
                    StartWith(row.path, report);
                else
                    OpenAfterAnother(row.path, report);
            },
            40);
        ASSERT_FALSE(r.hung) << r.describe();
        ASSERT_FALSE(r.crashed) << r.describe();
        ASSERT_TRUE(r.get("made").empty()) << "the input could not be made";
        ASSERT_TRUE(r.get("exception").empty()) << r.describe();
        if (row.atStart) {
            // the window comes up, and the box says what the name is
            EXPECT_EQ(r.get("windowShown"), "1");
            EXPECT_EQ(r.get("rc"), "0");
            EXPECT_EQ(r.get("messages"), Escaped(row.message));
        } else {
            ExpectPreviousKept(r, row.message);
        }
    }
}
