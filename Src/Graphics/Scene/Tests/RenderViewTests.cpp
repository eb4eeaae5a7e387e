#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"

#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
// Each case counts the log lines of a fresh run: the view logs a cause once per process.
AUREVANT_OWN_PROCESS_SUITE(RenderViewFaultTest);

std::vector<std::string>& CapturedViewLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureViewLines(const char16_t*, const void* text, uint32_t length, uint32_t)
{
    CapturedViewLines().emplace_back(static_cast<const char*>(text), length);
}

RenderView::CameraInputs TopDownCamera(float aspect)
{
    RenderView::CameraInputs camera{};
    ZhqMatrixRow::LookAt(camera.view, {0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::PerspectiveFov(camera.projection, 0.7853982f, aspect, 10.0f, 10000.0f);
    camera.nearValue = 10.0f;
    camera.farValue = 10000.0f;
    return camera;
}

struct FaultCase
{
    const char* name;
    int32_t width, height;
    RenderView::CameraInputs camera;
    bool usable;
    const char* logged;
};

void CheckFaultCase(const FaultCase& c)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {84, 54}, true, 64);
    const Platform::LogEventCallback previous = EXP_SetLogEventCallback(CaptureViewLines);
    CapturedViewLines().clear();
    RenderView view;
    view.firstCopy = 7;
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(RenderView::Build(view, c.width, c.height, c.camera, 0.0, 0.016f, grid, {0.0f, 0.0f, 1.0f}, 0),
                  c.usable)
            << c.name;
    EXP_SetLogEventCallback(previous);
    EXPECT_TRUE(view.visibleRegion.IsEmpty()) << c.name;
    EXPECT_EQ(view.firstCopy, 0) << c.name;
    EXPECT_EQ(view.lastCopy, 0) << c.name;
    EXPECT_EQ(view.GetWrapCopyCount(), 1u) << c.name;
    ASSERT_EQ(CapturedViewLines().size(), 1u) << c.name;
    EXPECT_NE(CapturedViewLines()[0].find(c.logged), std::string::npos) << CapturedViewLines()[0];
}

RenderView::CameraInputs WithNaN()
{
    RenderView::CameraInputs camera = TopDownCamera(1.5f);
    camera.view.mRow3.x = std::numeric_limits<float>::quiet_NaN();
    return camera;
}

RenderView::CameraInputs AtTheSky()
{
    RenderView::CameraInputs camera = TopDownCamera(1.5f);
    ZhqMatrixRow::LookAt(camera.view, {0.0f, 0.0f, 2000.0f}, {0.0f, 10.0f, 4000.0f}, {0.0f, 1.0f, 0.0f});
    return camera;
}

TEST(RenderViewFaultTest, NaNInTheCameraIsLoggedOnceAndNotUsed)
{
    CheckFaultCase({"NaN camera", 640, 480, WithNaN(), false, "camera matrix not finite"});
}

TEST(RenderViewFaultTest, AZeroSizedTargetIsLoggedOnceAndSeesNoGround)
{
    CheckFaultCase({"zero target", 0, 480, TopDownCamera(1.5f), true, "zero-sized target"});
}

TEST(RenderViewFaultTest, ACameraAtTheSkySeesNoGround)
{
    CheckFaultCase({"sky", 640, 480, AtTheSky(), true, "sees no part of the map"});
}

TEST(RenderViewTest, AWrappingMapShowsTheCopiesAtItsEdge)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {84, 54}, true, 64);
    RenderView::CameraInputs camera{};
    const float edge = grid.boundsMax.x;
    ZhqMatrixRow::LookAt(camera.view, {edge, 0.0f, 2000.0f}, {edge, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::PerspectiveFov(camera.projection, 0.7853982f, 1.5f, 10.0f, 10000.0f);
    RenderView view;
    ASSERT_TRUE(RenderView::Build(view, 640, 480, camera, 0.0, 0.0f, grid, {0.0f, 0.0f, 1.0f}, 0));
    EXPECT_EQ(view.GetWrapWidth(), 5376.0f);
    ASSERT_EQ(view.GetWrapCopyCount(), 2u);
    float offset[2];
    view.GetWrapCopyOffset(offset, 1);
    EXPECT_EQ(offset[0], 5376.0f);
    EXPECT_EQ(offset[1], 0.0f);
    ZhqMatrixRow translation;
    view.GetWrapTranslation(translation, 1);
    EXPECT_EQ(translation.mRow3.x, 5376.0f);

    // The same view of a map that does not wrap shows one copy at no offset.
    ASSERT_TRUE(RenderView::Build(view, 640, 480, camera, 0.0, 0.0f, grid, {0.0f, 0.0f, 1.0f},
                                  RenderView::kFlagNoWrap));
    EXPECT_FALSE(view.visibleRegion.IsEmpty());
    EXPECT_EQ(view.GetWrapCopyCount(), 1u);
    view.GetWrapCopyOffset(offset, 0);
    EXPECT_EQ(offset[0], 0.0f);
}
} // namespace
