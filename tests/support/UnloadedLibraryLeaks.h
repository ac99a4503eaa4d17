#pragma once
// A test that loads a library set and unloads it again on purpose leaves
// the blocks the libraries' start-up code allocated (x264's tables, for
// one) with no owner that a leak checker could name: the code that would
// free them is gone. While one of these lives, the calling thread's
// allocations are not reported as leaks; keep it around the loading only.
#if defined(__SANITIZE_ADDRESS__)
#define FRAMORY_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FRAMORY_TEST_LSAN 1
#endif
#endif

#if defined(FRAMORY_TEST_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace framory::testsupport {

class IgnoreLeaksOfUnloadedLibraries {
public:
#if defined(FRAMORY_TEST_LSAN)
    IgnoreLeaksOfUnloadedLibraries() { __lsan_disable(); }
    ~IgnoreLeaksOfUnloadedLibraries() { __lsan_enable(); }
#else
    IgnoreLeaksOfUnloadedLibraries() = default;
#endif
    IgnoreLeaksOfUnloadedLibraries(const IgnoreLeaksOfUnloadedLibraries&) = delete;
    IgnoreLeaksOfUnloadedLibraries& operator=(const IgnoreLeaksOfUnloadedLibraries&) = delete;
};

} // namespace framory::testsupport
