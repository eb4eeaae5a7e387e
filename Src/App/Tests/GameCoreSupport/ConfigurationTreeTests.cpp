#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeyFilter.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Write(const GameCoreConfiguration& configuration)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    EXPECT_TRUE(configuration.WriteGameConfiguration(stream));
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

bool Read(GameCoreConfiguration& configuration, const Bytes& bytes, size_t size)
{
    Serialization::PackageMemoryStream stream(bytes.data(), size);
    return configuration.ReadGameConfiguration(stream);
}

Data::TypedVariantMap* Player(GameCoreConfiguration& configuration, int slot)
{
    return configuration.GetPlayer(slot)->GetMap();
}

// Game, map and player settings that exercise several kinds, nested pins included.
void FillWithSamples(GameCoreConfiguration& configuration)
{
    configuration.SetGameMode(ConfigKey::HOTSEAT);
    configuration.SetPaused(true);
    configuration.GetGameMap()->SetString(ConfigKey::GAME_NAME, "river game");
    configuration.GetGameMap()->SetUInt64(ConfigKey::GAME_GUID_HI, 0x123456789ull);
    configuration.GetMapConfiguration().GetMap()->SetString16(ConfigKey::MAP_SCRIPT, u"Coast.lua");
    Player(configuration, 2)->SetString(ConfigKey::NICK_NAME, "stone");
    Player(configuration, 2)->SetInt(ConfigKey::SLOT_STATUS, 3);
    auto* pin = new Data::TypedVariantMap(&configuration.GetRegistry());
    pin->SetUInt(ConfigKey::HEX_X, 4);
    pin->SetString(ConfigKey::PIN_NAME, "well");
    auto* pins = new Data::TypedVariantMap(&configuration.GetRegistry());
    pins->SetMap(0, pin);
    Player(configuration, 5)->SetMap(ConfigKey::MAP_PINS, pins);
}

class ConfigurationTreeTest : public GameCoreTest::GameCoreFixture
{
};

TEST_F(ConfigurationTreeTest, NewConfigurationHoldsTheContainersWithTheirTypes)
{
    GameCoreConfiguration configuration;
    const Data::TypedVariantMap* root = configuration.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetCount(), 66u);
    auto typeOf = [](const Data::TypedVariantMap* map) {
        return map ? ConfigurationKeys::ReadNumber(map->FindOrNone(ConfigKey::CONFIGURATION_TYPE)) : 0u;
    };
    ASSERT_NE(configuration.GetGameMap(), nullptr);
    EXPECT_EQ(root->FindOrNone(ConfigKey::GAME_ROOT).AsTypedVariantMap(), configuration.GetGameMap());
    EXPECT_EQ(typeOf(configuration.GetGameMap()), ConfigKey::CONFIGURATION_GAME);
    EXPECT_EQ(typeOf(configuration.GetMapConfiguration().GetMap()), ConfigKey::CONFIGURATION_MAP);
    for (int slot = 0; slot < 64; ++slot)
    {
        const Data::TypedVariantMap* player =
            root->FindOrNone(ConfigurationKeys::GetPlayerRoot(slot).m_uHash).AsTypedVariantMap();
        ASSERT_NE(player, nullptr) << slot;
        EXPECT_EQ(player, Player(configuration, slot));
        EXPECT_EQ(typeOf(player), ConfigKey::CONFIGURATION_PLAYER) << slot;
        EXPECT_EQ(int32_t(ConfigurationKeys::ReadNumber(player->FindOrNone(ConfigKey::PLAYER_ID))), slot);
        EXPECT_EQ(configuration.GetPlayer(slot)->GetID(), slot);
    }
    EXPECT_EQ(configuration.GetPlayer(64), nullptr);
    EXPECT_EQ(configuration.GetPlayer(-1), nullptr);
    ASSERT_NE(configuration.GetListener(), nullptr);
    EXPECT_TRUE(configuration.GetListener()->IsEnabled());
    EXPECT_STREQ(configuration.GetRegistry().GetKeyName(ConfigKey::HEX_X), "HEX_X");
}

TEST_F(ConfigurationTreeTest, StreamFormAsAnIndependentReaderSeesIt)
{
    GameCoreConfiguration configuration;
    FillWithSamples(configuration);
    const Bytes bytes = Write(configuration);
    const std::string file = m_Home + "/configuration.bin";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::string oracle = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/config_stream_oracle.py";
    ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(oracle) + " " + GameCoreTest::Quote(file) + " > " +
                                      GameCoreTest::Quote(m_Home + "/oracle.txt")),
              0);
    std::ifstream in(m_Home + "/oracle.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "version 1");
    EXPECT_EQ(lines[1], "entries 66");
    std::set<std::string> expected;
    char line[64];
    std::snprintf(line, sizeof(line), "%08x 10 %08x -", ConfigKey::GAME_ROOT, ConfigKey::CONFIGURATION_GAME);
    expected.insert(line);
    std::snprintf(line, sizeof(line), "%08x 10 %08x -", ConfigKey::MAP_ROOT, ConfigKey::CONFIGURATION_MAP);
    expected.insert(line);
    for (int slot = 0; slot < 64; ++slot)
    {
        std::snprintf(line, sizeof(line), "%08x 10 %08x %d", ConfigurationKeys::GetPlayerRoot(slot).m_uHash,
                      ConfigKey::CONFIGURATION_PLAYER, slot);
        expected.insert(line);
    }
    EXPECT_EQ(std::set<std::string>(lines.begin() + 2, lines.end()), expected);
}

TEST_F(ConfigurationTreeTest, ReadGivesAnEqualTreeWhateverTheVersionWord)
{
    GameCoreConfiguration source;
    FillWithSamples(source);
    Bytes bytes = Write(source);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 1u);
    bytes[0] = 7; // another version is read the same way

    GameCoreConfiguration target;
    ASSERT_TRUE(Read(target, bytes, bytes.size()));
    Bytes again = Write(target);
    again[0] = 7;
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(target.GetGameMode(), ConfigKey::HOTSEAT);
    EXPECT_TRUE(target.IsPaused());
    EXPECT_EQ(target.GetRoot()->FindOrNone(ConfigKey::GAME_ROOT).AsTypedVariantMap(), target.GetGameMap());
    EXPECT_STREQ(ConfigurationKeys::ReadText(Player(target, 2)->FindOrNone(ConfigKey::NICK_NAME), nullptr), "stone");
    // The rebound containers carry the configuration's listener.
    EXPECT_EQ(target.GetGameMap()->GetListener().get(), target.GetListener());
    EXPECT_EQ(Player(target, 7)->GetListener().get(), target.GetListener());
}

TEST_F(ConfigurationTreeTest, DamagedStreamsNeverHalfReplaceTheTree)
{
    GameCoreConfiguration source;
    FillWithSamples(source);
    const Bytes bytes = Write(source);
    ASSERT_LT(bytes.size(), 16384u) << "the prefix walk reads a small configuration";

    GameCoreConfiguration live;
    live.SetGameMode(ConfigKey::LAN);
    Player(live, 9)->SetString(ConfigKey::NICK_NAME, "field");
    const Bytes before = Write(live);
    Data::TypedVariantMap* game = live.GetGameMap();
    Data::TypedVariantMap* player = Player(live, 9);
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        ASSERT_FALSE(Read(live, bytes, size)) << size;
        ASSERT_EQ(live.GetGameMap(), game) << size;
        ASSERT_EQ(Player(live, 9), player) << size;
    }
    EXPECT_EQ(Write(live), before);
    EXPECT_EQ(live.GetGameMode(), ConfigKey::LAN);
    EXPECT_TRUE(Read(live, bytes, bytes.size()));
    EXPECT_EQ(live.GetGameMode(), ConfigKey::HOTSEAT);
}

TEST_F(ConfigurationTreeTest, ContainersThatAreNotMapsAreReplacedOnBinding)
{
    // A root as a damaged save or a peer could send it: text for the game, a number for a
    // player, a map without a type for the map settings.
    Data::TypedVariantManager manager;
    Data::TypedVariantMap root(&manager);
    root.SetString(ConfigKey::GAME_ROOT, "not a map");
    root.SetUInt(ConfigurationKeys::GetPlayerRoot(3).m_uHash, 12);
    root.SetMap(ConfigKey::MAP_ROOT, nullptr);
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    ASSERT_TRUE(stream.WriteU32(1));
    ASSERT_TRUE(root.Write(stream));
    const Bytes bytes(stream.GetData(), stream.GetData() + stream.GetSize());

    GameCoreConfiguration configuration;
    ASSERT_TRUE(Read(configuration, bytes, bytes.size()));
    ASSERT_NE(configuration.GetGameMap(), nullptr);
    EXPECT_EQ(ConfigurationKeys::ReadNumber(configuration.GetGameMap()->FindOrNone(ConfigKey::CONFIGURATION_TYPE)),
              ConfigKey::CONFIGURATION_GAME);
    EXPECT_EQ(configuration.GetGameMap()->GetListener().get(), configuration.GetListener());
    ASSERT_NE(Player(configuration, 3), nullptr);
    EXPECT_EQ(ConfigurationKeys::ReadNumber(Player(configuration, 3)->FindOrNone(ConfigKey::PLAYER_ID)), 3u);
    ASSERT_NE(configuration.GetMapConfiguration().GetMap(), nullptr);
    EXPECT_EQ(configuration.GetRoot()->GetCount(), 66u);
    configuration.SetPaused(true);
    EXPECT_TRUE(configuration.IsPaused());
    const std::string log = ReadLog("GameCoreAppConfig.log");
    EXPECT_NE(log.find("not a map"), std::string::npos) << log;
}

TEST_F(ConfigurationTreeTest, GameModeTests)
{
    struct Case
    {
        const char* what;
        bool set;
        uint32_t mode;
        bool any, hotseat, lan, internet, network;
    } cases[] = {
        {"absent", false, 0, true, false, false, false, false},
        {"single player", true, ConfigKey::SINGLEPLAYER, false, false, false, false, false},
        {"hot seat", true, ConfigKey::HOTSEAT, true, true, false, false, false},
        {"LAN", true, ConfigKey::LAN, true, false, true, false, true},
        {"internet", true, ConfigKey::INTERNET, true, false, false, true, true},
        {"network", true, ConfigKey::NETWORKMULTIPLAYER, true, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        GameCoreConfiguration configuration;
        if (c.set)
            configuration.SetGameMode(c.mode);
        EXPECT_EQ(configuration.GetGameMode(), c.mode) << c.what;
        EXPECT_EQ(configuration.IsAnyMultiplayer(), c.any) << c.what;
        EXPECT_EQ(configuration.IsHotseat(), c.hotseat) << c.what;
        EXPECT_EQ(configuration.IsLANMultiplayer(), c.lan) << c.what;
        EXPECT_EQ(configuration.IsInternetMultiplayer(), c.internet) << c.what;
        EXPECT_EQ(configuration.IsNetworkMultiplayer(), c.network) << c.what;
    }
    // Single player stored as text is not single player.
    GameCoreConfiguration text;
    text.GetGameMap()->SetString(ConfigKey::GAME_MODE, "SINGLEPLAYER");
    EXPECT_TRUE(text.IsAnyMultiplayer());
}
} // namespace
