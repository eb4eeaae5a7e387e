// Builds the terrain of the fixture map headless, on the software device, with the material
// set of the art fixture (its whole pass list and the export), then runs five frames of a
// scripted camera through the terrain context and its renderer. Writes into the out folder:
//   SynthesisLog.log  the build's report
//   heights.pgm       the height sampler, 16-bit, the material set's height range over 0..65535
//   bakes.txt         per frame, the cells baked ("x y level copies")
//   passes.txt        per frame, the command sets the terrain renderer submitted, by name
//   cells.txt         per cell, its render triangles and vertices
//   ids.pgm           the final material identifiers (low byte) on the height picture's samples
//   cells.obj         the cells' render meshes in world units
//   profiles.txt      height and identifier along three sections: a coast, the river, the islet
//   featurelines.svg  the build's ridges, coasts and rivers seen from above
//   TerrainDemo --map fixture --out FOLDER [--threads N] [--shaders FOLDER]
// With --clutter it grows the map's clutter instead (ClutterDemo.h), its picture drawn on the
// device without the renderer; with --water it lays the map's water (WaterDemo.h).
// The shader package (ShaderAutoGen_Win64_DX12.bs, staged beside the program) gives the device
// its vertex formats; without it the cells' buffers are refused.
#include "ClutterDemo.h"
#include "FixtureArt.h"
#include "TerrainDemoOutputs.h"
#include "WaterDemo.h"

#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Synthesis/HexMap.h"
#include "Window/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kWidth = 24, kHeight = 16;
constexpr uint32_t kUnits = 16;
constexpr float kPlot = 64.0f;
constexpr float kLowHeight = -25.0f, kHighHeight = 110.0f;

// The fixture map's plots: . ocean, c coast, g grassland, h hills, m mountain, i ice, l lake,
// d desert; an island with hills, a mountain, a lake and desert, ice at the poles, a river.
constexpr const char* kRows[kHeight] = {
    "iiiiiiiiiiiiiiiiiiiiiiii", "........................", "....cccccccccccc........", "...cggggghhhggggc.......",
    "...cgggghhmhhgggc.......", "...cggggghhhgggddc......", "...cgglgggggggddddc.....", "...cggggggggggdddc......",
    "....cggggggggggcc.......", ".....cccccccccc.........", "........................", "............ccc.........",
    "...........cgggc........", "............ccc.........", "........................", "iiiiiiiiiiiiiiiiiiiiiiii"};

// The clutter's river: along the edge toward direction 0 of plots 6 to 11 of row 6.
constexpr int32_t kRiverRow = 6, kRiverFirst = 6, kRiverLast = 11, kRiverDirection = 0;
// The terrain's river runs east along the top of row 6, from plot 12 into the coast of row 7:
// the edges toward directions 5 and 0 of plots 12 to 16 and toward 5 of plot 17. The bits sit
// on the upstream side, so each edge ends where the next begins.
constexpr int32_t kTerrainRiverFirst = 12, kTerrainRiverLast = 17;

// A plot's two class indices as the world view hands them to the synthesis: the class (0 flat,
// 1 hill, 2 mountain, 3 shallows, 4 ocean) and the sub-class (5 grassland, 7 desert, 10 the
// default, 11 ice). A lake is shallow water.
struct PlotClasses
{
    int32_t primary, secondary;
};
PlotClasses ClassesOf(char c)
{
    switch (c)
    {
    case 'c':
    case 'l':
        return {3, 10};
    case 'g':
        return {0, 5};
    case 'h':
        return {1, 5};
    case 'm':
        return {2, 5};
    case 'i':
        return {4, 11};
    case 'd':
        return {0, 7};
    default:
        return {4, 10};
    }
}

struct FixtureMap
{
    std::vector<Synthesis::HexMapCell> cells = std::vector<Synthesis::HexMapCell>(size_t{kWidth} * kHeight);
    Synthesis::HexMap map = {kWidth, kHeight, 1, nullptr};
    TerrainBuildParameters parameters;
    FixtureMap()
    {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                Synthesis::HexMapCell& cell = cells[static_cast<size_t>(y) * kWidth + x];
                const PlotClasses classes = ClassesOf(kRows[y][x]);
                cell.primaryClass = classes.primary;
                cell.secondaryClass = classes.secondary;
                cell.identifier = 0; // no feature
            }
        for (int32_t x = kTerrainRiverFirst; x <= kTerrainRiverLast; ++x)
            cells[static_cast<size_t>(kRiverRow) * kWidth + x].riverEdges =
                static_cast<uint8_t>(x < kTerrainRiverLast ? (1u << 5) | 1u : 1u << 5);
        map.cells = cells.data();
        parameters.hexMap = &map;
        parameters.mapSize[0] = kWidth;
        parameters.mapSize[1] = kHeight;
        parameters.unitsPerHex = kUnits;
        // The coast strips are 125 / 2^(first lower limit) cells wide: 16 cells, one hex, as the
        // game's default detail set makes them with 125 cells at 128 units a hex (at 16 units a
        // limit of 0 would lay eight hexes of land over the sea, 2 blows the islet up to a block).
        // The first pair's upper limit stays above its lower one, so the cells get meshes.
        parameters.detailLimits[0] = 3;
        parameters.detailLimits[1] = 4;
        parameters.detailLimits[3] = 3;
        parameters.persistentArenaBytes = 32u << 20;
        parameters.temporaryArenaBytes = 4u << 20;
        parameters.cacheQuality = 2;
        parameters.maxBakesPerFrame = 4;
        ZhqMatrixRow& grid = parameters.matrices[7];
        ZhqMatrixRow::SetIdentity(grid);
        grid.mRow0 = {kPlot / kUnits, 0.5f * kPlot / kUnits, 0.0f, 0.0f};
        grid.mRow1 = {0.0f, kPlot / kUnits, 0.0f, 0.0f};
        ZhqMatrixRow::Inverse(parameters.matrices[6], grid);
        ZhqMatrixRow& plot = parameters.matrices[2];
        ZhqMatrixRow::SetIdentity(plot);
        plot.mRow0 = {kPlot, 0.0f, 0.0f, 0.0f};
        plot.mRow1 = {0.5f * kPlot, 0.75f * kPlot, 0.0f, 0.0f};
        plot.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
        parameters.worldRect[2] = kPlot * kWidth;
        parameters.worldRect[3] = 0.75f * kPlot * kHeight;
        // Plot cube coordinates to the grid's and back, as the world view gives them; the
        // structures' feature lines are laid out in grid cells too.
        parameters.SetPlotMatrices();
    }
};

// An orthographic view over the world box [x0, x1] x [y0, y1], every height inside; the eye sits
// above the box's lower corner.
RenderView CameraOver(float x0, float y0, float x1, float y1)
{
    RenderView view;
    ZhqMatrixRow& m = view.viewProjection;
    ZhqMatrixRow::SetIdentity(m);
    m.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
    m.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    m.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.5f, 1.0f};
    view.camera.mRow3 = {x0, y0, 400.0f, 1.0f};
    return view;
}

bool WriteHeights(const std::string& path, const Engine::HeightGrid& grid)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const uint32_t width = grid.GetWidth(), height = grid.GetHeight();
    std::fprintf(file, "P5\n%u %u\n65535\n", width, height);
    std::vector<uint8_t> row(size_t{width} * 2);
    bool written = true;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            const float h = grid.GetSample(static_cast<int32_t>(x), static_cast<int32_t>(y));
            const float t =
                std::isfinite(h) ? std::clamp((h - kLowHeight) / (kHighHeight - kLowHeight), 0.0f, 1.0f) : 0.0f;
            const auto value = static_cast<uint16_t>(std::lround(t * 65535.0f));
            row[2 * x] = static_cast<uint8_t>(value >> 8);
            row[2 * x + 1] = static_cast<uint8_t>(value & 0xFF);
        }
        written = written && std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && written;
}

// The terrain sets of the frame's submissions from `first` on, by name in first-seen order, with
// their counts. The list stays: the frame's end resets the streams it names.
std::string SubmittedSets(uint32_t first)
{
    std::vector<std::pair<std::string, uint32_t>> names;
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    for (uint32_t i = first; i < Graphics::SubmissionList::GetCount(); ++i)
    {
        const char* name = entries[i].set != nullptr ? entries[i].set->name : nullptr;
        if (name == nullptr || std::strncmp(name, "Terrain ", 8) != 0)
            continue;
        auto at = std::find_if(names.begin(), names.end(), [name](const auto& n) { return n.first == name; });
        if (at == names.end())
            names.emplace_back(name, 1);
        else
            ++at->second;
    }
    std::string text;
    for (const auto& [name, count] : names)
        text += " \"" + name + "\" " + std::to_string(count);
    return text;
}

// The files read from the build itself (TerrainDemoOutputs.h); the pictures share the height
// picture's samples, two synthesis cells apart.
bool WriteBuildFiles(const std::string& out, TerrainContext& context, const FixtureMap& fixture)
{
    const Engine::HeightGrid& heights = context.GetHeightSampler().GetGrid();
    TerrainDemoLayout layout;
    layout.step = 2.0f * kPlot / kUnits;
    layout.columns = static_cast<int32_t>(heights.GetWidth());
    layout.rows = static_cast<int32_t>(heights.GetHeight());
    std::memcpy(layout.worldToGrid, &fixture.parameters.matrices[6], sizeof layout.worldToGrid);
    // Across the island's west coast on row 5; across the river from row 5 to row 8 through the
    // middle of the edge between plots (14, 6) and (14, 7); across the islet of row 12 at plot 13.
    const TerrainDemoSection sections[] = {
        {"coast", 0.0f, 5 * 0.75f * kPlot, 7 * kPlot, 5 * 0.75f * kPlot},
        {"river", 14.25f * kPlot, 5 * 0.75f * kPlot, 14.25f * kPlot, 8 * 0.75f * kPlot},
        {"islet", 13 * kPlot, 10 * 0.75f * kPlot, 13 * kPlot, 14 * 0.75f * kPlot}};
    const TerrainDemoGrids& grids = TerrainDemoCapture::Grids();
    return WriteIdPicture(out + "/ids.pgm", grids, layout) &&
           WriteProfiles(out + "/profiles.txt", grids, layout, sections, 3, 0.5f * layout.step) &&
           WriteCellMeshes(out + "/cells.obj", context) &&
           WriteFeatureLines(out + "/featurelines.svg", context, fixture.parameters.worldRect);
}

int Usage()
{
    std::fprintf(
        stderr, "usage: TerrainDemo --map fixture --out FOLDER [--threads N] [--shaders FOLDER] [--clutter|--water]\n");
    return 2;
}

struct Renderer
{
    bool started = false;
    bool Start()
    {
        Window::ResetForTests();
        if (!Window::RegisterClass("TerrainDemo", &Window::DefWindowProc))
            return false;
        Window::Handle window =
            Window::CreateWindowEx(0, "TerrainDemo", u"TerrainDemo", Window::WS_POPUP, 0, 0, 64, 48);
        Graphics::Renderer::StartupParams params;
        params.windowed = 1;
        params.window = window;
        params.width = 64;
        params.height = 48;
        started = Graphics::Renderer::Startup(params) == 0;
        return started;
    }
    ~Renderer()
    {
        Graphics::SubmissionList::EndFrame();
        if (started)
            Graphics::Renderer::Shutdown();
        Graphics::Renderer::FlushResources();
        Window::ResetForTests();
    }
};

int RunClutter(const std::string& out, int32_t threads)
{
    std::error_code error;
    std::filesystem::create_directories(out, error);
    const std::u16string root(out.begin(), out.end());
    Platform::SetLogRoot(root.c_str());
    ClutterDemoMap map;
    map.width = kWidth;
    map.height = kHeight;
    map.rows = kRows;
    map.riverRow = kRiverRow;
    map.riverFirst = kRiverFirst;
    map.riverLast = kRiverLast;
    map.riverDirection = kRiverDirection;
    Platform::JobManager::Init(threads);
    const int result = RunClutterDemo(map, out);
    Platform::JobManager::Shutdown();
    return result;
}

int RunWater(const std::string& out, int32_t threads)
{
    std::error_code error;
    std::filesystem::create_directories(out, error);
    WaterDemoMap map;
    map.width = kWidth;
    map.height = kHeight;
    map.rows = kRows;
    map.plotSize = kPlot;
    map.riverRow = kRiverRow;
    map.riverFirst = kRiverFirst;
    map.riverLast = kRiverLast;
    map.visibleColumns = kWidth / 2;
    Renderer renderer;
    if (!renderer.Start())
    {
        std::fprintf(stderr, "TerrainDemo: the software device did not start\n");
        return 1;
    }
    Platform::JobManager::Init(threads);
    const int result = RunWaterDemo(map, out);
    Platform::JobManager::Shutdown();
    return result;
}

int Run(const std::string& out, int32_t threads, const std::string& shaders)
{
    std::error_code error;
    std::filesystem::create_directories(out, error);
    const std::u16string root(out.begin(), out.end());
    Platform::SetLogRoot(root.c_str());
    std::filesystem::remove(out + "/SynthesisLog.log", error);

    Renderer renderer;
    if (!renderer.Start())
    {
        std::fprintf(stderr, "TerrainDemo: the software device did not start\n");
        return 1;
    }
    if (!shaders.empty() && !Graphics::Renderer::LoadShaderPackage(shaders.c_str()))
    {
        std::fprintf(stderr, "TerrainDemo: no shader package in %s\n", shaders.c_str());
        return 1;
    }
    TerrainDemoArt art;
    if (!art.Load())
    {
        std::fprintf(stderr, "TerrainDemo: the art fixture did not load\n");
        return 1;
    }
    Platform::JobManager::Init(threads);
    FixtureMap fixture;
    int result = 0;
    {
        TerrainContext context;
        context.SetMapInfo(kWidth, kHeight, 1);
        const TerrainBuildMaterials materials{&art.Set(), art.Records(), nullptr, 30};
        TerrainDemoCapture::Start();
        const bool built = context.Build(fixture.parameters, materials, nullptr, 0);
        TerrainDemoCapture::Stop();
        if (!built)
        {
            std::fprintf(stderr, "TerrainDemo: the terrain build failed (see SynthesisLog.log)\n");
            result = 1;
        }
        TerrainRenderer cells;
        TerrainRenderSettings settings;
        if (result == 0 && !context.AddRenderer(cells, settings))
        {
            std::fprintf(stderr, "TerrainDemo: the terrain renderer did not start\n");
            result = 1;
        }
        if (result == 0 && !WriteHeights(out + "/heights.pgm", context.GetHeightSampler().GetGrid()))
            result = 1;
        if (result == 0 && !WriteBuildFiles(out, context, fixture))
            result = 1;

        // The camera pans from the island's west coast east and then over the small island.
        const float boxes[5][4] = {
            {0, 0, 512, 384}, {256, 0, 768, 384}, {512, 128, 1024, 512}, {768, 256, 1280, 640}, {512, 384, 1024, 768}};
        std::string bakes, passes;
        for (int frame = 0; result == 0 && frame < 5; ++frame)
        {
            const RenderView view = CameraOver(boxes[frame][0], boxes[frame][1], boxes[frame][2], boxes[frame][3]);
            context.Update(0, view);
            bakes += "frame " + std::to_string(frame) + ":";
            for (const TerrainBakeRecord& bake : context.GetLastBakes())
                bakes += " " + std::to_string(static_cast<int32_t>(bake.cellKey & 0xFFFFFFFF)) + "," +
                         std::to_string(static_cast<int32_t>(bake.cellKey >> 32)) + "," + std::to_string(bake.level) +
                         "," + std::to_string(bake.copies);
            bakes += "\n";
            const uint32_t first = Graphics::SubmissionList::GetCount(); // after the bakes' own sets
            cells.CullAndBuildDrawList(0, view, 0);
            cells.RenderAODepth(view, nullptr, view.viewProjection);
            cells.RenderShadows(view, nullptr);
            cells.RenderOverlay(view, nullptr, 0);
            cells.RenderCells(view, nullptr, nullptr);
            passes += "frame " + std::to_string(frame) + ": units " + std::to_string(cells.GetDrawUnits()) +
                      SubmittedSets(first) + "\n";
            Graphics::Renderer::SubmitFrame();
            Graphics::Renderer::IncFrame();
        }
        std::string cellLines;
        const TerrainCellGrid& grid = context.GetCellGrid();
        for (uint32_t i = 0; i < grid.GetCellCount(); ++i)
        {
            const TerrainCell& cell = grid.GetCells()[i];
            cellLines += std::to_string(cell.x) + " " + std::to_string(cell.y) + " " +
                         std::to_string(cell.renderMesh.triangleCount) + " " +
                         std::to_string(cell.renderMesh.vertexCount) + "\n";
        }
        for (const auto& [name, text] : {std::pair<const char*, const std::string*>{"bakes.txt", &bakes},
                                         {"passes.txt", &passes},
                                         {"cells.txt", &cellLines}})
        {
            FILE* file = std::fopen((out + "/" + name).c_str(), "w");
            if (!file || std::fwrite(text->data(), 1, text->size(), file) != text->size())
                result = 1;
            if (file)
                std::fclose(file);
        }
        context.RemoveRenderer(cells);
        context.Release(0);
    }
    Platform::JobManager::Shutdown();
    return result;
}
} // namespace

int main(int argc, char** argv)
{
    std::string map, out, shaders;
    int32_t threads = 8;
    bool clutter = false, water = false;
    for (int i = 1; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--clutter")
        {
            clutter = true;
            --i;
        }
        else if (option == "--water")
        {
            water = true;
            --i;
        }
        else if (i + 1 >= argc)
            return Usage();
        else if (option == "--map")
            map = argv[i + 1];
        else if (option == "--out")
            out = argv[i + 1];
        else if (option == "--shaders")
            shaders = argv[i + 1];
        else if (option == "--threads")
            threads = std::clamp(std::atoi(argv[i + 1]), 1, 64);
        else
            return Usage();
    }
    if (map != "fixture" || out.empty())
        return Usage();
    if (water)
        return RunWater(out, threads);
    return clutter ? RunClutter(out, threads) : Run(out, threads, shaders);
}
