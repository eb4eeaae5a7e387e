/*
 * Checks the options kept for each local player: how they are loaded from an option store and
 * committed back, hidden by locked values, undone from a checkpoint, changed by events, and
 * written to or read from a binary block. The fixture resets the single configuration object and
 * connects it to a test store and a game-running switch through the globals below. Tests that need
 * a player's own values call Initialize first, because without it there is no entry to hold them.
 * The stream tests write a block, read it back whole, cut short or altered, and compare the state
 * before and after.
 */
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "AppHost/Config.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace UserConfigTests
{
using Bytes = std::vector<uint8_t>;

// The store the configuration loads from, counted per fetch.
AppHost::Config* g_pStore = nullptr;
int g_iStoreFetches = 0;
bool g_bGameRunning = false;

// Installed as a plain function pointer, which cannot carry state, so the store and the count are
// globals. With g_pStore null it plays an application without a store.
AppHost::Config* CountingStore()
{
    ++g_iStoreFetches;
    return g_pStore;
}

bool GameRunning()
{
    return g_bGameRunning;
}

uint32_t Id(const char* key)
{
    return AppHost::Config::KeyId(key);
}

uint32_t Section(const char* section)
{
    return AppHost::Config::SectionId(section);
}

Bytes WriteBlock(const UserConfiguration& configuration)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    EXPECT_EQ(configuration.Write(stream), 0);
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// The size is separate from the vector so that a prefix of a block can be offered as a stream that
// ends early.
int ReadBlock(UserConfiguration& configuration, const Bytes& bytes, size_t size, bool merge)
{
    Serialization::PackageMemoryStream stream(bytes.data(), size);
    return configuration.Read(stream, merge);
}

void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Everything a reader could change, as text, to compare before and after.
std::string Snapshot(const UserConfiguration& configuration)
{
    // A block does not record which player is current, so the id is added by hand; two states that
    // differ only in that would otherwise look equal.
    const Bytes block = WriteBlock(configuration);
    return "current " + std::to_string(configuration.GetCurrentPlayerId()) + " block " +
           std::string(block.begin(), block.end());
}

class UserConfigurationTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pUser = UserConfiguration::Get();
        m_pUser->ResetForTests();
        // Without declarations the store reads 0 for its entries; this gives it the defaults that
        // the tests rely on, such as AutoSaveKeepCount 10.
        UserConfiguration::DeclareUserOptions(m_Store);
        g_pStore = &m_Store;
        g_iStoreFetches = 0;
        g_bGameRunning = false;
        UserConfiguration::SetStoreSourceForTests(&CountingStore);
        UserConfiguration::SetGameRunningQueryForTests(&GameRunning);
    }
    void TearDown() override
    {
        // The hooks and g_pStore must go before the fixture does: g_pStore points at its m_Store
        // member, while the configuration object lives on.
        UserConfiguration::SetStoreSourceForTests(nullptr);
        UserConfiguration::SetGameRunningQueryForTests(nullptr);
        m_pUser->ResetForTests();
        g_pStore = nullptr;
        GameCoreFixture::TearDown();
    }

    int32_t StoreInt(const char* section, const char* key) const { return m_Store.GetInt(Section(section), Id(key)); }

    UserConfiguration* m_pUser = nullptr;
    AppHost::Config m_Store;
};

TEST_F(UserConfigurationTest, DeclaredOptionsFileMatchesItsOwnTranscription)
{
    AppHost::Config store;
    UserConfiguration::DeclareUserOptions(store);
    EXPECT_EQ(store.version, 1u);
    const std::string file = m_Home + "/UserOptions.txt";
    ASSERT_TRUE(store.Save(file.c_str()));
    const std::string oracle = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/user_options_oracle.py";
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(oracle) + " " + GameCoreTest::Quote(file)), 0);
}

TEST_F(UserConfigurationTest, LoadsTheFileAndCommitsItBack)
{
    const std::string file = m_Home + "/UserOptions.txt";
    {
        std::ofstream out(file, std::ios::binary);
        out << "Version 1\r\n[Gameplay]\r\nAutoEndTurn 1\r\n[Interface]\r\nClockFormat 1\r\nPlotTooltipDelay "
               "2.5\r\n";
    }
    ASSERT_TRUE(m_Store.Load(file.c_str()));
    m_pUser->Initialize();
    m_pUser->LoadOptions(m_Store);
    EXPECT_TRUE(m_pUser->IsAutoEndTurn());
    EXPECT_EQ(m_pUser->GetClockFormat(), 1u);
    EXPECT_NEAR(m_pUser->GetPlotTooltipDelay(), 2.5f, 1e-6f);
    EXPECT_TRUE(m_pUser->IsAutoUnitCycle()); // the declared default 1

    // Entries the store does not declare read 0.
    AppHost::Config empty;
    m_pUser->Initialize();
    m_pUser->LoadOptions(empty);
    // After Initialize alone this option is on and the delay is 1.1. Reading false and 0 here
    // shows that loading overwrites those defaults even where the store has no entry.
    EXPECT_FALSE(m_pUser->IsAutoUnitCycle());
    EXPECT_EQ(m_pUser->GetTutorialLevel(), 0u);
    EXPECT_EQ(m_pUser->GetPlotTooltipDelay(), 0.0f);

    // Changed values written back, saved and read again give the same values.
    m_pUser->Initialize();
    m_pUser->LoadOptions(m_Store);
    Data::TypedVariantMap cells;
    m_pUser->SetValue(ConfigKey::QuickCombat, *cells.SetInt(1, 1));
    m_pUser->SetValue(ConfigKey::TutorialLevel, *cells.SetInt(2, -1));
    m_pUser->SetValue(ConfigKey::PlotTooltipDelay, *cells.SetFloat(3, 0.75f));
    m_pUser->CommitToOptions(m_Store);
    ASSERT_TRUE(m_Store.Save(file.c_str()));
    AppHost::Config reread;
    UserConfiguration::DeclareUserOptions(reread);
    ASSERT_TRUE(reread.Load(file.c_str()));
    m_pUser->Initialize();
    m_pUser->LoadOptions(reread);
    EXPECT_TRUE(m_pUser->IsAutoEndTurn());
    EXPECT_TRUE(m_pUser->IsQuickCombat());
    EXPECT_EQ(m_pUser->GetClockFormat(), 1u);
    EXPECT_EQ(int32_t(m_pUser->GetTutorialLevel()), -1);
    EXPECT_NEAR(m_pUser->GetPlotTooltipDelay(), 0.75f, 1e-6f);
    // This entry was neither in the hand-written file nor set through the configuration, so it
    // must still hold its declared 10 after the save and the load.
    EXPECT_EQ(reread.GetInt(Section("Gameplay"), Id("AutoSaveKeepCount")), 10);
}

TEST_F(UserConfigurationTest, LockedValuesOverrideThePlayersOwn)
{
    // SetInt returns a cell that lives in this map. Separate keys keep the two values apart, and
    // the map has to outlive both references.
    Data::TypedVariantMap cells;
    const Data::TypedVariant& one = *cells.SetInt(1, 1);
    const Data::TypedVariant& zero = *cells.SetInt(2, 0);

    m_pUser->Initialize();
    EXPECT_TRUE(m_pUser->IsAutoUnitCycle());
    EXPECT_FALSE(m_pUser->IsQuickCombat());
    EXPECT_TRUE(m_pUser->ShowMapResources());
    EXPECT_NEAR(m_pUser->GetPlotTooltipDelay(), 1.1f, 1e-6f);

    // Locking keeps the value the player had; the player's own value stays as it was.
    m_pUser->SetValue(ConfigKey::AutoEndTurn, one);
    m_pUser->LockValue(ConfigKey::AutoEndTurn, true);
    // The write of 0 is dropped, not stored for later: the player's own cell still reads 1 under
    // the lock, and the option is still on once the lock is gone.
    m_pUser->SetValue(ConfigKey::AutoEndTurn, zero);
    EXPECT_TRUE(m_pUser->IsAutoEndTurn());
    EXPECT_EQ(ConfigurationKeys::ReadNumber(m_pUser->GetCurrentOptions()->FindOrNone(ConfigKey::AutoEndTurn)), 1u);
    m_pUser->LockValue(ConfigKey::AutoEndTurn, false);
    EXPECT_TRUE(m_pUser->IsAutoEndTurn());

    // Nothing is locked for a key the player has no value for.
    m_pUser->LockValue(ConfigKey::ClockFormat, true);
    EXPECT_FALSE(m_pUser->IsValueLocked(ConfigKey::ClockFormat));

    // Unlike LockValue, this needs no value of the player's own and creates none, as the null
    // lookup shows.
    m_pUser->SetLockedValue(ConfigKey::ClockFormat, one);
    EXPECT_EQ(m_pUser->GetClockFormat(), 1u);
    EXPECT_EQ(m_pUser->GetCurrentOptions()->Find(ConfigKey::ClockFormat), nullptr);

    // A locked text; null locks an empty text. Typed setters leave a locked key alone.
    m_pUser->SetLockedText(ConfigKey::TechTreeSearchString, "iron");
    m_pUser->SetTechTreeSearchString("bronze");
    EXPECT_STREQ(m_pUser->GetTechTreeSearchString(), "iron");
    m_pUser->SetLockedText(ConfigKey::CivicsTreeSearchString, nullptr);
    EXPECT_STREQ(m_pUser->GetCivicsTreeSearchString(), "");
    m_pUser->SetShowTechTreeKey(true);
    EXPECT_TRUE(m_pUser->GetShowTechTreeKey());
    m_pUser->SetTechTreeFilterIndex(4);
    EXPECT_EQ(m_pUser->GetTechTreeFilterIndex(), 4u);

    // Clearing for a hot-seat game locks automatic end of turn off, whatever each player chose.
    m_pUser->SwitchToPlayer(1);
    for (int32_t player : {0, 1})
    {
        m_pUser->SwitchToPlayer(player);
        m_pUser->SetValue(ConfigKey::AutoEndTurn, one);
    }
    // Passing HOTSEAT removes the locks set above and puts one on AutoEndTurn. Locks are shared by
    // the entries, so players 0 and 1 both read off although each stored 1.
    m_pUser->ClearLockedValues(ConfigKey::HOTSEAT);
    EXPECT_FALSE(m_pUser->IsValueLocked(ConfigKey::ClockFormat));
    EXPECT_TRUE(m_pUser->IsValueLocked(ConfigKey::AutoEndTurn));
    for (int32_t player : {0, 1})
    {
        m_pUser->SwitchToPlayer(player);
        EXPECT_FALSE(m_pUser->IsAutoEndTurn()) << player;
    }
    m_pUser->ClearLockedValues(ConfigKey::SINGLEPLAYER);
    EXPECT_EQ(m_pUser->GetLockedValues().GetCount(), 0u);
    EXPECT_TRUE(m_pUser->IsAutoEndTurn());
}

TEST_F(UserConfigurationTest, CheckpointUndoesOnce)
{
    m_pUser->Initialize();
    m_pUser->SetCivicsTreeFilterIndex(2);
    m_pUser->SaveCheckpoint();
    m_pUser->SetCivicsTreeFilterIndex(5);
    m_pUser->SetCivicsTreeSearchString("mill");
    // Back to the state at SaveCheckpoint: index 5 returns to 2, and the search text, unset at
    // that time, is null again.
    m_pUser->RestoreCheckpoint();
    EXPECT_EQ(m_pUser->GetCivicsTreeFilterIndex(), 2u);
    EXPECT_EQ(m_pUser->GetCivicsTreeSearchString(), nullptr);
    m_pUser->SetCivicsTreeFilterIndex(7);
    // The checkpoint was used up by the first restore, so this call does nothing and 7 stays.
    m_pUser->RestoreCheckpoint();
    EXPECT_EQ(m_pUser->GetCivicsTreeFilterIndex(), 7u);
}

TEST_F(UserConfigurationTest, TooltipDelayReadsEveryKind)
{
    m_pUser->Initialize();
    Data::TypedVariantMap cells;
    struct Case
    {
        const char* name;
        const Data::TypedVariant* cell;
        float expected;
    };
    // Numbers are converted by value, so signed -2 stays negative and 0xFFFFFFFF is taken as a
    // large positive number. Text is not parsed: "3" gives 0.
    const Case cases[] = {
        {"float", cells.SetFloat(1, 2.5f), 2.5f},
        {"int", cells.SetInt(2, -2), -2.0f},
        {"uint", cells.SetUInt(3, 0xFFFFFFFFu), 4294967295.0f},
        {"uint64", cells.SetUInt64(4, 1ull << 40), 1099511627776.0f},
        {"bool", cells.SetBool(5, true), 1.0f},
        {"text", cells.SetString(6, "3"), 0.0f},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.cell, nullptr);
        m_pUser->SetValue(ConfigKey::PlotTooltipDelay, *c.cell);
        // For the two largest values neighbouring floats lie hundreds or more apart, so this
        // tolerance demands the exact float there.
        EXPECT_NEAR(m_pUser->GetPlotTooltipDelay(), c.expected, 1e-3f) << c.name;
    }
}

TEST_F(UserConfigurationTest, EverythingIsSafeBeforeInitialize)
{
    Data::TypedVariantMap cells;
    EXPECT_FALSE(m_pUser->IsAutoUnitCycle());
    EXPECT_EQ(m_pUser->GetPlotTooltipDelay(), 0.0f);
    EXPECT_EQ(m_pUser->GetTechTreeSearchString(), nullptr);
    EXPECT_EQ(m_pUser->GetValue(ConfigKey::AutoEndTurn), nullptr);
    // With no entry the value has nowhere to go, and the calls that follow must not create one;
    // the entry count of 0 below confirms it.
    m_pUser->SetValue(ConfigKey::AutoEndTurn, *cells.SetInt(1, 1));
    m_pUser->SetTechTreeFilterIndex(3);
    m_pUser->LoadOptions(m_Store);
    m_pUser->SaveCheckpoint();
    m_pUser->RestoreCheckpoint();
    m_Store.SetInt(Section("Gameplay"), Id("AutoEndTurn"), 1);
    m_pUser->WriteOption(m_Store, ConfigKey::AutoEndTurn);
    EXPECT_EQ(StoreInt("Gameplay", "AutoEndTurn"), 1);
    EXPECT_EQ(m_pUser->GetEntryCount(), 0u);
    // Locked values still answer.
    m_pUser->SetLockedValue(ConfigKey::AutoEndTurn, *cells.SetInt(2, 1));
    // Locks are kept outside the player entries, so they work with none present.
    EXPECT_TRUE(m_pUser->IsAutoEndTurn());
}

TEST_F(UserConfigurationTest, EachLocalPlayerHasOwnOptionsLoadedOnce)
{
    m_pUser->Initialize();
    m_Store.SetInt(Section("Interface"), Id("ClockFormat"), 1);
    m_pUser->SwitchToPlayer(3);
    m_pUser->SwitchToPlayer(3);
    // The first switch to player 3 creates its entry and loads it from the store; the second finds
    // it there and does not fetch. Initialize made player 0's entry, hence two entries.
    EXPECT_EQ(g_iStoreFetches, 1);
    EXPECT_EQ(m_pUser->GetEntryCount(), 2u);
    EXPECT_EQ(m_pUser->GetCurrentPlayerId(), 3);
    EXPECT_EQ(m_pUser->GetClockFormat(), 1u);
    m_pUser->SwitchToPlayer(-1);
    EXPECT_EQ(m_pUser->GetCurrentPlayerId(), 3);
    m_pUser->SwitchToPlayer(0);
    EXPECT_EQ(m_pUser->GetCurrentPlayerId(), 0);
    EXPECT_EQ(m_pUser->GetClockFormat(), 0u); // never loaded for player 0
    EXPECT_EQ(g_iStoreFetches, 1);

    // In hot seat nothing is fetched. For LAN the store is read again into the current entry,
    // player 0, whose clock format changes from 0 to 1.
    m_pUser->ReloadOptionsUnlessHotseat(ConfigKey::HOTSEAT);
    EXPECT_EQ(g_iStoreFetches, 1);
    m_pUser->ReloadOptionsUnlessHotseat(ConfigKey::LAN);
    EXPECT_EQ(g_iStoreFetches, 2);
    EXPECT_EQ(m_pUser->GetClockFormat(), 1u);
}

TEST_F(UserConfigurationTest, EventsWriteOptionsAndSwitchPlayers)
{
    m_pUser->Initialize();
    Data::TypedVariantMap cells;
    m_pUser->SetValue(ConfigKey::EdgePan, *cells.SetInt(1, 1));

    struct OptionCase
    {
        uint32_t tag;
        int32_t expected;
    };
    // The order matters: the store keeps a written 1, so the tag that must be ignored has to be
    // tried while the store still reads 0.
    for (const OptionCase& c : {OptionCase{0x12345678u, 0}, OptionCase{UserConfiguration::kOptionChangedTag, 1}})
    {
        SerialEvent::UserOptionData option{c.tag, ConfigKey::EdgePan, 1};
        Events::Raise<SerialEvent::UserOptionChanged>(option);
        EXPECT_EQ(StoreInt("Gameplay", "EdgePan"), c.expected) << std::hex << c.tag;
    }

    GameCoreEvent::LocalPlayerChanged::Data changed{};
    const int32_t two = 2;
    // The handler takes the player id from the second 32-bit field of the event data, four bytes
    // in; the rest stays zero.
    std::memcpy(reinterpret_cast<uint8_t*>(&changed) + 4, &two, 4);
    Events::Raise<GameCoreEvent::LocalPlayerChanged>(changed);
    EXPECT_EQ(m_pUser->GetCurrentPlayerId(), 2);
    const int32_t none = -1;
    std::memcpy(reinterpret_cast<uint8_t*>(&changed) + 4, &none, 4);
    Events::Raise<GameCoreEvent::LocalPlayerChanged>(changed);
    EXPECT_EQ(m_pUser->GetCurrentPlayerId(), 2);

    // Set before the sample is loaded so that it reports player 5 as the local one, which
    // LoadComplete then makes current.
    setenv("AUREVANT_SAMPLE_LOCAL_PLAYER", "5", 1);
    ASSERT_NE(LoadSample(), nullptr);
    Events::Raise<SerialEvent::LoadComplete>();
    EXPECT_EQ(m_pUser->GetCurrentPlayerId(), 5);
}

TEST_F(UserConfigurationTest, DuringAGameOnlyTheLocalPlayersOptionsAreWritten)
{
    m_pUser->Initialize();
    Data::TypedVariantMap cells;
    m_pUser->SetValue(ConfigKey::QuickMovement, *cells.SetInt(1, 1));
    g_bGameRunning = true; // no local player without interfaces: id -1, never entry 0's
    m_pUser->WriteOption(m_Store, ConfigKey::QuickMovement);
    EXPECT_EQ(StoreInt("Gameplay", "QuickMovement"), 0);
    g_bGameRunning = false;
    m_pUser->WriteOption(m_Store, ConfigKey::QuickMovement);
    EXPECT_EQ(StoreInt("Gameplay", "QuickMovement"), 1);
    // Keys that are not written back.
    m_pUser->SetValue(ConfigKey::ShowMapYield, *cells.SetInt(2, 1));
    m_pUser->WriteOption(m_Store, ConfigKey::ShowMapYield);
    // This option has a place in the store but is not one that WriteOption handles, so the
    // declared 10 must survive the call.
    m_pUser->WriteOption(m_Store, GameCore::MakeHashConstexpr("AutoSaveKeepCount"));
    EXPECT_EQ(StoreInt("Gameplay", "AutoSaveKeepCount"), 10);
}

TEST_F(UserConfigurationTest, StoreReadersBypassTheEntries)
{
    EXPECT_EQ(UserConfiguration::GetAutoSaveFrequency(), 1);
    EXPECT_EQ(UserConfiguration::GetAutoSaveKeepCount(), 10);
    EXPECT_EQ(UserConfiguration::GetLANPlayerName(), "");
    EXPECT_TRUE(UserConfiguration::IsNetMessageLoggingEnabled());
    // No LoadOptions follows: these static readers ask the store on every call, so new values show
    // at once.
    m_Store.SetInt(Section("Gameplay"), Id("AutoSaveFrequency"), 5);
    m_Store.SetInt(Section("Gameplay"), Id("AutoSaveKeepCount"), 2);
    m_Store.SetString(Section("Multiplayer"), Id("LANPlayerName"), "Den");
    m_Store.SetInt(Section("Logging"), Id("NetMessageLogs"), 0);
    EXPECT_EQ(UserConfiguration::GetAutoSaveFrequency(), 5);
    EXPECT_EQ(UserConfiguration::GetAutoSaveKeepCount(), 2);
    EXPECT_EQ(UserConfiguration::GetLANPlayerName(), "Den");
    EXPECT_FALSE(UserConfiguration::IsNetMessageLoggingEnabled());
    // Without a store the frequency is 0 and logging is off, not the declared defaults of 1 and
    // on.
    g_pStore = nullptr; // no application store
    EXPECT_EQ(UserConfiguration::GetAutoSaveFrequency(), 0);
    EXPECT_EQ(UserConfiguration::GetLANPlayerName(), "");
    EXPECT_FALSE(UserConfiguration::IsNetMessageLoggingEnabled());
}

class UserConfigurationStreamTest : public UserConfigurationTest
{
protected:
    // Three entries (players 0, 4, 2, with 4 current) and one locked value.
    void FillThree()
    {
        Data::TypedVariantMap cells;
        m_pUser->Initialize();
        m_pUser->SetTechTreeFilterIndex(1);
        m_pUser->SwitchToPlayer(4);
        m_pUser->SetTechTreeFilterIndex(4);
        m_pUser->SwitchToPlayer(2);
        m_pUser->SetTechTreeSearchString("salt");
        // Returning to 4 makes the current player differ from both the first entry and the last
        // one created, so a read that changes the current player can be noticed.
        m_pUser->SwitchToPlayer(4);
        m_pUser->SetLockedValue(ConfigKey::QuickCombat, *cells.SetBool(1, true));
    }
};

TEST_F(UserConfigurationStreamTest, RoundTripsAndMerges)
{
    FillThree();
    const Bytes three = WriteBlock(*m_pUser);
    m_pUser->Initialize();
    ASSERT_EQ(ReadBlock(*m_pUser, three, three.size(), false), 0);
    EXPECT_EQ(m_pUser->GetEntryCount(), 3u);
    EXPECT_EQ(m_pUser->GetCurrentPlayerId(), 0); // the first entry becomes current
    EXPECT_EQ(m_pUser->GetTechTreeFilterIndex(), 1u);
    EXPECT_TRUE(m_pUser->IsQuickCombat());
    // The current player was 4 at the first write and is 0 now, yet the bytes are the same: entry
    // order is kept and the current player is not part of the block.
    EXPECT_EQ(WriteBlock(*m_pUser), three);

    // Two entries (players 0 and 2) read without merge into three: two, the first current.
    UserConfiguration& user = *m_pUser;
    user.Initialize();
    user.SwitchToPlayer(2);
    user.SetCivicsTreeFilterIndex(9);
    // Initialize dropped the lock read above, so this block carries no locked QuickCombat. Index 9
    // for player 2 is the one value set by hand in it.
    const Bytes two = WriteBlock(user);
    FillThree();
    ASSERT_EQ(ReadBlock(user, two, two.size(), false), 0);
    EXPECT_EQ(user.GetEntryCount(), 2u);
    EXPECT_EQ(user.GetCurrentPlayerId(), 0);
    EXPECT_FALSE(user.IsValueLocked(ConfigKey::QuickCombat));
    EXPECT_EQ(user.GetTechTreeFilterIndex(), 0u); // replaced, not merged
    user.SwitchToPlayer(2);
    EXPECT_EQ(user.GetCivicsTreeFilterIndex(), 9u);
    EXPECT_EQ(user.GetTechTreeSearchString(), nullptr);

    // With merge, the stream's values go over the entries and keys it lacks stay.
    FillThree();
    ASSERT_EQ(ReadBlock(user, two, two.size(), true), 0);
    EXPECT_TRUE(user.IsValueLocked(ConfigKey::QuickCombat));
    // 1 is player 0's own value, kept because the stream has none for that key; player 4 has 4, so
    // the merge has also made the stream's first entry current.
    EXPECT_EQ(user.GetTechTreeFilterIndex(), 1u);
    EXPECT_TRUE(user.IsAutoUnitCycle());

    // Merge with no entries keeps the entries and the current one.
    Bytes empty = WriteBlock(user);
    FillThree();
    // Built by hand: the four version bytes of a real block, then a locked map written by the map
    // itself, then four zero bytes as the entry count.
    Bytes none(empty.begin(), empty.begin() + 4);
    const Bytes locked = [&] {
        Data::TypedVariantMap map;
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
        map.Write(stream);
        return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    }();
    none.insert(none.end(), locked.begin(), locked.end());
    none.insert(none.end(), 4, 0);
    const std::string before = Snapshot(user);
    ASSERT_EQ(ReadBlock(user, none, none.size(), true), 0);
    EXPECT_EQ(Snapshot(user), before);
}

TEST_F(UserConfigurationStreamTest, DamagedOrNewerBlocksChangeNothing)
{
    FillThree();
    Bytes block = WriteBlock(*m_pUser);
    const std::string before = Snapshot(*m_pUser);

    Bytes newer = block;
    PutU32(newer, 0, 2);
    EXPECT_EQ(ReadBlock(*m_pUser, newer, newer.size(), false), UserConfiguration::kReadNewerVersion);
    EXPECT_EQ(Snapshot(*m_pUser), before);

    // Each proper prefix is tried; the full size is left out because it would succeed. A reader
    // that applied values while still parsing would show up as a changed snapshot.
    for (size_t size = 0; size < block.size(); ++size)
    {
        for (bool merge : {false, true})
        {
            EXPECT_EQ(ReadBlock(*m_pUser, block, size, merge), UserConfiguration::kReadDamaged) << size;
            EXPECT_EQ(Snapshot(*m_pUser), before) << size;
        }
    }

    // The entry count sits right after the version and the locked map.
    const Bytes lockedOnly = [&] {
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
        m_pUser->GetLockedValues().Write(stream);
        return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
    }();
    const size_t countAt = 4 + lockedOnly.size();
    // 0xFFFFFFFF and the limit plus one test the bound on the count. 4 is one more than the three
    // entries present, so there the data runs out before the last entry.
    for (uint32_t count : {0xFFFFFFFFu, UserConfiguration::kMaxStreamEntries + 1, 4u, 1000u})
    {
        Bytes hostile = block;
        PutU32(hostile, countAt, count);
        EXPECT_EQ(ReadBlock(*m_pUser, hostile, hostile.size(), false), UserConfiguration::kReadDamaged) << count;
        EXPECT_EQ(Snapshot(*m_pUser), before) << count;
    }
}
} // namespace UserConfigTests
