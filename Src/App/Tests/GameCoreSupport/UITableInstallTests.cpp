// The UI script table as every context sees it: one table behind read-only views, its rows
// in table order, installed before UILens, and a table that answers without a game.
#include "UITableTestSupport.h"

#include "App/GameCoreSupport/UI/UILibrary.h"
#include "App/Scripting/ContextInstallation.h"

#include <string>

namespace
{
using UITableTesting::UITableTest;

TEST_F(UITableTest, EveryContextReadsTheOneTableThroughAReadOnlyView)
{
    // A second context from the same system, owned by the test, to compare with the fixture's own.
    std::unique_ptr<LuaSystem::LuaThread> other(m_pSystem->CreateContext(0));
    m_pSystem->InitializeContext(other.get());
    // A function prints with its identity, so equal text from both contexts means that they reach
    // the same function object.
    const std::string mine = Eval("UI.LookAt");
    EXPECT_NE(mine.find("function"), std::string::npos);
    EXPECT_EQ(ScriptTestSupport::EvalToString(other->GetThread(), "UI.LookAt"), mine);
    // Each context has a view of its own, not the table itself.
    EXPECT_NE(ScriptTestSupport::EvalToString(other->GetThread(), "UI"), Eval("UI"));
    // The metatable is hidden from scripts, so they cannot use it to get round the read-only view.
    EXPECT_EQ(Eval("getmetatable(UI)"), "false");
    {
        ScriptTestSupport::ErrorCapture errors;
        EXPECT_FALSE(Run("UI.x = 1"));
        EXPECT_NE(errors.All().find("Attempt to modify read-only table"), std::string::npos) << errors.All();
    }
    // The rejected write must leave nothing behind.
    EXPECT_EQ(Eval("UI.x"), "nil");
    EXPECT_EQ(ScriptTestSupport::EvalToString(other->GetThread(), "UI.IsFinalRelease()"), "true");
}

TEST_F(UITableTest, RowsFollowTheTableOrder)
{
    int count = 0;
    const char* const* names = App::UILibrary::FunctionNames(count);
    // Has to hold before the fixed indices below are used on the names array.
    ASSERT_EQ(count, 160);
    const struct
    {
        int index;
        const char* name;
    } kBoundaries[] = {{0, "IsInGame"},
                       {34, "GetMinimapWorldRect"},
                       {35, "CheckUserSetup"},
                       {68, "RebuildSelectionList"},
                       {69, "CanEndTurn"},
                       {77, "GetInterfaceModeParameter"},
                       {78, "QuerySaveGameList"},
                       {87, "ApplyFileQueryPreviewImage"},
                       {88, "IsResyncLoadInProgress"}};
    for (const auto& boundary : kBoundaries)
        EXPECT_STREQ(names[boundary.index], boundary.name);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Eval(std::string("type(UI.") + names[i] + ")"), "function") << names[i];

    size_t steps = 0;
    const App::InstallStep* rows = App::ContextInstallationSteps(steps);
    // The value steps stands for "not found"; the assertion after the loop uses it to reject a
    // list without a UI row.
    size_t ui = steps, lens = steps;
    for (size_t i = 0; i < steps; ++i)
    {
        if (std::string(rows[i].name) == "UI")
            ui = i;
        if (std::string(rows[i].name) == "UILens")
            lens = i;
    }
    ASSERT_LT(ui, steps);
    EXPECT_LT(ui, lens);
}

TEST_F(UITableTest, WithoutAManagerQueriesAnswerDefaultsAndNothingBreaks)
{
    // From here on the functions find no manager; queries must fall back to fixed answers.
    App::GameCoreUIManager::SetInstance(nullptr);
    // table.concat accepts strings and numbers but not booleans or nil, hence the tostring calls.
    // Without a manager, the cursor plot and the interface mode read -1, the render view and time
    // scale 1, and the zoom 0.
    EXPECT_EQ(Eval("table.concat({tostring(UI.IsInGame()), tostring(UI.IsMovementPathOn()), "
                   "UI.GetCursorPlotID(), UI.GetWorldRenderView(), UI.GetLookAtTimeScale(), UI.GetMapZoom(), "
                   "tostring(UI.IsUnitIDSelected(0, 1)), tostring(UI.GetHeadSelectedUnit()), "
                   "UI.GetInterfaceMode()}, ',')"),
              "false,false,-1,1,1,0,false,nil,-1");
    // Commands must be accepted without a script error too, even with nothing to act on.
    EXPECT_TRUE(Run("UI.SelectUnitID(0, 1) UI.DeselectAll() UI.SetInterfaceMode('X') UI.SetRestoreMapZoom(1) "
                    "UI.RestoreMapZoom() UI.RebuildSelectionList()"));
}
} // namespace
