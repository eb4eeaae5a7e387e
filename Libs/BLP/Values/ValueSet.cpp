#include "BLP/Values/ValueSet.h"

#include <cstring>

#include "BLP/Values/ValueReflection.h"

namespace BLP
{
void RegisterValueDescriptors()
{
    static const bool s_done = [] {
        Serialization::GetTypeInfo<ValueSet>();
#define X(CLASS) Serialization::GetTypeInfo<CLASS>();
#include "BLP/Values/ValueKinds.def"
#undef X
        return true;
    }();
    (void)s_done;
}

ValueSet::~ValueSet()
{
    // A set's destruction is also how building an entry's descriptor reaches the value classes.
    RegisterValueDescriptors();
    DestroyValues(m_Values);
}

const Value* ValueSet::FindValue(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    const BLPPtr<Value>* element = m_Values.Data();
    for (uint32_t i = 0, n = m_Values.Size(); i < n; ++i)
    {
        const Value* value = element[i].Get();
        if (value == nullptr || !value->m_pParamName)
            continue;
        if (std::strcmp(value->m_pParamName->c_str(), name) == 0)
            return value;
    }
    return nullptr;
}

namespace
{
// The kind is a stored word a package may get wrong: the class must match it too before the
// value is read as that class.
template <class V> const V* FindOfKind(const ValueSet& set, const char* name, ValueType kind)
{
    const Value* value = set.FindValue(name);
    if (value == nullptr || value->m_eType != kind || value->GetTypeInfo() != Serialization::GetTypeInfo<V>())
        return nullptr;
    return static_cast<const V*>(value);
}
} // namespace

bool ValueSet::GetBool(const char* name, bool fallback) const
{
    const BoolValue* value = FindOfKind<BoolValue>(*this, name, ValueType::BOOL);
    return value ? value->m_bValue : fallback;
}

float ValueSet::GetFloat(const char* name, float fallback) const
{
    const FloatValue* value = FindOfKind<FloatValue>(*this, name, ValueType::FLOAT);
    return value ? value->m_fValue : fallback;
}

ZhqVector3 ValueSet::GetRGB(const char* name, const ZhqVector3& fallback) const
{
    const RGBValue* value = FindOfKind<RGBValue>(*this, name, ValueType::RGB);
    return value ? value->m_Value : fallback;
}

const char* ValueSet::GetString(const char* name, const char* fallback) const
{
    const StringValue* value = FindOfKind<StringValue>(*this, name, ValueType::STRING);
    return value && value->m_pValue ? value->m_pValue->c_str() : fallback;
}

bool ValueSet::AddValue(Value* value)
{
    return value != nullptr && m_Values.PushBack(BLPPtr<Value>(value));
}

void ValueSet::RemapStrings(const StringRemapDelegate& remap)
{
    for (uint32_t i = 0; i < m_Values.Size(); ++i)
    {
        if (Value* value = m_Values[i].Get())
            value->RemapStrings(remap);
    }
}
} // namespace BLP
