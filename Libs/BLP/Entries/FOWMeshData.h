#pragma once
// The fog-of-war mesh data of one model package: materials, batches (one drawable range of a
// vertex and an index buffer, with optional wing and fin triangles), assets (runs of
// consecutive batches that one model entry draws) and local bounding boxes. It lies inside
// the package header (ModelPackage::m_FOWPackage) and indexes the header's resource vectors.
// Run-time slots are 0 or null in every package and after every load; the model library
// fills them on first use and clears them before the package unloads.
#include <cstdint>

#include "BLP/Records/BLPVector.h"
#include "BLP/Records/RecordLayout.h"
#include "BLP/Records/RuntimePtrVoid.h"
#include "Types/Math/ZhqVector.h"

namespace BLP
{
class Package;
}

namespace FOWMeshVisSystem
{
// A run-time word's writer: the package's copy holds 0, the written object is untouched.
void WriteZeroWord(void* field, Serialization::PackageFieldContext context);

// The local-space bounding box of one geometry (batches name it by nGeoIndex).
struct PackageAABB
{
    ZhqVector3 BBMin{};
    ZhqVector3 BBMax{};
};
static_assert(sizeof(PackageAABB) == 24 && alignof(PackageAABB) == 4 && offsetof(PackageAABB, BBMax) == 12,
              "fog-of-war box layout");

// The batches one model entry draws: Batches[nFirstBatch, nFirstBatch + nBatchCount).
struct PackageAsset
{
    uint32_t nFirstBatch = 0;
    uint32_t nBatchCount = 0;
    BLP::RuntimePtrVoid pRuntimeBatches; // the model library's draw items of the asset
    uint32_t nRuntimeBatches = 0;        // run-time, never set
    uint32_t m_Padding20 = 0;
};
static_assert(sizeof(PackageAsset) == 24 && alignof(PackageAsset) == 8 && offsetof(PackageAsset, nBatchCount) == 4 &&
                  offsetof(PackageAsset, pRuntimeBatches) == 8 && offsetof(PackageAsset, nRuntimeBatches) == 16,
              "fog-of-war asset layout");

// One batch: 19 words, no 8-byte member, so elements lie back to back at 76 bytes. Ids are
// indices into the header's m_VBs, m_IBs and m_TBuffers; 0xFFFFFFFF is none where optional.
struct PackageBatch
{
    uint32_t nVBBigData_ID = 0;
    uint32_t nIBBigData_ID = 0;
    uint32_t nFinsIB_ID = UINT32_MAX;
    uint32_t nWingsIB_ID = UINT32_MAX;
    uint32_t nFinsTBuffer_ID = UINT32_MAX;
    uint32_t nWingsTBuffer_ID = UINT32_MAX;
    uint32_t nFirstIndex = 0;
    uint32_t nTriangleCount = 0;
    uint32_t nFirstWingIndex = 0;
    uint32_t nWingTriangleCount = 0; // 0: no wings
    uint32_t nFirstFinIndex = 0;
    uint32_t nFinTriangleCount = 0; // 0: no fins
    uint32_t nBaseVertexIndex = 0;
    // The next four words are not described: they travel with the record's bytes.
    uint32_t nReserved52 = 0;
    uint32_t nStateMask = 0;
    uint32_t nMaterialIndex = 0;
    uint32_t nGeoIndex = 0;
    uint32_t nModelNameHash = 0; // FNV-1a of the name of the model the batch belongs to
    uint32_t nMeshIndex = 0;     // among that model's mesh bindings
};
static_assert(sizeof(PackageBatch) == 76 && alignof(PackageBatch) == 4, "a fog-of-war batch is 19 words");
static_assert(offsetof(PackageBatch, nFinsIB_ID) == 8 && offsetof(PackageBatch, nFirstIndex) == 24 &&
                  offsetof(PackageBatch, nBaseVertexIndex) == 48 && offsetof(PackageBatch, nReserved52) == 52 &&
                  offsetof(PackageBatch, nStateMask) == 56 && offsetof(PackageBatch, nMaterialIndex) == 60 &&
                  offsetof(PackageBatch, nGeoIndex) == 64 && offsetof(PackageBatch, nModelNameHash) == 68 &&
                  offsetof(PackageBatch, nMeshIndex) == 72,
              "fog-of-war batch layout");

// One material: two textures (m_Textures indices, 0xFFFFFFFF none) and run-time shader handles.
struct PackageMaterial
{
    uint32_t nBaseTexture_ID = UINT32_MAX;
    uint32_t nOpacityTexture_ID = UINT32_MAX;
    uint32_t hSPIHandleRigid = 0;   // run-time
    uint32_t hSPIHandleSkinned = 0; // run-time
    uint32_t nReferenceCount = 0;   // run-time, never set
    uint8_t bNoWings = 0;           // not 0: wings of its batches are never drawn
    uint8_t bNoFins = 0;            // not 0: fins of its batches are never drawn
    uint8_t m_Padding22[2] = {};
};
static_assert(sizeof(PackageMaterial) == 24 && alignof(PackageMaterial) == 4 &&
                  offsetof(PackageMaterial, hSPIHandleRigid) == 8 && offsetof(PackageMaterial, nReferenceCount) == 16 &&
                  offsetof(PackageMaterial, bNoWings) == 20 && offsetof(PackageMaterial, bNoFins) == 21,
              "fog-of-war material layout");

struct PackageData
{
    // An asset's batches are drawn as one 16-bit-indexed run.
    static constexpr uint32_t kMaxBatchesPerAsset = 65536;

    PackageData() = default;
    // Frees the four element blocks that lie outside package memory; the run-time array is
    // released by the model library before.
    ~PackageData();
    PackageData(const PackageData&) = delete;
    PackageData& operator=(const PackageData&) = delete;

    // The checks the model library makes before it indexes: a batch whose buffers, material
    // (and its textures) or bounding box name nothing of `package` or of this data is refused;
    // so are its wing and fin buffers where it draws wings or fins. Data of package files.
    bool CheckMaterial(const BLP::Package& package, const PackageMaterial& material) const;
    bool CheckBatch(const BLP::Package& package, const PackageBatch& batch) const;
    // The asset must be one of Assets and its run of batches must lie in Batches, every batch
    // passing CheckBatch.
    bool CheckAsset(const BLP::Package& package, const PackageAsset& asset) const;
    // True when `asset` is an element of Assets (a model entry's pointer comes from a file).
    bool OwnsAsset(const PackageAsset* asset) const;

    BLP::BLPVector<PackageMaterial> Materials;
    BLP::BLPVector<PackageBatch> Batches;
    BLP::BLPVector<PackageAsset> Assets;
    BLP::BLPVector<PackageAABB> GeoAABBs;
    BLP::RuntimePtrVoid pVertexTBufferHandles; // run-time: nVBCount 16-bit view handles
    uint32_t nVBCount = 0;                     // run-time
    uint32_t m_Padding108 = 0;
};
static_assert(sizeof(PackageData) == 112 && alignof(PackageData) == 8, "the fog-of-war data is 112 bytes");
static_assert(offsetof(PackageData, Batches) == 24 && offsetof(PackageData, Assets) == 48 &&
                  offsetof(PackageData, GeoAABBs) == 72 && offsetof(PackageData, pVertexTBufferHandles) == 96 &&
                  offsetof(PackageData, nVBCount) == 104,
              "fog-of-war data layout");
} // namespace FOWMeshVisSystem
