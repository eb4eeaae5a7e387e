// Hostile scripts and files: each ends as one clear Lua error, and the VM stays usable.
#include "LuaTestSupport.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"
#include "Platform/Utf.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace
{
using LuaTest::ScriptSystemTest;
using HostileScripts = ScriptSystemTest;

// All cases run in one VM, so damage done by an early case would also show in the later ones.
TEST_F(HostileScripts, EachEndsAsOneClearError)
{
    const struct
    {
        const char* code;
        // Matched as a substring, so the rest of the report, such as a position, may vary.
        const char* error;
    } cases[] = {
        {"function f() return f() + 1 end f()", "stack overflow"},
        {"local t = setmetatable({}, {}) getmetatable(t).__index = function(s, k) return s[k] end local x = "
         "t.y",
         "C stack overflow"},
        {"local mt = {} mt.__tostring = function() return tostring(setmetatable({}, mt)) end "
         "tostring(setmetatable({}, mt))",
         "C stack overflow"},
        {"local function nest() return coroutine.wrap(nest)() end nest()", "C stack overflow"},
        {"string.find(string.rep('a', 300000), string.rep('a?', 300000))", "pattern too complex"},
        {"local s = string.rep('a', 10) s:match(string.rep('a*', 5001))", "pattern too complex"},
        {"string.gsub('a', string.rep('a-', 5001), '')", "pattern too complex"},
        {"for w in string.gmatch('a', string.rep('a+', 5001)) do end", "pattern too complex"},
        {"string.rep('x', 2^28)", "Memory Allocation Error: "},
        {"unpack({}, 1, 1e8)", "too many results to unpack"},
        {"error(setmetatable({}, {__tostring = function() error('again') end}))", "(error object is a table value)"},
    };
    // string.rep('x', 2^28) wants 268,435,456 characters, four times this ceiling of 67,108,864,
    // so it fails however much memory the machine has. TearDown puts the former ceiling back.
    LuaSystem::SetMemoryCeiling(64u << 20);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ClearReports();
        EXPECT_FALSE(Run(c.code));
        // This has to stop the test on failure, because the next line reads Reports()[0].
        ASSERT_EQ(Reports().size(), 1u) << AllReports();
        EXPECT_NE(Reports()[0].find(c.error), std::string::npos) << Reports()[0];
        // Exercises the string library again after the failure; 'b' is the second character of
        // 'abc', hence "2" below.
        EXPECT_TRUE(Run("usable = string.find('abc', 'b')"));
        EXPECT_EQ(Global("usable"), "2");
        // A value left behind by a failed chunk would otherwise pile up from case to case.
        EXPECT_EQ(lua_gettop(Main()), 0);
    }
    // Ordinary patterns behave as before: 4,000 items still match, and a plain find is not
    // counted.
    ASSERT_TRUE(Run("a, b = string.find(string.rep('a', 4000), string.rep('a?', 4000))\n"
                    "plain = string.find(string.rep('?', 6000) .. 'x', string.rep('?', 6000) .. 'x', 1, true)\n"
                    "g = ('x-y'):gsub('%-', '+')"))
        << AllReports();
    // Each greedy 'a?' takes one of the 4,000 characters, so the match runs from 1 to 4000.
    EXPECT_EQ(Global("a") + "," + Global("b"), "1,4000");
    EXPECT_EQ(Global("plain"), "1");
    EXPECT_EQ(Global("g"), "x+y");
}

// A finalizer that raises, run by a collection from native code.
TEST_F(HostileScripts, RaisingFinalizerIsReportedNotFatal)
{
    // newproxy(true) gives a userdata with a metatable of its own. Clearing p drops the last
    // reference, so the next full collection finalizes it.
    ASSERT_TRUE(Run("local p = newproxy(true) getmetatable(p).__gc = function() error('gc boom') end p = nil"));
    ClearReports();
    EXPECT_FALSE(LuaSystem::CallNative(
        Main(),
        [](lua_State* state, void*) {
            // The finalizer runs inside this call, so its error passes out through lua_gc and ends
            // in CallNative, which then returns false.
            lua_gc(state, LUA_GCCOLLECT, 0);
            return 0;
        },
        nullptr, 0, 0));
    EXPECT_NE(AllReports().find("gc boom"), std::string::npos) << AllReports();
    EXPECT_TRUE(Run("usable = 1"));
}

TEST_F(HostileScripts, FilesThroughLoadFile)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("luahostile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string random(4096, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 generator(7);
    for (char& c : random)
        c = char(generator());
    random[0] = 'q'; // not the bytecode signature: the parser sees it
    // The first four files fail while they are parsed. "bytes.lua" parses, because a Lua string
    // may hold bytes that are not valid UTF-8, and fails only when error(x) runs; hence its
    // different prefix.
    const struct
    {
        const char* name;
        // Carries its own length, so zero bytes among the random ones reach the file too.
        std::string bytes;
        const char* error;
    } cases[] = {
        {"random.lua", random, "Syntax Error: "},
        {"truncated.lua", "function f()\n  return 1\n", "Syntax Error: "},
        {"nested.lua", "x = " + std::string(10000, '(') + "1" + std::string(10000, ')'), "Syntax Error: "},
        {"long.lua", std::string(10u << 20, 'a'), "Syntax Error: "},
        {"bytes.lua", "x = \"\xff\xfe\xc0\x80\" error(x)", "Runtime Error: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / c.name;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // RunFile opens it.
        std::ofstream(path, std::ios::binary) << c.bytes;
        ClearReports();
        EXPECT_FALSE(m_pSystem->RunFile(Main(), Platform::Utf8ToUtf16(path.string()).c_str()));
        // The failure itself, then the file that failed.
        ASSERT_EQ(Reports().size(), 2u) << AllReports();
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(Reports()[0].rfind(c.error, 0), 0u) << Reports()[0];
        EXPECT_EQ(Reports()[1], "Runtime Error: Error loading " + path.string() + ".");
        EXPECT_TRUE(Run("usable = 1"));
        EXPECT_EQ(lua_gettop(Main()), 0);
    }
    std::filesystem::remove_all(folder);
}
} // namespace
