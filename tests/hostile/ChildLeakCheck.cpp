// The cases of these programs run in children forked from a process that
// has other threads (HostileSupport.h). In such a child the leak checker
// crashes while walking the thread-local storage the vanished threads left
// behind, so here it leaves thread-local storage out of its scan. The blocks
// of the system libraries that only thread-local storage points to are listed
// in cmake/lsan.supp, which these programs name themselves: ctest also runs
// them outside the sanitizer script, to list their tests.
#include "HostileSupport.h"

#ifdef FRAMORY_HOSTILE_ASAN
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0:suppressions=" FRAMORY_SOURCE_DIR "/cmake/lsan.supp";
}
#endif
