// What lies over the terrain: the hex grid, owner borders and fills, highlights, fog-of-war
// lines and the four lens borders, one hexagon draw per kind a cell carries.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include <algorithm>
#include <cstring>

namespace StrategicView
{
namespace
{
// Says what FillBlock and KindState copy from the cell besides the terrain blend texture, which
// every kind gets in slot 0.
enum class KindData : uint8_t
{
    None, // no textures, zero weights
    OwnerBorder,
    LayerBlock, // textures and weights of one layer block
};

// Says where the three slot colours of a draw come from.
enum class SlotColour : uint8_t
{
    Fixed, // one of the builder's colours three times
    Owner,
    Highlight,
};

// One row of the table that drives Render: a cell gets a draw of this kind when its layer bits
// include the row's bit and the current mode allows it.
struct OverlayKind
{
    uint32_t bit;
    bool gameView;
    bool minimap;
    // Order within a bucket follows the table, while order between buckets follows the lists given
    // to Flush. Highlights and owner fills share a bucket and a variant but not a mode, so they do
    // not meet there.
    uint32_t bucket;
    uint16_t variant;
    KindData data;
    // Read only when data is LayerBlock; the 0 in other rows has no effect.
    int32_t layerBlock;
    SlotColour colour;
    // An index into the builder's colours, read only when colour is Fixed.
    uint32_t fixedColour;
};

// In drawing order.
constexpr OverlayKind kKinds[] = {
    {kLayerMode, true, false, kBucketHexGrid, 0, KindData::None, 0, SlotColour::Fixed, kColourHexGrid},
    {kLayerOwnerBorder, true, true, kBucketOwnerBorders, 1, KindData::OwnerBorder, 0, SlotColour::Owner, 0},
    {kLayerHighlight, true, false, kBucketOverlayLate, 2, KindData::None, 0, SlotColour::Highlight, 0},
    {kLayerOwner, false, true, kBucketOverlayLate, 2, KindData::None, 0, SlotColour::Owner, 0},
    {kLayerVisibility, true, true, kBucketFogLines, 3, KindData::LayerBlock, 0, SlotColour::Fixed, kColourFogLine},
    {kLayerArea0, true, false, kBucketArea0, 4, KindData::LayerBlock, 1, SlotColour::Fixed, kColourMovementRange},
    {kLayerArea1, true, false, kBucketArea1, 4, KindData::LayerBlock, 2, SlotColour::Fixed, kColourAttackRange},
    {kLayerArea2, true, false, kBucketArea2, 4, KindData::LayerBlock, 3, SlotColour::Fixed, kColourNationalPark},
    {kLayerArea3, true, false, kBucketArea3, 4, KindData::LayerBlock, 4, SlotColour::Fixed, kColourGreatPeople},
};
constexpr uint32_t kKindCount = sizeof kKinds / sizeof kKinds[0];

// Mode 1 selects the minimap column; any other value counts as the game view.
bool DrawnIn(const OverlayKind& kind, uint32_t mode)
{
    return mode == 1 ? kind.minimap : kind.gameView;
}

void CopyColour(float (&out)[4], const ZhqVector4& colour)
{
    out[0] = colour.x, out[1] = colour.y, out[2] = colour.z, out[3] = colour.w;
}

// Writes only what the kind uses, so the caller must have zeroed the block: a kind without data
// relies on that for its weights and its slices from 1 up. The world matrix, reveal weights and
// slice 0 are left to Render.
void FillBlock(StrategicViewOverlayConstants& block, const OverlayKind& kind, const StrategicViewCell& cell,
               const ZhqVector4 (&colours)[6])
{
    if (kind.data == KindData::OwnerBorder)
    {
        std::memcpy(block.weights, cell.m_aOwnerBorder, sizeof block.weights);
        // Slice 1 + t must stay paired with texture slot 1 + t in KindState, since both are taken
        // from the same cell value.
        for (int t = 0; t < kCellBlendTextures; ++t)
            block.slices[1 + t] = TextureSliceOf(static_cast<uint32_t>(cell.m_anBlendTexture[t]));
    }
    else if (kind.data == KindData::LayerBlock)
    {
        const StrategicViewLayerBlock& layer = cell.m_aLayer[kind.layerBlock];
        // The size is that of the layer's weights, so any remainder of the block's weights stays
        // 0.
        std::memcpy(block.weights, layer.m_aWeights, sizeof layer.m_aWeights);
        for (int t = 0; t < 4; ++t)
            block.slices[1 + t] = TextureSliceOf(static_cast<uint32_t>(layer.m_anTexture[t]));
    }
    for (int s = 0; s < 3; ++s)
    {
        switch (kind.colour)
        {
        case SlotColour::Fixed:
            CopyColour(block.colours[s], colours[kind.fixedColour]);
            break;
        case SlotColour::Owner:
            CopyColour(block.colours[s], cell.m_vOwnerColor[s]);
            break;
        case SlotColour::Highlight:
            CopyColour(block.colours[s], cell.m_vHighlight[s]);
            break;
        }
        // Only owner borders carry a second colour; for other kinds it stays 0.
        if (kind.data == KindData::OwnerBorder)
            CopyColour(block.colours2[s], cell.m_vOwnerColor2[s]);
    }
}

// Builds the state that goes with FillBlock's constants. The texture count is 8 for every kind,
// and slots a kind does not fill keep handle 0.
Graphics::DrawState KindState(const OverlayKind& kind, const StrategicViewCell& cell, const StrategicViewHexMesh& mesh)
{
    Graphics::DrawState state =
        StrategicView_HexDrawState(kProgramOverlay, kHexTriangles, mesh.m_hIndexBuffer, mesh.m_hVertexBuffer, 8);
    state.textures[0] = TextureHandleOf(StrategicView_BlendTexture(cell));
    if (kind.data == KindData::OwnerBorder)
        for (int t = 0; t < kCellBlendTextures; ++t)
            state.textures[1 + t] = TextureHandleOf(static_cast<uint32_t>(cell.m_anBlendTexture[t]));
    else if (kind.data == KindData::LayerBlock)
        for (int t = 0; t < 4; ++t)
            state.textures[1 + t] =
                TextureHandleOf(static_cast<uint32_t>(cell.m_aLayer[kind.layerBlock].m_anTexture[t]));
    return state;
}
} // namespace

bool StrategicViewOverlay::Create(uint32_t)
{
    return m_Mesh.Create(kTagOverlay);
}

// Works in two steps per cell: first it adds a draw state for each kind the cell carries, then,
// for revealed cells only, it records constants and a draw. The result counts recorded draws, not
// their replays: a cell with a grid line and an owner border adds 2, even if Flush replays them
// for four map copies.
uint32_t StrategicViewOverlay::Render(StrategicViewCellGrid& grid, const RenderView& view,
                                      StrategicViewRenderContext& context, bool wrap)
{
    if (grid.IsEmpty())
        return 0;
    const int32_t width = grid.GetWidth();
    const int32_t height = grid.GetHeight();
    const uint32_t mode = context.m_nMode;
    uint32_t draws = 0;
    StrategicView_ForEachGridCell(grid, wrap, [&](StrategicViewCell& cell, int32_t x, int32_t y) {
        // Both blend pointers are required before any state is added, even for kinds without
        // textures of their own, as slot 0 holds the terrain blend texture.
        if (!cell.m_pTerrainBlend || !cell.m_pTerrainBlendCorners)
            return;
        // Zero means no state, matching what AddDrawState returns on failure, and the second loop
        // skips such kinds.
        uint32_t states[kKindCount] = {};
        for (uint32_t k = 0; k < kKindCount; ++k)
            if ((cell.m_uLayers & kKinds[k].bit) && DrawnIn(kKinds[k], mode))
                states[k] = context.AddDrawState(kKinds[k].bucket, KindState(kKinds[k], cell, m_Mesh));
        // The grid's next update rebuilds the border and layer data of every visited cell.
        cell.m_uDirty ^= kDirtyBorders;
        const bool revealed = cell.m_fRevealed[0] != 0.0f || cell.m_fRevealed[1] != 0.0f || cell.m_fRevealed[2] != 0.0f;
        // States already added for a hidden cell are then used by no draw; Flush resets the stream
        // if its whole bucket stayed without draws.
        if (!revealed || cell.m_uLayers == 0)
            return;
        // The overlay has no constants of its own, so the view's set fills both places. A result
        // of 0 falls back to the mesh's resource set at the draw.
        const uint16_t instance =
            m_Instances.For(context.m_hViewConstantsB, context.m_hViewConstantsB, kProgramOverlay);
        // On a map that does not wrap, x can equal width: the cell data is then that of column 0,
        // but the hexagon is placed one map width further east.
        const ZhqMatrixRow world = StrategicView_CellTransform(x, y, m_Mesh.m_CubeToWorld);
        const auto weights = StrategicView_MaskedRevealed(cell.m_fRevealed, x, y, width, height, wrap);
        for (uint32_t k = 0; k < kKindCount; ++k)
        {
            const OverlayKind& kind = kKinds[k];
            if (!(cell.m_uLayers & kind.bit) || !DrawnIn(kind, mode) || states[k] == 0)
                continue;
            // Room for the draw and its constants is requested together, so both land in the same
            // node.
            Graphics::CommandStreamNode* node =
                context.NodeWithRoom(kind.bucket, 1, sizeof(StrategicViewOverlayConstants));
            auto* block = node ? reinterpret_cast<StrategicViewOverlayConstants*>(
                                     node->AllocateConstantData(sizeof(StrategicViewOverlayConstants)))
                               : nullptr;
            if (!block)
                continue;
            // Clears the whole block before anything is written, as FillBlock leaves the fields
            // its kind does not use.
            std::memset(block, 0, sizeof *block);
            StrategicView_CopyMatrix(block->world, world);
            StrategicView_CopyMatrix(block->uvTransform, m_Mesh.m_UVTransform);
            FillBlock(*block, kind, cell, m_aColors);
            std::copy(weights.begin(), weights.end(), block->revealed);
            block->slices[0] = TextureSliceOf(StrategicView_BlendTexture(cell));
            // The state index is valid only in the stream of the bucket it was added to, so the
            // node must come from that same bucket.
            if (node->AddDraw(states[k], instance ? instance : m_Mesh.m_hResourceSet, kind.variant, 0xFFFFFFFFu,
                              0xFFFFFFFFu, 0))
                ++draws;
        }
    });
    const char* name = "Strategic View Overlay";
    // Buckets replay in this order, whatever the order of recording. Those the current mode leaves
    // without draws are passed over.
    context.Flush(
        view, kPassOverlay, name,
        {kBucketHexGrid, kBucketOwnerBorders, kBucketFogLines, kBucketArea0, kBucketArea1, kBucketArea2, kBucketArea3});
    // Flushed last, so highlights and owner fills come after the lines and borders.
    context.Flush(view, kPassOverlayLate, name, {kBucketOverlayLate});
    return draws;
}
} // namespace StrategicView
