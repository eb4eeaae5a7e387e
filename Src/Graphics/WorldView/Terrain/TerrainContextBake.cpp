// What the terrain context's bakes record with: its command stream and decal draw list, the
// bake slots' shader instances, and the baker's request for a cell and its neighbours.
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"

#include <algorithm>
#include <cstring>

namespace
{
// The cache bake's package, whose instances carry a bake slot's decal rectangle.
constexpr uint32_t kBakePackage = 75;
constexpr uint32_t kSlotConstantBytes = 32;
// The baker's own constant of every bake.
constexpr uint32_t kBakeKept = 18;
} // namespace

// Makes the stream, the draw list and two shader instances per bake slot. It stops at the first
// failure and leaves what was already made in the members; ReleaseBakeResources tests each handle,
// so it can clear up a half-filled set.
bool TerrainContext::CreateBakeResources(uint32_t worker)
{
    const Graphics::CommandStreamDesc desc = {0, 1024, 262144, 0, 512, 256, 4096, 1024, 0};
    m_pStream = Graphics::CommandStream::Create(desc, worker);
    m_pDrawList = Graphics::Renderer::CreateCommandStreamNode({4096, 1048576, 0});
    if (m_pStream == nullptr || m_pDrawList == nullptr)
        return false;
    // Update and PostLoadUpdate both number their bakes from slot 0, so the larger of the two
    // budgets covers either of them.
    const uint32_t slots = std::max(m_uMaxBakesPerFrame, m_uMaxBakesPerPostLoad);
    for (uint32_t k = 0; k < slots; ++k)
    {
        TerrainBakeSlot& slot = m_BakeSlots[k];
        slot.baseConstants = Graphics::Renderer::CreateConstantSet(2, kSlotConstantBytes);
        slot.heightConstants = Graphics::Renderer::CreateConstantSet(2, kSlotConstantBytes);
        // Handle 0 stands for none here, so a failed constant set leaves the instance at 0 too and
        // the test below catches both cases.
        slot.baseInstance = slot.baseConstants
                                ? Graphics::Renderer::CreateShaderPackageInstance(&slot.baseConstants, 1, kBakePackage)
                                : 0;
        slot.heightInstance =
            slot.heightConstants
                ? Graphics::Renderer::CreateShaderPackageInstance(&slot.heightConstants, 1, kBakePackage)
                : 0;
        if (slot.baseInstance == 0 || slot.heightInstance == 0)
            return false;
    }
    return true;
}

void TerrainContext::ReleaseBakeResources()
{
    for (TerrainBakeSlot& slot : m_BakeSlots)
    {
        // An instance gives back the constant set it was made with; a lone set goes by itself.
        const uint16_t pairs[2][2] = {{slot.baseInstance, slot.baseConstants},
                                      {slot.heightInstance, slot.heightConstants}};
        for (const auto& pair : pairs)
        {
            if (pair[0] != 0)
                Graphics::Renderer::ReleaseShaderPackageInstance(pair[0]);
            else if (pair[1] != 0)
                Graphics::Renderer::ReleaseConstantSet(pair[1]);
        }
        // Zeroed handles make a second release pass over the slot.
        slot = {};
    }
    if (m_pDrawList != nullptr)
        Graphics::Renderer::ReleaseCommandStreamNode(m_pDrawList);
    if (m_pStream != nullptr)
        Graphics::CommandStream::Destroy(m_pStream);
    m_pDrawList = nullptr;
    m_pStream = nullptr;
}

void TerrainContext::BeginBakeFrame(uint32_t worker)
{
    for (uint32_t i = 0; i < m_DecalStores.GetCount(); ++i)
        m_DecalStores.GetStores()[i]->Commit(*m_pAssetSlots);
    // The pool's frame opens even without a stream, because Update and PostLoadUpdate end it in
    // either case.
    m_Baker.GetDecalPool().BeginFrame();
    if (m_pStream == nullptr)
        return;
    TerrainCacheFrame frame = {};
    frame.cellEdge[0] = m_fCellEdge[0];
    frame.cellEdge[1] = m_fCellEdge[1];
    frame.offset[0] = m_fOffsets[0];
    frame.offset[1] = m_fOffsets[1];
    std::memcpy(frame.matrix, &m_GridToWorld, sizeof frame.matrix);
    m_Baker.BeginFrame(frame, *m_pStream, worker);
}

// Records one cell's bake into slot bakeIndex. The set copies come from m_Copies, which the caller
// must have filled or cleared for this cell beforehand.
void TerrainContext::RecordBake(TerrainCell* cell, uint32_t bakeIndex, int16_t asyncMode, uint32_t worker)
{
    if (m_pStream == nullptr || m_pDrawList == nullptr || bakeIndex >= kMaxBakes)
        return;
    const int32_t columns = m_CellGrid.GetColumns(), rows = m_CellGrid.GetRows();
    // Adding the size before the modulo keeps a step below zero inside the grid: with 10 columns,
    // x = -1 becomes 9. Rows wrap in the same way.
    const auto at = [&](int32_t x, int32_t y) {
        return m_CellGrid.GetCell(MakeTerrainCellKey((x + columns) % columns, (y + rows) % rows));
    };
    TerrainBakeRequest request = {};
    // The order is fixed: the cell itself, then its neighbours at y - 1, at x - 1, and at both.
    request.cells[0] = cell;
    request.cells[1] = at(cell->x, cell->y - 1);
    request.cells[2] = at(cell->x - 1, cell->y);
    request.cells[3] = at(cell->x - 1, cell->y - 1);
    request.copyCount = static_cast<uint32_t>(m_Copies.size());
    // Points straight into m_Copies, so the vector must not change before BakeCell below returns.
    request.copies = m_Copies.empty() ? nullptr : m_Copies.data();
    request.offset[0] = m_fOffsets[0];
    request.offset[1] = m_fOffsets[1];
    request.layerMask = m_uDecalLayerMask;
    request.asyncMode = asyncMode;
    // One bit per bake of the frame: index 3 gives 8.
    request.bakeSlotBit = 1u << bakeIndex;
    request.kept = kBakeKept;
    // Decal mips set bit 0 and the cell wireframe bit 1, so both together give 3.
    request.debugBits =
        static_cast<uint8_t>(((m_uFlags & kFlagDecalMips) ? 1 : 0) | ((m_uFlags & kFlagCellWireframe) ? 2 : 0));
    m_Baker.BakeCell(request, m_BakeSlots[bakeIndex], m_DecalStores, *m_pAssetSlots, *m_pStream, *m_pDrawList, worker);
}
