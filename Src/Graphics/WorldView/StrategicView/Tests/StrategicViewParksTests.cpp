// National parks at load: area layers and one forest sprite per park plot, the 32-plot cut and
// hostile plot lists.
#include "Graphics/WorldView/StrategicView/StrategicViewParks.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using namespace StrategicView;

constexpr int32_t kWidth = 10;
constexpr int32_t kHeight = 8;

class TestParks final : public IStrategicViewParkSource
{
public:
    // Every plot of the list reports the whole list, as the game does.
    void AddPark(const std::vector<int32_t>& plots)
    {
        for (const int32_t index : plots)
            if (index >= 0 && index < kWidth * kHeight)
                m_Parks[{index % kWidth, index / kWidth}] = plots;
    }
    // A plot that reports a list it is not part of.
    void Report(int32_t x, int32_t y, const std::vector<int32_t>& plots) { m_Parks[{x, y}] = plots; }

    bool GetParkPlots(int32_t x, int32_t y, std::vector<int32_t>& plots) override
    {
        visited.emplace_back(x, y);
        auto found = m_Parks.find({x, y});
        if (found == m_Parks.end())
            return false;
        plots = found->second;
        return true;
    }

    std::vector<std::pair<int32_t, int32_t>> visited;

private:
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> m_Parks;
};

int32_t ParkArea(const StrategicViewState& state, int32_t x, int32_t y)
{
    return state.GetGrid().GetCell(x + OddRow(y), y)->m_nArea[2][2];
}

class StrategicViewParksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Forest.nameHash = 0x1234u;
        m_Forest.render = true;
        m_pState = std::make_unique<StrategicViewState>();
        m_pState->Init(0);
        StrategicViewLoadRecord record;
        record.mapWidth = kWidth;
        record.mapHeight = kHeight;
        ASSERT_TRUE(m_pState->Load(record));
    }
    const SpriteList& Sprites() const { return m_pState->GetSprites().List(kListPark); }

    StrategicViewSpriteDef m_Forest;
    std::unique_ptr<StrategicViewState> m_pState;
    TestParks m_Parks;
};

TEST_F(StrategicViewParksTest, EveryParkPlotGetsItsAreaAndOneSeenForest)
{
    m_Parks.AddPark({12, 13, 22});
    m_Parks.AddPark({40});
    StrategicView_PlaceNationalParks(*m_pState, &m_Parks, &m_Forest);
    // Columns first, each from the bottom row.
    ASSERT_EQ(m_Parks.visited.size(), size_t(kWidth * kHeight));
    EXPECT_EQ(m_Parks.visited[1], std::make_pair(0, 1));
    EXPECT_EQ(m_Parks.visited[kHeight], std::make_pair(1, 0));

    ASSERT_EQ(Sprites().Size(), 4u);
    for (const SpriteRecord& record : Sprites().Records())
    {
        EXPECT_EQ(record.state, 2);
        EXPECT_EQ(record.art, &m_Forest);
        EXPECT_EQ(record.artName, 0x1234u);
        EXPECT_EQ(record.flags, kSpriteDirty);
    }
    // Column order: (0, 4) first, then (2, 1), (3, 1), (2, 2).
    EXPECT_EQ(Sprites()[0].key, StrategicView_SpritePlotCode(0, 4));
    EXPECT_EQ(Sprites()[1].key, StrategicView_SpritePlotCode(2, 1));
    EXPECT_EQ(Sprites()[1].sortKey, StrategicView_SpriteSortKey(2, 1, kHeight, kLayerPark, 0));
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {3, 1}, {2, 2}, {0, 4}})
        EXPECT_EQ(ParkArea(*m_pState, x, y), 0) << x << ", " << y;
    EXPECT_EQ(ParkArea(*m_pState, 4, 1), -1);

    // Placed again (a second pass over the same game): no second sprite.
    StrategicView_PlaceNationalParks(*m_pState, &m_Parks, &m_Forest);
    EXPECT_EQ(Sprites().Size(), 4u);

    // The game's end empties the list.
    m_pState->ReleaseGame();
    EXPECT_EQ(Sprites().Size(), 0u);
}

TEST_F(StrategicViewParksTest, LongAndHostileListsAreCut)
{
    // 40 plots along rows 0 to 3: only the first 32 are marked from any one plot; the plots
    // past them get their areas only through their own (identical) report, which is also cut.
    std::vector<int32_t> big;
    for (int32_t index = 0; index < 40; ++index)
        big.push_back(index);
    m_Parks.AddPark(big);
    // A plot reporting indices outside the map: skipped, the good one kept.
    m_Parks.Report(5, 7, {-1, kWidth * kHeight, 77, 0x7FFFFFFF});
    StrategicView_PlaceNationalParks(*m_pState, &m_Parks, &m_Forest);
    for (int32_t index = 0; index < 40; ++index)
        EXPECT_EQ(ParkArea(*m_pState, index % kWidth, index / kWidth), index < 32 ? 0 : -1) << index;
    EXPECT_EQ(ParkArea(*m_pState, 7, 7), 0);
    EXPECT_EQ(Sprites().Size(), 41u);
}

TEST_F(StrategicViewParksTest, WithoutArtOrSourceOnlyWhatCanBeDone)
{
    m_Parks.AddPark({5});
    StrategicView_PlaceNationalParks(*m_pState, &m_Parks, nullptr);
    EXPECT_EQ(ParkArea(*m_pState, 5, 0), 0);
    EXPECT_EQ(Sprites().Size(), 0u);
    StrategicView_PlaceNationalParks(*m_pState, nullptr, &m_Forest);
    EXPECT_EQ(Sprites().Size(), 0u);

    // Switched off: nothing asked, nothing placed.
    auto off = std::make_unique<StrategicViewState>();
    off->Init(StrategicViewState::kWorldViewOnly);
    TestParks parks;
    StrategicView_PlaceNationalParks(*off, &parks, &m_Forest);
    EXPECT_TRUE(parks.visited.empty());
}
} // namespace
