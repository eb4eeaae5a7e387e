#include "Platform/Event.h"

#include <ctime>
#include <cerrno>

namespace Platform
{

Event::Event(bool manualReset, bool initiallySignalled) : m_signalled(initiallySignalled), m_manual(manualReset)
{
    pthread_mutex_init(&m_mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&m_cond, &attr);
    pthread_condattr_destroy(&attr);
}

Event::~Event()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

void Event::Set()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = true;
    if (m_manual)
        pthread_cond_broadcast(&m_cond);
    else
        pthread_cond_signal(&m_cond);
    pthread_mutex_unlock(&m_mutex);
}

void Event::Reset()
{
    pthread_mutex_lock(&m_mutex);
    m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
}

bool Event::IsSet()
{
    pthread_mutex_lock(&m_mutex);
    bool signalled = m_signalled;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}

bool Event::Wait(uint32_t milliseconds)
{
    pthread_mutex_lock(&m_mutex);
    if (!m_signalled && milliseconds != 0)
    {
        if (milliseconds == kInfinite)
        {
            while (!m_signalled)
                pthread_cond_wait(&m_cond, &m_mutex);
        }
        else
        {
            timespec deadline;
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += milliseconds / 1000;
            deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L)
            {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            while (!m_signalled)
            {
                if (pthread_cond_timedwait(&m_cond, &m_mutex, &deadline) == ETIMEDOUT)
                    break;
            }
        }
    }
    bool signalled = m_signalled;
    if (signalled && !m_manual)
        m_signalled = false;
    pthread_mutex_unlock(&m_mutex);
    return signalled;
}

} // namespace Platform
