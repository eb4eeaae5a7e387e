// The UI table's hex/grid conversions and text sanitising.
#include "UITableTestSupport.h"

#include "App/GameViewState/GameViewState.h"
#include "App/Vlq6App.h"

namespace
{
using UITableTesting::UITableTest;

class UITableCoordinatesTest : public UITableTest
{
protected:
    // The application must drop its pointer before the view is destroyed, and both happen before
    // the base fixture takes down the rest.
    void TearDown() override
    {
        m_pApp->SetGameViewForTests(nullptr, nullptr);
        m_pCoordinatesView.reset();
        UITableTest::TearDown();
    }
    // Collects all return values of a call in a table and joins them, so UI.HexToGrid(4, 5) reads
    // as "6,5".
    std::string Values(const std::string& call) { return Eval("table.concat({" + call + "}, ',')"); }

    std::unique_ptr<App::GameViewState> m_pCoordinatesView;
};

TEST_F(UITableCoordinatesTest, HexAndGridConvertWithArithmeticShiftsWhileAGameViewExists)
{
    m_pApp->SetGameViewForTests(nullptr, nullptr);
    EXPECT_EQ(Values("UI.HexToGrid(3, -3)"), "0,0");
    EXPECT_EQ(Values("UI.GridToHex(1, -3)"), "0,0");

    // A game view that is not current is enough.
    m_pCoordinatesView = std::make_unique<App::GameViewState>();
    m_pApp->SetGameViewForTests(m_pCoordinatesView.get(), nullptr);
    // The grid column is x + (y >> 1): 4 and 5 give 4 + 2 = 6, and the way back subtracts the same
    // 2. For y = -3 the shift gives -2, so 3 becomes 1; a division truncating toward zero would
    // give 2.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {"UI.HexToGrid(3, -3)", "1,-3"}, // -3 >> 1 is -2
        {"UI.GridToHex(1, -3)", "3,-3"},   {"UI.HexToGrid(4, 5)", "6,5"}, {"UI.GridToHex(6, 5)", "4,5"},
        {"UI.HexToGrid(2.9, 3.7)", "3,3"}, // truncated toward zero
        {"UI.HexToGrid('a', nil)", "0,0"}, {"UI.HexToGrid()", "0,0"},     {"UI.GetWorldZ(1, 2, 3)", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Values(c.call), c.result) << c.call;
    // Negative odd rows are where shift and division differ, so the range spans zero on both axes.
    for (int x = -5; x <= 5; ++x)
        for (int y = -5; y <= 5; ++y)
        {
            const std::string back = "UI.GridToHex(UI.HexToGrid(" + std::to_string(x) + "," + std::to_string(y) + "))";
            EXPECT_EQ(Values(back), std::to_string(x) + "," + std::to_string(y)) << back;
        }
}

TEST_F(UITableCoordinatesTest, SanitizeTextEscapesEveryBraceOnceAndChecksItsArgument)
{
    // Lua resolves the escapes once more after the raw literal: the first row hands over a{b\{c,
    // where the bare brace gains a backslash and the escaped one stays as it is.
    const struct
    {
        const char* call;
        const char* result;
    } cases[] = {
        {R"(UI.SanitizeText("a{b\\{c"))", R"(a\{b\{c)"},
        {R"(UI.SanitizeText("\\{\\{{"))", R"(\{\{\{)"},
        {R"(UI.SanitizeText("plain"))", "plain"},
        {R"(UI.SanitizeText("ends\\"))", R"(ends\)"},
        {R"(UI.SanitizeText(12))", "12"},
        {R"(select('#', UI.SanitizeText("")))", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;

    for (const char* bad : {"UI.SanitizeText()", "UI.SanitizeText({})"})
    {
        // A capture per snippet, so the first error cannot satisfy the second check.
        ScriptTestSupport::ErrorCapture errors;
        EXPECT_FALSE(Run(bad)) << bad;
        EXPECT_NE(errors.All().find("bad argument #1"), std::string::npos) << errors.All();
    }
}
} // namespace
