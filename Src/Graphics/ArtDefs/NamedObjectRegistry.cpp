/*
 * Hashes names into one program-wide map created at the first Get call and hands back stored
 * pointers without owning them: objects must outlive their entries, since nothing here removes or
 * frees one.
 */
#include "Graphics/ArtDefs/NamedObjectRegistry.h"

#include "Platform/TextHash.h"

NamedObjectRegistry& NamedObjectRegistry::Get()
{
    static NamedObjectMap s_Registry(0);
    return s_Registry;
}

NamedObjectMap::NamedObjectMap(int32_t creatorValue) : m_nCreatorValue(creatorValue)
{
    m_Entries.max_load_factor(0.7f);
}

void* NamedObjectMap::Find(const char* name) const
{
    const auto found = m_Entries.find(Platform::HashString(name));
    return found != m_Entries.end() ? found->second : nullptr;
}

void NamedObjectMap::Register(const char* name, void* object)
{
    m_Entries.try_emplace(Platform::HashString(name), object);
}
