// The fixture map's structures against a checked-in table: per slot its counts and a hash of
// every array it holds. A change to any builder's output shows here; when it is meant, write
// the table again with AUREVANT_WRITE_STRUCTURE_GOLDEN=1 and review the difference.
#include "Synthesis/Structures/CliffClutterBuilder.h"
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/ElementSetBuilder.h"
#include "Synthesis/Structures/HexHeightGridBuilder.h"
#include "Synthesis/Structures/MountainLineBuilder.h"
#include "Synthesis/Structures/RiverLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "HexMapFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
using namespace Synthesis;

// Each byte is XORed into the hash, then multiplied in, so both order and value count. A result
// can be passed back as the start value, which lets Describe run many separate fields into one
// hash as if they lay end to end. With zero bytes the loop never reads data and the start value
// comes back unchanged.
uint64_t Fnv(const void* data, size_t bytes, uint64_t hash = 1469598103934665603ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// Gives the one line of the golden table that stands for a slot. The slot's kind decides which
// payload member is read, so kind and payload must agree. Any change to a format string, a hashed
// field or the hashing order here changes the table even if the builders put out the same data.
std::string Describe(const StructureSlot& slot)
{
    char line[256];
    const StructurePayload& p = slot.payload;
    switch (slot.kind)
    {
    case PayloadKind::FeatureLineGraph:
    {
        const FeatureLineGraph& g = p.graph.graph;
        uint32_t nodes = 0;
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t i = 0; i < g.capacity; ++i)
        {
            // A node whose kind is 0 is an empty place in the array: it is neither counted nor
            // hashed, so whatever its other fields hold cannot disturb the table. The printed
            // count is therefore the nodes in use, not the capacity.
            if (!g.nodes[i].kind)
                continue;
            ++nodes;
            hash = Fnv(g.nodes[i].position, sizeof g.nodes[i].position, hash);
            hash = Fnv(&g.nodes[i].prev, sizeof g.nodes[i].prev, hash);
            hash = Fnv(g.nodes[i].next, sizeof g.nodes[i].next, hash);
            // Channels are stored one array per channel, with values[i] belonging to node i.
            // Hashing across the channels here keeps a node's values next to its position and
            // links, and leaves out the values of skipped nodes.
            for (uint32_t c = 0; c < g.floatChannelCount; ++c)
                hash = Fnv(&g.floatChannels[c].values[i], sizeof(float), hash);
        }
        std::snprintf(line, sizeof line, "%u graph nodes %u channels %u aux %u hash %016llx", slot.id, nodes,
                      g.floatChannelCount, p.graph.auxCount, static_cast<unsigned long long>(hash));
        break;
    }
    case PayloadKind::ChainIndex:
    {
        const ChainIndexPayload& c = p.chainIndex;
        // With no entries the hash starts from 0 and entries is not touched, so a chain index with
        // neither entries nor chains prints a hash of sixteen zeros.
        uint64_t hash = c.entryCount ? Fnv(c.entries, c.entryCount * sizeof(ChainEntry)) : 0;
        std::string lengths;
        // The inner call runs first, so each chain adds its flags and then its entry count. The
        // counts are needed because the entries alone do not show where one chain ends: 2 + 3
        // entries and 3 + 2 would otherwise hash alike.
        for (uint32_t i = 0; i < c.chainCount; ++i)
            hash = Fnv(&c.chains[i].entryCount, sizeof(uint32_t), Fnv(&c.chains[i].flags, sizeof(uint32_t), hash));
        std::snprintf(line, sizeof line, "%u chains %u entries %u hash %016llx", slot.id, c.chainCount, c.entryCount,
                      static_cast<unsigned long long>(hash));
        break;
    }
    case PayloadKind::DetailGrid:
    {
        const FloatGridPayload& g = p.detailGrid;
        // The cast comes before the multiplication so that the byte count is worked out in size_t,
        // not int. A cell takes 4 bytes: a 6 x 4 grid hashes 96.
        std::snprintf(line, sizeof line, "%u grid %dx%d hash %016llx", slot.id, g.width, g.height,
                      static_cast<unsigned long long>(Fnv(g.cells, static_cast<size_t>(g.width) * g.height * 4)));
        break;
    }
    case PayloadKind::ShortGrid:
    {
        const ShortGridPayload& g = p.shortGrid;
        // Cells of this grid are 2 bytes wide, half of those in the detail grid.
        std::snprintf(line, sizeof line, "%u occupancy %dx%d hash %016llx", slot.id, g.width, g.height,
                      static_cast<unsigned long long>(Fnv(g.cells, static_cast<size_t>(g.width) * g.height * 2)));
        break;
    }
    case PayloadKind::Placements:
    {
        // The records' fields, not their bytes: footprint cells have padding.
        uint64_t hash = 1469598103934665603ull;
        const auto* records = static_cast<const PlacedElement*>(p.placements.records);
        for (uint32_t i = 0; i < p.placements.count; ++i)
        {
            // The five values are copied into one int32_t array, which has no gaps, so the 20
            // bytes hashed per record depend on nothing but the fields.
            const int32_t fields[5] = {records[i].q, records[i].r, records[i].s,
                                       static_cast<int32_t>(records[i].rotation),
                                       static_cast<int32_t>(records[i].typeId)};
            hash = Fnv(fields, sizeof fields, hash);
        }
        std::snprintf(line, sizeof line, "%u placements %u hash %016llx", slot.id, p.placements.count,
                      static_cast<unsigned long long>(hash));
        break;
    }
    case PayloadKind::Instances:
    {
        const InstanceListPayload& l = p.instances;
        uint32_t instances = 0;
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t g = 0; g < l.groupCount; ++g)
        {
            instances += l.groups[g].count;
            // Each group carries on from the hash of the one before, so the order of the groups
            // matters as well as their contents.
            hash = Fnv(l.groups[g].first, l.groups[g].count * sizeof(Instance), hash);
        }
        std::snprintf(line, sizeof line, "%u instances groups %u instances %u hash %016llx", slot.id, l.groupCount,
                      instances, static_cast<unsigned long long>(hash));
        break;
    }
    // A kind without a case above gets its id and kind number only, so its contents take no part
    // in the comparison.
    default:
        std::snprintf(line, sizeof line, "%u kind %d", slot.id, static_cast<int>(slot.kind));
    }
    return line;
}

// The builders run in a fixed order on one store, and the table lists the slots in the order they
// were added. Moving a call therefore changes the table even when every structure stays the same.
TEST(StructureGoldenTest, TheFixtureMapsStructuresAreTheCheckedInOnes)
{
    SynthesisTest::HexMapFixture fixture;
    ASSERT_TRUE(fixture.Load(std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/structures_map.txt"));
    StructureBuildRecord build{};
    build.hexMap = fixture.map;
    // Identity matrices keep any scale or offset of their own out of the positions that are
    // hashed.
    for (ZhqMatrixRow& m : build.matrices)
        m = ZhqMatrixRow::Identity();
    // The store keeps only a pointer to this array, so the array has to outlive every use of the
    // store.
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    store.slots = slots;
    const AllocatorRef heap;
    // The occupancy grid has to be in the store before BuildElementSet runs, because the element
    // set refers to it by id 19 through occupancyId. It covers the whole map and starts at 0 in
    // every cell.
    StructureSlot* occupancy = store.Append(19, PayloadKind::ShortGrid);
    ASSERT_TRUE(MakeShortGrid(occupancy->payload.shortGrid, fixture.map.width, fixture.map.height, 0, heap));

    ElementType range{};
    range.typeId = 3;
    // All footprint cells are first written with a last field of 0. The two assignments after the
    // loop then replace cells 0 and 1 with a last field of 1 and a mask of bit 4, the same bit
    // that mountainMask uses below.
    for (FootprintCell& cell : range.footprint)
        cell = FootprintCell{0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
    range.footprint[0] = FootprintCell{0, 1u << 4, 0xFFFFFFFFu, 0, 0, 0, 0, 1};
    range.footprint[1] = FootprintCell{0, 1u << 4, 0xFFFFFFFFu, 0, 0, 0, 0, 1};
    ElementSetDescription elements;
    elements.typeCount = 1;
    // The descriptions hold plain pointers to locals such as this one, so those locals must stay
    // alive until the build call that uses them returns.
    elements.types = &range;
    elements.rotations = ElementRotations();
    elements.outputId = 10;
    elements.occupancyId = 19;
    store.BuildElementSet(elements, build, heap, heap, nullptr, "MountainElementSet");

    static const uint32_t channels[2] = {4, 5};
    static const EdgeClassRecord classes[2] = {{0xFFFFFFFFu, -1, 0}, {0, -1, 2}};
    static const float jitter[2][kJitterRecordFloats] = {
        {1.0f, 1.3f, 1.2f, 1.1f, 0.5f, 0.5f, 0.5f, 1.2f, 1.2f, 1.2f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f},
        {0.5f, 1.1f, 1.1f, 1.1f, 1.0f, 1.0f, 1.0f, 1.1f, 1.1f, 1.1f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f}};
    CoastDescription coast;
    coast.jitter = jitter;
    // The description carries no array lengths of its own: this count and edgeClassCount are typed
    // by hand and must follow the arrays above.
    coast.jitterCount = 2;
    // 0xFE is bits 1 to 7; taking out bit 5 leaves 0xDE. Bit 5 is the inside mask of the ice run
    // below, so the two runs do not share an inside class.
    coast.rule.insideMask = 0xFEu & ~(1u << 5);
    coast.rule.classAMask = 1u << 6;
    coast.rule.insetA = 0.1f;
    coast.rule.edgeClassCount = 2;
    coast.rule.edgeClasses = classes;
    coast.rule.channels = channels;
    coast.levels = 2;
    store.BuildCoastSplines(coast, build, heap, heap, nullptr, "CoastlineSplines");
    const ClutterType rocks{0.4f, 0.05f, 0.2f, 5, 2};
    CliffClutterDescription cliffs;
    cliffs.typeCount = 1;
    cliffs.types = &rocks;
    store.BuildCliffClutter(cliffs, build, heap, heap, nullptr, "CliffClutter");
    // The ice run keeps the coast's jitter, edge classes, channels and levels and changes only the
    // mask and the three ids. The ids must differ from the coast's, since a lookup by id finds the
    // first slot that carries it.
    CoastDescription ice = coast;
    ice.rule.insideMask = 1u << 5;
    ice.copyId = 8;
    ice.graphId = 7;
    ice.chainIndexId = 9;
    store.BuildCoastSplines(ice, build, heap, heap, nullptr, "IceSplines");
    ShallowsHeightDescription shallows;
    shallows.classMaskA = 1u << 0;
    shallows.classMaskB = (1u << 1) | (1u << 6);
    shallows.valueA = -6.0f;
    shallows.valueB = -1.0f;
    shallows.valueInner = -9.0f;
    store.BuildShallowsHeightGrid(shallows, build, heap, heap, nullptr, "ShallowsHeightHexGrid");
    // The first two masks name one class bit each, 3 and 4, while the last has every bit set.
    // ruleCount below has to match the number of rows.
    const LandRule rules[] = {{1u << 3, -1, 0, 4.0f}, {1u << 4, -1, 0, 9.0f}, {0xFFFFFFFFu, -1, 2, -2.0f}};
    LandHeightDescription land;
    land.classMask = 0xFEu;
    land.baseValue = 1.5f;
    land.ruleCount = 3;
    land.rules = rules;
    store.BuildLandHeightGrid(land, build, heap, heap, nullptr, "LandHexHeightGrid");
    MountainDescription mountains;
    mountains.mountainMask = 1u << 4;
    mountains.blockingMask = 1u << 0;
    mountains.levels = 2;
    store.BuildMountainLines(mountains, build, heap, heap, nullptr, "MountainFeaturelines");
    // The three null links make this a split tree of a single node.
    static const IslandSplit split{3, 0.8f, 0.25f, 0.2f, 0.5f, nullptr, nullptr, nullptr};
    RiverDescription rivers;
    // Bits 0, 1 and 6 make 0x43, the same classes that the two shallows masks cover together (0x01
    // and 0x42).
    rivers.mouthMask = (1u << 0) | (1u << 1) | (1u << 6);
    rivers.flowMask = 1u << 3;
    rivers.flowFactor = 1.5f;
    rivers.bendFactor = 0.8f;
    rivers.levels = 2;
    rivers.splits = &split;
    rivers.decals = RiverDecalParams{0.5f, 1, 1, 2, 1, 9, 4};
    store.BuildRiverLines(rivers, build, heap, heap, nullptr, "RiverFeaturelines");

    std::string table;
    // The slots must be described before Release, which clears the payloads.
    for (uint32_t i = 0; i < store.count; ++i)
        table += Describe(store.slots[i]) + "\n";
    store.Release(heap);

    const std::string path = std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/structures_golden.txt";
    // Only the presence of the variable counts, so even a value of 0 rewrites the file. The
    // temporary stream is closed at the end of the statement, so the read below sees the whole new
    // table and the comparison passes.
    if (std::getenv("AUREVANT_WRITE_STRUCTURE_GOLDEN"))
        std::ofstream(path) << table;
    // If the file cannot be opened, golden stays empty and the comparison fails, with the full
    // table shown in the message.
    std::ifstream file(path);
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(table, golden.str());
}
} // namespace
