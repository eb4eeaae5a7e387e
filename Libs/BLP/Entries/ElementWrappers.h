#pragma once
// Builds every wrapper kind of a package record element type: the record itself, its raw
// pointer, storage, ptr64, block and both vectors. Include only where registrations run.
#include "BLP/Records/BLPVector.h"

namespace BLP
{
template <class T> void BuildElementWrappers()
{
    Serialization::GetTypeInfo<T>();
    Serialization::GetTypeInfo<T*>();
    Serialization::GetTypeInfo<Ptr64Support::Storage<T>>();
    Serialization::GetTypeInfo<ptr64<T>>();
    Serialization::GetTypeInfo<LinearAlloc::LinearBlock<T>>();
    Serialization::GetTypeInfo<Types::Vector<T, Serialization::StaticPackageVectorPolicy>>();
    Serialization::GetTypeInfo<BLPVector<T>>();
}
} // namespace BLP
