/*
 * Makes a waiting spinner yield its thread on non-x86 processors.
 */
#include "Platform/SpinLock.h"

#if !defined(__x86_64__) && !defined(__i386__)
#include <thread>

namespace Platform
{

void CpuPause()
{
    std::this_thread::yield();
}

} // namespace Platform
#endif
