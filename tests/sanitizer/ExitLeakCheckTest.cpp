// The leak check at the end of a test program must finish while threads
// that hold thread-local blocks of a loaded library are still alive: the
// video libraries leave such threads behind in every test that decodes. With
// the sanitizer runtime's default options the check can die on such a block
// instead ("Tracer caught signal 11"), which fails a test whose cases all
// passed. This program ends with a few hundred of them; the test is the exit
// of the program itself, after the case below.
#include <gtest/gtest.h>

#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <thread>

namespace {

// Never destroyed: the threads still wait on it when the program ends, and
// destroying a condition variable with waiters blocks for good.
struct Meeting {
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    int kept = 0;
};
Meeting& meeting = *new Meeting;

} // namespace

TEST(ExitLeakCheck, EndsWithThreadsHoldingALoadedLibrarysThreadLocalBlocks)
{
    void* module = dlopen(FRAMORY_THREAD_LOCAL_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << dlerror();
    using Keep = int (*)(int);
    const auto keep = reinterpret_cast<Keep>(dlsym(module, "framory_keep_in_thread_local"));
    ASSERT_NE(keep, nullptr) << dlerror();

    // With this many threads, one of the blocks starts 16 bytes into a page
    // in practically every run: the layout that the check misreads.
    constexpr int threads = 384;
    for (int i = 0; i < threads; ++i) {
        std::thread([keep, i] {
            const bool held = keep(i) == (i & 0xff);
            std::unique_lock guard(meeting.lock);
            ++meeting.started;
            meeting.kept += held ? 1 : 0;
            meeting.changed.notify_all();
            // alive until the program ends, its block with it
            meeting.changed.wait(guard, [] { return false; });
        }).detach();
    }
    std::unique_lock guard(meeting.lock);
    meeting.changed.wait(guard, [] { return meeting.started == threads; });
    EXPECT_EQ(meeting.kept, threads);
}
