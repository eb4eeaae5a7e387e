// The naming operations of the entry classes, the index checks of the entries that hold
// texture pointers, and the start-up registration.
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/ExtensibleCollection/ExtensibleCollection.h"

#define X(CLASS) BLP_DEFINE_ENTRY_NAMING(CLASS)
#include "BLP/Entries/EntryKinds.def"
#undef X

namespace BLP
{
bool IsPackageTexture(const Package& package, const TextureEntry* texture)
{
    if (texture == nullptr)
        return true;
    // By address: a damaged package may point anywhere, also inside an element.
    const auto first = reinterpret_cast<uintptr_t>(package.m_Textures.Data());
    const auto at = reinterpret_cast<uintptr_t>(texture);
    if (first == 0 || at < first)
        return false;
    const uintptr_t offset = at - first;
    return offset % sizeof(TextureEntry) == 0 && offset / sizeof(TextureEntry) < package.m_Textures.Size();
}

void RegisterEntryDescriptors()
{
    static const bool s_done = [] {
        RegisterPackageDescriptors();
        RegisterValueDescriptors();
        ExtensibleCollection::RegisterDescriptors();
#define X(CLASS) Serialization::GetTypeInfo<CLASS>();
#include "BLP/Entries/EntryKinds.def"
#undef X
        Serialization::GetTypeInfo<VFXModelColorCurve>();
        Serialization::GetTypeInfo<VFXModelColorCurve*>();
        Serialization::GetTypeInfo<BLPPtr<VFXModelColorCurve>>();
        Serialization::GetTypeInfo<ZhqVector4*>();
        Serialization::GetTypeInfo<uint32_t*>();
        Serialization::GetTypeInfo<DecalDesc*>();
        Serialization::GetTypeInfo<AttachmentPointCookData*>();
        RegisterMapEntryDescriptors();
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
