// The job's layout pieces: plot seeds (against an independent Python hash), rotations, the four
// variant lookups and their fall-back order, the plot items a variant registers, and the two
// passes queueing and laying out cities on a small map.
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkLayoutPass.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace LayoutTests
{
namespace Names = WorldViewNames::Landmark;

uint32_t N(const char* name)
{
    return Platform::HashString(name);
}
uint64_t P(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

constexpr float kPi = 3.14159265f;

TEST(LandmarkLayout, PlotSeedsMatchAnIndependentHashAndPickRotations)
{
    const std::string python = WorldViewTest::PythonWith("sys");
    ASSERT_FALSE(python.empty());
    const int32_t plots[][2] = {{3, 5}, {4, 7}, {7, 4}, {0, 0}, {65535, 3}, {70000, 2}};
    std::string command = python + " " LANDMARK_TESTS_DIR "/Fixtures/landmark_plot_seeds.py";
    for (const auto& p : plots)
        command += " " + std::to_string(p[0]) + "," + std::to_string(p[1]);
    int status = 0;
    std::istringstream out(WorldViewTest::RunCapturingOutput(command, status));
    ASSERT_EQ(status, 0);
    for (const auto& p : plots)
    {
        int64_t x = 0, y = 0, seed = 0;
        ASSERT_TRUE(out >> x >> y >> seed);
        EXPECT_EQ(LandmarkLayout::PlotSeed(p[0], p[1]), static_cast<uint32_t>(seed)) << x << ", " << y;
        EXPECT_EQ(LandmarkLayout::PlotSeed(P(p[0], p[1])), static_cast<uint32_t>(seed));
    }
    EXPECT_NE(LandmarkLayout::PlotSeed(4, 7), LandmarkLayout::PlotSeed(7, 4));

    struct Row
    {
        LandmarkRotationType type;
        uint32_t seed;
        float degrees;
    };
    const Row rows[] = {
        {LandmarkRotationType::None, 7, 0},           {LandmarkRotationType::OnlyFirst60, 6, 0},
        {LandmarkRotationType::OnlyFirst60, 7, 60},   {LandmarkRotationType::DiagonalOnly, 4, 0},
        {LandmarkRotationType::DiagonalOnly, 5, 60},  {LandmarkRotationType::DiagonalOnly, 6, 180},
        {LandmarkRotationType::DiagonalOnly, 7, 240}, {LandmarkRotationType::Every60, 11, 300},
        {LandmarkRotationType::Every60, 12, 0},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(LandmarkLayout::RotationAngle(row.type, row.seed), row.degrees * kPi / 180.0f, 1e-5f)
            << int(row.type) << " seed " << row.seed;
}

TEST(LandmarkLayout, VariantLookupsFallBackInTheirOrder)
{
    const uint32_t culture = N("CULTURE_NORTH"), era = N("ERA_ANCIENT"), appeal = N("APPEAL_HIGH");
    const uint32_t d = Names::kDefault, y = Names::kAny;
    LandmarkAsset a, b, c, fallback;
    const LandmarkLayout::VariantTags tags{culture, era, appeal};

    // Era variants: only the fourth key (appeal "ANY", culture "DEFAULT") holds one.
    LandmarkArt art;
    art.fallback = &fallback;
    art.set.AddVariant(era, d, y, &a);
    EXPECT_EQ(LandmarkLayout::FindEraVariant(art, tags, 0), &a);
    // An exact key comes first; the seed picks within the list.
    art.set.AddVariant(culture, era, appeal, &b);
    art.set.AddVariant(culture, era, appeal, &c);
    EXPECT_EQ(LandmarkLayout::FindEraVariant(art, tags, 0), &b);
    EXPECT_EQ(LandmarkLayout::FindEraVariant(art, tags, 3), &c);
    // Nothing for another era and culture: the fallback.
    EXPECT_EQ(LandmarkLayout::FindEraVariant(art, {N("CULTURE_SOUTH"), N("ERA_LATE"), 0}, 0), &fallback);
    // A null element is no variant.
    LandmarkArt holes;
    holes.fallback = &fallback;
    holes.set.AddVariant(culture, era, appeal, nullptr);
    EXPECT_EQ(LandmarkLayout::FindEraVariant(holes, tags, 0), &fallback);
    EXPECT_EQ(LandmarkLayout::FindBuildingVariant(nullptr, tags, 0), nullptr);

    // Base variants: the last of the sixteen keys (all wildcards) is found; a signature key
    // wins over it; none at all is null.
    DistrictArt district;
    const uint32_t signature = 0x1234u;
    EXPECT_EQ(LandmarkLayout::FindBaseVariant(district, signature, tags), nullptr);
    district.AddBaseVariant(d, y, d, d, &a);
    EXPECT_EQ(LandmarkLayout::FindBaseVariant(district, signature, tags), &a);
    district.AddBaseVariant(signature, y, culture, d, &b);
    EXPECT_EQ(LandmarkLayout::FindBaseVariant(district, signature, tags), &b);

    // Block groups: one found under culture ^ era without the asked class does not stop the
    // search, which goes on to culture ^ "DEFAULT".
    CityGeneratorArt generator;
    generator.blockGroups.Set(culture ^ era).shapeClasses = 1;
    generator.blockGroups.Set(culture ^ d).shapeClasses = 4;
    const CityBlockGroup* exact = generator.blockGroups.Find(culture ^ era);
    const CityBlockGroup* fallbackGroup = generator.blockGroups.Find(culture ^ d);
    EXPECT_EQ(LandmarkLayout::FindBlockVariant(generator, culture, era, 1), exact);
    EXPECT_EQ(LandmarkLayout::FindBlockVariant(generator, culture, era, 4), fallbackGroup);
    EXPECT_EQ(LandmarkLayout::FindBlockVariant(generator, culture, era, 2), nullptr);
    EXPECT_EQ(LandmarkLayout::FindBlockVariant(generator, culture, era, 0x100), nullptr) << "only the low eight bits";
}

// A walled district's outline points from its core blocks: a block with model bounds gives its
// box's corners; a filler block (no model, so no bounds) its own footprint, placed by the block;
// blocks that are not core, or have neither, give nothing.
TEST(LandmarkLayout, CoreBlocksGiveTheOutlineTheirBoundsOrTheirFootprint)
{
    CityBlockEntry filler;
    const ZhqVector2 footprint[4] = {{-2, -1}, {2, -1}, {2, 1}, {-2, 1}};
    filler.m_Obstruction.pPolygonVertices = footprint;
    filler.m_Obstruction.nPolygonVertices = 4;
    CityBlockEntry bounded;
    const ZhqBoundBox box{{-1, -1, 0}, {1, 1, 1}};
    bounded.m_pBoundingBoxes = &box;
    bounded.m_nModelCount = 1;
    DistrictRecord district;
    district.position[0] = 10.0f;
    district.position[1] = 20.0f;
    const auto block = [](const LandmarkEntry* model, float x, float y, uint8_t core) {
        DistrictBlock b;
        b.model = model;
        b.x = x;
        b.y = y;
        b.core = core;
        return b;
    };
    district.blocks = {block(&filler, 11, 20, 1), block(&filler, 5, 5, 0), block(&bounded, 8, 22, 1),
                       block(nullptr, 9, 9, 1)};
    std::vector<ZhqVector2> points;
    LandmarkLayout::AddCoreBlockOutlinePoints(district, nullptr, points);
    const std::vector<ZhqVector2> expected = {{9, 19}, {13, 19}, {13, 21}, {9, 21}, {7, 21}, {9, 21}, {9, 23}, {7, 23}};
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(points[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(points[i].y, expected[i].y, 1e-4f) << i;
    }
}

TEST(LandmarkLayout, VariantItemsStopAtThePlotLimits)
{
    PlotGrid grid;
    ASSERT_TRUE(grid.Create(8, 8, false));
    LandmarkEntry model;
    // 40 footprint triangles; 32 are kept.
    std::vector<ZhqVector2> points;
    std::vector<TZhqUInt2> polygons;
    for (uint32_t i = 0; i < 40; ++i)
    {
        polygons.push_back({static_cast<uint32_t>(points.size()), 3});
        points.insert(points.end(), {{float(i), 0}, {float(i) + 1, 0}, {float(i), 1}});
    }
    model.m_Obstruction.pPolygonVertices = points.data();
    model.m_Obstruction.nPolygonVertices = static_cast<uint32_t>(points.size());
    model.m_Obstruction.pPolygonIndices = polygons.data();
    model.m_Obstruction.nPolygonIndices = static_cast<uint32_t>(polygons.size());
    LandmarkAsset asset;
    asset.model = &model;
    // 60 road points between other connection types, each at (i, 2) facing +y after a turn.
    for (uint32_t i = 0; i < 64; ++i)
    {
        LandmarkAttachment point;
        point.connectionType = i % 16 == 15 ? Names::kNone : Names::kRoad;
        point.nameHash = 1000 + i;
        point.transform = ZhqMatrixRow::Identity();
        point.transform.mRow3 = {float(i), 2.0f, 0.0f, 1.0f};
        asset.attachments.push_back(point);
    }
    LandmarkLayout::RegisterVariantItems(grid, P(1, 1), &asset);
    std::vector<PlotSmallItem> smalls(64);
    ASSERT_EQ(grid.GetSmallItems({64, smalls.data()}, P(1, 1), PlotKindBit(0)), 48u);
    EXPECT_EQ(smalls[0].value, 1000u);
    EXPECT_EQ(smalls[15].value, 1016u) << "the NONE point is skipped";
    EXPECT_EQ(smalls[47].value, 1050u);
    float fields[4];
    std::memcpy(fields, smalls[3].payload, sizeof fields);
    EXPECT_EQ(fields[0], 3.0f);
    EXPECT_EQ(fields[1], 2.0f);
    // (0, 1) through the matrix with its translation: (3, 3), normalised.
    EXPECT_NEAR(fields[2], 3.0f / std::sqrt(18.0f), 1e-6f);
    EXPECT_NEAR(fields[3], 3.0f / std::sqrt(18.0f), 1e-6f);
    std::vector<PlotLargeItem> larges(40);
    ASSERT_EQ(grid.GetLargeItems({40, larges.data()}, P(1, 1), PlotKindBit(0)), 32u);
    EXPECT_EQ(larges[5].payload[0], reinterpret_cast<uint64_t>(points.data() + 15));
    EXPECT_EQ(larges[5].payload[1], 3u);
    EXPECT_EQ(larges[5].matrix[0][0], 1.0f);
    EXPECT_EQ(larges[5].matrix[0][1], 0.0f);

    // A plot already holding 10 items of another kind takes 38 more.
    PlotSmallItem others[10] = {};
    for (PlotSmallItem& item : others)
        item.kind = 1;
    grid.AddSmallItems(P(2, 2), {10, others});
    LandmarkLayout::RegisterVariantItems(grid, P(2, 2), &asset);
    EXPECT_EQ(grid.GetSmallItems({64, smalls.data()}, P(2, 2), PlotKindBit(0)), 38u);
    // No model: nothing.
    LandmarkAsset bare = asset;
    bare.model = nullptr;
    LandmarkLayout::RegisterVariantItems(grid, P(3, 3), &bare);
    EXPECT_EQ(grid.GetSmallItems({64, smalls.data()}, P(3, 3), 0xFF), 0u);
    grid.Release();
}

const uint32_t kFarm = N("Landmark_Farm");
const uint32_t kHarbour = N("Landmark_Harbour");

// A landmark system on a 12 x 8 map with the fixture art and a plot grid.
struct LayoutFixture
{
    LayoutFixture()
    {
        EXPECT_TRUE(LandmarkArtFixture::Configure(art));
        plotGrid.Create(12, 8, false);
        WorldView::WorldInfo map;
        map.mapWidth = 12;
        map.mapHeight = 8;
        map.hexToWorld[0][0] = 10.0f;
        map.hexToWorld[1][1] = 10.0f;
        LandmarkCreateServices services;
        services.plotGrid = &plotGrid;
        services.dynamic = &dynamic;
        system.Load(&art, nullptr, nullptr, nullptr);
        system.Create(map, services);
        system.SetAttachmentModelReader(LandmarkArtFixture::ReadStandInLandmark);
    }
    ~LayoutFixture()
    {
        system.Shutdown(0);
        plotGrid.Release();
    }
    // The frame update, then the job's passes with the plot grid's dirt cleared after them.
    void Job()
    {
        system.Update(0, 0.0f);
        if (system.HasPendingWork())
        {
            system.RunLayoutPass(0);
            system.RunRoadFitPass(0);
        }
        plotGrid.ClearDirtyKinds(0xFF, 0xFF);
    }
    void AddRoute(uint64_t plot)
    {
        PlotLargeItem route{};
        route.kind = 3;
        plotGrid.AddLargeItems(plot, {1, &route});
    }
    CityRecord& City(uint64_t id) { return *const_cast<CityRecord*>(system.FindCity(id)); }
    DistrictRecord& District(uint64_t plot) { return *const_cast<DistrictRecord*>(system.FindDistrict(plot)); }

    LandmarkArtConsumer art;
    PlotGrid plotGrid;
    WorldView::DynamicManager dynamic;
    LandmarkSystem system;
};

TEST(LandmarkLayout, LandmarksTakeTheirEraVariantAtTheirPlot)
{
    LayoutFixture f;
    f.system.AddLandmark(P(3, 5), kFarm);
    f.system.SetLandmarkEraAndCulture(P(3, 5), N("ERA_ANCIENT"), N("CULTURE_NOWHERE"));
    f.system.Update(0, 0.0f);
    ASSERT_TRUE(f.system.HasPendingWork());
    f.system.RunLayoutPass(0);
    const LandmarkRecord& farm = *f.system.FindLandmark(P(3, 5));
    ASSERT_NE(farm.art, nullptr);
    // The fixture's ancient farm is filed under "DEFAULT" culture and "ANY" appeal: the fourth key.
    ASSERT_NE(farm.visuals.variant, nullptr);
    EXPECT_NE(farm.visuals.variant, farm.art->fallback);
    EXPECT_TRUE(farm.work & kWorkVisuals);
    if (farm.art->rotation == LandmarkRotationType::None)
    {
        EXPECT_EQ(farm.visuals.transform[0], 1.0f);
        EXPECT_EQ(farm.visuals.transform[1], 0.0f);
    }
}

// The job's two passes run on a thread of their own while the main thread hears the next
// frame's events, as the world view lets them (its event handlers do not wait for the job):
// what the passes and the next frame lay out is what they lay out one after the other. Under
// ThreadSanitizer this is the check that the passes and the entry points share nothing
// unguarded.
std::string LayOutBesideEvents(bool beside)
{
    LayoutFixture f;
    f.system.AddCity(1, P(2, 2), 0);
    f.system.AddDistrict(1, P(3, 2), kHarbour);
    f.system.AddCity(2, P(8, 5), 1);
    f.system.AddDistrict(2, P(9, 5), kHarbour);
    f.AddRoute(P(4, 2));
    f.system.Update(0, 0.0f);
    const auto passes = [&f] {
        f.system.RunLayoutPass(0);
        f.system.RunRoadFitPass(0);
    };
    const auto events = [&f] {
        f.system.AddCity(3, P(5, 6), 0);
        f.system.AddDistrict(3, P(6, 6), kHarbour);
        f.system.SetDistrictVisibility(1, P(3, 2), 2, 0.0f, 0.0f);
        f.system.SetDistrictState(2, P(9, 5), kStatePillaged);
        f.system.SetCityPopulation(1, 7);
        f.system.AddLandmark(P(10, 1), kFarm);
        f.system.RemoveDistrict(2, P(9, 5));
    };
    if (beside)
    {
        std::thread job(passes);
        events();
        job.join();
    }
    else
    {
        passes();
        events();
    }
    f.plotGrid.ClearDirtyKinds(0xFF, 0xFF);
    f.Job();
    f.Job();
    // Each district's chosen variant and where it stands, and the farm's.
    std::ostringstream out;
    for (const uint64_t plot : {P(3, 2), P(9, 5), P(6, 6)})
    {
        const DistrictRecord* district = f.system.FindDistrict(plot);
        out << "district " << static_cast<uint32_t>(plot) << ": ";
        if (district)
            out << (district->mainVisuals.variant ? "laid out at " : "no variant at ")
                << std::lround(district->mainVisuals.transform[12] * 16) << ","
                << std::lround(district->mainVisuals.transform[13] * 16) << " blocks " << district->blocks.size();
        out << "\n";
    }
    const LandmarkRecord* farm = f.system.FindLandmark(P(10, 1));
    out << "farm: " << (farm && farm->visuals.variant ? "laid out" : "none") << "\n";
    return out.str();
}

TEST(LandmarkLayout, ThePassesBesideTheNextFramesEventsLayOutWhatTheyDoAlone)
{
    const std::string alone = LayOutBesideEvents(false);
    EXPECT_NE(alone.find("farm: laid out"), std::string::npos) << alone;
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(LayOutBesideEvents(true), alone) << run;
}

TEST(LandmarkLayout, PassesQueueAndRegenerateCities)
{
    struct Case
    {
        const char* name;
        void (*run)(LayoutFixture&);
    };
    const Case cases[] = {
        {"a district needing layout lays out its whole city and marks it for the road fit",
         [](LayoutFixture& f) {
             f.system.AddCity(1, P(2, 2), 0);
             f.system.AddDistrict(1, P(3, 2), kHarbour);
             f.system.Update(0, 0.0f);
             CityRecord& city = f.City(1);
             city.work = 0; // only the district asks
             f.District(P(3, 2)).work |= kWorkLayout;
             f.system.RunLayoutPass(0);
             EXPECT_TRUE(city.work & CityRecord::kWorkGenerate);
             EXPECT_TRUE(city.roadFitPending);
             EXPECT_TRUE(f.District(P(3, 2)).work & kWorkVisuals);
         }},
        {"a route beside a district queues its city again",
         [](LayoutFixture& f) {
             f.system.AddCity(1, P(2, 2), 0);
             f.system.AddDistrict(1, P(3, 2), kHarbour);
             f.Job();
             f.Job(); // the visual builder emptied the lists
             ASSERT_EQ(f.system.GetListSizes().cityWork, 0u);
             f.AddRoute(P(4, 2));
             f.system.RunRoadFitPass(0);
             EXPECT_EQ(f.system.GetListSizes().cityWork, 1u);
             EXPECT_TRUE(f.City(1).work & CityRecord::kWorkGenerate);
             EXPECT_TRUE(f.District(P(3, 2)).work & kWorkLayout);
             EXPECT_FALSE(f.City(1).roadFitPending) << "cleared by the fit";
             // Twice: the city is listed once.
             f.AddRoute(P(3, 2));
             f.system.RunRoadFitPass(0);
             EXPECT_EQ(f.system.GetListSizes().cityWork, 1u);
         }},
        {"no queueing across the x seam",
         [](LayoutFixture& f) {
             f.system.AddCity(1, P(10, 2), 0);
             f.system.AddDistrict(1, P(11, 2), kHarbour);
             f.Job();
             f.Job();
             f.AddRoute(P(0, 2));
             f.system.RunRoadFitPass(0);
             EXPECT_EQ(f.system.GetListSizes().cityWork, 0u);
         }},
        {"other kinds of plot changes queue nothing",
         [](LayoutFixture& f) {
             f.system.AddCity(1, P(2, 2), 0);
             f.system.AddDistrict(1, P(3, 2), kHarbour);
             f.Job();
             f.Job();
             PlotLargeItem farmstead{};
             farmstead.kind = 2;
             f.plotGrid.AddLargeItems(P(3, 2), {1, &farmstead});
             f.system.RunRoadFitPass(0);
             EXPECT_EQ(f.system.GetListSizes().cityWork, 0u);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayoutFixture f;
        c.run(f);
    }
}
} // namespace LayoutTests
