/*
 * Copies values without knowing their kind: AppendCopy takes size and constructor from the
 * source's type descriptor, then lets the virtual CopyTo fill the new object. A collection's
 * assignment calls CopyValues, which calls AppendCopy for each member, so nested collections are
 * copied in depth.
 */
#include "BLP/AssetObjects/Values.h"

#include "Serialization/Reflection/TypeInfo.h"

namespace AssetObjects
{
Value& Value::operator=(const Value& other)
{
    if (this != &other)
    {
        m_pParamDesc = other.m_pParamDesc;
        m_eType = other.m_eType;
        m_ParamName = other.m_ParamName;
    }
    return *this;
}

void Value::CopyTo(Value& target) const
{
    target = *this;
}

::String::Global& Value::GetTypeName(::String::Global& out) const
{
    out = GetTypeInfo()->name;
    return out;
}

CollectionValue& CollectionValue::operator=(const CollectionValue& other)
{
    if (this != &other)
    {
        Value::operator=(other);
        m_eObjectType = other.m_eObjectType;
        m_eValueType = other.m_eValueType;
        CopyValues(m_Values, other.m_Values);
    }
    return *this;
}

::String::Global& CollectionValue::GetTypeName(::String::Global& out) const
{
    out = GetTypeInfo()->name;
    return out;
}

Value* AppendCopy(Container<Value>& target, const Value& source)
{
    const Reflection::TypeInfo* type = source.GetTypeInfo();
    if (type == nullptr || type->construct == nullptr)
        return nullptr;
    Value** slot = target.Append();
    if (slot == nullptr)
        return nullptr;
    // The size is rounded up to a multiple of 16: 40 bytes take 55 / 16 * 16 = 48.
    void* memory = target.m_Arena.Allocate((type->size + 15u) / 16u * 16u, kOwnArenaGranularity);
    if (memory == nullptr)
    {
        // Takes back the slot just appended, so the container keeps no item without a value.
        target.m_Items.RemoveBySwap(slot, sizeof(Value*));
        return nullptr;
    }
    type->construct(memory);
    Value* copy = static_cast<Value*>(memory);
    source.CopyTo(*copy);
    *slot = copy;
    return copy;
}

bool CopyValues(Container<Value>& target, const Container<Value>& source)
{
    // `source` must be another container, or this would empty it before the copy;
    // CollectionValue's assignment checks for that.
    target.Clear();
    bool complete = true;
    source.ForEach([&](const Value* value) {
        if (value != nullptr && complete)
            complete = AppendCopy(target, *value) != nullptr;
    });
    return complete;
}
} // namespace AssetObjects
