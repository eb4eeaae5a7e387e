#pragma once
// Pointers to polymorphic classes whose objects are stored as their own class. Writing asks
// the object for its descriptor (its first virtual operation, GetTypeInfo), stores that many
// bytes and records the class name in the allocation's qwUserData; loading recreates the
// named class, but only when it is the field's class or derives from it and the allocation
// is stored as that class and holds all of it. A refused or unregistered class loads as null;
// the load goes on and GetLastLoadError says why.
//
//     AUREVANT_PACKAGE_DYNAMIC_TYPE(BLP::Value)   // at global scope, beside the class
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/PackagePtr64.h"

namespace Serialization
{
class PackageWriter;

// Stores the descriptor's name as a text allocation and its number in the qwUserData of
// allocation `number`.
void SetAllocationTypeName(PackageWriter& writer, uint32_t number, const Reflection::TypeInfo* type);

namespace Detail
{
void WriteDynamicField(void* field, const PackageFieldContext& context, const Reflection::TypeInfo* type,
                       uint32_t stripe);
void ReadDynamicField(void* field, const PackageFieldContext& context, TypeProvider pointee, bool inPlace);

template <class T> const Reflection::TypeInfo* DynamicTypeOf(void* field)
{
    const T* object = *static_cast<T* const*>(field);
    return object != nullptr ? object->GetTypeInfo() : nullptr;
}
} // namespace Detail

template <class T> void WritePolymorphicPointer(void* field, PackageFieldContext context)
{
    Detail::WriteDynamicField(field, context, Detail::DynamicTypeOf<T>(field), PackageAllocation::kTempData);
}
template <class T> void ReadPolymorphicPointer(void* field, PackageFieldContext context)
{
    Detail::ReadDynamicField(field, context, &Descriptor<T>::Get, false);
}
template <class T> void WritePolymorphicPackagePtr64(void* field, PackageFieldContext context)
{
    Detail::WriteDynamicField(field, context, Detail::DynamicTypeOf<T>(field), PackageAllocation::kPackageBlock);
}
template <class T> void ReadPolymorphicPackagePtr64(void* field, PackageFieldContext context)
{
    Detail::ReadDynamicField(field, context, &Descriptor<T>::Get, true);
}
} // namespace Serialization

#define AUREVANT_PACKAGE_DYNAMIC_TYPE(TYPE)                                                                            \
    template <> struct Serialization::PackageDynamicType<TYPE>                                                         \
    {                                                                                                                  \
        static constexpr bool value = true;                                                                            \
    };
