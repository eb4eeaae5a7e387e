// Coastlines and rivers: the terrain pieces of every cell that has any, over the whole grid,
// as instances of up to eight cells sharing the same six textures, coloured by whether each
// plot is visible or only revealed.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include <algorithm>
#include <cstring>

namespace StrategicView
{
namespace
{
// Draws river and coast cells as instances of a single hexagon mesh. Render writes the shared
// constants, collects a record for each drawn cell with a river or water shape, sorts the records
// by texture handles, and gives each run of equal handles one state, one constant block and one
// instanced draw in the water bucket. WaterBefore and SameWaterTextures must compare the same
// handles, because batching looks only at neighbouring records. The bucket is flushed once, after
// the last batch.
constexpr uint32_t kWaterConstantsBytes = 128;

// Points into the grid instead of copying the cell, so the grid must stay unchanged until Render
// has filled its blocks.
struct WaterRecord
{
    const StrategicViewCell* cell;
    int16_t x;
    int16_t y;
};

uint16_t PieceHandle(const StrategicViewCell& cell, int piece)
{
    const uint16_t handle = TextureHandleOf(static_cast<uint32_t>(cell.m_anPieceTexture[piece]));
    return handle ? handle : kMissingTexture;
}

// Orders by blend handle, then by piece handles from piece 0 up: with equal blends, pieces
// starting 3, 5 come before pieces starting 3, 6. Slices are left out because they are passed per
// instance.
bool WaterBefore(const WaterRecord& a, const WaterRecord& b)
{
    if (!a.cell || !b.cell || !a.cell->m_pTerrainBlend || !b.cell->m_pTerrainBlend)
        return false;
    const uint16_t blendA = TextureHandleOf(StrategicView_BlendTexture(*a.cell));
    const uint16_t blendB = TextureHandleOf(StrategicView_BlendTexture(*b.cell));
    if (blendA != blendB)
        return blendA < blendB;
    for (int p = 0; p < kCellTerrainPieces; ++p)
    {
        const uint16_t pa = TextureHandleOf(static_cast<uint32_t>(a.cell->m_anPieceTexture[p]));
        const uint16_t pb = TextureHandleOf(static_cast<uint32_t>(b.cell->m_anPieceTexture[p]));
        if (pa != pb)
            return pa < pb;
    }
    // Equal records must give false in both directions, as std::sort requires.
    return false;
}

bool SameWaterTextures(const WaterRecord& a, const WaterRecord& b)
{
    if (TextureHandleOf(StrategicView_BlendTexture(*a.cell)) != TextureHandleOf(StrategicView_BlendTexture(*b.cell)))
        return false;
    for (int p = 0; p < kCellTerrainPieces; ++p)
        if (TextureHandleOf(static_cast<uint32_t>(a.cell->m_anPieceTexture[p])) !=
            TextureHandleOf(static_cast<uint32_t>(b.cell->m_anPieceTexture[p])))
            return false;
    return true;
}
} // namespace

// Destroy runs first so that a repeated Create does not leak the old set. Both the mesh and the
// constant set are needed for success.
bool StrategicViewWater::Create(uint32_t)
{
    Destroy();
    m_hConstants = Graphics::Renderer::CreateConstantSet(2, kWaterConstantsBytes);
    return m_Mesh.Create(kTagWater) && m_hConstants;
}

// The instances made in Render are built over m_hConstants, so they are released before that set
// is.
void StrategicViewWater::Destroy()
{
    m_Mesh.Destroy();
    m_Instances.Release();
    if (m_hConstants)
        Graphics::Renderer::ReleaseConstantSet(m_hConstants);
    m_hConstants = 0;
}

uint32_t StrategicViewWater::Render(const StrategicViewCellGrid& grid, const RenderView& view,
                                    StrategicViewRenderContext& context, bool wrap)
{
    if (grid.IsEmpty() || !context.HasBucket(kBucketWater))
        return 0;
    if (uint8_t* constants = m_hConstants ? Graphics::Renderer::MapBuffer(m_hConstants) : nullptr)
    {
        // The transform and the colours lie back to back and together must fit in
        // kWaterConstantsBytes; enlarging either means raising that size. They are written on each
        // Render, so a change to m_aColors shows on the next one.
        std::memcpy(constants, &m_Mesh.m_UVTransform, sizeof m_Mesh.m_UVTransform);
        std::memcpy(constants + sizeof m_Mesh.m_UVTransform, m_aColors, sizeof m_aColors);
    }
    const int32_t width = grid.GetWidth();
    const int32_t height = grid.GetHeight();
    // The most cells the walk is expected to visit: on an 80 by 52 grid, 4160 with wrapping and
    // 4212 without, which has one extra column. The count test in the walk keeps writes inside
    // this allocation.
    const size_t visited = size_t(wrap ? width : width + 1) * size_t(height);
    auto* records = static_cast<WaterRecord*>(StrategicView_AllocateRecords(visited * sizeof(WaterRecord)));
    if (!records)
        return 0;
    size_t count = 0;
    StrategicView_ForEachGridCell(grid, wrap, [&](const StrategicViewCell& cell, int32_t x, int32_t y) {
        if (StrategicView_IsDrawnCell(cell) && (cell.m_uRiverShape != 0 || cell.m_uWaterShape != 0) && count < visited)
            records[count++] = {&cell, static_cast<int16_t>(x), static_cast<int16_t>(y)};
    });
    std::sort(records, records + count, WaterBefore);

    uint32_t draws = 0;
    size_t first = 0;
    while (first < count)
    {
        size_t end = first + 1;
        // Twenty cells with equal handles become batches of 8, 8 and 4, so the returned number
        // counts draws and not cells.
        while (end < count && end - first < kWaterBatch && SameWaterTextures(records[first], records[end]))
            ++end;
        // The handles are equal throughout the batch, so the first cell can supply the textures
        // for all of it.
        const StrategicViewCell& lead = *records[first].cell;
        Graphics::DrawState state =
            StrategicView_HexDrawState(kProgramWater, kHexTriangles, m_Mesh.m_hIndexBuffer, m_Mesh.m_hVertexBuffer, 6);
        state.textures[0] = TextureHandleOf(StrategicView_BlendTexture(lead));
        for (int p = 0; p < kCellTerrainPieces; ++p)
            state.textures[1 + p] = PieceHandle(lead, p);
        const uint32_t added = context.AddDrawState(kBucketWater, state);
        Graphics::CommandStreamNode* node =
            added ? context.NodeWithRoom(kBucketWater, 1, sizeof(StrategicViewWaterConstants)) : nullptr;
        // A failed state, node or allocation all end in a null block. The batch is then skipped,
        // while first still moves to end, so the loop goes on.
        auto* block = node ? reinterpret_cast<StrategicViewWaterConstants*>(
                                 node->AllocateConstantData(sizeof(StrategicViewWaterConstants)))
                           : nullptr;
        if (block)
        {
            // The mask in bankColour[k][3] is built with |= and needs to start from zero; unused
            // instance entries are left zero too.
            std::memset(block, 0, sizeof *block);
            for (size_t k = 0; k < end - first; ++k)
            {
                const WaterRecord& record = records[first + k];
                const StrategicViewCell& cell = *record.cell;
                StrategicView_CopyMatrix(block->world[k],
                                         StrategicView_CellTransform(record.x, record.y, m_Mesh.m_CubeToWorld));
                for (int p = 0; p < kCellTerrainPieces; ++p)
                    std::memcpy(block->pieceWeights[p][k], &cell.m_aPieceWeights[p], 64);
                const auto weights =
                    StrategicView_MaskedRevealed(cell.m_fRevealed, record.x, record.y, width, height, wrap);
                std::copy(weights.begin(), weights.end(), block->revealed[k]);
                block->revealed[k][3] = 1.0f;
                // Lane 3 of bankColour is a bit mask: bits 0 to 2 mark water plots, bits 3 to 5
                // river edges. Water in slots 0 and 2 with a river on edge 1 gives 1 + 4 + 16 =
                // 21.
                for (int s = 0; s < 3; ++s)
                {
                    // Any state other than 2 counts as revealed only. A visible plot gets bank
                    // colour 0 and water colour 2, any other plot 1 and 3.
                    const uint32_t revealedOnly = cell.m_nVisibility[s] != 2 ? 1u : 0u;
                    block->bankColour[k][s] = revealedOnly;
                    block->waterColour[k][s] = 2 + revealedOnly;
                    // The device's flat coasts find the edges between water and land plots.
                    if (StrategicView_IsWaterCategory(cell.m_nTerrainCategory[s]))
                        block->bankColour[k][3] |= 1u << s;
                    // And its rivers: edge s (south, north-east, north-west) owns bits 2 s and 2 s + 1.
                    if (cell.m_uRivers & (3u << (2 * s)))
                        block->bankColour[k][3] |= 8u << s;
                }
                for (int p = 0; p < 4; ++p)
                    block->pieceSlices[k][p] = TextureSliceOf(static_cast<uint32_t>(cell.m_anPieceTexture[p]));
                // pieceSlices has room for four pieces, so the fifth shares lastSlices with the
                // blend texture's slice.
                block->lastSlices[k][0] = TextureSliceOf(static_cast<uint32_t>(cell.m_anPieceTexture[4]));
                block->lastSlices[k][1] = TextureSliceOf(StrategicView_BlendTexture(cell));
            }
            const uint16_t instance = m_Instances.For(context.m_hViewConstantsB, m_hConstants, kProgramWater);
            // The hexagon is drawn once per cell by instancing, so the state's triangle count
            // stays that of one hexagon, unlike the terrain's.
            if (node->AddDrawInstanced(added, instance ? instance : m_Mesh.m_hResourceSet, 0, 0,
                                       static_cast<uint16_t>(end - first), 0xFFFFFFFFu))
                ++draws;
        }
        first = end;
    }
    // The blocks hold copies of what they need, so the records can go before the flush.
    StrategicView_FreeRecords(records);
    context.Flush(view, kPassWater, "Strategic View Water", {kBucketWater}, kConstantSetWater, m_hConstants);
    return draws;
}
} // namespace StrategicView
