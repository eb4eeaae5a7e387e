/*
 * Ends the life of effect entries and names the effect package's type at run time. The package
 * header owns its entries through a list of pointers, which both its destructor and OnRelease
 * empty through ReleaseInternalEntries.
 */
#include "BLP/Entries/LensEffectEntries.h"

#include "BLP/Entries/EffectEntryReflection.h"

BLP_DEFINE_ENTRY_NAMING(UILensModelPackageEntry)
BLP_DEFINE_ENTRY_NAMING(VFXPackageEntry)

VFXPackageEntry::~VFXPackageEntry()
{
    m_BlobIDs.Release(); // an array in package memory is not freed
}

VFXPackage::~VFXPackage()
{
    // The entries go first: they can be reached only through the array that the next line
    // releases.
    ReleaseInternalEntries();
    m_InternalEntries.Release();
}

const Reflection::TypeInfo* VFXPackage::GetTypeInfo() const
{
    return Serialization::GetTypeInfo<VFXPackage>();
}

String::Global& VFXPackage::GetTypeName(String::Global& out) const
{
    out = Serialization::GetTypeInfo<VFXPackage>()->name;
    return out;
}

void VFXPackage::ReleaseInternalEntries()
{
    const uint32_t count = m_InternalEntries.Size();
    for (uint32_t i = 0; i < count; ++i)
    {
        VFXPackageEntry* entry = m_InternalEntries[i].Get();
        // Cleared before the entry is destroyed, so the slot does not keep a dangling pointer.
        m_InternalEntries[i] = nullptr;
        if (entry == nullptr)
            continue;
        if (Serialization::IsPackageMemory(entry))
            entry->~VFXPackageEntry(); // placed in the package: destroyed, never freed
        else
            delete entry;
    }
    // Only the count is reset; a later call then loops zero times.
    m_InternalEntries.m_nCurrSize = 0;
}

namespace BLP
{
const Reflection::TypeInfo* RegisterVFXPackageTypes()
{
    Serialization::GetTypeInfo<VFXPackage>();
    return Serialization::GetTypeInfo<VFXPackageEntry>();
}
} // namespace BLP
