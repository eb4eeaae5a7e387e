// The naming operations of the entry classes, the index checks of the entries that hold
// texture pointers, and the start-up registration.
#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/ExtensibleCollection/ExtensibleCollection.h"

// The list of entry classes is included twice with a different X: here for the naming operations,
// and in RegisterEntryDescriptors for the descriptors. A class added to the list gets both.
#define X(CLASS) BLP_DEFINE_ENTRY_NAMING(CLASS)
#include "BLP/Entries/EntryKinds.def"
#undef X

namespace BLP
{
// A null texture passes, as an entry may have none. Any other pointer must be the address of an
// element of this package's m_Textures.
bool IsPackageTexture(const Package& package, const TextureEntry* texture)
{
    return texture == nullptr ||
           IsElementAddress(package.m_Textures.Data(), package.m_Textures.Size(), sizeof(TextureEntry), texture);
}

void RegisterEntryDescriptors()
{
    // The static's initialiser runs once; threads that call meanwhile wait for it, and later calls
    // do nothing more.
    static const bool s_done = [] {
        RegisterPackageDescriptors();
        RegisterValueDescriptors();
        ExtensibleCollection::RegisterDescriptors();
#define X(CLASS) Serialization::GetTypeInfo<CLASS>();
#include "BLP/Entries/EntryKinds.def"
#undef X
        // Pointer and BLPPtr forms are types of their own, so each is requested separately from
        // the record.
        Serialization::GetTypeInfo<VFXModelColorCurve>();
        Serialization::GetTypeInfo<VFXModelColorCurve*>();
        Serialization::GetTypeInfo<BLPPtr<VFXModelColorCurve>>();
        Serialization::GetTypeInfo<ZhqVector4*>();
        Serialization::GetTypeInfo<uint32_t*>();
        Serialization::GetTypeInfo<DecalDesc*>();
        Serialization::GetTypeInfo<AttachmentPointCookData*>();
        RegisterMapEntryDescriptors();
        RegisterModelPackageDescriptors();
        RegisterLeaderEntryDescriptors();
        RegisterEffectEntryDescriptors();
        return true;
    }();
    (void)s_done;
}
} // namespace BLP

bool GameEnvironmentPackageEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::IsPackageTexture(package, m_pCube.Get());
}

bool ColorKeySystem::PackageEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::IsPackageTexture(package, pTexture.Get());
}
