// farm_layout_svg <folder> [workers]: lays out the fixture farm beside a road and a river
// through the farm system's jobs on that many workers (default 1) and writes it as
// "farm_layout.svg" (the plot, the river, the road, fields, farmstead, decorations and hidden
// instances) and "farm_layout.json" (counts and the fields with their models).
#include "Graphics/WorldView/Landmarks/Tests/FarmLayoutFixture.h"
#include "Platform/Jobs/JobManager.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The fixture farm reads no fixture files.
std::filesystem::path LandmarkArtFixture::DataFolder()
{
    return {};
}

namespace
{
using namespace FarmLayoutFixture;

// The river, the road, the farm's key and the drawn outline all derive from this pair, so the farm
// moves as a whole when it changes. It has to stay inside the 12 x 10 map built in main.
constexpr int32_t kPlotX = 5, kPlotY = 4;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}

// Gives the form of an SVG points attribute: (1, 2) and (3, 4) become "1.000,2.000 3.000,4.000".
// The space goes in front of each point but the first, and an empty outline gives an empty string.
std::string Points(const std::vector<ZhqVector2>& outline)
{
    std::string out;
    for (const ZhqVector2& p : outline)
        out += (out.empty() ? "" : " ") + Number(p.x) + "," + Number(p.y);
    return out;
}
} // namespace

// The job manager starts before the farm system exists and stops after it is gone, which is why
// the map and the system live in an inner block. Inside it the order matters: river blocker,
// system, farm, sync update, layout jobs, road, clearance jobs, and only then are the instances
// read and drawn.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::fprintf(stderr, "usage: farm_layout_svg <folder> [workers]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number, so "abc" fails the range check as well. The
    // default of 1 passes it, so the message reads argv[2] only when that argument was given.
    const int workers = argc == 3 ? std::atoi(argv[2]) : 1;
    if (workers < 1 || workers > 64)
    {
        std::fprintf(stderr, "farm_layout_svg: 1 to 64 workers, not %s\n", argv[2]);
        return 2;
    }
    Platform::JobManager::Init(workers);
    // A failure inside the block is kept here instead of returned at once, so that the job manager
    // is still shut down.
    int result = 0;
    {
        Map map(12, 10, true);
        const ZhqVector2 centre = map.context.PlotCentre(kPlotX, kPlotY);
        // The river: a feature-line blocker along the plot's south-west side.
        const std::vector<ZhqVector2> river = {{centre.x - 60, centre.y - 34},
                                               {centre.x + 10, centre.y - 42},
                                               {centre.x + 10, centre.y - 30},
                                               {centre.x - 60, centre.y - 22}};
        // The river is in place before the layout jobs run. The road is added after them, so it
        // can affect only the clearance step.
        map.BlockPolygon(river);
        // The road: a route polygon across the plot, published between layout and clearance.
        const std::vector<ZhqVector2> road = {{centre.x - 70, centre.y - 8},
                                              {centre.x + 70, centre.y},
                                              {centre.x + 70, centre.y + 14},
                                              {centre.x - 70, centre.y + 6}};

        // The system is handed pointers to the map's definitions, blockers, plots and heights.
        // Being declared after the map, it is also destroyed before it.
        FarmSystem system;
        system.Load(&map.definitions, nullptr, nullptr, &map.blockers);
        FarmMapInfo info{map.width, map.height, true, kPlotSize};
        // The system gets the map's own matrices and cell origin, so its instance positions share
        // one coordinate frame with the river and road, which are placed around PlotCentre.
        info.hexToWorld = map.grid.hexToWorld;
        info.worldToHex = map.grid.worldToHex;
        info.cellOrigin[0] = map.context.cellOrigin[0];
        info.cellOrigin[1] = map.context.cellOrigin[1];
        FarmServices services;
        services.heights = &map.heights;
        system.Create(info, &map.plots, services);
        system.Context().landmarkOf = &LandmarkArtFixture::ReadStandInLandmark;
        system.AddFarm(0, Key(kPlotX, kPlotY), kFarmImprovement);
        system.SyncUpdate(0, 0.0f);
        system.RunLayoutJobs();
        PlotLargeItem item = {};
        // The item carries the address of the road's points and their count, not the points
        // themselves. The vector must stay alive and unchanged until the clearance jobs have
        // finished.
        item.payload[0] = reinterpret_cast<uintptr_t>(road.data());
        item.payload[1] = road.size();
        // The road's points are already world positions, so the matrix must not scale, turn or
        // shift them; = {} has zeroed the other elements.
        item.matrix[0][0] = item.matrix[1][1] = item.matrix[2][2] = 1.0f;
        item.kind = 3;
        map.plots.AddLargeItems(Key(kPlotX, kPlotY), {1, &item});
        system.RunRouteClearanceJobs();

        const FarmRecord& farm = *system.Find(Key(kPlotX, kPlotY));
        FarmInstanceTransform transforms[FarmRecord::kMaxInstances];
        // Entry i of transforms belongs to farm.instances[i]; the drawing loop relies on this
        // shared index.
        const uint32_t n = system.Context().ComputeInstanceTransforms(transforms, FarmRecord::kMaxInstances, farm);
        const float c = system.Context().CellSize();

        std::ostringstream svg;
        // The window is 160 units square around the plot's centre, so the road's ends, 70 units
        // out, still fit. World y is written unchanged, so larger values lie lower in the picture.
        svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << Number(centre.x - 80) << " "
            << Number(centre.y - 80) << " 160 160\">\n";
        std::vector<ZhqVector2> hexagon;
        for (int k = 0; k < 6; ++k)
        {
            // The plot's outline by its corners: half-way to the six neighbours, pushed out.
            const int32_t dq[6] = {1, 0, -1, -1, 0, 1}, dr[6] = {0, 1, 1, 0, -1, -1};
            // Turns the column and row into hex coordinates whose sum is zero, by taking half the
            // row off the column. Plot (5, 4) is q = 3, r = 4, s = -7, and its first neighbour is
            // (4, 4, -8).
            const float q = static_cast<float>(kPlotX - (kPlotY >> 1) + dq[k]), r = static_cast<float>(kPlotY + dr[k]);
            const float s = -q - r;
            const float(&m)[4][4] = system.Context().hexToWorld;
            // The coordinates multiply the matrix as a row vector, so row 3 holds the translation.
            const ZhqVector2 neighbour = {q * m[0][0] + r * m[1][0] + s * m[2][0] + m[3][0],
                                          q * m[0][1] + r * m[1][1] + s * m[2][1] + m[3][1]};
            hexagon.push_back(
                {centre.x + (neighbour.x - centre.x) * 0.577f, centre.y + (neighbour.y - centre.y) * 0.577f});
        }
        svg << "<polygon class=\"plot\" fill=\"none\" stroke=\"black\" points=\"" << Points(hexagon) << "\"/>\n";
        svg << "<polygon class=\"river\" fill=\"#7ab\" points=\"" << Points(river) << "\"/>\n";
        svg << "<polygon class=\"road\" fill=\"#a97\" fill-opacity=\"0.6\" points=\"" << Points(road) << "\"/>\n";
        std::ostringstream fields;
        uint32_t counts[4] = {0, 0, 0, 0}; // fields, farmstead models, decorations, hidden
        for (uint32_t i = 0; i < n; ++i)
        {
            const FarmInstance& instance = farm.instances[i];
            // The low three bits are independent flags. With 6 in them, an instance is a hidden
            // farmstead piece that is not attached: it is drawn as a grey rectangle and adds to
            // counts[1] and counts[3].
            const bool attached = instance.packed & 1, hidden = instance.packed & 2, farmstead = instance.packed & 4;
            const char* kind = farmstead ? "farmstead" : attached ? "decoration" : "field";
            const char* colour = hidden ? "#999" : farmstead ? "#c33" : attached ? "#753" : "#5a3";
            // The farmstead flag wins over the attached one, so the first three counts add up to
            // n. Hidden instances are counted a second time in the fourth.
            counts[farmstead ? 1 : attached ? 2 : 0] += 1;
            counts[3] += hidden ? 1 : 0;
            // Elements 12 and 13 of the 16 are the x and y of the translation.
            const float x = transforms[i].world[12], y = transforms[i].world[13];
            // The position is the centre of an attached instance's circle, but the minimum corner
            // of a rectangle two cells wide.
            if (attached)
                svg << "<circle class=\"" << kind << (hidden ? " hidden" : "") << "\" cx=\"" << Number(x) << "\" cy=\""
                    << Number(y) << "\" r=\"1.5\" fill=\"" << colour << "\"/>\n";
            else
                svg << "<rect class=\"" << kind << (hidden ? " hidden" : "") << "\" x=\"" << Number(x) << "\" y=\""
                    << Number(y) << "\" width=\"" << Number(2 * c) << "\" height=\"" << Number(2 * c) << "\" fill=\""
                    << colour << "\" fill-opacity=\"0.7\"/>\n";
            // The list takes every instance that is not attached, farmstead pieces too, so it can
            // be longer than the "fields" count.
            if (!attached)
                fields << (fields.tellp() > 0 ? "," : "") << "\n    {\"cell\": [" << instance.cellX << ", "
                       << instance.cellY << "], \"model\": \"" << map.AssetName(instance.packed)
                       << "\", \"farmstead\": " << (farmstead ? "true" : "false")
                       << ", \"hidden\": " << (hidden ? "true" : "false") << "}";
        }
        svg << "</svg>\n";
        std::ostringstream json;
        json << "{\n  \"plot\": [" << kPlotX << ", " << kPlotY << "],\n  \"fitted\": " << int(farm.fieldCount)
             << ",\n  \"instances\": " << n << ",\n  \"fields\": " << counts[0]
             << ",\n  \"farmsteadModels\": " << counts[1] << ",\n  \"decorations\": " << counts[2]
             << ",\n  \"hidden\": " << counts[3] << ",\n  \"plotModels\": [" << fields.str() << "\n  ]\n}\n";
        const std::string folder = argv[1];
        std::ofstream(folder + "/farm_layout.svg", std::ios::binary) << svg.str();
        std::ofstream(folder + "/farm_layout.json", std::ios::binary) << json.str();
        // Tested after the files are written, so a farm without instances still leaves a drawing
        // of the plot, river and road.
        if (n == 0)
        {
            std::fprintf(stderr, "farm_layout_svg: the fixture farm has no instances\n");
            result = 1;
        }
        system.Shutdown(0);
        system.Reset();
    }
    Platform::JobManager::Shutdown();
    return result;
}
