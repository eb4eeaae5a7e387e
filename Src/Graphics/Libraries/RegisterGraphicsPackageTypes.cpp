// Packages are fixed up through the type registry, which finds a stored record's descriptor
// by its name: every graphics entry type is built here, in one fixed order, before the first
// graphics package loads. Each getter also builds its bases and field types.
#include "Graphics/Libraries/RegisterGraphicsPackageTypes.h"

#include <iterator>

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "Platform/Log.h"
#include "ZhqModelFramework/DDT/DDT_StateGraph.h"
#include "ZhqModelFramework/TimelineSetTypes.h"

namespace
{
using TypeGetter = const Reflection::TypeInfo* (*)();
using Serialization::GetTypeInfo;

constexpr TypeGetter kGraphicsPackageTypes[] = {
    &GetTypeInfo<ModelPackage>,
    &GetTypeInfo<ModelPackageEntry>,
    &GetTypeInfo<CityBlockPackageEntry>,
    &GetTypeInfo<LandmarkPackageEntry>,
    &GetTypeInfo<GameEnvironmentPackageEntry>,
    &GetTypeInfo<StrategicView_TerrainBlendPackageEntry>,
    &GetTypeInfo<StrategicView_TerrainBlendCornersPackageEntry>,
    &GetTypeInfo<StrategicView_TerrainTypePackageEntry>,
    &GetTypeInfo<StrategicView_DirectedAssetPackageEntry>,
    &GetTypeInfo<StrategicView_RoutePackageEntry>,
    &GetTypeInfo<StrategicView_SpritePackageEntry>,
    &GetTypeInfo<FOWTexturePackageEntry>,
    &GetTypeInfo<TerrainMaterialPackageEntry>,
    &GetTypeInfo<TerrainElementPackageEntry>,
    &GetTypeInfo<RouteDecalMaterialPackageEntry>,
    &GetTypeInfo<OverlaySystem::OverlayPackageEntry>,
    &GetTypeInfo<WaterPackageEntry>,
    &GetTypeInfo<CoastlineWaves::PackageEntry>,
    &GetTypeInfo<RiverWaterPackageEntry>,
    &GetTypeInfo<ColorKeySystem::PackageEntry>,
    &GetTypeInfo<WonderMoviePackageEntry>,
    &GetTypeInfo<UILensModelPackageEntry>,
    &GetTypeInfo<LightPackageEntry>,
    &BLP::RegisterVFXPackageTypes, // the effect package header, then its entry
    &GetTypeInfo<ModelMaterialData>,
    &GetTypeInfo<ModelMaterialData_VFX>,
    &GetTypeInfo<ModelBurnMaterialData>,
    &GetTypeInfo<UILensMaterialData>,
    &GetTypeInfo<AssetAABBData>,
    &GetTypeInfo<AssetBurnMaterialData>,
    &GetTypeInfo<AssetSnowMaterialData>,
    &GetTypeInfo<AssetMaterialData>,
    &GetTypeInfo<ModelMaterialData_VFX>, // listed twice; the getter is idempotent
    &GetTypeInfo<ModelPrimGroupData>,
    &GetTypeInfo<ModelSnowMaterialData>,
};
} // namespace

void RegisterGraphicsPackageTypes()
{
    // The wrappers, values and resource records the entries reach, and the entries themselves.
    BLP::RegisterEntryDescriptors();
    ZhqModelFramework::RegisterTimelineSetTypes(); // its XML handlers before any timeline plan
    for (TypeGetter getter : kGraphicsPackageTypes)
        getter();
    // Last, the animation and state graph types with their handlers.
    DDT::RegisterGraphTypes();
    static const bool s_logged = [] {
        Platform::LogPrintf(u"ArtDef.log", " Registered %zu graphics package types\r\n",
                            std::size(kGraphicsPackageTypes));
        return true;
    }();
    (void)s_logged;
}
