// Writes a fixture map's walls: a walled city of three districts reached by two roads, a
// national park of five plots and a great wall of four plots running from a mountain to the
// coast. "walls.json" holds the counts and the gate and entry points, "walls.svg" the runs as
// polylines with tower markers (colour by kind).
#include "Graphics/WorldView/Landmarks/DistrictOutline.h"
#include "Graphics/WorldView/Landmarks/DynGeoGround.h"
#include "Graphics/WorldView/Landmarks/FencingSystem.h"
#include "Graphics/WorldView/Landmarks/GreatWallSystem.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace WorldView;

namespace
{
// The park, the wall and the coast below are placed by hand on this grid, so x runs 0 to 9 and y 0
// to 7, and a smaller size would push them off it.
constexpr int32_t kWidth = 10, kHeight = 8;

// Collects the drawing and the counts in memory; main writes both only after the last shape, since
// the view box needs the final bounds.
struct Output
{
    std::string svg, json;
    // The box starts inside out, so the first point sets all four sides: after (5, 7) alone, min
    // and max are both (5, 7).
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    void Grow(ZhqVector3 p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // Each point also widens the box. An empty run leaves the box alone and writes a polyline
    // without points.
    void Run(const std::vector<ZhqVector3>& points, const char* colour)
    {
        svg += "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" points=\"";
        char text[64];
        for (const ZhqVector3& p : points)
        {
            Grow(p);
            std::snprintf(text, sizeof text, "%.3f,%.3f ", p.x, p.y);
            svg += text;
        }
        svg += "\"/>\n";
    }
    void Tower(uint8_t kind, ZhqVector3 at)
    {
        static const char* colours[] = {"black", "blue", "teal", "orange", "gray", "red"};
        Grow(at);
        char text[160];
        // A kind past the table, say 9, takes entry 4 (gray), which keeps the index within the six
        // colours. The JSON still counts it under its own number.
        std::snprintf(text, sizeof text, "<circle cx=\"%.3f\" cy=\"%.3f\" r=\"2\" fill=\"%s\"/>\n", at.x, at.y,
                      colours[kind < 6 ? kind : 4]);
        svg += text;
    }
};

std::string Point(ZhqVector3 p)
{
    char text[64];
    std::snprintf(text, sizeof text, "[%.3f, %.3f]", p.x, p.y);
    return text;
}

// Turns the counts into a JSON object, in rising order of kind because the map is sorted: {0: 3,
// 2: 1} gives {"0": 3, "2": 1}, and no kinds give {}. A comma is due once the text is longer than
// the opening brace.
std::string Kinds(const std::map<uint8_t, uint32_t>& kinds)
{
    std::string out = "{";
    for (const auto& [kind, count] : kinds)
        out += (out.size() > 1 ? ", \"" : "\"") + std::to_string(kind) + "\": " + std::to_string(count);
    return out + "}";
}

// Draws one plot's runs and towers and adds them to the caller's totals. It never resets runs or
// kinds, so one pair can gather several plots. A null vis adds nothing.
void Records(const DynGeoVis* vis, Output& out, const char* colour, uint32_t& runs, std::map<uint8_t, uint32_t>& kinds)
{
    if (!vis)
        return;
    for (uint32_t i = 0; i < vis->wallRunCount; ++i)
        out.Run(vis->Run(i)->curve.points, colour);
    runs += vis->wallRunCount;
    for (uint32_t i = 0; i < vis->towerCount; ++i)
    {
        ++kinds[vis->TowerAt(i)->kind];
        out.Tower(vis->TowerAt(i)->kind, vis->TowerAt(i)->position);
    }
}
} // namespace

int main(int argc, char** argv)
{
    // The exit code is 2 for wrong arguments, 1 for a file that cannot be opened and 0 when both
    // are written.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: walls_svg OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const uint32_t kLand = FeatureFlags::kLand << FeatureFlags::kKindShift;
    FeatureGridMap map;
    WorldGrid::Init(map.grid, {kWidth, kHeight}, false, 64);
    map.width = kWidth;
    map.height = kHeight;
    FeatureGrid grid;
    grid.Create(map, nullptr);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            grid.SetPlotFlags(x, y, x == kWidth - 1 ? FeatureFlags::kWater << FeatureFlags::kKindShift : kLand, 0);
    // Replaces the land the loop has just set here, so it has to come after the loop. The great
    // wall starts on the plot next to it.
    grid.SetPlotFlags(4, 1, FeatureFlags::kMountain << FeatureFlags::kKindShift, 0);
    grid.LinkEdges();
    grid.Build();

    DynamicSystem dynamic;
    dynamic.Init();
    dynamic.Load({});
    DynGeoVisSystem visuals;
    visuals.Link(&dynamic);
    Output out;
    out.json = "{\n  \"districts\": [\n";

    // The walled city: three districts, roads reaching entries 1 (first) and 1 and 4 (second).
    struct District
    {
        int32_t x, y;
        // Bit e is set when a road reaches entry e, so the second district's value is 2 + 16 = 18
        // and its road count is two.
        uint32_t connected;
    };
    const District districts[] = {{2, 2, 1u << 1}, {3, 2, (1u << 1) | (1u << 4)}, {2, 3, 0}};
    for (size_t i = 0; i < 3; ++i)
    {
        const District& d = districts[i];
        const ZhqVector2 c = grid.GetPlotCentre(d.x, d.y);
        // Five points around the centre and the centre itself, which lies inside them. The offsets
        // are the same for each district.
        std::vector<ZhqVector2> candidates = {{c.x - 12, c.y - 9}, {c.x + 12, c.y - 10}, {c.x + 14, c.y + 8},
                                              {c.x - 3, c.y + 15}, {c.x - 13, c.y + 6},  {c.x, c.y}};
        ZhqVector2 neighbours[6];
        for (int32_t k = 0; k < 6; ++k)
            neighbours[k] = grid.GetNeighbourCentre(d.x, d.y, k);
        DistrictOutline outline;
        BuildDistrictOutline(candidates, neighbours, nullptr, false, outline);
        const DistrictWallPlan plan = PlanDistrictWalls(outline, d.connected, 6.0f);
        std::map<uint8_t, uint32_t> kinds;
        std::string gates, entries;
        for (const WallCurve& run : plan.runs)
            out.Run(run.points, "brown");
        for (const WallSetPiece& tower : plan.towers)
        {
            ++kinds[tower.kind];
            out.Tower(tower.kind, tower.position);
            // A gate is counted among the kinds like any other tower and also listed by position.
            if (tower.kind == kTowerKindGate)
                gates += (gates.empty() ? "" : ", ") + Point(tower.position);
        }
        // Lists the outline point of each entry a road reaches, found through the entry's index
        // into the points. The third district has no roads, so its list stays empty.
        for (int e = 0; e < 6; ++e)
            if (d.connected & (1u << e))
                entries += (entries.empty() ? "" : ", ") + Point(outline.points[outline.entries[e].index]);
        // The comma follows the first two districts only, as JSON allows none after the last
        // element.
        out.json += "    {\"plot\": [" + std::to_string(d.x) + ", " + std::to_string(d.y) +
                    "], \"roads\": " + std::to_string(__builtin_popcount(d.connected)) +
                    ", \"runs\": " + std::to_string(plan.runs.size()) + ", \"towers\": " + Kinds(kinds) +
                    ", \"gates\": [" + gates + "], \"road_entries\": [" + entries + "]}" + (i < 2 ? ",\n" : "\n");
    }
    out.json += "  ],\n";

    // The park.
    FencingSystem fences;
    fences.Create({kWidth, kHeight, false}, &grid, nullptr, &visuals);
    const uint64_t park[] = {DynGeoPlotKey(5, 5), DynGeoPlotKey(6, 5), DynGeoPlotKey(5, 6), DynGeoPlotKey(6, 6),
                             DynGeoPlotKey(7, 5)};
    for (const uint64_t plot : park)
        fences.AddFence(plot, 1, 0, kDynGeoWorked, 2, 0.0f, 0.0f);
    // The visuals are read only after this update, which runs once all five plots are in.
    fences.Update();
    uint32_t fenceRuns = 0;
    std::map<uint8_t, uint32_t> posts;
    // Ask only for plots added above, as the result of CellAt is used without a test. A cell whose
    // vis is null is fine, because Records skips it.
    for (const uint64_t plot : park)
        Records(fences.CellAt(plot)->vis, out, "green", fenceRuns, posts);
    // The plot count is fixed text and must change together with the park list.
    out.json += "  \"fences\": {\"plots\": 5, \"runs\": " + std::to_string(fenceRuns) +
                ", \"towers\": " + Kinds(posts) + "},\n";

    // The great wall: from the mountain at (4, 1) to the coast at column 9.
    GreatWallSystem walls;
    walls.Create(&visuals, {kWidth, kHeight, false}, nullptr, &grid);
    // Columns 5 to 8 fill the gap between the mountain at 4 and the water at 9. The same range is
    // read back below, and the count of 4 in the JSON depends on it.
    for (int32_t x = 5; x < 9; ++x)
    {
        walls.AddWall(DynGeoPlotKey(x, 1), 2);
        walls.SetOwner(DynGeoPlotKey(x, 1), 1);
    }
    walls.Update();
    uint32_t wallRuns = 0;
    std::map<uint8_t, uint32_t> towers;
    for (int32_t x = 5; x < 9; ++x)
        Records(walls.CellAt(DynGeoPlotKey(x, 1))->vis, out, "purple", wallRuns, towers);
    out.json += "  \"great_wall\": {\"plots\": 4, \"runs\": " + std::to_string(wallRuns) +
                ", \"towers\": " + Kinds(towers) + "}\n}\n";

    // Taken down in the reverse of the order they were set up: walls and fences were created on
    // the visuals, and those are linked to the dynamic system.
    walls.Shutdown();
    fences.Shutdown();
    visuals.Shutdown();
    dynamic.Shutdown(0);

    char box[128];
    // Leaves a margin of 10 on each side, hence 20 more in width and height: x from 30 to 130
    // gives a left edge of 20 and a width of 120.
    std::snprintf(box, sizeof box, "%.0f %.0f %.0f %.0f", out.minX - 10, out.minY - 10, out.maxX - out.minX + 20,
                  out.maxY - out.minY + 20);
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + std::string(box) + "\">\n" + out.svg + "</svg>\n";
    const std::pair<const char*, const std::string*> files[] = {{"/walls.svg", &svg}, {"/walls.json", &out.json}};
    for (const auto& [name, text] : files)
    {
        // Binary mode keeps line ends the same on each platform. The folder must already exist,
        // and if the second file fails the first stays written.
        FILE* file = std::fopen((folder + name).c_str(), "wb");
        if (!file)
        {
            std::fprintf(stderr, "cannot write %s%s\n", folder.c_str(), name);
            return 1;
        }
        std::fwrite(text->data(), 1, text->size(), file);
        std::fclose(file);
    }
    return 0;
}
