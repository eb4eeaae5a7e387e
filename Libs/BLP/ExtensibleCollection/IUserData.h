#pragma once
// Typed extra data of model containers: every user-data kind derives from this interface and
// is stored in packages as its own class (virtual-table word 0 there, restored on load from
// the class named in the allocation). The interface itself is abstract and never stored.
#include <cstddef>

#include "BLP/Package/AssetEntry.h"
#include "Serialization/Package/DynamicType.h"

namespace ZhqModel
{
using BigDataDependencyList = BLP::BLPVector<BLP::BigDataDependency>;

class IUserData
{
public:
    IUserData() = default;
    IUserData(const IUserData&) = delete;
    IUserData& operator=(const IUserData&) = delete;

    // In this slot order (the package format's): descriptor, type name, destructor,
    // dependencies, copy.
    virtual const Reflection::TypeInfo* GetTypeInfo() const = 0;
    virtual String::Global& GetTypeName(String::Global& out) const = 0;
    virtual ~IUserData() = default;
    // Adds one (type, index) pair per big-data resource the object names; -1 means none.
    virtual void CollectBigDataDependencies(BigDataDependencyList& list) const = 0;
    // Copies the object's own data into `other`, an object of the same class.
    virtual void CopyTo(IUserData& other) const = 0;

    // Heap objects live in the platform's aligned heap; objects in package memory are only
    // destroyed, never deleted.
    static void* operator new(size_t size);
    static void operator delete(void* block);
};
static_assert(sizeof(IUserData) == 8, "the interface is its virtual-table word");

// Appends the pair unless it is listed or names no resource (index -1); false when the list
// cannot grow.
bool AddBigDataDependency(BigDataDependencyList& list, BLP::BigDataDependency dependency);
} // namespace ZhqModel

AUREVANT_PACKAGE_DYNAMIC_TYPE(ZhqModel::IUserData)

namespace Serialization
{
// "ZhqModel::IUserData": 8 bytes, polymorphic, no fields, no table and no constructor.
template <> struct Descriptor<ZhqModel::IUserData, void>
{
    static const Reflection::TypeInfo* Get();
};
} // namespace Serialization

// The two naming operations every user-data kind overrides the same way.
#define ZHQ_USER_DATA_NAMING                                                                                           \
    const Reflection::TypeInfo* GetTypeInfo() const override;                                                          \
    String::Global& GetTypeName(String::Global& out) const override;

#define ZHQ_USER_DATA_NAMING_DEFINE(CLASS)                                                                             \
    const Reflection::TypeInfo* CLASS::GetTypeInfo() const                                                             \
    {                                                                                                                  \
        return Serialization::GetTypeInfo<CLASS>();                                                                    \
    }                                                                                                                  \
    String::Global& CLASS::GetTypeName(String::Global& out) const                                                      \
    {                                                                                                                  \
        out = Serialization::GetTypeInfo<CLASS>()->name;                                                               \
        return out;                                                                                                    \
    }
