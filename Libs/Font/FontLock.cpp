#include "Font/FontLock.h"

namespace Font
{
namespace
{
const void* ThisThread()
{
    static thread_local char s_marker;
    return &s_marker;
}
} // namespace

void SlotLock::Lock(uint32_t slot)
{
    (void)slot; // the slot stays part of the call; the hold is the thread's
    m_Mutex.lock();
    m_Owner.store(ThisThread(), std::memory_order_relaxed);
    ++m_Depth;
}

void SlotLock::Unlock(uint32_t slot)
{
    (void)slot;
    if (m_Owner.load(std::memory_order_relaxed) != ThisThread())
        return; // not held by this thread: nothing to release
    if (--m_Depth == 0)
        m_Owner.store(nullptr, std::memory_order_relaxed);
    m_Mutex.unlock();
}

bool SlotLock::HeldByCaller() const
{
    return m_Owner.load(std::memory_order_relaxed) == ThisThread();
}
} // namespace Font
