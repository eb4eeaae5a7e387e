#pragma once
// The pointer of asset package records: a package pointer ("BLP::BLPPtr<%s>", base
// "PackagePtr64<%s>") whose pointee lives in the package block and is used in place after
// loading. It has no handlers of its own: its base's are found through the base chain.
#include "Serialization/Package/PackagePtr64.h"

namespace BLP
{
template <class T> class BLPPtr : public PackagePtr64<T>
{
public:
    BLPPtr() = default;
    BLPPtr(T* pointer) : PackagePtr64<T>(pointer) {}
    BLPPtr& operator=(T* pointer)
    {
        this->m_Storage.ptr = pointer;
        return *this;
    }
};
static_assert(sizeof(BLPPtr<char>) == 8, "package pointers are 8 bytes");
} // namespace BLP

namespace Serialization
{
template <class T> struct Descriptor<BLP::BLPPtr<T>, void>
{
    static const Reflection::TypeInfo* Get()
    {
        static const Reflection::TypeInfo* const s_pInfo = Build();
        return s_pInfo;
    }

private:
    static const Reflection::TypeInfo* Build()
    {
        static Reflection::TypeInfo s_info{};
        return Detail::BuildDerivedWrapperDescriptor(s_info, "BLP::BLPPtr<%s>", Detail::TypeNameText<T>(), &Get,
                                                     GetTypeInfo<PackagePtr64<T>>(), 8,
                                                     &Detail::ConstructNullPointer<T>);
    }
};
} // namespace Serialization
