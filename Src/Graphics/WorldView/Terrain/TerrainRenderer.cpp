#include "Graphics/WorldView/Terrain/TerrainRenderer.h"

#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Terrain/TerrainCacheBaker.h"
#include "Terrain/TerrainCacheSet.h"
#include "Texture/ImageDesc.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr uint16_t kHandleSetKind = 66;
constexpr uint32_t kTerrainPackage = 66;
// The grid-to-world matrix, the world bounds' minimum, columns and width, the ground rows.
constexpr uint32_t kFrameConstantBytes = 112;
// The cell, its hex origin, four cache levels, then the map copy offset of its colour draws.
constexpr uint16_t kCellRecordBytes = 64;
// Of the record: the world rectangle the cell's page was baked over (its box), which the colour
// draws read the page through.
constexpr uint32_t kPageRectAt = 48;
constexpr uint32_t kCopyOffsetAt = 32;
constexpr uint32_t kDrawListEntries = 4096;
constexpr uint32_t kDrawListConstants = 65536;
// Fog-of-war variants of the colour entries.
constexpr uint32_t kVariantMipViews = 7, kVariantBaseColour = 6, kVariantFogMask = 10;
// The passes' own view blocks: the world view's view record (the view-projection first), the
// overlay's rows at 64.
constexpr uint32_t kPassViewBytes = 240;
constexpr uint32_t kOverlayRowsAt = 64;
constexpr uint32_t kShadowView = 0, kOccluderView = 1, kOverlayView = 2, kPassViewCount = 3;

// The volume slots of every map copy the view shows: bit 0 its view volume (and split
// half), bit 2 its shadow casters.
uint32_t CopyMask(uint32_t copies, uint32_t bit)
{
    uint32_t mask = 0;
    for (uint32_t i = 0; i < copies; ++i)
        mask |= 3u << (4 * i + bit);
    return mask;
}

uint32_t TestBox(const CullingVolumeSet& volumes, const TerrainCellBox& box)
{
    return volumes.TestBox({box.minX, box.minY, box.minZ}, {box.maxX, box.maxY, box.maxZ});
}

const TerrainCacheSet* PageOf(const TerrainCell& cell)
{
    return cell.viewSet != nullptr ? cell.viewSet : cell.fixedSet;
}
} // namespace

struct TerrainRenderer::PassDesc
{
    const char* name;
    uint16_t pipeline;
    uint32_t kind;
    uint32_t shadowBits; // 0 for the main view's bits 4i (4i + 1), 2 for the shadow map's
    bool viewIndex;
};

TerrainRenderer::~TerrainRenderer()
{
    if (m_pContext != nullptr)
        m_pContext->RemoveRenderer(*this);
    Release();
}

bool TerrainRenderer::Init(const TerrainRenderSettings& settings, TerrainContext& context)
{
    Release();
    m_Settings = settings;
    m_uFlags = static_cast<uint8_t>(settings.flags & kFlagPlainVariant);
    m_pContext = &context;
    m_pGrid = &context.GetCellGrid();
    Graphics::CommandStreamDesc desc = {};
    desc.commandSets = (settings.commandSets + 3) & ~3u;
    desc.nodeDraws = 1024;
    desc.nodeConstantBudget = 262144;
    desc.uploadSpace = 0;
    desc.dispatchRecords = 0;
    desc.stateRecords = kDrawListEntries;
    m_pStream = Graphics::CommandStream::Create(desc, 0);
    m_pDrawList = Graphics::Renderer::CreateCommandStreamNode({kDrawListEntries, kDrawListConstants, 0});
    m_uFrameConstants = Graphics::Renderer::CreateConstantSet(2, kFrameConstantBytes);
    const uint16_t sets[2] = {m_uFrameConstants, settings.viewConstants};
    const uint32_t setCount = settings.viewConstants != 0 ? 2u : 1u;
    if (m_uFrameConstants != 0 && setCount == 2)
        Graphics::Renderer::AddRefConstantSet(settings.viewConstants);
    m_uInstance =
        m_uFrameConstants != 0 ? Graphics::Renderer::CreateShaderPackageInstance(sets, setCount, kTerrainPackage) : 0;
    if (m_uInstance == 0 && m_uFrameConstants != 0 && setCount == 2)
        Graphics::Renderer::ReleaseConstantSet(settings.viewConstants);
    m_uHandleSet = m_uInstance != 0 ? Graphics::Renderer::CreateHandleSet(kHandleSetKind, m_uInstance, nullptr, 0) : 0;
    // The depth and overlay passes see the cells through view blocks of their own; each instance
    // holds a reference of the frame constants and its view block.
    for (uint32_t i = 0; i < kPassViewCount && m_uInstance != 0; ++i)
    {
        m_uPassViews[i] = Graphics::Renderer::CreateConstantSet(2, kPassViewBytes);
        if (m_uPassViews[i] == 0)
            break;
        Graphics::Renderer::AddRefConstantSet(m_uFrameConstants);
        const uint16_t passSets[2] = {m_uFrameConstants, m_uPassViews[i]};
        m_uPassInstances[i] = Graphics::Renderer::CreateShaderPackageInstance(passSets, 2, kTerrainPackage);
        if (m_uPassInstances[i] == 0)
        {
            Graphics::Renderer::ReleaseConstantSet(m_uFrameConstants);
            Graphics::Renderer::ReleaseConstantSet(m_uPassViews[i]);
            m_uPassViews[i] = 0;
            break;
        }
    }
    if (m_pStream == nullptr || m_pDrawList == nullptr || m_uInstance == 0 || m_uHandleSet == 0 ||
        m_uPassInstances[kPassViewCount - 1] == 0)
    {
        Release();
        return false;
    }
    m_uFlags |= kFlagInitialised;
    return true;
}

void TerrainRenderer::Release()
{
    m_pGrid = nullptr;
    if (m_uHandleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(m_uHandleSet);
    for (uint32_t i = 0; i < kPassViewCount; ++i)
    {
        if (m_uPassInstances[i] != 0)
            Graphics::Renderer::ReleaseShaderPackageInstance(m_uPassInstances[i]); // and its view block
        m_uPassInstances[i] = m_uPassViews[i] = 0;
    }
    if (m_pStream != nullptr)
        Graphics::CommandStream::Destroy(m_pStream);
    if (m_uInstance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_uInstance); // and its constant set
    else if (m_uFrameConstants != 0)
        Graphics::Renderer::ReleaseConstantSet(m_uFrameConstants);
    if (m_pDrawList != nullptr)
        Graphics::Renderer::ReleaseCommandStreamNode(m_pDrawList);
    if (m_uGroundTexture != 0)
        Graphics::Renderer::ReleaseTexture(m_uGroundTexture);
    m_uGroundTexture = 0;
    std::memset(m_fGroundRows, 0, sizeof m_fGroundRows);
    m_uHandleSet = m_uInstance = m_uFrameConstants = 0;
    m_pStream = nullptr;
    m_pDrawList = nullptr;
    m_pContext = nullptr;
    m_uDrawUnits = m_uDroppedCells = m_uTestedCells = 0;
    m_uFlags &= static_cast<uint8_t>(~kFlagInitialised);
}

bool TerrainRenderer::SetGroundColours(const TerrainGroundMap& map)
{
    if (m_uGroundTexture != 0)
        Graphics::Renderer::ReleaseTexture(m_uGroundTexture);
    m_uGroundTexture = 0;
    std::memset(m_fGroundRows, 0, sizeof m_fGroundRows);
    const float half = 0.5f * map.columnStep;
    if (map.water == nullptr || map.width <= 0 || map.height <= 0 || map.width > 32768 || map.height > 32768 ||
        !(std::fabs(half) > 0.0f) || !(std::fabs(map.rowStep) > 0.0f) || !std::isfinite(map.oddRowShift / half))
        return false;
    // Two texels a plot across, so the half-step shift of odd rows is a whole texel; one texel
    // of room each side for shifts of either sign. A plot's centre falls between its two.
    const int32_t shift = static_cast<int32_t>(std::lround(map.oddRowShift / half));
    if (shift < -1 || shift > 1)
        return false;
    const uint32_t width = 2u * static_cast<uint32_t>(map.width) + 3u, height = static_cast<uint32_t>(map.height);
    std::vector<uint8_t> texels(size_t{width} * height * 4, 0);
    for (uint32_t y = 0; y < height; ++y)
    {
        const int32_t rowShift = (y & 1u) ? shift : 0;
        for (uint32_t t = 0; t < width; ++t)
        {
            // Texel t of the row belongs to plot (t - 1 - rowShift) / 2, the edges to the edge plots.
            const int32_t x = std::clamp((static_cast<int32_t>(t) - 1 - rowShift) >> 1, 0, map.width - 1);
            const bool water = map.water[size_t{y} * static_cast<uint32_t>(map.width) + static_cast<uint32_t>(x)] != 0;
            std::memcpy(&texels[(size_t{y} * width + t) * 4], water ? kWaterColour : kLandColour, 4);
        }
    }
    Texture::ImageDesc image{};
    image.Init(texels.data(), Texture::kImage2D, 28, width, height, 1, 1);
    m_uGroundTexture = Graphics::Renderer::CreateTextureFromImage(image, "Terrain Ground Colours");
    if (m_uGroundTexture == 0)
        return false;
    // Texel t spans world x from x0 + t half on; row y is centred on origin y + y rowStep.
    const float x0 = map.origin[0] - 2.0f * half;
    const float y0 = map.origin[1] - 0.5f * map.rowStep;
    const float du = 1.0f / (half * static_cast<float>(width)), dv = 1.0f / (map.rowStep * static_cast<float>(height));
    const float rows[2][4] = {{du, 0.0f, -x0 * du, 0.0f}, {0.0f, dv, -y0 * dv, 0.0f}};
    std::memcpy(m_fGroundRows, rows, sizeof rows);
    return true;
}

uint32_t TerrainRenderer::ColourVariant(uint32_t cellIndex, uint32_t quadrant) const
{
    if (m_uFlags & (kFlagSourceMips | kFlagDecalMips))
        return kVariantMipViews;
    if (m_iDebugView == 1)
        return kVariantBaseColour;
    if (m_iDebugView == 2)
        return kVariantFogMask;
    const uint32_t base = (m_uFlags & kFlagPlainVariant) ? 0u : 1u;
    const auto& lists = m_pContext->GetCellPlotLists();
    if (m_Settings.fog == nullptr || cellIndex >= lists.size())
        return base;
    const auto& keys = m_pContext->GetCellPlotKeys();
    const TerrainContext::CellPlotList& list = lists[cellIndex];
    uint32_t bits = 0;
    for (uint32_t i = list.start[quadrant]; i < list.start[quadrant] + list.count[quadrant] && i < keys.size(); ++i)
        bits |= m_Settings.fog->GetPlotVisibilityBits(keys[i]);
    // Only hidden or revealed plots under the quarter, or only visible ones, each have their
    // variant; a quarter at the fog's edge keeps the base one.
    if (bits >= 1 && bits <= 3)
        return base | 4u;
    if (bits == 4)
        return base | 2u;
    return base;
}

bool TerrainRenderer::AddEntry(uint32_t pass, uint32_t state, uint32_t mask, uint32_t firstIndex, uint32_t triangles,
                               uint32_t cellIndex, const uint16_t* textures, uint16_t instance)
{
    const TerrainCell& cell = m_pGrid->GetCells()[cellIndex];
    Graphics::DrawState draw = {};
    draw.shaderPackage = kHandleSetKind;
    draw.primitiveCount = triangles;
    draw.firstIndex = firstIndex;
    draw.baseVertex = static_cast<int32_t>(cell.renderMesh.firstVertex);
    draw.indexBuffer = cell.renderMesh.indexBuffer;
    draw.vertexBuffer = cell.renderMesh.vertexBuffer;
    if (pass == kPassOverlay && m_uOverlayTexture != 0)
    {
        draw.textureCount = 1;
        draw.textures[0] = m_uOverlayTexture;
    }
    if (textures != nullptr)
    {
        draw.textureCount = kGroundTextureSlot + 1;
        std::memcpy(draw.textures, textures, kGroundTextureSlot * sizeof(uint16_t));
        draw.textures[kGroundTextureSlot] = m_uGroundTexture;
        if (m_uFogTextures[0] != 0)
        {
            draw.textureCount = kFogTextureSlot + kFogTextureCount;
            std::memcpy(draw.textures + kFogTextureSlot, m_uFogTextures, sizeof m_uFogTextures);
        }
    }
    const uint32_t record = m_pStream->AddStateRecord(draw);
    // Draws name the package instance: the renderer reads a draw's set as one, and the handle
    // set's number would name another package's instance.
    return record != 0 && m_pDrawList->AddDraw(record, instance, static_cast<uint16_t>(state), pass, mask, 0);
}

void TerrainRenderer::CullAndBuildDrawList(uint32_t worker, const RenderView& view, uint32_t flags)
{
    (void)worker;
    (void)flags;
    m_uDrawUnits = 0;
    m_uDroppedCells = 0;
    m_uTestedCells = 0;
    m_bDualPass = false;
    if (!IsInitialised() || m_pContext == nullptr || !m_pContext->IsBuilt())
        return;
    // The volumes are large; one set serves every frame of the one job.
    static thread_local CullingVolumeSet volumes;
    m_bDualPass = view.BuildCullingVolumes(volumes, true, view.GetSplitScreenOverlap(), false);
    const uint32_t copies = view.GetWrapCopyCount();
    const uint32_t mainMask = CopyMask(copies, 0);
    const uint32_t shadowMask = CopyMask(copies, 2);
    float copyOffsets[kMaxWrapCopies][2] = {};
    for (uint32_t c = 0; c < copies && c < kMaxWrapCopies; ++c)
        view.GetWrapCopyOffset(copyOffsets[c], c);

    if (uint8_t* constants = Graphics::Renderer::MapBuffer(m_uFrameConstants))
    {
        uint8_t block[kFrameConstantBytes] = {};
        float bounds[4];
        m_pContext->GetWorldBounds(bounds);
        std::memcpy(block, &m_pContext->GetGridToWorld(), 64);
        std::memcpy(block + 64, bounds, 8);
        const int32_t columns = m_pGrid->GetColumns();
        const float width = bounds[2] - bounds[0];
        std::memcpy(block + 72, &columns, 4);
        std::memcpy(block + 76, &width, 4);
        std::memcpy(block + 80, m_fGroundRows, sizeof m_fGroundRows);
        std::memcpy(constants, block, sizeof block);
    }

    const TerrainCell* cells = m_pGrid->GetCells();
    const int32_t columns = m_pGrid->GetColumns(), rows = m_pGrid->GetRows();
    uint32_t units = 0;
    bool full = false;
    for (uint32_t i = 0; i < m_pGrid->GetCellCount() && !full; ++i)
    {
        const TerrainCell& cell = cells[i];
        if (cell.renderMesh.triangleCount == 0 || cell.renderMesh.vertexCount == 0)
            continue;
        ++m_uTestedCells;
        // The render mesh's own bounds: the cell's box joins hex centres and leaves out the
        // outer halves of its edge hexes, which then vanished at the screen's edges.
        const uint32_t u = TestBox(volumes, cell.meshBox) & (mainMask | shadowMask);
        if (u == 0)
            continue;
        const uint32_t grown = units + ((u & mainMask) ? 2u : 0u) + ((u & shadowMask) ? 1u : 0u);
        if (grown >= kMaxDrawUnits)
        {
            full = true;
            break;
        }
        uint8_t* record = m_pDrawList->AllocateConstantData(kCellRecordBytes);
        if (record == nullptr)
        {
            // The rest of the frame's cells go undrawn; the context counts them.
            for (uint32_t rest = i; rest < m_pGrid->GetCellCount(); ++rest)
                m_uDroppedCells += cells[rest].renderMesh.triangleCount != 0 ? 1u : 0u;
            break;
        }
        units = grown;
        std::memset(record, 0, kCellRecordBytes);
        std::memcpy(record, &cell.x, 4);
        std::memcpy(record + 4, &cell.y, 4);
        // The hex origin the cell's vertex offsets count from.
        std::memcpy(record + 8, &cell.q, 4);
        std::memcpy(record + 12, &cell.r, 4);
        // A page still waiting for its bake holds nothing yet (a block-compressed one of zero
        // bytes reads opaque black): such a cell names no page rectangle and shows its ground.
        if ((cell.flags & kTerrainCellBakeNeeded) == 0)
        {
            const DecalRect page = CellBakeRectangle(cell, m_pContext->GetBakeOffset());
            const float pageRect[4] = {page.minX, page.minY, page.maxX, page.maxY};
            std::memcpy(record + kPageRectAt, pageRect, sizeof pageRect);
        }
        uint16_t textures[16] = {};
        const bool main = (u & mainMask) != 0;
        if (main)
        {
            // 2^lod of the cell and of its right, lower and lower-right neighbours.
            const int32_t right = (cell.x + 1) % columns, below = (cell.y + 1) % rows;
            const TerrainCell* around[4] = {&cell, m_pGrid->GetCell(MakeTerrainCellKey(right, cell.y)),
                                            m_pGrid->GetCell(MakeTerrainCellKey(cell.x, below)),
                                            m_pGrid->GetCell(MakeTerrainCellKey(right, below))};
            for (int n = 0; n < 4; ++n)
            {
                const TerrainCacheSet* page = PageOf(*around[n]);
                const float lod = page != nullptr ? std::ldexp(1.0f, page->level) : 1.0f;
                std::memcpy(record + 16 + 4 * n, &lod, 4);
                if (page != nullptr)
                    std::memcpy(textures + 4 * n, page->textures, 4 * sizeof(uint16_t));
            }
        }

        uint32_t quadrantMask[4];
        uint32_t common = ~0u;
        for (int q = 0; q < 4; ++q)
        {
            quadrantMask[q] = cell.quadrants[q].triangleCount != 0 ? TestBox(volumes, cell.quadrants[q].box) & u : 0u;
            common &= quadrantMask[q];
        }
        // A quadrant's first index is its place in the render index list already (the mesh
        // pool adds the cell's own); scaling it again drew other cells' triangles, or none.
        const uint32_t first = cell.renderMesh.firstIndex;
        auto addPasses = [&](uint32_t mask, uint32_t firstIndex, uint32_t triangles) {
            if ((mask & shadowMask) && m_bShadowRead)
                AddEntry(kPassShadow, kStateShadow, mask, firstIndex, triangles, i, nullptr,
                         m_uPassInstances[kShadowView]);
            if (mask & mainMask)
            {
                if (m_bOverlayRead)
                    AddEntry(kPassOverlay, kStateOverlay, mask, firstIndex, triangles, i, nullptr,
                             m_uPassInstances[kOverlayView]);
                if (m_bOccluderRead)
                    AddEntry(kPassAODepth, kStateAODepth, mask, firstIndex, triangles, i, nullptr,
                             m_uPassInstances[kOccluderView]);
            }
        };
        if (common == u)
        {
            addPasses(u, first, cell.renderMesh.triangleCount);
        }
        else
        {
            for (int q = 0; q < 4; ++q)
                if (quadrantMask[q] != 0)
                    addPasses(quadrantMask[q], cell.quadrants[q].firstIndex, cell.quadrants[q].triangleCount);
        }
        if (!main)
            continue;
        uint32_t variants[4];
        for (uint32_t q = 0; q < 4; ++q)
            variants[q] = ColourVariant(i, q);
        const bool same = variants[0] == variants[1] && variants[1] == variants[2] && variants[2] == variants[3];
        // The colour draws place the cell by their record's copy offset: the copies that see
        // the cell at one offset share entries, each further offset takes a record of its own.
        uint32_t unplaced = u & mainMask;
        for (uint8_t* copyRecord = record; unplaced != 0 && copyRecord != nullptr;)
        {
            const uint32_t copy = static_cast<uint32_t>(__builtin_ctz(unplaced)) / 4;
            uint32_t group = 0;
            for (uint32_t c = copy; c < copies && c < kMaxWrapCopies; ++c)
                if (copyOffsets[c][0] == copyOffsets[copy][0] && copyOffsets[c][1] == copyOffsets[copy][1])
                    group |= 0xFu << (4 * c);
            unplaced &= ~group;
            std::memcpy(copyRecord + kCopyOffsetAt, copyOffsets[copy], sizeof copyOffsets[copy]);
            if (common == u && same)
                AddEntry(kPassColour, variants[0], u & group, first, cell.renderMesh.triangleCount, i, textures,
                         m_uInstance);
            else
                for (int q = 0; q < 4; ++q)
                    if (quadrantMask[q] & mainMask & group)
                        AddEntry(kPassColour, variants[q], quadrantMask[q] & group, cell.quadrants[q].firstIndex,
                                 cell.quadrants[q].triangleCount, i, textures, m_uInstance);
            if (unplaced == 0)
                break;
            // Out of constant memory: the cell's other copies go undrawn this frame.
            uint8_t* next = m_pDrawList->AllocateConstantData(kCellRecordBytes);
            if (next != nullptr)
                std::memcpy(next, record, kCellRecordBytes);
            copyRecord = next;
        }
    }
    m_uDrawUnits = units;
    m_pContext->AddDroppedCells(m_uDroppedCells);
}

void TerrainRenderer::RecordPass(const PassDesc& pass, const RenderView& view, const uint16_t* viewConstants,
                                 const uint16_t* copyResources, uint16_t target, uint16_t depth)
{
    if (!IsInitialised())
        return;
    const uint32_t copies = view.GetWrapCopyCount();
    // Colour draws through the instance's one view constant block, and the passes that see the
    // cells through a view block of their own, are placed by each entry's record's copy offset:
    // one set draws the entries of every copy (a set per copy would draw the same pixels again).
    const bool oneView = pass.kind != kPassColour || m_Settings.viewConstants != 0;
    for (uint32_t i = 0; i < (oneView ? std::min(copies, 1u) : copies); ++i)
    {
        // Dual pass: the first and the second variant one after the other; else the first alone.
        const int runs = m_bDualPass ? 2 : 1;
        for (int run = 0; run < runs; ++run)
        {
            uint32_t bit = 1u << (4 * i + pass.shadowBits + run);
            for (uint32_t c = 1; oneView && c < copies; ++c)
                bit |= 1u << (4 * c + pass.shadowBits + run);
            const uint8_t subState = m_bDualPass ? static_cast<uint8_t>(run + 1) : 3;
            Graphics::CommandSetDesc desc = {};
            desc.pipelineTemplate = pass.pipeline;
            // The depth passes draw into their depth target alone.
            const bool depthOnly = pass.kind == kPassShadow || pass.kind == kPassAODepth;
            desc.targetCount = depthOnly ? 0 : 1;
            desc.targets = depthOnly ? nullptr : &target;
            desc.depthTarget = depth != 0                  ? depth
                               : pass.kind == kPassShadow  ? m_Settings.shadowDepth
                               : pass.kind == kPassAODepth ? m_Settings.aoTargets[1]
                                                           : m_Settings.mainDepth;
            desc.reserved = subState;
            desc.viewIndex = pass.viewIndex ? view.GetViewIndex() : 0u;
            desc.flags = pass.kind == kPassColour ? ((m_uFlags & kFlagWireframe) ? 0x20u : 0u) | m_uDrawStateFlags : 0u;
            const uint32_t set = m_pStream->BeginCommandSet(desc, pass.name);
            if (set == Graphics::kNoRecord)
                continue;
            m_pStream->SetResource(0, m_uInstance);
            if (viewConstants != nullptr)
                m_pStream->SetResource(1, viewConstants[i]);
            if (copyResources != nullptr)
                m_pStream->SetResource(2, copyResources[i]);
            m_pStream->AddNodeDraws(m_pDrawList->GetSlot(), pass.kind, bit);
            m_pStream->EndCommandSet();
            m_pStream->Submit(set);
        }
    }
}

void TerrainRenderer::SetOverlaySource(uint16_t texture, const float rows[2][4])
{
    m_uOverlayTexture = texture;
    std::memcpy(m_fOverlayRows, rows, sizeof m_fOverlayRows);
}

void TerrainRenderer::WriteViewBlock(uint32_t which, const ZhqMatrixRow& viewProjection) const
{
    if (uint8_t* block = m_uPassViews[which] != 0 ? Graphics::Renderer::MapBuffer(m_uPassViews[which]) : nullptr)
    {
        std::memset(block, 0, kPassViewBytes);
        std::memcpy(block, &viewProjection, sizeof viewProjection);
        if (which == kOverlayView)
            std::memcpy(block + kOverlayRowsAt, m_fOverlayRows, sizeof m_fOverlayRows);
    }
}

void TerrainRenderer::RenderAODepth(const RenderView& view, const uint16_t* viewConstants,
                                    const ZhqMatrixRow& occluderView, uint16_t depth)
{
    static constexpr PassDesc kPass = {"Terrain AO Depth Pass", 67, kPassAODepth, 0, false};
    if (IsInitialised())
        WriteViewBlock(kOccluderView, occluderView);
    RecordPass(kPass, view, viewConstants, nullptr, 0, depth);
}

void TerrainRenderer::RenderShadows(const RenderView& view, const uint16_t* viewConstants, uint16_t depth)
{
    static constexpr PassDesc kPass = {"Terrain Shadow Pass", 66, kPassShadow, 2, false};
    if (IsInitialised())
        WriteViewBlock(kShadowView, view.lightMatrix);
    RecordPass(kPass, view, viewConstants, nullptr, 0, depth);
}

void TerrainRenderer::RenderOverlay(const RenderView& view, const uint16_t* viewConstants, uint16_t target)
{
    static constexpr PassDesc kPass = {"Terrain Overlay Render", 51, kPassOverlay, 0, true};
    if (IsInitialised())
        WriteViewBlock(kOverlayView, view.viewProjection);
    RecordPass(kPass, view, viewConstants, nullptr, target);
}

void TerrainRenderer::RenderCells(const RenderView& view, const uint16_t* viewConstants, const uint16_t* copyResources,
                                  uint16_t colour, uint16_t depth)
{
    static constexpr PassDesc kPass = {"Terrain Cell Render", 45, kPassColour, 0, true};
    RecordPass(kPass, view, viewConstants, copyResources, colour != 0 ? colour : m_Settings.mainColor, depth);
}
