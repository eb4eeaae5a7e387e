/*
 * Lets a model package held as a plain BLP::Package report its own descriptor and type name.
 */
#include "BLP/Entries/ModelPackage.h"

#include "BLP/Entries/ModelPackageReflection.h"

const Reflection::TypeInfo* ModelPackage::GetTypeInfo() const
{
    return Serialization::GetTypeInfo<ModelPackage>();
}

String::Global& ModelPackage::GetTypeName(String::Global& out) const
{
    out = Serialization::GetTypeInfo<ModelPackage>()->name;
    return out;
}
