#pragma once
// Above-normal priority for the threads that run jobs: one step of niceness above the
// process's own. Raising it needs the right to (CAP_SYS_NICE, or an RLIMIT_NICE that allows
// it); without it the thread keeps its priority and the job manager says so once.
#include <string>

namespace Platform
{
// Raises the calling thread. False, with the reason, when the system refuses.
bool RaiseThreadPriority(std::string& reason);
// The calling thread's niceness (lower runs first).
int GetThreadNiceness();
// The niceness the program started with (its main thread's, read before anything was
// raised); raised threads run one below it.
int GetBaseNiceness();
} // namespace Platform
