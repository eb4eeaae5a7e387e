/*
 * Wraps a recursive pthread mutex with a flag that lock, tryLock and unlock check first, so that
 * after destroy they return false without touching the mutex until init makes it again.
 */
#include "Tamber/Framework/CriticalSection.h"

namespace tamber {

bool CriticalSection::init()
{
    if (m_initialised)
        return true; // already usable: initialising a held mutex again would break it
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const bool made = pthread_mutex_init(&m_mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    m_initialised = made;
    return made;
}

bool CriticalSection::lock()
{
    return m_initialised && pthread_mutex_lock(&m_mutex) == 0;
}

bool CriticalSection::tryLock()
{
    return m_initialised && pthread_mutex_trylock(&m_mutex) == 0;
}

bool CriticalSection::unlock()
{
    return m_initialised && pthread_mutex_unlock(&m_mutex) == 0;
}

int CriticalSection::destroy()
{
    // A second call, such as the destructor's after an explicit destroy, ends here with 0.
    if (!m_initialised)
        return 0;
    pthread_mutex_destroy(&m_mutex);
    m_initialised = false;
    return 1;
}

} // namespace tamber
