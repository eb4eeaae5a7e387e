// The UI table's world-view queries in the front end (a game view state that is not current)
// and in a game on a wrapping map, against the game view's own conversions.
#include "UITableTestSupport.h"

#include "App/GameViewState/GameViewState.h"
#include "App/Vlq6App.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/WorldGrid.h"

#include <sstream>

namespace
{
using UITableTesting::UITableTest;

class UITableWorldTest : public UITableTest
{
protected:
    // The app is given null pointers before the view is destroyed, so it is not left holding a
    // dead one; the base class clean-up runs last.
    void TearDown() override
    {
        m_pApp->SetGameViewForTests(nullptr, nullptr);
        m_pView.reset();
        PlotVisibilityMap::Get().Release();
        UITableTest::TearDown();
    }
    // Builds a wrapping map of 20 by 12 hexes. The app gets the view in both cases, but as the
    // current one only when current is true; that alone separates the front-end test from the
    // in-game test.
    App::GameViewState& StartView(bool current)
    {
        m_pView = std::make_unique<App::GameViewState>();
        m_pView->SetupGameView(0, 1.0f, nullptr);
        m_pView->SetupWorldViewForMap(0, 0, 20, 12, true);
        m_pApp->SetGameViewForTests(m_pView.get(), current ? m_pView.get() : nullptr);
        return *m_pView;
    }
    // A call in last place inside a table constructor contributes all its results, so this joins
    // two, three or four values alike.
    std::string Pair(const char* call) { return Eval(std::string("table.concat({") + call + "}, ',')"); }
    static std::string PairOf(int32_t a, int32_t b) { return std::to_string(a) + "," + std::to_string(b); }

    std::unique_ptr<App::GameViewState> m_pView;
};

TEST_F(UITableWorldTest, TheFrontEndAnswersDefaultsButReadsTheGameViewsValues)
{
    App::GameViewState& view = StartView(false);
    EXPECT_EQ(Eval("UI.IsInGame()"), "false");
    EXPECT_EQ(Pair("UI.GetPlotCoordFromWorld(100, 100)"), "-9999,-9999");
    EXPECT_EQ(Pair("UI.GetPlotCoordFromNormalizedScreenPos(0.5, 0.5)"), "-9999,-9999");
    EXPECT_EQ(Pair("UI.GetWorldFromNormalizedScreenPos(0.5, 0.5)"), "0,0,0");
    EXPECT_EQ(Eval("UI.GetCursorNearestPlotEdge()"), "-1");
    EXPECT_EQ(Eval("UI.GetWorldRenderView()"), std::to_string(view.GetRenderViewSelection()));
    ASSERT_TRUE(Run("UI.SetLookAtTimeScale(3.5)"));
    EXPECT_EQ(Eval("UI.GetLookAtTimeScale()"), "3.5");
    EXPECT_EQ(view.GetCamera().GetLookAtTimeScale(), 3.5f);
    // The camera's look-at target follows the world positions it takes.
    ASSERT_TRUE(Run("UI.LookAtPosition(12.5, -4)"));
    // LookAtPosition posts its request, which must be delivered before the camera's target is
    // read.
    Delivered();
    EXPECT_EQ(Pair("UI.GetMapLookAtWorldTarget()"), "12.5,-4");
}

TEST_F(UITableWorldTest, InAGameConversionsMatchTheGameViewAndWrap)
{
    App::GameViewState& view = StartView(true);
    EXPECT_EQ(Eval("UI.IsInGame()"), "true");
    const WorldGrid& grid = view.GetWorldGrid();
    // Hex centres on the map and past its east edge, which the wrapping map brings back.
    const struct
    {
        // Column 22 wraps to 22 - 20 = 2 and column -2 to -2 + 20 = 18; rows stay as given.
        int32_t column, row, wrapped;
    } kHexes[] = {{3, 4, 3}, {0, 0, 0}, {19, 11, 19}, {22, 5, 2}, {-2, 6, 18}};
    for (const auto& hex : kHexes)
    {
        const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, hex.column, hex.row);
        std::ostringstream call;
        // Nine significant digits are enough to carry any float through text unchanged; the
        // stream's default of six could move a centre.
        call.precision(9);
        call << "UI.GetPlotCoordFromWorld(" << centre.x << ", " << centre.y << ")";
        const TZhqInt2 own = view.WorldToHex(ZhqVector3{centre.x, centre.y, 0.0f});
        EXPECT_EQ(Pair(call.str().c_str()), PairOf(own.i, own.j)) << call.str();
        // Matching the script against the view alone would miss an error they share, so the view
        // is also held to the columns in the table.
        EXPECT_EQ(own.i, hex.wrapped) << call.str();
        EXPECT_EQ(own.j, hex.row) << call.str();
    }
    const float kScreen[][2] = {{0.5f, 0.5f}, {0.1f, 0.9f}, {0.95f, 0.2f}};
    for (const auto& point : kScreen)
    {
        std::ostringstream call;
        call << "UI.GetPlotCoordFromNormalizedScreenPos(" << point[0] << ", " << point[1] << ")";
        const TZhqInt2 own = view.WorldToHex(view.WrapWorldPosition(point[0], point[1]));
        EXPECT_EQ(Pair(call.str().c_str()), PairOf(own.i, own.j)) << call.str();
    }
    const std::string edge = Eval("UI.GetCursorNearestPlotEdge()");
    // The cursor's place is not set here, so no edge or any of the six edges is accepted.
    EXPECT_TRUE(edge == "-1" || (edge.size() == 1 && edge[0] >= '0' && edge[0] <= '5')) << edge;
    EXPECT_EQ(Pair("#{UI.GetMinimapWorldRect()}"), "4");
}
} // namespace
