/*
 * Provides the heap operators, the dependency list helper and the type descriptor behind the
 * user-data interface. Operator new and delete pair Platform::Allocate with Platform::Free, so
 * objects built directly in Platform memory can be deleted too.
 */
#include "BLP/ExtensibleCollection/IUserData.h"

#include <new>

#include "Platform/Memory.h"

namespace ZhqModel
{
void* IUserData::operator new(size_t size)
{
    if (void* block = Platform::Allocate(size))
        return block;
    throw std::bad_alloc();
}

void IUserData::operator delete(void* block)
{
    Platform::Free(block);
}

bool AddBigDataDependency(BigDataDependencyList& list, BLP::BigDataDependency dependency)
{
    // UINT32_MAX is the unsigned form of index -1. Skipping it, or a pair already listed, counts
    // as success, so false means only that PushBack failed.
    if (dependency.nIndex == UINT32_MAX)
        return true;
    for (const BLP::BigDataDependency& listed : list)
    {
        if (listed == dependency)
            return true;
    }
    return list.PushBack(dependency);
}
} // namespace ZhqModel

namespace Serialization
{
const Reflection::TypeInfo* Descriptor<ZhqModel::IUserData, void>::Get()
{
    static const Reflection::TypeInfo* const s_pInfo = [] {
        static Reflection::TypeInfo s_info{};
        TypeRegistry::Instance().Register("ZhqModel::IUserData", &Get);
        s_info.name = String::Global("ZhqModel::IUserData");
        s_info.size = sizeof(ZhqModel::IUserData);
        // An abstract class cannot be constructed, so the descriptor gives only name, size and
        // trait.
        s_info.traits = Reflection::TRAIT_POLYMORPHIC;
        Detail::FieldTableBuilder builder;
        builder.Finish(s_info);
        return &s_info;
    }();
    return s_pInfo;
}
} // namespace Serialization
