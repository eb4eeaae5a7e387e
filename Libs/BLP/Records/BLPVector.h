#pragma once
// The vector of asset package records ("BLP::BLPVector<%s>"): a package vector with the
// asset packages' allocation policy, named after its element alone. Its elements lie in the
// package block and are used in place after loading; it is handled through its base's
// handlers, which check the stored count against the stored array.
#include "Serialization/Package/PackagePtr64.h"
#include "Serialization/Package/Vector.h"

namespace BLP
{
template <class T> class BLPVector : public Types::Vector<T, Serialization::StaticPackageVectorPolicy>
{
};
} // namespace BLP

namespace Serialization
{
template <class T> struct Descriptor<BLP::BLPVector<T>, void>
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
        using Base = Types::Vector<T, StaticPackageVectorPolicy>;
        return Detail::BuildDerivedWrapperDescriptor(s_info, "BLP::BLPVector<%s>", Detail::TypeNameText<T>(), &Get,
                                                     GetTypeInfo<Base>(), sizeof(BLP::BLPVector<T>),
                                                     &Detail::ConstructZero<BLP::BLPVector<T>>);
    }
};
} // namespace Serialization
