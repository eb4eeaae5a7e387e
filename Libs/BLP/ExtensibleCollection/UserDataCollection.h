#pragma once
// The user data of one part of a model container: pointers to objects of any user-data kind,
// in insertion order. A collection owns its objects but has no destructor: its owners copy it
// and destroy it through BLP::ExtensibleCollection. Null elements (objects a package could
// not recreate) are skipped by every operation.
#include "BLP/ExtensibleCollection/IUserData.h"
#include "BLP/Records/BLPVector.h"

namespace ZhqModel
{
using UserDataVector = BLP::BLPVector<BLP::BLPPtr<IUserData>>;

class UserDataCollection
{
public:
    // The first object whose class is `kind` or derives from it; null when none.
    IUserData* FindKind(const Reflection::TypeInfo* kind) const;

    template <class K> K* Find() const { return static_cast<K*>(FindKind(Serialization::GetTypeInfo<K>())); }

    // Takes the object and owns it; false (the caller keeps it) when the vector cannot grow.
    bool Add(IUserData* object);

    uint32_t Size() const { return m_Data.Size(); }
    IUserData* operator[](uint32_t i) const { return m_Data[i].Get(); }

    UserDataVector m_Data;
};
static_assert(sizeof(UserDataCollection) == 24 && alignof(UserDataCollection) == 8, "a collection is one vector");
static_assert(offsetof(UserDataCollection, m_Data) == 0, "collection layout");
} // namespace ZhqModel
