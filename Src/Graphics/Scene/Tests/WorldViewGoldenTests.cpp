// The world map's view of three cameras over an 84 x 54 wrapping grid, for a 1920 x 1080
// target, against the golden table that Fixtures/world_view_reference.py writes from the
// formulas in double precision.
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using GoldenTable = std::map<std::string, std::map<std::string, std::vector<double>>>;

// Each line holds a camera name, a field name and then numbers, read until the first word that is
// not one; numbers for a repeated field are appended. A file that cannot be opened gives an empty
// table, which the caller's size check catches.
GoldenTable ReadGoldenTable()
{
    GoldenTable table;
    std::ifstream in(SCENE_GRAPHICS_FIXTURES_DIR "/world_view_golden.txt");
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string camera, field;
        words >> camera >> field;
        double value = 0.0;
        while (words >> value)
            table[camera][field].push_back(value);
    }
    return table;
}

ZhqVector3 Vector3(const std::vector<double>& v)
{
    // at() throws on a short list instead of reading past its end.
    return {static_cast<float>(v.at(0)), static_cast<float>(v.at(1)), static_cast<float>(v.at(2))};
}

// 1e-5 relative to each entry, and to the matrix's largest entry for those near zero.
void ExpectMatrixNear(const ZhqMatrixRow& actual, const std::vector<double>& expected, const std::string& what)
{
    // A failed assertion leaves this helper but not the test, which goes on to the next matrix. It
    // also keeps expected[i] below within bounds.
    ASSERT_EQ(expected.size(), 16u) << what;
    double largest = 0.0;
    for (double e : expected)
        largest = std::max(largest, std::fabs(e));
    // Entry i is column i % 4 of row i / 4, so 6 is row 1's z. With a largest entry of 1000 the
    // tolerance does not fall below 1e-5 x 10 = 1e-4, while an entry of 500 gets 5e-3.
    for (int i = 0; i < 16; ++i)
    {
        const ZhqVector4& row = actual.Row(i / 4);
        const float entries[4] = {row.x, row.y, row.z, row.w};
        const float a = entries[i % 4];
        EXPECT_NEAR(a, expected[i], 1e-5 * std::max(std::fabs(expected[i]), 1e-2 * largest))
            << what << " [" << i << "]";
    }
}

void ExpectRegionNear(const ViewRegion& region, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(expected.size(), 4u) << what;
    const float got[4] = {region.minX, region.minY, region.maxX, region.maxY};
    // The tolerance is purely relative, so an expected 0 has to match exactly.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-5 * std::fabs(expected[i])) << what << " " << i;
}

TEST(WorldViewGoldenTest, ThreeCamerasMatchTheReference)
{
    const GoldenTable table = ReadGoldenTable();
    // An empty table would let the loop below pass without comparing anything.
    ASSERT_EQ(table.size(), 3u) << "golden table missing or short";
    WorldGrid grid;
    WorldGrid::Init(grid, {84, 54}, true, 64);
    RenderViewCamera camera;
    // The projection is shared by the cameras and set once; the loop replaces just the view
    // matrix.
    ZhqMatrixRow::PerspectiveFov(camera.projection, 0.7853982f, 16.0f / 9.0f, 10.0f, 10000.0f);
    ViewTargetDesc target;
    target.width = 1920;
    target.height = 1080;
    for (const auto& [name, fields] : table)
    {
        ZhqMatrixRow::LookAt(camera.view, Vector3(fields.at("eye")), Vector3(fields.at("target")),
                             Vector3(fields.at("up")));
        RenderView view;
        ASSERT_TRUE(RenderView::InitWorldView(view, nullptr, target, camera, 0.0, 0.016f, grid, {0.3f, 0.2f, 0.9f}, 0));
        // The entries refer to the matrices inside view, so this table is rebuilt in each pass
        // along with it. A field absent from the golden table makes at() throw below, which ends
        // the test as failed.
        const struct
        {
            const char* field;
            const ZhqMatrixRow& matrix;
        } matrices[] = {
            {"viewProjection", view.viewProjection},
            {"inverseViewProjection", view.inverseViewProjection},
            {"camera", view.camera},
            {"screen", view.screen},
            {"textureToWorld", view.textureToWorld},
            {"overlayTranslation", view.overlayTranslation},
            {"overlayViewProjection", view.overlayViewProjection},
            {"overlaySampling", view.overlaySampling},
            {"lightMatrix", view.lightMatrix},
            {"shadowSampling", view.shadowSampling},
            {"inverseShadowSampling", view.inverseShadowSampling},
            {"lightLookAt", view.lightLookAt},
        };
        for (const auto& m : matrices)
            ExpectMatrixNear(m.matrix, fields.at(m.field), name + " " + m.field);
        ExpectRegionNear(view.visibleRegion, fields.at("visibleRegion"), name + " visible region");
        ExpectRegionNear(view.overlayRegion, fields.at("overlayRegion"), name + " overlay region");
        // The table stores copy numbers as doubles; they are cast back to integers and compared
        // exactly.
        EXPECT_EQ(view.firstCopy, static_cast<int32_t>(fields.at("copies").at(0))) << name;
        EXPECT_EQ(view.lastCopy, static_cast<int32_t>(fields.at("copies").at(1))) << name;
    }
}
} // namespace
