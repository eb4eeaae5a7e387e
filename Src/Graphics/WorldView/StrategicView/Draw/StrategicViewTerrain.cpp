// The ground: one hexagon per revealed cell of the visible window, blending its three plots'
// textures, drawn in batches of up to 64 cells that share the same four textures.
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include <algorithm>
#include <cstring>

namespace StrategicView
{
namespace
{
// Draws the ground straight into the context's command stream, without the buckets that the routes
// and water use. Render gathers one record per drawn cell of the window, sorts the records by
// their four texture handles, and turns each run of equal handles into draws of at most
// kTerrainBatch hexagons. Create builds the index buffer that makes such a batch possible, with
// the hexagon repeated once per batch slot. A record holds only textures and a position, so Render
// looks the cell up again while filling the constants.
struct TerrainRecord
{
    uint32_t textures[4]; // blend, slots 0, 1, 2
    int16_t x;            // as visited, not reduced by the width
    int16_t y;
};

// Compares handles and ignores slices, since slices are passed per cell in the constants. Cells
// that use different slices of the same textures can therefore share a draw. It must agree with
// HandleKey, or the sort would not bring matching records together.
bool SameHandles(const TerrainRecord& a, const TerrainRecord& b)
{
    for (int i = 0; i < 4; ++i)
        if (TextureHandleOf(a.textures[i]) != TextureHandleOf(b.textures[i]))
            return false;
    return true;
}

// The four 16-bit handles in order, the first the most significant: one compare sorts them.
uint64_t HandleKey(const TerrainRecord& record)
{
    // Handles 1, 2, 3, 4 give 0x0001000200030004, so the blend texture decides first and slot 2
    // last.
    uint64_t key = 0;
    for (int i = 0; i < 4; ++i)
        key = key << 16 | TextureHandleOf(record.textures[i]);
    return key;
}

// Returns the whole texture value, slice included, unlike a bare handle: the handle is used for
// sorting and binding, the slice for the cell's constants.
uint32_t SlotTexture(const StrategicViewCell& cell, int slot)
{
    const StrategicViewXLPEntry* sprite =
        cell.m_bNotVisible[slot] ? cell.m_pRevealedSprite[slot] : cell.m_pVisibleSprite[slot];
    return sprite ? sprite->texture : kMissingTexture;
}
} // namespace

// Calls Destroy first, so it can be called again without leaking the earlier handles. It succeeds
// only if both the index buffer and the fallback handle set were made.
bool StrategicViewTerrain::Create(uint32_t)
{
    Destroy();
    uint16_t indices[kTerrainBatch * 12];
    for (uint32_t i = 0; i < kTerrainBatch; ++i)
        for (uint32_t k = 0; k < 12; ++k)
            indices[i * 12 + k] = static_cast<uint16_t>(kHexIndices[k] + 6 * i);
    m_hIndexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kTerrainBatch * 12, indices, 0, 0);
    m_hResourceSet = Graphics::Renderer::CreateHandleSet(kTagTerrain, 1, nullptr, 0);
    m_UVTransform = StrategicView_MakeUVTransform();
    return m_hIndexBuffer && m_hResourceSet;
}

// Clears the handles after releasing them, so a second call does not release them twice.
void StrategicViewTerrain::Destroy()
{
    if (m_hIndexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(m_hIndexBuffer);
    if (m_hResourceSet)
        Graphics::Renderer::ReleaseHandleSet(m_hResourceSet);
    m_Instances.Release();
    m_hIndexBuffer = 0;
    m_hResourceSet = 0;
}

uint16_t StrategicViewTerrain::InstanceFor(uint16_t viewConstants)
{
    return m_Instances.For(viewConstants, viewConstants, kProgramTerrain);
}

uint32_t StrategicViewTerrain::Render(const StrategicViewCellGrid& grid, const StrategicViewCellRect& window,
                                      uint16_t renderTarget, StrategicViewRenderContext& context, bool wrap)
{
    // Reset before the early returns, so a call that draws nothing does not keep the previous
    // count.
    m_uLastDrawnCells = 0;
    if (grid.IsEmpty() || !context.m_pStream)
        return 0;
    const int32_t width = grid.GetWidth();
    const int32_t height = grid.GetHeight();
    const int32_t y0 = std::max(window.y0, 0);
    const int32_t y1 = std::min(window.y1, height);
    int32_t x0 = window.x0;
    int32_t x1 = window.x1;
    if (!wrap)
    {
        // Without wrapping, the walk may still take in column x == width, one past the last plot,
        // hence width + 1 as the exclusive end.
        x0 = std::max(x0, 0);
        x1 = std::min(x1, width + 1);
    }
    // A window wider than the copies a view can show repeats nothing new; it is cut there so
    // hostile corners cannot run the walk for long, and records keep to 16 bits.
    const int64_t widest = int64_t(kMaxMapCopies + 1) * width;
    // The sum is done in 64 bits so that a large x0 plus the widest span cannot overflow.
    x1 = static_cast<int32_t>(std::min<int64_t>(x1, int64_t(x0) + widest));
    x0 = std::clamp(x0, -32768, 32767);
    // x1 is exclusive, so its limit is one higher than that of x0: the last x visited is then
    // 32767, the largest int16_t.
    x1 = std::clamp(x1, -32768, 32768);
    if (y1 <= y0 || x1 <= x0)
        return 0;
    const size_t reserved = size_t(x1 - x0) * size_t(y1 - y0);
    auto* records = static_cast<TerrainRecord*>(StrategicView_AllocateRecords(reserved * sizeof(TerrainRecord)));
    if (!records)
        return 0;
    size_t count = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1 && count < reserved; ++x)
        {
            const StrategicViewCell& cell = *grid.GetCell(x, y);
            if (!StrategicView_IsDrawnCell(cell))
                continue;
            TerrainRecord& record = records[count++];
            record.textures[0] = StrategicView_BlendTexture(cell);
            for (int s = 0; s < 3; ++s)
                record.textures[s + 1] = SlotTexture(cell, s);
            // Keeping x as visited places the hexagon in the map copy where the window met it; the
            // same x finds the cell again below.
            record.x = static_cast<int16_t>(x);
            record.y = static_cast<int16_t>(y);
        }
    uint32_t draws = 0;
    if (count != 0)
    {
        std::sort(records, records + count,
                  [](const TerrainRecord& a, const TerrainRecord& b) { return HandleKey(a) < HandleKey(b); });
        Graphics::CommandStream& stream = *context.m_pStream;
        Graphics::CommandSetDesc desc{};
        desc.pipelineTemplate = kPassTerrain;
        desc.targetCount = renderTarget ? 1 : 0;
        desc.targets = &renderTarget;
        if (stream.BeginCommandSet(desc, "TerrainRow") != Graphics::kNoRecord)
        {
            stream.SetResource(kConstantSetView, context.m_hViewConstantsB);
            // One block serves all batches. A batch of 10 after one of 64 leaves old values in
            // entries 10 to 63, which its draw of 10 hexagons does not cover.
            StrategicViewTerrainConstants block;
            std::memset(&block, 0, sizeof block);
            StrategicView_CopyMatrix(block.uvTransform, m_UVTransform);
            StrategicView_CopyMatrix(block.cubeToWorld, m_CubeToWorld);
            size_t first = 0;
            while (first < count)
            {
                size_t end = first + 1;
                // Takes the longest run up to the batch limit: 150 cells with equal handles become
                // draws of 64, 64 and 22.
                while (end < count && end - first < kTerrainBatch && SameHandles(records[first], records[end]))
                    ++end;
                const uint32_t n = static_cast<uint32_t>(end - first);
                for (uint32_t k = 0; k < n; ++k)
                {
                    const TerrainRecord& record = records[first + k];
                    const ZhqVector3 centre = StrategicView_CellCentre(record.x, record.y);
                    const StrategicViewCell& cell = *grid.GetCell(record.x, record.y);
                    const auto weights =
                        StrategicView_MaskedRevealed(cell.m_fRevealed, record.x, record.y, width, height, wrap);
                    block.centre[k][0] = centre.x, block.centre[k][1] = centre.y, block.centre[k][2] = centre.z;
                    block.centre[k][3] = 0.0f;
                    std::copy(weights.begin(), weights.end(), block.weights[k]);
                    const int32_t index = static_cast<int32_t>(k);
                    // Stores the integer's bits in a float lane without converting them, so k = 3
                    // is the integer 3 and not 3.0f. It follows the weights copy, so the lane ends
                    // up holding the index.
                    std::memcpy(&block.weights[k][3], &index, sizeof index);
                    for (int t = 0; t < 4; ++t)
                        block.slices[k][t] = TextureSliceOf(record.textures[t]);
                }
                if (uint8_t* constants = stream.AllocateConstantData(sizeof block))
                    std::memcpy(constants, &block, sizeof block);
                Graphics::DrawState state =
                    StrategicView_HexDrawState(kProgramTerrain, kHexTriangles * n, m_hIndexBuffer, 0, 4);
                for (int t = 0; t < 4; ++t)
                    state.textures[t] = TextureHandleOf(records[first].textures[t]);
                const uint32_t added = stream.AddStateRecord(state);
                if (added != 0)
                {
                    const uint16_t instance = InstanceFor(context.m_hViewConstantsB);
                    stream.Draw(added, instance ? instance : m_hResourceSet, 0);
                    ++draws;
                }
                m_uLastDrawnCells += n;
                first = end;
            }
            const uint32_t set = stream.EndCommandSet();
            if (set != Graphics::kNoRecord)
                stream.Submit(set);
        }
    }
    // Reached also when there was nothing to draw or the command set could not begin, so the
    // records are freed on each path after their allocation.
    StrategicView_FreeRecords(records);
    return draws;
}
} // namespace StrategicView
