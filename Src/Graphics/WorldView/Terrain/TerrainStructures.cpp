// The terrain build's "GenerateStructures" step: the hex map and the material set turned into
// the synthesis structures the map passes read, one builder after another in a fixed order, with
// the cliffs under natural wonders that ask for it removed right after those are placed.
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"
#include "Synthesis/Structures/CliffClutterBuilder.h"
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/ElementSetBuilder.h"
#include "Synthesis/Structures/HexHeightGridBuilder.h"
#include "Synthesis/Structures/MountainLineBuilder.h"
#include "Synthesis/Structures/RiverLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace
{
using namespace Synthesis;

// Structure ids the passes and databases look the structures up by.
enum StructureId : uint32_t
{
    // Ids double as lookup keys between steps: one builder stores its result under an id and a
    // later one is handed that id to find it. Zero is not used here, because the river sources
    // pass it where an occupancy id would go.
    kCoastGraph = 1,
    kCoastCopy = 2,
    kCoastChains = 3,
    // The clutter ids 5 and 6 are also passed as the clutter's edge channel, so they must stay
    // equal to the second and third entries of the coast's channel table. Renumbering one without
    // the other would make the clutter follow the wrong edges.
    kCliffClutter = 5,
    kCliffDoverClutter = 6,
    kIceGraph = 7,
    kIceCopy = 8,
    kIceChains = 9,
    kMountainElements = 10,
    kMountainLines = 11,
    kRiverGraphB = 12,
    kRiverGraphA = 13,
    kRiverChains = 14,
    kRiverDecals = 15,
    kShallowsGrid = 17,
    kLandGrid = 18,
    kOccupancy = 19,
    kWonderElements = 20,
    kRiverSourceElements = 21,
};

// The seeds are constants, so a rebuild hands the builders the same ones. All three element sets
// share this one and differ by their types and output ids.
constexpr int32_t kElementSeed = 34234;
constexpr int32_t kCliffClutterSeed = 89894;
constexpr uint32_t kRiverDecalSeed = 23443;
// Shared by the coast, the ice shelf and the rivers; the mountain lines work out their own level
// count from a build parameter.
constexpr uint32_t kRefinementLevels = 3;
constexpr uint32_t kIceRegionBit = 2048;
enum CoastStyleIndex : uint32_t
{
    // These values index the material set's coast styles. The jitter rows, edge classes and
    // channels of the coast build are written in the same order, so a new style needs a row in
    // each.
    kBeach = 0,
    kCliff = 1,
    kCliffDover = 2
};

// The river's island splits: a split to one side (whose island may split again, or be tried
// once more), then the same stretch split to the other side (whose island may split again).
constexpr IslandSplit kIslandSplits[5] = {
    {8, 1.0f, 0.21f, 0.0f, 0.5f, &kIslandSplits[3], &kIslandSplits[1], nullptr},
    {10, 0.25f, 0.13f, 0.13f, 0.2f, nullptr, nullptr, &kIslandSplits[2]},
    {10, 0.25f, 0.13f, 0.13f, 0.2f, nullptr, nullptr, nullptr},
    {8, 1.0f, 0.0f, 0.21f, 0.5f, nullptr, &kIslandSplits[4], nullptr},
    {8, 1.0f, 0.13f, 0.13f, 0.3f, nullptr, nullptr, nullptr},
};

// A footprint as the element-set builder reads it: the slots' owner, terrain-kind mask and
// second value are the cell's required identifier and allowed classes, its two bytes the
// river-edge requirements, the blocking flag whether the piece occupies the hex.
ElementType ElementTypeOf(const TerrainFootprint& footprint)
{
    ElementType type{};
    type.flags = footprint.flags;
    type.typeId = footprint.nameHash;
    for (uint32_t i = 0; i < kFootprintCells; ++i)
    {
        const TerrainFootprintSlot& slot = footprint.slots[i];
        // The cell is filled by position, so the order here must follow the fields of
        // FootprintCell. The two zeros are fields that the footprint has no value for.
        type.footprint[i] = FootprintCell{slot.owner,
                                          static_cast<uint32_t>(slot.kindMask),
                                          static_cast<uint32_t>(slot.second),
                                          slot.bytes[0],
                                          slot.bytes[1],
                                          0,
                                          0,
                                          slot.blocking};
    }
    // The piece's three views travel in the element data, as the stamp pass reads them.
    static_assert(sizeof(TerrainHeightView) + 2 * sizeof(TerrainMaskView) == sizeof(type.elementData),
                  "the element data holds the height, blend and identifier views");
    // The views are packed without gaps: height at offset 0, blend right after it, identifier one
    // mask view further on. Only the view objects are copied, so any data they refer to is not
    // duplicated and has to outlive the element set.
    uint8_t* data = reinterpret_cast<uint8_t*>(type.elementData);
    std::memcpy(data, &footprint.heightView, sizeof(TerrainHeightView));
    std::memcpy(data + sizeof(TerrainHeightView), &footprint.blendView, sizeof(TerrainMaskView));
    std::memcpy(data + sizeof(TerrainHeightView) + sizeof(TerrainMaskView), &footprint.idView, sizeof(TerrainMaskView));
    return type;
}

std::vector<ElementType> ElementTypesOf(const std::vector<TerrainFootprint>& footprints)
{
    // The result keeps the order and count of the footprints, and an empty list gives an empty
    // result.
    std::vector<ElementType> types;
    types.reserve(footprints.size());
    for (const TerrainFootprint& footprint : footprints)
        types.push_back(ElementTypeOf(footprint));
    return types;
}

void BuildElementSet(StructureStore& store, const StructureBuildRecord& build, const std::vector<ElementType>& types,
                     uint32_t outputId, uint32_t occupancyId, TerrainBuildStepArgs& args, const char* name)
{
    ElementSetDescription description;
    description.seed = kElementSeed;
    // Six turns bring a hex back onto itself. The cliff removal relies on the same limit when it
    // rejects rotations of 6 and above before indexing the table.
    description.rotationCount = 6;
    description.typeCount = static_cast<uint32_t>(types.size());
    // Borrowed from the caller's vector, which therefore has to stay alive and unchanged until the
    // build call returns.
    description.types = types.data();
    description.rotations = ElementRotations();
    description.outputId = outputId;
    description.occupancyId = occupancyId;
    store.BuildElementSet(description, build, args.persistent, args.temporary, &args.log, name);
}

// Cliff edges under the blocking hexes of every placed natural wonder that asks for it.
void RemoveCliffsUnderWonders(const StructureStore& store, const std::vector<TerrainFootprint>& footprints, HexMap& map)
{
    const StructureSlot* slot = store.Find(kWonderElements);
    // The kind is tested before the payload is read as placements, since a slot may hold another
    // sort of structure. If no wonder set was stored, the map is left as it is.
    if (!slot || slot->kind != PayloadKind::Placements || !slot->payload.placements.records || !map.cells)
        return;
    int32_t order[kFootprintCells][3];
    // Fills one offset per footprint cell, in the same order as the slots, so that index i means
    // the same hex in both arrays below.
    FootprintOrder(order);
    const IntMatrix4* rotations = ElementRotations();
    const auto* placed = static_cast<const PlacedElement*>(slot->payload.placements.records);
    for (uint32_t p = 0; p < slot->payload.placements.count; ++p)
    {
        const PlacedElement& element = placed[p];
        // Matches on the name hash because that is what ElementTypeOf stored as the type id. The
        // first footprint with that hash wins.
        const auto footprint = std::find_if(footprints.begin(), footprints.end(),
                                            [&](const TerrainFootprint& f) { return f.nameHash == element.typeId; });
        // The end test must come first, as the flag test dereferences the iterator. Bit 0 of
        // flags2 is the footprint's request to have its cliffs removed.
        if (footprint == footprints.end() || !(footprint->flags2 & 1u) || element.rotation >= 6)
            continue;
        const IntMatrix4& turn = rotations[element.rotation];
        for (uint32_t i = 0; i < kFootprintCells; ++i)
        {
            if (!footprint->slots[i].blocking)
                continue;
            int32_t at[3];
            // The offset is multiplied as a row vector: component j sums column j of the first
            // three rows, weighted by the offset, and then adds the translation in row 3.
            for (int j = 0; j < 3; ++j)
                at[j] =
                    order[i][0] * turn.m[0][j] + order[i][1] * turn.m[1][j] + order[i][2] * turn.m[2][j] + turn.m[3][j];
            // Moves the turned offset to where the piece was placed. The third cube component can
            // be ignored, since q and r already fix the hex.
            const int32_t q = at[0] + element.q, r = at[1] + element.r;
            // Footprint hexes for which the map returns no cell are skipped. The lookup gives a
            // const pointer, so its distance from the array start is used to write through the
            // mutable array. All of the hex's own cliff edges are cleared, while neighbouring
            // hexes keep theirs.
            if (const HexMapCell* cell = map.At(CubeToHexX(q, r), r))
                map.cells[cell - map.cells].cliffEdges = 0;
        }
    }
}

void BuildCoastlines(StructureStore& store, const StructureBuildRecord& build, const TerrainMaterialSet& set,
                     TerrainBuildStepArgs& args)
{
    const auto jitter = [](float height, float a, float b, float c, float d, float e, float f, float g, float h,
                           float k, float l, float m, float n) {
        // Starts from zeros, then takes the 13 arguments in order and two fixed values at indices
        // 13 and 14, so a record needs room for at least 15 floats.
        std::array<float, kJitterRecordFloats> record{};
        const float fields[13] = {height, a, b, c, d, e, f, g, h, k, l, m, n};
        std::copy(fields, fields + 13, record.begin());
        record[13] = 0.0f;
        record[14] = -1.0f;
        return record;
    };
    // The beach row takes its height from the copied heights, while the two cliff rows take theirs
    // from their coast styles.
    const std::array<float, kJitterRecordFloats> records[3] = {
        jitter(set.GetCopiedHeights()[3], 1.1f, 1.1f, 1.03f, 0.3f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f),
        jitter(set.GetCoastStyle(kCliff).height, 1.1f, 1.1f, 1.1f, 0.5f, 0.5f, 0.5f, 1.3f, 1.3f, 1.3f, 0.5f, 0.5f,
               0.5f),
        jitter(set.GetCoastStyle(kCliffDover).height, 1.07f, 1.07f, 1.07f, 0.3f, 0.3f, 0.3f, 1.1f, 1.1f, 1.1f, 0.5f,
               0.5f, 0.5f),
    };
    // The description takes a plain two-dimensional array, hence the copy. Like the edge classes,
    // it is a local that only has to last until the build call below returns.
    float table[3][kJitterRecordFloats];
    for (int i = 0; i < 3; ++i)
        std::copy(records[i].begin(), records[i].end(), table[i]);
    const TerrainCoastStyle& dover = set.GetCoastStyle(kCliffDover);
    const EdgeClassRecord edgeClasses[3] = {
        {0xFFFFFFFFu, -1, 0},                        // every other coast edge
        {0, -1, 2},                                  // edges that carry a cliff
        {0, dover.feature, dover.isCliff ? 2u : 0u}, // the dover feature's edges
    };
    // One channel per edge class, in the same order: 4 for the general coast, 5 for cliff edges, 6
    // for the dover feature. The clutter loop below selects its edges by the last two.
    static const uint32_t channels[3] = {4, 5, 6};
    CoastDescription coast;
    coast.jitter = table;
    coast.jitterCount = 3;
    coast.rule.insideMask = TerrainRegion::kLand;
    coast.rule.classAMask = TerrainRegion::kMountain;
    coast.rule.edgeClassCount = 3;
    coast.rule.edgeClasses = edgeClasses;
    coast.rule.channels = channels;
    coast.rule.insetA = 0.1f;
    coast.rule.offsetB = 0.0f;
    coast.levels = kRefinementLevels;
    coast.copyId = kCoastCopy;
    // The clutter builds below look the coast up by this id, so the coast splines have to be built
    // before them.
    coast.graphId = kCoastGraph;
    coast.chainIndexId = kCoastChains;
    coast.toWorld = build.matrices[4];
    store.BuildCoastSplines(coast, build, args.persistent, args.temporary, &args.log, "CoastlineSplines");

    // Cliff clutter along the coast graph, for the two cliff styles: each set's runs follow its
    // own edge-class channel (5 the cliff edges, 6 the dover style's), and its instances carry
    // the foliage set's name hash, by which the clutter and the waves' crash lines know them.
    const struct
    {
        uint32_t style;
        uint32_t outputId;
    } clutterStyles[2] = {{kCliff, kCliffClutter}, {kCliffDover, kCliffDoverClutter}};
    for (const auto& entry : clutterStyles)
    {
        const TerrainCoastStyle& style = set.GetCoastStyle(entry.style);
        ClutterType types[4];
        // The local array holds four types, so a style that lists six contributes its first four.
        // Entries past the count stay unset, which is why the description gets this count and not
        // the style's.
        const uint32_t count = std::min(style.clutterCount, 4u);
        for (uint32_t i = 0; i < count; ++i)
        {
            const TerrainCoastClutter& clutter = style.clutter[i];
            types[i].density = clutter.density;
            types[i].minOffset = clutter.minOffset;
            // Keeps the range from being inverted: a minimum of 0.5 with a maximum of 0.2 becomes
            // 0.5 to 0.5.
            types[i].maxOffset = std::max(clutter.minOffset, clutter.maxOffset);
            types[i].channel = entry.outputId;
            types[i].instanceType = clutter.foliageSet;
        }
        CliffClutterDescription description;
        description.graphId = kCoastGraph;
        description.outputId = entry.outputId;
        description.seed = kCliffClutterSeed;
        description.typeCount = count;
        description.types = types;
        store.BuildCliffClutter(description, build, args.persistent, args.temporary, &args.log, "CliffClutter");
    }

    // The ice shelf's edge.
    float ice[1][kJitterRecordFloats] = {{set.Values().iceShelfHeight, 1.1f, 1.15f, 1.1f, 0.5f, 0.2f, 0.5f, 1.0f, 1.0f,
                                          1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f}};
    // A single class with a full mask covers the whole ice edge, so one channel and one jitter row
    // are enough.
    static const EdgeClassRecord iceEdges[1] = {{0xFFFFFFFFu, 0, 0}};
    static const uint32_t iceChannels[1] = {4};
    CoastDescription iceCoast;
    iceCoast.jitter = ice;
    iceCoast.jitterCount = 1;
    // Both masks are the ice bit, unlike the coast, which separates land from mountains. The ice
    // edge thus depends on that one region bit alone.
    iceCoast.rule.insideMask = kIceRegionBit;
    iceCoast.rule.classAMask = kIceRegionBit;
    iceCoast.rule.edgeClassCount = 1;
    iceCoast.rule.edgeClasses = iceEdges;
    iceCoast.rule.channels = iceChannels;
    iceCoast.levels = kRefinementLevels;
    // The ice has its own three ids, so its graph, copy and chains are stored beside the coast's.
    iceCoast.copyId = kIceCopy;
    iceCoast.graphId = kIceGraph;
    iceCoast.chainIndexId = kIceChains;
    iceCoast.toWorld = build.matrices[4];
    store.BuildCoastSplines(iceCoast, build, args.persistent, args.temporary, &args.log, "IceSplines");
}

void BuildHeightGrids(StructureStore& store, const StructureBuildRecord& build, const TerrainMaterialSet& set,
                      TerrainBuildStepArgs& args)
{
    const TerrainShapeValues& values = set.Values();
    ShallowsHeightDescription shallows;
    shallows.classMaskA = TerrainRegion::kWaterB;
    shallows.classMaskB = TerrainRegion::kLand;
    shallows.valueA = values.shallowsLowHeight;
    shallows.valueB = values.shallowsHighHeight;
    shallows.valueInner = values.oceanHeight;
    // The river lines read this grid by its id, so the height grids must be built before the
    // feature lines.
    shallows.outputId = kShallowsGrid;
    store.BuildShallowsHeightGrid(shallows, build, args.persistent, args.temporary, &args.log, "ShallowsHeightHexGrid");

    // River edges at the land level, then the coast styles that have a feature or a cliff.
    LandRule rules[4];
    uint32_t ruleCount = 0;
    // This general rule comes first and uses the same height as the base value. With at most three
    // style rules after it, the array of four is exactly large enough.
    rules[ruleCount++] = LandRule{0xFFFFFFFFu, 0, 1, set.GetConstantA()};
    for (const uint32_t index : {kBeach, kCliff, kCliffDover})
    {
        const TerrainCoastStyle& style = set.GetCoastStyle(index);
        // A style with neither a feature nor a cliff adds no rule. A cliff without a feature gets
        // feature 0 in place of -1, giving {0, 0, 2, height}; a style with feature 5 gives {0, 5,
        // 2, height}.
        if ((style.feature != -1 || style.isCliff) && ruleCount < 4)
            rules[ruleCount++] = LandRule{0, style.feature == -1 ? 0 : style.feature, 2, style.height};
    }
    LandHeightDescription land;
    land.classMask = TerrainRegion::kLand;
    land.baseValue = set.GetConstantA();
    land.ruleCount = ruleCount;
    land.rules = rules;
    land.outputId = kLandGrid;
    store.BuildLandHeightGrid(land, build, args.persistent, args.temporary, &args.log, "LandHexHeightGrid");
}

void BuildFeatureLines(StructureStore& store, const StructureBuildRecord& build, const TerrainMaterialSet& set,
                       TerrainBuildStepArgs& args)
{
    MountainDescription mountains;
    mountains.mountainMask = TerrainRegion::kMountain;
    mountains.blockingMask = TerrainRegion::kWater;
    // The ridge lines use the grid that the wonder and mountain sets were also given, so they are
    // built after both.
    mountains.occupancyId = kOccupancy;
    mountains.outputId = kMountainLines;
    const uint32_t value = args.parameters.mountainValue;
    // A higher value means fewer levels, never below one: 0 gives 6, 2 gives 4, and 5 or more
    // gives 1. The comparison comes first because the unsigned subtraction would wrap around for
    // values above 6.
    mountains.levels = value < 6 ? 6 - value : 1;
    mountains.toWorld = build.matrices[4];
    store.BuildMountainLines(mountains, build, args.persistent, args.temporary, &args.log, "MountainFeaturelines");

    RiverDescription rivers;
    rivers.shallowsId = kShallowsGrid;
    rivers.chainIndexId = kRiverChains;
    rivers.decalListId = kRiverDecals;
    rivers.mouthMask = TerrainRegion::kWater;
    rivers.flowMask = TerrainRegion::kHillOrMountain;
    rivers.levels = kRefinementLevels;
    rivers.markedIdentifier = static_cast<int32_t>(set.GetFloodplainsFeature());
    const std::vector<TerrainRiverClutter>& clutter = set.GetRiverClutter();
    // Only the first clutter entry drives the decals. Without one, the parameters are reset to
    // their defaults and the instance type is 1 instead of 2.
    if (!clutter.empty())
    {
        rivers.decals.probability = clutter[0].density;
        rivers.decals.firstSkip = clutter[0].sourcePadding;
        rivers.decals.lookAhead = clutter[0].mouthPadding;
        rivers.decals.skipAfterDecal = clutter[0].adjacencyPadding;
        rivers.decals.seed = kRiverDecalSeed;
        rivers.decals.instanceType = 2;
    }
    else
    {
        rivers.decals = RiverDecalParams{};
        rivers.decals.instanceType = 1;
    }
    // Passing the first element is enough, as the others are reached through the pointers inside
    // the table: 0 leads to 3 and 1, 1 to 2, and 3 to 4.
    rivers.splits = kIslandSplits;
    rivers.graphA.graphId = kRiverGraphA;
    rivers.graphB.graphId = kRiverGraphB;
    rivers.toWorld = build.matrices[4];
    store.BuildRiverLines(rivers, build, args.persistent, args.temporary, &args.log, "RiverFeaturelines");
}
} // namespace

void GenerateStructures(TerrainBuildStepArgs& args)
{
    Synthesis::Input& input = args.input;
    // Cleared before the checks, so an early return leaves an empty list and not the count of an
    // earlier build.
    input.structureCount = 0;
    const TerrainMaterialSet* set = args.materials.materialSet;
    if (!set || !input.hexMap || !input.structures || input.structureCapacity == 0)
        return; // nothing to build from: the passes find no structure and leave the defaults

    Synthesis::StructureStore store;
    // The smaller of the two limits applies, so the store exceeds neither the caller's array nor
    // its own maximum.
    store.capacity = std::min<uint32_t>(input.structureCapacity, Synthesis::StructureStore::kCapacity);
    store.count = 0;
    // The builders write straight into the caller's slots. Nothing is copied back at the end; only
    // the count has to be published.
    store.slots = input.structures;
    Synthesis::StructureBuildRecord build;
    // The builders read the map through this record, so the cliff removal is given the record's
    // map and not the input's.
    build.hexMap = *input.hexMap;
    for (int i = 0; i < 6; ++i)
        build.matrices[i] = input.parameters.matrices[i];

    // The occupancy grid the element sets and the ridge lines share.
    if (Synthesis::StructureSlot* occupancy = store.Append(kOccupancy, Synthesis::PayloadKind::ShortGrid))
    {
        // The wrap flag is set only once the grid has been made. If the slot or the grid cannot be
        // had, the build still goes on.
        if (Synthesis::MakeShortGrid(occupancy->payload.shortGrid, build.hexMap.width, build.hexMap.height, 0,
                                     args.persistent))
            occupancy->payload.shortGrid.wrapX = build.hexMap.wrapX;
    }

    const std::vector<ElementType> wonders = ElementTypesOf(set->GetWonderFootprints());
    // Wonders go first on the shared occupancy grid, ahead of the mountain pieces and ridge lines.
    BuildElementSet(store, build, wonders, kWonderElements, kOccupancy, args, "NaturalWonderElementSet");
    RemoveCliffsUnderWonders(store, set->GetWonderFootprints(), build.hexMap);
    const std::vector<ElementType> sources = ElementTypesOf(set->GetRiverSourceFootprints());
    // Zero stands in for the occupancy id here, so the river sources are not tied to the shared
    // grid.
    BuildElementSet(store, build, sources, kRiverSourceElements, 0, args, "RiverSourceElementSet");
    if (!set->GetMountainFootprints().empty())
    {
        const std::vector<ElementType> pieces = ElementTypesOf(set->GetMountainFootprints());
        BuildElementSet(store, build, pieces, kMountainElements, kOccupancy, args, "MountainElementSet");
    }

    // Runs after the cliff removal so that the coast's edge classes are worked out from the
    // cleared edges.
    BuildCoastlines(store, build, *set, args);
    BuildHeightGrids(store, build, *set, args);
    BuildFeatureLines(store, build, *set, args);
    // Published last, once every builder has had the chance to append its slots.
    input.structureCount = store.count;
}
