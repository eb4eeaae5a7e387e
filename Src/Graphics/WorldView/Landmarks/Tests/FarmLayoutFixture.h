#pragma once
// A farm map for the layout and visual tests: a hex map of 64-unit plots, "Farms" art with a
// crop and a farmstead model for every shape and decorations on every pattern tile, a height
// grid, a blocker database and a plot grid. The art's stand-in models carry landmark models:
// farmsteads a square footprint, crops triangles, a decal and fog meshes.
#include "App/Engine/TerrainHeightSampler.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/FarmLayout.h"
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/Tests/FarmArtFixture.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/Allocator.h"

#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace FarmLayoutFixture
{
using namespace WorldView;

inline uint64_t Key(int32_t x, int32_t y)
{
    // X fills the low half and y the high half, so Key(5, 4) is 0x0000000400000005. Going through
    // uint32_t first keeps a negative x out of the high half: Key(-1, 0) is 0x00000000FFFFFFFF,
    // not all ones.
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

// Must hash the same string that FarmDocument gives its farm definition, or the records made by
// Farm would not match the art.
inline const uint32_t kFarmImprovement = GameCore::MakeHash("IMPROVEMENT_FARM");
inline constexpr float kPlotSize = 64.0f;

struct ArtOptions
{
    // False leaves the "Farms" collection empty while plots and tiles stay, so models exist but no
    // definition names the improvement.
    bool definitions = true;
    // Crops named "MANY_..." carry 16 attached models each.
    bool manyAttachments = false;
};

inline std::string FarmDocument(const ArtOptions& options)
{
    std::string crops, barns, tiles;
    for (uint32_t s = 0; s < kFarmShapeCount; ++s)
    {
        // The shape's name also ends the model's name, which is how Is and AssetName later
        // recognise a model.
        const std::string shape = FarmShapeName(s);
        crops += FarmArtFixture::Plot(shape, (options.manyAttachments ? "MANY_Crop_" : "Crop_") + shape);
        barns += FarmArtFixture::Plot(shape, "Barn_" + shape);
    }
    for (uint32_t t = 0; t < kFarmTileCount; ++t)
        tiles += FarmArtFixture::Tile("Tile" + std::to_string(t), "Decor");
    using FarmArtFixture::Collection;
    using FarmArtFixture::Element;
    return FarmArtFixture::Document(
        Collection("PlotSets", Element("Crops", "", Collection("Plots", crops)) +
                                   Element("Buildings", "", Collection("Plots", barns))) +
        Collection("TileSets", Element("Decor", "", Collection("Tiles", tiles))) +
        Collection("Farms", options.definitions ? FarmArtFixture::Farm("Farm", "IMPROVEMENT_FARM") : ""));
}

// Decorations: three models round the tile centre; farmsteads a silo beside them.
struct Models
{
    // Set by Map's constructor before the reader is handed out, because Is dereferences it.
    LandmarkArtFixture::Art* art = nullptr;
    // Compares entries by address: first the prefix with each shape name added, then the bare
    // prefix, which is what matches "Decor", a name without a shape.
    static bool Is(const void* model, void* context, const char* prefix)
    {
        const auto& art = *static_cast<Models*>(context)->art;
        const auto* standIn = static_cast<const LandmarkArtFixture::StandInEntry*>(model);
        for (uint32_t s = 0; s < kFarmShapeCount; ++s)
            if (art.EntryOf(std::string(prefix) + FarmShapeName(s)) == standIn)
                return true;
        return art.EntryOf(prefix) == standIn;
    }
    static const void* Model(const AssetObjects::ValueSet& fields, void*) { return fields.GetBLPEntry("Asset"); }
    static uint32_t Count(const void* model, void* context)
    {
        if (Is(model, context, "Decor"))
            return 3;
        if (Is(model, context, "MANY_Crop_"))
            return 16;
        // A plain "Crop_" model matches none of the prefixes and gets no attachments, so a crop
        // adds a single instance unless manyAttachments is set.
        return Is(model, context, "Barn_") ? 1 : 0;
    }
    // Hands back the parent's own model as the attached one, so an attached silo is still named
    // "Barn_" by AssetName. Elements 12 and 13 of the placement are the x and y shift. Decoration
    // 1 sits at (6, 18); attachment 5 of a crop gets x = 2 + 5 % 4 = 3 and y = 1, the same place
    // as attachments 1, 9 and 13.
    static bool Attachment(const void* model, uint32_t index, FarmAssetEntry& out, void* context)
    {
        static const float kOffsets[3][2] = {{-20.0f, 4.0f}, {6.0f, 18.0f}, {16.0f, -14.0f}};
        out.model = model;
        out.nameHash = index + 1;
        const bool decor = Is(model, context, "Decor");
        out.placement[12] = decor ? kOffsets[index % 3][0] : 2.0f + static_cast<float>(index % 4);
        out.placement[13] = decor ? kOffsets[index % 3][1] : 1.0f;
        return true;
    }
    // The reader carries a bare pointer to this object, which must therefore outlive the reader's
    // use.
    FarmModelReader Reader()
    {
        FarmModelReader reader;
        reader.model = Model;
        reader.attachmentCount = Count;
        reader.attachment = Attachment;
        reader.context = this;
        return reader;
    }
};

class Map
{
public:
    explicit Map(int32_t width = 12, int32_t height = 10, bool wraps = true, const ArtOptions& options = {})
        : art({FarmDocument(options)}), width(width), height(height)
    {
        models.art = &art;
        // Load supplies the reader before Configure brings in the art set, and both come before
        // tiles.Build at the end, which reads Patterns().
        definitions.Load(kPlotSize, models.Reader());
        definitions.Configure(art.Set());
        WorldGrid::Init(grid, {width, height}, wraps, static_cast<uint32_t>(kPlotSize));
        plots.Create(width, height, wraps);
        blockers.Init({{grid.boundsMin.x - 200, grid.boundsMin.y - 200, grid.boundsMax.x + 200, grid.boundsMax.y + 200},
                       static_cast<uint32_t>(kPlotSize)});
        Engine::TerrainHeightParameters parameters;
        // Four samples a plot on each axis, 48 by 40 for the default map, spread over the grid's
        // bounds plus one plot of margin on each side.
        parameters.width = static_cast<uint32_t>(width) * 4;
        parameters.height = static_cast<uint32_t>(height) * 4;
        parameters.minX = grid.boundsMin.x - 64;
        parameters.minY = grid.boundsMin.y - 64;
        parameters.maxX = grid.boundsMax.x + 64;
        parameters.maxY = grid.boundsMax.y + 64;
        parameters.lowHeight = 0.0f;
        parameters.baseHeight = 1.5f;
        heights.Initialize(parameters, nullptr);
        // Flat ground at 1 lies above the low height of 0, so a fresh map is open ground
        // everywhere.
        SetHeights(1.0f);

        // The landmark entries below point straight into these vectors, so nothing may resize them
        // afterwards. The single range {0, 4} takes in all four corners of the square.
        footprint = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
        footprintRanges = {{0, 4}};
        triangles = {{0, 0}, {4, 0}, {0, 4}};
        triangleIndices = {0, 1, 2};
        fogData.nDrawRecords = 1;
        for (LandmarkEntry* entry : {&barn, &crop})
        {
            entry->m_Obstruction.pTriangleVertices = triangles.data();
            entry->m_Obstruction.nTriangleVertices = 3;
            entry->m_Obstruction.pTriangleIndices = triangleIndices.data();
            entry->m_Obstruction.nTriangleIndices = 3;
            entry->m_pFOWDrawData = &fogData;
        }
        barn.m_Obstruction.pPolygonVertices = footprint.data();
        barn.m_Obstruction.nPolygonVertices = 4;
        barn.m_Obstruction.pPolygonIndices = footprintRanges.data();
        barn.m_Obstruction.nPolygonIndices = 1;
        crop.m_pDecals = &decal;
        crop.m_nDecals = 1;
        for (uint32_t s = 0; s < kFarmShapeCount; ++s)
        {
            // Block can come back null: the document holds either "Crop_" or "MANY_Crop_" models,
            // depending on the options, and the other prefix finds nothing.
            if (auto* standIn = art.Block(std::string("Barn_") + FarmShapeName(s)))
                standIn->landmark = &barn;
            for (const char* prefix : {"Crop_", "MANY_Crop_"})
                if (auto* standIn = art.Block(prefix + std::string(FarmShapeName(s))))
                    standIn->landmark = &crop;
        }

        context.width = width;
        context.height = height;
        context.wrapsX = wraps;
        // Only x and y of each row are copied, as the context keeps a four by two matrix.
        const ZhqVector4* rows[4] = {&grid.hexToWorld.mRow0, &grid.hexToWorld.mRow1, &grid.hexToWorld.mRow2,
                                     &grid.hexToWorld.mRow3};
        for (int r = 0; r < 4; ++r)
        {
            context.hexToWorld[r][0] = rows[r]->x;
            context.hexToWorld[r][1] = rows[r]->y;
        }
        context.worldToHex = grid.worldToHex;
        context.plotSize = kPlotSize;
        // Cells count from the lower corner of plot (0, 0)'s square, which is its centre less half
        // a plot, 32 units on each axis.
        const ZhqVector2 origin = WorldGrid::GetPlotCentre(grid, 0, 0);
        context.cellOrigin[0] = origin.x - 0.5f * kPlotSize;
        context.cellOrigin[1] = origin.y - 0.5f * kPlotSize;
        context.art = &definitions;
        context.plotGrid = &plots;
        context.blockers = &blockers;
        context.heights = &heights;
        context.landmarkOf = &LandmarkArtFixture::ReadStandInLandmark;
        context.tiles.Build(definitions.Patterns(), width, height, wraps, *Platform::GetDefaultAllocator(),
                            kFarmTileSeed);
    }
    ~Map()
    {
        // The tile table goes back to the same allocator that Build took it from.
        context.tiles.Release(*Platform::GetDefaultAllocator());
        blockers.Shutdown();
        plots.Release();
    }
    // A copy's context and landmark entries would still point into the original's members.
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    void SetHeights(float value)
    {
        for (uint32_t y = 0; y < heights.GetGrid().GetHeight(); ++y)
            for (uint32_t x = 0; x < heights.GetGrid().GetWidth(); ++x)
                heights.GetGrid().SetSample(x, y, value);
    }
    FarmRecord Farm(int32_t x, int32_t y, uint32_t improvement = kFarmImprovement) const
    {
        FarmRecord farm;
        farm.plotKey = Key(x, y);
        farm.snapshot.improvement = improvement;
        return farm;
    }
    // Const only for the Map's own members: LayoutFarm reaches the plot grid through the context's
    // pointer and publishes the farmstead's footprint there.
    FarmRecord LaidOut(int32_t x, int32_t y) const
    {
        FarmRecord farm = Farm(x, y);
        context.LayoutFarm(farm, 0);
        return farm;
    }
    // The asset entry's stand-in name prefix: "Barn_", "Crop_", "MANY_Crop_" or "Decor".
    std::string AssetName(uint16_t packed) const
    {
        // The low three bits are flags and the rest is the asset's index: packed 44 is asset 5
        // with flag 4.
        const uint32_t asset = packed >> 3;
        if (asset >= definitions.Assets().size())
            return "?";
        const void* model = definitions.Assets()[asset].model;
        for (uint32_t s = 0; s < kFarmShapeCount; ++s)
            for (const char* prefix : {"Barn_", "Crop_", "MANY_Crop_"})
                if (art.EntryOf(prefix + std::string(FarmShapeName(s))) == model)
                    return prefix + std::string(FarmShapeName(s));
        return art.EntryOf("Decor") == model ? "Decor" : "?";
    }
    // A polygon blocker of kind 1 (a feature line) in world units.
    void BlockPolygon(std::vector<ZhqVector2> outline)
    {
        blockerOutlines.push_back(std::move(outline));
        // The pointers are taken from the stored outline, since the parameter has been moved from.
        // Both stores are deques because push_back leaves earlier elements in place, while a
        // growing vector would move the ranges already handed to the blockers.
        const std::vector<ZhqVector2>& kept = blockerOutlines.back();
        blockerRanges.push_back({kept.data(), kept.data() + kept.size()});
        const float identity[6] = {0, 0, 1, 0, 0, 1};
        blockers.AddPolygonBlocker(&blockerRanges.back(), 1, identity, 1, nullptr);
        blockers.Update();
    }

    LandmarkArtFixture::Art art;
    Models models;
    FarmArtDefinitions definitions;
    int32_t width, height;
    WorldGrid grid;
    PlotGrid plots;
    BlockerDatabase blockers;
    Engine::TerrainHeightSampler heights;
    std::vector<ZhqVector2> footprint, triangles;
    std::vector<TZhqUInt2> footprintRanges;
    std::vector<uint16_t> triangleIndices;
    FOWMeshVisSystem::FOWMeshDrawData fogData{};
    LandmarkDecal decal{};
    LandmarkEntry barn, crop;
    std::deque<std::vector<ZhqVector2>> blockerOutlines;
    std::deque<BlockerPolygonRange> blockerRanges;
    FarmLayoutContext context;
};
} // namespace FarmLayoutFixture
