/*
 * Checks which culling volumes a RenderView builds and what they let through. Helpers make views
 * with a known camera and light, BuildCullingVolumes fills a CullingVolumeSet from them, and the
 * tests read the filled slots, count planes or ask TestBox and TestSphere for a mask with one bit
 * a slot. Each wrap copy owns four slots: the view, its second half when split, the shadow casters
 * and their second half. The last test writes volumes and box results to a text file for a Python
 * model to check.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/RenderViewCulling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
ZhqVector3 CullingUnit(ZhqVector3 v)
{
    return v.Normalized();
}

// A perspective view looking down on the map from the south, with a shadow light.
RenderView CullingObliqueView(uint32_t flags, ZhqVector3 light)
{
    RenderView view;
    view.flags = flags;
    view.viewId = RenderView::kWorldViewId;
    view.target.width = 1280;
    view.target.height = 720;
    ZhqMatrixRow camera, projection;
    ZhqMatrixRow::LookAt(camera, {0.0f, -60.0f, 80.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    ZhqMatrixRow::PerspectiveFov(projection, 0.8f, 16.0f / 9.0f, 1.0f, 300.0f);
    view.viewProjection = ZhqMatrixRow::Multiply(camera, projection);
    view.lightDirection = CullingUnit(light);
    ZhqMatrixRow lightView, lightProjection;
    // The direction points from the map towards the light, so the light's eye sits 200 along it
    // and the origin falls about midway between the planes at 1 and 400.
    const ZhqVector3 eye = view.lightDirection * 200.0f;
    // Up is y here and not z as for the camera: one test shines straight down, and an up vector
    // parallel to the line of sight leaves LookAt without a sideways axis.
    ZhqMatrixRow::LookAt(lightView, eye, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::OrthoOffCenter(lightProjection, -120.0f, 120.0f, -120.0f, 120.0f, 1.0f, 400.0f);
    view.lightMatrix = ZhqMatrixRow::Multiply(lightView, lightProjection);
    view.sceneMin = {-80.0f, -80.0f, -2.0f};
    view.sceneMax = {80.0f, 80.0f, 10.0f};
    return view;
}

// An axis-aligned box as the view volume: x and y -10..10, z 0..10 (near at 0).
RenderView CullingBoxView(ZhqVector3 light)
{
    RenderView view;
    view.flags = RenderView::kFlagShadows;
    // With no camera the projection alone maps world to clip space, so the view's planes are
    // parallel to the world axes and its edges can be named by side.
    ZhqMatrixRow::OrthoOffCenter(view.viewProjection, -10.0f, 10.0f, -10.0f, 10.0f, 0.0f, 10.0f);
    view.lightDirection = CullingUnit(light);
    ZhqMatrixRow::OrthoOffCenter(view.lightMatrix, -50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 50.0f);
    view.sceneMin = {-10.0f, -10.0f, -100.0f};
    return view;
}

std::vector<uint32_t> CullingFilledSlots(const CullingVolumeSet& volumes)
{
    std::vector<uint32_t> slots;
    for (uint32_t i = 0; i < volumes.count; ++i)
        if (!volumes.volumes[i].empty)
            slots.push_back(i);
    return slots;
}

struct CullingSlotCase
{
    const char* name;
    uint32_t flags;
    // Both ends count, so -1 to 1 is three copies; a last copy below the first, as in 0 to -1,
    // means none.
    int32_t firstCopy, lastCopy;
    bool includeShadowCasters, splitRequested;
    bool split;
    std::vector<uint32_t> slots;
};

TEST(RenderViewCullingTest, SlotsFollowCopiesShadowsAndSplit)
{
    constexpr uint32_t kShadows = RenderView::kFlagShadows, kMultiGpu = RenderView::kFlagMultiGpu;
    // Splitting takes both the view's flag and the caller's request. A copy's slots start at 4 *
    // (copy - firstCopy), so copies -1 to 1 begin at 0, 4 and 8.
    const CullingSlotCase cases[] = {
        {"no wrap", 0, 0, 0, true, false, false, {0}},
        {"no wrap, shadows", kShadows, 0, 0, true, false, false, {0, 2}},
        {"casters not asked for", kShadows, 0, 0, false, false, false, {0}},
        {"split flag without a request", kMultiGpu | kShadows, 0, 0, true, false, false, {0, 2}},
        {"split", kMultiGpu | kShadows, 0, 0, true, true, true, {0, 1, 2, 3}},
        {"split request without the flag", kShadows, 0, 0, true, true, false, {0, 2}},
        {"three copies, shadows off", 0, -1, 1, true, false, false, {0, 4, 8}},
        {"three copies, split, no casters", kMultiGpu | kShadows, -1, 1, false, true, true, {0, 1, 4, 5, 8, 9}},
        {"four copies, shadows", kShadows, 0, 3, true, false, false, {0, 2, 4, 6, 8, 10, 12, 14}},
        {"no copy", kShadows, 0, -1, true, false, false, {}},
    };
    for (const CullingSlotCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderView view = CullingObliqueView(c.flags, {0.3f, 0.2f, 0.9f});
        view.firstCopy = c.firstCopy;
        view.lastCopy = c.lastCopy;
        view.wrapWidth = 160.0f;
        CullingVolumeSet volumes;
        volumes.SetPlanes(31, nullptr, 0); // a stale slot the call must clear
        EXPECT_EQ(
            view.BuildCullingVolumes(volumes, c.includeShadowCasters, view.GetSplitScreenOverlap(), c.splitRequested),
            c.split);
        EXPECT_EQ(CullingFilledSlots(volumes), c.slots);
        for (uint32_t slot : c.slots)
        {
            const uint32_t planes = volumes.volumes[slot].planeCount;
            // The first two slots of a copy hold the view: six frustum planes, and a seventh where
            // the split cuts it.
            if (slot % 4 < 2)
                EXPECT_EQ(planes, c.split ? 7u : 6u) << slot;
            else
                EXPECT_GT(planes, 6u) << slot; // the light's six and what the view adds
        }
    }
}

TEST(RenderViewCullingTest, ViewVolumesOfTheCopiesAreShiftedByTheWrapWidth)
{
    RenderView view = CullingObliqueView(0, {0.3f, 0.2f, 0.9f});
    view.firstCopy = -1;
    view.lastCopy = 1;
    view.wrapWidth = 160.0f;
    CullingVolumeSet volumes;
    view.BuildCullingVolumes(volumes, false, 0.0f, false);
    // A box at the origin is seen in the middle copy only; moved by the wrap width, in the
    // neighbouring one.
    const ZhqVector3 lo{-1.0f, -1.0f, 0.0f}, hi{1.0f, 1.0f, 1.0f};
    // Copy n sees the box if it is in view once moved by n * 160. The box at -160 is therefore
    // seen by copy 1, in slot 4 * (1 + 1) = 8, and the one at +160 by copy -1, in slot 0.
    EXPECT_EQ(volumes.TestBox(lo, hi), 1u << 4);
    EXPECT_EQ(volumes.TestBox({lo.x - 160.0f, lo.y, lo.z}, {hi.x - 160.0f, hi.y, hi.z}), 1u << 8);
    EXPECT_EQ(volumes.TestBox({lo.x + 160.0f, lo.y, lo.z}, {hi.x + 160.0f, hi.y, hi.z}), 1u << 0);
}

TEST(RenderViewCullingTest, SplitHalvesOverlapInTheMiddleBand)
{
    RenderView view = CullingObliqueView(RenderView::kFlagMultiGpu, {0.3f, 0.2f, 0.9f});
    CullingVolumeSet volumes;
    // ASSERT, because without a split there is no second half in slot 1 and the masks below would
    // mean nothing.
    ASSERT_TRUE(view.BuildCullingVolumes(volumes, false, 0.1f, true));
    // Points on the screen's horizontal middle line, half way into the depth range.
    ZhqMatrixRow inverse;
    ZhqMatrixRow::Inverse(inverse, view.viewProjection);
    auto halves = [&](float clipX) {
        // Goes back from clip space to the world, with the division by w that a perspective view
        // needs. The sphere of radius 0 then tests that very point.
        const ZhqVector3 p = ZhqMatrixRow::TransformCoordProject(ZhqVector3{clipX, 0.0f, 0.5f}, inverse);
        return volumes.TestSphere(p, 0.0f) & 0x3u;
    };
    EXPECT_EQ(halves(-0.5f), 0x1u);
    EXPECT_EQ(halves(0.0f), 0x3u);
    EXPECT_EQ(halves(0.5f), 0x2u);
    // Each half reaches 0.1 past the middle in clip space: 0.09 is still in both, while 0.11 lies
    // beyond the left half's edge.
    EXPECT_EQ(halves(0.09f), 0x3u);
    EXPECT_EQ(halves(0.11f), 0x2u);
}

TEST(RenderViewCullingTest, ShadowCastersReachTowardsTheLight)
{
    RenderView view = CullingObliqueView(RenderView::kFlagShadows, {0.0f, 0.0f, 1.0f});
    CullingVolumeSet volumes;
    view.BuildCullingVolumes(volumes, true, 0.0f, false);
    // A tall object just outside the view casts into it from above; one below the floor does not.
    const uint32_t view0 = 1u << 0, casters0 = 1u << 2;
    ZhqMatrixRow inverse;
    ZhqMatrixRow::Inverse(inverse, view.viewProjection);
    const ZhqVector3 ground = ZhqMatrixRow::TransformCoordProject(ZhqVector3{0.0f, 0.0f, 0.9f}, inverse);
    // The light stands straight above, so a point moved 100 up leaves the view but stays on the
    // ray to the light. The sphere at -50 with radius 1 lies wholly under the floor, sceneMin.z =
    // -2.
    const ZhqVector3 above{ground.x, ground.y, ground.z + 100.0f};
    EXPECT_EQ(volumes.TestSphere(above, 1.0f) & (view0 | casters0), casters0);
    EXPECT_EQ(volumes.TestSphere({ground.x, ground.y, -50.0f}, 1.0f) & casters0, 0u);
}

TEST(RenderViewCullingTest, LightAlongAnEdgeAddsNoPlaneForIt)
{
    ZhqPlane viewPlanes[7];
    const RenderView box = CullingBoxView({1.0f, 0.0f, 0.0f});
    ZhqMatrixRow::ExtractFrustumPlanes(viewPlanes, box.viewProjection);
    // The floor as the seventh plane: it keeps z >= -100, which matches the box view's sceneMin.z.
    viewPlanes[6] = {0.0f, 0.0f, 1.0f, 100.0f};
    ZhqPlane out[RenderViewCulling::kMaxPlanes];
    // Facing: the left and bottom sides. Silhouette edges: bottom-right, top-left, near-left,
    // far-left, and near-bottom and far-bottom, which run along x.
    const uint32_t parallel = RenderViewCulling::ExtrudeShadowCasterPlanes(
        out, box.lightMatrix, CullingUnit({1.0f, 1e-4f, 0.0f}), {0.0f, 0.0f, 5.0f}, viewPlanes, false);
    const uint32_t slanted = RenderViewCulling::ExtrudeShadowCasterPlanes(
        out, box.lightMatrix, CullingUnit({1.0f, 0.3f, 0.0f}), {0.0f, 0.0f, 5.0f}, viewPlanes, false);
    // Six light planes, two facing sides, then the silhouette edges. Two of the six edges run
    // along x; with the light 1e-4 off that axis, edge and light span no dependable plane, so four
    // are left and the sum is 12. At 0.3 off, the six edges all count, which gives 14.
    EXPECT_EQ(parallel, 6u + 2u + 4u);
    EXPECT_EQ(slanted, 6u + 2u + 6u);
}

TEST(RenderViewCullingTest, CasterVolumeWithoutAViewIsTheLightFrustum)
{
    const RenderView view = CullingObliqueView(RenderView::kFlagShadows, {0.3f, 0.2f, 0.9f});
    ZhqPlane out[RenderViewCulling::kMaxPlanes];
    // With a null view there are no view planes to extrude, so the light's own six must come back
    // unchanged and in the same order.
    ASSERT_EQ(RenderViewCulling::BuildShadowCasterVolume(out, view.lightMatrix, view.lightDirection, nullptr, 0.0f),
              6u);
    ZhqPlane light[6];
    ZhqMatrixRow::ExtractFrustumPlanes(light, view.lightMatrix);
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(out[i].a, light[i].a) << i;
        EXPECT_EQ(out[i].b, light[i].b) << i;
        EXPECT_EQ(out[i].c, light[i].c) << i;
        EXPECT_EQ(out[i].d, light[i].d) << i;
    }
    // With the view, the same planes as the render view's own caster slot.
    const uint32_t n = RenderViewCulling::BuildShadowCasterVolume(out, view.lightMatrix, view.lightDirection,
                                                                  &view.viewProjection, view.sceneMin.z);
    // Slot 2 is the first copy's caster volume. The counts are compared before the loop, which
    // indexes both sets up to n.
    CullingVolumeSet own, rebuilt;
    view.BuildCullingVolumes(own, true, 0.0f, false);
    rebuilt.SetPlanes(2, out, n);
    ASSERT_EQ(own.volumes[2].planeCount, n);
    for (uint32_t i = 0; i < n; ++i)
        EXPECT_EQ(own.volumes[2].planes[i].d, rebuilt.volumes[2].planes[i].d) << i;
}

// The three views of the Python check: a split oblique view, a wrapping one of three copies
// and a box lit along one of its edges.
struct CullingOracleView
{
    RenderView view;
    bool includeShadowCasters;
    bool splitRequested;
    float overlap;
};

std::vector<CullingOracleView> CullingOracleViews()
{
    std::vector<CullingOracleView> views;
    views.push_back({CullingObliqueView(RenderView::kFlagShadows | RenderView::kFlagMultiGpu, {0.3f, 0.2f, 0.9f}), true,
                     true, 0.1f});
    RenderView wrapping = CullingObliqueView(RenderView::kFlagShadows, {-0.4f, 0.1f, 0.8f});
    wrapping.firstCopy = -1;
    wrapping.lastCopy = 1;
    wrapping.wrapWidth = 160.0f;
    views.push_back({wrapping, true, false, 0.0f});
    // The light is 1e-4 off the x axis, so the model is also held against the case in which edges
    // add no plane.
    views.push_back({CullingBoxView({1.0f, 1e-4f, 0.0f}), true, false, 0.0f});
    return views;
}

void WriteCullingMatrix(std::ostream& out, const ZhqMatrixRow& m)
{
    for (const ZhqVector4& row : {m.mRow0, m.mRow1, m.mRow2, m.mRow3})
        out << ' ' << row.x << ' ' << row.y << ' ' << row.z << ' ' << row.w;
}

TEST(RenderViewCullingTest, PlanesAndBoxesAgreeWithThePythonModel)
{
    const std::string python = WorldViewTest::PythonWith("numpy");
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy runs the model";
    std::ostringstream text;
    // Nine significant digits bring a float back unchanged from text, so the model starts from the
    // same values as the C++ code.
    text.precision(9);
    std::mt19937 random(185);
    // Positions spread well past the scene's 80 units, so boxes can miss as well as hit. Sizes
    // start above 0, which keeps hi above lo on each axis.
    std::uniform_real_distribution<float> position(-200.0f, 200.0f), height(-20.0f, 300.0f), size(0.5f, 30.0f);
    for (const CullingOracleView& oracle : CullingOracleViews())
    {
        const RenderView& view = oracle.view;
        CullingVolumeSet volumes;
        const bool split =
            view.BuildCullingVolumes(volumes, oracle.includeShadowCasters, oracle.overlap, oracle.splitRequested);
        text << "view " << view.flags << ' ' << view.firstCopy << ' ' << view.lastCopy << ' ' << view.wrapWidth << ' '
             << view.sceneMin.z << ' ' << oracle.overlap << ' ' << int(oracle.includeShadowCasters) << ' '
             << int(oracle.splitRequested) << '\n';
        text << "vp";
        WriteCullingMatrix(text, view.viewProjection);
        text << "\nlight";
        WriteCullingMatrix(text, view.lightMatrix);
        text << "\ndir " << view.lightDirection.x << ' ' << view.lightDirection.y << ' ' << view.lightDirection.z
             << "\nresult " << int(split) << ' ' << volumes.count << '\n';
        for (uint32_t i = 0; i < volumes.count; ++i)
        {
            const CullingVolume& volume = volumes.volumes[i];
            // -1 marks an empty slot, which differs from a volume of 0 planes: that one has
            // nothing to lie outside of.
            text << "slot " << i << ' ' << (volume.empty ? -1 : int32_t(volume.planeCount));
            for (uint32_t p = 0; !volume.empty && p < volume.planeCount; ++p)
                text << ' ' << volume.planes[p].a << ' ' << volume.planes[p].b << ' ' << volume.planes[p].c << ' '
                     << volume.planes[p].d;
            text << '\n';
        }
        // 3334 boxes a view, 10002 over the three.
        for (int i = 0; i < 10000 / 3 + 1; ++i)
        {
            const ZhqVector3 lo{position(random), position(random), height(random)};
            const ZhqVector3 hi{lo.x + size(random), lo.y + size(random), lo.z + size(random)};
            text << "box " << lo.x << ' ' << lo.y << ' ' << lo.z << ' ' << hi.x << ' ' << hi.y << ' ' << hi.z << ' '
                 << volumes.TestBox(lo, hi) << '\n';
        }
    }
    // The process id keeps test processes that run side by side from sharing one file.
    const std::string input = testing::TempDir() + "culling_volumes_" + std::to_string(getpid()) + ".txt";
    // The stream is a temporary, flushed and closed at the end of this statement, before the
    // script opens the file.
    std::ofstream(input) << text.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " SCENE_GRAPHICS_FIXTURES_DIR "/culling_reference.py " + input, status);
    EXPECT_EQ(status, 0) << output;
    // Exit status 0 alone would not show that the script got through the three views, so its own
    // count is checked too. It has to change along with the list in CullingOracleViews.
    EXPECT_NE(output.find("3 views"), std::string::npos) << output;
    std::remove(input.c_str());
}
} // namespace
