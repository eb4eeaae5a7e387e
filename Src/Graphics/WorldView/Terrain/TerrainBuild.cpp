// The terrain build: the map's shape turned into a synthesis grid, the synthesis run over it
// from two scratch arenas freed before it returns, then the cell grid, its meshes' buffers and
// the two caches, with the timing and memory report in "SynthesisLog.log".
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainExportPass.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialTable.h"

#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/System/SystemInfo.h"
#include "Platform/Time.h"
#include "Synthesis/AllocatorRef.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"
#include "Terrain/TerrainCellMeshPool.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char16_t* kLogName = u"SynthesisLog.log";
constexpr const char* kDashes = "---------------------------------------------\n";
constexpr uint32_t kStructureSlots = 32;
constexpr uint32_t kPassCapacity = 32;
constexpr uint32_t kMeshSizeUnit = 1048576;
// The material set's height range.
constexpr float kMinHeight = -25.0f;
constexpr float kMaxHeight = 110.0f;

void Refuse(const char* why)
{
    char line[256];
    std::snprintf(line, sizeof line, "Terrain build refused: %s\n", why);
    Platform::LogWrite(kLogName, line);
}

// The two scratch arenas of one build, given back whatever way the build leaves.
struct BuildArenas
{
    Synthesis::LinearArena persistent;
    Synthesis::LinearArena temporary;
    void* persistentBuffer = nullptr;
    void* temporaryBuffer = nullptr;

    // Makes both buffers ready for use. On false, whatever was allocated stays in the members and
    // is given back by the destructor, so the caller just leaves the scope.
    bool Create(uint64_t persistentBytes, uint64_t temporaryBytes)
    {
        persistentBuffer = Platform::AllocateAligned(static_cast<size_t>(persistentBytes), 16);
        temporaryBuffer = Platform::AllocateAligned(static_cast<size_t>(temporaryBytes), 16);
        if (persistentBuffer == nullptr || temporaryBuffer == nullptr)
            return false;
        persistent.Init(persistentBuffer, persistentBytes, true);
        temporary.Init(temporaryBuffer, temporaryBytes, true);
        // The persistent arena gets two marks and the temporary one gets one. Build puts a further
        // mark on the persistent arena around the synthesis.
        return persistent.PushMark(true) && temporary.PushMark(true) && persistent.PushMark(true);
    }
    ~BuildArenas()
    {
        // Marks are popped before the buffers are freed, because the arenas still work inside that
        // memory. Looping until the head is null copes with however many marks are left when a
        // build leaves early.
        while (persistent.head != nullptr)
            persistent.PopMark();
        while (temporary.head != nullptr)
            temporary.PopMark();
        Platform::Free(persistentBuffer);
        Platform::Free(temporaryBuffer);
    }
};

// What the export is handed: the cell size, both detail pairs, the tessellation thresholds and
// the material set's height bands, and the materials as the synthesis identifies them.
TerrainExportParameters ExportParametersOf(const TerrainBuildParameters& parameters,
                                           const TerrainBuildMaterials& materials)
{
    TerrainExportParameters out;
    const auto cell = static_cast<int32_t>(2 * parameters.unitsPerHex);
    out.cellSize[0] = out.cellSize[1] = cell;
    out.levelShift = parameters.levelShift;
    // The limits are two pairs: entries 0 and 1 bound the geometry levels, entries 2 and 3 the
    // material levels.
    const uint32_t* limits = parameters.detailLimits;
    out.geometryLevels[0] = limits[0];
    out.geometryLevels[1] = limits[1];
    // The third value is how far the second limit lies above the first. Taking the minimum keeps
    // the unsigned subtraction from wrapping: limits 2 and 5 give 3, while 5 and 2 give 0.
    out.geometryLevels[2] = limits[1] - std::min(limits[0], limits[1]);
    out.materialLevels[0] = limits[2];
    out.materialLevels[1] = limits[3];
    out.materialLevels[2] = limits[3] - std::min(limits[2], limits[3]);
    for (uint32_t i = 0; i < 7; ++i)
    {
        out.exportValues[i] = parameters.exportValue;
        // Without a material set no height band forces a finer mesh.
        out.lowerBounds[i] = materials.materialSet ? materials.materialSet->GetLowerBounds()[i] : FLT_MAX;
        out.upperBounds[i] = materials.materialSet ? materials.materialSet->GetUpperBounds()[i] : FLT_MAX;
    }
    // A map without material art still gets its shape: one material, identifier 1.
    out.materialCount = std::clamp(materials.materialCount, 1u, Synthesis::kMaterialSlots);
    for (uint32_t i = 0; i < out.materialCount; ++i)
    {
        Synthesis::ExportMaterial& material = out.materials[i];
        material.id = i + 1;
        // The index is tested against the caller's own count, since the clamp above raises a count
        // of 0 to 1 and there would be no record to read for it.
        if (materials.records != nullptr && i < materials.materialCount)
        {
            const TerrainGPUMaterial& record = materials.records[i];
            material.priority = static_cast<uint32_t>(record.priority);
            // The record's blend level counts from the lower material limit and is capped at the
            // upper one. With limits 1 and 4, a blend level of 2 gives 3, and 5 gives 6, which is
            // cut to 4.
            const uint32_t level = static_cast<uint32_t>(record.blendLevel) + limits[2];
            material.maxLevel = level > limits[3] ? limits[3] : level;
        }
    }
    return out;
}

bool Finite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}
} // namespace

namespace TerrainBuildTest
{
namespace
{
// These switches are shared by the whole process and keep their value from one build to the next,
// so whoever changes one has to set it back.
ArenaAllocate s_Allocate = nullptr;
bool s_CellMeshes = true;
bool s_LowDetail = false;
uint64_t s_PersistentArenaBytes = 0;
} // namespace
void SetCellMeshes(bool on)
{
    s_CellMeshes = on;
}
bool CellMeshesOn()
{
    return s_CellMeshes;
}
void SetLowDetail(bool on)
{
    s_LowDetail = on;
}
bool LowDetailOn()
{
    return s_LowDetail;
}
void SetPersistentArenaBytes(uint64_t bytes)
{
    s_PersistentArenaBytes = bytes;
}
uint64_t PersistentArenaBytes()
{
    return s_PersistentArenaBytes;
}
void SetArenaAllocate(ArenaAllocate allocate)
{
    s_Allocate = allocate;
}
// Without a hook nothing is refused. With one, a false answer for the given size makes Build take
// its allocation failure path before it asks for memory.
bool ArenaRefused(uint64_t bytes)
{
    return s_Allocate != nullptr && !s_Allocate(bytes);
}
} // namespace TerrainBuildTest

// Runs the build in a fixed order: refuse bad input, derive the world bounds, make the bake, edge
// and height resources, synthesise inside the arena block, then build the caches and plot lists.
// Failures after the input checks release the context again before returning false, so a caller
// does not get a partly built one. Input refusals come after the first release too, so a refused
// build still discards the previous terrain.
bool TerrainContext::Build(const TerrainBuildParameters& parameters, const TerrainBuildMaterials& materials,
                           std::vector<TerrainRiverSourcePlot>* riverSources, uint32_t worker)
{
    (void)riverSources;
    // A build after a build starts from an empty context.
    Release(worker);
    m_CellPlotLists.clear();
    m_CellPlotKeys.clear();

    // Refused before anything is allocated: maps out of range and shapes no grid can have.
    const int32_t width = parameters.mapSize[0];
    const int32_t height = parameters.mapSize[1];
    const uint32_t u = parameters.unitsPerHex;
    if (width <= 0 || height <= 0)
    {
        Refuse("the map has no plots");
        return false;
    }
    if (u < 4 || u > 1024 || parameters.levelShift > 16)
    {
        Refuse("the synthesis resolution is out of range");
        return false;
    }
    const TerrainGridSize grid = ComputeTerrainGridSize(width, height, u);
    // At most 32,768 cells a side (a 256-plot-wide map at 128 units a hex).
    constexpr int64_t kMaxSide = 32768;
    // The sides are tested before the product. Once both are at most 32,768 the product is at most
    // 2^30, so the cell count is compared without overflow.
    if (grid.width > kMaxSide || grid.height > kMaxSide || grid.width * grid.height > Synthesis::Settings::kMaxCells)
    {
        Refuse("the map is larger than the synthesis grid can be");
        return false;
    }
    // The four rectangle values and the full 16 floats of matrices 7, 2 and 6 are checked. A bad
    // water height does not refuse the build; it is replaced further down.
    if (!Finite(parameters.worldRect, 4) || !Finite(&parameters.matrices[7].mRow0.x, 16) ||
        !Finite(&parameters.matrices[2].mRow0.x, 16) || !Finite(&parameters.matrices[6].mRow0.x, 16))
    {
        Refuse("the map's world placement is not finite");
        return false;
    }
    // A missing hex map is allowed and then means a map that does not wrap. One that is given must
    // match the map size and have cells.
    if (parameters.hexMap != nullptr && (parameters.hexMap->width != width || parameters.hexMap->height != height ||
                                         parameters.hexMap->cells == nullptr))
    {
        Refuse("the hex map does not match the map size");
        return false;
    }

    // Step 1-5: the context's copies, bake maxima, bounds and cell units.
    m_GridToWorld = parameters.matrices[7];
    m_PlotToWorld = parameters.matrices[2];
    m_ThirdMatrix = parameters.matrices[3];
    m_uFlags &= static_cast<uint8_t>(~kFlagSourceMips);
    m_uDecalLayerMask = 1;
    m_fMaterialConstant = materials.materialSet != nullptr ? 3.5f : 0.0f;
    // Both bake budgets are capped at kMaxBakes, whatever the caller asks for.
    m_uMaxBakesPerFrame = std::min(parameters.maxBakesPerFrame, kMaxBakes);
    m_uMaxBakesPerPostLoad = std::min(parameters.maxBakesPerPostLoad, kMaxBakes);
    const float U = static_cast<float>(grid.width);
    const float V = static_cast<float>(grid.height);
    // The grid is sheared in world space: going right by U also moves down by U / 2. A grid of 8
    // by 4 has the corners (0, 0), (8, -4), (0, 4) and (8, 0).
    const float corners[4][2] = {{0.0f, 0.0f}, {U, -U / 2}, {0.0f, V}, {U, V - U / 2}};
    for (int i = 0; i < 4; ++i)
    {
        const ZhqVector2 p = ZhqMatrixRow::TransformCoord2(ZhqVector2{corners[i][0], corners[i][1]}, m_GridToWorld);
        // The first corner seeds the bounds and the others widen them. All four are needed, since
        // the matrix decides which corner ends up outermost. The order is minimum x, minimum y,
        // maximum x, maximum y, as the height sampler reads it below.
        m_fWorldBounds[0] = i == 0 ? p.x : std::min(m_fWorldBounds[0], p.x);
        m_fWorldBounds[1] = i == 0 ? p.y : std::min(m_fWorldBounds[1], p.y);
        m_fWorldBounds[2] = i == 0 ? p.x : std::max(m_fWorldBounds[2], p.x);
        m_fWorldBounds[3] = i == 0 ? p.y : std::max(m_fWorldBounds[3], p.y);
    }
    m_uScanCursor = 0;
    m_fCellEdge[0] = m_fCellEdge[1] = static_cast<float>(2 * u);
    m_fOffsets[0] = m_fOffsets[1] = -0.25f;

    Synthesis::LogLines log;
    log.items = new Synthesis::LogLine[128];
    log.capacity = 128;
    // Each way out from here on goes through this once: it writes the collected lines, frees them
    // and hands back its argument, so it can stand in a return statement. Nothing may be added to
    // the log afterwards. The refusals above need no such step because they write their line
    // directly.
    auto finish = [&log](bool built) {
        log.WriteTo(kLogName);
        delete[] log.items;
        log.items = nullptr;
        log.capacity = log.count = 0;
        return built;
    };

    // Steps 2 and 6: the bake slots' instances, the command stream and the decal draw list.
    m_pAssetSlots = materials.slots != nullptr ? materials.slots : &m_OwnAssetSlots;
    if (!CreateBakeResources(worker))
    {
        log.AddFormatted("Terrain build failed: the bake stream or its shader instances cannot be made\n");
        Release(worker);
        return finish(false);
    }

    // Step 3: the edge store over the plots, in plot coordinates.
    const bool wraps = parameters.hexMap != nullptr && parameters.hexMap->wrapX;
    if (!m_EdgeDatabase.Initialize(parameters.matrices[2], width, height, wraps, 1048576))
    {
        log.AddFormatted("Terrain build failed: the hex edge store cannot be made\n");
        Release(worker);
        return finish(false);
    }

    // Step 7: the height sampler over the sampler grid.
    Engine::TerrainHeightParameters heights;
    // The sampler grid is the synthesis grid shrunk by the level shift and held to at least one
    // sample a side. A side of 1024 with a shift of 3 gives 128, while a side of 4 would give 0
    // and becomes 1.
    heights.width = static_cast<uint32_t>(std::max<int64_t>(grid.width >> parameters.levelShift, 1));
    heights.height = static_cast<uint32_t>(std::max<int64_t>(grid.height >> parameters.levelShift, 1));
    heights.minX = m_fWorldBounds[0];
    heights.minY = m_fWorldBounds[1];
    heights.maxX = m_fWorldBounds[2];
    heights.maxY = m_fWorldBounds[3];
    heights.baseHeight = 3.5f;
    // A water height that is infinite or not a number becomes 0.
    heights.waterHeight = std::isfinite(parameters.waterHeight) ? parameters.waterHeight : 0.0f;
    if (!m_HeightSampler.Initialize(heights, nullptr) || !m_FeatureLines.Initialize(1048576))
    {
        log.AddFormatted("Terrain build failed: the height sampler cannot be made\n");
        Release(worker);
        return finish(false);
    }

    // Step 8: the arenas and their marks.
    {
        // Declared first in this block, so it is destroyed after the other locals, such as the
        // mesh pool and the export pass. The block ends before the caches are built, so the
        // scratch memory is already free by then.
        BuildArenas arenas;
        // The test hook is asked first, so a simulated refusal allocates nothing.
        if (TerrainBuildTest::ArenaRefused(parameters.persistentArenaBytes) ||
            !arenas.Create(parameters.persistentArenaBytes, parameters.temporaryArenaBytes))
        {
            log.AddFormatted("Terrain build failed: the scratch arenas cannot be allocated\n");
            Release(worker);
            return finish(false);
        }
        Synthesis::AllocatorRef persistent = {&arenas.persistent, 16, 61, 0};
        const Synthesis::AllocatorRef temporary = {&arenas.temporary, 16, 61, 0};

        // Step 9: the synthesis input and the pass list.
        Synthesis::StructureSlot slots[kStructureSlots] = {};
        Synthesis::Input input;
        // Synthesis matrix i is taken from build matrix kOrder[i]: build matrix 1 goes to place 0
        // and build matrix 6 to place 2. The settings copy the reordered set below, so both inputs
        // agree.
        constexpr int kOrder[6] = {1, 0, 6, 7, 5, 4};
        for (int i = 0; i < 6; ++i)
            input.parameters.matrices[i] = parameters.matrices[kOrder[i]];
        input.parameters.minHeight = kMinHeight;
        input.parameters.maxHeight = kMaxHeight;
        std::memcpy(input.parameters.values, parameters.worldRect, sizeof parameters.worldRect);
        input.hexMap = parameters.hexMap;
        input.structureCapacity = kStructureSlots;
        input.structures = slots;
        // One place more than the capacity told to the pass set-up. The build's export pass takes
        // that extra place even when the set-up has filled its 32.
        Synthesis::MapPass* passes[kPassCapacity + 1] = {};
        Synthesis::MapPassList passList = {0, passes};

        // Steps 10-12.
        TerrainBuildStepArgs args = {parameters, materials, input, passList, kPassCapacity, persistent, temporary, log};
        args.riverSources = riverSources;
        args.wonders = parameters.wonders;
        // The timer is restarted before each step, so each log line gives the time of that step
        // alone.
        Platform::Timer timer;
        timer.Start();
        GenerateStructures(args);
        log.AddElapsed("GenerateStructures: %f s\n", timer);
        timer.Start();
        BuildTerrainDatabases(args, *this);
        log.AddElapsed("BuildTerrainDatabases: %f s\n", timer);
        timer.Start();
        SetupMapPasses(args);
        log.AddElapsed("SetupMapPasses: %f s\n", timer);

        // Steps 13-14: the cells and their mesh pool.
        TerrainCellGridDesc cells = {};
        cells.gridWidth = static_cast<int32_t>(grid.width);
        cells.gridHeight = static_cast<int32_t>(grid.height);
        cells.cellWidth = cells.cellHeight = static_cast<int32_t>(2 * u);
        cells.minHeight = kMinHeight;
        cells.maxHeight = kMaxHeight;
        for (int r = 0; r < 4; ++r)
        {
            const ZhqVector4& row = m_GridToWorld.Row(r);
            cells.hexToWorld[r][0] = row.x;
            cells.hexToWorld[r][1] = row.y;
            cells.hexToWorld[r][2] = row.z;
            cells.hexToWorld[r][3] = row.w;
        }
        // The layout comes first: splitting the quarters reads the cell boxes, and the mesh pool
        // is set up from the finished grid.
        m_CellGrid.Layout(cells);
        SplitCellQuarters(m_CellGrid);
        const TerrainExportParameters exportParameters = ExportParametersOf(parameters, materials);
        TerrainCellMeshPool meshes;
        meshes.Init(kMeshSizeUnit, exportParameters.materialCount, m_CellGrid);
        TerrainContextExport exportPass;
        // With cell meshes switched off the pass gets no mesh pool, but it still gets the height
        // sampler's grid.
        InitExportPass(exportPass, exportParameters, TerrainBuildTest::CellMeshesOn() ? &meshes : nullptr,
                       &m_HeightSampler.GetGrid());
        // Added after the set-up's passes, so it stands last in the list. The deletion loop below
        // relies on that place.
        passList.passes[passList.count++] = &exportPass;

        // Step 15: the settings.
        Synthesis::Settings settings;
        // The depth has to serve both geometry and materials, so it is the larger of their two
        // upper limits.
        settings.depth = static_cast<int32_t>(std::max(parameters.detailLimits[1], parameters.detailLimits[3]));
        settings.minApron = {128, 128};
        settings.jobScratchBytes = 8388608;
        // Packs the map size into one 64-bit value, width in the low half and height in the high
        // half. Widening the height before the shift keeps it from being lost.
        settings.reserved = static_cast<uint32_t>(width) | (uint64_t{static_cast<uint32_t>(height)} << 32);
        settings.gridSize = {static_cast<int32_t>(grid.width), static_cast<int32_t>(grid.height)};
        settings.blockSize = {static_cast<int32_t>(2 * u), static_cast<int32_t>(2 * u)};
        // A tile spans two blocks a side. At 128 units a hex, blocks are 256 cells wide and tiles
        // 512.
        settings.tileSize = {static_cast<int32_t>(4 * u), static_cast<int32_t>(4 * u)};
        for (int i = 0; i < 6; ++i)
            settings.matrices[i] = input.parameters.matrices[i];
        settings.minHeight = kMinHeight;
        settings.maxHeight = kMaxHeight;
        std::memcpy(settings.words, parameters.worldRect, sizeof parameters.worldRect);
        settings.multithreaded = true;
        const uint32_t processors = Platform::GetProcessorCount();
        // Between one and four jobs: 2 processors give 2, 16 give 4, and a reported count of 0
        // gives 1.
        settings.jobCount = processors == 0 ? 1 : std::clamp(processors, 1u, 4u);

        // Step 16.
        persistent.PushMark(true);
        const bool synthesised = Synthesis::SynthesizeTerrain(settings, input, passList, persistent, temporary, log);
        persistent.PopMark();
        // Structures and passes are cleaned up before the result is looked at, so success and
        // failure share the same path.
        ReleaseStructures(args);
        // The export pass is the build's own; the others were made by the pass set-up.
        for (uint32_t i = 0; i + 1 < passList.count; ++i)
            delete passList.passes[i];
        if (!synthesised)
        {
            log.AddFormatted("Terrain build failed: the synthesis did not complete\n");
            Release(worker);
            return finish(false);
        }

        // Step 17.1: the meshes' buffers.
        const TerrainCellBufferCounts counts = meshes.CreateBuffers();
        log.AddFormatted("Total geometry memory: %.2fMB\n",
                         static_cast<double>(static_cast<uint32_t>(counts.bytes)) / 1048576.0);
        meshes.FreeChunks();
        log.AddFormatted("%s", kDashes);
        log.AddFormatted("%s", kDashes);
    }

    // Step 17.2-17.6.
    if (!BuildCaches(materials, parameters.cacheQuality, parameters.texelReference, log))
    {
        log.AddFormatted("Terrain build failed: the terrain caches cannot be created\n");
        Release(worker);
        return finish(false);
    }
    // The log is written and closed before the plot lists are built, so that last step cannot add
    // to the report.
    finish(true);
    BuildCellPlotLists();
    return true;
}

// Scales a margin of 4, which belongs to 2^maxLevel texels, by powers of two until the texel count
// is near twice the reference. Level 8 starts at 256 texels. A reference of 512 has the target
// 1024, so one doubling gives 8. A reference of 32 has the target 64, so one halving gives 2. A
// reference of 64 leaves it at 4.
float TerrainCacheMargin(int32_t maxLevel, uint32_t texelReference)
{
    float margin = 4.0f;
    double texels = std::ldexp(1.0, maxLevel);
    const double target = 2.0 * texelReference;
    // A reference of 0 keeps the starting margin. The halving loop would otherwise run against a
    // target of 0 until the margin had shrunk to nothing.
    if (texelReference == 0)
        return margin;
    // At most one of the two loops does any work. The comparisons are strict, so a step that would
    // land exactly on the target is not taken.
    while (texels * 2 < target)
    {
        texels *= 2;
        margin *= 2;
    }
    while (texels / 2 > target)
    {
        texels /= 2;
        margin /= 2;
    }
    return margin;
}

// Creates the baker, one fixed cache set per cell and the view cache, and logs their sizes. On
// false it leaves what was already made in place; Build then calls Release.
bool TerrainContext::BuildCaches(const TerrainBuildMaterials& materials, uint32_t quality, uint32_t texelReference,
                                 Synthesis::LogLines& log)
{
    const TerrainCacheQuality& row = GetTerrainCacheQuality(static_cast<int32_t>(std::min(quality, 4u)));
    m_iFixedLevel = row.fixedLevel;
    // The baker must reach the finest level that either the fixed sets or the view cache can ask
    // for.
    const int32_t maxLevel = std::max(row.fixedLevel, GetMaxCacheLevel(quality));
    int32_t compression = 0;
    // Later matches overwrite earlier ones, so the highest flagged view level wins: with levels 2
    // and 3 flagged the result is 3. If none is found, the fixed level is used when it has flags
    // itself. A result of 0 means no compression and leaves the bake flag clear.
    for (int32_t l = std::max(row.fixedLevel, 0); l < static_cast<int32_t>(kTerrainCacheLevels); ++l)
        if (row.viewLevels[l].flags != 0)
            compression = l;
    if (compression == 0 && row.fixedFlags != 0)
        compression = row.fixedLevel;
    TerrainBakeDesc bake = {};
    bake.maxLevel = static_cast<uint32_t>(maxLevel);
    bake.compressionLevel = static_cast<uint32_t>(compression);
    bake.kept = 2;
    bake.border = 4;
    bake.decalMargin = TerrainCacheMargin(maxLevel, texelReference);
    bake.flags = compression != 0 ? 1u : 0u;
    bake.materials = reinterpret_cast<const uint8_t*>(materials.records);
    // The count falls to 0 together with a null record pointer, so the baker is not told of
    // records that do not exist.
    bake.materialCount = materials.records != nullptr ? materials.materialCount : 0;
    const uint64_t bakeBytes = m_Baker.Create(bake, 0);
    if (bakeBytes == 0)
        return false;
    // One value carries two sizes: rendering bytes in the low 32 bits, compression bytes in the
    // high 32. For 0x0020000000400000 the log shows 4.00 MB and 2.00 MB. A value of 0 as a whole
    // was taken as failure above.
    const uint64_t renderingBytes = bakeBytes & 0xFFFFFFFFu, compressionBytes = bakeBytes >> 32;
    log.AddFormatted("Terrain rendering data memory: %.2f MB (Compression data: %.2f MB)\n",
                     static_cast<double>(renderingBytes) / 1048576.0,
                     static_cast<double>(compressionBytes) / 1048576.0);
    // Marks that the baker exists, not that this method has finished: a failed allocation below
    // still returns with the flag set.
    m_uFlags |= kFlagBuilt;

    const uint32_t count = m_CellGrid.GetCellCount();
    uint64_t fixedBytes = 0;
    if (count != 0)
    {
        m_pFixedSets = static_cast<TerrainCacheSet*>(Platform::Allocate(sizeof(TerrainCacheSet) * count));
        if (m_pFixedSets == nullptr)
            return false;
        // The memory is raw and no constructor runs on it, so the sets are zeroed before Create
        // fills them in.
        Platform::MemZero(m_pFixedSets, sizeof(TerrainCacheSet) * count);
        m_uFixedSetCount = count;
        TerrainCell* cells = m_CellGrid.GetCells();
        for (uint32_t i = 0; i < count; ++i)
        {
            TerrainCacheSet::Create(m_pFixedSets[i], row.fixedLevel, row.fixedFlags, &fixedBytes);
            // Cells point straight into this array, so it must stay in place for as long as the
            // cells are used. Set i belongs to cell i.
            cells[i].fixedSet = &m_pFixedSets[i];
        }
    }
    log.AddFormatted("Terrain fixed cache texture memory: %.2f MB\n", static_cast<double>(fixedBytes) / 1048576.0);
    const uint64_t viewBytes = m_ViewCache.Create(row);
    log.AddFormatted("Terrain view cache texture memory: %.2f MB\n", static_cast<double>(viewBytes) / 1048576.0);
    // The total adds the view, fixed and rendering sizes. The compression figure is reported above
    // but not added here.
    log.AddFormatted("Terrain cache TOTAL memory: %.2f MB\n",
                     static_cast<double>(viewBytes + fixedBytes + renderingBytes) / 1048576.0);
    log.AddFormatted("%s", kDashes);
    log.AddFormatted("%s", kDashes);
    return true;
}
