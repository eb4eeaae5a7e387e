// Console input evaluated with captured results and errors, and stack dumps.
#include "LuaTestSupport.h"

#include "LuaSystem/Console.h"
#include "LuaSystem/LuaLock.h"

namespace
{
using LuaTest::ScriptSystemTest;
using Console = ScriptSystemTest;

TEST_F(Console, EvaluatesInput)
{
    const std::string longStatement = "y = 1" + std::string(1000, ' ');
    const std::string longExpression = std::string(1000, ' ') + "1";
    const struct
    {
        std::string input;
        const char* output; // exact, or the start of the output when `prefix`
        bool prefix;
        bool result;
    } cases[] = {
        {"1+1, 'a'", "2, a", false, true},
        {"x = 5", "", false, true},
        {"x * 2, nil, true", "10, true", false, true}, // nil leaves no entry
        {"1 == 1", "Syntax Error: ", true, false},     // contains "=": runs as a statement
        {"error('e')", "Runtime Error: ", true, false},
        {"1 +* 2", "Syntax Error: ", true, false}, // the expression list fails; the statement's error
        {longStatement, "", false, true},
        {longExpression, "Syntax Error: ", true, false},
        {"setmetatable({}, badmt)", "Runtime Error: ", true, false},
    };
    ASSERT_TRUE(Run("badmt = {__tostring = function() error('t') end}"));
    int marker = 0;
    const LuaSystem::ErrorSink previous =
        LuaSystem::SetErrorSink({&marker, [](void* object, const char*) { ++*static_cast<int*>(object); }});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input.substr(0, 40));
        char output[512];
        const bool result = LuaSystem::EvaluateConsoleInput(Main(), c.input.c_str(), output, sizeof output);
        EXPECT_EQ(result, c.result);
        if (c.prefix)
            EXPECT_EQ(std::string(output).rfind(c.output, 0), 0u) << output;
        else
            EXPECT_STREQ(output, c.output);
        EXPECT_EQ(Global("_cmdr"), "");
        EXPECT_EQ(lua_gettop(Main()), 0);
    }
    EXPECT_EQ(Global("x"), "5");
    EXPECT_EQ(Global("y"), "1");
    // The previous sink is back, and saw nothing of the evaluations.
    EXPECT_EQ(marker, 0);
    LuaSystem::ReportError("after");
    EXPECT_EQ(marker, 1);
    LuaSystem::RestoreErrorSink(previous);

    // Output that does not fit is cut, never overrun.
    char small[6];
    EXPECT_TRUE(LuaSystem::EvaluateConsoleInput(Main(), "'abc', 'defgh'", small, sizeof small));
    EXPECT_STREQ(small, "abc, ");
    EXPECT_FALSE(LuaSystem::EvaluateConsoleInput(Main(), nullptr, small, sizeof small));
}

TEST_F(Console, DumpStack)
{
    char buffer[256];
    LuaSystem::DumpStack(Main(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Empty Stack");
    LuaSystem::ScopedLock lock;
    lua_pushnumber(Main(), 7);
    lua_pushliteral(Main(), "a");
    lua_pushboolean(Main(), 0);
    LuaSystem::DumpStack(Main(), buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "-1: boolean(false), \n-2: string(a), \n-3: number(7), \n");
    char tiny[12];
    LuaSystem::DumpStack(Main(), tiny, sizeof tiny);
    EXPECT_EQ(std::string(tiny).size(), sizeof tiny - 1);
    EXPECT_EQ(lua_gettop(Main()), 3);
    // A cut entry ends the text: the shorter entries below it do not overwrite it.
    lua_pushliteral(Main(), "a text longer than the buffer");
    char cut[16];
    LuaSystem::DumpStack(Main(), cut, sizeof cut);
    EXPECT_EQ(std::string(cut), "-1: string(a te");
    lua_pop(Main(), 1);
    lua_settop(Main(), 0);
}
} // namespace
