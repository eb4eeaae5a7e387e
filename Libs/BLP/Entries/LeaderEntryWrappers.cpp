// The wrapper instances of the leader entries: every pointer, block and vector kind of the
// node, hair-layer, bounding-point and rig-light elements, and the two fixed arrays of a node.
#include "BLP/Entries/ElementWrappers.h"
#include "BLP/Entries/EntryReflection.h"

namespace BLP
{
void RegisterLeaderEntryDescriptors()
{
    static const bool s_done = [] {
        BuildElementWrappers<LeaderHeadPackageEntry::RenderNode>();
        BuildElementWrappers<LeaderHeadPackageEntry::WigPass>();
        BuildElementWrappers<ZhqVector3>();
        BuildElementWrappers<Leader_LightRig_PackageEntry::Light>();
        Serialization::GetTypeInfo<uint16_t[LeaderHeadPackageEntry::kTextureSlots]>();
        Serialization::GetTypeInfo<uint32_t[LeaderHeadPackageEntry::kTextureSlots]>();
        Serialization::GetTypeInfo<LeaderHeadPackageEntry::CamInfo>();
        Serialization::GetPackageEntryTypeInfo<LeaderHeadPackageEntry>();
        Serialization::GetPackageEntryTypeInfo<LeaderFallbackPackage_Entry>();
        Serialization::GetPackageEntryTypeInfo<Leader_LightRig_PackageEntry>();
        return true;
    }();
    (void)s_done;
}
} // namespace BLP
