#pragma once
// The draw data of fog-of-war mesh assets: each batch of an asset becomes ready state blocks
// and compact draw records (the plain pass, the two lit passes, wings and fins), built once per
// asset by the first model entry that needs it and released when the package unloads. Model
// entries only point at it.
#include <cstdint>

#include "BLP/Entries/FOWMeshData.h"

namespace BLP
{
class Package;
}

namespace FOWMeshVisSystem
{
struct FOWMeshDrawRecord
{
    uint32_t hStateBlock = 0;
    uint16_t nBatch = 0; // within the asset
    uint16_t hConstants = 0;
    uint8_t nFlags = 0; // bit 0: more than 65,535 vertices; 2 wings; 4 fins
    uint8_t nKind = 0;
    uint16_t nPassMask = 0;
};
static_assert(sizeof(FOWMeshDrawRecord) == 12, "a draw record is 12 bytes");

// One allocation: this header, the draw records, then the state-block handles it owns.
struct FOWMeshDrawData
{
    uint32_t nHandleWords = 0;
    uint32_t* pHandleWords = nullptr;
    uint32_t nDrawRecords = 0;
    FOWMeshDrawRecord* pDrawRecords = nullptr;
    uint32_t nGeoAABBs = 0;
    const PackageAABB* pGeoAABBs = nullptr;
    uint32_t nBatches = 0;
    const PackageBatch* pFirstBatch = nullptr;
};
static_assert(sizeof(FOWMeshDrawData) == 64, "the draw data header is 64 bytes");

// The six scene handles the model library passes, in its order (the second is not read).
struct FOWSceneHandles
{
    uint16_t handles[6] = {};
};

// The asset's draw data, built on first use; null only when its memory cannot be had. Batches
// naming records the package lacks, or index ranges past their buffer, are left out with one
// line each; an asset whose batches lie outside the batch array gets draw data without records.
FOWMeshDrawData* GetFOWDrawData(BLP::Package& package, PackageData& data, PackageAsset& asset,
                                const FOWSceneHandles& scene);
// The typed-buffer view of a vertex buffer of the package (format 10), made on first use; 0 for
// an index the package lacks or a buffer that was not made.
uint16_t GetVertexTextureView(PackageData& data, const BLP::Package& package, uint32_t vertexBuffer);
// Releases the materials' handle sets, every asset's draw data and the vertex views.
void ReleaseFOWDrawResources(PackageData& data);

inline FOWMeshDrawData* GetRuntimeDrawData(const PackageAsset& asset)
{
    return reinterpret_cast<FOWMeshDrawData*>(asset.pRuntimeBatches.m_p.Get());
}
} // namespace FOWMeshVisSystem
