// The water context's life cycle: create and release, the art change, the options and the
// visibility entries (the surface does the work).
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kWaterConstantBytes = 144;
constexpr uint32_t kSequentialIndexCount = 768;
constexpr uint8_t kConstantSetType = 2;

// Returns a set and its instance, or two zeros: a set whose instance was refused is released here,
// as nothing else would hold it.
WaterConstantBlock MakeConstantBlock(uint32_t bytes, uint32_t package)
{
    WaterConstantBlock block;
    block.set = Graphics::Renderer::CreateConstantSet(kConstantSetType, bytes);
    block.instance = block.set != 0 ? Graphics::Renderer::CreateShaderPackageInstance(&block.set, 1, package) : 0;
    if (block.instance == 0 && block.set != 0)
    {
        Graphics::Renderer::ReleaseConstantSet(block.set);
        block.set = 0;
    }
    return block;
}

void ReleaseConstantBlock(WaterConstantBlock& block)
{
    // The instance owns its constant set.
    if (block.instance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(block.instance);
    block = WaterConstantBlock{};
}

void CopyMatrix(float out[4][4], const ZhqMatrixRow& m)
{
    for (int r = 0; r < 4; ++r)
    {
        const ZhqVector4& row = m.Row(r);
        out[r][0] = row.x, out[r][1] = row.y, out[r][2] = row.z, out[r][3] = row.w;
    }
}

bool MapSideAccepted(int32_t side)
{
    return side > 0 && side <= WorldView::HexGridShape::kMaxMapSide;
}
} // namespace

WaterContext& WaterContext::Get()
{
    static WaterContext s_Context;
    return s_Context;
}

// Without wrapping the grid has kBorder extra columns on each side; with it the columns wrap round
// and need none. The rows are bordered in both cases.
void WaterContext::PrepareTypeGrid(int32_t mapWidth, int32_t mapHeight, bool wrapX)
{
    if (!m_TypeGrid.Resize(wrapX ? 0 : WorldView::WaterSurface::kBorder, WorldView::WaterSurface::kBorder, mapWidth,
                           mapHeight, wrapX, WaterTypeCell{}))
        m_TypeGrid.Release();
}

void WaterContext::SetPlotType(int64_t x, int64_t y, WaterTypeCell cell)
{
    if (WaterTypeCell* found = m_TypeGrid.Find(x, y))
        *found = cell;
}

WaterTypeCell WaterContext::GetPlotType(int64_t x, int64_t y) const
{
    const WaterTypeCell* found = m_TypeGrid.Find(x, y);
    return found != nullptr ? *found : WaterTypeCell{};
}

// An early return leaves m_bCreated false, so the visibility, fade and submit calls do nothing;
// what was already made is held until the next ReleaseBuilt.
bool WaterContext::Create(const WaterCreateInfo& info, uint32_t frame)
{
    (void)frame;
    // A second create starts from nothing (the type grid stays: the world view filled it).
    ReleaseBuilt();
    m_uFlags &= ~(kFlagRiverWireframe | kFlagFogMask | kFlagLowQuality | kFlagWrapX);
    m_uFlags |= kFlagRivers | kFlagOcean | kFlagReflection | kFlagOceanWaves;
    m_uFlags |= info.lowQuality ? kFlagLowQuality : 0u;
    m_uFlags |= info.wrapX ? kFlagWrapX : 0u;
    parallaxScale = 0.035f;
    parallaxOffset = 0.0f;
    m_fHexSpacing = info.hexSpacing;
    m_nWidth = info.mapWidth;
    m_nHeight = info.mapHeight;
    // Set after ReleaseBuilt, which clears the hash; the entry lookup below and later art changes
    // use it.
    m_uSettingsHash = info.settingsHash;
    m_HexToWorld = info.hexToWorld ? *info.hexToWorld : ZhqMatrixRow::Identity();
    m_WorldToHex = info.worldToHex ? *info.worldToHex : ZhqMatrixRow::Identity();

    // Hostile sizes and spacings refuse the water rather than reaching the grids.
    if (!MapSideAccepted(info.mapWidth) || !MapSideAccepted(info.mapHeight) || !std::isfinite(info.hexSpacing))
        return false;
    WorldView::WaterMapInfo map;
    map.width = info.mapWidth;
    map.height = info.mapHeight;
    map.wrapX = info.wrapX != 0;
    map.hexSpacing = info.hexSpacing;
    CopyMatrix(map.hexToWorld, m_HexToWorld);
    CopyMatrix(map.worldToHex, m_WorldToHex);
    if (!m_Surface.Create(map))
        return false;
    // A type grid of another shape (not prepared for this map) counts as no water.
    const int32_t originX = map.wrapX ? 0 : WorldView::WaterSurface::kBorder;
    // With wrapping an 80 column map needs a grid of 80 columns, without it 80 + 2 * kBorder. A
    // matching grid keeps the types filled in before.
    if (m_TypeGrid.GetWidth() != info.mapWidth + 2 * originX ||
        m_TypeGrid.GetHeight() != info.mapHeight + 2 * WorldView::WaterSurface::kBorder ||
        m_TypeGrid.WrapsX() != map.wrapX)
        PrepareTypeGrid(info.mapWidth, info.mapHeight, map.wrapX);

    m_WaterConstants = MakeConstantBlock(kWaterConstantBytes, kWaterTechniqueTags[kWaterTechniqueSurface]);
    m_uFlags |= kFlagRegenerate;
    if (!m_Masks.CreateNoise())
        return false;
    const WaterSettingsEntry* entry = m_pLibrary != nullptr ? m_pLibrary->FindEntry(m_uSettingsHash) : nullptr;
    if (entry == nullptr)
        return false;
    // Must come before BuildSurfaceDraws, which sizes the buckets from m_Materials.
    AssignMaterials(*entry);
    if (m_Masks.GetMask() == 0)
        return false;

    uint16_t indices[kSequentialIndexCount];
    for (uint32_t i = 0; i < kSequentialIndexCount; ++i)
        indices[i] = static_cast<uint16_t>(i);
    m_uSequentialIndices = Graphics::Renderer::CreateIndexBuffer(0, 0, kSequentialIndexCount, indices, 0, 0);
    if (!BuildSurfaceDraws())
        return false;
    // Rivers are optional. A riverValues[1] of 2 makes their texture repeat every 16 units. Build
    // reports no result, so rivers do not decide whether Create succeeds.
    if (info.splines != nullptr)
        m_Rivers.Build(*info.splines, 8.0f * info.riverValues[1]);
    // Set last, as the methods that test it use the surface and the streams built above.
    m_bCreated = true;
    return true;
}

// Used by Create and again after an art change, so it first drops the previous constants and
// streams. The surface must exist by then; false means that at least one of the two streams was
// refused.
bool WaterContext::BuildSurfaceDraws()
{
    ReleaseSurfaceDraws();
    const uint32_t materials = static_cast<uint32_t>(m_Materials.size());
    m_Surface.BuildBuckets(materials, 0);
    const uint32_t package = kWaterTechniqueTags[kWaterTechniqueSurface];
    m_BucketConstants.resize(m_Surface.GetBuckets().size());
    for (WaterConstantBlock& block : m_BucketConstants)
        block = MakeConstantBlock(WorldView::WaterSurface::kMaterialConstantBytes, package);
    m_AllWaterConstants = MakeConstantBlock(WorldView::WaterSurface::kMaterialConstantBytes, package);
    m_uLargestInstances = m_Surface.GetLargestInstanceCount();

    // Four units for each started group of 256 instances: 300 instances give 8, so the floors of
    // 1024 hold up to 65,536 instances.
    const uint32_t u = 4 * ((m_uLargestInstances + 255) / 256);
    Graphics::CommandStreamDesc desc = {};
    desc.extraRanges = 0;
    desc.nodeDraws = std::max(1024u, u);
    desc.nodeConstantBudget = std::max(256u, 4096u * u);
    desc.uploadSpace = 0;
    // Room for two sets per material or one per bucket, whichever is more, plus two: 3 materials
    // and 10 buckets give 12.
    desc.commandSets = std::max(2u * materials, static_cast<uint32_t>(m_Surface.GetBuckets().size())) + 2u;
    desc.dispatchRecords = 0;
    desc.stateRecords = std::max(1024u, u);
    m_pMainStream = Graphics::CommandStream::Create(desc, 0);
    // The overlay stream keeps the other sizes and differs only in its two command sets.
    desc.commandSets = 2;
    m_pOverlayStream = Graphics::CommandStream::Create(desc, 0);
    return m_pMainStream != nullptr && m_pOverlayStream != nullptr;
}

void WaterContext::ReleaseSurfaceDraws()
{
    for (WaterConstantBlock& block : m_BucketConstants)
        ReleaseConstantBlock(block);
    m_BucketConstants.clear();
    ReleaseConstantBlock(m_AllWaterConstants);
    Graphics::CommandStream::Destroy(m_pMainStream);
    Graphics::CommandStream::Destroy(m_pOverlayStream);
    // The submit methods test these pointers, so they must not outlive the streams.
    m_pMainStream = m_pOverlayStream = nullptr;
}

void WaterContext::Release()
{
    ReleaseBuilt();
    m_TypeGrid.Release();
}

// Keeps the type grid, the flags and the map size; Release drops the grid as well.
void WaterContext::ReleaseBuilt()
{
    m_bCreated = false;
    ReleaseSurfaceDraws();
    m_Surface.Release();
    m_Masks.Release();
    ReleaseTextures();
    m_uSettingsHash = 0;
    ReleaseConstantBlock(m_WaterConstants);
    if (m_uSequentialIndices != 0)
        Graphics::Renderer::ReleaseIndexBuffer(m_uSequentialIndices);
    m_uSequentialIndices = 0;
    m_Rivers.Release();
    m_Materials.clear();
    m_MaterialCounts.clear();
    m_Params.clear();
    m_uLargestInstances = 0;
}

void WaterContext::ReleaseTextures()
{
    for (uint16_t& array : m_TextureArrays)
    {
        if (array != 0)
            Graphics::Renderer::ReleaseTexture(array);
        array = 0;
    }
    for (WaterTextureList& list : m_Lists)
        list.Clear();
}

void WaterContext::OnArtDefsChanged(uint32_t)
{
    OnArtChanged();
}

void WaterContext::OnArtChanged()
{
    const WaterSettingsEntry* entry = m_pLibrary != nullptr ? m_pLibrary->FindEntry(m_uSettingsHash) : nullptr;
    // An unknown settings hash keeps the old materials and draws. Without a successful Create
    // there is nothing to rebuild.
    if (entry == nullptr || !m_bCreated)
        return;
    AssignMaterials(*entry);
    // The triangle keys follow the new material order: the buckets are built again.
    m_bCreated = m_Masks.GetMask() != 0 && BuildSurfaceDraws();
    // Set also when the rebuild failed. m_bCreated is then false, and later art changes return
    // early until the next successful Create.
    m_uFlags |= kFlagRegenerate;
}

void WaterContext::WorldToPlot(float x, float y, int64_t& column, int64_t& row) const
{
    const ZhqVector4 hex = ZhqMatrixRow::TransformVector4(ZhqVector3(x, y, 0.0f), m_WorldToHex);
    ZhqVector4 rounded;
    HexMath::RoundCubeCoords(&rounded, &hex, 1);
    // Far or non-finite positions name no plot.
    constexpr float kFar = 1.0e9f;
    // The negated tests also catch NaN, and casting a huge float to an integer would be undefined.
    // A quarter of INT64_MIN leaves room for adding offsets without overflow.
    if (!(std::fabs(rounded.x) < kFar) || !(std::fabs(rounded.y) < kFar))
    {
        column = row = INT64_MIN / 4;
        return;
    }
    const int64_t q = static_cast<int64_t>(rounded.x);
    row = static_cast<int64_t>(rounded.y);
    // From cube to offset coordinates: q 3 in row 5 is column 5. The shift rounds down, so q 3 in
    // row -3 is column 1, where a division by 2 would give 2.
    column = q + (row >> 1);
}

WaterBodyType WaterContext::GetWaterTypeAt(float x, float y) const
{
    int64_t column = 0, row = 0;
    WorldToPlot(x, y, column, row);
    const WaterTypeCell* cell = m_TypeGrid.Find(column, row);
    return cell != nullptr ? static_cast<WaterBodyType>(cell->type) : kWaterBodyNone;
}

// Gives -1 for a plot without a cell in the surface.
int32_t WaterContext::GetPlotMaterial(int64_t x, int64_t y) const
{
    const WorldView::WaterCell* cell = m_Surface.GetCells().Find(x, y);
    return cell != nullptr ? cell->GetMaterialIndex() : -1;
}

void WaterContext::SetPlotVisible(int64_t x, int64_t y, bool visible, float duration, float delay)
{
    if (m_bCreated)
        m_Surface.SetPlotVisible(x, y, visible, duration, delay);
}

void WaterContext::UpdateFades(float elapsed)
{
    if (m_bCreated)
        m_Surface.UpdateFades(elapsed);
}

void WaterContext::SetLowQuality(bool on)
{
    m_uFlags = on ? (m_uFlags | kFlagLowQuality) : (m_uFlags & ~kFlagLowQuality);
}

void WaterContext::SetReflectionPasses(int32_t passes)
{
    // Zero only clears the flag: after 4 and then 0, m_nReflectionPasses still holds 4 and the
    // library is not told.
    if (passes == 0)
    {
        m_uFlags &= ~kFlagReflection;
        return;
    }
    m_uFlags |= kFlagReflection;
    m_nReflectionPasses = passes;
    if (m_pLibrary != nullptr)
        m_pLibrary->SetReflectionPasses(passes);
}

void WaterContext::SubmitMain()
{
    // After an art change without a mask the old stream still exists, so m_bCreated is tested as
    // well as the pointer.
    if (m_bCreated && m_pMainStream != nullptr)
        m_pMainStream->SubmitAll();
}

void WaterContext::SubmitOverlay()
{
    if (m_bCreated && m_pOverlayStream != nullptr)
        m_pOverlayStream->SubmitAll();
}
