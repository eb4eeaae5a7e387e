#include "BLP/Values/CollectionValue.h"

#include "Serialization/Package/PackageManager.h"

namespace BLP
{
void DestroyValues(ValuePtrVector& values)
{
    for (uint32_t i = 0; i < values.Size(); ++i)
    {
        Value* value = values[i].Get();
        if (value == nullptr)
            continue;
        if (Serialization::IsPackageMemory(value))
            value->~Value();
        else
            delete value;
        values[i] = nullptr;
    }
    values.Release();
}

CollectionValue::~CollectionValue()
{
    DestroyValues(m_Values);
}

// Only the elements: the collection's own name is not among the strings it remaps.
void CollectionValue::RemapStrings(const StringRemapDelegate& remap)
{
    for (uint32_t i = 0; i < m_Values.Size(); ++i)
    {
        if (Value* value = m_Values[i].Get())
            value->RemapStrings(StringRemapDelegate(remap));
    }
}

bool CollectionValue::AddValue(Value* value)
{
    if (value == nullptr || value->m_eType != m_eValueType)
        return false;
    return m_Values.PushBack(BLPPtr<Value>(value));
}
} // namespace BLP
