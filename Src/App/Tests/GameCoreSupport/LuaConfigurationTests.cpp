// GameConfiguration and MapConfiguration as scripts see them: argument readers, value kinds,
// signed hashes and what each call changes in the live configuration.
#include "ConfigurationEventRecorder.h"
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "AppHost/Config.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/Events_Base.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <memory>
#include <string>
#include <vector>

namespace LuaConfigurationTests
{
using GameCoreTest::ConfigurationEvent;

// The two halves of the value differ, so the seed test can tell which 32 bits are used.
int64_t FixedSeedClock()
{
    return 0x0123456789ABCDEFll;
}

// Runs Lua code against the live game configuration and compares results as text. Scripts and C++
// see the same process-wide objects, so a test can write on one side and read on the other. Errors
// that reach the script system's sink collect in m_Reports; errors caught inside Eval do not.
class LuaConfigurationTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pLive = GameCoreConfiguration::Get();
        ASSERT_NE(m_pLive, nullptr);
        // The live configuration is shared by the process, so each test starts it from its reset
        // state, and TearDown resets it again.
        m_pLive->Reset();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        // Installed before the context exists, so errors raised while it is being set up are
        // collected as well. The sink holds a bare pointer to this fixture.
        m_Previous =
            LuaSystem::SetErrorSink({this, [](void* self, const char* text) {
                                         static_cast<LuaConfigurationTest*>(self)->m_Reports.emplace_back(text);
                                     }});
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
        // Show puts the number of values first, counted with select('#'), because a table's length
        // would lose trailing nils. No value gives "0:", one nil gives "1:nil" and one empty
        // string gives "1:". The extra parentheses around select cut its result to a single value.
        ASSERT_TRUE(LuaSystem::RunString(Thread(), R"(
            function Show(...)
                local parts = {}
                for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
                return select('#', ...) .. ':' .. table.concat(parts, ',')
            end)"));
    }
    void TearDown() override
    {
        // The context goes before the script system that created it. The sink is restored before
        // this object dies, since it points here.
        m_pContext.reset();
        LuaSystem::RestoreErrorSink(m_Previous);
        App::AppLuaScriptSystem::Delete();
        GameCoreConfiguration::SetClockForTests(nullptr);
        m_pLive->Reset();
        GameCoreFixture::TearDown();
    }
    lua_State* Thread() const { return m_pContext->GetThread(); }
    bool Run(const std::string& code) { return LuaSystem::RunString(Thread(), code.c_str()); }
    // "count:values" of the expression list, or "error: text".
    std::string Eval(const std::string& expressions)
    {
        // A raised error becomes part of the result text and does not reach the sink. The result
        // passes through the global __r because RunString reports just success or failure. "ok and
        // r or" works here since Show returns a string, which Lua treats as true even when it is
        // empty. A syntax error in the expressions makes the whole chunk fail instead.
        const std::string chunk = "local ok, r = pcall(function() return Show(" + expressions +
                                  ") end) __r = ok and r or ('error: ' .. tostring(r))";
        if (!Run(chunk))
            return "<did not run>";
        // The lock covers the direct use of the Lua stack.
        LuaSystem::ScopedLock lock;
        lua_getglobal(Thread(), "__r");
        // Copied before the pop, after which Lua may free the text.
        std::string text = lua_isstring(Thread(), -1) ? lua_tostring(Thread(), -1) : "<none>";
        lua_pop(Thread(), 1);
        return text;
    }
    // Null when the key has no cell. The pointer leads into the live map, so fetch it again after
    // each change.
    const Data::TypedVariant* GameCell(uint32_t key) const { return m_pLive->GetGameMap()->Find(key); }

    GameCoreConfiguration* m_pLive = nullptr;
    App::AppLuaScriptSystem* m_pSystem = nullptr;
    // Owned here, but it must be reset before the script system is deleted.
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
    LuaSystem::ErrorSink m_Previous;
    std::vector<std::string> m_Reports;
};

TEST_F(LuaConfigurationTest, MakeHashGivesSignedHashesOrNothing)
{
    // Hashes come back as signed 32-bit numbers: 3915931367 is 2^32 - 379035929 and reads as
    // -379035929. Text that is a number is taken as that number, so '10' gives 10 and not a hash.
    // Fractions are cut and NaN becomes 0. Empty text, tables, functions and no argument give no
    // value at all, which Show prints as "0:" and not as "1:nil".
    struct Case
    {
        const char* call;
        const char* expected;
    } const cases[] = {
        {"GameConfiguration.MakeHash('SINGLEPLAYER')", "1:-379035929"},
        {"GameConfiguration.MakeHash(-379035929)", "1:-379035929"},
        {"GameConfiguration.MakeHash(3915931367)", "1:-379035929"},
        {"GameConfiguration.MakeHash('HOTSEAT')", "1:208129763"},
        {"GameConfiguration.MakeHash('10')", "1:10"},
        {"GameConfiguration.MakeHash(2.9)", "1:2"},
        {"GameConfiguration.MakeHash(0/0)", "1:0"},
        {"GameConfiguration.MakeHash('')", "0:"},
        {"GameConfiguration.MakeHash({})", "0:"},
        {"GameConfiguration.MakeHash()", "0:"},
        {"GameConfiguration.MakeHash(print)", "0:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
    // Giving no value is an ordinary result, not a reported error.
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaConfigurationTest, SetValueStoresByTheValueKindTable)
{
    constexpr uint32_t kKey = GameCore::MakeHashConstexpr("TEST_VALUE");
    // The cases build on one another through a single key. A table or function as the value, and
    // an empty, zero or table key, change nothing, so those cases still expect the -2 stored
    // before them. A missing or nil value removes the cell. SetValue clamps 1e300 to the largest
    // 32-bit number, while SetValueHash wraps 3915931367 to -379035929 and stores text as its
    // unsigned hash.
    struct Case
    {
        const char* statement;
        Data::VariantType kind; // dvt_None: absent
        int64_t number;
    } const cases[] = {
        {"GameConfiguration.SetValue('TEST_VALUE', true)", Data::dvt_Bool, 1},
        {"GameConfiguration.SetValue('TEST_VALUE')", Data::dvt_None, 0},
        {"GameConfiguration.SetValue('TEST_VALUE', 2.9)", Data::dvt_Int32, 2},
        {"GameConfiguration.SetValue('TEST_VALUE', nil)", Data::dvt_None, 0},
        {"GameConfiguration.SetValue('TEST_VALUE', -2.9)", Data::dvt_Int32, -2},
        {"GameConfiguration.SetValue('TEST_VALUE', {})", Data::dvt_Int32, -2},
        {"GameConfiguration.SetValue('TEST_VALUE', print)", Data::dvt_Int32, -2},
        {"GameConfiguration.SetValue('', 5)", Data::dvt_Int32, -2},
        {"GameConfiguration.SetValue(0, 5)", Data::dvt_Int32, -2},
        {"GameConfiguration.SetValue({}, 5)", Data::dvt_Int32, -2},
        {"GameConfiguration.SetValue('TEST_VALUE', 1e300)", Data::dvt_Int32, INT32_MAX},
        {"GameConfiguration.SetValue('TEST_VALUE', 0/0)", Data::dvt_Int32, 0},
        {"GameConfiguration.SetValueHash('TEST_VALUE', true)", Data::dvt_Int32, 1},
        {"GameConfiguration.SetValueHash('TEST_VALUE', false)", Data::dvt_Int32, 0},
        {"GameConfiguration.SetValueHash('TEST_VALUE', 'RULESET_STANDARD')", Data::dvt_UInt32, 0x68454616},
        {"GameConfiguration.SetValueHash('TEST_VALUE', 3915931367)", Data::dvt_Int32, -379035929},
        {"GameConfiguration.SetValueHash('TEST_VALUE')", Data::dvt_None, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(c.statement)) << c.statement;
        const Data::TypedVariant* cell = GameCell(kKey);
        // Absence is checked by the missing cell itself, not by a value of zero.
        if (c.kind == Data::dvt_None)
        {
            EXPECT_EQ(cell, nullptr) << c.statement;
            continue;
        }
        ASSERT_NE(cell, nullptr) << c.statement;
        EXPECT_EQ(cell->m_eType, c.kind) << c.statement;
        // Read according to the stored kind: going through int32_t makes -2 compare as -2, while
        // an unsigned hash is compared without a sign.
        const int64_t stored = c.kind == Data::dvt_Bool    ? int64_t(ConfigurationKeys::ReadFlag(*cell))
                               : c.kind == Data::dvt_Int32 ? int64_t(int32_t(ConfigurationKeys::ReadNumber(*cell)))
                                                           : int64_t(ConfigurationKeys::ReadNumber(*cell));
        EXPECT_EQ(stored, c.number) << c.statement;
    }
    // Text values and keys given as numbers.
    ASSERT_TRUE(Run("GameConfiguration.SetValue('10', 'Île')  GameConfiguration.SetValue('TEST_VALUE', '')"));
    // The number 10 and the text '10' name the same cell.
    EXPECT_EQ(Eval("GameConfiguration.GetValue(10), GameConfiguration.GetValue('10')"), "2:Île,Île");
    // Empty text is a stored value, so one empty string comes back and not nothing.
    EXPECT_EQ(Eval("GameConfiguration.GetValue('TEST_VALUE')"), "1:");
    // A key may be given as its signed hash here or as the unsigned one below; both reach the cell
    // set by name.
    EXPECT_EQ(Eval("GameConfiguration.GetValue(" + std::to_string(int32_t(kKey)) + ")"), "1:");
    EXPECT_EQ(Eval("GameConfiguration.GetValue(" + std::to_string(kKey) + ")"), "1:");
    EXPECT_EQ(Eval("GameConfiguration.GetValue('NO_SUCH_KEY')"), "0:");
    EXPECT_EQ(Eval("GameConfiguration.GetValue('')"), "0:");
    EXPECT_EQ(Eval("GameConfiguration.GetValue({})"), "0:");
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaConfigurationTest, TypedSettersReadTheirArgumentsByReader)
{
    // The setters differ in how they read text. A game speed given as text is hashed, and empty or
    // missing text gives -1. SetGameMode wants a number: the text 'HOTSEAT' leaves mode 0, its
    // hash sets the mode. Text that is a number does for a turn, infinity is clamped to
    // 2147483647, and -2.9 is cut to -2. For the world builder flag 1 counts as true, and
    // switching its editor off with nil switches the world builder off too.
    struct Case
    {
        const char* statement;
        const char* read;
        const char* expected;
    } const cases[] = {
        {"GameConfiguration.SetGameSpeedType('GAMESPEED_QUICK')",
         "GameConfiguration.GetGameSpeedType() == "
         "GameConfiguration.MakeHash('GAMESPEED_QUICK')",
         "1:true"},
        {"GameConfiguration.SetGameSpeedType('')", "GameConfiguration.GetGameSpeedType()", "1:-1"},
        {"GameConfiguration.SetGameSpeedType(7)", "GameConfiguration.GetGameSpeedType()", "1:7"},
        {"GameConfiguration.SetGameSpeedType()", "GameConfiguration.GetGameSpeedType()", "1:-1"},
        {"GameConfiguration.SetGameMode('HOTSEAT')", "GameConfiguration.GetGameMode()", "1:0"},
        {"GameConfiguration.SetGameMode(GameConfiguration.MakeHash('HOTSEAT'))",
         "GameConfiguration.IsHotseat(), GameConfiguration.IsAnyMultiplayer()", "2:true,true"},
        {"GameConfiguration.SetStartTurn('12')", "GameConfiguration.GetStartTurn()", "1:12"},
        {"GameConfiguration.SetMaxTurns(1/0)", "GameConfiguration.GetMaxTurns()", "1:2147483647"},
        {"GameConfiguration.SetWorldBuilder(1)",
         "GameConfiguration.IsWorldBuilder(), GameConfiguration.IsWorldBuilderEditor()", "2:true,true"},
        {"GameConfiguration.SetWorldBuilderEditor(nil)", "GameConfiguration.IsWorldBuilder()", "1:false"},
        {"MapConfiguration.SetMapSize('MAPSIZE_SMALL')",
         "MapConfiguration.GetMapSize() == GameConfiguration.MakeHash('MAPSIZE_SMALL')", "1:true"},
        {"MapConfiguration.SetMinMinorPlayers(-2.9)", "MapConfiguration.GetMinMinorPlayers()", "1:-2"},
        {"MapConfiguration.SetValue('MAP_THING', 4)", "MapConfiguration.GetValue('MAP_THING')", "1:4"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(c.statement)) << c.statement;
        EXPECT_EQ(Eval(c.read), c.expected) << c.statement;
    }
    // The one function with an argument check.
    const std::string error = Eval("GameConfiguration.SetParticipatingPlayerCount('x')");
    // The two parts are looked for separately, because Lua puts the position and the function's
    // name around them.
    EXPECT_NE(error.find("bad argument #1"), std::string::npos) << error;
    EXPECT_NE(error.find("number expected"), std::string::npos) << error;
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaConfigurationTest, PlayerListsAndCounts)
{
    // With four major players allowed and all 64 slots closed, the two slots opened below are the
    // sole participants: slot 2 for a human and slot 6 for a computer player.
    m_pLive->GetMapConfiguration().SetMaxMajorPlayers(4);
    for (int slot = 0; slot < 64; ++slot)
        m_pLive->GetPlayer(slot)->SetSlotStatus(SS_CLOSED);
    m_pLive->GetPlayer(2)->SetSlotStatus(SS_TAKEN);
    m_pLive->GetPlayer(6)->SetSlotStatus(SS_COMPUTER);
    m_pLive->GetPlayer(6)->GetMap()->SetUInt(ConfigKey::AUREVANT_LEVEL_TYPE_ID,
                                             GameCore::MakeHashConstexpr("AUREVANT_LEVEL_FULL_VLQ"));
    // The multiplayer list holds slots 0 to 3, which lie under the limit even when closed, and
    // also slot 6 beyond it. GetParticipatingPlayerCount takes just a real boolean as its flag: 1
    // leaves the count at 2, true lowers it to 1. Where a count and a list share a case, the first
    // value is the count, so "2:1,2" means one player, in slot 2. Slots 64 and -1 lie outside 0 to
    // 63 and cannot be removed.
    struct Case
    {
        const char* call;
        const char* expected;
    } const cases[] = {
        {"unpack(GameConfiguration.GetMultiplayerPlayerIDs())", "5:0,1,2,3,6"},
        {"unpack(GameConfiguration.GetParticipatingPlayerIDs())", "2:2,6"},
        {"GameConfiguration.GetParticipatingPlayerCount()", "1:2"},
        {"GameConfiguration.GetParticipatingPlayerCount(1)", "1:2"},
        {"GameConfiguration.GetParticipatingPlayerCount(true)", "1:1"},
        {"GameConfiguration.GetHumanPlayerCount(), unpack(GameConfiguration.GetHumanPlayerIDs())", "2:1,2"},
        {"GameConfiguration.GetAIPlayerCount(), unpack(GameConfiguration.GetAIPlayerIDs())", "2:1,6"},
        {"#GameConfiguration.GetObserverIDs(), GameConfiguration.GetObserverCount()", "2:0,0"},
        {"GameConfiguration.GetFirstAvailablePlayer()", "1:-1"},
        {"GameConfiguration.GetPausePlayer()", "1:-1"},
        {"GameConfiguration.RemovePlayer(64), GameConfiguration.RemovePlayer(-1)", "2:false,false"},
        {"#GameConfiguration.GetRequiredMods()", "1:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
    // Compared with the C++ call on the same configuration, so this checks how the arguments are
    // passed on, not the counting rule.
    EXPECT_EQ(Eval("GameConfiguration.GetTeamPlayerCount(-1, true)"),
              "1:" + std::to_string(m_pLive->GetTeamPlayerCount(-1, true)));
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaConfigurationTest, SeedsDefaultsAndMapScript)
{
    EXPECT_EQ(Eval("MapConfiguration.GetScript()"), "1:");
    GameCoreConfiguration::SetClockForTests(&FixedSeedClock);
    ASSERT_TRUE(Run("GameConfiguration.RegenerateSeeds()"));
    // The low 32 bits of the clock value. The map seed is one higher, so the two seeds differ:
    // 0x89ABCDEF and 0x89ABCDF0.
    EXPECT_EQ(m_pLive->GetSyncRandomSeed(), 0x89ABCDEFu);
    EXPECT_EQ(m_pLive->GetMapConfiguration().GetRandomSeed(), 0x89ABCDF0u);

    // The mode has to come as a number. As a hash it selects hotseat, which also locks the
    // AutoEndTurn option; as text, further down, it is not recognised, so the game is no longer
    // multiplayer and the lock is lifted.
    ASSERT_TRUE(Run("GameConfiguration.SetToDefaults(GameConfiguration.MakeHash('HOTSEAT'))"));
    EXPECT_TRUE(m_pLive->IsHotseat());
    EXPECT_TRUE(UserConfiguration::Get()->IsValueLocked(ConfigKey::AutoEndTurn));
    ASSERT_TRUE(Run("GameConfiguration.SetToDefaults('HOTSEAT')"));
    EXPECT_FALSE(m_pLive->IsAnyMultiplayer());
    EXPECT_FALSE(UserConfiguration::Get()->IsValueLocked(ConfigKey::AutoEndTurn));

    // One letter outside ASCII and one character that needs a surrogate pair in UTF-16, to check
    // the conversion both ways.
    ASSERT_TRUE(Run("MapConfiguration.SetScript('Île 𝄞.lua')"));
    EXPECT_EQ(Eval("MapConfiguration.GetScript()"), "1:Île 𝄞.lua");
    // A table or a missing argument keeps the previous script name.
    ASSERT_TRUE(Run("MapConfiguration.SetScript({}) MapConfiguration.SetScript()"));
    EXPECT_EQ(Eval("MapConfiguration.GetScript()"), "1:Île 𝄞.lua");
    // A long name is cut to 259 units, never inside a surrogate pair: 258 letters + one pair.
    ASSERT_TRUE(Run("MapConfiguration.SetScript(string.rep('a', 258) .. '𝄞')"));
    // The 258 letters and the pair take 260 units. A cut at 259 would keep half the pair, so the
    // whole pair goes. Lua counts bytes: with the character kept the length would be 262.
    EXPECT_EQ(Eval("#MapConfiguration.GetScript()"), "1:258");
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaConfigurationTest, MaxMajorPlayersQueuesOneEventPerChange)
{
    GameCoreTest::ConfigurationEventRecorder recorder;
    // Discards whatever was recorded before the first change.
    recorder.Take();
    // Empties the recorder on each call and keeps the two event numbers this test is about, so
    // other configuration events do not disturb the comparison.
    const auto mapEvents = [&recorder] {
        std::vector<ConfigurationEvent> events;
        for (const ConfigurationEvent& event : recorder.Take())
            if (event.number == 55 || event.number == 56)
                events.push_back(event);
        return events;
    };
    ASSERT_TRUE(Run("MapConfiguration.SetMaxMajorPlayers(6)"));
    EXPECT_EQ(mapEvents(), (std::vector<ConfigurationEvent>{{56, 6}}));
    ASSERT_TRUE(Run("MapConfiguration.SetMaxMajorPlayers(6.5)"));
    // 6.5 is cut to 6, which equals the stored value, so nothing changes and no event is queued.
    EXPECT_TRUE(mapEvents().empty());
    EXPECT_EQ(Eval("MapConfiguration.GetMaxMajorPlayers()"), "1:6");
}

TEST_F(LuaConfigurationTest, HostileArgumentsGiveDefinedResults)
{
    // Every reader over values scripts should not send: each call returns or raises a Lua
    // error, nothing else (the sanitizers watch the conversions).
    const char* const values[] = {"0/0",     "1/0", "-1/0",  "1e300", "-0.0", "2^53 + 1", "string.rep('x', 1048576)",
                                  "'a\\0b'", "{}",  "print", "nil"};
    // Each %s stands for the value under test; a call with two of them gets the same value as key
    // and as content.
    const char* const calls[] = {
        "GameConfiguration.SetStartTurn(%s)",
        "GameConfiguration.SetGameSpeedType(%s)",
        "GameConfiguration.SetGameMode(%s)",
        "GameConfiguration.SetWorldBuilder(%s)",
        "GameConfiguration.SetValue(%s, %s)",
        "GameConfiguration.SetValueHash('K', %s)",
        "GameConfiguration.GetValue(%s)",
        "GameConfiguration.MakeHash(%s)",
        "GameConfiguration.GetAurevantUsageIDs(%s)",
        "GameConfiguration.GetParticipatingPlayerCount(%s)",
        "GameConfiguration.SetToDefaults(%s)",
        "MapConfiguration.SetScript(%s)",
        "MapConfiguration.SetMaxMinorPlayers(%s)",
        "GameConfiguration.GetTeamName(%s)",
        "GameConfiguration.AddEnabledMods(%s)",
    };
    for (const char* value : values)
        for (const char* call : calls)
        {
            std::string code = call;
            // Ends because no value contains "%s" itself. With "{}" the two-argument call becomes
            // SetValue({}, {}).
            for (size_t at = code.find("%s"); at != std::string::npos; at = code.find("%s"))
                code.replace(at, 2, value);
            const std::string result = Eval(code);
            // Searching backwards from position 0 can match just at the start, so this tests for
            // the prefix that Eval gives to raised errors.
            EXPECT_EQ(result.rfind("error", 0), std::string::npos) << code << " -> " << result;
        }
    // The function that checks its argument does raise, which also shows that the prefix test
    // above can detect an error.
    EXPECT_NE(Eval("GameConfiguration.SetParticipatingPlayerCount({})").rfind("error", 0), std::string::npos);
}

// The message that methods raise for a wrong self. Lua puts the script position in front, so the
// tests search for it inside the error text.
constexpr const char* kNotValid = "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'.";

TEST_F(LuaConfigurationTest, PlayerObjectsAreCachedAndCheckSelf)
{
    // Two lookups of one slot give the same table, and index 64 is nil because slots run from 0 to
    // 63. In "Set... or Get..." the setter returns nothing, which counts as nil, so the getter's
    // value is what gets compared: SetTeam(3.7) then reads 3.
    struct Case
    {
        const char* call;
        const char* expected;
    } const cases[] = {
        {"type(PlayerConfigurations[0]), type(PlayerConfigurations[63]), PlayerConfigurations[64]",
         "3:table,table,nil"},
        {"PlayerConfigurations[5] == PlayerConfigurations[5], PlayerConfiguration.TypeName",
         "2:true,PlayerConfiguration"},
        {"PlayerConfigurations[0]:GetStartingPosition().x, PlayerConfigurations[0]:GetStartingPosition().y",
         "2:-9999,-9999"},
        {"PlayerConfigurations[1]:GetNickName(), PlayerConfigurations[1]:GetLeaderName()", "2:,nil"},
        {"PlayerConfigurations[2]:SetTeam(3.7) or PlayerConfigurations[2]:GetTeam()", "1:3"},
        {"PlayerConfigurations[2]:SetValue('P_KEY', 'v') or PlayerConfigurations[2]:GetValue('P_KEY')", "1:v"},
        {"PlayerConfigurations[3]:GetHandicapTypeID(), PlayerConfigurations[3]:GetColor()", "2:-1,-1"},
        {"PlayerConfigurations[4]:SetLocked(1) or PlayerConfigurations[4]:IsLocked()", "1:true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;

    // The identifier is what follows the last '@': "a@b@c" gives "c". Without an '@' the result is
    // nil, while a name ending in '@' gives empty text.
    struct NameCase
    {
        const char* name;
        const char* identifier;
    } const names[] = {{"a@b@c", "1:c"}, {"abc", "1:nil"}, {"", "1:nil"}, {"x@", "1:"}};
    for (const NameCase& c : names)
    {
        m_pLive->GetPlayer(6)->SetNetworkName(c.name);
        EXPECT_EQ(Eval("PlayerConfigurations[6]:GetNetworkIdentifer()"), c.identifier) << c.name;
    }

    // '.' instead of ':', forged tables and other classes' instances.
    const char* const misuses[] = {
        "PlayerConfigurations[0].GetTeam()",
        "PlayerConfigurations[0].GetTeam({})",
        "PlayerConfiguration.GetTeam({__instance = PlayerConfigurations[0].__instance})",
        "PlayerConfiguration.GetTeam(setmetatable({__instance = 12345}, "
        "getmetatable(PlayerConfigurations[0])))",
        "PlayerConfiguration.GetTeam(PlayerConfigurations[0]:GetMapPin(1, 1))",
        "MapPinConfiguration.GetHexX(PlayerConfigurations[0])",
        "MapPinConfiguration.GetHexX({__instance = PlayerConfigurations[0].__instance})",
        "MapPinConfiguration.GetHexX(setmetatable({__instance = PlayerConfigurations[0].__instance}, "
        "getmetatable(PlayerConfigurations[0]:GetMapPin(1, 1))))",
    };
    // A script that breaks the class's instance cache gets fresh, working instances.
    EXPECT_EQ(Eval("(function() PlayerConfigurations[0]:GetMapPin(1, 1) "
                   "PlayerConfiguration.__instances = 5 MapPinConfiguration.__instances = nil "
                   "return PlayerConfigurations[0]:GetMapPin(2, 2):GetHexX() end)()"),
              "1:2");
    // These run after the script has overwritten both instance caches, so the self check must not
    // depend on the old ones. A copied __instance without the class's metatable is refused, and so
    // is the right metatable around an instance value of another class or a made-up number.
    for (const char* misuse : misuses)
    {
        const std::string result = Eval(misuse);
        EXPECT_NE(result.find(std::string(": ") + kNotValid), std::string::npos) << misuse << " -> " << result;
    }
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaConfigurationTest, MapPinsResolveByPlayerAndId)
{
    // The cases run in order on player 1's pins. GetMapPin creates a pin at a place that has none,
    // so the first case makes pin 0 and later ones find it again. A missing or non-numeric
    // coordinate gives nothing and uses up no id: the next pins are 1 and 2. Pin tables are keyed
    // by id from 0, and Lua's # does not count index 0, hence the added term.
    struct Case
    {
        const char* call;
        const char* expected;
    } const cases[] = {
        {"PlayerConfigurations[1]:GetMapPin(3, 4) == PlayerConfigurations[1]:GetMapPin(3, 4)", "1:true"},
        {"#PlayerConfigurations[1]:GetMapPins() + (PlayerConfigurations[1]:GetMapPins()[0] and 1 or 0)", "1:1"},
        {"PlayerConfigurations[1]:GetMapPin(3, 4):GetVisibility()", "1:-1"},
        {"PlayerConfigurations[1]:GetMapPin(3, 4):GetIconName(), PlayerConfigurations[1]:GetMapPin(3, "
         "4):GetName()",
         "2:ICON_MAP_PIN_TRIANGLE,"},
        {"PlayerConfigurations[1]:GetMapPin(3)", "0:"},
        {"PlayerConfigurations[1]:GetMapPin('a', 4)", "0:"},
        {"PlayerConfigurations[1]:GetMapPinID(0):GetHexY(), PlayerConfigurations[1]:GetMapPinID(7)", "1:4"},
        {"PlayerConfigurations[1]:GetMapPin(5, 5):GetID(), PlayerConfigurations[1]:GetMapPin(6, 6):GetID()", "2:1,2"},
        {"PlayerConfigurations[1]:DeleteMapPin(1)", "0:"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.expected) << c.call;
    // Pin 1 is deleted, so the ids have a gap. The keys are collected with pairs, which promises
    // no order, and sorted before comparing.
    EXPECT_EQ(Eval("(function() local keys = {} for k in pairs(PlayerConfigurations[1]:GetMapPins()) do "
                   "keys[#keys + 1] = k end table.sort(keys) return unpack(keys) end)()"),
              "2:0,2");
    // An instance kept across the deletion of its pin.
    ASSERT_TRUE(Run("KeptPin = PlayerConfigurations[1]:GetMapPinID(2) KeptPin:SetName('kept')"));
    // The kept instance works as long as its pin exists, and it also knows the player it belongs
    // to.
    EXPECT_EQ(Eval("KeptPin:GetName(), KeptPin:GetPlayerID()"), "2:kept,1");
    // A new pin is made right after the deletion, so an instance that merely remembered a storage
    // place could answer for the wrong pin.
    ASSERT_TRUE(Run("PlayerConfigurations[1]:DeleteMapPin(2) PlayerConfigurations[1]:GetMapPin(9, 9)"));
    const std::string stale = Eval("KeptPin:GetName()");
    EXPECT_NE(stale.find(kNotValid), std::string::npos) << stale;
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaConfigurationTest, NewPinsAreVisibleToTheLibrarysLocalPlayer)
{
    // Set before the library is loaded, so it can report player 5 as the local one.
    setenv("AUREVANT_SAMPLE_LOCAL_PLAYER", "5", 1);
    ASSERT_NE(LoadSample(), nullptr);
    // Visibility follows the local player, not the owner of the pin, who is player 2. With no
    // library loaded the pins of the previous test showed -1.
    EXPECT_EQ(Eval("PlayerConfigurations[2]:GetMapPin(7, 8):GetVisibility()"), "1:5");
    // The environment belongs to the process; a value left behind would reach libraries loaded by
    // later tests.
    unsetenv("AUREVANT_SAMPLE_LOCAL_PLAYER");
}

// UserOptionChanged records as "section/key/value", collected for the whole process.
struct OptionEventLog
{
    std::vector<std::string> lines;
    void On(const SerialEvent::UserOptionData* data)
    {
        // The name hash is written as a signed number, the form in which the expected lines are
        // built.
        lines.push_back(std::to_string(data->m_uSection) + "/" + std::to_string(int32_t(data->m_uNameHash)) + "/" +
                        std::to_string(data->m_iValue));
    }
    // The delegate keeps a pointer to this object, so it has to outlive the individual fixtures.
    static OptionEventLog& Get()
    {
        static OptionEventLog log;
        return log;
    }
    // Per case: the fixtures' tear-down drops every listener of the event systems, so a
    // subscription made once for the process is gone after the first case.
    static Events::ListenerDelegate Listener() { return Events::ListenerDelegate::Bind<&OptionEventLog::On>(&Get()); }
};

// The store source is a plain function without a context argument, so the current fixture's store
// is handed over through this global. It is null outside LuaUserConfigurationTest.
AppHost::Config* g_pOptionStore = nullptr;
AppHost::Config* OptionStore()
{
    return g_pOptionStore;
}

// Adds user options on top of the Lua fixture, backed by a store in memory that belongs to the
// test, and records the change events they send.
class LuaUserConfigurationTest : public LuaConfigurationTest
{
protected:
    void SetUp() override
    {
        LuaConfigurationTest::SetUp();
        // The options are declared and the store source is set before the user configuration is
        // reset and initialised, so that it starts out on this store. The event log is cleared and
        // subscribed last.
        UserConfiguration::DeclareUserOptions(m_Store);
        g_pOptionStore = &m_Store;
        UserConfiguration::SetStoreSourceForTests(&OptionStore);
        m_pUser = UserConfiguration::Get();
        m_pUser->ResetForTests();
        m_pUser->Initialize();
        OptionEventLog::Get().lines.clear();
        Events::Subscribe<SerialEvent::UserOptionChanged>(OptionEventLog::Listener());
    }
    void TearDown() override
    {
        // Everything that leads to m_Store is undone while the store still exists, and the base
        // fixture goes last because it deletes the script system.
        Events::Unsubscribe<SerialEvent::UserOptionChanged>(OptionEventLog::Listener());
        m_pUser->ResetForTests();
        UserConfiguration::SetStoreSourceForTests(nullptr);
        g_pOptionStore = nullptr;
        LuaConfigurationTest::TearDown();
    }
    // The events queued since the last call.
    std::vector<std::string> TakeEvents()
    {
        // Change events wait in a queue until published. The swap hands over the collected lines
        // and leaves the log empty for the next case.
        EventSystem_Serial::Publish();
        std::vector<std::string> lines;
        lines.swap(OptionEventLog::Get().lines);
        return lines;
    }

    AppHost::Config m_Store;
    UserConfiguration* m_pUser = nullptr;
};

TEST_F(LuaUserConfigurationTest, ValuesFollowTheCurrentKindAndAnnounceChanges)
{
    const std::string tag = std::to_string(UserConfiguration::kOptionChangedTag);
    const std::string k = std::to_string(int32_t(GameCore::MakeHashConstexpr("TestOption")));
    const std::string auto_ = std::to_string(int32_t(ConfigKey::AutoEndTurn));
    // State carries over from case to case. An option keeps the kind it has: a number stays a
    // number, so true is no change to 7, and nil or text is ignored. Setting the value it already
    // holds queues no event.
    struct Case
    {
        // A locked option refuses SetValue but accepts SetLockedValue. LockValue has no effect on
        // an option without a value, while SetLockedValue creates the value and locks it.
        // Restoring a checkpoint brings the old value back without an event, and without a saved
        // checkpoint it changes nothing.
        const char* statements;
        // The named options use one function both ways: IsAutoEndTurn() reads, while
        // IsAutoEndTurn(false) writes and returns nothing.
        const char* read;
        const char* expected;
        // Expected in order. Events carry whole numbers: 2.5 is announced as 2, NaN as 0 and 1e300
        // as 2147483647, although the option itself keeps a float.
        std::vector<std::string> events;
    } const cases[] = {
        {"UserConfiguration.SetValue('TestOption', 2)",
         "UserConfiguration.GetValue('TestOption')",
         "1:2",
         {tag + "/" + k + "/2"}},
        {"UserConfiguration.SetValue('TestOption', 2)", "UserConfiguration.GetValue('TestOption')", "1:2", {}},
        {"UserConfiguration.SetValue('TestOption', 7.9)",
         "UserConfiguration.GetValue('TestOption')",
         "1:7",
         {tag + "/" + k + "/7"}},
        // 7 is already true.
        {"UserConfiguration.SetValue('TestOption', true)", "UserConfiguration.GetValue('TestOption')", "1:7", {}},
        {"UserConfiguration.SetValue('TestOption', nil) UserConfiguration.SetValue('TestOption', 'x')",
         "UserConfiguration.GetValue('TestOption')",
         "1:7",
         {}},
        {"UserConfiguration.SetValue('FloatOption', 2.5)",
         "UserConfiguration.GetValue('FloatOption')",
         "1:2.5",
         {tag + "/" + std::to_string(int32_t(GameCore::MakeHashConstexpr("FloatOption"))) + "/2"}},
        {"UserConfiguration.SetValue('FloatOption', true)", "UserConfiguration.GetValue('FloatOption')", "1:2.5", {}},
        {"UserConfiguration.SetValue('FloatOption', 0/0) UserConfiguration.SetValue('FloatOption', 1e300)",
         "UserConfiguration.GetValue('FloatOption') > 1e30",
         "1:true",
         {tag + "/" + std::to_string(int32_t(GameCore::MakeHashConstexpr("FloatOption"))) + "/0",
          tag + "/" + std::to_string(int32_t(GameCore::MakeHashConstexpr("FloatOption"))) + "/2147483647"}},
        {"UserConfiguration.LockValue('AutoEndTurn', true) UserConfiguration.SetValue('AutoEndTurn', true)",
         "UserConfiguration.IsAutoEndTurn(), UserConfiguration.IsValueLocked('AutoEndTurn')",
         "2:false,true",
         {tag + "/" + auto_ + "/1"}},
        {"UserConfiguration.SetLockedValue('AutoEndTurn', true)",
         "UserConfiguration.IsAutoEndTurn()",
         "1:true",
         {tag + "/" + auto_ + "/1"}},
        {"UserConfiguration.LockValue('AutoEndTurn')",
         "UserConfiguration.IsAutoEndTurn(), "
         "UserConfiguration.IsValueLocked('AutoEndTurn')",
         "2:false,false",
         {}},
        {"UserConfiguration.LockValue('NoValueYet', true)",
         "UserConfiguration.IsValueLocked('NoValueYet')",
         "1:false",
         {}},
        {"UserConfiguration.SetLockedValue('NoValueYet', 4)",
         "UserConfiguration.IsValueLocked('NoValueYet'), "
         "UserConfiguration.GetValue('NoValueYet')",
         "2:true,4",
         {tag + "/" + std::to_string(int32_t(GameCore::MakeHashConstexpr("NoValueYet"))) + "/4"}},
        {"UserConfiguration.IsAutoEndTurn(true)",
         "UserConfiguration.IsAutoEndTurn(false)",
         "0:",
         {tag + "/" + auto_ + "/1", tag + "/" + auto_ + "/0"}},
        {"UserConfiguration.RestoreCheckpoint()", "UserConfiguration.IsAutoEndTurn()", "1:false", {}},
        {"UserConfiguration.SaveCheckpoint() UserConfiguration.IsAutoEndTurn(true) "
         "UserConfiguration.RestoreCheckpoint() UserConfiguration.RestoreCheckpoint()",
         "UserConfiguration.IsAutoEndTurn()",
         "1:false",
         {tag + "/" + auto_ + "/1"}},
        {"UserConfiguration.SetCivicsTreeSearchString('abc') UserConfiguration.SetTechTreeFilterIndex(3.9)",
         "UserConfiguration.GetCivicsTreeSearchString(), UserConfiguration.GetTechTreeFilterIndex(), "
         "UserConfiguration.GetTechTreeSearchString()",
         "3:abc,3,nil",
         {}},
        {"UserConfiguration.SetValue('', 1) UserConfiguration.SetValue({}, 1)",
         "UserConfiguration.GetValue('')",
         "0:",
         {}},
        {"UserConfiguration.TutorialLevel(2)",
         "UserConfiguration.TutorialLevel()",
         "1:2",
         {tag + "/" + std::to_string(int32_t(ConfigKey::TutorialLevel)) + "/2"}},
    };
    // Discards events queued during set-up, which would otherwise count towards the first case.
    TakeEvents();
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(c.statements)) << c.statements;
        EXPECT_EQ(Eval(c.read), c.expected) << c.statements;
        // Taken after the read, because a read may write as well: the case reading with
        // IsAutoEndTurn(false) expects the 1 from its statement and then the 0 from its read.
        EXPECT_EQ(TakeEvents(), c.events) << c.statements;
    }
    EXPECT_TRUE(m_Reports.empty());
}

TEST_F(LuaUserConfigurationTest, CommittedOptionsReachTheOptionsFile)
{
    // CommitToOptions carries the values from the user configuration to the store; saving the
    // store to a file is a separate step.
    ASSERT_TRUE(Run("UserConfiguration.IsAutoEndTurn(true) UserConfiguration.TutorialLevel(3) "
                    "UserConfiguration.CommitToOptions()"));
    const std::string file = m_Home + "/UserOptions.txt";
    ASSERT_TRUE(m_Store.Save(file.c_str()));
    AppHost::Config reread;
    // A second store with the same declarations reads the file, so the values checked come from
    // disk and not from memory.
    UserConfiguration::DeclareUserOptions(reread);
    ASSERT_TRUE(reread.Load(file.c_str()));
    EXPECT_EQ(reread.GetInt(AppHost::Config::SectionId("Gameplay"), AppHost::Config::KeyId("AutoEndTurn")), 1);
    EXPECT_EQ(reread.GetInt(AppHost::Config::SectionId("Tutorial"), AppHost::Config::KeyId("TutorialLevel")), 3);
}

TEST_F(LuaConfigurationTest, DirtySetsCollectWhatMessagesName)
{
    constexpr uint32_t kType = GameCore::MakeHashConstexpr("UNIT_MOVED");
    constexpr uint32_t kMarked = 0x1001;
    constexpr uint32_t kUnmarked = 0x1002;
    // Marks the pair of message type and key: 1 makes the key count for dirty sets, 0 does not.
    GameCore::SetDirtyMessageKey(kType, kMarked, 1);
    GameCore::SetDirtyMessageKey(kType, kUnmarked, 0);
    // Set is a global on purpose, so that it lives on between the separate chunks. Event 0 and a
    // missing event are ignored.
    ASSERT_TRUE(Run("Set = DirtyComponents.Create() Set:AddEvent('UNIT_MOVED') Set:AddEvent(0) Set:AddEvent()"));
    // Returns how many sets took the component: one for the marked key, none for the unmarked key
    // of the same message type.
    EXPECT_EQ(GameCore::AddDirtyComponent(kType, kMarked, ComponentID{2, 1, 40}), 1u);
    EXPECT_EQ(GameCore::AddDirtyComponent(kType, kUnmarked, ComponentID{2, 1, 41}), 0u);
    ASSERT_TRUE(Run("Set:AddComponent(3, 17, 1) Set:AddComponent(3, 17, 1) Set:AddComponent(3, 17) "
                    "Set:AddComponent(1e300, 0/0, -1e300)"));
    // Three members: 2/40 from the message, 3/17 once despite being added again, and the extreme
    // values. The call without its third argument adds no member either.
    EXPECT_EQ(Eval("Set:GetCount()"), "1:3");
    // Out-of-range numbers are brought into range: 1e300 as a player becomes 32767, and NaN as an
    // id becomes 0.
    EXPECT_EQ(Eval("(function() local out = {} for player, id in Set:Members() do out[#out + 1] = player .. "
                   "'/' .. id "
                   "end return table.concat(out, ' ') end)()"),
              "1:2/40 3/17 32767/0");
    ASSERT_TRUE(Run("Set:Clear()"));
    // Clear empties the set but leaves it usable, and walking the empty set yields no entry.
    EXPECT_EQ(Eval("Set:GetCount(), (function() for p in Set:Members() do return 'entry' end return 'none' end)()"),
              "2:0,none");
    const char* const misuses[] = {
        "Set.GetCount()",
        "DirtyComponents.Destroy({__instance = Set.__instance})",
        "Set.GetCount(setmetatable({__instance = PlayerConfigurations[0].__instance}, getmetatable(Set)))",
        "PlayerConfiguration.GetTeam(Set)",
    };
    // Destroy checks its argument like the methods do: the refused table must leave the real set
    // alive, since it is destroyed properly below.
    for (const char* misuse : misuses)
    {
        const std::string result = Eval(misuse);
        EXPECT_NE(result.find(kNotValid), std::string::npos) << misuse << " -> " << result;
    }
    ASSERT_TRUE(Run("DirtyComponents.Destroy(Set)"));
    // The script still holds the table, but its set is gone, so the call raises the usual message.
    EXPECT_NE(Eval("Set:GetCount()").find(kNotValid), std::string::npos);
    // The key is still marked, yet no set takes the component: destroying the set also ended its
    // interest in the message.
    EXPECT_EQ(GameCore::AddDirtyComponent(kType, kMarked, ComponentID{2, 1, 42}), 0u);
    EXPECT_TRUE(m_Reports.empty());
}
} // namespace LuaConfigurationTests
