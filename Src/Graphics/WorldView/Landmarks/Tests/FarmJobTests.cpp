// The farm system's jobs doing real layouts: many farms on eight workers while the main thread
// posts events, a road built between the layout and the clearance of one pass, and the same
// farms whatever the worker count.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/Tests/FarmLayoutFixture.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace FarmJobTests
{
using namespace FarmLayoutFixture;

struct JobManagerScope
{
    explicit JobManagerScope(int32_t threads) { Platform::JobManager::Init(threads); }
    ~JobManagerScope() { Platform::JobManager::Shutdown(); }
};

// The fixture map's farm system, its jobs on the job manager.
struct Farms
{
    explicit Farms(int32_t width = 24, int32_t height = 16) : map(width, height, true)
    {
        system.Load(&map.definitions, nullptr, nullptr, &map.blockers);
        FarmMapInfo info{width, height, true, kPlotSize};
        info.hexToWorld = map.grid.hexToWorld;
        info.worldToHex = map.grid.worldToHex;
        info.cellOrigin[0] = map.context.cellOrigin[0];
        info.cellOrigin[1] = map.context.cellOrigin[1];
        FarmServices services;
        services.heights = &map.heights;
        system.Create(info, &map.plots, services);
        system.Context().landmarkOf = &LandmarkArtFixture::ReadStandInLandmark;
    }
    ~Farms()
    {
        system.Shutdown(0);
        system.Reset();
    }
    Map map;
    FarmSystem system;
};

// A road from west to east along row y, as the route step would publish it (kind 3, world
// coordinates), one polygon on each plot of the row.
struct Road
{
    explicit Road(const Map& map, int32_t y)
    {
        const ZhqVector2 left = map.context.PlotCentre(0, y), right = map.context.PlotCentre(map.width - 1, y);
        outline = {{left.x - 40, left.y - 5},
                   {right.x + 40, right.y - 3},
                   {right.x + 40, right.y + 6},
                   {left.x - 40, left.y + 4}};
    }
    void Publish(PlotGrid& plots, int32_t width, int32_t y) const
    {
        for (int32_t x = 0; x < width; ++x)
        {
            PlotLargeItem item = {};
            item.payload[0] = reinterpret_cast<uintptr_t>(outline.data());
            item.payload[1] = outline.size();
            item.matrix[0][0] = item.matrix[1][1] = item.matrix[2][2] = 1.0f;
            item.kind = 3;
            plots.AddLargeItems(Key(x, y), {1, &item});
        }
    }
    std::vector<ZhqVector2> outline;
};

std::string Describe(const FarmRecord& farm)
{
    std::ostringstream out;
    out << farm.plotKey << ":";
    for (uint32_t i = 0; i < farm.instanceCount; ++i)
        out << " " << farm.instances[i].cellX << "," << farm.instances[i].cellY << "," << farm.instances[i].packed;
    return out.str();
}

// 200 farms laid out and cleared while events arrive; the farms as text, plot by plot.
std::vector<std::string> RunFarms(int32_t threads)
{
    JobManagerScope jobs(threads);
    Farms f;
    const Road road(f.map, 7);
    for (int32_t i = 0; i < 200; ++i)
        f.system.AddFarm(0, Key(i % 24, (i / 24) % 16), kFarmImprovement);
    f.system.SyncUpdate(0, 0.0f);
    EXPECT_EQ(f.system.Jobs().size(), 200u);
    // The pass, with the road built between the layout and the clearance, while the next
    // frame's events arrive on this thread.
    std::thread pass([&] {
        f.system.RunLayoutJobs();
        road.Publish(f.map.plots, 24, 7);
        f.system.RunRouteClearanceJobs();
        f.map.plots.ClearDirtyKinds(0, 9);
    });
    for (int32_t i = 0; i < 200; ++i)
    {
        const uint64_t key = Key((i * 7) % 24, (i * 5) % 16);
        f.system.SetState(0, key, static_cast<uint8_t>(1 + i % 3));
        f.system.SetVisibility(0, key, static_cast<uint32_t>(i % 3), 0.5f, 0.0f);
        f.system.AddFarm(0, Key(i % 24, 15), kFarmImprovement);
    }
    pass.join();
    std::vector<std::string> farms;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x)
            if (const FarmRecord* farm = f.system.Find(Key(x, y)))
                farms.push_back(Describe(*farm));
    return farms;
}

TEST(FarmJobs, TwoHundredFarmsOnEightWorkersBesideEventsComeOutAsOnOne)
{
    const std::vector<std::string> one = RunFarms(1);
    const std::vector<std::string> eight = RunFarms(8);
    ASSERT_EQ(one.size(), 200u + 24u) << "and a row added during the pass";
    EXPECT_EQ(one, eight);
}

// Laid out before the road is built and cleared after it in the same pass: exactly the
// instances an independent even-odd test puts under the road are hidden, farmsteads aside.
TEST(FarmJobs, AFarmLaidOutBeforeARoadIsClearedOfItInTheSamePass)
{
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    Farms f;
    const Road road(f.map, 7);
    for (int32_t x = 0; x < 24; ++x)
        f.system.AddFarm(0, Key(x, 7), kFarmImprovement);
    f.system.SyncUpdate(0, 0.0f);
    f.system.RunLayoutJobs();
    road.Publish(f.map.plots, 24, 7);
    f.system.RunRouteClearanceJobs();

    std::ostringstream json;
    json.precision(9);
    json << "{\"polygons\":[[";
    for (size_t k = 0; k < road.outline.size(); ++k)
        json << (k ? "," : "") << "[" << road.outline[k].x << "," << road.outline[k].y << "]";
    json << "]],\"points\":[";
    std::vector<const FarmInstance*> instances;
    for (int32_t x = 0; x < 24; ++x)
    {
        const FarmRecord& farm = *f.system.Find(Key(x, 7));
        FarmInstanceTransform transforms[FarmRecord::kMaxInstances];
        const uint32_t n = f.system.Context().ComputeInstanceTransforms(transforms, FarmRecord::kMaxInstances, farm);
        for (uint32_t i = 0; i < n; ++i)
        {
            json << (instances.empty() ? "" : ",") << "[" << transforms[i].world[12] << "," << transforms[i].world[13]
                 << "]";
            instances.push_back(&farm.instances[i]);
        }
    }
    json << "]}";
    const std::string file = testing::TempDir() + "farm_road_pass.json";
    std::ofstream(file) << json.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + LANDMARK_TESTS_DIR "/Fixtures/farm_route_cover.py " + file, status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(output.size(), instances.size() + 1) << output;
    uint32_t hidden = 0;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        const bool covered = output[i] == '1', farmstead = (instances[i]->packed & 4) != 0;
        EXPECT_EQ((instances[i]->packed & 2) != 0, covered && !farmstead) << "instance " << i;
        hidden += covered && !farmstead;
    }
    EXPECT_GT(hidden, 0u);
}
} // namespace FarmJobTests
