/*
 * Looks up fields and ancestors by walking the base chain.
 */
#include "Serialization/Reflection/TypeInfo.h"

namespace Reflection
{
const FieldInfo* TypeInfo::FindField(String::Global fieldName) const
{
    // A derived type's field hides a base's field of the same name.
    for (const TypeInfo* type = this; type != nullptr; type = type->base)
    {
        for (uint32_t i = 0; i < type->fieldCount; ++i)
        {
            if (type->fields[i].name.m_sz == fieldName.m_sz)
                return &type->fields[i];
        }
    }
    return nullptr;
}

bool TypeInfo::IsDerivedFrom(const TypeInfo* other) const
{
    // A null `other` never matches, giving false.
    for (const TypeInfo* type = base; type != nullptr; type = type->base)
    {
        if (type == other)
            return true;
    }
    return false;
}
} // namespace Reflection
