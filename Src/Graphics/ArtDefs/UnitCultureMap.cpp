/*
 * Scans the used front of a fixed array, the first m_uCount slots, in one instance shared through
 * Get.
 */
#include "Graphics/ArtDefs/UnitCultureMap.h"

UnitCultureMap& UnitCultureMap::Get()
{
    static constinit UnitCultureMap map;
    return map;
}

bool UnitCultureMap::Find(uint32_t typeHash, uint32_t* culture) const
{
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aEntries[i].m_uType == typeHash)
        {
            *culture = m_aEntries[i].m_uCulture;
            return true;
        }
    return false;
}

bool UnitCultureMap::Set(uint32_t typeHash, uint32_t culture)
{
    // Replacing in place keeps one entry per type, and lets a full table still accept a type it
    // knows.
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_aEntries[i].m_uType == typeHash)
        {
            m_aEntries[i].m_uCulture = culture;
            return true;
        }
    if (m_uCount == kCapacity)
        return false;
    m_aEntries[m_uCount++] = {typeHash, culture};
    return true;
}

void UnitCultureMap::Clear()
{
    m_uCount = 0;
}
