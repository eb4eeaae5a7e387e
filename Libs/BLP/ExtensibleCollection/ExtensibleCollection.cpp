/*
 * Copies, empties and destroys user-data collections, choosing per object between a destructor
 * call and a delete. Copy builds its objects in Platform memory, which is what lets DestroyObject
 * later delete them through IUserData's own operator delete. Clear and DestroyAll share
 * DestroyObject but differ in how far they look for duplicates: one collection, or all of those
 * passed in. None of this happens by itself, since a collection has no destructor.
 */
#include "BLP/ExtensibleCollection/ExtensibleCollection.h"

#include <new>
#include <unordered_set>

#include "BLP/ExtensibleCollection/UserDataReflection.h"
#include "Platform/Memory.h"
#include "Serialization/Package/PackageManager.h"

namespace BLP::ExtensibleCollection
{
using ZhqModel::IUserData;
using ZhqModel::UserDataCollection;

namespace
{
void DestroyObject(IUserData* object)
{
    if (Serialization::IsPackageMemory(object))
        object->~IUserData();
    else
        delete object;
}
} // namespace

bool Copy(UserDataCollection& destination, const UserDataCollection& source)
{
    ::new (&destination.m_Data) ZhqModel::UserDataVector();
    if (source.m_Data.Size() == 0)
        return true;
    if (!destination.m_Data.Reserve(source.m_Data.Size(), true))
        return false;
    for (uint32_t i = 0; i < source.m_Data.Size(); ++i)
    {
        const IUserData* object = source.m_Data[i].Get();
        if (object == nullptr)
            continue; // an object the package could not recreate: the copy leaves it out
        const Reflection::TypeInfo* type = object->GetTypeInfo();
        // A class without a construct function cannot be rebuilt, so it is left out like a null.
        // Three source objects of which one is skipped give a copy of size 2.
        if (type == nullptr || type->construct == nullptr)
            continue;
        void* storage = Platform::Allocate(type->size);
        if (storage == nullptr)
            return false;
        type->construct(storage);
        auto* copy = static_cast<IUserData*>(storage);
        // Added before it is filled: from here the collection owns the copy, and only a failed Add
        // has to delete it.
        if (!destination.Add(copy))
        {
            delete copy;
            return false;
        }
        object->CopyTo(*copy);
    }
    return true;
}

void Clear(UserDataCollection& collection)
{
    BLPPtr<IUserData>* element = collection.m_Data.Data();
    const uint32_t count = collection.m_Data.Size();
    for (uint32_t i = 0; i < count; ++i)
    {
        IUserData* object = element[i].Get();
        if (object == nullptr)
            continue;
        // A damaged package may point two slots at one object: destroy it once.
        bool seen = false;
        // Only addresses are compared, so looking at slots whose objects are already gone is fine.
        // With slots A, B, A, the third finds A at j = 0 and is skipped.
        for (uint32_t j = 0; j < i && !seen; ++j)
            seen = element[j].Get() == object;
        if (!seen)
            DestroyObject(object);
    }
    collection.m_Data.m_nCurrSize = 0;
}

void DestroyAll(std::span<UserDataCollection* const> collections)
{
    // One set serves all the collections, because Clear would miss an object shared between two of
    // them.
    std::unordered_set<const IUserData*> destroyed;
    for (UserDataCollection* collection : collections)
    {
        for (uint32_t i = 0; i < collection->m_Data.Size(); ++i)
        {
            IUserData* object = collection->m_Data[i].Get();
            if (object != nullptr && destroyed.insert(object).second)
                DestroyObject(object);
        }
        collection->m_Data.m_nCurrSize = 0;
        collection->m_Data.Release(); // a block in package memory is not freed
    }
}

void Destroy(UserDataCollection& collection)
{
    Clear(collection);
    collection.m_Data.Release(); // a block in package memory is not freed
}

void CollectBigDataDependencies(const UserDataCollection& collection, ZhqModel::BigDataDependencyList& list)
{
    for (uint32_t i = 0; i < collection.m_Data.Size(); ++i)
    {
        if (const IUserData* object = collection.m_Data[i].Get())
            object->CollectBigDataDependencies(list);
    }
}

void RegisterDescriptors()
{
    static const bool s_done = [] {
        Serialization::GetTypeInfo<IUserData>();
        Serialization::GetTypeInfo<IUserData*>();
        Serialization::GetTypeInfo<BLPPtr<IUserData>>();
        Serialization::GetTypeInfo<BLPPtr<IUserData>*>();
        Serialization::GetTypeInfo<UserDataCollection>();
        return true;
    }();
    (void)s_done;
}
} // namespace BLP::ExtensibleCollection
