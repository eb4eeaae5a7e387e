// The sample gameplay library plays the map size the set-up names: the map configuration's
// "MAPSIZE_*" gives the map's width and height, which its map, plots, owners, sea and turn
// loop follow, for a new game (the map hand-over) and for a loaded one (the configuration).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Map.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "GameCoreTestSupport.h"

namespace
{
constexpr uint32_t kEndTurnOfLibrary = 0x2CC9A6B5u;

struct MapSizeCase
{
    const char* what;
    const char* sizeName; // null: no size in the configuration
    int32_t width;
    int32_t height;
};

// The plot table's answers about the map the library plays.
struct PlayedMap
{
    int32_t width = 0, height = 0, plotCount = 0, mapPlots = 0;
    bool lastPlotThere = false, rowPastTheEndThere = true;
    int32_t lastPlotKey = -1;
};

class SampleMapSizeTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
    }

    PlayedMap Played() const
    {
        PlayedMap played;
        GameCore::IMap* map = m_pContext->GetMap();
        if (!map)
            return played;
        GameCore::MapRecord record{};
        map->GetMapRecord(&record);
        played.width = record.width;
        played.height = record.height;
        played.plotCount = record.plotCount;
        if (GameCore::IObject* last = map->GetPlot(record.width - 1, record.height - 1))
        {
            played.lastPlotThere = true;
            last->Release();
        }
        GameCore::IObject* past = map->GetPlot(0, record.height);
        played.rowPastTheEndThere = past != nullptr;
        if (past)
            past->Release();
        played.lastPlotKey = map->GetPlotKey(record.width - 1, record.height - 1);
        map->Release();
        if (GameCore::IGameObject* game = m_pContext->GetGameObject())
        {
            if (GameCore::IMapPlots* plots = game->GetMapPlots())
            {
                played.mapPlots = plots->GetPlotCount();
                plots->Release();
            }
            game->Release();
        }
        return played;
    }

    // The terrain catalogue index of plot (x, y): grass 0, coast 15, ocean 16.
    int32_t TerrainAt(int32_t x, int32_t y) const
    {
        GameCore::IPlots* plots = m_pContext->GetPlots();
        GameCore::IPlot* plot = plots ? plots->GetPlot(x, y) : nullptr;
        GameCore::PlotTerrainRecord record{};
        if (plot)
        {
            plot->GetTerrainRecord(&record, 0);
            plot->Release();
        }
        if (plots)
            plots->Release();
        return plot ? record.typeIndex : -1;
    }

    GameCore::GameContext* m_pContext = nullptr;
};

// A configuration root whose map names the size, as the set-up's map configuration stores it.
Data::TypedVariantMap ConfigurationNaming(const char* sizeName)
{
    Data::TypedVariantMap root;
    if (sizeName)
    {
        MapConfiguration map;
        map.Bind(&root);
        map.SetMapSize(GameCore::MakeHash(sizeName));
    }
    return root;
}

TEST_F(SampleMapSizeTest, TheMapHandedOverForANewGameGivesTheMapItsSize)
{
    const MapSizeCase cases[] = {
        {"no size", nullptr, 80, 50},
        {"small", "MAPSIZE_SMALL", 80, 50},
        {"standard", "MAPSIZE_STANDARD", 112, 70},
        {"large", "MAPSIZE_LARGE", 160, 100},
        {"a size the library does not know", "MAPSIZE_ENORMOUS", 80, 50},
        {"small again after a large one", "MAPSIZE_SMALL", 80, 50},
    };
    for (const MapSizeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Data::TypedVariantMap root = ConfigurationNaming(c.sizeName);
        m_pContext->ConfigureMap(&root);
        const PlayedMap played = Played();
        EXPECT_EQ(played.width, c.width);
        EXPECT_EQ(played.height, c.height);
        EXPECT_EQ(played.plotCount, c.width * c.height);
        EXPECT_EQ(played.mapPlots, c.width * c.height);
        EXPECT_TRUE(played.lastPlotThere);
        EXPECT_FALSE(played.rowPastTheEndThere);
        EXPECT_EQ(played.lastPlotKey, c.width * c.height - 1);
    }
}

TEST_F(SampleMapSizeTest, AStoredSizeOfAnotherKindLeavesTheDefaultMap)
{
    // The defaults store the hash unsigned; a text in its place names no size.
    Data::TypedVariantMap unsignedRoot;
    MapConfiguration map;
    map.Bind(&unsignedRoot);
    map.GetMap()->SetUInt(ConfigKey::MAP_SIZE, GameCore::MakeHash("MAPSIZE_LARGE"));
    m_pContext->ConfigureMap(&unsignedRoot);
    EXPECT_EQ(Played().width, 160);

    Data::TypedVariantMap textRoot;
    MapConfiguration textMap;
    textMap.Bind(&textRoot);
    textMap.GetMap()->SetString(ConfigKey::MAP_SIZE, "MAPSIZE_LARGE");
    m_pContext->ConfigureMap(&textRoot);
    EXPECT_EQ(Played().width, 80);
    EXPECT_EQ(Played().height, 50);
}

// The default map keeps its sea where it always was; a larger map has it scaled with the map.
TEST_F(SampleMapSizeTest, TheSeaScalesWithTheMapAndStaysPutOnTheDefaultMap)
{
    Data::TypedVariantMap small = ConfigurationNaming("MAPSIZE_SMALL");
    m_pContext->ConfigureMap(&small);
    EXPECT_EQ(TerrainAt(21, 20), 0);
    EXPECT_EQ(TerrainAt(22, 20), 15);
    EXPECT_EQ(TerrainAt(27, 25), 16);
    EXPECT_EQ(TerrainAt(34, 25), 0);

    Data::TypedVariantMap large = ConfigurationNaming("MAPSIZE_LARGE");
    m_pContext->ConfigureMap(&large);
    EXPECT_EQ(TerrainAt(43, 40), 0);
    EXPECT_EQ(TerrainAt(44, 40), 15);
    EXPECT_EQ(TerrainAt(55, 50), 16);
    EXPECT_EQ(TerrainAt(66, 50), 15);
    EXPECT_EQ(TerrainAt(67, 50), 0);
}

struct UnitLines
{
    void OnMoved(const void* payload)
    {
        const auto* bytes = static_cast<const uint8_t*>(payload);
        int32_t id = 0, x = 0, y = 0;
        std::memcpy(&id, bytes + 12, sizeof id);
        std::memcpy(&x, bytes + 16, sizeof x);
        std::memcpy(&y, bytes + 20, sizeof y);
        lines.push_back(std::to_string(id) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    std::vector<std::string> lines;
};

// A loaded game's configuration sets the size too; its units walk and wrap on that map.
TEST_F(SampleMapSizeTest, ALoadedConfigurationSetsTheSizeTheUnitsWalkOn)
{
    const std::string fixture = ::testing::TempDir() + "sample_map_size_units.txt";
    std::ofstream(fixture) << "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:0,1,0 0x8C468E3C=pair:159,3\n"
                              "msg UNIT_ADDED_TO_MAP 0xF0548BB7=ref:0,1,1 0x8C468E3C=pair:100,90\n"
                              "frame\n";
    UnitLines moves;
    Events::Subscribe<GameCoreEvent::UnitMoved, &UnitLines::OnMoved>(&moves);
    for (const char* size : {"MAPSIZE_LARGE", "MAPSIZE_SMALL"})
    {
        SCOPED_TRACE(size);
        setenv("AUREVANT_SAMPLE_MESSAGES", fixture.c_str(), 1);
        m_pContext = LoadSample();
        unsetenv("AUREVANT_SAMPLE_MESSAGES");
        ASSERT_NE(m_pContext, nullptr);
        Data::TypedVariantMap root = ConfigurationNaming(size);
        m_pContext->SetConfiguration(&root);
        m_pContext->OnGameStarted(false);
        m_pContext->RunUpdateStep();
        m_pContext->SendMessageNoData(kEndTurnOfLibrary, 0);
        moves.lines.clear();
        m_pContext->RunUpdateStep();
        EventSystem_GameCore::Publish();
        // On the default map both plots lie off it, so neither unit is kept.
        const std::vector<std::string> expected = std::string(size) == "MAPSIZE_LARGE"
                                                      ? std::vector<std::string>{"0 0,3", "1 101,90"}
                                                      : std::vector<std::string>{};
        EXPECT_EQ(moves.lines, expected);
        m_pContext->EndGame();
        m_pContext->SetConfiguration(nullptr);
    }
    Events::Unsubscribe<GameCoreEvent::UnitMoved>(Events::ListenerDelegate::Bind<&UnitLines::OnMoved>(&moves));
    std::remove(fixture.c_str());
}
} // namespace
