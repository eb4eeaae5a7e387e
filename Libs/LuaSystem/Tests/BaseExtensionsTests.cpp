// The main state's base extensions: print, ipairs from 0, table.fill, table.count,
// math.clamp, where, and their behaviour with every wrong type.
#include "LuaTestSupport.h"

#include "LuaSystem/LuaLock.h"

namespace
{
using LuaTest::ScriptSystemTest;
using BaseExtensions = ScriptSystemTest;

TEST_F(BaseExtensions, PrintWritesTheStateNameAndTextUnchanged)
{
    lua_State* thread = CreateFilledThread();
    ASSERT_NE(thread, nullptr);
    std::vector<std::string> printed;
    m_pSystem->SetPrintListener({&printed, [](void* object, const char* text) {
                                     static_cast<std::vector<std::string>*>(object)->push_back(text);
                                 }});
    const struct
    {
        const char* code;
        const char* logged;
    } cases[] = {
        {"print(1, nil, 'x')", "1\tnil\tx\n"},
        {"StateName = 'HUD' print(1, nil, 'x')", "HUD: 1\tnil\tx\n"},
        {"StateName = 7 print('a %d %s b')", "7: a %d %s b\n"},
        {"StateName = {} print()", "\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        LuaTest::LuaLogCapture log;
        ASSERT_TRUE(Run(c.code, thread)) << AllReports();
        EXPECT_EQ(log.Text(), c.logged);
    }
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[1], "HUD: 1\tnil\tx");
    // The main state has no StateName: no prefix there.
    LuaTest::LuaLogCapture log;
    ASSERT_TRUE(Run("print(true)"));
    EXPECT_EQ(log.Text(), "true\n");
    EXPECT_FALSE(Run("print(setmetatable({}, {__tostring = function() return {} end}))"));
    EXPECT_NE(AllReports().find("'tostring' must return a string to 'print'"), std::string::npos);
}

TEST_F(BaseExtensions, Results)
{
    const struct
    {
        const char* code;
        const char* result; // the global r, or the expected error text when `fails`
        bool fails;
    } cases[] = {
        {"r = '' for i, v in ipairs({[0] = 'a', 'b', 'c', nil, 'd'}) do r = r .. i .. v end", "0a1b2c", false},
        {"r = '' for i, v in ipairs({'b', 'c'}) do r = r .. i .. v end", "1b2c", false},
        {"r = '' for i, v in ipairs({}) do r = r .. i end", "", false},
        {"r = table.concat(table.fill(7, 3), ',')", "7,7,7", false},
        {"t = {5, 5, 5} r = table.concat(t, ',', 1, 3) .. tostring(table.fill(t, 0, 2) == t) .. "
         "table.concat(t, ',')",
         "5,5,5true0,0,5", false},
        {"r = #table.fill('v', -4) .. #table.fill('v', 0/0)", "00", false},
        {"table.fill()", "Invalid arguments.", true},
        {"table.fill(1, 2, 3, 4)", "Invalid arguments.", true},
        {"r = math.clamp(5, 0, 3)", "3", false},
        {"r = math.clamp(-1, 0, 3)", "0", false},
        {"r = math.clamp(2, 0, 3)", "2", false},
        {"r = math.clamp(0/0, 0, 3)", "0", false},
        {"r = table.count({1, 2, x = 1, [true] = 2})", "4", false},
        {"r = table.count({})", "0", false},
        {"r = where(1)", "chunk:1: ", false},
        {"r = where()", "", false},
        {"r = where(1e300) .. where(-5)", "", false},
        {"table.count('s')", "bad argument #1 to 'count' (table expected, got string)", true},
        {"local f = math.clamp f(1, 'x', 2)", "bad argument #2 to 'f' (number expected, got string)", true},
        {"local t = {math.clamp} t[1]()", "bad argument #1 to 'pMath_Clamp' (number expected, got no value)", true},
        {"r = type(GetLuaMemoryUsage()) .. select('#', CollectLuaMemoryUsage())", "table0", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        ClearReports();
        Run("r = nil");
        EXPECT_EQ(Run(c.code), !c.fails);
        if (c.fails)
            EXPECT_NE(AllReports().find(c.result), std::string::npos) << AllReports();
        else
            EXPECT_EQ(Global("r"), c.result) << AllReports();
    }
}

// Every extension with every kind of value: a result or a Lua error, and the VM stays usable.
TEST_F(BaseExtensions, EveryWrongTypeGivesAResultOrAnError)
{
    LuaSystem::SetMemoryCeiling(16u << 20);
    {
        LuaSystem::ScopedLock lock;
        lua_pushlightuserdata(Main(), this);
        lua_setglobal(Main(), "light");
    }
    const char* script = R"(
        local values = {n = 9, nil, true, 0/0, 1e300, "s", {}, function() end, light,
                        coroutine.create(function() end)}
        local functions = {math.clamp, table.count, table.fill, print, ipairs, where,
                           GetLuaMemoryUsage, CollectLuaMemoryUsage, (ipairs({}))}
        calls, failures = 0, 0
        for _, f in ipairs(functions) do
            for i = 1, values.n do
                local v = values[i]
                for _, args in ipairs({{v}, {v, v}, {v, v, v}, {{}, v, v}, {v, 0, 3}}) do
                    local ok = pcall(f, unpack(args, 1, 3))
                    calls = calls + 1
                    if not ok then failures = failures + 1 end
                end
            end
        end
    )";
    ASSERT_TRUE(Run(script)) << AllReports();
    EXPECT_EQ(Global("calls"), std::to_string(9 * 9 * 5));
    EXPECT_NE(Global("failures"), "0");
    EXPECT_TRUE(Run("r = math.clamp(5, 0, 3)"));
    EXPECT_EQ(Global("r"), "3");
    // The impossible fills end as memory errors inside the protected call.
    EXPECT_FALSE(Run("table.fill(1, 1e300)"));
    EXPECT_FALSE(Run("table.fill({}, 1, 1e300)"));
    EXPECT_NE(AllReports().find("not enough memory"), std::string::npos) << AllReports();
}
} // namespace
