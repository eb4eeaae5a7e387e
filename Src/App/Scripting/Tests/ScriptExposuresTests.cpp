// The start-up registration list of script functions, and the application's contexts
// receiving them.
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/ScriptExposures.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Registers the list twice and compares the registry's names with one exact sequence, so a second
// registration that appended entries again, or a changed order, fails the comparison.
TEST(ScriptExposures, StartUpListRegistersItsEntriesOnceAndContextsReceiveThem)
{
    TypeExposures::GlobalRegistry& registry = TypeExposures::GetGlobalRegistry();
    App::RegisterScriptExposures();
    App::RegisterScriptExposures();
    // Kept from before the script system exists, so the check at the end shows that creating,
    // initializing and deleting it leaves the registry's count alone.
    const uint64_t after = registry.m_uEntryCount;
    std::vector<std::string> names;
    for (uint64_t i = 0; i < registry.m_uEntryCount; ++i)
        names.emplace_back(registry.m_aEntries[i].m_pName);
    // The list's entries, in its order, each once (nothing else registers in this binary).
    const std::vector<std::string> expected = {"IsNull", "TypeInfo", "ReferenceCurrentGameCoreEvent",
                                               "ReleaseGameCoreEvent", "LookUpControl"};
    EXPECT_EQ(names, expected);

    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    ASSERT_NE(system, nullptr);
    {
        // The inner block destroys the context before the system that created it is deleted.
        std::unique_ptr<LuaSystem::LuaThread> context(system->CreateContext(0));
        system->InitializeContext(context.get());
        lua_State* thread = context->GetThread();
        // One string checks three things: IsNull prints under its registered name, a second list
        // entry is a function, and the global rawset is absent from an initialized context.
        ASSERT_TRUE(LuaSystem::RunString(
            thread, "r = tostring(IsNull) .. '|' .. type(ReleaseGameCoreEvent) .. '|' .. type(rawset)"));
        // Declared after the context, so the lock is released before the context is destroyed.
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "r");
        EXPECT_STREQ(lua_tostring(thread, -1), "CFunction: IsNull|function|nil");
        lua_pop(thread, 1);
    }
    App::AppLuaScriptSystem::Delete();
    EXPECT_EQ(registry.m_uEntryCount, after);
}
} // namespace

namespace
{
TEST(AppScriptSystem, ScriptListingAndPathsWithoutCatalogs)
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    ASSERT_NE(system, nullptr);
    std::vector<std::u16string> paths;
    // The list is checked for emptiness after the calls with 2 and 1; for 0 just the answer is
    // checked.
    EXPECT_FALSE(system->GetScriptFile(2, paths));
    EXPECT_TRUE(system->GetScriptFile(1, paths)); // lists nothing
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(system->GetScriptFile(0, paths));
    // A name no catalog holds resolves to the redirected path (unchanged without redirections).
    char16_t out[260] = {};
    EXPECT_TRUE(system->ResolvePath(u"/nowhere/Absent.lua", out, 260));
    EXPECT_EQ(std::u16string(out), u"/nowhere/Absent.lua");
    App::AppLuaScriptSystem::Delete();
}
} // namespace
