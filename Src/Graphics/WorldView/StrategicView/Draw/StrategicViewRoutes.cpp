// Roads and railways: one hexagon per route piece of every cell whose plots carry routes, with
// each slot's route art in its visible or revealed form.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include <algorithm>
#include <cstring>

namespace StrategicView
{
namespace
{
// Queues route hexagons into one render bucket and flushes that bucket once at the end. Render
// walks the grid and, for a drawn cell with a route in at least one of its three slots, adds one
// draw state, then a constant block and a draw for each route piece. RouteTexture supplies the
// three route textures of that state, giving kMissingTexture where a slot has no route, no art or
// a zero handle. The pieces of a cell share its state, transform and revealed weights.
uint16_t RouteTexture(const StrategicViewCell& cell, int slot)
{
    const RouteEntry* art = cell.m_pRouteArt[slot];
    if (cell.m_uRoutes[slot] == 0 || !art)
        return kMissingTexture;
    const uint16_t handle = cell.m_bNotVisible[slot] ? art->m_hRevealed : art->m_hVisible;
    return handle ? handle : kMissingTexture;
}
} // namespace

bool StrategicViewRoutes::Create(uint32_t)
{
    return m_Mesh.Create(kTagRoutes);
}

uint32_t StrategicViewRoutes::Render(const StrategicViewCellGrid& grid, const RenderView& view,
                                     StrategicViewRenderContext& context, bool wrap)
{
    if (grid.IsEmpty() || !context.HasBucket(kBucketRoutes))
        return 0;
    const int32_t width = grid.GetWidth();
    const int32_t height = grid.GetHeight();
    uint32_t draws = 0;
    StrategicView_ForEachGridCell(grid, wrap, [&](const StrategicViewCell& cell, int32_t x, int32_t y) {
        // The route values are OR-ed, so one slot is enough: 0, 0, 4 passes and 0, 0, 0 is
        // skipped.
        if (!StrategicView_IsDrawnCell(cell) || (cell.m_uRoutes[0] | cell.m_uRoutes[1] | cell.m_uRoutes[2]) == 0)
            return;
        Graphics::DrawState state =
            StrategicView_HexDrawState(kProgramRoutes, kHexTriangles, m_Mesh.m_hIndexBuffer, m_Mesh.m_hVertexBuffer, 4);
        state.textures[0] = TextureHandleOf(StrategicView_BlendTexture(cell));
        for (int s = 0; s < 3; ++s)
            state.textures[1 + s] = RouteTexture(cell, s);
        const uint32_t added = context.AddDrawState(kBucketRoutes, state);
        if (added == 0)
            return;
        // Keeps k inside m_aRoutePiece below; a negative count becomes 0.
        const int32_t pieces = std::clamp(cell.m_nRoutePieceCount, 0, kCellRoutePieces);
        if (pieces == 0)
            return;
        const ZhqMatrixRow world = StrategicView_CellTransform(x, y, m_Mesh.m_CubeToWorld);
        const auto weights = StrategicView_MaskedRevealed(cell.m_fRevealed, x, y, width, height, wrap);
        for (int32_t k = 0; k < pieces; ++k)
        {
            // Room is requested for one draw together with its constants, because the block and
            // the AddDraw below must go to the same node. A piece that gets no node or block is
            // skipped and not counted.
            Graphics::CommandStreamNode* node =
                context.NodeWithRoom(kBucketRoutes, 1, sizeof(StrategicViewRouteConstants));
            auto* block = node ? reinterpret_cast<StrategicViewRouteConstants*>(
                                     node->AllocateConstantData(sizeof(StrategicViewRouteConstants)))
                               : nullptr;
            if (!block)
                continue;
            std::memset(block, 0, sizeof *block);
            StrategicView_CopyMatrix(block->world, world);
            StrategicView_CopyMatrix(block->uvTransform, m_Mesh.m_UVTransform);
            std::copy(weights.begin(), weights.end(), block->revealed);
            std::memcpy(block->piece, cell.m_aRoutePiece[k], sizeof block->piece);
            // The texture value is split: its handle went into the state's textures, its slice
            // travels here.
            block->blendSlice = TextureSliceOf(StrategicView_BlendTexture(cell));
            const uint16_t instance =
                m_Instances.For(context.m_hViewConstantsB, context.m_hViewConstantsB, kProgramRoutes);
            if (node->AddDraw(added, instance ? instance : m_Mesh.m_hResourceSet, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0))
                ++draws;
        }
    });
    context.Flush(view, kPassRoutes, "Strategic View Routes", {kBucketRoutes});
    return draws;
}
} // namespace StrategicView
