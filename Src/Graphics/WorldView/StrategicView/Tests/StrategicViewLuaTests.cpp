// The reference-map globals as scripts call them: argument checks and their reports, the path
// and alpha conversions, in a bare state of the Lua host.
#include "Graphics/WorldView/StrategicView/StrategicView.h"
#include "Graphics/WorldView/StrategicView/StrategicViewLua.h"
#include "Graphics/WorldView/StrategicView/ReferenceMap/StrategicViewReferenceMap.h"
#include "LuaSystem/ErrorReporting.h"
#include "LuaVM/LuaVM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Runs small Lua chunks against the installed script globals and checks three outcomes of each
// call: the values handed back, the error text reported, and the native alpha or reference map it
// leaves behind. Run turns a chunk's results into one string, while the replaced error sink
// gathers reports in g_reports. The alpha lives outside the Lua state, so the fixture sets it to
// 0.5 before and after each test. The last two tests need no fixture: they call the path
// conversion and the describers directly.
std::vector<std::string> g_reports;

// The sink takes a plain function and a user pointer, which SetUp registers as null, so reports go
// to the file-level vector. Each text is copied into a string and stays readable after the call
// returns.
void CollectReport(void*, const char* text)
{
    g_reports.emplace_back(text);
}

class StrategicViewLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_reports.clear();
        // The sink is swapped before the globals are installed, so a report made during
        // installation is collected too. TearDown needs the previous sink to put it back for later
        // tests.
        m_previousSink = LuaSystem::SetErrorSink({nullptr, &CollectReport});
        m_pState = luaL_newstate();
        ASSERT_NE(m_pState, nullptr);
        luaL_openlibs(m_pState);
        StrategicView_InstallLuaGlobals(m_pState);
        StrategicView_ReferenceMapSetAlpha(0.5f);
    }
    void TearDown() override
    {
        lua_close(m_pState);
        LuaSystem::RestoreErrorSink(m_previousSink);
        StrategicView_ReferenceMapSetAlpha(0.5f);
    }

    // Runs the chunk and returns its results as text, one per value, or the error.
    std::string Run(const std::string& chunk)
    {
        // Results of the chunk sit above this mark, from base + 1 to the top. Both exits cut the
        // stack back to it, so repeated runs on one state do not pile up values.
        const int base = lua_gettop(m_pState);
        // The call is skipped when the chunk does not compile. Either failure leaves its message
        // on top of the stack, so one branch serves both.
        if (luaL_loadstring(m_pState, chunk.c_str()) != 0 || lua_pcall(m_pState, 0, LUA_MULTRET, 0) != 0)
        {
            // The text is copied before lua_settop drops the value, because Lua may free the
            // string once it is off the stack.
            std::string error = lua_tostring(m_pState, -1);
            lua_settop(m_pState, base);
            return "error: " + error;
        }
        std::string results;
        for (int index = base + 1; index <= lua_gettop(m_pState); ++index)
        {
            if (!results.empty())
                results += ",";
            // Booleans and nil are picked out first because lua_tostring gives a null pointer for
            // them. A chunk passed to Run should therefore return only booleans, nil, numbers or
            // strings: "return 1, nil, true" becomes "1,nil,true", and no values at all become "".
            if (lua_isboolean(m_pState, index))
                results += lua_toboolean(m_pState, index) ? "true" : "false";
            else if (lua_isnil(m_pState, index))
                results += "nil";
            else
                results += lua_tostring(m_pState, index);
        }
        lua_settop(m_pState, base);
        return results;
    }

    lua_State* m_pState = nullptr;
    LuaSystem::ErrorSink m_previousSink;
};

TEST_F(StrategicViewLuaTest, WrongArgumentCountsReportTheNameAndCountAndGiveNothing)
{
    struct Case
    {
        const char* chunk;
        const char* report;
    };
    const Case cases[] = {
        {"return StrategicView_ClearReferenceMap(1)",
         "StrategicView_ClearReferenceMap could not be called: takes no arguments but received 1."},
        {"return StrategicView_GetReferenceMapAlpha(1, 2)",
         "StrategicView_GetReferenceMapAlpha could not be called: takes no arguments but received 2."},
        {"return StrategicView_SetReferenceMap()",
         "StrategicView_SetReferenceMap could not be called: requires 1 argument but received 0."},
        {"return StrategicView_SetReferenceMap('a.png', 2)",
         "StrategicView_SetReferenceMap could not be called: requires 1 argument but received 2."},
        {"return StrategicView_SetReferenceMapAlpha()",
         "StrategicView_SetReferenceMapAlpha could not be called: requires 1 argument but received 0."},
    };
    for (const Case& item : cases)
    {
        // Emptied for each case, so the count of one below belongs to this call alone.
        g_reports.clear();
        // The chunks say "return", so an empty result shows that the global pushed nothing; a
        // pushed nil would read "nil".
        EXPECT_EQ(Run(item.chunk), "") << item.chunk;
        ASSERT_EQ(g_reports.size(), 1u) << item.chunk;
        EXPECT_NE(g_reports[0].find(item.report), std::string::npos) << g_reports[0];
    }
    // The alpha setter called without an argument must leave the fixture's value alone.
    EXPECT_EQ(StrategicView_ReferenceMapGetAlpha(), 0.5f);
}

TEST_F(StrategicViewLuaTest, AlphaStartsAtHalfAndIsStoredUnclampedOrZeroWhenNotANumber)
{
    EXPECT_EQ(Run("return StrategicView_GetReferenceMapAlpha()"), "0.5");
    struct Case
    {
        const char* argument;
        float stored;
    };
    // 2.5 is kept although it lies above 1, and a numeric string converts as Lua converts it. Text
    // that is no number, a table, infinity (1/0) and NaN (0/0) all store 0.
    const Case cases[] = {
        {"2.5", 2.5f}, {"'0.25'", 0.25f}, {"'not a number'", 0.0f}, {"{}", 0.0f}, {"1/0", 0.0f}, {"0/0", 0.0f},
    };
    for (const Case& item : cases)
    {
        // 0.75 is none of the expected values, so a setter that did nothing would fail every case,
        // including those that expect 0.
        StrategicView_ReferenceMapSetAlpha(0.75f);
        EXPECT_EQ(Run(std::string("StrategicView_SetReferenceMapAlpha(") + item.argument + ")"), "");
        EXPECT_EQ(StrategicView_ReferenceMapGetAlpha(), item.stored) << item.argument;
    }
    // A bad value of the right count is converted silently; the reports are for a wrong number of
    // arguments.
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(StrategicViewLuaTest, BadPathsGiveFalseAndKeepTheImageAndRectangle)
{
    StrategicView::StrategicViewReferenceMap& map = StrategicView_GetReferenceMap();
    // Copied by value because map is a live reference: comparing it with itself later would prove
    // nothing.
    const float rect[4] = {map.m_Rect[0], map.m_Rect[1], map.m_Rect[2], map.m_Rect[3]};
    const float bounds[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    // New bounds are handed over before the failing calls. The rectangle must still hold the old
    // corners afterwards, so neither the bounds alone nor a refused image may move it.
    StrategicView_SetReferenceMapBounds(bounds);
    // The doubled backslash leaves the escape for Lua to read, so that path reaches the global
    // with a zero byte in its middle.
    const char* arguments[] = {
        "''", "nil", "{}", "true", "'a\\0b.png'", "string.rep('a', 260)", "'/no/such/reference.png'",
    };
    for (const char* argument : arguments)
        EXPECT_EQ(Run(std::string("return StrategicView_SetReferenceMap(") + argument + ")"), "false") << argument;
    EXPECT_EQ(map.m_hTexture, 0);
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(map.m_Rect[corner], rect[corner]);
    EXPECT_EQ(Run("return StrategicView_ClearReferenceMap()"), "");
    EXPECT_TRUE(g_reports.empty());
}

TEST(StrategicViewScriptPath, ConvertsUtf8ToWideAndRefusesWhatAPathCannotHold)
{
    FileSystem::PathBuffer path;
    // Each é is the two bytes c3 a9 and becomes the single unit 00e9. The letter t can follow the
    // escape directly because it is not a hexadecimal digit.
    const std::string accented = "Karten/\xc3\xa9t\xc3\xa9.png"; // "été"
    ASSERT_TRUE(StrategicView_ConvertScriptPath(accented.data(), accented.size(), path));
    EXPECT_EQ(std::u16string(path.c_str()), u"Karten/\u00e9t\u00e9.png");

    // The limit is inclusive: exactly kMaxLength letters fit, and one more is refused rather than
    // cut short.
    const std::string longest(FileSystem::PathBuffer::kMaxLength, 'a');
    EXPECT_TRUE(StrategicView_ConvertScriptPath(longest.data(), longest.size(), path));
    const std::string tooLong = longest + "a";
    EXPECT_FALSE(StrategicView_ConvertScriptPath(tooLong.data(), tooLong.size(), path));
    // The explicit length of 3 keeps the zero byte and the b; built from the literal alone, the
    // string would end after the a.
    const std::string withNul("a\0b", 3);
    EXPECT_FALSE(StrategicView_ConvertScriptPath(withNul.data(), withNul.size(), path));
    // The bytes ff and fe never occur in valid UTF-8.
    const std::string invalid = "\xff\xfe";
    EXPECT_FALSE(StrategicView_ConvertScriptPath(invalid.data(), invalid.size(), path));
    EXPECT_FALSE(StrategicView_ConvertScriptPath("", 0, path));
    EXPECT_FALSE(StrategicView_ConvertScriptPath(nullptr, 0, path));
}

TEST(StrategicViewLuaGlobals, DescribersGiveTheSignatureLines)
{
    size_t count = 0;
    const StrategicViewLuaGlobal* globals = StrategicView_GetLuaGlobals(count);
    // Stops the test on a different count, because the loop uses the same index for the four
    // expected lines.
    ASSERT_EQ(count, 4u);
    const char* expected[] = {
        "void StrategicView_ClearReferenceMap( void )",
        "float StrategicView_GetReferenceMapAlpha( void )",
        "bool StrategicView_SetReferenceMap( const char* )",
        "void StrategicView_SetReferenceMapAlpha( float )",
    };
    lua_State* state = luaL_newstate();
    for (size_t index = 0; index < count; ++index)
    {
        EXPECT_EQ(globals[index].index, -1);
        // A describer is called directly rather than through Lua: it pushes one string and returns
        // the number of values pushed. The pop below keeps the stack level for the next one.
        ASSERT_EQ(globals[index].describe(state), 1);
        EXPECT_STREQ(lua_tostring(state, -1), expected[index]);
        lua_pop(state, 1);
    }
    lua_close(state);
}
} // namespace
