#include "Platform/CriticalSection.h"

namespace Platform
{

CriticalSection::CriticalSection()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
}

void CriticalSection::Enter()
{
    pthread_mutex_lock(&m_mutex);
}

void CriticalSection::Leave()
{
    pthread_mutex_unlock(&m_mutex);
}

bool CriticalSection::TryEnter()
{
    return pthread_mutex_trylock(&m_mutex) == 0;
}

} // namespace Platform
