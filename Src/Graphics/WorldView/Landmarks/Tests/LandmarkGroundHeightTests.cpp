// Where a model stands on the terrain: the follow modes over a ramp whose height is x - 50.
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkGroundHeight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Mode = TerrainFollowMode;

ZhqMatrixRow At(float x, float y)
{
    ZhqMatrixRow m;
    m.mRow0 = {1, 0, 0, 0};
    m.mRow1 = {0, 1, 0, 0};
    m.mRow2 = {0, 0, 1, 0};
    m.mRow3 = {x, y, 0, 1};
    return m;
}

struct Ramp
{
    Ramp()
    {
        Engine::TerrainHeightParameters parameters;
        parameters.width = 101; // a sample every unit
        parameters.height = 101;
        parameters.maxX = 100.0f;
        parameters.maxY = 100.0f;
        EXPECT_TRUE(heights.Initialize(parameters, nullptr));
        for (uint32_t y = 0; y < parameters.height; ++y)
            for (uint32_t x = 0; x < parameters.width; ++x)
                heights.GetGrid().SetSample(x, y, static_cast<float>(x) - 50.0f);
    }
    Engine::TerrainHeightSampler heights;
};
} // namespace

TEST(LandmarkGroundHeight, FollowModesSampleTheModelUnderItsTransform)
{
    Ramp ramp;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A 4 x 2 box: at 0.5 samples a unit, local x 0 and 2 on the row y = 0.
    ZhqBoundBox box{{0, 0, 0}, {4, 2, 1}};
    LandmarkEntry boxed;
    boxed.m_pBoundingBoxes = &box;
    boxed.m_nModelCount = 1;
    // The same box with a square footprint over x 1..3: of the grid only local x 2 lies inside,
    // and the four corners are sampled too (1, 3, 3, 1).
    const ZhqVector2 square[4] = {{1, -1}, {3, -1}, {3, 1}, {1, 1}};
    const TZhqUInt2 range = {0, 4};
    LandmarkEntry footprinted = boxed;
    footprinted.m_Obstruction.pPolygonVertices = square;
    footprinted.m_Obstruction.nPolygonVertices = 4;
    footprinted.m_Obstruction.pPolygonIndices = &range;
    footprinted.m_Obstruction.nPolygonIndices = 1;
    ZhqBoundBox emptyBox{{1, 1, 1}, {0, 0, 0}};
    LandmarkEntry empty;
    empty.m_pBoundingBoxes = &emptyBox;
    empty.m_nModelCount = 1;

    struct Case
    {
        const char* name;
        bool sampler;
        ZhqMatrixRow at;
        const LandmarkEntry* model;
        Mode mode;
        bool wrap;
        float expected; // NaN: cannot stand
    } cases[] = {
        {"no sampler", false, At(60, 50), &boxed, Mode::AverageHeight, false, 0},
        {"mode none", true, At(60, 50), &boxed, Mode::None, false, 0},
        {"pivot", true, At(30, 50), &boxed, Mode::PivotHeight, false, -20},
        {"no model: the pivot", true, At(30, 50), nullptr, Mode::AverageHeight, false, -20},
        {"average of x 60 and 62", true, At(60, 50), &boxed, Mode::AverageHeight, false, 11},
        {"maximum", true, At(60, 50), &boxed, Mode::MaximumHeight, false, 12},
        {"maximum on low ground is 0", true, At(20, 50), &boxed, Mode::MaximumHeight, false, 0},
        {"footprint: 62 and the corners", true, At(60, 50), &footprinted, Mode::AverageHeight, false, 12},
        {"wrapped into the map", true, At(130, 50), nullptr, Mode::PivotHeight, true, -20},
        {"not wrapped: clamped", true, At(130, 50), nullptr, Mode::PivotHeight, false, 49.9f},
        {"empty box samples nothing", true, At(60, 50), &empty, Mode::AverageHeight, false, nan},
        {"not finite position", true, At(nan, 50), nullptr, Mode::PivotHeight, false, nan},
    };
    for (const Case& c : cases)
    {
        const float h = LandmarkVisuals::GroundHeightForModel(c.at, c.model, c.sampler ? &ramp.heights : nullptr,
                                                              c.mode, 0.5f, c.wrap);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(h)) << c.name << ": " << h;
        else
            EXPECT_NEAR(h, c.expected, 1e-3f) << c.name;
    }
}

TEST(LandmarkGroundHeight, AWideModelIsSampledOnABoundedGrid)
{
    Ramp ramp;
    // 1e6 units wide: 500,000 samples a row at 0.5 a unit, capped to the grid's most.
    ZhqBoundBox box{{-5e5f, 0, 0}, {5e5f, 1, 1}};
    LandmarkEntry wide;
    wide.m_pBoundingBoxes = &box;
    wide.m_nModelCount = 1;
    const float h =
        LandmarkVisuals::GroundHeightForModel(At(50, 50), &wide, &ramp.heights, Mode::MaximumHeight, 0.5f, false);
    EXPECT_NEAR(h, 49.9f, 1e-3f) << "the east end is clamped to the map's edge";
}
