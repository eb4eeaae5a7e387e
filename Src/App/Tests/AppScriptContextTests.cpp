// What the application's script threads receive: the installation order, failing rows,
// shared libraries and own tables, the enumeration tables, GameCore, the end-of-frame
// collector step, and many contexts made and destroyed.
#include "App/GameCoreSupport/Host/GameCoreLua.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/ContextInstallation.h"
#include "App/Scripting/Tests/ScriptTestSupport.h"
#include "App/Vlq6App.h"
#include "GameCoreSupport/GameCoreTestSupport.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaSystem/ThreadEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace AppScriptContextTests
{
using Context = std::unique_ptr<LuaSystem::LuaThread>;

using Reports = ScriptTestSupport::ErrorCapture;

// Creates a context and runs the full installation on it. The caller owns the returned thread, and
// a test keeps it in a local so that it is destroyed before TearDown deletes the system.
Context NewContext(App::AppLuaScriptSystem* system)
{
    Context context(system->CreateContext(0));
    system->InitializeContext(context.get());
    return context;
}

// The global `name` of the thread as text, after running `code` in it.
constexpr auto& Eval = ScriptTestSupport::EvalToString;

// Counts the entries of the main state's global `name`, which must be a table because lua_next
// walks it. The lock is held for the whole walk, and the main state's stack ends at the height it
// had on entry.
int CountTable(lua_State* main, const char* name, bool collect)
{
    LuaSystem::ScopedLock lock;
    // Entries that a weak table holds for dead objects stay visible until a collection clears
    // them, so a count of such a table means something only after a full cycle.
    if (collect)
        lua_gc(main, LUA_GCCOLLECT, 0);
    lua_getglobal(main, name);
    int count = 0;
    lua_pushnil(main);
    while (lua_next(main, -2))
    {
        ++count;
        // Pops just the value: the key has to stay on top, as lua_next takes it to find the next
        // entry. The final call pops the last key itself, which leaves only the table for the pop
        // below.
        lua_pop(main, 1);
    }
    lua_pop(main, 1);
    return count;
}

// Gives each test its own script system. GoogleTest runs TearDown after the test body has
// returned, so contexts held in locals of the body are gone by the time the system is deleted.
class AppScriptContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSystem = App::AppLuaScriptSystem::Create();
        // A fatal failure here makes GoogleTest skip the test body, so the tests use m_pSystem
        // without checking it. TearDown still runs in that case.
        ASSERT_NE(m_pSystem, nullptr);
    }
    void TearDown() override { App::AppLuaScriptSystem::Delete(); }
    // Fills the tool hooks the installation reaches.
    App::Vlq6App m_App;
    // Not owned through this pointer: the static Create and Delete pair controls the lifetime.
    App::AppLuaScriptSystem* m_pSystem = nullptr;
};

// Records each row as its step number and name while a real context is installed, then compares
// the whole list. Rows may share a number, as the ten rows of step 17 do, and their order within
// the step counts too. Adding, renaming or moving a row therefore means changing this list.
TEST_F(AppScriptContext, RowsRunInTheApplicationsOrder)
{
    // Transcribed once from the order the application's threads are set up in.
    const std::vector<std::string> expected = {"1 SetupEnvironment",
                                               "1 InstallEvents",
                                               "2 DIra",
                                               "2 StrategicView",
                                               "3 UI",
                                               "4 UILens",
                                               "5 SimUnitSystem",
                                               "6 AssetPreview",
                                               "7 NetGameCore",
                                               "8 GameConfiguration",
                                               "9 MapConfiguration",
                                               "10 UserConfiguration",
                                               "11 PlayerConfigurations",
                                               "12 EnumTables",
                                               "13 DirtyComponents",
                                               "14 LuaEvents",
                                               "15 UIEnumsLibrary",
                                               "16 AppUIEnumsLibrary",
                                               "17 Search",
                                               "17 Achievements",
                                               "17 Input",
                                               "17 Locale",
                                               "17 Modding",
                                               "17 DB",
                                               "17 GameInfo",
                                               "17 GlobalParameters",
                                               "17 Path",
                                               "17 Options",
                                               "17 Matchmaking",
                                               "18 LuaMatchmakingEnumsLibrary",
                                               "19 Network",
                                               "20 LuaNetworkEnumsLibrary",
                                               "21 Benchmark",
                                               "21 Steam",
                                               "21 GameEvents",
                                               "22 Automation",
                                               "23 OmbrelLive",
                                               "24 GameplayFunctions"};
    std::vector<std::string> trace;
    // The lambda captures nothing so that it can be passed as a plain function with a user
    // pointer; the vector travels through that pointer and must outlive the registration.
    App::SetInstallationListener(
        [](void* user, const App::InstallStep& step) {
            static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(step.step) + " " + step.name);
        },
        &trace);
    // Set up before the context is created, so that errors reported during the installation are
    // collected.
    Reports reports;
    Context context = NewContext(m_pSystem);
    // The listener is not tied to the context or the fixture. Left in place, it would keep
    // pointing at this test's local vector after the test ends.
    App::SetInstallationListener(nullptr, nullptr);
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(reports.lines.empty()) << reports.All();

    // What each kind of row leaves in the thread.
    lua_State* thread = context->GetThread();
    // Results are compared as text. The `..` cases join several answers without a separator, so
    // three tables read "tabletabletable". A write to the Locale proxy raises an error, which
    // pcall turns into false.
    const struct
    {
        const char* expression;
        const char* value;
    } cases[] = {
        {"type(rawget)", "nil"},                          // sandboxed
        {"type(IsNull)", "function"},                     // DIra
        {"StrategicView_GetReferenceMapAlpha()", "0.5"},  // plain globals
        {"pcall(function() Locale.X = 1 end)", "false"},  // library proxy
        {"type(GameConfiguration.MakeHash)", "function"}, // thread table
        {"type(DirtyComponents.Create)", "function"},
        {"type(PlayerConfigurations[63])", "table"},
        {"TeamTypes.NO_TEAM", "-1"},        // enumerations
        {"PopupPriority.Default", "10000"}, // copied from the main state
        {"ButtonStates.eDisabled", "3"},
        {"getmetatable(LuaEvents)", "false"},
        {"type(Benchmark) .. type(Automation) .. type(GameEvents)", "tabletabletable"},
        {"type(OmbrelLive.IsFullyLoggedIn)", "function"},
        {"GameCore", "nil"}, // a separate operation
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(thread, c.expression), c.value) << c.expression;
}

TEST_F(AppScriptContext, FailingRowIsReportedAndLaterRowsRun)
{
    using enum App::InstallKind;
    // Rows that mix working and failing installers, with the environment set up first. A
    // ThreadTable row with a null filler still leaves a table, as Before and After show, while the
    // library whose opener raises an error leaves its global nil.
    const App::InstallStep steps[] = {
        {0, "Sandbox", Installer, nullptr, nullptr,
         [](lua_State*, LuaSystem::LuaThread* thread) { thread->SetupEnvironment(1); }},
        {1, "Before", ThreadTable, nullptr},
        {2, "Broken", ThreadTable, [](lua_State* state) { luaL_error(state, "filler gave up"); }},
        {3, "After", ThreadTable, nullptr},
        {4, "BrokenLibrary", Library, nullptr, [](lua_State* state) { return luaL_error(state, "no library"); }},
        {5, "Last", MainStateTable,
         [](lua_State* state) {
             // The filler finds the table to fill on top of the stack; once the number is pushed
             // the table sits at -2. The entry is read further down as the plain global Seven of
             // the thread.
             lua_pushinteger(state, 7);
             lua_setfield(state, -2, "Seven");
         }},
    };
    Reports reports;
    // InitializeContext is left out on purpose, so the thread receives the rows above and nothing
    // from the application's own list.
    Context context(m_pSystem->CreateContext(0));
    App::RunContextInstallation(m_pSystem->GetMainState(), context.get(), steps, std::size(steps));
    // Fatal because the next two lines index the reports. They arrive in row order: step 2 first,
    // then step 4.
    ASSERT_EQ(reports.lines.size(), 2u) << reports.All();
    EXPECT_NE(reports.lines[0].find("filler gave up"), std::string::npos);
    EXPECT_NE(reports.lines[1].find("no library"), std::string::npos);
    lua_State* thread = context->GetThread();
    EXPECT_EQ(Eval(thread, "type(Before) .. type(After) .. type(BrokenLibrary)"), "tabletablenil");
    EXPECT_EQ(Eval(thread, "Seven"), "7");
}

TEST_F(AppScriptContext, ContextsShareLibrariesThroughOwnProxiesAndOwnTables)
{
    Context first = NewContext(m_pSystem);
    Context second = NewContext(m_pSystem);
    lua_State* main = m_pSystem->GetMainState();
    // Held for the rest of the test, since the stacks are handled directly from here on. Being
    // declared after the contexts, it is released before they are destroyed.
    LuaSystem::ScopedLock lock;
    // Moves a thread's global onto the main state's stack, because lua_rawequal can compare only
    // values on one stack. lua_xmove works here because the threads belong to the same Lua
    // universe as the main state.
    const auto field = [&](lua_State* thread, const char* name) {
        lua_getglobal(thread, name);
        lua_xmove(thread, main, 1);
    };
    field(first->GetThread(), "Locale");
    field(second->GetThread(), "Locale");
    EXPECT_FALSE(lua_rawequal(main, -1, -2)); // two proxies...
    ASSERT_TRUE(lua_getmetatable(main, -1));
    lua_getfield(main, -1, "__index");
    ASSERT_TRUE(lua_getmetatable(main, -3));
    lua_getfield(main, -1, "__index");
    EXPECT_TRUE(lua_rawequal(main, -1, -3)); // ...of one table
    // The table behind the proxy's __index is the very one the main state holds under the same
    // global name.
    lua_getglobal(main, "Locale");
    EXPECT_TRUE(lua_rawequal(main, -1, -2));
    // Seven values have piled up by now. The checks use indexes relative to the top, so clearing
    // the stack only keeps it from growing.
    lua_settop(main, 0);

    // Unlike a library, a thread table is built anew for each context, so the two must differ.
    field(first->GetThread(), "GameConfiguration");
    field(second->GetThread(), "GameConfiguration");
    EXPECT_TRUE(lua_istable(main, -1));
    EXPECT_FALSE(lua_rawequal(main, -1, -2));
    // The enumeration libraries are built once: a second context finds the first tables.
    for (const char* name : {"LensLayers", "Keys"})
    {
        field(first->GetThread(), name);
        field(second->GetThread(), name);
        EXPECT_TRUE(lua_istable(main, -1)) << name;
        EXPECT_TRUE(lua_rawequal(main, -1, -2)) << name;
    }
    lua_settop(main, 0);
}

TEST_F(AppScriptContext, EnumerationTables)
{
    Context context = NewContext(m_pSystem);
    lua_State* thread = context->GetThread();
    // Some cases check two entries at once by joining or adding them: "9,23" covers both ends of
    // the district range. Others pin names that share a value, such as VK_ALT and VK_MENU at 108.
    const struct
    {
        const char* expression;
        const char* value;
    } cases[] = {
        {"InterfaceModeTypes.DEBUG", "372882022"},
        {"InterfaceModeTypes.NONE", "-1"},
        {"GameModeTypes.LAN", "20463770"},
        {"CursorTypes.NORMAL", "-2047893672"},
        {"CursorTypes.WAIT", "547071007"},
        {"CursorTypes.RANGE_ATTACK", "-46722710"},
        {"AurevantLevelTypes.AUREVANT_LEVEL_TRIBE", "-1326201180"},
        {"LensLayers.NUM_LENS_LAYERS", "54"},
        {"LensLayers.DISTRICTS_FIRST .. ',' .. LensLayers.DISTRICTS_LAST", "9,23"},
        {"SaveLocationOptions.QUICKSAVE + SaveLocationOptions.AUTOSAVE", "6"},
        {"MilitaryFormationTypes.ARMY_MILITARY_FORMATION", "2"},
        {"TutorialLevel.LEVEL_TBS_FAMILIAR", "1"},
        {"PlayerTypes.OBSERVER", "1000"},
        {"Keys.VK_SPACE .. ',' .. Keys.VK_ALT .. ',' .. Keys.VK_MENU", "100,108,108"},
        {"MouseEvents.MouseFirst .. ',' .. MouseEvents.MouseMove", "12,12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(thread, c.expression), c.value) << c.expression;

    // A thread's own table keeps its fields and gains the entries.
    ASSERT_TRUE(LuaSystem::RunString(thread, "TeamTypes = { MINE = 5 }"));
    // The context already had its enumeration tables, and the script has just replaced one of
    // them. NO_TEAM reading -1 beside MINE shows that the entries go into the table found there,
    // not into a new one.
    ASSERT_TRUE(LuaSystem::InstallEnumTables(thread));
    EXPECT_EQ(Eval(thread, "TeamTypes.MINE .. ',' .. TeamTypes.NO_TEAM"), "5,-1");
}

TEST_F(AppScriptContext, HashedEntriesAgreeWithAnIndependentOracle)
{
    Context context = NewContext(m_pSystem);
    lua_State* thread = context->GetThread();
    std::string dump;
    {
        // Covers only the walk over the tables and is released before the Python process starts.
        LuaSystem::ScopedLock lock;
        for (const char* name :
             {"GameStateTypes", "InterfaceModeTypes", "PlotHighlightTypes", "CombatTypes", "GameModeTypes",
              "TurnTimerTypes", "TurnLimitTypes", "CursorTypes", "AurevantLevelTypes"})
        {
            lua_getglobal(thread, name);
            ASSERT_TRUE(lua_istable(thread, -1)) << name;
            lua_pushnil(thread);
            while (lua_next(thread, -2))
            {
                // Writes one line per entry, such as "InterfaceModeTypes.NONE -1"; the cast keeps
                // decimals out of the number. Keys must be strings, because lua_tostring converts
                // a numeric key in place and that would confuse lua_next. The order of the lines
                // is whatever lua_next yields.
                dump += std::string(name) + "." + lua_tostring(thread, -2) + " " +
                        std::to_string(static_cast<long long>(lua_tonumber(thread, -1))) + "\n";
                lua_pop(thread, 1);
            }
            lua_pop(thread, 1);
        }
    }
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("script-enums-" + std::to_string(::getpid()) + ".txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script reads it.
    std::ofstream(file) << dump;
    const std::string oracle = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/script_enum_oracle.py";
    // Exit code 0 means agreement. The check is not fatal, so the file is removed after a mismatch
    // as well.
    EXPECT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(oracle) + " " + GameCoreTest::Quote(file.string())), 0)
        << dump;
    std::filesystem::remove(file);
}

TEST_F(AppScriptContext, FrameEndStepsOnlyInTheLoadGameViewAndNeverWaits)
{
    // The counter is static and carries over between tests, so the checks compare against this
    // starting value and not against zero.
    const uint64_t before = App::AppLuaScriptSystem::FrameEndStepCount();
    m_pSystem->EndFrame(); // no application: not loading
    EXPECT_FALSE(m_pSystem->StepAtFrameEnd(false));
    EXPECT_EQ(App::AppLuaScriptSystem::FrameEndStepCount(), before);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(m_pSystem->StepAtFrameEnd(true));
    EXPECT_EQ(App::AppLuaScriptSystem::FrameEndStepCount(), before + 3);

    // Another thread holds the Lua lock: the frame skips its step at once.
    std::promise<void> held, release;
    // The holder signals only once it has the lock, so the wait below guarantees that the lock is
    // taken before the step is tried. Checks made while this thread runs must not be fatal: an
    // early return would destroy a joinable std::thread and end the process.
    std::thread holder([&] {
        LuaSystem::ScopedLock lock;
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    const auto start = std::chrono::steady_clock::now();
    // The holder lets go only after this call has returned, so the step has to give up without the
    // lock. The time limit also rules out a long timed wait.
    EXPECT_FALSE(m_pSystem->StepAtFrameEnd(true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    release.set_value();
    holder.join();
    // A skipped step is not counted: the total stays at the three steps taken above.
    EXPECT_EQ(App::AppLuaScriptSystem::FrameEndStepCount(), before + 3);
}

TEST_F(AppScriptContext, ManyContextsLeaveNothingBehind)
{
    lua_State* main = m_pSystem->GetMainState();
    // Counted without a collection, so a destroyed context must have left Threads at once.
    // WeakThreads is counted after a collection, which may be what clears its entries.
    const int threads = CountTable(main, "Threads", false);
    const int weak = CountTable(main, "WeakThreads", true);
    // Bytes in use after a full collection. Lua reports whole kilobytes and the remainder
    // separately: 300 and 12 give 300 * 1024 + 12 = 307212.
    const auto memory = [&] {
        LuaSystem::ScopedLock lock;
        lua_gc(main, LUA_GCCOLLECT, 0);
        return lua_gc(main, LUA_GCCOUNT, 0) * 1024 + lua_gc(main, LUA_GCCOUNTB, 0);
    };
    // The baseline is taken after the first round because the first context also builds what later
    // ones share, such as the enumeration libraries. The 4096 bytes allowed over the other 199
    // rounds come to about 20 per round, so even a small object kept by each context would show.
    int afterFirst = 0;
    for (int round = 0; round < 200; ++round)
    {
        Context context = NewContext(m_pSystem);
        // An event object and its handler thread go with the context.
        ASSERT_TRUE(LuaSystem::RunString(context->GetThread(), "LuaEvents.Cycle.Add(function() end)"));
        // Destroys the context before memory is measured, so the baseline does not include a
        // living one.
        context.reset();
        if (round == 0)
            afterFirst = memory();
    }
    EXPECT_EQ(CountTable(main, "Threads", false), threads);
    EXPECT_EQ(CountTable(main, "WeakThreads", true), weak);
    // Only growth means something stayed behind: the collector may shrink its string table
    // once the first contexts' strings are gone.
    EXPECT_LE(memory() - afterFirst, 4 * 1024);
}
} // namespace AppScriptContextTests
