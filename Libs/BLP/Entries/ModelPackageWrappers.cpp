// The descriptors of the model package and the wrapper instances its records need: the
// pointer, block and vector kinds of the model entry's element types and of the fog-of-war
// records, and the package pointer of a model entry's fog-of-war asset.
#include "BLP/Entries/ElementWrappers.h"
#include "BLP/Entries/ModelPackageReflection.h"

namespace BLP
{
void RegisterModelPackageDescriptors()
{
    static const bool s_done = [] {
        Serialization::GetTypeInfo<ModelPackage>();
        Serialization::GetTypeInfo<FOWMeshVisSystem::PackageAABB>();
        Serialization::GetTypeInfo<FOWMeshVisSystem::PackageAsset>();
        Serialization::GetTypeInfo<FOWMeshVisSystem::PackageBatch>();
        Serialization::GetTypeInfo<FOWMeshVisSystem::PackageMaterial>();
        BuildElementWrappers<FOWMeshVisSystem::PackageAABB>();
        BuildElementWrappers<FOWMeshVisSystem::PackageAsset>();
        BuildElementWrappers<FOWMeshVisSystem::PackageBatch>();
        BuildElementWrappers<FOWMeshVisSystem::PackageMaterial>();
        Serialization::GetTypeInfo<PackagePtr64<FOWMeshVisSystem::PackageAsset>>();
        Serialization::GetTypeInfo<BLPPtr<FOWMeshVisSystem::PackageAsset>>();
        BuildElementWrappers<ZhqBoundBox>();
        BuildElementWrappers<ZhqModelFramework::BehaviorDesc>();
        BuildElementWrappers<ZhqModel::ContainerDesc>();
#define X(CLASS) Serialization::GetTypeInfo<CLASS>();
#include "BLP/Entries/ModelUserDataKinds.def"
#undef X
        return true;
    }();
    (void)s_done;
}
} // namespace BLP
