// Moving 500 units of 4 members for 100 frames along two-segment paths through the unit
// update (path steps, run states, headings, fades and plot look-ups), against advancing the
// same members along the same polylines by plain linear interpolation. No goal: the update
// does work the plain walk has no counterpart for; the two are reported side by side.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"
#include "Platform/TextHash.h"
#include "XMLSerialization/Document.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
// Times the unit update while a stand-alone simulation feeds it member positions, next to a bare
// loop over the same paths. BenchSimulation keeps one path and one travelled distance per member;
// the update reaches it through the pointer given to SetUnitSimulationAccess. MakePaths serves
// both benchmarks, so they walk the same geometry. Each iteration sets the distances back to zero
// and runs kFrames frames, with model updates and the simulation's reset off the clock.
constexpr uint64_t kUnits = 500;
constexpr uint32_t kMembers = 4;
constexpr int kFrames = 100;
constexpr float kFrameTime = 0.016f;
constexpr float kSpeed = 60.0f;

struct Polyline
{
    // Start, middle and end: two segments.
    ZhqVector3 points[3];
};

// Every member walks its polyline at a fixed speed.
class BenchSimulation final : public UnitSimulationAccess
{
public:
    // Returns false and leaves the output untouched: this simulation offers no movement
    // parameters.
    bool QueryMovementParameters(uint64_t, const UnitMovementType*, UnitMovementParameters&) const override
    {
        return false;
    }
    bool HoldsAnyRecord() const override { return true; }
    bool FindRecord(uint64_t id, UnitSimulationRecord& out) const override
    {
        out = UnitSimulationRecord{};
        out.hasPosition = true;
        // The unit's position is the end of its first member's path, whatever the members'
        // progress.
        out.x = paths[(id - 1) * kMembers].points[2].x;
        out.y = paths[(id - 1) * kMembers].points[2].y;
        out.combat = {true, true, false, false, true};
        return true;
    }
    bool AdvanceMember(uint64_t id, uint32_t member, float dt, bool, UnitMemberStep& out) const override
    {
        // Ids start at 1 and each unit owns kMembers entries in a row: unit 2, member 1 is entry
        // 5.
        const size_t at = (id - 1) * kMembers + member;
        float& s = progress[at];
        s += kSpeed * dt;
        out.length = length;
        // The stored distance may run past the end; the reported progress stops at the length.
        out.progress = std::min(s, length);
        const Polyline& p = paths[at];
        const float half = length * 0.5f;
        const ZhqVector3& a = s < half ? p.points[0] : p.points[1];
        const ZhqVector3& b = s < half ? p.points[1] : p.points[2];
        // The fraction within the current segment, held at 1 past the end. At distance 80 with
        // half 64 it is 16 / 64 = 0.25 of the second segment, which gives x = start + 80 and y =
        // start + 6.
        const float f = std::min((s < half ? s : s - half) / half, 1.0f);
        out.x = a.x + (b.x - a.x) * f;
        out.y = a.y + (b.y - a.y) * f;
        out.z = 0.0f;
        // In radians from the x axis, constant along a segment and changing at once at the middle
        // point.
        out.heading = std::atan2(b.y - a.y, b.x - a.x);
        // True once the member has reached the end of its path.
        return s >= length;
    }
    std::vector<Polyline> paths;
    // Distance travelled per member, mutable because AdvanceMember is const.
    mutable std::vector<float> progress;
    // Measured along x: two segments of 64 each, with their 8 units of y left out. It must agree
    // with the points MakePaths lays out.
    float length = 128.0f;
};

// The base art's warrior (four members); run from the repository's root.
bool LoadWarriorArt(UnitArtDefinitions& art)
{
    std::ifstream in("Data/Base/ArtDefs/Units.artdef", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    std::vector<char> buffer(body.begin(), body.end());
    buffer.push_back(0);
    XMLSerialization::Document document;
    XML::Element root;
    XMLSerialization::ReadContext context;
    AssetObjects::ArtDefSet incoming, set;
    if (!document.Parse(buffer.data()) || !document.GetRootElement(root) ||
        !AssetObjects::ReadArtDefSet(incoming, root, context))
        return false;
    AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
    AssetObjects::MergeInto(incoming, set);
    art.Configure(set);
    return art.FindUnitType(Platform::HashString("UNIT_WARRIOR")) != nullptr;
}

std::vector<Polyline> MakePaths()
{
    std::vector<Polyline> paths(kUnits * kMembers);
    for (size_t i = 0; i < paths.size(); ++i)
    {
        // Starts lie 8 apart, 200 to a row: path 201 starts at (8, 8). The 2,000 paths fill ten
        // rows.
        const float x = static_cast<float>(i % 200) * 8.0f;
        const float y = static_cast<float>(i / 200) * 8.0f;
        paths[i] = {{{x, y, 0.0f}, {x + 64.0f, y + 8.0f, 0.0f}, {x + 128.0f, y, 0.0f}}};
    }
    return paths;
}

void UnitUpdateAlongPaths(benchmark::State& run)
{
    Graphics::ModelVisSystem models;
    models.Init(nullptr, nullptr, nullptr);
    UnitArtDefinitions art;
    if (!LoadWarriorArt(art))
    {
        run.SkipWithError("no base unit art: run from the repository's root");
        return;
    }
    BenchSimulation simulation;
    simulation.paths = MakePaths();
    // The simulation is a local handed over by address, so it is declared before the units and
    // unregistered before it goes out of scope.
    SetUnitSimulationAccess(&simulation);
    Graphics::UnitContext units;
    units.Load(&art, &models);
    WorldGrid grid;
    WorldGrid::Init(grid, {80, 50}, false, 64);
    units.Create(UnitMapTransforms::FromGrid(grid, 80, 50, false), {}, {});
    for (uint64_t id = 1; id <= kUnits; ++id)
    {
        units.AddUnit(0, id, (id % 80) | ((id / 80 % 50) << 32), Platform::HashString("UNIT_WARRIOR"), 0, 0, 0, 0, 0,
                      0);
        units.SetVisible(0, id, true);
    }
    units.Update(0, 0.0f);
    models.UpdateVises();
    for (auto _ : run)
    {
        run.PauseTiming();
        // Every iteration walks from the start again. A frame adds 60 x 0.016 = 0.96, so 100
        // frames cover 96 of 128: members enter the second segment at frame 67 and never reach the
        // end.
        simulation.progress.assign(kUnits * kMembers, 0.0f);
        run.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            units.Update(0, kFrameTime);
            run.PauseTiming();
            models.UpdateVises();
            run.ResumeTiming();
        }
    }
    units.Shutdown();
    models.UpdateVises();
    // Clears the global pointer before the simulation it refers to is destroyed.
    SetUnitSimulationAccess(nullptr);
}

void PlainLinearWalk(benchmark::State& run)
{
    const std::vector<Polyline> paths = MakePaths();
    std::vector<ZhqVector3> members(paths.size());
    std::vector<float> progress(paths.size());
    // Must match the simulation's length and its half for the two walks to agree.
    const float length = 128.0f, half = 64.0f;
    for (auto _ : run)
    {
        std::fill(progress.begin(), progress.end(), 0.0f);
        for (int frame = 0; frame < kFrames; ++frame)
            for (size_t i = 0; i < paths.size(); ++i)
            {
                float& s = progress[i];
                // Clamped as it is stored, unlike the simulation's distance, so the fraction below
                // never passes 1.
                s = std::min(s + kSpeed * kFrameTime, length);
                const Polyline& p = paths[i];
                const ZhqVector3& a = s < half ? p.points[0] : p.points[1];
                const ZhqVector3& b = s < half ? p.points[1] : p.points[2];
                const float f = std::min((s < half ? s : s - half) / half, 1.0f);
                members[i] = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0.0f};
            }
        benchmark::DoNotOptimize(members.data());
    }
}

// A fixed five iterations, 500 frames in all, in place of a count chosen by the library.
BENCHMARK(UnitUpdateAlongPaths)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PlainLinearWalk)->Unit(benchmark::kMillisecond);
} // namespace
