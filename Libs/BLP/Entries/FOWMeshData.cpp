#include "BLP/Entries/FOWMeshData.h"

#include <algorithm>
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

namespace
{
// The element counts a batch's indices are checked against, read once per check.
struct Counts
{
    uint32_t vertexBuffers;
    uint32_t indexBuffers;
    uint32_t typedBuffers;
    uint32_t textures;
    uint32_t materials;
    uint32_t boxes;
};

Counts CountsOf(const BLP::Package& package, const PackageData& data)
{
    return {package.m_VBs.Size(),      package.m_IBs.Size(),  package.m_TBuffers.Size(),
            package.m_Textures.Size(), data.Materials.Size(), data.GeoAABBs.Size()};
}

bool TexturesOk(const Counts& counts, const PackageMaterial& material)
{
    return BLP::IsIndexIn(material.nBaseTexture_ID, counts.textures, true) &
           BLP::IsIndexIn(material.nOpacityTexture_ID, counts.textures, true);
}

// Without the material's textures (TexturesOk), which an asset's check reads once per material.
bool BuffersOk(const Counts& counts, const PackageMaterial* materials, const PackageBatch& batch)
{
    if (!((batch.nVBBigData_ID < counts.vertexBuffers) & (batch.nIBBigData_ID < counts.indexBuffers) &
          (batch.nMaterialIndex < counts.materials) & (batch.nGeoIndex < counts.boxes)))
        return false;
    const PackageMaterial& material = materials[batch.nMaterialIndex];
    // Wing and fin buffers matter only where their triangles are drawn.
    const bool wings = (batch.nWingTriangleCount != 0) & (material.bNoWings == 0);
    const bool fins = (batch.nFinTriangleCount != 0) & (material.bNoFins == 0);
    const bool wingsOk = (batch.nWingsIB_ID < counts.indexBuffers) & (batch.nWingsTBuffer_ID < counts.typedBuffers);
    const bool finsOk = (batch.nFinsIB_ID < counts.indexBuffers) & (batch.nFinsTBuffer_ID < counts.typedBuffers);
    return (!wings | wingsOk) & (!fins | finsOk);
}
} // namespace

bool PackageData::CheckMaterial(const BLP::Package& package, const PackageMaterial& material) const
{
    return TexturesOk(CountsOf(package, *this), material);
}

bool PackageData::CheckBatch(const BLP::Package& package, const PackageBatch& batch) const
{
    const Counts counts = CountsOf(package, *this);
    return BuffersOk(counts, Materials.Data(), batch) && TexturesOk(counts, Materials[batch.nMaterialIndex]);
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
    if (asset.nBatchCount == 0)
        return true;
    const Counts counts = CountsOf(package, *this);
    const PackageMaterial* materials = Materials.Data();
    const PackageBatch* batch = Batches.Data() + asset.nFirstBatch;

    // One pass that only takes maxima (no look-ups, no early exit) runs at the speed of reading
    // the fields. Wing and fin ids count wherever their triangles exist; when that fails, the
    // exact pass below also asks the materials whether they suppress them.
    // The wing and fin index buffers are checked with the batch's own index buffer, their
    // typed buffers together: fewer maxima, the same answer.
    uint32_t vb = 0, ib = 0, material = 0, geo = 0, typed = 0, anyExtras = 0;
    for (uint32_t i = 0; i < asset.nBatchCount; ++i)
    {
        const PackageBatch& b = batch[i];
        vb = std::max(vb, b.nVBBigData_ID);
        material = std::max(material, b.nMaterialIndex);
        geo = std::max(geo, b.nGeoIndex);
        const uint32_t wings = b.nWingTriangleCount != 0 ? UINT32_MAX : 0u;
        const uint32_t fins = b.nFinTriangleCount != 0 ? UINT32_MAX : 0u;
        ib = std::max(ib, std::max(b.nIBBigData_ID, std::max(b.nWingsIB_ID & wings, b.nFinsIB_ID & fins)));
        typed = std::max(typed, std::max(b.nWingsTBuffer_ID & wings, b.nFinsTBuffer_ID & fins));
        anyExtras |= wings | fins;
    }
    if (!((vb < counts.vertexBuffers) & (material < counts.materials) & (geo < counts.boxes)))
        return false;
    // Past this point a bad batch index buffer still fails in the exact pass below.
    const bool extrasOk = ib < counts.indexBuffers && (anyExtras == 0 || typed < counts.typedBuffers);
    if (!extrasOk)
    {
        for (uint32_t i = 0; i < asset.nBatchCount; ++i)
        {
            if (!BuffersOk(counts, materials, batch[i]))
                return false;
        }
    }

    // Materials are shared by many batches: each one's textures once, unless there are more
    // materials than batches.
    if (counts.materials <= asset.nBatchCount)
    {
        for (uint32_t m = 0; m < counts.materials; ++m)
        {
            if (!TexturesOk(counts, materials[m]))
                return false;
        }
        return true;
    }
    for (uint32_t i = 0; i < asset.nBatchCount; ++i)
    {
        if (!TexturesOk(counts, materials[batch[i].nMaterialIndex]))
            return false;
    }
    return true;
}
} // namespace FOWMeshVisSystem
