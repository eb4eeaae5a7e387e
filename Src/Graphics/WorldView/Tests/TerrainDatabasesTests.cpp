// The feature lines the terrain build writes from its structures, and the natural wonders and
// river sources it hands on.
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/TerrainAssetManager.h"
#include "Graphics/WorldView/TerrainDatabases.h"

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/LinearArena.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/StructureStore.h"
#include "Synthesis/Structures/ElementSetBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace TerrainDatabasesTests
{
using Synthesis::Links::kEmpty;
using Synthesis::Links::Make;

// Nodes at (x, y) with parent links `prev` (index, wrap byte), child links the reverse.
struct Graph
{
    // The graph record and its channel records hold raw pointers into these vectors, so resizing
    // either vector afterwards breaks them, and a copied Graph would still point at the storage of
    // its source. OpenLine returns a temporary directly, so the object is built in place and its
    // pointers hold.
    std::vector<Synthesis::FeatureLineNode> nodes;
    std::vector<std::vector<float>> channels;
    Synthesis::FeatureLineGraph graph{};
    Graph(const std::vector<Synthesis::Float2>& at, const std::vector<std::pair<uint32_t, uint32_t>>& prev,
          uint32_t channelCount = 0)
    {
        nodes.resize(at.size());
        for (size_t i = 0; i < at.size(); ++i)
        {
            Synthesis::FeatureLineNode& n = nodes[i];
            n.position[0] = at[i].x;
            n.position[1] = at[i].y;
            // The third cube coordinate brings the sum of the three to zero: a node at (3, 0) gets
            // -3.
            n.position[2] = -at[i].x - at[i].y;
            n.position[3] = 1.0f;
            n.prev = prev[i].first == Synthesis::Links::kNoNode ? kEmpty : Make(prev[i].first, prev[i].second);
            for (uint32_t& link : n.next)
                link = kEmpty;
            n.kind = 1;
        }
        // This needs a pass of its own. The pass above clears the child links of a node when it
        // reaches it, so a link written early into a parent with a higher index, as in OpenLine,
        // would be wiped again. Just next[0] is filled: if two nodes name the same parent, the
        // later one wins.
        for (size_t i = 0; i < at.size(); ++i)
            if (Synthesis::Links::IsSet(nodes[i].prev))
                nodes[Synthesis::Links::Index(nodes[i].prev)].next[0] = Make(static_cast<uint32_t>(i), 1);
        channels.assign(channelCount, std::vector<float>(at.size(), 0.0f));
        graph.capacity = static_cast<uint32_t>(at.size());
        graph.nodes = nodes.data();
        for (uint32_t c = 0; c < channelCount; ++c)
            graph.floatChannels[c] = Synthesis::FloatChannel{graph.capacity, channels[c].data()};
        graph.floatChannelCount = channelCount;
    }
    // The slot copies the graph record, not the nodes, so this Graph has to outlive the Fill that
    // reads the slot.
    Synthesis::StructureSlot Slot(uint32_t id) const
    {
        Synthesis::StructureSlot slot{};
        slot.id = id;
        slot.kind = Synthesis::PayloadKind::FeatureLineGraph;
        slot.payload.graph.graph = graph;
        return slot;
    }
};

// An open line of `count` nodes along x, node i's parent i + 1.
Graph OpenLine(uint32_t count, float y = 0.0f)
{
    std::vector<Synthesis::Float2> at;
    std::vector<std::pair<uint32_t, uint32_t>> prev;
    for (uint32_t i = 0; i < count; ++i)
    {
        at.push_back({static_cast<float>(i), y});
        prev.push_back({i + 1 < count ? i + 1 : Synthesis::Links::kNoNode, 1});
    }
    return Graph(at, prev);
}

// A terrain build in miniature: a test pushes structures into `slots`, adjusts `input`, calls Fill
// once and reads the records back through `lines` or Points. The allocator points at the arena and
// the arena at `buffer`, so the object must stay where it was built.
struct Databases
{
    Engine::TerrainFeaturelineDatabase lines;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(1 << 16);
    Synthesis::LinearArena arena;
    Synthesis::AllocatorRef temporary;
    Synthesis::LogLines log;
    std::vector<Synthesis::StructureSlot> slots;
    TerrainDatabaseInput input;
    Databases()
    {
        lines.Initialize(1 << 16);
        arena.Init(buffer.data(), buffer.size(), false);
        temporary = Synthesis::AllocatorRef{&arena, 16, 0, 0};
        // With the identity matrix world coordinates equal grid coordinates, so the tests can
        // compare points with node positions directly.
        input.gridToWorld = ZhqMatrixRow::Identity();
        // The feature line grid is 64 wide while the map has 16 columns: lines shift by 64 at the
        // seam, plots wrap at 16.
        input.gridWidth = 64;
        input.mapWidth = 16;
        input.mapHeight = 8;
    }
    ~Databases() { log.Release(); }
    // The slot pointer and count are taken here and not earlier, because push_back may move the
    // vector's storage.
    void Fill(TerrainWonderReceiver* wonders = nullptr, std::vector<TerrainRiverSourcePlot>* sources = nullptr)
    {
        input.structures = slots.data();
        input.structureCount = static_cast<uint32_t>(slots.size());
        FillTerrainDatabases(input, lines, wonders, sources, temporary, log);
    }
    // Copies the floats of a record, count times floatsPerPoint of them. A missing record gives an
    // empty vector, which is why the tests assert the size before they index.
    std::vector<float> Points(int32_t record) const
    {
        const Engine::FeatureLineRecord* r = lines.GetRecord(record);
        const float* p = lines.GetPoints(record);
        return r && p ? std::vector<float>(p, p + r->count * r->floatsPerPoint) : std::vector<float>{};
    }
};

// The ring has no end to start from, so the line begins at node 0 and closes by overlap: five
// nodes plus four repeated points make nine, at two floats a point 18 floats.
TEST(TerrainDatabasesTest, AClosedLoopStartsAtItsLowestNodeAndRepeatsItsFirstFourPoints)
{
    Databases db;
    // Five nodes in a ring, each continuing the next; no end anywhere.
    const Graph ring({{3, 0}, {4, 1}, {3, 2}, {1, 2}, {0, 1}}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {0, 1}});
    db.slots.push_back(ring.Slot(1));
    db.Fill();
    ASSERT_EQ(db.lines.GetRecordCount(), 1);
    EXPECT_EQ(db.lines.GetRecord(0)->kind, 1);
    const std::vector<float> p = db.Points(0);
    ASSERT_EQ(p.size(), 18u); // nine points
    EXPECT_EQ(p[0], 3.0f);
    EXPECT_EQ(p[1], 0.0f);
    // The repeat starts at float 10, after five points of two floats, and its eight floats are the
    // first four points.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(p[10 + i], p[i]) << i;
}

// Two rules of one conversion: positions are unwrapped along the links, and a line too long for
// one record is cut with an overlap. The seam line gives record 0, the river records 1 and 2.
TEST(TerrainDatabasesTest, LinesAcrossTheSeamStayContinuousAndLongLinesContinue)
{
    Databases db;
    // Node 1 lies across the seam: the link to it adds one width (64, -32).
    const Graph seam({{62, 0}, {-1, 32.5f}, {0, 32}}, {{1, 2}, {2, 1}, {Synthesis::Links::kNoNode, 1}});
    db.slots.push_back(seam.Slot(11));
    const Graph river = OpenLine(300, 5.0f);
    db.slots.push_back(river.Slot(12));
    db.Fill();
    const std::vector<float> p = db.Points(0);
    ASSERT_EQ(p.size(), 6u);
    // Node 1 is (-1, 32.5) plus (64, -32), which is (63, 0.5).
    EXPECT_EQ(p[2], 63.0f);
    EXPECT_EQ(p[3], 0.5f);
    // The link from node 1 to node 2 has the plain wrap byte 1, yet the shift is kept: (0, 32)
    // becomes (64, 0). Without that the line would jump back across the map.
    EXPECT_EQ(p[4], 64.0f);
    EXPECT_EQ(p[5], 0.0f);
    // 300 points of a river: a second record that starts with the first's last three.
    ASSERT_EQ(db.lines.GetRecordCount(), 3);
    const Engine::FeatureLineRecord* first = db.lines.GetRecord(1);
    const Engine::FeatureLineRecord* next = db.lines.GetRecord(2);
    EXPECT_EQ(first->kind, 2);
    EXPECT_EQ(first->continued, 1); // it goes on in the next record
    // The three shared points are counted in both records: 300 + 3.
    EXPECT_EQ(first->count + next->count, 303);
    const std::vector<float> a = db.Points(1), b = db.Points(2);
    // A river point has five floats, so three points are 15.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(b[i], a[a.size() - 15 + i]);
}

TEST(TerrainDatabasesTest, RiverChannelsTakeTheirOffsetAndBoundAndInstancesTheirGroups)
{
    Databases db;
    db.input.riverDepth = 2.0f;
    db.input.riverTop = 3.5f;
    Graph river = OpenLine(3);
    // OpenLine made no channels, so count, storage and records are set by hand. The data pointers
    // are taken last, after the vectors have their final contents.
    river.graph.floatChannelCount = 3;
    river.channels.assign(3, {0.0f, 0.0f, 0.0f});
    river.channels[0] = {8, 8, 8};
    river.channels[1] = {1, 9, -4};
    river.channels[2] = {2, 2, 2};
    for (uint32_t c = 0; c < 3; ++c)
        river.graph.floatChannels[c] = Synthesis::FloatChannel{3, river.channels[c].data()};
    db.slots.push_back(river.Slot(12));
    std::vector<Synthesis::Instance> decals = {{10, 20, 7, 1, 0}, {11, 20, 7, 0, 1}};
    std::vector<Synthesis::InstanceGroup> groups = {{2, decals.data(), 9}};
    Synthesis::StructureSlot decalSlot{};
    decalSlot.id = 15;
    decalSlot.kind = Synthesis::PayloadKind::Instances;
    decalSlot.payload.instances = Synthesis::InstanceListPayload{1, groups.data(), decals.data()};
    db.slots.push_back(decalSlot);
    // The same instances under another id: the id alone decides whether they turn into clutter or
    // decal lines.
    Synthesis::StructureSlot clutterSlot = decalSlot;
    clutterSlot.id = 5;
    db.slots.push_back(clutterSlot);
    db.Fill();
    // The slots were pushed as river, decals, clutter, so the record order comes from the build
    // and not from the slot order.
    ASSERT_EQ(db.lines.GetRecordCount(), 3);
    // Clutter first (two floats), then the decal points, then the river.
    EXPECT_EQ(db.lines.GetRecord(0)->kind, 4);
    EXPECT_EQ(db.lines.GetRecord(0)->value, 9);
    EXPECT_EQ(db.Points(0), (std::vector<float>{10, 20, 11, 20}));
    const std::vector<float> d = db.Points(1);
    // A decal point has four floats: x, y, height less the river depth, and heading. Two instances
    // give eight.
    ASSERT_EQ(d.size(), 8u);
    EXPECT_EQ(d[2], 5.0f); // 7 - 2
    // The heading is a quarter turn more than the angle of the direction: (1, 0) gives pi/2 and
    // (0, 1) gives pi.
    EXPECT_FLOAT_EQ(d[3], 1.5707964f);                 // heading along x
    EXPECT_FLOAT_EQ(d[7], 3.1415927f);                 // along y
    const std::vector<float> r = db.Points(2);
    // A river point is x, y and the three channels. Channels 0 and 2 pass unchanged; channel 1
    // loses the depth and is then capped from above, not from below, so -4 becomes -6.
    ASSERT_EQ(r.size(), 15u);
    EXPECT_EQ(r[2], 8.0f);
    EXPECT_EQ(r[3], -1.0f); // 1 - 2
    EXPECT_EQ(r[8], 3.5f);  // 9 - 2, bounded by 3.5
    EXPECT_EQ(r[13], -6.0f);
    EXPECT_EQ(r[4], 2.0f);
}

TEST(TerrainDatabasesTest, AConversionOfTheWrongPointSizeAddsNothing)
{
    Databases db;
    std::vector<Synthesis::Instance> points = {{1, 2, 0, 1, 0}};
    std::vector<Synthesis::InstanceGroup> groups = {{1, points.data(), 3}};
    const Synthesis::InstanceListPayload list{1, groups.data(), points.data()};
    TerrainLineConversion conversion;
    conversion.toWorld = ZhqMatrixRow::Identity();
    // The instance conversion writes two floats a point and the decal conversion four, so neither
    // fits this kind and both must refuse before a record is made.
    conversion.kind = 2; // five floats a point
    EXPECT_FALSE(AddInstanceLines(db.lines, list, conversion));
    EXPECT_FALSE(AddDecalLines(db.lines, list, conversion));
    EXPECT_EQ(db.lines.GetRecordCount(), 0);
}

// Records what the build hands on. The keys are copied into a vector, so they can be checked after
// the call has returned; a river source reuses Wonder with a one-key list.
struct Receiver : TerrainWonderReceiver
{
    struct Wonder
    {
        std::vector<uint64_t> plots;
        uint32_t rotation, hash;
    };
    std::vector<Wonder> wonders;
    std::vector<Wonder> sources;
    void AddNaturalWonder(const uint64_t* keys, uint32_t count, uint32_t rotation, uint32_t hash) override
    {
        wonders.push_back({std::vector<uint64_t>(keys, keys + count), rotation, hash});
    }
    void AddRiverSource(uint64_t key, uint32_t rotation, uint32_t hash) override
    {
        sources.push_back({{key}, rotation, hash});
    }
};

uint64_t Key(int64_t x, int64_t y)
{
    // Column in the low half, row in the high half. Both go through uint32_t first, as sign
    // extension of a negative column would overwrite the row.
    return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

TEST(TerrainDatabasesTest, WondersAndRiverSourcesAreHandedOnWithTheirPlots)
{
    std::vector<Synthesis::PlacedElement> wonders(2), sources(1);
    // A wonder at cube (1, 2) turned once, occupying its centre and the first ring hex
    // (offset (1, -1, 0) turned to (1, 0, -1)); one on the seam of a wrapping map.
    wonders[0].q = 1 + 1, wonders[0].r = 2 + 1, wonders[0].rotation = 1, wonders[0].typeId = 0xABCD;
    wonders[0].footprint[0].occupies = 1;
    wonders[0].footprint[1].occupies = 1;
    wonders[1].q = 0 + 1, wonders[1].r = 0 + 1, wonders[1].rotation = 0, wonders[1].typeId = 7;
    wonders[1].footprint[0].occupies = 1;
    wonders[1].footprint[4].occupies = 1; // (-1, 1, 0): column -1 wraps to 15
    sources[0].q = 5 + 1, sources[0].r = 4 + 1, sources[0].rotation = 2, sources[0].typeId = 99;
    // The slot borrows the records, so both vectors are declared outside the blocks that use them.
    const auto slot = [](uint32_t id, std::vector<Synthesis::PlacedElement>& records) {
        Synthesis::StructureSlot s{};
        s.id = id;
        s.kind = Synthesis::PayloadKind::Placements;
        s.payload.placements = Synthesis::PlacementsPayload{static_cast<uint32_t>(records.size()), records.data()};
        return s;
    };
    {
        Databases db;
        db.input.origin[0] = 1; // the map's first plot is cube (1, 1)
        db.input.origin[1] = 1;
        db.input.wrap = true;
        db.slots = {slot(20, wonders), slot(21, sources)};
        Receiver receiver;
        std::vector<TerrainRiverSourcePlot> list;
        db.Fill(&receiver, &list);
        ASSERT_EQ(receiver.wonders.size(), 2u);
        // The origin (1, 1) is taken off the stored q and r, then the column is q plus half of r,
        // rounded down. Cube (1, 2) gives column 1 + 1 = 2, row 2, and its turned neighbour (2, 2)
        // gives column 3.
        EXPECT_EQ(receiver.wonders[0].plots, (std::vector<uint64_t>{Key(2, 2), Key(3, 2)}));
        EXPECT_EQ(receiver.wonders[0].rotation, 1u);
        EXPECT_EQ(receiver.wonders[0].hash, 0xABCDu);
        EXPECT_EQ(receiver.wonders[1].plots, (std::vector<uint64_t>{Key(0, 0), Key(15, 1)}));
        ASSERT_EQ(receiver.sources.size(), 1u);
        // Cube (5, 4): column 5 + 4 / 2 = 7, row 4.
        EXPECT_EQ(receiver.sources[0].plots[0], Key(7, 4));
        EXPECT_EQ(receiver.sources[0].rotation, 2u);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].plotKey, Key(7, 4));
        EXPECT_EQ(list[0].key, 99u);
    }
    {
        // Without a receiver nothing is handed on and the list stays empty.
        Databases db;
        db.slots = {slot(20, wonders), slot(21, sources)};
        std::vector<TerrainRiverSourcePlot> list;
        db.Fill(nullptr, &list);
        EXPECT_TRUE(list.empty());
        // Placement slots write no feature lines.
        EXPECT_EQ(db.lines.GetRecordCount(), 0);
    }
}
} // namespace TerrainDatabasesTests
