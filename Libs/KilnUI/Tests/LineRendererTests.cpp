// Polylines in chunks of at most 128 points.
#include "KilnUI/Render/LineRenderer.h"
#include "RenderTestSupport.h"

namespace LineRendererTests
{
// Adds a line renderer to the render fixture. Strip fills it, and Submit draws it into a stream of
// its own and returns the draws found there.
class LineTest : public KilnUITest::RenderFixture
{
protected:
    void SetUp() override
    {
        KilnUITest::RenderFixture::SetUp();
        ASSERT_TRUE(m_Lines.Initialize(256));
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the renderer goes while what the base fixture set up still
        // exists.
        m_Lines.Destroy();
        KilnUITest::RenderFixture::TearDown();
    }
    void Strip(uint32_t points)
    {
        m_Lines.BeginStrip();
        // Point i has x equal to i, so the first float of a point in a record tells which point it
        // is.
        for (uint32_t i = 0; i < points; ++i)
            m_Lines.AddPoint(KilnUI::LineRenderer::Point{float(i), float(2 * i), 0.0f, 0xFF000000u | i});
    }
    std::vector<KilnUITest::SeenDraw> Submit()
    {
        Graphics::CommandStream* stream = MakeStream();
        m_Lines.Submit(stream, ZhqMatrixRow::Identity(), ZhqVector2{3, 4}, 0.5f, ZhqVector4{0.1f, 0.2f, 0.3f, 0.4f});
        return Draws(stream);
    }
    KilnUI::LineRenderer m_Lines;
};

TEST_F(LineTest, ChunksTable)
{
    struct Draw
    {
        uint16_t primitive;
        uint32_t count;
        uint32_t firstPoint;
        uint32_t points;
    };
    struct Case
    {
        uint32_t points;
        std::vector<Draw> draws;
    };
    // A chunk of n points gives n - 1 segments (primitive 3) and n - 2 joins (primitive 5). With
    // 129 points the second chunk starts again at point 126, so that the join at 127 has both
    // neighbours. The first chunk leaves the segment from 126 to 127 to it: 126 + 2 = 128 segments
    // and 126 + 1 = 127 joins, none twice.
    const Case cases[] = {
        {0, {}},
        {1, {}},
        {2, {{3, 1, 0, 2}}},
        {3, {{3, 2, 0, 3}, {5, 1, 0, 3}}},
        {128, {{3, 127, 0, 128}, {5, 126, 0, 128}}},
        {129, {{3, 126, 0, 128}, {5, 126, 0, 128}, {3, 2, 126, 3}, {5, 1, 126, 3}}},
    };
    const uint16_t lineShader = Graphics::ShaderSet::Find("UILineShader")->instance;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.points);
        Strip(test.points);
        const std::vector<KilnUITest::SeenDraw> draws = Submit();
        ASSERT_EQ(draws.size(), test.draws.size());
        for (size_t i = 0; i < draws.size(); ++i)
        {
            const Draw& expected = test.draws[i];
            EXPECT_EQ(draws[i].state.shaderPackage, 74);
            EXPECT_EQ(draws[i].state.primitiveType, expected.primitive);
            EXPECT_EQ(draws[i].state.primitiveCount, expected.count);
            EXPECT_EQ(draws[i].state.firstIndex, 0u);
            // Segments use shader method 2 and joins method 1.
            EXPECT_EQ(draws[i].record.method, expected.primitive == 3 ? 2 : 1);
            EXPECT_EQ(draws[i].record.shaderSet, lineShader);
            ASSERT_EQ(draws[i].constants.size(), KilnUI::LineRenderer::RecordBytes(expected.points));
            EXPECT_EQ(draws[i].F(32), float(expected.firstPoint)) << "the chunk's first point";
            // Points start at float 32 and take four floats each. In the 3-point chunk the last is
            // at 32 + 8 = 40 and must be 126 + 2 = 128.
            EXPECT_EQ(draws[i].F(32 + 4 * (expected.points - 1)), float(expected.firstPoint + expected.points - 1));
        }
        EXPECT_EQ(m_Lines.GetPointCount(), 0u) << "submitting clears";
    }
}

TEST_F(LineTest, RecordLayoutAndOpenStrips)
{
    m_Lines.AddPoint(KilnUI::LineRenderer::Point{1, 1, 0, 0});
    EXPECT_EQ(m_Lines.GetPointCount(), 0u) << "no open strip";
    // The line opens and closes its own strip, so the point after it is dropped like the one
    // before it.
    m_Lines.AddLine(KilnUI::LineRenderer::Point{1, 1, 0, 0}, KilnUI::LineRenderer::Point{2, 2, 0, 0});
    m_Lines.AddPoint(KilnUI::LineRenderer::Point{3, 3, 0, 0});
    EXPECT_EQ(m_Lines.GetPointCount(), 2u) << "a line leaves no strip open";
    const std::vector<KilnUITest::SeenDraw> draws = Submit();
    // Two points make one segment and no join, hence a single draw.
    ASSERT_EQ(draws.size(), 1u);
    const KilnUITest::SeenDraw& draw = draws[0];
    // The last two floats are the offset 3, 4 given to Submit; its alpha follows at float 7.
    const float expected[] = {1, 1, 1, 1, 3, 4};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(draw.F(i), expected[i]) << i;
    EXPECT_EQ(draw.F(7), 0.5f);
    const float block32[] = {1, 1, 0, 0};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(draw.F(8 + i), block32[i]);
    // The colour in the order first, third, second, fourth.
    EXPECT_EQ(draw.F(12), 0.1f);
    EXPECT_EQ(draw.F(13), 0.3f);
    EXPECT_EQ(draw.F(14), 0.2f);
    EXPECT_EQ(draw.F(15), 0.4f);
    EXPECT_EQ(draw.F(16), 1.0f); // the transform's first element
    EXPECT_EQ(draw.F(32), 1.0f);
    EXPECT_EQ(draw.F(36), 2.0f);
}
} // namespace LineRendererTests
