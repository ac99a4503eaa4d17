/*
 * These tests follow a library log message from a format and its arguments to a finished line in
 * the OnLog handler. TFFLogger drops messages above its threshold, collects pieces per thread
 * until a newline and passes on whole lines; lines logged on another thread wait for the main
 * thread's event loop. Most tests drive a logger of their own through Send, while the last uses
 * the installed instance and real probe failures.
 */
#include "VideoTestSupport.h"

#include "app/video/FFmpegFunctions.h"
#include "app/video/FFmpegLogger.h"

#include <QCoreApplication>
#include <QThread>

#include <thread>
#include <vector>

using namespace framory;
using namespace framory::test;

namespace {

// One delivered line. Only the worker thread test measures onMainThread; the others fill it with a
// constant true.
struct Line {
    std::uint64_t thread;
    TLogLevel level;
    QString text;
    bool onMainThread;
};

// Turns a variable argument call into the va_list that Log takes, so a test can write a message as
// a library would.
void Send(TFFLogger& logger, std::uint64_t thread, void* context, int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logger.Log(thread, context, level, format, args);
    va_end(args);
}

} // namespace

TEST(Logger, LibraryLevelsMapOntoLogLevels)
{
    // Values between two named levels fall to the lower number: 31 counts as 24, a warning, and 47
    // as 40, verbose. Anything below zero is quiet, and 56 still maps to debug.
    const struct {
        int library;
        TLogLevel level;
    } cases[] = {{-8, llQuiet},   {-100, llQuiet}, {0, llPanic},    {8, llFatal},    {16, llError}, {24, llWarning},
                 {31, llWarning}, {32, llInfo},    {40, llVerbose}, {47, llVerbose}, {48, llDebug}, {56, llDebug}};
    for (const auto& c : cases)
        EXPECT_EQ(LogLevelFromLibrary(c.library), c.level) << c.library;
    EXPECT_EQ(LibraryLevelOf(llInfo), 32);
    EXPECT_EQ(LibraryLevelOf(llDebug), 48);
}

TEST(Logger, PiecesBecomeWholeLinesPerThread)
{
    TFFLogger logger;
    std::vector<Line> lines;
    logger.SetOnLog([&](std::uint64_t t, TLogLevel l, const QString& s) { lines.push_back({t, l, s, true}); });

    // No newline yet, so nothing is delivered: "frame 7 " waits for thread 1. The next call
    // completes a line of thread 2, which is why that one arrives first.
    Send(logger, 1, nullptr, 24, "frame %d ", 7);
    Send(logger, 2, nullptr, 16, "other thread\nand ");
    Send(logger, 1, nullptr, 24, "is late\nnext %s\n", "one");
    Send(logger, 1, nullptr, 48, "too detailed\n"); // above the threshold: ignored
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "other thread");
    EXPECT_EQ(lines[0].thread, 2u);
    EXPECT_EQ(lines[0].level, llError);
    EXPECT_EQ(lines[1].text, "frame 7 is late");
    EXPECT_EQ(lines[1].level, llWarning);
    EXPECT_EQ(lines[2].text, "next one");

    // The pending text of thread 2 survives until its line ends; a long
    // message is kept whole.
    const std::string longText(5000, 'x');
    // The waiting "and " and the 5000 characters make one line of 5004.
    Send(logger, 2, nullptr, 32, "%s\n", longText.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].text, QString("and ") + QString::fromStdString(longText));

    logger.SetLogLevel(llDebug);
    Send(logger, 1, nullptr, 48, "now shown\n");
    EXPECT_EQ(lines.back().text, "now shown");
    EXPECT_EQ(lines.back().level, llDebug);
}

TEST(Logger, ContextObjectsNameThemselves)
{
    TFFLogger logger;
    std::vector<QString> lines;
    logger.SetOnLog([&](std::uint64_t, TLogLevel, const QString& s) { lines.push_back(s); });
    // Library contexts start with a pointer to their AVClass, and the logger finds the name
    // through it. The local struct copies just that layout.
    AVClass cls{};
    cls.class_name = "demo";
    cls.item_name = [](void*) -> const char* { return "demo"; };
    struct {
        const AVClass* c;
    } object{&cls};
    Send(logger, 1, &object, 16, "broken\n");
    ASSERT_EQ(lines.size(), 1u);
    // The prefix holds the address of the context object, not of its class, so two objects of one
    // class can be told apart.
    EXPECT_EQ(lines[0], QString::asprintf("[demo @ %p]broken", static_cast<void*>(&object)));
}

TEST(Logger, LinesFromWorkerThreadsArriveOnTheMainThread)
{
    TFFLogger logger;
    std::vector<Line> lines;
    logger.SetOnLog([&](std::uint64_t t, TLogLevel l, const QString& s) {
        lines.push_back({t, l, s, QThread::currentThread() == QCoreApplication::instance()->thread()});
    });
    // Written by the worker and read after join, so the two threads never touch it at the same
    // time.
    std::uint64_t workerId = 0;
    std::thread worker([&] {
        workerId = CurrentLogThreadId();
        Send(logger, workerId, nullptr, 16, "from a worker\n");
    });
    worker.join();
    EXPECT_TRUE(lines.empty()); // queued, not delivered on the worker
    // Runs the queued delivery. The line keeps the id of the thread that logged it, although the
    // handler runs on this one.
    QCoreApplication::processEvents();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].onMainThread);
    EXPECT_EQ(lines[0].thread, workerId);
    EXPECT_EQ(lines[0].text, "from a worker");
}

// The probe's failures reach the sink the loader installed, through the
// libraries' own log.
TEST_F(LoadedProbe, ProbeFailuresAreLoggedThroughTheLibraries)
{
    ASSERT_NE(TFFLogger::Instance(), nullptr);
    std::vector<Line> lines;
    TFFLogger::Instance()->SetOnLog([&](std::uint64_t t, TLogLevel l, const QString& s) {
        lines.push_back({t, l, s, true});
    });
    // No file is open, so the call fails and logs a warning; the invalid stream index further down
    // is logged as an error.
    TFileStreamInfo info;
    probe.GetFileStreamInfo(info);
    // Stops the test here when nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "file not loaded.");
    EXPECT_EQ(lines.back().level, llWarning);
    // Text that looks like a format is printed as it stands.
    ASSERT_TRUE(probe.LoadFile(CorpusFile("clip160x120_25fps_0.9s.avi")));
    probe.ReadFrame(9);
    EXPECT_EQ(lines.back().text, "stream index #9 is invalid.");
    EXPECT_EQ(lines.back().level, llError);
}
