#include "ClutterDemo.h"
#include "ClutterPicture.h"
#include "FixtureArt.h"

#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/TextHash.h"
#include "Terrain/TerrainDecalStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace
{
constexpr float kRiverHalfWidth = 6.0f;
constexpr int32_t kForestSlot = 1; // the feature layer
constexpr int kMaxFrames = 16;

// Every plant model has meshes and a fog-of-war mesh; its reference carries the model's name so
// the table can say which plant an instance is.
// The demo's plants draw nothing: each is one empty model the vises accept, named after the
// plant (the patch jobs ask from any thread).
struct DemoModels
{
    std::mutex lock;
    std::map<const BLP::PackageEntryRef*, std::unique_ptr<Graphics::ModelVisDrawDataModel>> models;
    std::map<const Graphics::ModelVisModel*, std::string> names;
};
DemoModels& Models()
{
    static DemoModels s_models;
    return s_models;
}

const Graphics::ModelVisDrawDataModel* DemoModelOf(const BLP::PackageEntryRef* model)
{
    DemoModels& all = Models();
    std::lock_guard<std::mutex> hold(all.lock);
    std::unique_ptr<Graphics::ModelVisDrawDataModel>& made = all.models[model];
    if (!made)
    {
        made = std::make_unique<Graphics::ModelVisDrawDataModel>();
        made->binding.model = &made->model;
        all.names[&made->model] = model->m_pName ? std::string(model->m_pName).substr(0, 15) : std::string();
    }
    return made.get();
}

std::string DemoModelName(const Graphics::ModelVisModel* model)
{
    DemoModels& all = Models();
    std::lock_guard<std::mutex> hold(all.lock);
    const auto found = all.names.find(model);
    return found != all.names.end() ? found->second : std::string();
}

void DescribeDemoModel(const ModelLibrary*, const BLP::PackageEntryRef* model, ClutterModelInfo& info)
{
    info = ClutterModelInfo{};
    if (!model)
        return;
    info.hasMeshes = true;
    info.modelCount = 1;
    info.drawData = model;
    info.visModel = DemoModelOf(model);
    const float box[6] = {-1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 4.0f};
    std::copy(std::begin(box), std::end(box), info.box);
    if (model->m_pName)
        std::strncpy(reinterpret_cast<char*>(info.reference), model->m_pName, sizeof(info.reference) - 1);
}

// The strip along the edge between two plot centres: the edge's two corners, widened across it.
struct RiverQuad
{
    ZhqVector2 points[4];
};

RiverQuad EdgeStrip(ZhqVector2 a, ZhqVector2 b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const ZhqVector2 n = {dx / length, dy / length};
    const ZhqVector2 t = {-n.y, n.x};
    const float half = 0.5f * length / std::sqrt(3.0f);
    const ZhqVector2 m = {0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
    const ZhqVector2 p0 = {m.x - t.x * half, m.y - t.y * half};
    const ZhqVector2 p1 = {m.x + t.x * half, m.y + t.y * half};
    const float w = kRiverHalfWidth;
    return {{{p0.x - n.x * w, p0.y - n.y * w},
             {p0.x + n.x * w, p0.y + n.y * w},
             {p1.x - n.x * w, p1.y - n.y * w},
             {p1.x + n.x * w, p1.y + n.y * w}}};
}

// The demo's "Forest": the art's set with its plants' minimums cleared, so no blocked tree is
// restored into the river, and four times the density, so the plots are full enough that the
// river clip shows. Every other set is the art's.
struct DemoSets
{
    const ClutterDefinitions* definitions = nullptr;
    FoliageSet forest;
};

const FoliageSet* FindDemoSet(const void* user, uint32_t setId)
{
    const auto* sets = static_cast<const DemoSets*>(user);
    return setId == sets->forest.id ? &sets->forest : sets->definitions->FindSet(setId);
}

const char* const kPlantColours[] = {"#2e7d32", "#1b5e20", "#8d6e63", "#795548", "#9e9d24", "#6d4c41"};

// "#rrggbb" as the bytes r, g, b and an opaque alpha.
uint32_t ColourBytes(const char* hex)
{
    const uint32_t rgb = uint32_t(std::strtoul(hex + 1, nullptr, 16));
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "w");
    const bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return file && std::fclose(file) == 0 && written;
}

std::string Format(const char* format, double a, double b, double c = 0, double d = 0, double e = 0, double f = 0,
                   double g = 0, double h = 0)
{
    char line[256];
    std::snprintf(line, sizeof(line), format, a, b, c, d, e, f, g, h);
    return line;
}
} // namespace

int RunClutterDemo(const ClutterDemoMap& map, const std::string& out)
{
    ClutterDemoArt art;
    if (!art.Load())
    {
        std::fprintf(stderr, "TerrainDemo: the forest art did not load\n");
        return 1;
    }
    const FoliageSet* forest = art.Definitions().FindSet(Platform::HashString("Forest"));
    if (!forest)
    {
        std::fprintf(stderr, "TerrainDemo: the forest art has no \"Forest\" set\n");
        return 1;
    }

    DemoSets sets;
    sets.definitions = &art.Definitions();
    sets.forest = *forest;
    sets.forest.density *= 4.0f;
    for (FoliagePlantGroup& group : sets.forest.groups)
        for (uint32_t p = 0; p < group.plantCount && p < kFoliageMaxPlants; ++p)
            group.plants[p].minCount = 0;

    TerrainDecalStoreList stores;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem fogMeshes;
    BlockerDatabase blockers;
    ClutterSystem system;
    ClutterPlotGrid grid;

    ClutterCreateInfo info;
    WorldGrid::Init(info.grid, {map.width, map.height}, true, 64);
    info.decalWorld = {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y};
    info.decalColumns = 8;
    info.decalRows = 8;
    info.decalStores = &stores;
    const Graphics::ModelVisSystemDesc modelDesc = {{16, 256, 65536, 1, 1, 0, 65536, 64}};
    models.Init(nullptr, nullptr, &modelDesc);
    fogMeshes.Load();

    // The river the terrain carries, as the strips the clutter's river clip rule meets.
    blockers.Init({info.decalWorld, 64});
    std::vector<RiverQuad> rivers;
    for (int32_t x = map.riverFirst; x <= map.riverLast; ++x)
    {
        int64_t nx = 0, ny = 0;
        ClutterNeighbour(x, map.riverRow, map.riverDirection, nx, ny);
        rivers.push_back(
            EdgeStrip(WorldGrid::GetPlotCentre(info.grid, x, map.riverRow),
                      WorldGrid::GetPlotCentre(info.grid, static_cast<int32_t>(nx), static_cast<int32_t>(ny))));
    }
    for (const RiverQuad& quad : rivers)
        if (!blockers.AddStripBlocker(quad.points, 1, kClutterBlockRiver, nullptr))
        {
            std::fprintf(stderr, "TerrainDemo: a river strip was refused\n");
            return 1;
        }
    blockers.Update();

    system.Init();
    system.Create(info);
    ClutterServices services;
    services.lookup = &FindDemoSet;
    services.lookupUser = &sets;
    services.models = &models;
    services.fogMeshes = &fogMeshes;
    services.blockers = &blockers;
    services.modelQuery = &DescribeDemoModel;
    system.Load(services);
    grid.Init(map.width, map.height, true, &system);
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
            if (map.rows[y][x] == 'g' || map.rows[y][x] == 'h')
                grid.AddClutter(x, y, forest->id, kForestSlot, true);

    // Frames until no patch waits for its job.
    int frames = 0;
    for (bool pending = true; pending && frames < kMaxFrames; ++frames)
    {
        system.Update(0.0f);
        models.UpdateVises();
        fogMeshes.UpdateVises(0);
        pending = system.GetPendingJobCount() > 0;
        system.ForEachPatch(
            [&pending](const ClutterPatch& patch) { pending = pending || patch.Has(kClutterPatchDirty); });
    }

    std::string table;
    const ZhqVector3 low = info.grid.boundsMin, high = info.grid.boundsMax;
    ClutterPictureScene picture;
    picture.world[0] = low.x;
    picture.world[1] = low.y;
    picture.world[2] = high.x;
    picture.world[3] = high.y;
    picture.ground = ColourBytes("#f4f1de");
    picture.river = ColourBytes("#1e88e5");
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += Format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%.1f %.1f %.1f %.1f\" width=\"%.0f\" height=\"%.0f\">\n",
        low.x, -high.y, high.x - low.x, high.y - low.y, high.x - low.x, high.y - low.y);
    svg += "<rect x=\"" + std::to_string(low.x) + "\" y=\"" + std::to_string(-high.y) + "\" width=\"" +
           std::to_string(high.x - low.x) + "\" height=\"" + std::to_string(high.y - low.y) + "\" fill=\"#f4f1de\"/>\n";
    for (const RiverQuad& quad : rivers)
    {
        const ZhqVector2* p = quad.points;
        picture.rivers.push_back({p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y});
        table += Format("river %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", p[0].x, p[0].y, p[1].x, p[1].y, p[2].x,
                        p[2].y, p[3].x, p[3].y);
        // The strip's outline: one side, then the other backwards (y up becomes y down).
        svg += Format("<polygon points=\"%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f\" fill=\"#1e88e5\"/>\n", p[0].x,
                      -p[0].y, p[2].x, -p[2].y, p[3].x, -p[3].y, p[1].x, -p[1].y);
    }
    std::vector<std::string> plants;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const ClutterSlot* slot = grid.GetSlot(x, y, kForestSlot);
            const ClutterPatch* patch = slot ? slot->patch : nullptr;
            if (!patch)
                continue;
            const auto* record =
                static_cast<const ClutterVisRecord*>(Graphics::ModelVisSystem::FindRecord(patch->modelVis));
            const Graphics::ModelVis* applied = Graphics::ModelVisSystem::FindVis(patch->modelVis);
            const size_t drawn = record && applied ? std::min<size_t>(record->count, applied->instances.size()) : 0;
            table += "plot " + std::to_string(x) + " " + std::to_string(y) + " " + forest->name + " " +
                     std::to_string(patch->instanceCount) + "\n";
            for (size_t i = 0; i < drawn; ++i)
            {
                const ClutterInstance& instance = record->Instances()[i];
                const std::string name = DemoModelName(applied->instances[i].model);
                double angles[3];
                for (int k = 0; k < 3; ++k)
                    angles[k] = std::atan2(instance.sine[k], instance.cosine[k]) * 180.0 / std::numbers::pi;
                table += Format("instance %.3f %.3f %.3f %.4f %.2f %.2f %.2f", instance.x, instance.y, instance.height,
                                instance.scale, angles[0], angles[1], angles[2]) +
                         " " + (name.empty() ? "?" : name) + "\n";
                auto at = std::find(plants.begin(), plants.end(), name);
                const size_t colour = static_cast<size_t>(at - plants.begin());
                if (at == plants.end())
                    plants.emplace_back(name);
                ClutterPicturePlant plant;
                ClutterInstanceMatrix(instance, plant.matrix);
                plant.colour = ColourBytes(kPlantColours[colour % std::size(kPlantColours)]);
                picture.plants.push_back(plant);
                svg += Format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"%.2f\"", instance.x, -instance.y,
                              1.0 + instance.scale) +
                       " fill=\"" + kPlantColours[colour % std::size(kPlantColours)] + "\"/>\n";
            }
        }
    svg += "</svg>\n";

    const uint32_t patches = system.GetLiveCount();
    system.Shutdown();
    grid.Shutdown();
    models.Reset();
    if (!WriteFile(out + "/clutter.txt", table) || !WriteFile(out + "/clutter.svg", svg) ||
        !WriteClutterPicture(out + "/clutter.png", picture))
    {
        std::fprintf(stderr, "TerrainDemo: the clutter files could not be written in %s\n", out.c_str());
        return 1;
    }
    std::printf("TerrainDemo: clutter of %u patches in %d frames\n", patches, frames);
    return 0;
}
