/*
 * Measures the room as the distance from the current frame down to the low end of the thread's
 * stack, which is looked up on the thread's first call and kept.
 */
#include "CPreprocessor/StackGuard.h"

#include <cstdint>
#include <pthread.h>

namespace CPreprocessor
{

namespace
{
// Looked up once per thread: for the main thread the lookup reads the process's maps.
thread_local uintptr_t t_stackLow = 0;
thread_local bool t_stackKnown = false;

uintptr_t LookUpStackLow()
{
    uintptr_t low = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        void* address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0)
            low = reinterpret_cast<uintptr_t>(address);
        pthread_attr_destroy(&attributes);
    }
    return low;
}
} // namespace

size_t StackLeft()
{
    if (!t_stackKnown)
    {
        t_stackLow = LookUpStackLow();
        // Set even when the lookup failed, so a failure is not retried.
        t_stackKnown = true;
    }
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // A low end of 0 means the lookup failed.
    if (t_stackLow == 0 || here <= t_stackLow)
        return SIZE_MAX;
    return here - t_stackLow;
}

} // namespace CPreprocessor
