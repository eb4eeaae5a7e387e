/*
 * Keeps a mutex-guarded list that maps names to shader package indices, searched linearly in
 * registration order. Registration and removal change the list; lookups and the listing read it
 * under the same lock. Binding lookups use neither the list nor the lock: they go straight to the
 * package tables with a set index and a name hash.
 */
#include "Graphics/ShaderSetRegistry.h"

#include "Graphics/ShaderRegistry.h"

#include <algorithm>

namespace Graphics
{
bool ShaderSetRegistry::Register(const char* name, uint32_t shaderSet)
{
    if (!name || !*name || shaderSet >= ShaderRegistry::kShaderPackageCount)
        return false;
    // The search and the insertion share one lock, so two threads registering the same name cannot
    // both find it absent.
    std::lock_guard lock(m_Mutex);
    if (std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; }))
        return false;
    m_Entries.push_back({name, shaderSet});
    return true;
}

bool ShaderSetRegistry::Unregister(const char* name)
{
    if (!name)
        return false;
    std::lock_guard lock(m_Mutex);
    const auto found = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.name == name; });
    if (found == m_Entries.end())
        return false;
    m_Entries.erase(found);
    return true;
}

int32_t ShaderSetRegistry::Find(const char* name) const
{
    if (!name)
        return kNone;
    std::lock_guard lock(m_Mutex);
    for (const Entry& e : m_Entries)
        if (e.name == name)
            return static_cast<int32_t>(e.shaderSet);
    return kNone;
}

size_t ShaderSetRegistry::Count() const
{
    std::lock_guard lock(m_Mutex);
    return m_Entries.size();
}

std::string ShaderSetRegistry::Names() const
{
    std::lock_guard lock(m_Mutex);
    std::string names;
    for (const Entry& e : m_Entries)
        names += (names.empty() ? "" : ", ") + e.name;
    return names;
}

int32_t ShaderSetRegistry::FindBinding(uint32_t shaderSet, uint32_t nameHash)
{
    // The range check comes first, so set 80 gives kNone without reaching the package lookup.
    return shaderSet < ShaderRegistry::kShaderPackageCount ? ShaderRegistry::GetTextureSlotByHash(shaderSet, nameHash)
                                                           : kNone;
}

uint32_t ShaderSetRegistry::GetBindingHashes(uint32_t shaderSet, const uint32_t** first)
{
    return ShaderRegistry::GetTextureHashes(shaderSet, first);
}

ShaderSetRegistry& GetShaderSetRegistry()
{
    // Built on the first call, and just once even when several threads make it together.
    static ShaderSetRegistry s_registry;
    return s_registry;
}
} // namespace Graphics
