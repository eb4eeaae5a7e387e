#include "Netlace/LanAnswerLimit.h"

#include <cmath>

bool FLANAnswerLimit::Admit(uint32_t host, double now)
{
    Answered* free = nullptr;
    for (Answered& slot : m_answered)
    {
        // A clock that went back frees the slot rather than keeping it for ever.
        const bool recent = slot.m_bUsed && std::fabs(now - slot.m_fAt) < kIntervalSeconds;
        if (recent && slot.m_uiHost == host)
            return false;
        if (!recent && !free)
            free = &slot;
    }
    if (!free)
        return false; // as many answers in the last second as the table holds
    *free = Answered{host, now, true};
    return true;
}

size_t FLANAnswerLimit::GetRemembered() const
{
    size_t used = 0;
    for (const Answered& slot : m_answered)
        used += slot.m_bUsed;
    return used;
}
