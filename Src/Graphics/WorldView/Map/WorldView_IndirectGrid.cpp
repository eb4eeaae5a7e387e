/*
 * Keeps one bounce colour for each map plot and samples them as smooth indirect light.
 * IndirectGridSystem reads colour tables and an intensity from the art definitions; each
 * IndirectGrid looks its plots up in them when it is built and on Refresh. Sample then blends the
 * four nearest entries and scales them by the intensity and by the light colour from Update.
 * Configure does not touch existing grids, so new tables reach them only through NotifyGrids.
 */
#include "Graphics/WorldView/Map/WorldView_IndirectGrid.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/Memory.h"
#include "Platform/NumberConversion.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>

namespace
{
// A 0-255 channel to linear light.
float Linearise(float channel)
{
    // The factor is 1/255: channel 255 gives about 1 and channel 128 about 0.22.
    return std::pow(channel * 0.003921569f, 2.2f);
}

// Alpha is the weight of the new colour: 0.8 blended toward 0.2 with alpha 0.25 gives 0.65, and
// alpha 1 replaces the old colour.
IndirectColor Blend(const IndirectColor& from, const BounceColor& toward)
{
    const float keep = 1.0f - toward.a;
    return {from.r * keep + toward.r * toward.a, from.g * keep + toward.g * toward.a,
            from.b * keep + toward.b * toward.a};
}

// The % operator keeps the sign of the dividend, so -1 % 10 is -1 and becomes 9 here. The divisor
// must be positive.
int64_t Modulo(int64_t value, int64_t divisor)
{
    const int64_t r = value % divisor;
    return r < 0 ? r + divisor : r;
}
} // namespace

IndirectGrid::~IndirectGrid()
{
    ReleaseColors();
}

void IndirectGrid::Init(IndirectGridSystem& system, const IndirectGridDesc& desc)
{
    // Drops the earlier colours first, so a grid can be initialised again. With an empty size or a
    // failed allocation the grid stays at 0 x 0, and Sample returns black.
    ReleaseColors();
    m_pSystem = &system;
    m_ToGrid = desc.toGrid;
    m_pPlotTypes = desc.plotTypes;
    const IndirectGridSize size = desc.mapSize ? *desc.mapSize : IndirectGridSize{0, 0};
    m_fIntensity = system.GetIntensity();
    if (size.width <= 0 || size.height <= 0)
        return;
    const size_t count = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    m_pColors = static_cast<IndirectColor*>(Platform::AllocateAligned(count * sizeof(IndirectColor), 16));
    if (!m_pColors)
        return;
    std::fill(m_pColors, m_pColors + count, IndirectColor{0.0f, 0.0f, 0.0f});
    // Set only once the array exists, since RebuildColors trusts the size and does not check the
    // pointer.
    m_Size = size;
    RebuildColors();
}

// Copies the intensity again, because the grid holds its own value and not a reference to the
// system's.
void IndirectGrid::Refresh()
{
    if (m_pSystem)
        m_fIntensity = m_pSystem->GetIntensity();
    RebuildColors();
}

void IndirectGrid::RebuildColors()
{
    for (int32_t x = 0; x < m_Size.width; ++x)
        for (int32_t y = 0; y < m_Size.height; ++y)
        {
            // Used for the whole grid when there is no plot callback.
            IndirectColor colour = defaultColor;
            if (m_pPlotTypes && m_pSystem)
            {
                const IndirectPlotTypes types = m_pPlotTypes(x, y);
                colour = m_pSystem->LookupBounce(types.terrain, types.feature, types.improvement);
            }
            m_pColors[x + static_cast<size_t>(m_Size.width) * static_cast<size_t>(y)] = colour;
        }
}

void IndirectGrid::Update(const IndirectSceneLight& light)
{
    // The intensity is left out and multiplied in by Sample, so a Refresh takes effect without
    // another Update.
    m_LightMultiplier = {light.color[0] * light.scale, light.color[1] * light.scale, light.color[2] * light.scale};
    // The sky's light from straight above, taken out of the set again.
    Types::SHQuadratic_Mono down;
    Types::SHQuadratic_Mono::SetEffectPreset(down);
    const ZhqVector3 irradiance = Types::SHQuadratic_RGB::Evaluate(light.sky, down);
    Types::SHQuadratic_RGB projected;
    Types::SHQuadratic_RGB::FromColor(projected, down, irradiance);
    Types::SHQuadratic_RGB::AddScaled(m_Harmonics, projected, -1.0f);
}

// Needs a grid with colours, which Sample checks. In a grid ten rows high, row -1 reads row 1, row
// 10 reads row 9 and row 11 reads row 8.
const IndirectColor& IndirectGrid::At(int64_t column, int64_t row) const
{
    // Columns wrap; rows reflect at both ends.
    const int64_t height = m_Size.height;
    const int64_t x = Modulo(column, m_Size.width);
    int64_t y = row;
    if (y < 0)
        y = Modulo(-y, height);
    else if (y >= height)
        y = height - Modulo(y, height) - 1;
    return m_pColors[x + m_Size.width * y];
}

IndirectColor IndirectGrid::Sample(float x, float y) const
{
    if (!m_pColors || m_Size.width <= 0 || m_Size.height <= 0)
        return {0.0f, 0.0f, 0.0f};
    const ZhqVector2 uv = ZhqMatrixRow::TransformCoord2(ZhqVector2{x, y}, m_ToGrid);
    // Each row shifts the column position by half a plot. Grid position (1.5, 1.5) gives s = 2.25,
    // so columns 2 and 3 of rows 1 and 2 are blended, with column weights 0.75 and 0.25 and row
    // weights of one half.
    const double s = static_cast<double>(uv.x) + 0.5 * static_cast<double>(uv.y);
    const double v = uv.y;
    // An infinite position would turn the fractions below into NaN, so it returns black instead.
    if (!std::isfinite(s) || !std::isfinite(v))
        return {0.0f, 0.0f, 0.0f};
    // Far outside the map only the position modulo the size matters; keep c + 1 in range.
    constexpr int64_t kLimit = int64_t{1} << 62;
    const int64_t c = std::clamp(Platform::ClampToInt64(std::trunc(s)), -kLimit, kLimit);
    const int64_t r = std::clamp(Platform::ClampToInt64(std::trunc(v)), -kLimit, kLimit);
    const float fx = static_cast<float>(s - std::floor(s));
    const float fy = static_cast<float>(v - std::floor(v));
    const IndirectColor& c00 = At(c, r);
    const IndirectColor& c10 = At(c + 1, r);
    const IndirectColor& c01 = At(c, r + 1);
    const IndirectColor& c11 = At(c + 1, r + 1);
    // The member pointer selects the channel, so all three share one formula: blend along columns,
    // then along rows, then scale.
    auto channel = [&](float IndirectColor::*k, float multiplier) {
        const float low = c00.*k * (1.0f - fx) + c10.*k * fx;
        const float high = c01.*k * (1.0f - fx) + c11.*k * fx;
        return multiplier * m_fIntensity * ((1.0f - fy) * low + fy * high);
    };
    return {channel(&IndirectColor::r, m_LightMultiplier.r), channel(&IndirectColor::g, m_LightMultiplier.g),
            channel(&IndirectColor::b, m_LightMultiplier.b)};
}

// Pointer and size are cleared together so that Sample and RebuildColors see an empty grid.
void IndirectGrid::ReleaseColors()
{
    Platform::Free(m_pColors);
    m_pColors = nullptr;
    m_Size = {0, 0};
}

void IndirectGridSystem::Configure(const AssetObjects::ArtDefSet& art)
{
    // Template first, then the root collection, as the art files declare them.
    ReadBounceColors(art.FindCollection("Terrains", "Terrain"), m_TerrainColors);
    ReadBounceColors(art.FindCollection("Features", "Feature"), m_FeatureColors);
    ReadBounceColors(art.FindCollection("Improvements", "Improvement"), m_ImprovementColors);
    // Elements are read in turn and each overwrites the intensity, so the last one decides.
    // Without the collection the current value stays.
    if (const AssetObjects::ArtDefCollection* tweaks = art.FindCollection("GraphicsTweaks", "Bounce Lighting Tweaks"))
        tweaks->ForEachElement([this](const AssetObjects::ArtDefElement& element) {
            m_fIntensity = element.m_Fields.GetFloat("Intensity", 0.0f);
        });
}

void IndirectGridSystem::ReadBounceColors(const AssetObjects::ArtDefCollection* collection, ColorMap& map)
{
    if (!collection)
        return;
    collection->ForEachElement([&map](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ArtDefCollection* lighting = element.FindChildCollection("Lighting");
        if (!lighting)
            return;
        // The table key is the hash of the element's name, so the plot types given to LookupBounce
        // must be hashes made the same way. Elements without a Lighting child get no entry.
        const uint32_t key = Platform::HashString(element.m_Name.c_str());
        lighting->ForEachElement([&map, key](const AssetObjects::ArtDefElement& entry) {
            ZhqVector3 rgb;
            entry.m_Fields.GetRGB(rgb, "BounceColor", ZhqVector3{0.0f, 0.0f, 0.0f});
            const float alpha = entry.m_Fields.GetFloat("BounceAlpha", 0.0f);
            // An alpha of 0, the fallback for the field, is stored as 1, so a colour without a
            // given alpha covers what lies beneath it completely.
            map.Set(key, {Linearise(rgb.x), Linearise(rgb.y), Linearise(rgb.z), alpha != 0.0f ? alpha : 1.0f});
        });
    });
}

// The order matters: terrain is the base, the feature is blended over it and the improvement over
// both. Terrain 0.4 with a feature of 0.2 at alpha 0.5 gives 0.3. Terrain alpha is not used, and
// an unknown terrain starts from black.
IndirectColor IndirectGridSystem::LookupBounce(uint32_t terrain, uint32_t feature, uint32_t improvement) const
{
    IndirectColor result = {0.0f, 0.0f, 0.0f};
    if (const BounceColor* colour = m_TerrainColors.Find(terrain))
        result = {colour->r, colour->g, colour->b};
    if (const BounceColor* colour = m_FeatureColors.Find(feature))
        result = Blend(result, *colour);
    if (const BounceColor* colour = m_ImprovementColors.Find(improvement))
        result = Blend(result, *colour);
    return result;
}

// Stores the grid's address without owning it. The grid's destructor does not unregister it, so
// RemoveGrid or ReleaseGrid must be called before the grid goes away.
bool IndirectGridSystem::AddGrid(IndirectGrid& grid, const IndirectGridDesc& desc)
{
    grid.Init(*this, desc);
    m_Grids.push_back(&grid);
    return true;
}

void IndirectGridSystem::RemoveGrid(IndirectGrid& grid)
{
    const auto found = std::find(m_Grids.begin(), m_Grids.end(), &grid);
    if (found != m_Grids.end())
        m_Grids.erase(found);
}

void IndirectGridSystem::ReleaseGrid(IndirectGrid& grid)
{
    RemoveGrid(grid);
    grid.ReleaseColors();
}

// Forgets the grids without freeing their colours; each keeps its colours and its copied intensity
// until it is refreshed or released.
void IndirectGridSystem::Release()
{
    m_Grids.clear();
    m_TerrainColors.Clear();
    m_FeatureColors.Clear();
    m_ImprovementColors.Clear();
    m_fIntensity = 1.0f;
}

// Looks up every plot of each registered grid again, so call it after the tables or plot types
// change, not for each sample.
void IndirectGridSystem::NotifyGrids()
{
    for (IndirectGrid* grid : m_Grids)
        grid->Refresh();
}
