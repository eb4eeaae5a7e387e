/*
 * Reads the game's map for the strategic view by joining the gameplay library's plot data with the
 * water and visibility bits of PlotVisibilityMap. BeginMap sets the size and wrap flag that the
 * index arithmetic, the neighbour steps and the park table depend on, so it must run before the
 * queries. Plots are read afresh at each GetPlot call, while parks are read at the first request
 * and kept. Plot indices run row by row: index = x + y * width.
 */
#include "App/GameViewState/StrategicViewMapOfGame.h"

#include "App/GameCoreSupport/Host/MessageBridge/GameQueries.h"
#include "GameCore/GameContext.h"
#include "GameCore/Records.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Platform/Log.h"

#include <algorithm>

namespace App
{
namespace
{
// The three edges a plot owns (the library's edges A, B and C, as the 3D view reads them) lie
// toward these gameplay directions: east, south-east and south-west.
constexpr int32_t kOwnEdgeDirection[3] = {1, 2, 3};

// Gives a plot's raw state byte, with visibility under kStateMask and water under kWaterMask. The
// result is also 0, neither seen nor water, when the map has no states or the plot lies outside
// it.
uint8_t VisibilityBits(int32_t x, int32_t y)
{
    const PlotVisibilityMap& map = PlotVisibilityMap::Get();
    const uint8_t* states = map.GetStates();
    if (!states || !map.Contains(x, y))
        return 0;
    return states[size_t(x) + size_t(map.GetWidth()) * size_t(y)];
}
} // namespace

StrategicViewMapOfGame& StrategicViewMapOfGame::Get()
{
    static StrategicViewMapOfGame s_Map;
    return s_Map;
}

void StrategicViewMapOfGame::BeginMap(int32_t width, int32_t height, bool wraps)
{
    // Goes first because it zeroes the size set below; it also drops the parks and reported
    // features of the map before.
    EndMap();
    // A negative size becomes 0, which the range checks of the index queries treat as no map.
    m_nWidth = width > 0 ? width : 0;
    m_nHeight = height > 0 ? height : 0;
    m_bWraps = wraps;
}

void StrategicViewMapOfGame::EndMap()
{
    m_nWidth = m_nHeight = 0;
    m_bParksRead = false;
    m_ParkOfPlot = {};
    m_Parks = {};
    m_ReportedFeatures = {};
}

// A diagonal step changes x on one kind of row only: direction 0 leads from (4, 3) to (5, 4), but
// from (4, 2) to (4, 3). outX and outY are written only on success.
bool StrategicViewMapOfGame::Neighbour(int32_t width, int32_t height, bool wraps, int32_t x, int32_t y,
                                       int32_t direction, int32_t& outX, int32_t& outY)
{
    const bool odd = (y & 1) != 0;
    int32_t nx = x, ny = y;
    switch (direction)
    {
    case 0:
        ny = y + 1;
        nx = odd ? x + 1 : x;
        break;
    case 1:
        nx = x + 1;
        break;
    case 2:
        ny = y - 1;
        nx = odd ? x + 1 : x;
        break;
    case 3:
        ny = y - 1;
        nx = odd ? x : x - 1;
        break;
    case 4:
        nx = x - 1;
        break;
    case 5:
        ny = y + 1;
        nx = odd ? x : x - 1;
        break;
    default:
        return false;
    }
    // Rows never wrap, so a step over the top or bottom edge fails even on a wrapping map.
    if (ny < 0 || ny >= height || width <= 0)
        return false;
    if (nx < 0 || nx >= width)
    {
        if (!wraps)
            return false;
        // The % operator keeps the sign, hence the added width: on a map 10 wide, -1 becomes 9 and
        // 10 becomes 0.
        nx = (nx % width + width) % width;
    }
    outX = nx;
    outY = ny;
    return true;
}

int32_t StrategicViewMapOfGame::AdjacentPlotIndex(int32_t index, int32_t direction) const
{
    // Must precede the divisions below: a width of 0 would divide by zero, and a negative index
    // would give a negative column.
    if (m_nWidth <= 0 || index < 0 || index >= m_nWidth * m_nHeight)
        return -1;
    int32_t x = 0, y = 0;
    if (!Neighbour(m_nWidth, m_nHeight, m_bWraps, index % m_nWidth, index / m_nWidth, direction, x, y))
        return -1;
    return x + y * m_nWidth;
}

bool StrategicViewMapOfGame::IsWater(int32_t index) const
{
    if (m_nWidth <= 0 || index < 0 || index >= m_nWidth * m_nHeight)
        return false;
    return (VisibilityBits(index % m_nWidth, index / m_nWidth) & PlotVisibilityMap::kWaterMask) != 0;
}

// When no plot is found, out stays as it was. Otherwise it is reset first, so nothing survives
// from a record the caller reuses.
bool StrategicViewMapOfGame::GetPlot(int32_t x, int32_t y, StrategicView::StrategicViewMapPlot& out)
{
    GameCore::GameRef plot = GameCore::FindPlotAt(x, y);
    if (!plot)
        return false;
    GameCore::IPlot& p = *plot.As<GameCore::IPlot>();
    out = {};
    GameCore::PlotTerrainRecord record{};
    if (GameCore::ReadPlotTerrain(p, record))
    {
        out.terrainType = record.typeIndex;
        // Any negative value becomes -1, the single mark for no feature.
        out.featureType = record.featureType >= 0 ? record.featureType : -1;
    }
    if (out.featureType >= 0)
        ReadFeaturePlots(p, m_nWidth, m_nHeight, out.featurePlots);

    const uint8_t bits = VisibilityBits(x, y);
    const uint8_t seen = bits & PlotVisibilityMap::kStateMask;
    out.visibility = seen >= 2 ? 2 : seen;
    // A lake counts as water even where the visibility map's water bit is clear.
    out.water = (bits & PlotVisibilityMap::kWaterMask) != 0 || p.IsLake();
    out.owner = p.GetOwner();
    // Edge 0 faces direction 1, so a river on it sets bit 1. The opposite side is (1 + 3) % 6 = 4:
    // if the western neighbour has a river on its own edge 0, that is this plot's west side, and
    // bit 4 is set.
    for (int32_t edge = 0; edge < 3; ++edge)
    {
        const int32_t direction = kOwnEdgeDirection[edge];
        if (p.IsRiver(edge))
            out.riverDirections |= 1u << direction;
        if (p.IsCliff(edge))
            out.cliffDirections |= 1u << direction;
        // The neighbour across the opposite side owns the edge toward this plot.
        int32_t nx = 0, ny = 0;
        const int32_t opposite = (direction + 3) % 6;
        if (Neighbour(m_nWidth, m_nHeight, m_bWraps, x, y, opposite, nx, ny))
            if (GameCore::GameRef neighbour = GameCore::FindPlotAt(nx, ny))
                if (neighbour.As<GameCore::IPlot>()->IsRiver(edge))
                    out.riverDirections |= 1u << opposite;
    }
    return true;
}

void StrategicViewMapOfGame::ReadFeaturePlots(GameCore::IPlot& plot, int32_t width, int32_t height,
                                              std::vector<uint16_t>& out)
{
    out.clear();
    uint16_t plots[kMaxFeaturePlots];
    // The clamp keeps the loop below inside the array, whatever count comes back.
    const int32_t count = std::clamp(plot.GetFeaturePlots(plots, kMaxFeaturePlots), 0, kMaxFeaturePlots);
    // An index past the map would name no plot of it: the feature's shape reads only real ones.
    const int64_t plotCount = int64_t(width) * int64_t(height);
    // A map size of 0 makes plotCount 0, so every index is dropped.
    for (int32_t i = 0; i < count; ++i)
        if (plots[i] < plotCount)
            out.push_back(plots[i]);
}

void StrategicViewMapOfGame::ReportMissingTerrain(uint32_t terrainType)
{
    Platform::LogPrintf(u"ArtDef.log", " Strategic view: terrain type %u has no strategic art.\r\n", terrainType);
}

void StrategicViewMapOfGame::ReportMissingFeature(int32_t featureType)
{
    // Every plot of the feature asks: one line per type and map.
    if (std::find(m_ReportedFeatures.begin(), m_ReportedFeatures.end(), featureType) != m_ReportedFeatures.end())
        return;
    m_ReportedFeatures.push_back(featureType);
    Platform::LogPrintf(u"ArtDef.log", " Strategic view: feature type %d has no strategic art.\r\n", featureType);
}

bool StrategicViewMapOfGame::GetParkPlots(int32_t x, int32_t y, std::vector<int32_t>& plots)
{
    plots.clear();
    if (m_nWidth <= 0 || x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight)
        return false;
    // EndMap clears the flag, so the next map reads its own parks. A map without parks is
    // remembered too: the table stays at -1 and the host is not asked again.
    if (!m_bParksRead)
    {
        // One read of the library's park lists per map.
        m_bParksRead = true;
        m_ParkOfPlot.assign(size_t(m_nWidth) * size_t(m_nHeight), -1);
        std::vector<WorldViewNationalPark> parks;
        WorldView_GetHost().GetNationalParks(parks);
        for (WorldViewNationalPark& park : parks)
        {
            // The id is the slot this park's list is about to take in m_Parks, so it is read
            // before the push_back. A plot listed by two parks keeps the later id.
            const int32_t id = int32_t(m_Parks.size());
            for (int32_t index : park.plotIndices)
                if (index >= 0 && size_t(index) < m_ParkOfPlot.size())
                    m_ParkOfPlot[size_t(index)] = id;
            // Moved only now, since the loop above still reads the indices.
            m_Parks.push_back(std::move(park.plotIndices));
        }
    }
    const int32_t park = m_ParkOfPlot[size_t(x) + size_t(y) * size_t(m_nWidth)];
    if (park < 0)
        return false;
    plots = m_Parks[size_t(park)];
    return true;
}
} // namespace App
