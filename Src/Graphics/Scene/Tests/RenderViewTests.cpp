/*
 * Builds render views from hand-made cameras and checks what the builders and the view's methods
 * make of them. The small helpers at the top supply the camera, target and wrapping grid, and
 * BuildWorldView passes them to RenderView::InitWorldView; ModelView does the same for
 * InitFromCamera. The fault suite sends unusable input through CheckFaultCase, which takes over
 * the log callback and reads the captured lines from a shared static list. The other tests compare
 * wrap copies, shadow cascades, shader constants, exposure and light matrices with values worked
 * out in the tests.
 */
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"

#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Each case counts the log lines of a fresh run: the view logs a cause once per process.
AUREVANT_OWN_PROCESS_SUITE(RenderViewFaultTest);

// The log callback has no parameter for a caller's object, so the lines it captures go to this
// static list. It outlives a single case, which is why CheckFaultCase clears it first.
std::vector<std::string>& CapturedViewLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The text is copied by its length, so it needs no terminator and the string stays valid after the
// callback returns.
void CaptureViewLines(const char16_t*, const void* text, uint32_t length, uint32_t)
{
    CapturedViewLines().emplace_back(static_cast<const char*>(text), length);
}

// Looks from z 2000 straight down at the origin with a 45 degree field of view. The up vector is y
// because z would be parallel to the line of sight. The near and far values are given twice, in
// the projection and in their own fields, and must agree.
RenderViewCamera TopDownCamera(float aspect)
{
    RenderViewCamera camera;
    ZhqMatrixRow::LookAt(camera.view, {0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::PerspectiveFov(camera.projection, 0.7853982f, aspect, 10.0f, 10000.0f);
    camera.nearValue = 10.0f;
    camera.farValue = 10000.0f;
    return camera;
}

ViewTargetDesc Target(uint32_t width, uint32_t height)
{
    ViewTargetDesc target;
    target.width = width;
    target.height = height;
    return target;
}

// A wrapping grid of 84 by 54. With the last argument at 64, 84 x 64 gives the wrap width of 5376
// that the tests below write out as a number; changing either breaks them.
WorldGrid ViewGrid()
{
    WorldGrid grid;
    WorldGrid::Init(grid, {84, 54}, true, 64);
    return grid;
}

bool BuildWorldView(RenderView& view, const ViewTargetDesc& target, const RenderViewCamera& camera,
                    const WorldGrid& grid, uint32_t flags = 0, ZhqVector3 light = {0.3f, 0.2f, 0.9f})
{
    return RenderView::InitWorldView(view, nullptr, target, camera, 0.0, 0.016f, grid, light, flags);
}

bool IsFinite(const ZhqMatrixRow& m)
{
    return IsFiniteMatrix(m);
}

// One faulty input and what must come of it. usable is the builder's return value and seesGround
// whether the visible region is non-empty. They are separate because a view can be built and still
// see nothing, as with a zero-sized target. logged is a part of the expected log line, not all of
// it.
struct FaultCase
{
    const char* name;
    ViewTargetDesc target;
    RenderViewCamera camera;
    ZhqVector3 light;
    bool usable;
    bool seesGround;
    const char* logged;
};

// Builds the same view three times and expects one log line in total, which shows that the cause
// is not logged again each frame.
void CheckFaultCase(const FaultCase& c)
{
    const WorldGrid grid = ViewGrid();
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(CaptureViewLines);
    CapturedViewLines().clear();
    RenderView view;
    // A stale copy index, so that the zero checked below must have been written by the builder and
    // was not just left there.
    view.firstCopy = 7;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(BuildWorldView(view, c.target, c.camera, grid, 0, c.light), c.usable) << c.name;
    // The former callback goes back before any check, since the ASSERT below may leave the
    // function early and the capture must not stay installed.
    EXP_SetLogEventCallback(previous);
    EXPECT_EQ(!view.visibleRegion.IsEmpty(), c.seesGround) << c.name;
    if (!c.seesGround)
    {
        EXPECT_EQ(view.firstCopy, 0) << c.name;
        EXPECT_EQ(view.lastCopy, 0) << c.name;
        EXPECT_EQ(view.GetWrapCopyCount(), 1u) << c.name;
    }
    // The shadow light is built on whatever the camera did.
    EXPECT_TRUE(IsFinite(view.lightMatrix)) << c.name;
    EXPECT_TRUE(IsFinite(view.inverseShadowSampling)) << c.name;
    // An assertion rather than an expectation, because the next line reads element 0 and an empty
    // list would make that invalid.
    ASSERT_EQ(CapturedViewLines().size(), 1u) << c.name;
    EXPECT_NE(CapturedViewLines()[0].find(c.logged), std::string::npos) << CapturedViewLines()[0];
}

RenderViewCamera WithNaN()
{
    RenderViewCamera camera = TopDownCamera(1.5f);
    // The last row holds the translation, so the rotation part stays finite and a single bad
    // element has to be enough to reject the camera.
    camera.view.mRow3.x = std::numeric_limits<float>::quiet_NaN();
    return camera;
}

// The eye stays at z 2000 but looks at z 4000, almost straight up, so the view's cone never meets
// the ground below it.
RenderViewCamera AtTheSky()
{
    RenderViewCamera camera = TopDownCamera(1.5f);
    ZhqMatrixRow::LookAt(camera.view, {0.0f, 0.0f, 2000.0f}, {0.0f, 10.0f, 4000.0f}, {0.0f, 1.0f, 0.0f});
    return camera;
}

constexpr ZhqVector3 kSun = {0.3f, 0.2f, 0.9f};

TEST(RenderViewFaultTest, NaNInTheCameraIsLoggedOnceAndNotUsed)
{
    CheckFaultCase({"NaN camera", Target(640, 480), WithNaN(), kSun, false, false, "camera matrix not finite"});
}

TEST(RenderViewFaultTest, AZeroSizedTargetIsLoggedOnceAndSeesNoGround)
{
    // Only the width is zero. The build still succeeds, and the view falls back to a single copy
    // with index 0.
    CheckFaultCase({"zero target", Target(0, 480), TopDownCamera(1.5f), kSun, true, false, "zero-sized target"});
}

TEST(RenderViewFaultTest, ACameraAtTheSkySeesNoGround)
{
    CheckFaultCase({"sky", Target(640, 480), AtTheSky(), kSun, true, false, "sees no part of the map"});
}

TEST(RenderViewFaultTest, ALightWithNoUpwardZIsTakenAsOverhead)
{
    // The direction has unit length (0.36 + 0.64 = 1), so its zero z is the only thing wrong with
    // it. The camera is sound, so the view must still be usable and see the ground.
    CheckFaultCase({"light z 0",
                    Target(640, 480),
                    TopDownCamera(1.5f),
                    {0.6f, 0.8f, 0.0f},
                    true,
                    true,
                    "light direction does not point up"});
}

// The render globals' shadow cascades of a view that sees two copies of a wrapping map: per
// copy its offset as the split and the view moved by it, worked out by hand here: for row
// vectors Translation(s, 0, 0) x V keeps V's first three rows and adds s x row 0 to row 3.
TEST(RenderViewTest, TheShadowCascadesAreTheViewOfEachMapCopy)
{
    const WorldGrid grid = ViewGrid();
    RenderViewCamera camera = TopDownCamera(1.5f);
    // Centring the camera on the map's right edge puts the end of one copy and the start of the
    // next in view, hence the count of two.
    const float edge = grid.boundsMax.x;
    ZhqMatrixRow::LookAt(camera.view, {edge, 30.0f, 2000.0f}, {edge, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    RenderView view;
    ASSERT_TRUE(BuildWorldView(view, Target(640, 480), camera, grid));
    ASSERT_EQ(view.GetWrapCopyCount(), 2u);
    const RenderGlobalsShadowCascades cascades = view.GetShadowCascades();
    ASSERT_EQ(cascades.count, 2u);
    EXPECT_EQ(std::memcmp(&cascades.projection, &view.projection, sizeof view.projection), 0);
    const ZhqMatrixRow& v = view.view;
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        // The index is cast to signed before the addition, because a negative firstCopy plus an
        // unsigned 0 would wrap to a huge number. With firstCopy 0 the offsets are 0 and 5376,
        // both exact as floats, so the split can be compared without a tolerance.
        const float s = float(view.firstCopy + int32_t(i)) * 5376.0f;
        EXPECT_EQ(cascades.splits[i].distance, s);
        EXPECT_EQ(cascades.splits[i].zero, 0.0f);
        EXPECT_EQ(cascades.splits[i].zeroWord, 0u);
        const ZhqMatrixRow& m = cascades.matrices[i];
        // The first three rows must be bit for bit those of the view; only the last row is
        // computed, so only that one gets a tolerance.
        EXPECT_EQ(std::memcmp(&m.mRow0, &v.mRow0, sizeof v.mRow0), 0);
        EXPECT_EQ(std::memcmp(&m.mRow1, &v.mRow1, sizeof v.mRow1), 0);
        EXPECT_EQ(std::memcmp(&m.mRow2, &v.mRow2, sizeof v.mRow2), 0);
        EXPECT_NEAR(m.mRow3.x, v.mRow3.x + s * v.mRow0.x, 1e-3f);
        EXPECT_NEAR(m.mRow3.y, v.mRow3.y + s * v.mRow0.y, 1e-3f);
        EXPECT_NEAR(m.mRow3.z, v.mRow3.z + s * v.mRow0.z, 1e-3f);
        EXPECT_NEAR(m.mRow3.w, v.mRow3.w + s * v.mRow0.w, 1e-6f);
    }
    // Published, the frame's readers get the same record; cleared, none.
    RenderGlobals::PublishShadowCascades(cascades);
    EXPECT_EQ(RenderGlobals::GetShadowCascades().count, 2u);
    EXPECT_EQ(RenderGlobals::GetShadowCascades().splits[1].distance, cascades.splits[1].distance);
    // The published record is global to the process, so it is cleared here both to test clearing
    // and to leave nothing for later tests.
    RenderGlobals::ClearShadowCascades();
    EXPECT_EQ(RenderGlobals::GetShadowCascades().count, 0u);
}

TEST(RenderViewTest, AWrappingMapShowsTheCopiesAtItsEdge)
{
    const WorldGrid grid = ViewGrid();
    RenderViewCamera camera = TopDownCamera(1.5f);
    const float edge = grid.boundsMax.x;
    ZhqMatrixRow::LookAt(camera.view, {edge, 0.0f, 2000.0f}, {edge, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    RenderView view;
    ASSERT_TRUE(BuildWorldView(view, Target(640, 480), camera, grid));
    EXPECT_EQ(view.GetWrapWidth(), 5376.0f);
    ASSERT_EQ(view.GetWrapCopyCount(), 2u);
    float offset[2];
    view.GetWrapCopyOffset(offset, 1);
    EXPECT_EQ(offset[0], 5376.0f);
    EXPECT_EQ(offset[1], 0.0f);
    ZhqMatrixRow translation;
    view.GetWrapTranslation(translation, 1);
    EXPECT_EQ(translation.mRow3.x, 5376.0f);
    // The second copy is the first seen one wrap width further on.
    const ZhqVector3 p = ZhqMatrixRow::TransformCoordProject({100.0f, 50.0f, 0.0f}, view.GetCopyViewProjection(1));
    // 100 + 5376 = 5476: a point drawn through copy 1's matrix must land where the plain matrix
    // puts the same point moved by one wrap width.
    const ZhqVector3 q = ZhqMatrixRow::TransformCoordProject({5476.0f, 50.0f, 0.0f}, view.viewProjection);
    EXPECT_NEAR(p.x, q.x, 1e-5f);

    // The same view of a map that does not wrap shows one copy at no offset.
    ASSERT_TRUE(BuildWorldView(view, Target(640, 480), camera, grid, RenderView::kFlagNoWrap));
    // A view that sees no ground also reports one copy, so the region is checked first to show
    // that the count below comes from the flag.
    EXPECT_FALSE(view.visibleRegion.IsEmpty());
    EXPECT_EQ(view.GetWrapCopyCount(), 1u);
    view.GetWrapCopyOffset(offset, 0);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(offset[1], 0.0f);
}

// A UI model view of a free camera over a fixed scene box.
RenderView ModelView(uint32_t flags = 0)
{
    RenderView view;
    // Leftover values for the builder to overwrite: the model view tests expect a copy offset of
    // zero, which a surviving index of 3 could not be relied on to give. The caller's flags are
    // set after the build and so are the ones that count.
    view.firstCopy = 3;
    view.flags = 0xFF;
    RenderViewCamera camera = TopDownCamera(1.0f);
    camera.zoom = 0.5f;
    RenderView::InitFromCamera(view, Target(256, 128), camera, 2.5, 0.02f, {-100.0f, -50.0f, 300.0f, 150.0f},
                               {0.5f, 0.5f, 0.7071f});
    view.flags = flags;
    return view;
}

TEST(RenderViewTest, AModelViewCoversItsSceneBoxWithOneCopy)
{
    const RenderView view = ModelView();
    EXPECT_EQ(view.GetWrapCopyCount(), 1u);
    // Starts at 1 so that the zeros below prove the call wrote both elements.
    float offset[2] = {1.0f, 1.0f};
    view.GetWrapCopyOffset(offset, 0);
    EXPECT_EQ(offset[0], 0.0f);
    EXPECT_EQ(offset[1], 0.0f);
    EXPECT_EQ(view.wrapWidth, 0.0f);
    EXPECT_EQ(view.sceneMin.z, 0.0f);
    EXPECT_EQ(view.sceneMax.z, 128.0f);
    EXPECT_EQ(view.sceneMax.x, 300.0f);
    for (const ViewRegion* r : {&view.visibleRegion, &view.clampedVisibleRegion, &view.overlayRegion,
                                &view.shadowRegion, &view.lightFitRegion})
        EXPECT_EQ(r->maxY, 150.0f);
    // The scene box fills the overlay texture: its minimum corner at u 0, v 1.
    const ZhqVector3 corner = ZhqMatrixRow::TransformCoordProject({-100.0f, -50.0f, 0.0f}, view.overlaySampling);
    EXPECT_NEAR(corner.x, 0.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-6f);
    // The builder keeps no light direction and leaves the light view off, but its inverse
    // shadow sampling is the inverse.
    EXPECT_EQ(view.lightDirection.z, 0.0f);
    EXPECT_EQ(view.lightViewEnabled, 0);
    const ZhqMatrixRow product = ZhqMatrixRow::Multiply(view.shadowSampling, view.inverseShadowSampling);
    // The matrix is read as 16 floats in a row, where the indices 0, 5, 10 and 15 are the
    // diagonal, so this compares the product with the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR((&product.mRow0.x)[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << i;
    EXPECT_EQ(view.zoom, 0.5f);
    EXPECT_EQ(view.totalTime, 2.5);
}

// The edge cases of the render view, one row each: what must hold, and a check that says so.
TEST(RenderViewTest, EdgeCases)
{
    // The expected counts fit last - first + 1 taken as unsigned and capped at four: (0, 4) gives
    // 5 and so 4, (3, 2) gives 0, and (3, 1) gives -1, which as unsigned is huge and so also 4.
    const auto copyCount = [](int32_t first, int32_t last) {
        RenderView view;
        view.firstCopy = first;
        view.lastCopy = last;
        return view.GetWrapCopyCount();
    };
    const auto firstOffset = [](const RenderView& view) {
        float offset[2] = {1.0f, 1.0f};
        view.GetWrapCopyOffset(offset, 0);
        return offset[0] == 0.0f && offset[1] == 0.0f;
    };
    const auto worldView = [](uint32_t flags, const ZhqVector3& light) {
        RenderViewCamera camera = TopDownCamera(1.5f);
        // Over the map's right edge, where a wrapping map shows two copies.
        ZhqMatrixRow::LookAt(camera.view, {2700.0f, 0.0f, 2000.0f}, {2700.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        RenderView view;
        BuildWorldView(view, Target(640, 480), camera, ViewGrid(), flags, light);
        return view;
    };
    // The block starts zeroed, so the word returned can only come from FillViewConstants.
    const auto shadowsWord = [&] {
        SceneConstants block{};
        worldView(RenderView::kFlagShadows, kSun).FillViewConstants(block);
        return block.g_bShadows;
    };
    // A light along z cannot take z as its up axis, since the cross product of parallel vectors is
    // zero; the row using this expects y instead.
    const auto lookAtUp = [&](const ZhqVector3& light) {
        const RenderView view = worldView(0, light);
        // The look-at's second column is its up axis seen from the light.
        return ZhqVector3{view.lightLookAt.mRow0.y, view.lightLookAt.mRow1.y, view.lightLookAt.mRow2.y};
    };
    const ZhqVector3 clamped = SaturateColor({1.5f, 0.25f, -0.5f}, 0.0f);
    const ZhqVector3 quantised = QuantiseLightDirection({0.5f, 0.5f, 0.7071f});
    // 0.70703125 is 181/256, while 0.5 needs no rounding. The vector is normalised after the
    // rounding, and the row compares it exactly, so the order of these two steps matters.
    const ZhqVector3 expected = ZhqVector3{0.5f, 0.5f, 0.70703125f}.Normalized();
    const RenderView model = ModelView();
    // The conditions are all evaluated while the table is built; the loop then reports each row
    // that failed by its text, without stopping at the first.
    const struct
    {
        const char* edge;
        bool holds;
    } cases[] = {
        {"a map that does not wrap shows one copy", worldView(RenderView::kFlagNoWrap, kSun).GetWrapCopyCount() == 1},
        {"the same view of a wrapping map shows two", worldView(0, kSun).GetWrapCopyCount() == 2},
        {"a map that does not wrap has its copy at (0, 0)", firstOffset(worldView(RenderView::kFlagNoWrap, kSun))},
        {"a model view shows one copy at (0, 0)", model.GetWrapCopyCount() == 1 && firstOffset(model)},
        {"five copies count as four", copyCount(0, 4) == 4},
        {"more than five count as four", copyCount(-3, 9) == 4},
        {"last below first - 1 counts as four (unsigned)", copyCount(3, 1) == 4},
        {"last = first - 1 counts none", copyCount(3, 2) == 0},
        {"0.7071 is quantised to 0.70703125 first", quantised.x == expected.x && quantised.z == expected.z},
        {"a light straight down looks with y up", lookAtUp({0.0f, 0.0f, 1.0f}) == ZhqVector3{0.0f, 1.0f, 0.0f}},
        {"saturation 0 only clamps", clamped.x == 1.0f && clamped.y == 0.25f && clamped.z == 0.0f},
        {"g_bShadows holds the bit 4", shadowsWord() == 4u},
        {"a model view's box spans z 0 to 128", model.sceneMin.z == 0.0f && model.sceneMax.z == 128.0f},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.holds) << c.edge;
}

// Reads by byte offset rather than by member, so a member that moved in the struct would be
// noticed. memcpy avoids reading the bytes through a pointer of the wrong type.
float FloatAt(const SceneConstants& block, size_t offset)
{
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&block) + offset, sizeof value);
    return value;
}

uint32_t WordAt(const SceneConstants& block, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&block) + offset, sizeof value);
    return value;
}

TEST(RenderViewTest, ViewConstantsCarryTheViewAtTheShadersOffsets)
{
    RenderView view;
    ViewTargetDesc target = Target(640, 480);
    target.pixelMultiplier = 2.0f;
    ASSERT_TRUE(BuildWorldView(view, target, TopDownCamera(640.0f / 480.0f), ViewGrid(),
                               RenderView::kFlagShadows | RenderView::kFlagScreenSpaceOverlay));
    view.fogParams[0] = 0.5f;
    view.fogParams[3] = -1.0f;
    // The last argument gives an exposure scale of 2^2 = 4, whose inverse 0.25 is expected in both
    // constant blocks.
    view.SetBloomAndExposure(1.0f, 2.0f, 3.0f, 2.0f);
    view.lighting.sunColor = {1.0f, 0.0f, 0.0f};
    view.lighting.skyColor = {0.2f, 0.4f, 0.6f};
    view.lighting.fogOfWarTint = {0.1f, 0.2f, 0.3f};
    view.lighting.shadowMapSize = 2048;
    view.lighting.sceneExposure = 4.0f;
    view.lighting.radiance.DC[0] = 1.0f;

    SceneConstants block;
    // A pattern in every byte, so that members the fill must leave alone can be recognised as
    // 0xABABABAB afterwards.
    std::memset(&block, 0xAB, sizeof block);
    view.FillViewConstants(block);
    EXPECT_EQ(std::memcmp(&block.g_ViewProjMatrix, &view.viewProjection, 64), 0);
    EXPECT_EQ(block.g_ViewMatrix.mRow3.z, 2000.0f);
    EXPECT_EQ(WordAt(block, 0x244), 4u); // g_bShadows: the bit, not 1
    EXPECT_EQ(WordAt(block, 0x240), 2u);
    EXPECT_EQ(FloatAt(block, 0x220), 640.0f);
    EXPECT_EQ(FloatAt(block, 0x22C), 1.0f / 480.0f);
    EXPECT_EQ(FloatAt(block, 0x230), 2048.0f);
    EXPECT_EQ(FloatAt(block, 0x248), 10.0f);
    EXPECT_EQ(FloatAt(block, 0x250), 4.0f);
    EXPECT_EQ(FloatAt(block, 0x254), 0.25f);
    EXPECT_EQ(FloatAt(block, 0x258), 0.25f); // 1 / exposure scale 4
    EXPECT_EQ(FloatAt(block, 0x25C), 4.0f);
    // The exponent is -0.001 x 2000 = -2, which gives 0.25, and the density of 0.5 halves that to
    // 0.125.
    EXPECT_FLOAT_EQ(FloatAt(block, 0x27C), 0.125f); // 2^(-0.001 x eye z 2000) x density 0.5
    EXPECT_FLOAT_EQ(FloatAt(block, 0x270), 0.2f * 0.299f + 0.4f * 0.587f + 0.6f * 0.114f); // grey sky
    EXPECT_FLOAT_EQ(FloatAt(block, 0x280), 0.5f * 0.299f);
    EXPECT_EQ(FloatAt(block, 0x2A8), 2000.0f); // eye z
    EXPECT_EQ(FloatAt(block, 0x2B0), 1.0f);
    // Band 0 through the cosine lobe (pi), 1 / pi and its basis constant.
    EXPECT_NEAR(FloatAt(block, 0x2C0 + 96), 0.2820948f, 1e-6f);
    // The same coefficient arrives twice, 96 bytes into each of two blocks: scaled by 0.2820948 in
    // the first and as the plain 1.0 in the second.
    EXPECT_EQ(FloatAt(block, 0x330 + 96), 1.0f);
    EXPECT_EQ(FloatAt(block, 0x3B8), 2.0f);
    EXPECT_EQ(FloatAt(block, 0x3BC), 0.5f);
    EXPECT_EQ(FloatAt(block, 0x3E4), 0.2f);
    // The members of others stay as they were.
    for (size_t offset : {0x200u, 0x3B4u, 0x3C0u, 0x480u, 0x4C0u})
        EXPECT_EQ(WordAt(block, offset), 0xABABABABu) << offset;
    // The screen matrix takes world points to target pixels; its inverse transpose comes back.
    const ZhqVector3 centre = ZhqMatrixRow::TransformCoordProject({0.0f, 0.0f, 0.0f}, block.g_ViewProjSS);
    // The origin lies right below the camera, so it must land in the middle of the 640 x 480
    // target.
    EXPECT_NEAR(centre.x, 320.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 240.0f, 1e-3f);
    ZhqMatrixRow back;
    ZhqMatrixRow::Transpose(back, block.g_ViewProjSSInverseTranspose);
    // The depth from the forward projection is passed back in, since a pixel position alone would
    // not fix one world point. Transposing the stored matrix leaves the plain inverse.
    const ZhqVector3 world = ZhqMatrixRow::TransformCoordProject({320.0f, 240.0f, centre.z}, back);
    EXPECT_NEAR(world.x, 0.0f, 1e-2f);

    FogOfWarConstants fog;
    std::memset(&fog, 0xAB, sizeof fog);
    view.FillFogOfWarConstants(fog);
    EXPECT_EQ(fog.g_OverlaySamplingMatrix, view.overlaySampling);
    EXPECT_EQ(fog.g_FOWTintColor[2], 0.3f);
    EXPECT_EQ(fog.g_IntermediateExposure, 0.25f);
    uint32_t untouched;
    std::memcpy(&untouched, fog.g_ParchmentUVTransform, sizeof untouched);
    EXPECT_EQ(untouched, 0xABABABABu);
}

TEST(RenderViewTest, ExposureScaleIsTwoToTheExtraRangeAboveZero)
{
    RenderView view;
    // 2^3 = 8. In the last check -2 is raised to 0 first, so the scale is 2^0 = 1 and never falls
    // below one.
    EXPECT_EQ(view.SetBloomAndExposure(0.5f, 1.5f, 0.75f, 3.0f), 8.0f);
    EXPECT_EQ(view.GetBloomStrength(), 0.5f);
    EXPECT_EQ(view.GetBloomWidth(), 1.5f);
    EXPECT_EQ(view.GetBloomThreshold(), 0.75f);
    EXPECT_EQ(view.SetBloomAndExposure(0.0f, 0.0f, 0.0f, -2.0f), 1.0f);
}

// The shadow map's texels stay put in the world: after an update the reference point lands
// on a texel edge, whatever the view's region was.
TEST(RenderViewTest, UpdatedLightViewSnapsToTexels)
{
    const WorldGrid grid = ViewGrid();
    RenderViewCamera camera = TopDownCamera(1.5f);
    ZhqMatrixRow::LookAt(camera.view, {123.4f, 56.7f, 2000.0f}, {123.4f, 56.7f, 0.0f}, {0.0f, 1.0f, 0.0f});
    RenderView view;
    ASSERT_TRUE(BuildWorldView(view, Target(640, 480), camera, grid));
    // The direction is read back from the built view, so the update gets the light the view
    // already has and the change in the matrix comes from the update itself.
    const ZhqVector3 sun = view.lightDirection;
    const ZhqMatrixRow before = view.lightMatrix;
    view.UpdateLightView(sun, 1024);
    EXPECT_NE(view.lightMatrix, before);
    const ZhqVector3 p = ZhqMatrixRow::TransformCoordProject({10.0f, 10.0f, 10.0f}, view.lightMatrix);
    // Projected coordinates run from -1 to 1, a span of 2 over 1024 texels, so one texel is about
    // 0.00195.
    const float texel = 2.0f / 1024.0f;
    for (float c : {p.x, p.y})
    {
        // fmod keeps the sign of its first argument, hence fabs. A point just short of an edge
        // leaves a remainder close to a whole texel, so the smaller of r and texel - r is the
        // distance to the nearest edge, and it must be under one percent of a texel.
        const float r = std::fabs(std::fmod(c, texel));
        EXPECT_LT(std::min(r, texel - r), texel * 1e-2f) << c;
    }
    const ZhqMatrixRow product = ZhqMatrixRow::Multiply(view.shadowSampling, view.inverseShadowSampling);
    // Shows that the inverse was renewed along with the sampling matrix, since a stale one would
    // no longer match the moved light view.
    EXPECT_NEAR(product.mRow3.w, 1.0f, 1e-4f);

    // With the light view off nothing moves.
    RenderView model = ModelView();
    // A model view has lightViewEnabled at 0, so the same call that moved the world view's matrix
    // must leave this one exactly equal.
    const ZhqMatrixRow kept = model.lightMatrix;
    model.UpdateLightView(sun, 1024);
    EXPECT_EQ(model.lightMatrix, kept);
}

TEST(RenderViewTest, TheEyeIsTheCameraMatrixLastRow)
{
    // Neither eye is straight above the origin, so z can serve as the up axis here, unlike in the
    // top-down camera.
    const ZhqVector3 eyes[] = {{100.0f, -250.0f, 900.0f}, {-3.0f, 4.0f, 12.0f}};
    for (const ZhqVector3& eye : eyes)
    {
        RenderViewCamera camera = TopDownCamera(1.5f);
        ZhqMatrixRow::LookAt(camera.view, eye, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        RenderView view;
        BuildWorldView(view, Target(64, 48), camera, ViewGrid());
        // The eye is handed over only inside the view matrix and has to be recovered from it, so
        // it is compared with a tolerance.
        EXPECT_NEAR(view.GetEyePosition().x, eye.x, 1e-2f);
        EXPECT_NEAR(view.GetEyePosition().y, eye.y, 1e-2f);
        EXPECT_NEAR(view.GetEyePosition().z, eye.z, 1e-2f);
        EXPECT_EQ(view.GetViewIndex(), 64);
        EXPECT_FLOAT_EQ(view.GetSplitScreenOverlap(), 2.0f);
    }
}
} // namespace
