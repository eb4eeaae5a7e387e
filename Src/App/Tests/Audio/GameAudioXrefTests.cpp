// The audio cross-reference tables from the art fixtures of the ten ArtDefs
// (Src/App/Audio/Tests/Fixtures/Art):
// python3 recomputes every key and id from the files and compares them with a JSON dump of the
// tables; the look-ups by row index go through the sample gameplay library.
#include "App/Audio/AudioGameQueries.h"
#include "App/Audio/GameAudioXref.h"
#include "App/Audio/GameCoreTypeHashes.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Audio/Tests/AudioXrefTestSupport.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/Tests/MapOnlyGame.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/GameCoreSupport/UI/AudioGameQueriesLocal.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "Audio/AudioXrefHost.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace GameAudioXrefTests
{
namespace fs = std::filesystem;
using namespace GameAudio;

constexpr const char* kArtDefs[] = {"Terrains",  "Features",     "Aurevants", "Units",     "GoodyHuts",
                                    "Resources", "Improvements", "Eras",      "Districts", "Leaders"};

fs::path ArtFixtures()
{
    return fs::path(AUREVANT_SOURCE_DIR) / "Src" / "App" / "Audio" / "Tests" / "Fixtures" / "Art";
}

std::string ArtText(const std::string& artDef)
{
    std::ifstream file(ArtFixtures() / (artDef + ".artdef"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> AllArtTexts()
{
    std::vector<std::string> texts;
    for (const char* artDef : kArtDefs)
        texts.push_back(ArtText(artDef));
    return texts;
}

uint32_t Id(const char* name)
{
    return LLAudio::GetIDFromString(name);
}

// The tables as JSON objects keyed by the decimal key, as check_xref.py writes them.
std::string Json(const AudioXrefTables& tables)
{
    static constexpr const char* kPlainNames[] = {"terrains",        "features",        "aurevants",
                                                  "units",           "improvements",    "districts",
                                                  "districtAmbPlay", "districtAmbStop", "leaders"};
    std::string out = "{";
    auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
    for (size_t t = 0; t < size_t(XrefTable::Count); ++t)
    {
        out += quoted(kPlainNames[t]) + ":{";
        const char* comma = "";
        for (const auto& [key, entry] : tables.plain[t])
        {
            out += comma + quoted(std::to_string(key)) + ":{\"name\":" + quoted(entry.name) +
                   ",\"id\":" + std::to_string(entry.id) + "}";
            comma = ",";
        }
        out += "},";
    }
    out += "\"resources\":{";
    const char* comma = "";
    for (const auto& [key, entry] : tables.resources)
    {
        out += comma + quoted(std::to_string(key)) + ":{\"ids\":[";
        for (int i = 0; i < 4; ++i)
            out += (i ? "," : "") + std::to_string(entry.ids[i]);
        out += "]}";
        comma = ",";
    }
    out += "},\"eras\":{";
    comma = "";
    for (const auto& [key, entry] : tables.eras)
    {
        out += comma + quoted(std::to_string(key)) + ":{\"xref\":" + std::to_string(entry.xrefId) +
               ",\"dawn\":" + std::to_string(entry.dawnId) + "}";
        comma = ",";
    }
    out += "},\"goodyHuts\":{";
    comma = "";
    for (const auto& [key, items] : tables.goodyHuts)
    {
        out += comma + quoted(std::to_string(key)) + ":{\"items\":[";
        const char* itemComma = "";
        for (const GoodyHutXrefItem& item : items)
        {
            out += itemComma + std::string("{\"name\":") + quoted(item.name) + ",\"id\":" + std::to_string(item.id) +
                   ",\"subType\":" + std::to_string(item.subTypeHash) + "}";
            itemComma = ",";
        }
        out += "]}";
        comma = ",";
    }
    return out + "}}";
}

class AudioXrefConsumerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AudioAppTest::Start();
        AudioMiner::GetXrefConsumer().Clear();
        // The application installs the game's answers to audio at start-up.
        App::AudioGameQueriesLocal::Install();
    }
    void TearDown() override
    {
        App::AudioGameQueriesLocal::Remove();
        AudioMiner::GetXrefConsumer().Clear();
        AudioAppTest::Stop();
    }
    AudioXrefConsumer& Consumer() { return AudioMiner::GetXrefConsumer(); }
};

TEST_F(AudioXrefConsumerTest, FixturesFillTheTwelveTablesAsAnIndependentReadingOfTheFiles)
{
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), AllArtTexts()));
    const AudioXrefTables tables = Consumer().Copy();
    for (size_t t = 0; t < size_t(XrefTable::Count); ++t)
        EXPECT_FALSE(tables.plain[t].empty()) << "table " << t;
    const fs::path dump = fs::temp_directory_path() / ("audio-xref-" + std::to_string(getpid()) + ".json");
    std::ofstream(dump) << Json(tables);
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote((ArtFixtures().parent_path() / "check_xref.py").string()) +
                                      " " + GameCoreTest::Quote(ArtFixtures().string()) + " " +
                                      GameCoreTest::Quote(dump.string()) + " > /dev/null"),
              0);
    fs::remove(dump);
}

TEST_F(AudioXrefConsumerTest, LookUpsByTypeHashAnswerTheFixturesEdgeCases)
{
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), AllArtTexts()));
    using GameCore::MakeHash;
    // The last entry with a valid id wins; an element without "Audio" has no entry.
    const auto grass = FindTerrainEntry(MakeHash("TERRAIN_GRASS"));
    ASSERT_TRUE(grass);
    EXPECT_STREQ(grass->name, "Terrain_Grass");
    EXPECT_EQ(grass->id, Id("Terrain_Grass"));
    EXPECT_FALSE(FindTerrainEntry(MakeHash("TERRAIN_BARE")));
    // A long value keeps 63 characters as its name; the id is the whole value's.
    const std::string longValue = "Terrain_Desert_" + [] {
        std::string wind;
        for (int i = 0; i < 14; ++i)
            wind += "Wind";
        return wind;
    }();
    const auto desert = FindTerrainEntry(MakeHash("TERRAIN_DESERT"));
    ASSERT_TRUE(desert);
    EXPECT_EQ(std::string(desert->name), longValue.substr(0, 63));
    EXPECT_EQ(desert->id, Id(longValue.c_str()));
    // An era without "DawnName".
    EXPECT_EQ(GetEraAudioId(MakeHash("ERA_CLASSICAL")), int32_t(Id("Era_Classical")));
    EXPECT_EQ(GetEraDawnAudioId(MakeHash("ERA_CLASSICAL")), -1);
    EXPECT_EQ(GetEraDawnAudioId(MakeHash("ERA_ANCIENT")), int32_t(Id("Era_Ancient_Dawn")));
    // Units are keyed by FNV-1a of the name, the others by the gameplay hash.
    EXPECT_TRUE(FindUnitEntry(Platform::HashString("UNIT_WARRIOR")));
    EXPECT_FALSE(FindUnitEntry(MakeHash("UNIT_WARRIOR")));
    // Resources: the four ids in order; only a stop is no entry.
    const auto iron = FindResourceEntry(MakeHash("RESOURCE_IRON"));
    ASSERT_TRUE(iron);
    const uint32_t ironIds[4] = {Id("Resource_Iron_3D"), Id("Resource_Iron_Stop"), Id("Resource_Iron"),
                                 Id("Resource_Iron_Stop")};
    EXPECT_TRUE(std::equal(iron->ids, iron->ids + 4, ironIds));
    EXPECT_FALSE(FindResourceEntry(MakeHash("RESOURCE_HORSES")));
    // Leaders read the element's own value; districts their three child collections.
    EXPECT_EQ(GetLeaderAudioId(MakeHash("LEADER_FIRST")), int32_t(Id("Leader_First")));
    EXPECT_EQ(GetLeaderAudioId(MakeHash("LEADER_SECOND")), -1);
    EXPECT_EQ(GetDistrictAudioId(MakeHash("DISTRICT_CAMPUS")), int32_t(Id("District_Campus")));
    EXPECT_EQ(FindDistrictAmbPlayEntry(MakeHash("DISTRICT_CAMPUS"))->id, Id("Play_Campus_Ambience"));
    EXPECT_EQ(FindDistrictAmbStopEntry(MakeHash("DISTRICT_CAMPUS"))->id, Id("Stop_Campus_Ambience"));
    EXPECT_EQ(GetAurevantAudioId(MakeHash("AUREVANT_SECOND")), int32_t(Id("Theme_Second")));
    EXPECT_TRUE(FindFeatureEntry(MakeHash("FEATURE_FOREST")));
    EXPECT_TRUE(FindImprovementEntry(MakeHash("IMPROVEMENT_FARM")));
}

TEST_F(AudioXrefConsumerTest, GoodyHutSubTypesListOnceAndAReloadReplacesOnlyItsTables)
{
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), AllArtTexts()));
    const uint32_t gold = GameCore::MakeHash("GOODYHUT_GOLD");
    auto items = FindGoodyHutEntries(gold);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u) << "the sub-type without audio is left out";
    EXPECT_EQ((*items)[0].subTypeHash, GameCore::MakeHash("GOODY_SMALL"));
    EXPECT_EQ((*items)[1].id, Id("Goody_Large"));

    // A hot reload of the goody huts alone: its sub-type comes back with the new sound, the
    // other ArtDefs' tables stay as they were.
    std::string reload = ArtText("GoodyHuts");
    const std::string large = "Goody_Large\"";
    reload.replace(reload.find(large), large.size(), "Goody_Large_Again\"");
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), {reload}));
    items = FindGoodyHutEntries(gold);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[1].subTypeHash, GameCore::MakeHash("GOODY_LARGE"));
    EXPECT_STREQ((*items)[1].name, "Goody_Large_Again");
    EXPECT_TRUE(FindTerrainEntry(GameCore::MakeHash("TERRAIN_GRASS")));

    // The same sub-type listed twice in one load keeps one item, the later one.
    const std::string twice = ArtTest::ArtDefDocument(
        "GoodyHuts",
        ArtTest::CollectionXml(
            "GoodyHut",
            AudioXrefTest::ElementXml(
                "GOODYHUT_TWICE", "",
                ArtTest::CollectionXml(
                    "SubType", AudioXrefTest::ElementXml(
                                   "GOODY_ONE", "",
                                   ArtTest::CollectionXml(
                                       "Audio", AudioXrefTest::ElementXml(
                                                    "A", AudioXrefTest::StringXml("XrefName", "Goody_One_A")) +
                                                    AudioXrefTest::ElementXml(
                                                        "B", AudioXrefTest::StringXml("XrefName", "Goody_One_B"))))))));
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), {twice}));
    items = FindGoodyHutEntries(GameCore::MakeHash("GOODYHUT_TWICE"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_STREQ((*items)[0].name, "Goody_One_B");
    EXPECT_FALSE(FindGoodyHutEntries(gold)) << "the reload emptied the table first";
}

TEST_F(AudioXrefConsumerTest, WithAudioOffALoadLeavesEveryTableEmpty)
{
    AudioAppTest::Stop();
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), AllArtTexts()));
    const AudioXrefTables tables = Consumer().Copy();
    for (size_t t = 0; t < size_t(XrefTable::Count); ++t)
        EXPECT_TRUE(tables.plain[t].empty());
    EXPECT_TRUE(tables.resources.empty() && tables.eras.empty() && tables.goodyHuts.empty());
    EXPECT_EQ(GetEraAudioId(GameCore::MakeHash("ERA_ANCIENT")), -1);
}

// A hot reload configures on an art worker while the main thread looks up: every answer is
// the old table's or the new one's, never a torn entry.
TEST_F(AudioXrefConsumerTest, LookUpsDuringAReloadOnAnotherThreadSeeWholeEntries)
{
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), AllArtTexts()));
    AssetObjects::ArtDefSet terrains;
    ASSERT_TRUE(ArtTest::MergeDocuments({ArtText("Terrains")}, terrains));
    std::atomic<bool> done{false};
    std::thread reloads([&] {
        for (int i = 0; i < 40; ++i)
            Consumer().Configure(terrains);
        done = true;
    });
    const uint32_t grass = GameCore::MakeHash("TERRAIN_GRASS");
    uint32_t looks = 0;
    while (!done || looks == 0)
    {
        const auto entry = FindTerrainEntry(grass);
        ASSERT_TRUE(entry);
        ASSERT_STREQ(entry->name, "Terrain_Grass");
        ++looks;
    }
    reloads.join();
}

// Players 3 (in catalogue era 0) and 5 (era -1); the game counts how often it is asked.
class XrefPlayer final : public GameCoreStubs::Uncounted<GameCore::IPlayer>
{
public:
    int32_t GetTypeIndex() override { return era; }
    GameCore::ICollection* GetUnits() override { return nullptr; }
    GameCore::ICollection* GetCities() override { return nullptr; }
    GameCore::ICollection* GetDistricts() override { return nullptr; }
    int32_t era = 0;
};

class XrefPlayers final : public GameCoreStubs::Uncounted<GameCore::IPlayers>
{
public:
    void Prepare(bool) override {}
    void RefreshCaches(bool, bool) override {}
    GameCore::IPlayer* GetPlayer(int32_t id) override
    {
        ++asked;
        return id == 3 ? &three : id == 5 ? &five : nullptr;
    }
    uint32_t GetCacheVersion() override { return 0; }
    bool HasPlayer(int32_t id) override { return id == 3 || id == 5; }
    XrefPlayer three;
    XrefPlayer five;
    int asked = 0;
};

class XrefGame final : public GameCoreStubs::MapOnlyGame
{
public:
    XrefGame() : MapOnlyGame(players, map, 3) {}
    XrefPlayers players;
    GameCoreStubs::EmptyMap map;
};

TEST_F(AudioXrefConsumerTest, RowIndicesGoThroughTheGameplayLibraryAndHashesDoNot)
{
    ASSERT_TRUE(AudioXrefTest::Configure(Consumer(), AllArtTexts()));
    // No library: an index has no type hash, a hash is used as it is.
    EXPECT_EQ(GameCore::GetTerrainTypeHash(2047), 0xFFFFFFFFu);
    EXPECT_EQ(GameCore::GetTerrainTypeHash(2048), 2048u);
    EXPECT_FALSE(FindTerrainEntry(0));
    EXPECT_EQ(GetPlayerAudioEntry(3), -1) << "no game";

    ASSERT_TRUE(GameCore::LoadGameplayDll(GameCoreTest::kSamplePath));
    // The sample's first terrain, era and aurevant are the fixtures' grass, ancient era and first theme.
    EXPECT_EQ(GameCore::GetTerrainTypeHash(0), GameCore::MakeHash("TERRAIN_GRASS"));
    EXPECT_EQ(GameCore::GetTerrainTypeHash(2047), 0u) << "asked the library: no row 2047";
    EXPECT_EQ(GameCore::GetTerrainTypeHash(2048), 2048u);
    EXPECT_EQ(FindTerrainEntry(0)->id, Id("Terrain_Grass"));
    // Plains follow grass's hills and peak in the catalogue.
    EXPECT_EQ(FindTerrainEntry(3)->id, Id("Terrain_Plains"));
    EXPECT_EQ(GetEraAudioId(0), int32_t(Id("Era_Ancient")));
    EXPECT_EQ(GetAurevantAudioId(0), int32_t(Id("Theme_First")));
    EXPECT_EQ(GameCore::GetUnitTypeHash(1), GameCore::MakeHash("UNIT_WARRIOR"));
    EXPECT_EQ(GameCore::GetLeaderTypeHash(0), GameCore::MakeHash("LEADER_FIRST"));
    EXPECT_EQ(GameCore::GetGoodyHutTypeHash(0), GameCore::MakeHash("GOODYHUT_GOLD"));
    EXPECT_EQ(GameCore::GetDistrictTypeHash(1), GameCore::MakeHash("DISTRICT_CAMPUS"));
    // The nuke sounds tell the weapons apart by the same catalogue.
    EXPECT_EQ(GameAudio::QueryWeaponTypeHash(1), GameCore::MakeHash("WMD_THERMONUCLEAR_DEVICE"));
    EXPECT_EQ(GameAudio::QueryWeaponTypeHash(2), 0u);

    // The player's current era, through the same look-up; 64 and -1 never ask the game.
    XrefGame game;
    game.players.five.era = -1;
    GameCore::SetGameInterfaces(&game);
    EXPECT_EQ(GetPlayerAudioEntry(3), int32_t(Id("Era_Ancient")));
    EXPECT_EQ(GetPlayerAudioEntry(5), -1);
    EXPECT_EQ(GetPlayerAudioEntry(4), -1);
    const int asked = game.players.asked;
    EXPECT_EQ(GetPlayerAudioEntry(64), -1);
    EXPECT_EQ(GetPlayerAudioEntry(-1), -1);
    EXPECT_EQ(game.players.asked, asked);
    // Registering the consumer gives the music the same answers through the sound-engine side.
    LLAudio::SetXrefLookups(nullptr);
    EXPECT_EQ(LLAudio::GetPlayerAudioEntry(3), -1);
    ArtDefManager* manager = ArtDefManager::Setup(nullptr);
    ASSERT_TRUE(manager);
    RegisterAudioConsumer(*manager);
    EXPECT_EQ(LLAudio::GetPlayerAudioEntry(3), int32_t(Id("Era_Ancient")));
    EXPECT_EQ(LLAudio::GetEraAudioId(GameCore::MakeHash("ERA_CLASSICAL")), int32_t(Id("Era_Classical")));
    EXPECT_EQ(LLAudio::GetAurevantAudioId(GameCore::MakeHash("AUREVANT_FIRST")), int32_t(Id("Theme_First")));
    ArtDefManager::Shutdown();
    LLAudio::SetXrefLookups(nullptr);
    GameCore::ClearGameInterfaces();
    GameCore::UnloadGameplayDll();
}
} // namespace GameAudioXrefTests
