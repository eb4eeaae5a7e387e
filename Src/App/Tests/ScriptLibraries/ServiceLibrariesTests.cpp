// The application's service libraries for scripts ("Path", "Achievements", the network
// enumerations), called from a context of the script system with its whole installation.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/SteamStandIns.h"
#include "App/Vlq6App.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace ServiceLibrariesTests
{
class ScriptLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LocalMachineEventSystem::RegisterEvents();
        m_pSystem = App::AppLuaScriptSystem::Create();
        ASSERT_NE(m_pSystem, nullptr);
        m_pContext.reset(m_pSystem->CreateContext(0));
        m_pSystem->InitializeContext(m_pContext.get());
    }
    void TearDown() override
    {
        m_pContext.reset();
        App::AppLuaScriptSystem::Delete();
        Events::DestroySystems();
    }

    // "<number of results>:<first result>", or "error" when the call raises.
    std::string Call(const std::string& call)
    {
        lua_State* thread = m_pContext->GetThread();
        const std::string code = "local n = select('#', " + call + ") local v = (" + call +
                                 ") r = n .. ':' .. tostring(v)";
        if (!LuaSystem::RunString(thread, code.c_str()))
            return "error";
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        std::string result = lua_tostring(thread, -1) ? lua_tostring(thread, -1) : "";
        lua_pop(thread, 1);
        return result;
    }

    App::AppLuaScriptSystem* m_pSystem = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> m_pContext;
};

TEST_F(ScriptLibraryTest, PathSplitsAndNormalizesUtf8Paths)
{
    const std::string longName(300, 'x');
    const struct
    {
        std::string call;
        std::string expected;
    } cases[] = {
        {"Path.GetDirectoryName('Mods/a.txt')", "1:Mods/"},
        {"Path.GetDirectoryName('C:/Games/a.txt')", "1:/Games/"},
        {"Path.GetDirectoryName('a.txt')", "1:"},
        {"Path.GetExtension('old.dir/readme')", "1:"},
        {"Path.GetExtension('a.tar.gz')", "1:.gz"},
        {"Path.GetFileName('C:file.txt')", "1:file.txt"},
        {"Path.GetFileName('plain')", "1:plain"},
        {"Path.GetFileName('M\xC3\xBCll\\\\\xC3\xA4.txt')", "1:\xC3\xA4.txt"},
        {"Path.GetFileNameWithoutExtension('x/archive.tar.gz')", "1:archive.tar"},
        {"Path.NormalizePath('a\\\\b//c')", "1:a/b/c"},
        {"Path.NormalizePath('//server//share')", "1://server/share"},
        {"Path.UsesExtension('a.txt', '.TXT')", "1:true"},
        {"Path.UsesExtension('a.LUA', 'lua')", "1:false"},
        {"Path.UsesExtension('a', '')", "1:false"},
        // Cut to 259 characters before the path function sees it: the extension is gone.
        {"Path.GetExtension('d/" + longName + ".txt')", "1:"},
        {"#Path.GetFileName('d/" + longName + ".txt')", "1:257"},
        {"Path.GetFileName()", "error"},
        {"Path.UsesExtension('a.txt')", "error"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
}

TEST_F(ScriptLibraryTest, AchievementsForwardToTheAchievementsObject)
{
    // Before the achievements step every function gives no value.
    for (const char* call :
         {"Achievements.IsAchievementUnlocked('ACH_QUIET_YEAR')", "Achievements.GetStat('STAT_DISTANCE')",
          "Achievements.GetAchievementHash('ACH_QUIET_YEAR')", "Achievements.GetAchievementName(1)",
          "Achievements.GetAchievementDisplayName('ACH_QUIET_YEAR')",
          "Achievements.GetAchievementDescription('ACH_QUIET_YEAR')"})
        EXPECT_EQ(Call(call), "0:nil") << call;

    App::Vlq6App app;
    ASSERT_TRUE(app.SetupAchievements());
    // The hashes against Python's CRC-32, complemented and read as signed 32-bit numbers.
    const char* names[] = {"ACH_FIRST_HARVEST", "ACH_RIVER_CROSSING", "ACH_QUIET_YEAR"};
    std::string command = "python3 -c \"import zlib,sys\nfor n in sys.argv[1:]:\n h = zlib.crc32(n.encode()) ^ "
                          "0xFFFFFFFF\n print(h - (1 << 32) if h >= 1 << 31 else h)\"";
    for (const char* name : names)
        command += std::string(" ") + name;
    FILE* python = popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    for (const char* name : names)
    {
        long long expected = 0;
        ASSERT_EQ(std::fscanf(python, "%lld", &expected), 1);
        const std::string hash = "Achievements.GetAchievementHash('" + std::string(name) + "')";
        EXPECT_EQ(Call(hash), "1:" + std::to_string(expected)) << name;
        EXPECT_EQ(Call("Achievements.GetAchievementName(" + hash + ")"), std::string("1:") + name);
    }
    EXPECT_EQ(pclose(python), 0);

    const struct
    {
        const char* call;
        const char* expected;
    } cases[] = {
        {"Achievements.GetAchievementName(12345)", "1:"},
        {"Achievements.GetStat('STAT_DISTANCE')", "1:0"},
        {"Achievements.GetStat('STAT_NOSUCH')", "0:nil"},
        {"Achievements.GetAchievementDisplayName('ACH_QUIET_YEAR')", "1:Quiet Year"},
        {"Achievements.GetAchievementDescription('ACH_NOSUCH')", "1:"},
        {"Achievements.IsAchievementUnlocked('ACH_QUIET_YEAR')", "1:false"},
        {"Achievements.GetStat()", "error"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Call(entry.call), entry.expected) << entry.call;
    ASSERT_TRUE(app.GetAchievements()->UnlockAchievement("ACH_QUIET_YEAR"));
    EXPECT_EQ(Call("Achievements.IsAchievementUnlocked('ACH_QUIET_YEAR')"), "1:true");
}

TEST_F(ScriptLibraryTest, NetworkEnumerationsAreGlobalsOfEveryContext)
{
    std::unique_ptr<LuaSystem::LuaThread> second(m_pSystem->CreateContext(0));
    m_pSystem->InitializeContext(second.get());
    const struct
    {
        const char* table;
        int entries;
        const char* sample;
        const char* value;
    } tables[] = {
        {"ServerType", 6, "SERVER_TYPE_HOTSEAT", "5"},  {"JoinGameErrorType", 2, "JOINGAME_ROOM_FULL", "1"},
        {"ChatTargetTypes", 4, "CHATTARGET_TEAM", "-3"}, {"KickReason", 9, "KICK_MOD_ERROR", "8"},
        {"TransportType", 3, "TRANSPORT_STEAM", "2"},   {"NetPlayerTypes", 1, "INVALID_PLAYERID", "-1"},
        {"NetlaceTypes", 1, "NETLACE_INVALID_ID", "-1"},
    };
    for (LuaSystem::LuaThread* context : {m_pContext.get(), second.get()})
        for (const auto& entry : tables)
        {
            const std::string code = std::string("local n = 0 for _ in pairs(") + entry.table +
                                     ") do n = n + 1 end r = n .. ':' .. tostring(" + entry.table + "." +
                                     entry.sample + ")";
            ASSERT_TRUE(LuaSystem::RunString(context->GetThread(), code.c_str())) << entry.table;
            LuaSystem::ScopedLock lock;
            lua_getglobal(context->GetThread(), "r");
            EXPECT_EQ(std::string(lua_tostring(context->GetThread(), -1)),
                      std::to_string(entry.entries) + ":" + entry.value)
                << entry.table;
            lua_pop(context->GetThread(), 1);
        }
    // The matchmaking enumerations stay an empty table of the main state.
    LuaSystem::ScopedLock lock;
    lua_State* main = m_pSystem->GetMainState();
    lua_getglobal(main, "LuaMatchmakingEnumsLibrary");
    ASSERT_TRUE(lua_istable(main, -1));
    lua_pushnil(main);
    EXPECT_EQ(lua_next(main, -2), 0);
    lua_pop(main, 1);
}
} // namespace ServiceLibrariesTests
