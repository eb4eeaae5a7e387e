#pragma once
// The compiled draw data of one model container: its distinct state blocks, one handle set
// per draw, the batches and draws sorted per mesh, the pool of material data and the model
// count. A default-constructed record is empty; Release gives everything back.
#include <cstddef>
#include <cstdint>

#include "BLP/Records/BLPVector.h"
#include "ZhqModelFramework/ModelDrawResources.h"

namespace ZhqModel
{
struct ModelDrawBatch
{
    static constexpr uint8_t kHasMaterialData = 4;
    uint8_t nFlags = 0;
    uint8_t nConstant = 0; // carried from the group's draw record
    uint16_t nProgram = 0;
    uint16_t nLayer = 0;
    uint16_t nStateMask = 0;
    uint32_t nFirstBoneRow = 0;
    uint32_t nBoneBytes = 0;
    uint32_t nFirstDraw = 0;
    uint32_t nEndDraw = 0;
    uint16_t nModel = 0;
    uint16_t nMesh = 0; // ordinal within the model
    uint32_t nMaterialDataOffset = 0;
};
static_assert(sizeof(ModelDrawBatch) == 32 && offsetof(ModelDrawBatch, nFirstBoneRow) == 8 &&
                  offsetof(ModelDrawBatch, nModel) == 24,
              "a draw batch is 32 bytes");

struct ModelDrawItem
{
    uint32_t hStateBlock = 0;
    uint16_t hHandleSet = 0;
    uint32_t nPassBit = 0;
    uint32_t nTechnique = 0;
};
static_assert(sizeof(ModelDrawItem) == 16 && offsetof(ModelDrawItem, nPassBit) == 8, "a draw item is 16 bytes");

struct ModelDrawData
{
    // Releases the state blocks, then one handle-set reference per draw, through the renderer
    // (or the installed releaser); frees the vectors (blocks in package memory stay) and empties them.
    void Release();
    bool Empty() const { return m_Draws.Empty() && m_StateBlocks.Empty() && m_MaterialData.Empty(); }

    // Replaces the renderer's releases (tests count them); the previous releaser is returned.
    static ModelDrawReleaser SetReleaser(const ModelDrawReleaser& releaser);
    static void ReleaseStateBlock(uint32_t handle);
    static void ReleaseHandleSet(uint16_t handle);

    BLP::BLPVector<uint32_t> m_StateBlocks;
    BLP::BLPVector<uint16_t> m_DrawHandleSets;
    BLP::BLPVector<ModelDrawBatch> m_Batches;
    BLP::BLPVector<ModelDrawItem> m_Draws;
    BLP::BLPVector<uint8_t> m_MaterialData;
    uint32_t m_nModelCount = 0;
};
static_assert(sizeof(ModelDrawData) == 128 && offsetof(ModelDrawData, m_nModelCount) == 120,
              "model draw data is 128 bytes");
} // namespace ZhqModel
