// The package header: lookups, and the release of what it owns outside package memory.
#include "BLP/Package/Package.h"

#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/PackageReflection.h"
#include "Platform/Memory.h"
#include "Serialization/Package/PackageManager.h"

namespace BLP
{
// The work sits in the initializer of a function-local static, which the language runs once even
// when several threads arrive together; the others wait until it has finished. The .def file
// expands X once per resource kind, so its list decides which resource classes are registered
// here.
void RegisterPackageDescriptors()
{
    static const bool s_done = [] {
        Serialization::GetTypeInfo<Package>();
        Serialization::GetTypeInfo<PackageAssetEntry>();
        Serialization::GetTypeInfo<BLPPtr<PackageAssetEntry>>();
#define X(CLASS, KIND, VECTOR) Serialization::GetTypeInfo<CLASS>();
#include "BLP/Package/ResourceKinds.def"
#undef X
        return true;
    }();
    (void)s_done;
}

const Reflection::TypeInfo* Package::GetTypeInfo() const
{
    return Serialization::GetTypeInfo<Package>();
}

String::Global& Package::GetTypeName(String::Global& out) const
{
    out = GetTypeInfo()->name;
    return out;
}

PackageAssetEntry* Package::FindEntry(uint32_t nameHash) const
{
    // A plain scan in stored order: the map need not be sorted, and of several elements with one
    // hash the first wins, even if its pointer is null.
    const EntryMap* element = m_Entries.Data();
    for (uint32_t i = 0, n = m_Entries.Size(); i < n; ++i)
    {
        if (element[i].nNameHash == nameHash)
            return element[i].pEntry.Get();
    }
    return nullptr;
}

BigDataEntry* Package::GetBigDataEntry(BigDataType type, uint32_t index) const
{
    switch (type)
    {
// The index steps over the concrete class before the result becomes a BigDataEntry pointer, since
// the classes differ in size. With two textures, index 1 gives the second one and index 2 gives
// null. A type value without a case leaves the switch and also ends in null.
#define X(CLASS, KIND, VECTOR)                                                                                         \
    case BigDataType::KIND:                                                                                            \
        return index < VECTOR.Size() ? VECTOR.Data() + index : nullptr;
#include "BLP/Package/ResourceKinds.def"
#undef X
    }
    return nullptr;
}

uint32_t Package::GetBigDataCount(BigDataType type) const
{
    switch (type)
    {
#define X(CLASS, KIND, VECTOR)                                                                                         \
    case BigDataType::KIND:                                                                                            \
        return VECTOR.Size();
#include "BLP/Package/ResourceKinds.def"
#undef X
    }
    return 0;
}

namespace
{
template <class T> void DestroyElements(BLPVector<T>& vector)
{
    for (T& element : vector)
        element.~T();
    // The zero count keeps a later pass from destroying the same elements again.
    vector.m_nCurrSize = 0;
}

template <class T> void FreeArray(BLPVector<T>& vector)
{
    DestroyElements(vector);
    vector.Release(); // an array in package memory is not freed
}
} // namespace

void Package::ReleaseContents()
{
    // Runs while the entries, blocks and strings still exist, so an override may use them. When
    // the call comes from ~Package, the derived part is already gone and C++ picks the empty base
    // version.
    OnRelease();

    // An entry reachable under several hashes is destroyed once. Entries placed in the
    // package's memory are destroyed in place, never freed: what they grew on the heap after
    // loading (a longer dependency list) is theirs to free.
    for (uint32_t i = 0; i < m_Entries.Size(); ++i)
    {
        PackageAssetEntry* entry = m_Entries[i].pEntry.Get();
        if (entry == nullptr)
            continue;
        // Starting at i clears this element too, before the entry dies, so no map element is left
        // pointing at it. If elements 0 and 3 share an entry, both become null at i = 0, and i = 3
        // is skipped.
        for (uint32_t j = i; j < m_Entries.Size(); ++j)
        {
            if (m_Entries[j].pEntry.Get() == entry)
                m_Entries[j].pEntry = nullptr;
        }
        if (Serialization::IsPackageMemory(entry))
            entry->~PackageAssetEntry();
        else
            delete entry;
    }

// Release nulls the block and allocator, so the second Release in each element's destructor below
// finds nothing to free.
#define X(CLASS, KIND, VECTOR)                                                                                         \
    for (CLASS & element : VECTOR)                                                                                     \
        BigDataStorage::Release(element);
#include "BLP/Package/ResourceKinds.def"
#undef X

    for (BLPPtr<PackageString>& element : m_StringTable)
    {
        PackageString* string = element.Get();
        if (string == nullptr)
            continue;
        // The characters and the string object are tested separately, because either may lie in
        // package memory without the other. The characters go first, while the object that points
        // to them still exists.
        ReleasePackageString(*string);
        if (!Serialization::IsPackageMemory(string))
            Platform::Free(string);
        element = nullptr;
    }

#define X(CLASS, KIND, VECTOR) DestroyElements(VECTOR);
#include "BLP/Package/ResourceKinds.def"
#undef X

    m_StringTable.m_nCurrSize = 0;
    m_Entries.m_nCurrSize = 0;
}

Package::~Package()
{
    // Must come before the arrays are freed, because the entries and strings are reached through
    // them. It leaves every count at 0, so FreeArray destroys nothing more here and only releases
    // the arrays.
    ReleaseContents();
    m_StringTable.Release();
    FreeArray(m_StructuredBuffers);
    FreeArray(m_TBuffers);
    FreeArray(m_Blobs);
    FreeArray(m_Animations);
    FreeArray(m_Textures);
    FreeArray(m_IBs);
    FreeArray(m_VBs);
    m_Entries.Release();
}
} // namespace BLP
