/*
 * Keeps pthread keys in 64-bit slot words. Free writes kInvalidSlot back, so a repeated Free, or a
 * Get or Set on that word, never reaches pthread.
 */
#include "Platform/System/Tls.h"

#include <pthread.h>

namespace Platform
{
bool Tls::Alloc(uint64_t* slot)
{
    if (slot == nullptr)
        return false;
    pthread_key_t key;
    // No destructor is registered, so a thread's value is not released when the thread ends.
    if (pthread_key_create(&key, nullptr) != 0)
    {
        *slot = kInvalidSlot;
        return false;
    }
    *slot = key;
    return true;
}

int32_t Tls::Free(uint64_t* slot)
{
    if (slot != nullptr)
    {
        if (*slot != kInvalidSlot)
            pthread_key_delete(static_cast<pthread_key_t>(*slot));
        *slot = kInvalidSlot;
    }
    return -1;
}

void* Tls::Get(uint64_t slot)
{
    if (slot == kInvalidSlot)
        return nullptr;
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

bool Tls::Set(uint64_t slot, void* value)
{
    if (slot == kInvalidSlot)
        return false;
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}
} // namespace Platform
