/*
 * Checks configuration trees as wholes: applying one onto another, with or without a key filter,
 * copying one out, and the events and slot changes that follow. Some trees are local to a test;
 * the live one comes from GameCoreConfiguration::Get(), and loading and gameplay messages act on
 * it. Beyond copied values the checks compare map addresses, since a slot object must go on
 * pointing at the map that sits in its root. Event tests drain the recorder before the step they
 * measure, so set-up leaves nothing in the result.
 */
#include "ConfigurationEventRecorder.h"
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeyFilter.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using ConfigurationKeys::GetPlayerRoot;
using ConfigurationKeys::ReadNumber;
using ConfigurationKeys::ReadText;
using GameCoreTest::ConfigurationEvent;

// Gives nullptr when the slot has no NICK_NAME, since that is the fallback handed to ReadText;
// tests use this to tell an untouched slot from a named one. The player is dereferenced unchecked,
// so the slot must exist.
const char* Nick(GameCoreConfiguration& configuration, int slot)
{
    return ReadText(configuration.GetPlayer(slot)->GetMap()->FindOrNone(ConfigKey::NICK_NAME), nullptr);
}

class ConfigurationWholeTreeTest : public GameCoreTest::GameCoreFixture
{
protected:
    void TearDown() override
    {
        if (GameCoreConfiguration* live = GameCoreConfiguration::Get())
            live->Reset();
        // A case that loaded the player colours (even from no database: the default key is set)
        // leaves none behind.
        PlayerColors::Shutdown();
        GameCoreFixture::TearDown();
    }
};

TEST_F(ConfigurationWholeTreeTest, ApplyFromMapWithAFilterReplacesOnlyWhatItNames)
{
    GameCoreConfiguration peer;
    for (int slot : {2, 3})
        peer.GetPlayer(slot)->GetMap()->SetString(ConfigKey::NICK_NAME, "peer");
    peer.SetGameMode(ConfigKey::LAN);

    GameCoreConfiguration live;
    // Both maps are remembered by address: a filtered apply must leave the parts it does not name
    // as the same objects, not as equal copies.
    Data::TypedVariantMap* game = live.GetGameMap();
    Data::TypedVariantMap* slot2 = live.GetPlayer(2)->GetMap();
    ConfigurationKeyFilter filter;
    filter.Add(GetPlayerRoot(3).m_uHash);
    live.ApplyFromMap(*peer.GetRoot(), &filter);
    EXPECT_STREQ(Nick(live, 3), "peer");
    EXPECT_EQ(Nick(live, 2), nullptr);
    EXPECT_EQ(live.GetGameMap(), game);
    EXPECT_EQ(live.GetPlayer(2)->GetMap(), slot2);
    EXPECT_EQ(live.GetGameMode(), 0u);
    // Slot 3 must be bound to whatever map now sits under its root key; otherwise the slot object
    // would read and write a map outside the tree.
    EXPECT_EQ(live.GetPlayer(3)->GetMap(), live.GetRoot()->FindOrNone(GetPlayerRoot(3).m_uHash).AsTypedVariantMap());
    EXPECT_EQ(live.GetPlayer(3)->GetMap()->GetListener().get(), live.GetListener());
    // Names still come from this configuration's registry.
    EXPECT_EQ(live.GetRoot()->GetManager(), &live.GetRegistry());

    live.ApplyFromMap(*peer.GetRoot(), nullptr);
    EXPECT_STREQ(Nick(live, 2), "peer");
    EXPECT_EQ(live.GetGameMode(), ConfigKey::LAN);
    EXPECT_EQ(live.GetGameMap()->GetListener().get(), live.GetListener());

    Data::TypedVariantMap copy;
    filter.Clear();
    filter.Add(ConfigKey::GAME_ROOT);
    live.CopyToMap(copy, &filter);
    EXPECT_EQ(copy.GetCount(), 1u);
    ASSERT_NE(copy.FindOrNone(ConfigKey::GAME_ROOT).AsTypedVariantMap(), nullptr);
    EXPECT_NE(copy.FindOrNone(ConfigKey::GAME_ROOT).AsTypedVariantMap(), live.GetGameMap());
}

TEST_F(ConfigurationWholeTreeTest, KeyFilterOrderAndGrowth)
{
    GameCoreConfiguration configuration;
    ConfigurationKeyFilter small;
    configuration.BuildKeyFilter(small, false);
    ASSERT_EQ(small.GetCount(), 2u);
    EXPECT_EQ(small[0].m_uKey, ConfigKey::MAP_ROOT);
    EXPECT_EQ(small[1].m_uKey, ConfigKey::GAME_ROOT);

    ConfigurationKeyFilter all;
    // GAME_ROOT goes in first with flag 1 and keeps both its place and its flag. The build adds
    // the other 65 keys behind it: the player roots at 1 to 64 and MAP_ROOT at 65, which makes 66.
    all.Add(ConfigKey::GAME_ROOT, 1);
    configuration.BuildKeyFilter(all, true);
    ASSERT_EQ(all.GetCount(), 66u);
    EXPECT_EQ(all[0].m_uKey, ConfigKey::GAME_ROOT); // already there: not added again
    EXPECT_EQ(all[0].m_uFlag, 1u);
    for (int slot = 0; slot < 64; ++slot)
        EXPECT_EQ(all[uint32_t(slot) + 1].m_uKey, GetPlayerRoot(slot).m_uHash);
    EXPECT_EQ(all[65].m_uKey, ConfigKey::MAP_ROOT);

    ConfigurationKeyFilter grown;
    // The keys i * 7 + 1 all differ, so none is dropped as a duplicate, and the flags stay below
    // 256. Reading everything back, up to key 1394 at index 199, shows that growth kept order and
    // flags.
    for (uint32_t i = 0; i < 200; ++i)
        ASSERT_TRUE(grown.Add(i * 7 + 1, uint8_t(i)));
    EXPECT_GE(grown.GetCapacity(), 200u);
    for (uint32_t i = 0; i < 200; ++i)
    {
        EXPECT_EQ(grown[i].m_uKey, i * 7 + 1);
        EXPECT_EQ(grown[i].m_uFlag, uint8_t(i));
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&grown[0]) % 16, 0u);
    const Data::KeyList keys = grown.GetKeyList();
    ASSERT_EQ(keys.m_uiCount, 200u);
    EXPECT_EQ(keys.m_pKeys[199], 199u * 7 + 1);
    ConfigurationKeyFilter exact;
    ASSERT_TRUE(exact.Reserve(300, true));
    EXPECT_EQ(exact.GetCapacity(), 300u);
}

TEST_F(ConfigurationWholeTreeTest, ApplyLoadedConfigurationAnnouncesTheNewGame)
{
    GameCoreTest::ConfigurationEventRecorder recorder;
    GameCoreConfiguration* live = GameCoreConfiguration::Get();
    ASSERT_NE(live, nullptr);
    // Starts unpaused, so the first round leaves the pause state as it is and only the second
    // round, which changes it, expects event 21.
    live->SetPaused(false);
    for (bool paused : {false, true})
    {
        recorder.Take();
        GameCoreConfiguration loaded;
        loaded.SetPaused(paused);
        loaded.GetPlayer(4)->GetMap()->SetString(ConfigKey::NICK_NAME, "loaded");
        GameCoreConfiguration::ApplyLoadedConfiguration(*loaded.GetRoot());
        // Event 63 comes first, then 64 for each slot from 0 to 63, and a pause last: 65 events
        // unpaused, 66 paused. Whole lists are compared, so order counts.
        std::vector<ConfigurationEvent> expected = {{63, 0}};
        for (int slot = 0; slot < 64; ++slot)
            expected.push_back({64, slot});
        if (paused)
            expected.push_back({21, 1});
        std::vector<ConfigurationEvent> got;
        // Event 57 is left out, so this test sets no rule for how often or where it comes.
        for (const ConfigurationEvent& event : recorder.Take())
            if (event.number != 57)
                got.push_back(event);
        EXPECT_EQ(got, expected) << paused;
        EXPECT_STREQ(Nick(*live, 4), "loaded");
    }
}

TEST_F(ConfigurationWholeTreeTest, PlayerInfoChangedForTheFilteredSlots)
{
    GameCoreTest::ConfigurationEventRecorder recorder;
    GameCoreConfiguration configuration;
    recorder.Take();
    ConfigurationKeyFilter filter;
    // The slots go in as 9 then 1 but are announced as 1 then 9: events follow slot order, not
    // filter order. GAME_ROOT names no player and posts nothing.
    filter.Add(ConfigKey::GAME_ROOT);
    filter.Add(GetPlayerRoot(9).m_uHash);
    filter.Add(GetPlayerRoot(1).m_uHash);
    configuration.PostPlayerInfoChanged(&filter);
    EXPECT_EQ(recorder.Take(), (std::vector<ConfigurationEvent>{{64, 1}, {64, 9}}));
    ConfigurationKeyFilter empty;
    // A filter without keys counts as no filter, so all 64 slots are announced, not none.
    configuration.PostPlayerInfoChanged(&empty);
    EXPECT_EQ(recorder.Take().size(), 64u);
}

TEST_F(ConfigurationWholeTreeTest, GameplayConfigurationMessages)
{
    constexpr uint32_t kValue = 0x6d134254u, kUpdate = 0x2fa6252bu;
    constexpr uint32_t kWhat = 0xa1e5a149u, kSlot = 0xf06a2af2u;
    // One message and its effect on the live slot. A value message copies a single key, and only
    // over one the live slot already has; an accepted update has no such condition and fills in a
    // missing name. A slot number outside 0 to 63 or a root that is the live one leaves the name
    // as it was.
    struct Case
    {
        const char* what;
        uint32_t kind;
        uint32_t field; // kWhat: key or update kind
        uint32_t slot;
        bool liveHasKey;    // the live slot already holds NICK_NAME
        bool libraryIsLive; // root is the live root
        const char* nick;   // the live slot's NICK_NAME afterwards
        bool colour;        // the live slot got the chosen colour
    } cases[] = {
        {"value, both hold the key", kValue, ConfigKey::NICK_NAME, 2, true, false, "library", false},
        {"value, live lacks the key", kValue, ConfigKey::NICK_NAME, 2, false, false, nullptr, false},
        {"value, no slot", kValue, ConfigKey::NICK_NAME, 0xFFFFFFFFu, true, false, "live", false},
        {"value, slot 70", kValue, ConfigKey::NICK_NAME, 70, true, false, "live", false},
        {"value, live root", kValue, ConfigKey::NICK_NAME, 2, true, true, "live", false},
        {"update", kUpdate, 0x45cc4a59u, 2, true, false, "library", false},
        {"update with colour", kUpdate, 0x237ddda8u, 2, false, false, "library", true},
        {"update, other sub-kind", kUpdate, 0x1234u, 2, true, false, "live", false},
        {"update, live root", kUpdate, 0x45cc4a59u, 2, true, true, "live", false},
        {"other kind", 0x1u, 0x45cc4a59u, 2, true, false, "live", false},
    };
    PlayerColors::Load(nullptr);
    for (const Case& c : cases)
    {
        GameCoreConfiguration* live = GameCoreConfiguration::Get();
        // The cases share one live configuration, so what the previous case left is cleared first.
        // The slot's map is fetched after that because its address is compared below.
        live->Reset();
        Data::TypedVariantMap* liveSlot = live->GetPlayer(2)->GetMap();
        if (c.liveHasKey)
            liveSlot->SetString(ConfigKey::NICK_NAME, "live");
        GameCoreConfiguration library;
        library.GetPlayer(2)->GetMap()->SetString(ConfigKey::NICK_NAME, "library");
        library.GetPlayer(2)->GetMap()->SetInt(ConfigKey::TEAM, 4);
        // The default colour is the only known one: a leader of that type gets it.
        library.GetPlayer(2)->GetMap()->SetUInt(ConfigKey::LEADER_TYPE_ID, PlayerColors::GetDefaultKey());
        Data::TypedVariantMap message;
        message.SetUInt(kWhat, c.field);
        message.SetUInt(kSlot, c.slot);
        Platform::StandInTrace::Take();
        EXPECT_EQ(GameCoreConfiguration::OnGameplayConfigurationMessage(
                      c.kind, &message, c.libraryIsLive ? live->GetRoot() : library.GetRoot()),
                  nullptr);
        EXPECT_STREQ(Nick(*live, 2), c.nick) << c.what;
        // The slot keeps its own id and stays bound.
        EXPECT_EQ(live->GetPlayer(2)->GetMap(), liveSlot) << c.what;
        EXPECT_EQ(ReadNumber(liveSlot->FindOrNone(ConfigKey::PLAYER_ID)), 2u) << c.what;
        EXPECT_EQ(live->GetPlayer(2)->GetColor(), c.colour ? PlayerColors::GetDefaultKey() : 0xFFFFFFFFu) << c.what;
    }
}

// Assignment copies the contents of slot 7 but not its identity: PLAYER_ID stays 1 in the target
// and 7 in the source. Otherwise two slots of one configuration would carry the same id.
TEST_F(ConfigurationWholeTreeTest, PlayerAssignmentKeepsTheTargetSlot)
{
    GameCoreConfiguration configuration;
    PlayerConfiguration* from = configuration.GetPlayer(7);
    PlayerConfiguration* to = configuration.GetPlayer(1);
    from->GetMap()->SetString(ConfigKey::NICK_NAME, "moved");
    *to = *from;
    EXPECT_STREQ(Nick(configuration, 1), "moved");
    EXPECT_EQ(ReadNumber(to->GetMap()->FindOrNone(ConfigKey::PLAYER_ID)), 1u);
    EXPECT_EQ(ReadNumber(from->GetMap()->FindOrNone(ConfigKey::PLAYER_ID)), 7u);
    EXPECT_EQ(to->GetMap()->GetManager(), &configuration.GetRegistry());
}
} // namespace
