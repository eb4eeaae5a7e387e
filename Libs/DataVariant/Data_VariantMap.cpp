/*
 * Holds the untyped map's two tables and moves them to and from a stream. The stored form is the
 * integer table and then the value table, each a count followed by its key and value pairs.
 * Reading clears the map first and again on a later failure, so a false result leaves it empty.
 */
#include "DataVariant/Data_VariantMap.h"

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_VariantInternal.h"
#include "Platform/Memory.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

namespace Data
{
VariantMap::VariantMap() : VariantContainer(TypedVariantManager::GetFallback())
{
}

VariantMap::~VariantMap()
{
    Clear();
}

int32_t* VariantMap::FindInt(uint32_t key)
{
    auto found = m_Ints.find(key);
    return found == m_Ints.end() ? nullptr : &found->second;
}

Variant* VariantMap::SetValue(uint32_t key, Variant& value)
{
    // Emptying the source first allows a caller to pass the very cell stored under this key: the
    // release below then finds nothing to free.
    Variant incoming(std::move(value));
    Variant& slot = m_Values[key];
    slot.Release(nullptr);
    slot = std::move(incoming);
    return &slot;
}

void VariantMap::Clear()
{
    m_Ints.clear();
    // Values are read without a manager: their arrays live on the platform heap.
    for (auto& entry : m_Values)
        entry.second.Release(nullptr);
    // Variant has no destructor, so erasing the entries without the releases above would leak what
    // the cells own.
    m_Values.clear();
}

bool VariantMap::Write(Serialization::OutputStream& stream) const
{
    if (!stream.WriteU32(uint32_t(m_Ints.size())))
        return false;
    for (const auto& [key, value] : m_Ints)
        if (!stream.WriteU32(key) || !stream.WriteU32(uint32_t(value)))
            return false;
    if (!stream.WriteU32(uint32_t(m_Values.size())))
        return false;
    for (const auto& [key, value] : m_Values)
        if (!stream.WriteU32(key) || !value.Write(stream))
            return false;
    return true;
}

bool VariantMap::Read(Serialization::InputStream& stream, uint32_t depth)
{
    Clear();
    uint32_t count = 0;
    if (!stream.ReadExact(&count, 4) || !Detail::CountFits(stream, count, 8))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t entry[2];
        if (!stream.ReadExact(entry, sizeof(entry)))
        {
            Clear();
            return false;
        }
        m_Ints[entry[0]] = int32_t(entry[1]);
    }
    // An entry takes at least 12 bytes, 4 for the key and 8 for the cell, so a count of 10 needs
    // 120 bytes left in a sized stream.
    if (!stream.ReadExact(&count, 4) || !Detail::CountFits(stream, count, 4 + Detail::kMinVariantBytes))
    {
        Clear();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t key = 0;
        Variant value;
        if (!stream.ReadExact(&key, 4) || !Detail::ReadVariantBody(stream, value, -1, nullptr, depth))
        {
            Clear();
            return false;
        }
        // If a key appears twice the last value stays; SetValue releases the earlier one.
        SetValue(key, value);
    }
    return true;
}

VariantVector::VariantVector() : VariantContainer(TypedVariantManager::GetFallback())
{
}

VariantVector::~VariantVector()
{
    Platform::Free(m_pStorage);
}
} // namespace Data
