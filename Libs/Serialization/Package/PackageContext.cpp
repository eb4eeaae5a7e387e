/*
 * Objects and texts share one array, searched linearly by key address. Names therefore match only
 * when they are the same interned pointer, not merely equal characters. The typed methods are thin
 * casts around Set and Find.
 */
#include "Serialization/Package/PackageContext.h"

namespace Serialization
{
bool PackageContext::Set(const void* key, const void* value)
{
    if (key == nullptr)
        return false;
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (m_entries[i].key == key)
        {
            m_entries[i].value = value;
            return true;
        }
    }
    // Checked after the search, so replacing the value of a present key still works when all 8
    // entries are taken.
    if (m_uiCount == kCapacity)
        return false;
    m_entries[m_uiCount++] = {key, value};
    return true;
}

const void* PackageContext::Find(const void* key) const
{
    for (uint32_t i = 0; i < m_uiCount; ++i)
    {
        if (m_entries[i].key == key)
            return m_entries[i].value;
    }
    return nullptr;
}

bool PackageContext::SetObject(const Reflection::TypeInfo* type, void* object)
{
    return Set(type, object);
}

bool PackageContext::SetText(String::Global name, String::Global text)
{
    return Set(name.m_sz, text.m_sz);
}

void* PackageContext::FindObject(const Reflection::TypeInfo* type) const
{
    // Restores the non-const pointer that SetObject took in.
    return const_cast<void*>(Find(type));
}

String::Global PackageContext::FindText(String::Global name) const
{
    String::Global text;
    text.m_sz = static_cast<const char*>(Find(name.m_sz));
    return text;
}
} // namespace Serialization
