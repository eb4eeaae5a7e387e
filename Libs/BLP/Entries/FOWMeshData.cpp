#include "BLP/Entries/FOWMeshData.h"

#include <cstring>

#include "BLP/Entries/EntryOperations.h"

namespace FOWMeshVisSystem
{
void WriteZeroWord(void* field, Serialization::PackageFieldContext)
{
    std::memset(field, 0, sizeof(uint32_t));
}

PackageData::~PackageData()
{
    GeoAABBs.Release();
    Assets.Release();
    Batches.Release();
    Materials.Release();
}

bool PackageData::CheckMaterial(const BLP::Package& package, const PackageMaterial& material) const
{
    const uint32_t textures = package.m_Textures.Size();
    return BLP::IsIndexIn(material.nBaseTexture_ID, textures, true) &&
           BLP::IsIndexIn(material.nOpacityTexture_ID, textures, true);
}

bool PackageData::CheckBatch(const BLP::Package& package, const PackageBatch& batch) const
{
    const uint32_t indexBuffers = package.m_IBs.Size();
    if (batch.nVBBigData_ID >= package.m_VBs.Size() || batch.nIBBigData_ID >= indexBuffers ||
        batch.nMaterialIndex >= Materials.Size() || batch.nGeoIndex >= GeoAABBs.Size())
        return false;
    const PackageMaterial& material = Materials[batch.nMaterialIndex];
    if (!CheckMaterial(package, material))
        return false;
    // Wing and fin buffers matter only where their triangles are drawn.
    const uint32_t typedBuffers = package.m_TBuffers.Size();
    if (batch.nWingTriangleCount != 0 && material.bNoWings == 0 &&
        (batch.nWingsIB_ID >= indexBuffers || batch.nWingsTBuffer_ID >= typedBuffers))
        return false;
    if (batch.nFinTriangleCount != 0 && material.bNoFins == 0 &&
        (batch.nFinsIB_ID >= indexBuffers || batch.nFinsTBuffer_ID >= typedBuffers))
        return false;
    return true;
}

bool PackageData::OwnsAsset(const PackageAsset* asset) const
{
    return BLP::IsElementAddress(Assets.Data(), Assets.Size(), sizeof(PackageAsset), asset);
}

bool PackageData::CheckAsset(const BLP::Package& package, const PackageAsset& asset) const
{
    if (!OwnsAsset(&asset) || asset.nBatchCount > kMaxBatchesPerAsset ||
        uint64_t(asset.nFirstBatch) + asset.nBatchCount > Batches.Size())
        return false;
    const PackageBatch* batch = Batches.Data() + asset.nFirstBatch;
    for (uint32_t i = 0; i < asset.nBatchCount; ++i)
    {
        if (!CheckBatch(package, batch[i]))
            return false;
    }
    return true;
}
} // namespace FOWMeshVisSystem
