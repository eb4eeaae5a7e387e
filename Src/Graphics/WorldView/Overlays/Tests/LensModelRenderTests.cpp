#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelInstanceData.h"

#include "D3D12/Pictures/TrianglePicture.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace LensModelRenderTests
{
using namespace LensModels;

TEST(LensModelAnimation, OnceRunsToOneLoopsRiseFallAndRestart)
{
    LensModelInstance forward;
    forward.flags = kAnimating;
    forward.animType = kAnimForwardOnce;
    forward.animDuration = 1.0f;
    uint32_t variant = 0;
    float value = 0.0f;
    for (int frame = 0; frame < 10; ++frame)
        value = AdvanceAnimation(forward, 0.1f, variant);
    EXPECT_EQ(variant, 2u);
    // Ten steps of 0.1 add up to just above 1: time is compared before the step is added.
    EXPECT_GT(value, 1.0f);
    EXPECT_LT(value, 1.0001f);
    EXPECT_EQ(AdvanceAnimation(forward, 0.1f, variant), 1.0f);

    LensModelInstance loop;
    loop.flags = kAnimating;
    loop.animType = kAnimFadeLoop;
    loop.animDuration = 1.0f;
    std::vector<float> values;
    for (int frame = 0; frame < 24; ++frame)
        values.push_back(AdvanceAnimation(loop, 0.25f, variant));
    EXPECT_EQ(variant, 3u);
    // Up over the duration, down over the next, then from 0 again (the edges overshoot by a step).
    const std::vector<float> expected = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 0.5f, 0.25f, 0.0f, -0.25f, 0.0f, 0.25f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-5f) << i;

    LensModelInstance still;
    still.animType = kAnimLoop;
    EXPECT_EQ(AdvanceAnimation(still, 0.5f, variant), 0.0f);
    EXPECT_EQ(variant, 1u);
    EXPECT_EQ(still.animTime, 0.0f);
}

class LensModelRenderTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        Platform::JobManager::Init(1);
        layout.width = 6;
        layout.height = 4;
        // Plot (q, r) centres at q (10, 0) + r (5, 8); world to (q, r) is the inverse.
        layout.hexToWorld[0][0] = 10.0f;
        layout.hexToWorld[1][0] = 5.0f;
        layout.hexToWorld[1][1] = 8.0f;
        layout.worldToHex[0][0] = 0.1f;
        layout.worldToHex[1][0] = -1.0f / 16.0f;
        layout.worldToHex[1][1] = 1.0f / 8.0f;
        system.Create(layout);
        ASSERT_TRUE(context.Load(&system));
        context.SetDrawParts(
            [](const LensModelEntry& model, void*) {
                return LensModelDrawParts{model.entry ? 1u : 0u, model.nameHash};
            },
            nullptr);
        view.visibleRegion = {-20.0f, -20.0f, 100.0f, 60.0f};
        view.frameTime = 0.1f;
    }
    void TearDown() override
    {
        context.Init();
        Platform::JobManager::Shutdown();
        WorldViewRendererTest::TearDown();
    }
    LensModelInstance& Place(int32_t x, int32_t y, uint32_t geometry, uint32_t layer = 5)
    {
        LensModelInstance instance;
        instance.layer = layer;
        instance.hexModel = {&geometry, geometry};
        instance.hexModelFOW = {&geometry, geometry + 1000};
        instance.target[0] = x;
        instance.target[1] = y;
        instance.flags = 2 | (1 << kPassShift);
        system.Append(*system.CellOf(x, y), instance);
        system.SetLayer(layer, true);
        return system.CellOf(x, y)->back();
    }
    // On a wrapping map: arrow 1 held by the last column towards column 0, arrow 2 the way back.
    void PlaceSeamArrows()
    {
        layout.wrapX = true;
        system.Create(layout);
        LensModelInstance& east = Place(5, 0, 1);
        east.target[0] = 0;
        east.flags |= kRotateToAlign;
        LensModelInstance& west = Place(0, 0, 2);
        west.target[0] = 5;
        west.flags |= kRotateToAlign;
    }
    // geometry id -> the instance record its draw points at.
    std::map<uint32_t, LensModelInstanceData> Render()
    {
        // The renderer resets the lists at each frame's end; these tests run no frame.
        for (const Graphics::DrawList* list = context.Sort()->GetSlot(0).head; list; list = list->m_next)
            const_cast<Graphics::DrawList*>(list)->Reset();
        context.RenderInstances(0, view);
        context.Sort()->Wait();
        std::map<uint32_t, LensModelInstanceData> records;
        for (const Graphics::DrawList* list = context.Sort()->GetSlot(0).head; list; list = list->m_next)
            for (uint32_t i = 0; i < list->GetDrawCount(); ++i)
            {
                const Graphics::DrawRecord& draw = list->GetDraws()[i];
                uint32_t package = 0, count = 0;
                uint16_t held[4] = {};
                EXPECT_TRUE(Graphics::Renderer::GetShaderPackageInstanceInfo(draw.shaderSet, package, held, count) &&
                            package == kLensHandleSetTag)
                    << "the draws name an instance of the lens models' program";
                std::memcpy(&records[draw.state], draw.constants, sizeof(LensModelInstanceData));
            }
        return records;
    }

    LensMapLayout layout;
    LensModelSystem system;
    LensModelContext context;
    RenderView view;
};

TEST_F(LensModelRenderTest, RecordsCarryTheTransformColourAndVisibilityModel)
{
    LensModelInstance& centred = Place(1, 1, 11);
    centred.offset[0] = 1.0f;
    centred.offset[2] = 2.0f;
    centred.colour[0] = 128.0f;
    centred.alpha = 0.5f;
    centred.param = 0.25f;
    Place(2, 2, 22).flags = 1 | (1 << kPassShift); // revealed, not visible
    Place(3, 3, 33).flags = 0 | (1 << kPassShift); // hidden
    const auto records = Render();
    ASSERT_EQ(records.size(), 2u);
    const LensModelInstanceData& first = records.at(11);
    // Plot (1, 1): q = 1, r = 1 -> (15, 8), plus the offset.
    EXPECT_FLOAT_EQ(first.world[3][0], 16.0f);
    EXPECT_FLOAT_EQ(first.world[3][1], 8.0f);
    EXPECT_FLOAT_EQ(first.world[3][2], 2.0f);
    EXPECT_FLOAT_EQ(first.colour[0], 0.5f) << "channels are divided by 256";
    EXPECT_FLOAT_EQ(first.colour[3], 0.5f);
    EXPECT_FLOAT_EQ(first.param, 0.25f);
    EXPECT_EQ(records.count(1022), 1u) << "a revealed plot draws the fog-of-war model";
}

TEST_F(LensModelRenderTest, ALayerSwitchedOffIsNeitherDrawnNorAnimated)
{
    LensModelInstance& marker = Place(1, 1, 11, 9);
    marker.flags |= kAnimating;
    marker.animType = kAnimForwardOnce;
    marker.animDuration = 1.0f;
    Render();
    EXPECT_NEAR(marker.animTime, 0.1f, 1e-6f);
    system.SetLayer(9, false);
    EXPECT_TRUE(Render().empty());
    EXPECT_NEAR(marker.animTime, 0.1f, 1e-6f);
    system.SetLayer(9, true);
    EXPECT_NEAR(Render().at(11).animValue, 0.2f, 1e-5f) << "it resumes where it stopped";
}

TEST_F(LensModelRenderTest, ArrowsMeetTheirTargetsAcrossTheSeamAndTurnToThem)
{
    PlaceSeamArrows();
    const auto records = Render();
    ASSERT_EQ(records.size(), 2u);
    // (5, 0) centres at x 50, the seam neighbour (6, 0) at 60: the midpoint 55, pointing +x.
    EXPECT_FLOAT_EQ(records.at(1).world[3][0], 55.0f);
    EXPECT_NEAR(records.at(1).world[0][0], 1.0f, 1e-5f);
    // (0, 0) at 0, the neighbour (-1, 0) at -10: midpoint -5, pointing -x.
    EXPECT_FLOAT_EQ(records.at(2).world[3][0], -5.0f);
    EXPECT_NEAR(records.at(2).world[0][0], -1.0f, 1e-5f);
}

// The seam's arrows drawn through the software device: an arrow model (tip at +x) placed by each
// record's transform lands on the seam and points across it, east from the last column and west
// from the first.
TEST_F(LensModelRenderTest, SeamArrowsPointAcrossTheSeamInTheDevicesPicture)
{
    PlaceSeamArrows();
    const auto records = Render();
    ASSERT_EQ(records.size(), 2u);

    // The picture spans world x -20..70 and y -10..10 at two pixels a unit.
    constexpr uint32_t kWidth = 180, kHeight = 40;
    const auto clip = [](float x, float y) { return std::array<float, 2>{(x + 20.0f) / 45.0f - 1.0f, y / 10.0f}; };
    const float arrow[3][2] = {{4.0f, 0.0f}, {-4.0f, 3.0f}, {-4.0f, -3.0f}};
    std::vector<D3D12Test::ColouredVertex> triangles;
    const float colours[2][4] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (uint32_t id : {1u, 2u})
        for (const auto& corner : arrow)
        {
            const LensModelInstanceData& r = records.at(id);
            // Row vector (x, y, 0, 1) times the record's transform.
            const float x = corner[0] * r.world[0][0] + corner[1] * r.world[1][0] + r.world[3][0];
            const float y = corner[0] * r.world[0][1] + corner[1] * r.world[1][1] + r.world[3][1];
            D3D12Test::ColouredVertex v;
            v.x = clip(x, y)[0];
            v.y = clip(x, y)[1];
            std::copy(colours[id - 1], colours[id - 1] + 4, v.colour);
            triangles.push_back(v);
        }
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(D3D12Test::DrawTriangles(kWidth, kHeight, triangles, rgba));
    ASSERT_EQ(rgba.size(), size_t{kWidth} * kHeight * 4);

    // Per arrow colour: the world x range it covers (a pixel's centre inside the triangle; the
    // tip's pixels are thin) and its height at each end.
    struct Extent
    {
        float left = 1e9f, right = -1e9f;
        std::vector<uint32_t> heights = std::vector<uint32_t>(kWidth, 0);
    } extents[2];
    for (uint32_t row = 0; row < kHeight; ++row)
        for (uint32_t column = 0; column < kWidth; ++column)
        {
            const uint8_t* p = &rgba[(size_t{row} * kWidth + column) * 4];
            const int which = p[0] > 200 && p[2] < 50 ? 0 : p[2] > 200 && p[0] < 50 ? 1 : -1;
            if (which < 0)
                continue;
            const float x = (static_cast<float>(column) + 0.5f) / 2.0f - 20.0f;
            extents[which].left = std::min(extents[which].left, x);
            extents[which].right = std::max(extents[which].right, x);
            ++extents[which].heights[column];
        }
    const auto heightAt = [&](const Extent& e, float x) { return e.heights[static_cast<size_t>((x + 20.0f) * 2.0f)]; };
    // East: from 51 to 59 around the seam at 55, wide at 51, a point at 59.
    EXPECT_NEAR(extents[0].left, 51.0f, 1.0f);
    EXPECT_NEAR(extents[0].right, 59.0f, 1.0f);
    EXPECT_GT(heightAt(extents[0], 51.5f), heightAt(extents[0], 58.5f) + 6);
    // West: from -9 to -1 around the seam's other side at -5, the point at -9.
    EXPECT_NEAR(extents[1].left, -9.0f, 1.0f);
    EXPECT_NEAR(extents[1].right, -1.0f, 1.0f);
    EXPECT_GT(heightAt(extents[1], -1.5f), heightAt(extents[1], -8.5f) + 6);
}

TEST_F(LensModelRenderTest, ColumnsOffAMapThatDoesNotWrapAreSkipped)
{
    Place(0, 0, 1);
    view.visibleRegion = {-200.0f, -20.0f, 400.0f, 60.0f};
    EXPECT_EQ(Render().size(), 1u);
    view.visibleRegion = {20.0f, 0.0f, 60.0f, 60.0f};
    EXPECT_TRUE(Render().empty()) << "column 0 lies left of the window";
}
} // namespace LensModelRenderTests
