/*
 * Applies the ownership rule of package memory to asset entries: what lies there is forgotten,
 * what lies on the heap is freed. The destructor does this for the name and the dependency list,
 * and the move constructor leaves its source with nothing to release. Entries created with new
 * take their memory from the platform heap.
 */
#include "BLP/Package/AssetEntry.h"

#include <new>

#include "BLP/Package/PackageReflection.h"
#include "Platform/Memory.h"
#include "Serialization/Package/PackageManager.h"

namespace BLP
{
void ReleasePackageString(PackageString& string)
{
    if (string.IsSharedEmpty())
        return;
    if (Serialization::IsPackageMemory(string.c_str()))
        ::new (&string) PackageString(); // the package's bytes: forget them, never free them
    else
        string.Free();
}

// Both objects now hold the same array pointer, so the source's vector is overwritten with an
// empty one; otherwise both destructors would release the array.
PackageAssetEntry::PackageAssetEntry(PackageAssetEntry&& other) noexcept
    : m_BigData(other.m_BigData), m_Name(static_cast<PackageString&&>(other.m_Name)), m_nNameHash(other.m_nNameHash)
{
    ::new (&other.m_BigData) BLPVector<BigDataDependency>();
}

const Reflection::TypeInfo* PackageAssetEntry::GetTypeInfo() const
{
    return Serialization::GetTypeInfo<PackageAssetEntry>();
}

String::Global& PackageAssetEntry::GetTypeName(String::Global& out) const
{
    out = GetTypeInfo()->name;
    return out;
}

PackageAssetEntry::~PackageAssetEntry()
{
    ReleasePackageString(m_Name);
    m_BigData.Release(); // an array in package memory is not freed
}

void* PackageAssetEntry::operator new(size_t size)
{
    if (void* block = Platform::Allocate(size))
        return block;
    // A new-expression does not test the result of a throwing operator new for null, so failure
    // has to be thrown.
    throw std::bad_alloc();
}

void PackageAssetEntry::operator delete(void* block)
{
    Platform::Free(block);
}

bool PackageAssetEntry::AddBigDataDependency(BigDataDependency dependency)
{
    for (const BigDataDependency& listed : m_BigData)
    {
        if (listed == dependency)
            return true;
    }
    return m_BigData.PushBack(dependency);
}
} // namespace BLP
