#include "Platform/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Platform
{
namespace
{
id_t ThreadId()
{
    return static_cast<id_t>(syscall(SYS_gettid));
}
} // namespace

int GetThreadNiceness()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, ThreadId());
}

bool RaiseThreadPriority(std::string& reason)
{
    // On Linux a thread's niceness is its own: PRIO_PROCESS with a thread id sets one thread.
    errno = 0;
    const int process = getpriority(PRIO_PROCESS, 0);
    if (process == -1 && errno != 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    const int wanted = process > -20 ? process - 1 : process;
    if (GetThreadNiceness() <= wanted)
        return true;
    if (setpriority(PRIO_PROCESS, ThreadId(), wanted) != 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}
} // namespace Platform
