/*
 * Runs the joint lines against a started renderer and a real effect system, with joint markers as
 * the live instances. The fixture switches the joints bit on, and Markers adds instances and
 * admits them with an update. The tests then call Render, or WriteVertices with a plain array, and
 * check handles, capacity, ranges and vertex contents.
 */
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/JointVisualizer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include "Graphics/Common/Tests/StartedRenderer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace JointVisualizerTests
{
using namespace Graphics;

class JointVisualizerTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        effects.Configure(VFXSettings{});
        effects.SetJointsShown(true);
    }
    void TearDown() override
    {
        // The buffer and stream must be released while the renderer runs, so this comes before the
        // base class's TearDown.
        joints.Release();
        effects.Release();
        WorldViewRendererTest::TearDown();
    }
    // Markers in the middle of the identity view are seen by view 0; far ones by none.
    void Markers(uint32_t count, float x = 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            // The rows are a quarter turn about z, (0,1,0), (-1,0,0), (0,0,1), so swapped rows or
            // a lost sign would show in the line ends. The last row is the position.
            const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, x, 0.25f, 0.5f, 1};
            effects.AddJointMarker(m, false);
        }
        effects.VFX_Update(0, view); // no time passes: the one-shot markers stay
    }

    VisualEffectSystem effects;
    JointVisualizer joints;
    RenderView view;
    const VFXTextureRecord textured{7, {8, 9, 10, 11}};
};

TEST_F(JointVisualizerTest, NothingIsMadeWhileTheJointsBitIsClear)
{
    Markers(3);
    // Three live instances prove that the cleared bit, not an empty list, makes Render return
    // early.
    ASSERT_EQ(effects.GetLiveCount(), 3u);
    effects.SetJointsShown(false);
    joints.Render(effects, 0, 1, 2, 1, textured);
    EXPECT_EQ(joints.GetVertexBuffer(), 0u);
    EXPECT_EQ(joints.GetVertexCapacity(), 0u);
    EXPECT_EQ(joints.GetLastDrawnSets(), 0u);
}

TEST_F(JointVisualizerTest, TheBufferGrowsToSixVerticesAnInstanceAndNeverShrinks)
{
    Markers(10);
    joints.Render(effects, 0, 1, 2, 1, textured);
    EXPECT_EQ(joints.GetVertexCapacity(), 60u);
    const uint32_t first = joints.GetVertexBuffer();
    ASSERT_NE(first, 0u);
    // Adds to the ten already live, so 11 * 6 = 66 vertices no longer fit in 60 and the buffer is
    // replaced.
    Markers(1);
    ASSERT_EQ(effects.GetLiveCount(), 11u);
    joints.Render(effects, 0, 1, 2, 1, textured);
    EXPECT_EQ(joints.GetVertexCapacity(), 66u);
    const uint32_t grown = joints.GetVertexBuffer();
    EXPECT_NE(grown, 0u);
    EXPECT_EQ(joints.GetRanges()[0].lineCount, 33u);
    effects.DestroyAll(0);
    // Four instances need 24 vertices, which fit in 66: the handle stays and only the range drops
    // to 4 * 3 = 12 lines.
    Markers(4);
    joints.Render(effects, 0, 1, 2, 1, textured);
    EXPECT_EQ(joints.GetVertexCapacity(), 66u) << "shrinking keeps the buffer";
    EXPECT_EQ(joints.GetVertexBuffer(), grown);
    EXPECT_EQ(joints.GetRanges()[0].lineCount, 12u);
    EXPECT_EQ(joints.GetLastDrawnSets(), 1u);
}

TEST_F(JointVisualizerTest, WithoutABaseTextureTheVerticesAreWrittenAndNothingDrawn)
{
    Markers(1);
    // A default record has no base texture. Render checks that only after writing the vertices, so
    // the buffer can still be read back.
    joints.Render(effects, 0, 1, 2, 1, VFXTextureRecord{});
    EXPECT_EQ(joints.GetLastDrawnSets(), 0u);
    const std::vector<uint8_t> bytes = Renderer::ReadVertexBufferData(joints.GetVertexBuffer());
    ASSERT_GE(bytes.size(), 6 * sizeof(JointVertex));
    JointVertex v[6];
    std::memcpy(v, bytes.data(), sizeof v);
    // Three lines from the position along the axis rows, three units long: red, green, blue.
    EXPECT_EQ(v[0].position[1], 0.25f);
    EXPECT_EQ(v[0].colour, JointVisualizer::kRed);
    EXPECT_FLOAT_EQ(v[1].position[1], 0.25f + 3.0f) << "the first row points along y";
    EXPECT_EQ(v[1].colour, JointVisualizer::kRed);
    // Vertices come in start and end pairs, so the odd ones are line ends: here x is 0 + -1 * 3.
    EXPECT_FLOAT_EQ(v[3].position[0], -3.0f) << "the second along -x";
    EXPECT_EQ(v[3].colour, JointVisualizer::kGreen);
    EXPECT_FLOAT_EQ(v[5].position[2], 0.5f + 3.0f);
    EXPECT_EQ(v[5].colour, JointVisualizer::kBlue);
    EXPECT_EQ(v[5].zero0[0], 0.0f);
}

TEST_F(JointVisualizerTest, OnlyInstancesOfACameraViewBelowTheCopyCountAreWritten)
{
    Markers(2);          // view 0
    Markers(1, 5000.0f); // seen by no view
    ASSERT_EQ(effects.GetLiveCount(), 3u);
    // Room for all three instances, so a result of 12 shows that the view, not the capacity, left
    // out the far marker.
    JointVertex out[18];
    JointLineRange ranges[JointVisualizer::kCopies];
    EXPECT_EQ(JointVisualizer::WriteVertices(effects, 4, out, 18, ranges), 12u);
    EXPECT_EQ(ranges[0].lineCount, 6u);
    EXPECT_EQ(ranges[1].lineCount, 0u);
    EXPECT_EQ(ranges[1].firstVertex, 12u) << "the next copy starts after the lines before it";
    EXPECT_EQ(JointVisualizer::WriteVertices(effects, 0, out, 18, ranges), 0u) << "no copy, no lines";
    // The second marker would need vertices 6 to 11, so it is left out whole and the range counts
    // one instance's three lines.
    EXPECT_EQ(JointVisualizer::WriteVertices(effects, 1, out, 6, ranges), 6u) << "never past the capacity";
    EXPECT_EQ(ranges[0].lineCount, 3u);
}
} // namespace JointVisualizerTests
