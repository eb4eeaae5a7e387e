/*
 * Hands out the reflected DecalDesc type information and the name stored in it.
 */
#include "BLP/Entries/DecalDesc.h"

#include "BLP/Entries/EntryReflection.h"

const Reflection::TypeInfo* DecalDesc::DescribeFields()
{
    return Serialization::GetTypeInfo<DecalDesc>();
}

const char* DecalDesc::GetTypeName()
{
    return DescribeFields()->name.m_sz;
}
