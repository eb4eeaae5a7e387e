// The small pieces on the map's corners: cliff pieces and bridges, one hexagon draw each.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace StrategicView
{
namespace
{
// The cell edges each slot's cliffs lie on.
constexpr uint32_t kCliffSlotMask[3] = {0x0A, 0x11, 0x24};

// Fills slots 1 and 2 only; slot 0 stays the cell's blend texture. Null art and a zero handle both
// fall back to kMissingTexture.
void SetArtTextures(Graphics::DrawState& state, const RouteEntry* art)
{
    state.textures[1] = art && art->m_hVisible ? art->m_hVisible : kMissingTexture;
    state.textures[2] = art && art->m_hRevealed ? art->m_hRevealed : kMissingTexture;
}

// The lowest slot wins that the piece uses, that has art and that has a cliff on one of its edges.
// With m_uCliffs 0x10 only mask 0x11 matches, so only slot 1 can supply art. Null leads to the
// missing texture, not to a skipped piece.
const RouteEntry* CliffArtOf(const StrategicViewCell& cell, int piece)
{
    for (int s = 0; s < 3; ++s)
        if (cell.m_aCliffUse[piece][s] != 0 && cell.m_pCliffArt[s] && (cell.m_uCliffs & kCliffSlotMask[s]) != 0)
            return cell.m_pCliffArt[s];
    return nullptr;
}

// What all pieces of one cell share, worked out once per cell. The cell is held by reference, so
// this must not outlive the visit to it.
struct ClutterCell
{
    const StrategicViewCell& cell;
    ZhqMatrixRow world;
    std::array<float, 3> revealed;
    uint32_t blend;
};

bool RecordPiece(StrategicViewRenderContext& context, const StrategicViewHexMesh& mesh, uint16_t instance,
                 const ClutterCell& at, uint32_t state, uint32_t pieces, const int32_t (&side)[3],
                 const int32_t (&use)[3])
{
    // A zero state means that none was added to the bucket, so there is nothing to draw with.
    if (state == 0)
        return false;
    // pieces counts this piece and those still to come in its run, so three bridges ask for room
    // for 3, then 2, then 1.
    Graphics::CommandStreamNode* node =
        context.NodeWithRoom(kBucketClutter, pieces, sizeof(StrategicViewClutterConstants));
    auto* block = node ? reinterpret_cast<StrategicViewClutterConstants*>(
                             node->AllocateConstantData(sizeof(StrategicViewClutterConstants)))
                       : nullptr;
    if (!block)
        return false;
    // Clears what the copies below leave unset, such as the fourth floats of revealed and
    // notVisible.
    std::memset(block, 0, sizeof *block);
    StrategicView_CopyMatrix(block->world, at.world);
    StrategicView_CopyMatrix(block->uvTransform, mesh.m_UVTransform);
    std::copy(at.revealed.begin(), at.revealed.end(), block->revealed);
    for (int s = 0; s < 3; ++s)
    {
        block->notVisible[s] = at.cell.m_bNotVisible[s] ? 1.0f : 0.0f;
        block->side[s] = side[s];
        block->use[s] = use[s];
    }
    // The blend value is split between block and draw state: 0x00050012 puts slice 5 here and
    // handle 0x12 in texture slot 0.
    block->blendSlice = TextureSliceOf(at.blend);
    return node->AddDraw(state, instance ? instance : mesh.m_hResourceSet, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0);
}
} // namespace

bool StrategicViewClutter::Create(uint32_t)
{
    return m_Mesh.Create(kTagClutter);
}

uint32_t StrategicViewClutter::Build(const StrategicViewCellGrid& grid, const RenderView& view,
                                     StrategicViewRenderContext& context, bool wrap)
{
    if (grid.IsEmpty() || !context.HasBucket(kBucketClutter))
        return 0;
    const int32_t width = grid.GetWidth();
    const int32_t height = grid.GetHeight();
    uint32_t found = 0;
    StrategicView_ForEachGridCell(grid, wrap, [&](const StrategicViewCell& cell, int32_t x, int32_t y) {
        const bool anyCliffArt = cell.m_pCliffArt[0] || cell.m_pCliffArt[1] || cell.m_pCliffArt[2];
        const bool cliffs = cell.m_uCliffs != 0 && anyCliffArt;
        // Without bridge art the count is ignored. The clamp keeps k inside the cell's bridge
        // arrays, and a negative count draws none.
        const int32_t bridges = cell.m_pBridgeArt ? std::clamp(cell.m_nBridgeCount, 0, kCellBridges) : 0;
        if (!StrategicView_IsDrawnCell(cell) || (!cliffs && bridges == 0))
            return;
        const ClutterCell at{cell, StrategicView_CellTransform(x, y, m_Mesh.m_CubeToWorld),
                             StrategicView_MaskedRevealed(cell.m_fRevealed, x, y, width, height, wrap),
                             StrategicView_BlendTexture(cell)};
        // One state is built per cell, and the cliff and bridge steps then overwrite its art slots
        // in place. Each must set its art before adding the state to the bucket.
        Graphics::DrawState state = StrategicView_HexDrawState(kProgramClutter, kHexTriangles, m_Mesh.m_hIndexBuffer,
                                                               m_Mesh.m_hVertexBuffer, 3);
        state.unused0 = kClutterStateMode;
        state.textures[0] = TextureHandleOf(at.blend);
        const uint16_t instance =
            m_Instances.For(context.m_hViewConstantsB, context.m_hViewConstantsB, kProgramClutter);
        const int32_t cliffPieces = std::clamp(cell.m_nCliffPieceCount, 0, kCellCliffPieces);
        if (cliffs)
            for (int32_t k = 0; k < cliffPieces; ++k)
            {
                SetArtTextures(state, CliffArtOf(cell, k));
                // Added per piece because each piece may pick art from a different slot. The
                // bridges below share one art, so a single state serves them all.
                const uint32_t added = context.AddDrawState(kBucketClutter, state);
                RecordPiece(context, m_Mesh, instance, at, added, static_cast<uint32_t>(cliffPieces - k),
                            cell.m_aCliffSide[k], cell.m_aCliffUse[k]);
                // Counts the piece even when RecordPiece returned false: two cliff pieces and one
                // bridge add 3 whatever was recorded.
                ++found;
            }
        if (bridges != 0)
        {
            SetArtTextures(state, cell.m_pBridgeArt);
            const uint32_t added = context.AddDrawState(kBucketClutter, state);
            for (int32_t k = 0; k < bridges; ++k)
            {
                RecordPiece(context, m_Mesh, instance, at, added, static_cast<uint32_t>(bridges - k),
                            cell.m_aBridgeSide[k], cell.m_aBridgeUse[k]);
                ++found;
            }
        }
    });
    // Runs once after the walk, so the pieces of all cells are flushed together; the early return
    // above skips it.
    context.Flush(view, kPassClutter, "Strategic View Clutter", {kBucketClutter});
    return found;
}
} // namespace StrategicView
