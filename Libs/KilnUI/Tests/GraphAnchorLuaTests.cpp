// The GraphControl, DataSet, WorldAnchorControl and RenderControl Lua types as layout scripts
// see them: signature texts, argument forms, count checks and data sets that go away.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "KilnUI/Controls/WorldAnchor/WorldAnchorControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open, and these checks
// read no log.
class GraphAnchorLuaTest : public KilnUITest::ContextTest
{
protected:
    // The base SetUp runs first, so the null log root is the last setting made before a test body
    // starts.
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

// The script reaches these controls as Controls.Plot, Controls.Pin and Controls.View, and the C++
// side looks up "Plot" and "Pin" by the same text, so an ID changed here must be changed in both
// places.
const char* const kChartLayout = R"(<Context Name="Chart"><Graph ID="Plot" Size="200,100"/>)"
                                 R"(<WorldAnchor ID="Pin" Size="10,10"/><Render ID="View" Size="16,16"/></Context>)";

// The method tables hold a name and the text tostring gives for it. The wrongCounts list reuses
// the pair for a script statement and the report expected from it.
struct MethodText
{
    const char* method;
    const char* text;
};

// Rows stand in descriptor order, because check compares them with m_aEntries index by index. A
// method added to the binding needs its row at the same position. Entries bound as raw functions
// print "CFunction:" and no argument list.
constexpr MethodText kGraphMethods[] = {
    {"CreateDataSet", "CFunction: CreateDataSet"},
    {"DeleteAllDataSets", "void DeleteAllDataSets( void )"},
    {"DeleteDataSet", "CFunction: DeleteDataSet"},
    {"FindDataSet", "CFunction: FindDataSet"},
    {"SetAxisColor", "CFunction: SetAxisColor"},
    {"SetBackgroundColor", "CFunction: SetBackgroundColor"},
    {"SetDomain", "void SetDomain( float, float )"},
    {"SetGridColor", "CFunction: SetGridColor"},
    {"SetRange", "void SetRange( float, float )"},
    {"SetSizeVal", "void SetSizeVal( float, float )"},
    {"SetXNumberInterval", "void SetXNumberInterval( float )"},
    {"SetXTickInterval", "void SetXTickInterval( float )"},
    {"SetYNumberInterval", "void SetYNumberInterval( float )"},
    {"SetYTickInterval", "void SetYTickInterval( float )"},
    {"ShowHGridLines", "void ShowHGridLines( bool )"},
    {"ShowVGridLines", "void ShowVGridLines( bool )"},
    {"ShowXAxis", "void ShowXAxis( bool )"},
    {"ShowXNumbers", "void ShowXNumbers( bool )"},
    {"ShowXTicks", "void ShowXTicks( bool )"},
    {"ShowYAxis", "void ShowYAxis( bool )"},
    {"ShowYNumbers", "void ShowYNumbers( bool )"},
    {"ShowYTicks", "void ShowYTicks( bool )"},
};
// The order reads across and then down: AddVertex, BreakLine, Clear, SetColor, SetVisible,
// SetWidth.
constexpr MethodText kDataSetMethods[] = {
    {"AddVertex", "CFunction: AddVertex"},     {"BreakLine", "void BreakLine( void )"},
    {"Clear", "void Clear( void )"},           {"SetColor", "CFunction: SetColor"},
    {"SetVisible", "void SetVisible( bool )"}, {"SetWidth", "void SetWidth( float )"},
};
constexpr MethodText kAnchorMethods[] = {
    {"SetWorldPosition", "void SetWorldPosition( ZhqVector3 )"},
    {"SetWorldPositionVal", "void SetWorldPositionVal( float, float, float )"},
};

TEST_F(GraphAnchorLuaTest, MethodTablesAndScriptCalls)
{
    // graph, pin, view and set are Lua globals, so the later Run calls on this context can still
    // use them, including set after its data set is deleted.
    KilnUI::LuaContext* context = Load("Chart", kChartLayout,
                                       "graph = Controls.Plot; pin = Controls.Pin; view = Controls.View; set "
                                       "= graph:CreateDataSet('sales')");
    ASSERT_NE(context, nullptr) << Reports();
    // A failed ASSERT inside this lambda leaves the lambda but not the test, so a mismatch in one
    // table still lets the next ones be checked. The count is compared first because the loop
    // indexes m_aEntries by row.
    const auto check = [&](const TypeExposures::TypeDescriptor& descriptor, const MethodText* rows, size_t count,
                           const std::string& variable) {
        ASSERT_EQ(descriptor.m_uNumEntries, count) << variable;
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_STREQ(descriptor.m_aEntries[i].m_pszName, rows[i].method) << "table order";
            // Builds a statement such as "r = tostring(graph.SetDomain)"; the result comes back
            // through the global r.
            ASSERT_TRUE(Run(context, "r = tostring(" + variable + "." + rows[i].method + ")")) << Reports();
            EXPECT_EQ(Global(context, "r"), rows[i].text) << rows[i].method;
        }
    };
    check(TypeExposures::ExposedClass<KilnUI::GraphControl>::GetTypeDescriptor(), kGraphMethods,
          std::size(kGraphMethods), "graph");
    check(TypeExposures::ExposedClass<KilnUI::DataSet>::GetTypeDescriptor(), kDataSetMethods,
          std::size(kDataSetMethods), "set");
    check(TypeExposures::ExposedClass<KilnUI::WorldAnchorControl>::GetTypeDescriptor(), kAnchorMethods,
          std::size(kAnchorMethods), "pin");
    // The render control adds nothing to the base methods; the data set has no base.
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::RenderControl>::GetTypeDescriptor().m_uNumEntries, 0u);
    // Two missing methods would also compare equal as nil, hence the extra test against nil. The
    // second tostring yields "nil", which makes the joined text "truenil".
    ASSERT_TRUE(Run(context, "r = tostring(view.SetHide == graph.SetHide and view.SetHide ~= nil) .. "
                             "tostring(set.SetHide)"));
    EXPECT_EQ(Global(context, "r"), "truenil");
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    auto* graph = dynamic_cast<KilnUI::GraphControl*>(context->InternalLookUpControl("Plot"));
    auto* pin = dynamic_cast<KilnUI::WorldAnchorControl*>(context->InternalLookUpControl("Pin"));
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(pin, nullptr);

    // AddVertex('x') has no usable coordinates and adds nothing, which leaves two vertices from
    // three calls. The extra parentheses around FindDataSet('none') cut its results to exactly one
    // value, so tostring gets an argument even if the call returns none.
    ASSERT_TRUE(Run(context,
                    "set:AddVertex(1, 2); set:AddVertex(3, 4); set:AddVertex('x'); set:SetWidth(2);"
                    "set:SetColor(1, 0, 0); graph:SetAxisColor(0, 1, 0, 0.5); graph:SetDomain(0, 10);"
                    "graph:ShowXTicks(true); other = graph:CreateDataSet(7);"
                    "r = tostring(graph:FindDataSet('sales') ~= nil) .. tostring((graph:FindDataSet('none')))"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "truenil");
    KilnUI::DataSet* set = graph->FindDataSet("sales");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetVertices().size(), 2u);
    EXPECT_EQ(set->GetWidth(), 2.0f);
    // Red sits in the low byte and alpha in the high one. Three components give full alpha, so (1,
    // 0, 0) becomes 0xFF0000FF.
    EXPECT_EQ(set->GetColor(), 0xFF0000FFu);
    // An alpha of 0.5 becomes 127.5 on the 0 to 255 scale and is truncated to 0x7F, not rounded to
    // 0x80.
    EXPECT_EQ(graph->GetAxisColor(), 0x7F00FF00u);
    EXPECT_NE(graph->FindDataSet("7"), nullptr) << "a number names a set";
    EXPECT_TRUE(graph->GetShowFlags() & KilnUI::GraphControl::kXTicks);

    // A deleted set's script value resolves to nothing: the call reports and changes nothing.
    ASSERT_TRUE(Run(context, "graph:DeleteDataSet('sales'); set:BreakLine(); set:AddVertex(1, 1)"));
    // Run has returned true although the method call failed: such a failure goes to the reports
    // and does not stop the script.
    EXPECT_NE(Reports().find("DataSet::BreakLine could not be called: Call cannot be made on NULL"), std::string::npos)
        << Reports();
    EXPECT_EQ(graph->FindDataSet("sales"), nullptr);

    m_Reports.clear();
    ASSERT_TRUE(Run(context, "pin:SetWorldPositionVal(1, 2, 3); pin:SetWorldPosition({x = 4, y = 5, z = 6})"))
        << Reports();
    // The table form ran second, so its values replace the 1, 2, 3 of the first call.
    EXPECT_EQ(pin->GetWorldPosition().x, 4.0f);
    EXPECT_EQ(pin->GetWorldPosition().z, 6.0f);
    // The counts in the reports include the object before the colon: pin:SetWorldPositionVal(1, 2)
    // puts three values on the stack where four are expected. In the last row the count is right,
    // one value for no arguments, and the nil object is what gets reported.
    const MethodText wrongCounts[] = {
        {"pin:SetWorldPositionVal(1, 2)", "WorldAnchorControl::SetWorldPositionVal could not be called: 3 values on "
                                          "stack.  Expected 1 parent table and 3 arguments."},
        {"pin:SetWorldPosition()", "WorldAnchorControl::SetWorldPosition could not be called: 1 values on stack.  "
                                   "Expected 1 parent table and 1 argument."},
        {"graph:SetDomain(1)", "GraphControl::SetDomain could not be called: 2 values on stack.  Expected 1 parent "
                               "table and 2 arguments."},
        {"graph.DeleteAllDataSets(nil)", "GraphControl::DeleteAllDataSets could not be called: Call cannot be made "
                                         "on NULL"},
    };
    for (const MethodText& c : wrongCounts)
    {
        // Clearing before each statement keeps a report left by an earlier row from satisfying
        // this one.
        m_Reports.clear();
        ASSERT_TRUE(Run(context, c.method)) << c.method;
        EXPECT_NE(Reports().find(c.text), std::string::npos) << Reports();
    }
    // The failed calls changed nothing: the position is still the one set from the table, and the
    // set named "7" has survived the rejected DeleteAllDataSets.
    EXPECT_EQ(pin->GetWorldPosition().x, 4.0f);
    EXPECT_EQ(graph->GetDataSets().size(), 1u);
}
} // namespace
