// The graph control: axis arithmetic, layout rebuilds (labels, margins, transforms), the lines
// made at draw time, and data sets.
#include "KilnUI/Controls/Graph/GraphAxes.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "Platform/Log.h"
#include "RenderTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace GraphControlTests
{
// The log callback is a plain function with no context argument, so the captured lines live in a
// static. They outlast a test, and a user has to clear them before capturing.
std::vector<std::string>& GraphLogLines()
{
    static std::vector<std::string> s_lines;
    return s_lines;
}

// Keeps text meant for the interface log and ignores other log names. The string is built from the
// pointer and the length, so it does not rely on a terminator. Each call adds one entry, which
// lets a test compare entries with expected log lines.
void CaptureGraphLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string(name) == u"UserInterface.log")
        GraphLogLines().emplace_back(static_cast<const char*>(text), length);
}

// The cast is unchecked: it relies on the graph's labels being text controls. Texts come back in
// label order, which the callers compare exactly.
std::vector<std::string> LabelTexts(const KilnUI::GraphControl& graph)
{
    std::vector<std::string> texts;
    for (KilnUI::ControlBase* label : graph.GetLabels())
    {
        texts.push_back(static_cast<KilnUI::TextControl*>(label)->GetText());
    }
    return texts;
}

// A run stores no values; each one is worked out from the interval and its index, so the same
// interval must be passed to Ticks and to Value.
std::vector<float> TickValues(float min, float max, float interval)
{
    std::vector<float> values;
    const KilnUI::GraphAxes::TickRun run = KilnUI::GraphAxes::Ticks(min, max, interval);
    for (uint32_t i = 0; i < run.count; ++i)
        values.push_back(run.Value(interval, i));
    return values;
}

TEST(GraphAxesTest, LabelsTicksAndTexts)
{
    struct LabelCase
    {
        float min, max, interval;
        std::vector<std::string> texts;
    };
    // Labels fall on multiples of the interval and do not count up from the minimum. For 0.3 to
    // 0.9 by 0.2 the first multiple inside is 0.4, which gives 0.4, 0.6, 0.8 and not 0.3, 0.5,
    // 0.7.
    const LabelCase labels[] = {
        {0.0f, 10.0f, 2.5f, {"0", "2.5", "5", "7.5", "10"}},
        {0.3f, 0.9f, 0.2f, {"0.4", "0.6", "0.8"}},
        {-1.0f, 1.0f, 1.0f, {"-1", "0", "1"}},
        {0.0f, 10.0f, 0.0f, {}},  // no interval, no labels
        {0.0f, 10.0f, -1.0f, {}}, // nor a negative one
        {5.0f, 1.0f, 1.0f, {}},   // an inverted axis has none
    };
    for (const LabelCase& c : labels)
    {
        const KilnUI::GraphAxes::LabelRun run = KilnUI::GraphAxes::Labels(c.min, c.max, c.interval);
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < run.count; ++i)
        {
            char text[64];
            KilnUI::GraphAxes::FormatLabel(run.Value(c.interval, i), text, sizeof(text));
            texts.push_back(text);
        }
        EXPECT_EQ(texts, c.texts) << c.min << ".." << c.max << " by " << c.interval;
    }
    EXPECT_EQ(TickValues(-1.0f, 1.0f, 0.5f), (std::vector<float>{1.0f, 0.5f, 0.0f, -0.5f, -1.0f}))
        << "from the highest down";

    // Texts as "%f" gives them, trimmed.
    const std::pair<float, const char*> formats[] = {
        {100.0f, "100"}, {0.125f, "0.125"}, {-2.5f, "-2.5"}, {1e-7f, "0"}, {123456.5f, "123456.5"}};
    // 0.125 prints as "0.125000" and loses its trailing zeros; 100 prints as "100.000000" and
    // loses the point too, but keeps the zeros before it. 1e-7 is below the six decimals of "%f"
    // and ends as "0".
    for (const auto& [value, text] : formats)
    {
        char out[64];
        KilnUI::GraphAxes::FormatLabel(value, out, sizeof(out));
        EXPECT_STREQ(out, text);
    }

    // Bounded runs: a tiny interval over a wide axis is cut at the cap; an empty axis widens.
    const KilnUI::GraphAxes::LabelRun wide = KilnUI::GraphAxes::Labels(0.0f, 1e9f, 1e-9f);
    // Uncapped, this axis would need about 1e18 marks, far beyond what the 32-bit loops over a run
    // can count. The cut flag tells a capped run from one that ended by itself.
    EXPECT_EQ(wide.count, KilnUI::GraphAxes::kMaxMarksPerAxis);
    EXPECT_TRUE(wide.cut);
    const KilnUI::GraphAxes::TickRun ticks = KilnUI::GraphAxes::Ticks(0.0f, 1e9f, 1e-9f);
    EXPECT_EQ(ticks.count, KilnUI::GraphAxes::kMaxMarksPerAxis);
    EXPECT_TRUE(ticks.cut);
    EXPECT_FALSE(KilnUI::GraphAxes::Labels(0.0f, 10.0f, 2.5f).cut);
    // ScaleInterval changes its arguments in place. Equal bounds are moved half a unit each way,
    // so 5 to 5 becomes 4.5 to 5.5 and later divisions by the width have a divisor of 1.
    float min = 5.0f;
    float max = 5.0f;
    KilnUI::GraphAxes::ScaleInterval(min, max);
    EXPECT_EQ(min, 4.5f);
    EXPECT_EQ(max, 5.5f);
}

class GraphTest : public KilnUITest::RenderFixture
{
protected:
    // The 200 by 100 size is fixed here, and the pixel values in the tests rest on it. The result
    // is null if the build gives no graph control, so callers assert on it before use.
    KilnUI::GraphControl* BuildGraph(const std::string& attributes)
    {
        return dynamic_cast<KilnUI::GraphControl*>(Build("<Graph Size='200,100' " + attributes + "/>"));
    }
    // X and Y apply the matrix to a row vector: the point multiplies rows 0 and 1, and row 3 holds
    // the translation.
    static float X(const ZhqMatrixRow& m, float x, float y) { return x * m.mRow0.x + y * m.mRow1.x + m.mRow3.x; }
    static float Y(const ZhqMatrixRow& m, float x, float y) { return x * m.mRow0.y + y * m.mRow1.y + m.mRow3.y; }
};

// Follows the dirty flag through its cycle: building and changed settings mark the graph, and
// RebuildGraph makes the labels, margins and transforms anew and clears the mark.
TEST_F(GraphTest, LayoutRebuildsLabelsMarginsAndTransforms)
{
    // Paired attributes give x first and y second. ShowNumbers='1,0' therefore puts numbers on the
    // x axis alone, which is why only the bottom margin has to make room for label text.
    KilnUI::GraphControl* graph =
        BuildGraph("Domain='0,10' Range='-1,1' NumberInterval='2.5,0' TickInterval='0.5,0.5' ShowTicks='1,1' "
                   "ShowNumbers='1,0' AxisColor='255,0,0,255'");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetShowFlags(),
              KilnUI::GraphControl::kXTicks | KilnUI::GraphControl::kYTicks | KilnUI::GraphControl::kXNumbers);
    EXPECT_EQ(graph->GetAxisColor(), 0xFF0000FFu);
    EXPECT_TRUE(graph->IsDirty());
    graph->RebuildGraph();
    EXPECT_FALSE(graph->IsDirty());
    EXPECT_EQ(LabelTexts(*graph), (std::vector<std::string>{"0", "2.5", "5", "7.5", "10"}));
    EXPECT_EQ(graph->GetNumChildren(), 5);
    const KilnUI::ControlBase* first = graph->GetLabels()[0];
    // The inner padding is taken off because the margin is worked out from the text height alone.
    const float labelHeight = first->GetSize().y - first->GetInnerPadding().y;
    EXPECT_EQ(graph->GetBottomMargin(), std::max(3.0f, labelHeight + 5.0f)) << "numbers: label height + 5";
    EXPECT_EQ(graph->GetLeftMargin(), 3.0f) << "ticks alone: 3";
    // Labels centred under their values; graph points land in the plot area.
    const float sx = (200.0f - 3.0f) / 10.0f;
    // Label 2 stands for the value 5. With 19.7 pixels per unit its centre is at 5 * 19.7 + 3 =
    // 101.5; half the text width is subtracted and the result is truncated to a whole pixel.
    const KilnUI::ControlBase* middle = graph->GetLabels()[2];
    const float middleWidth = middle->GetSize().x - middle->GetInnerPadding().x;
    EXPECT_FLOAT_EQ(middle->GetOffset().x, std::trunc(5.0f * sx + 3.0f - middleWidth * 0.5f));
    const ZhqMatrixRow& data = graph->GetDataTransform();
    // Screen y runs downwards, so the top of the range, 1, maps to y 0 and the bottom, -1, maps to
    // the upper edge of the bottom margin. In x, the domain 0 to 10 covers 3 to 200, the part
    // right of the left margin.
    EXPECT_FLOAT_EQ(X(data, 10.0f, 1.0f), 200.0f);
    EXPECT_FLOAT_EQ(Y(data, 10.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(X(data, 0.0f, -1.0f), 3.0f);
    EXPECT_FLOAT_EQ(Y(data, 0.0f, -1.0f), 100.0f - graph->GetBottomMargin());
    EXPECT_EQ(graph->GetGraphSize(), ZhqVector2(197.0f, 100.0f - graph->GetBottomMargin()));
    EXPECT_EQ(graph->GetBackground().GetOffset(), ZhqVector2(3.0f, 0.0f));

    // Ticks: x from 10 down to 0 (21), y from 1 down to -1 (5), each a strip of two points.
    KilnUI::LineRenderer lines;
    graph->AddTickLines(lines);
    // 10 / 0.5 + 1 = 21 ticks on x and 2 / 0.5 + 1 = 5 on y make the 26 strips.
    EXPECT_EQ(lines.GetStripCount(), 26u);
    // Tick points are relative to the plot area, not to the control: the tick at 10 lies at 197,
    // the plot width, where the data transform gives 200.
    EXPECT_FLOAT_EQ(lines.GetPoints()[0].x, 197.0f) << "the highest x tick first";
    EXPECT_FLOAT_EQ(lines.GetPoints()[1].y, 3.0f);

    // Without numbers the bottom margin is the ticks' 3; a changed bit rebuilds, the same bit
    // does not.
    graph->ShowXNumbers(true);
    EXPECT_FALSE(graph->IsDirty()) << "same value";
    graph->ShowXNumbers(false);
    EXPECT_TRUE(graph->IsDirty());
    graph->RebuildGraph();
    // The x ticks are still shown, so the margin falls back to their 3 and not to 0.
    EXPECT_EQ(graph->GetBottomMargin(), 3.0f);
    EXPECT_TRUE(graph->GetLabels().empty());
    EXPECT_EQ(graph->GetNumChildren(), 0) << "the old labels are destroyed";
    // These are the bounds the graph already has. Unlike the Show calls, SetDomain does not
    // compare them with the old ones.
    graph->SetDomain(0.0f, 10.0f);
    EXPECT_TRUE(graph->IsDirty()) << "SetDomain always marks";

    // A second graph: 0.3 to 0.9 by 0.2.
    KilnUI::GraphControl* fine = BuildGraph("Domain='0.3 0.9' NumberInterval='0.2' ShowNumbers='1'");
    // The bounds were given with a space between them, and NumberInterval and ShowNumbers with one
    // value each; that one value applies to x.
    ASSERT_NE(fine, nullptr);
    fine->RebuildGraph();
    EXPECT_EQ(LabelTexts(*fine), (std::vector<std::string>{"0.4", "0.6", "0.8"}));
}

TEST_F(GraphTest, DegenerateAxesStayFiniteAndBounded)
{
    struct Case
    {
        const char* attributes;
        // maxLabels is an upper limit, while logLines is an exact count.
        size_t maxLabels;
        size_t logLines; // one per rebuild and cut axis
    };
    // In the first case both axes have no width. Widened as ScaleInterval does it, 5,5 becomes 4.5
    // to 5.5 and 2,2 becomes 1.5 to 2.5; each holds one multiple of the interval 1, hence at most
    // two labels. In the second case labels and ticks are both cut, yet one line is expected, the
    // one about the labels.
    const Case cases[] = {
        {"Domain='5,5' Range='2,2' NumberInterval='1,1' TickInterval='1,1' ShowNumbers='1,1' ShowTicks='1,1' "
         "ShowGridLines='1,1' ShowAxes='1,1'",
         2, 0},
        {"Domain='0,1e9' Range='0,1' NumberInterval='1e-9,0' TickInterval='1e-9,0' ShowNumbers='1,0' "
         "ShowTicks='1,0' ShowGridLines='1,0'",
         1000, 1},
    };
    for (const Case& c : cases)
    {
        KilnUI::GraphControl* graph = BuildGraph(c.attributes);
        ASSERT_NE(graph, nullptr) << c.attributes;
        GraphLogLines().clear();
        // The callback is installed around the rebuild alone, so lines logged while building or
        // drawing do not enter the count.
        EXP_SetLogEventCallback(&CaptureGraphLog);
        graph->RebuildGraph();
        EXP_SetLogEventCallback(nullptr);
        ASSERT_EQ(GraphLogLines().size(), c.logLines) << c.attributes;
        for (const std::string& line : GraphLogLines())
            EXPECT_NE(line.find("Graph []: more than 1000 number labels on the x axis; only the first 1000 are shown"),
                      std::string::npos)
                << line;
        EXPECT_LE(graph->GetLabels().size(), c.maxLabels) << c.attributes;
        EXPECT_FALSE(graph->GetLabels().empty()) << c.attributes;
        const ZhqMatrixRow& data = graph->GetDataTransform();
        // A scale divided by a zero axis width would put an infinity or NaN into this matrix, so
        // each component of each row is checked.
        for (int row = 0; row < 4; ++row)
        {
            const ZhqVector4& r = data.Row(row);
            EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.w))
                << c.attributes;
        }
        KilnUI::LineRenderer lines;
        graph->AddTickLines(lines);
        graph->AddGraphLines(lines);
        // The limit leaves room for 1000 ticks, 1000 grid lines and the two axis lines.
        EXPECT_LE(lines.GetStripCount(), 2u * 1000u + 2u) << c.attributes;
        // Drawing runs the whole path.
        Graphics::CommandStream* stream = MakeStream();
        static const float kOne = 1.0f;
        static const float kZero = 0.0f;
        graph->Render(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    }
}

// Checks that filling the slots from ReplaceVertices leaves a set in the same state as Clear
// followed by AddVertices: the same vertices, the same segments and the same behaviour for
// vertices added afterwards. Both sets live through all the rounds, so every round after the first
// starts from what the previous one left.
TEST_F(GraphTest, ReplacedVerticesMatchClearThenAddVertices)
{
    KilnUI::GraphControl* graph = BuildGraph("Domain='0,10' Range='0,10'");
    ASSERT_NE(graph, nullptr);
    KilnUI::DataSet* added = graph->CreateDataSet("added");
    KilnUI::DataSet* replaced = graph->CreateDataSet("replaced");
    // From empty, from a longer set with several lines, and growing again.
    for (const uint32_t count : {5u, 0u, 1u, 2u, 7u, 3u, 512u})
    {
        // The coordinates depend on count, so values left over from another round would show. For
        // count 2 the points are (2, 2) and (1, 5).
        std::vector<ZhqVector2> points;
        for (uint32_t i = 0; i < count; ++i)
            points.push_back(ZhqVector2{float(count - i), float(i * 3 + count)});
        added->Clear();
        added->AddVertices(points.data(), count);
        // ReplaceVertices sets the size and returns the storage; the caller has to write every
        // slot before the vertices are read. For count 0 nothing is written through the pointer.
        ZhqVector2* slots = replaced->ReplaceVertices(count);
        for (uint32_t i = 0; i < count; ++i)
            slots[i] = points[i];
        ASSERT_EQ(replaced->GetVertices().size(), added->GetVertices().size()) << count;
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_TRUE(replaced->GetVertices()[i].x == points[i].x && replaced->GetVertices()[i].y == points[i].y);
        // This has to be an ASSERT, since the loop below uses the index range of one set to read
        // the segments of the other.
        ASSERT_EQ(replaced->GetSegments().size(), added->GetSegments().size()) << count;
        for (size_t k = 0; k < added->GetSegments().size(); ++k)
            EXPECT_TRUE(replaced->GetSegments()[k].start == added->GetSegments()[k].start &&
                        replaced->GetSegments()[k].count == added->GetSegments()[k].count)
                << count << " segment " << k;
        // A later single vertex extends the open segment the same way in both.
        added->AddVertex(ZhqVector2{1, 1});
        replaced->AddVertex(ZhqVector2{1, 1});
        // back() needs a segment to exist, and the vertex just added provides one even in the
        // round with count 0.
        EXPECT_EQ(replaced->GetSegments().back().count, added->GetSegments().back().count) << count;
        // Closes the line in both sets, so the next round has to clear away finished segments as
        // well. A null pointer with a count of 0 has to be accepted.
        added->BreakLine();
        replaced->BreakLine();
        replaced->AddVertices(nullptr, 0);
        added->AddVertices(nullptr, 0);
    }
}

TEST_F(GraphTest, DataSetsMakePolylinesInListOrder)
{
    KilnUI::GraphControl* graph = BuildGraph("Domain='0,10' Range='0,10'");
    ASSERT_NE(graph, nullptr);
    KilnUI::DataSet* one = graph->CreateDataSet("one");
    for (int i = 0; i < 4; ++i)
        one->AddVertex(ZhqVector2{float(i), float(i)});
    // The sequence leaves two strips. (1,1) is alone when the line is broken; (2,2) and (3,3) form
    // the first strip; (5,5) arrives as a polyline of its own and is too short to draw; (6,6) and
    // (7,7) form the second.
    KilnUI::DataSet* two = graph->CreateDataSet("two");
    two->AddVertex(ZhqVector2{1, 1});
    two->BreakLine(); // drops the single vertex
    two->AddVertex(ZhqVector2{2, 2});
    two->AddVertex(ZhqVector2{3, 3});
    const ZhqVector2 single[1] = {{5, 5}};
    two->AddVertices(single, 1); // a polyline of one: nothing
    two->AddVertex(ZhqVector2{6, 6});
    two->AddVertex(ZhqVector2{7, 7});
    // Width and colour are set after the vertices and still apply to them: they belong to the
    // whole set and are read when the lines are made.
    two->SetWidth(3.0f);
    two->SetColor(0x11223344u);
    KilnUI::DataSet* hidden = graph->CreateDataSet("three");
    hidden->AddVertex(ZhqVector2{0, 0});
    hidden->AddVertex(ZhqVector2{1, 0});
    // Without this the set's two vertices would make a fourth strip.
    hidden->SetVisible(false);

    KilnUI::LineRenderer lines;
    graph->AddGraphLines(lines);
    ASSERT_EQ(lines.GetStripCount(), 3u); // one: 4 points; two: (2,3) and (6,7)
    EXPECT_EQ(lines.GetStripLength(0), 4);
    EXPECT_EQ(lines.GetStripLength(1), 2);
    EXPECT_EQ(lines.GetStripLength(2), 2);
    // The strips share one point array, and GetStripStart gives the index of a strip's first point
    // in it. Strip 2 follows strips of 4 and 2 points. The z of a point carries the line width.
    const KilnUI::LineRenderer::Point& start = lines.GetPoints()[size_t(lines.GetStripStart(2))];
    EXPECT_EQ(start.x, 6.0f);
    EXPECT_EQ(start.z, 3.0f) << "the set's width";
    EXPECT_EQ(start.color, 0x11223344u);

    // Names: exact, first in list order; deletion moves the last set into the gap.
    KilnUI::DataSet* twin = graph->CreateDataSet("one");
    EXPECT_EQ(graph->FindDataSet("one"), one);
    EXPECT_EQ(graph->FindDataSet("One"), nullptr);
    EXPECT_EQ(graph->FindDataSet(nullptr), nullptr);
    graph->DeleteDataSet("one");
    // One match was removed, the first, and twin moved from the end into slot 0. Code that relies
    // on the drawing order has to expect this change after a deletion.
    EXPECT_EQ(graph->GetDataSets(), (std::vector<KilnUI::DataSet*>{twin, two, hidden}));
    graph->DeleteDataSet("missing");
    EXPECT_EQ(graph->GetDataSets().size(), 3u);
    graph->DeleteAllDataSets();
    EXPECT_TRUE(graph->GetDataSets().empty());

    // Deleting the first of three leaves the third, then the second.
    KilnUI::DataSet* a = graph->CreateDataSet("a");
    KilnUI::DataSet* b = graph->CreateDataSet("b");
    KilnUI::DataSet* c = graph->CreateDataSet("c");
    graph->DeleteDataSet("a");
    EXPECT_EQ(graph->GetDataSets(), (std::vector<KilnUI::DataSet*>{c, b}));
    (void)a;

    // A long name keeps 127 bytes; a multi-byte character at the cut is dropped whole.
    const std::string ascii(200, 'n');
    KilnUI::DataSet* longName = graph->CreateDataSet(ascii.c_str());
    // The stored name was cut but the name searched for is not, so the full 200 characters no
    // longer find the set. Its first 127 do.
    EXPECT_EQ(graph->FindDataSet(ascii.c_str()), nullptr);
    EXPECT_EQ(graph->FindDataSet(ascii.substr(0, 127).c_str()), longName);
    // The two bytes of the accented character are bytes 127 and 128. Cutting at 127 would keep
    // half of it, so the name ends after 126.
    const std::string accented = std::string(126, 'n') + "\xC3\xA9" + "tail";
    KilnUI::DataSet* cut = graph->CreateDataSet(accented.c_str());
    EXPECT_EQ(std::string(cut->GetName()), std::string(126, 'n'));
}

// The graph's own alpha is 0.5 while Render is passed 1 as the parent's alpha, so the value found
// in a line draw shows which of the two was used.
TEST_F(GraphTest, AlphaFadesLabelsButNotLines)
{
    KilnUI::GraphControl* graph = BuildGraph("Domain='0,2' Range='0,2' NumberInterval='1,0' ShowNumbers='1,0' "
                                             "ShowAxes='1,1'");
    ASSERT_NE(graph, nullptr);
    graph->SetAlpha(0.5f);
    // The temporary vector lives until the end of this statement, and the drawing comes later, so
    // the points have to be copied into the set here.
    graph->CreateDataSet("line")->AddVertices(std::vector<ZhqVector2>{{0, 0}, {2, 2}}.data(), 2);
    Graphics::CommandStream* stream = MakeStream();
    static const float kOne = 1.0f;
    static const float kZero = 0.0f;
    graph->Render(stream, KilnUI::ControlBase::NO_OFFSET, kOne, kOne, kZero);
    EXPECT_FALSE(graph->IsDirty()) << "drawing rebuilt the layout";
    bool sawLine = false;
    // The flag is needed because the loop would pass without checking anything if no line had been
    // drawn.
    for (const KilnUITest::SeenDraw& draw : Draws(stream))
    {
        if (draw.state.shaderPackage == 74)
        {
            sawLine = true;
            EXPECT_FLOAT_EQ(draw.F(7), 1.0f) << "lines take the parent's alpha";
        }
    }
    EXPECT_TRUE(sawLine);
    // RebuildGraph was not called here; Render built the labels 0, 1 and 2 itself because the
    // graph was dirty.
    EXPECT_EQ(graph->GetLabels().size(), 3u);
}
} // namespace GraphControlTests
