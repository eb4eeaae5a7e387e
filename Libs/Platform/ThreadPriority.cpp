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

int GetBaseNiceness()
{
    // A thread's niceness is its own on Linux, and a new thread takes its creator's: the base
    // is read once, from the main thread, before any raise.
    static const int base = [] {
        errno = 0;
        const int niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return niceness == -1 && errno != 0 ? 0 : niceness;
    }();
    return base;
}

bool RaiseThreadPriority(std::string& reason)
{
    const int base = GetBaseNiceness();
    const int wanted = base > -20 ? base - 1 : base;
    if (GetThreadNiceness() <= wanted)
        return true;
    // PRIO_PROCESS with a thread id sets that one thread.
    if (setpriority(PRIO_PROCESS, ThreadId(), wanted) != 0)
    {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}
} // namespace Platform
