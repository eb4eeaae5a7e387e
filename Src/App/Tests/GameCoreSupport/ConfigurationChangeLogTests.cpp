#include "ConfigurationEventRecorder.h"
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using GameCoreTest::ConfigurationEvent;

constexpr uint32_t kGame = ConfigKey::CONFIGURATION_GAME;
constexpr uint32_t kPlayer = ConfigKey::CONFIGURATION_PLAYER;

class ConfigurationChangeLogTest : public GameCoreTest::GameCoreFixture
{
protected:
    // Subscribed after the fixture has registered the event systems.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pRecorder = std::make_unique<GameCoreTest::ConfigurationEventRecorder>();
    }

    // The log lines written since the last call.
    std::vector<std::string> NewLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadLog("GameCoreAppConfig.log"));
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                lines.push_back(line);
        std::vector<std::string> fresh(lines.begin() + long(std::min(m_uSeen, lines.size())), lines.end());
        m_uSeen = lines.size();
        return fresh;
    }
    // Serial 57 events published since the last call.
    std::vector<ConfigurationEvent> NewChanges()
    {
        std::vector<ConfigurationEvent> changes;
        for (const ConfigurationEvent& event : m_pRecorder->Take())
            if (event.number == 57)
                changes.push_back(event);
        return changes;
    }

    size_t m_uSeen = 0;
    std::unique_ptr<GameCoreTest::ConfigurationEventRecorder> m_pRecorder;
};

std::string Line(const char* config, const char* key, uint32_t hash, int player, const char* what)
{
    char line[256];
    std::snprintf(line, sizeof(line), "Config %s, Key %s (0x%08x), subtype %d %s", config, key, hash, player, what);
    return line;
}

TEST_F(ConfigurationChangeLogTest, EachChangeGivesALineAndAnEvent)
{
    GameCoreConfiguration configuration;
    NewLines();
    NewChanges();
    Data::TypedVariantMap* game = configuration.GetGameMap();
    Data::TypedVariantMap* slot5 = configuration.GetPlayer(5)->GetMap();
    struct Step
    {
        const char* what;
        std::function<void()> run;
        std::vector<std::string> lines;
        std::vector<ConfigurationEvent> events;
    } steps[] = {
        {"paused",
         [&] { configuration.SetPaused(true); },
         {Line("CONFIGURATION_GAME", "GAME_PAUSED", 0x86c5b7d8u, 0, "changed")},
         {{57, 0, 0x86c5b7d8u, 0x7f712264u, 0}}},
        {"slot status",
         [&] { configuration.GetPlayer(5)->SetSlotStatus(SS_TAKEN); },
         {Line("CONFIGURATION_PLAYER", "SLOT_STATUS", ConfigKey::SLOT_STATUS, 5, "changed")},
         {{57, 5, ConfigKey::SLOT_STATUS, kPlayer, 0}}},
        {"same Int twice",
         [&] {
             game->SetInt(ConfigKey::CALENDAR_TYPE, 4);
             game->SetInt(ConfigKey::CALENDAR_TYPE, 4);
         },
         {Line("CONFIGURATION_GAME", "CALENDAR_TYPE", ConfigKey::CALENDAR_TYPE, 0, "changed")},
         {{57, 0, ConfigKey::CALENDAR_TYPE, kGame, 0}}},
        {"same text twice",
         [&] {
             game->SetString(ConfigKey::GAME_NAME, "hill");
             game->SetString(ConfigKey::GAME_NAME, "hill");
         },
         {Line("CONFIGURATION_GAME", "GAME_NAME", ConfigKey::GAME_NAME, 0, "changed"),
          Line("CONFIGURATION_GAME", "GAME_NAME", ConfigKey::GAME_NAME, 0, "changed")},
         {{57, 0, ConfigKey::GAME_NAME, kGame, 0}, {57, 0, ConfigKey::GAME_NAME, kGame, 0}}},
        {"remove absent", [&] { slot5->Remove(ConfigKey::TEAM); }, {}, {}},
        {"remove present",
         [&] { slot5->Remove(ConfigKey::SLOT_STATUS); },
         {Line("CONFIGURATION_PLAYER", "SLOT_STATUS", ConfigKey::SLOT_STATUS, 5, "removed")},
         {{57, 5, ConfigKey::SLOT_STATUS, kPlayer, 1}}},
        {"unregistered key",
         [&] { game->SetUInt(ConfigKey::GAME_STATE, 9); },
         {Line("CONFIGURATION_GAME", "Unknown", ConfigKey::GAME_STATE, 0, "changed")},
         {{57, 0, ConfigKey::GAME_STATE, kGame, 0}}},
        {"tracking off",
         [&] {
             EXPECT_TRUE(configuration.GetRoot()->AskListener(0, nullptr));
             game->SetInt(ConfigKey::CALENDAR_TYPE, 6);
             EXPECT_FALSE(configuration.GetRoot()->AskListener(1, nullptr));
         },
         {},
         {}},
        {"forwarding",
         [&] {
             game->ForwardToListener(1, nullptr);
             game->ForwardToListener(2, uint64_t(7));
         },
         {},
         {}},
        {"container without a type",
         [&] {
             Data::TypedVariantMap loose(&configuration.GetRegistry());
             loose.SetListener(configuration.GetGameMap()->GetListener());
             loose.SetInt(ConfigKey::TEAM, 1);
         },
         {Line("CONFIGURATION_UNKNOWN", "TEAM", ConfigKey::TEAM, 0, "changed")},
         {{57, 0, ConfigKey::TEAM, 0, 0}}},
    };
    for (const Step& step : steps)
    {
        step.run();
        EXPECT_EQ(NewLines(), step.lines) << step.what;
        EXPECT_EQ(NewChanges(), step.events) << step.what;
    }
}

TEST_F(ConfigurationChangeLogTest, BatchesHoldEventsUntilTheOutermostEnd)
{
    GameCoreConfiguration configuration;
    NewLines();
    NewChanges();
    ConfigurationChangeListener* listener = configuration.GetListener();
    listener->BeginBatch();
    configuration.SetGameMode(ConfigKey::LAN);
    listener->BeginBatch();
    configuration.SetPaused(true);
    listener->EndBatch();
    EXPECT_EQ(NewLines().size(), 2u);
    EXPECT_TRUE(NewChanges().empty());
    configuration.GetPlayer(2)->SetTeam(3);
    listener->EndBatch();
    EXPECT_EQ(NewLines().size(), 1u);
    EXPECT_EQ(NewChanges(), (std::vector<ConfigurationEvent>{{57, 0, ConfigKey::GAME_MODE, kGame, 0},
                                                             {57, 0, ConfigKey::GAME_PAUSED, kGame, 0},
                                                             {57, 2, ConfigKey::TEAM, kPlayer, 0}}));
    listener->EndBatch(); // unbalanced: stays at 0
    EXPECT_EQ(listener->GetBatchDepth(), 0);

    ChangeTrackingSuspension suspension = configuration.SuspendChangeTracking();
    EXPECT_EQ(suspension.m_pListener, listener);
    EXPECT_TRUE(suspension.m_bPrevious);
    configuration.SetPaused(false);
    suspension.Restore();
    EXPECT_TRUE(listener->IsEnabled());
    EXPECT_TRUE(NewLines().empty());
    EXPECT_TRUE(NewChanges().empty());
    ChangeTrackingSuspension nested = configuration.SuspendChangeTracking();
    ChangeTrackingSuspension inner = configuration.SuspendChangeTracking();
    inner.Restore();
    EXPECT_FALSE(listener->IsEnabled());
    nested.Restore();
    EXPECT_TRUE(listener->IsEnabled());
}

TEST_F(ConfigurationChangeLogTest, FullQueueDropsTheEventButKeepsTheLine)
{
    GameCoreConfiguration configuration;
    NewLines();
    NewChanges();
    // Fill the Serial queue.
    size_t filled = 0;
    while (Events::Queue<SerialEvent::GameConfigurationRebuilt>())
        ++filled;
    ASSERT_GT(filled, 0u);
    configuration.SetPaused(true);
    EXPECT_EQ(NewLines().size(), 1u);
    EXPECT_TRUE(NewChanges().empty());
    configuration.SetPaused(false);
    EXPECT_EQ(NewChanges().size(), 1u);
}

TEST_F(ConfigurationChangeLogTest, GameSettingsAreAnnouncedAfterSetFromMap)
{
    GameCoreConfiguration source;
    source.SetGameMode(ConfigKey::HOTSEAT);
    GameCoreConfiguration configuration;
    configuration.SetFromMap(*source.GetRoot());
    NewLines();
    NewChanges();
    configuration.SetPaused(true);
    EXPECT_EQ(NewLines(),
              (std::vector<std::string>{Line("CONFIGURATION_GAME", "GAME_PAUSED", 0x86c5b7d8u, 0, "changed")}));
    EXPECT_EQ(NewChanges(), (std::vector<ConfigurationEvent>{{57, 0, 0x86c5b7d8u, kGame, 0}}));
}
} // namespace
