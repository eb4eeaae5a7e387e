// Every structure builder over hostile hex maps: empty, single-hex, all water, all mountain,
// every edge a river, and a large all-coast map, with bounded memory and no crash.
#include "Synthesis/Structures/CliffClutterBuilder.h"
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/ElementSetBuilder.h"
#include "Synthesis/Structures/HexHeightGridBuilder.h"
#include "Synthesis/Structures/MountainLineBuilder.h"
#include "Synthesis/Structures/RiverLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

// One map of the test. Every hex gets the same rivers byte, where 0x3F sets six bits, one for each
// edge of a hex. The class comes from a function of the coordinates, and the name serves only to
// tell the maps apart in a failure.
struct HostileMap
{
    const char* name;
    int32_t width;
    int32_t height;
    int32_t (*classOf)(int32_t x, int32_t y);
    uint8_t rivers;
    bool wrap;
};

// Class 0 answers to bit 0 in the masks below: the rivers' mouths and the shallows' first mask.
int32_t Water(int32_t, int32_t)
{
    return 0;
}
// Class 4 answers to bit 4, which the mountain lines, the coast's inside mask and the land rule
// look for.
int32_t Mountain(int32_t, int32_t)
{
    return 4;
}
int32_t Checker(int32_t x, int32_t y)
{
    return (x + y) % 2 ? 2 : 0; // land and water everywhere: every hex is on a coast
}

// What the builders return is not looked at, so a builder may well produce nothing for a map. It
// has to come back, keep the store within its capacity and leave payloads that Release can free.
TEST(StructureHostileTest, EveryBuilderFinishesOnHostileMaps)
{
    // The wrapped Checker maps have even widths, 24 and 256, so the classes still alternate across
    // the seam: in row 0, column 255 is land and column 0 is water.
    const HostileMap maps[] = {
        {"0 x 0", 0, 0, &Water, 0, false},
        {"1 x 1 mountain", 1, 1, &Mountain, 0, false},
        {"all water", 12, 8, &Water, 0, true},
        {"all mountain", 12, 8, &Mountain, 0, false},
        {"every edge a river", 10, 6, &Mountain, 0x3F, true},
        {"rivers everywhere between land and water", 24, 16, &Checker, 0x3F, true},
        {"256 x 160 all coast", 256, 160, &Checker, 0, true},
    };
    for (const HostileMap& m : maps)
    {
        std::vector<HexMapCell> cells(static_cast<size_t>(m.width) * static_cast<size_t>(m.height));
        // Cells lie row by row. The third field is the class plus 100, so a mountain hex holds 4
        // and 104 and the two fields cannot be mistaken for each other. For the 0 x 0 map the
        // loops do not run.
        for (int32_t y = 0; y < m.height; ++y)
            for (int32_t x = 0; x < m.width; ++x)
                cells[static_cast<size_t>(y) * m.width + x] =
                    HexMapCell{m.classOf(x, y), 0, m.classOf(x, y) + 100, m.rivers, 0, {0, 0}};
        StructureBuildRecord build{};
        build.hexMap.width = m.width;
        build.hexMap.height = m.height;
        build.hexMap.wrapX = m.wrap ? 1 : 0;
        // data() of an empty vector may or may not be null, so the empty map is given a null
        // pointer outright.
        build.hexMap.cells = cells.empty() ? nullptr : cells.data();
        for (ZhqMatrixRow& matrix : build.matrices)
            matrix = ZhqMatrixRow::Identity();
        // Each map starts with a new store, so nothing built for one map can be found while
        // building the next.
        StructureSlot slots[StructureStore::kCapacity];
        StructureStore store;
        store.slots = slots;
        const AllocatorRef heap;

        StructureSlot* occupancy = store.Append(19, PayloadKind::ShortGrid);
        // The result is left unchecked, so the 0 x 0 map goes on to the builders whether or not a
        // grid could be made.
        MakeShortGrid(occupancy->payload.shortGrid, m.width, m.height, 0, heap);
        ElementType type{};
        type.typeId = 1;
        for (FootprintCell& cell : type.footprint)
            cell = FootprintCell{0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 1};
        ElementSetDescription elements;
        elements.typeCount = 1;
        elements.types = &type;
        elements.rotations = ElementRotations();
        elements.outputId = 20;
        elements.occupancyId = 19;
        store.BuildElementSet(elements, build, heap, heap, nullptr, "NaturalWonderElementSet");

        static const uint32_t channels[1] = {4};
        static const EdgeClassRecord classes[1] = {{0xFFFFFFFFu, -1, 0}};
        static const float jitter[1][kJitterRecordFloats] = {
            {1.0f, 1.3f, 1.2f, 1.1f, 0.5f, 0.5f, 0.5f, 1.2f, 1.2f, 1.2f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f}};
        CoastDescription coast;
        coast.jitter = jitter;
        coast.jitterCount = 1;
        // The shifts bind tighter than the bar, so this is bits 2 and 4, 0x14. Checker maps thus
        // have inside and outside hexes side by side, the mountain maps are all inside and the
        // water map is all outside.
        coast.rule.insideMask = 1u << 2 | 1u << 4;
        coast.rule.edgeClassCount = 1;
        coast.rule.edgeClasses = classes;
        coast.rule.channels = channels;
        coast.levels = 1;
        store.BuildCoastSplines(coast, build, heap, heap, nullptr, "CoastlineSplines");

        const ClutterType clutter{0.05f, 0.1f, 0.2f, 4, 1}; // a sparse set, as clutter sets are
        CliffClutterDescription cliffs;
        cliffs.typeCount = 1;
        cliffs.types = &clutter;
        store.BuildCliffClutter(cliffs, build, heap, heap, nullptr, "CliffClutter");

        ShallowsHeightDescription shallows;
        shallows.classMaskA = 1u << 0;
        store.BuildShallowsHeightGrid(shallows, build, heap, heap, nullptr, "ShallowsHeightHexGrid");
        const LandRule rules[] = {{1u << 4, -1, 1, 3.0f}};
        LandHeightDescription land;
        land.classMask = 1u << 2;
        land.ruleCount = 1;
        land.rules = rules;
        store.BuildLandHeightGrid(land, build, heap, heap, nullptr, "LandHexHeightGrid");

        MountainDescription mountains;
        mountains.mountainMask = 1u << 4;
        mountains.levels = 2;
        store.BuildMountainLines(mountains, build, heap, heap, nullptr, "MountainFeaturelines");

        // On the map where every edge is a river all hexes are class 4, which is in neither mask,
        // so its rivers have no mouth and no flow class. The Checker map with rivers has both.
        RiverDescription rivers;
        rivers.mouthMask = 1u << 0;
        rivers.flowMask = 1u << 2;
        rivers.levels = 2;
        rivers.bendFactor = 0.5f;
        // A split tree with a child, a next and an alternative, and decals on every node.
        static const IslandSplit leaf{3, 0.7f, 0.2f, 0.2f, 0.4f, nullptr, nullptr, nullptr};
        // All three links lead to the same leaf, whose own links are null, so a walk of the tree
        // ends one step below the root. Both nodes are static and belong to the test, not to the
        // builder.
        static const IslandSplit root{4, 0.9f, 0.3f, 0.2f, 0.6f, &leaf, &leaf, &leaf};
        rivers.splits = &root;
        rivers.decals = RiverDecalParams{1.0f, 0, 2, 0, 0, 5, 1};
        store.BuildRiverLines(rivers, build, heap, heap, nullptr, "RiverFeaturelines");

        // Seven builder calls and the occupancy grid share the slots of one store.
        EXPECT_LE(store.count, StructureStore::kCapacity) << m.name;
        store.Release(heap);
    }
}
} // namespace
