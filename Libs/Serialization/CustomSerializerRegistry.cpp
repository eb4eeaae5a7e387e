/*
 * Maps type names to handlers by the address of the interned text, so lookups compare pointers,
 * not characters. Registration locks for writing, while lookups and counts lock for reading; both
 * public lookups end in FindLocked, which expects the lock to be held.
 */
#include "Serialization/CustomSerializerRegistry.h"

#include "Serialization/Reflection/TypeInfo.h"

namespace Serialization
{
void CustomSerializerRegistry::Register(const char* name, Handler handler)
{
    if (name == nullptr || name[0] == '\0')
        return;
    Platform::WriteSpinLockGuard guard(m_lock);
    // The interned address is the key; the caller's own pointer would not match later lookups.
    String::Global interned(name);
    if (Handler* slot = m_map.FindOrInsert(interned.m_sz))
        *slot = handler;
}

void CustomSerializerRegistry::Register(String::Global name, Handler handler)
{
    if (name.m_sz == nullptr || name.m_sz[0] == '\0')
        return;
    Platform::WriteSpinLockGuard guard(m_lock);
    if (Handler* slot = m_map.FindOrInsert(name.m_sz))
        *slot = handler;
}

Handler CustomSerializerRegistry::FindLocked(const Reflection::TypeInfo* type) const
{
    for (; type != nullptr; type = type->base)
    {
        // The first hit wins, starting with the type itself. An entry holding an empty handler
        // also ends the walk.
        if (const Handler* h = m_map.Find(type->name.m_sz))
            return *h;
    }
    return Handler{};
}

Handler CustomSerializerRegistry::Find(const Reflection::TypeInfo* type) const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    return FindLocked(type);
}

Handler CustomSerializerRegistry::FindOrEmpty(const Reflection::TypeInfo* type) const
{
    if (type == nullptr)
        return Handler{};
    Platform::ReadSpinLockGuard guard(m_lock);
    return Find(type); // the read lock nests
}

uint32_t CustomSerializerRegistry::Count() const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    return m_map.Count();
}

CustomSerializerRegistry& GetSerializerRegistry()
{
    static CustomSerializerRegistry s_registry;
    return s_registry;
}

CustomSerializerRegistry& GetDeserializerRegistry(int)
{
    // A separate instance from the one in GetSerializerRegistry; the argument has no effect.
    static CustomSerializerRegistry s_registry;
    return s_registry;
}
} // namespace Serialization
