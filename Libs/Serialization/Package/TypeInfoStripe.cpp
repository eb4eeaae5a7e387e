/*
 * Searches the stripe's vectors front to back by interned name, so the first entry wins if a name
 * repeats, and frees the nested arrays.
 */
#include "Serialization/Package/TypeInfoStripe.h"

const TypeInfoStripe::FieldVersion* TypeInfoStripe::TypeVersion::FindField(String::Global name) const
{
    for (const FieldVersion& field : m_Fields)
    {
        if (field.m_sFieldName == name)
            return &field;
    }
    return nullptr;
}

const TypeInfoStripe::TypeVersion* TypeInfoStripe::FindType(String::Global name) const
{
    for (const TypeVersion& type : m_Types)
    {
        if (type.m_sTypeName == name)
            return &type;
    }
    return nullptr;
}

const TypeInfoStripe::EnumVersion* TypeInfoStripe::FindEnum(String::Global name) const
{
    for (const EnumVersion& e : m_Enums)
    {
        if (e.m_sTypeName == name)
            return &e;
    }
    return nullptr;
}

void TypeInfoStripe::Release()
{
    // Inner arrays go first: their pointers sit inside the elements of m_Types and m_Enums, which
    // the last two calls give back.
    for (TypeVersion& type : m_Types)
        type.m_Fields.Release();
    for (EnumVersion& e : m_Enums)
        e.m_Constants.Release();
    m_Types.Release();
    m_Enums.Release();
}
