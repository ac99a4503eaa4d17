#include "platform/system/ThreadPoolWaiting.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace framory {

void StartWithPassiveThreadWaiting(char* argv[])
{
    if (std::getenv("OMP_WAIT_POLICY"))
        return;
    // The program file itself, whatever argv[0] says; started under its own
    // name so that process lists (the uninstaller's among them) still see it.
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return;
    self[n] = '\0';
    if (setenv("OMP_WAIT_POLICY", "PASSIVE", 1) != 0)
        return;
    execv(self, argv);
    unsetenv("OMP_WAIT_POLICY");  // not restarted: leave the environment as it was
}

}  // namespace framory
