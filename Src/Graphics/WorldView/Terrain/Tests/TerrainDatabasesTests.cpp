// The feature lines the terrain build writes from its structures, and the natural wonders and
// river sources it hands on.
#include "App/Engine/GameSplineDatabase.h"
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainDatabases.h"

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/LinearArena.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/StructureStore.h"
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"
#include "Synthesis/Structures/ElementSetBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace TerrainDatabasesTests
{
using Synthesis::Links::kEmpty;
using Synthesis::Links::Make;

// Nodes at (x, y) with parent links `prev` (index, wrap byte), child links the reverse.
struct Graph
{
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
            n.position[2] = -at[i].x - at[i].y;
            n.position[3] = 1.0f;
            n.prev = prev[i].first == Synthesis::Links::kNoNode ? kEmpty : Make(prev[i].first, prev[i].second);
            for (uint32_t& link : n.next)
                link = kEmpty;
            n.kind = 1;
        }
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

struct Databases
{
    Engine::TerrainFeaturelineDatabase lines;
    Engine::GameSplineDatabase edges;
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
        input.gridToWorld = ZhqMatrixRow::Identity();
        input.gridWidth = 64;
        input.mapWidth = 16;
        input.mapHeight = 8;
    }
    ~Databases() { log.Release(); }
    void Fill(TerrainWonderReceiver* wonders = nullptr, std::vector<TerrainRiverSourcePlot>* sources = nullptr)
    {
        input.structures = slots.data();
        input.structureCount = static_cast<uint32_t>(slots.size());
        FillTerrainDatabases(input, lines, edges.IsInitialized() ? &edges : nullptr, wonders, sources, temporary, log);
    }
    std::vector<float> Points(int32_t record) const
    {
        const Engine::FeatureLineRecord* r = lines.GetRecord(record);
        const float* p = lines.GetPoints(record);
        return r && p ? std::vector<float>(p, p + r->count * r->floatsPerPoint) : std::vector<float>{};
    }
};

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
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(p[10 + i], p[i]) << i;
}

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
    EXPECT_EQ(p[2], 63.0f);
    EXPECT_EQ(p[3], 0.5f);
    EXPECT_EQ(p[4], 64.0f);
    EXPECT_EQ(p[5], 0.0f);
    // 300 points of a river: a second record that starts with the first's last three.
    ASSERT_EQ(db.lines.GetRecordCount(), 3);
    const Engine::FeatureLineRecord* first = db.lines.GetRecord(1);
    const Engine::FeatureLineRecord* next = db.lines.GetRecord(2);
    EXPECT_EQ(first->kind, 2);
    EXPECT_EQ(first->continued, 1); // it goes on in the next record
    EXPECT_EQ(first->count + next->count, 303);
    const std::vector<float> a = db.Points(1), b = db.Points(2);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(b[i], a[a.size() - 15 + i]);
}

TEST(TerrainDatabasesTest, RiverChannelsTakeTheirOffsetAndBoundAndInstancesTheirGroups)
{
    Databases db;
    db.input.riverDepth = 2.0f;
    db.input.riverTop = 3.5f;
    Graph river = OpenLine(3);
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
    Synthesis::StructureSlot clutterSlot = decalSlot;
    clutterSlot.id = 5;
    db.slots.push_back(clutterSlot);
    db.Fill();
    ASSERT_EQ(db.lines.GetRecordCount(), 3);
    // Clutter first (two floats), then the decal points, then the river.
    EXPECT_EQ(db.lines.GetRecord(0)->kind, 4);
    EXPECT_EQ(db.lines.GetRecord(0)->value, 9);
    EXPECT_EQ(db.Points(0), (std::vector<float>{10, 20, 11, 20}));
    const std::vector<float> d = db.Points(1);
    ASSERT_EQ(d.size(), 8u);
    EXPECT_EQ(d[2], 5.0f);             // 7 - 2
    EXPECT_FLOAT_EQ(d[3], 1.5707964f); // heading along x
    EXPECT_FLOAT_EQ(d[7], 3.1415927f); // along y
    const std::vector<float> r = db.Points(2);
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
    conversion.kind = 2; // five floats a point
    EXPECT_FALSE(AddInstanceLines(db.lines, list, conversion));
    EXPECT_FALSE(AddDecalLines(db.lines, list, conversion));
    EXPECT_EQ(db.lines.GetRecordCount(), 0);
}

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
        EXPECT_EQ(receiver.wonders[0].plots, (std::vector<uint64_t>{Key(2, 2), Key(3, 2)}));
        EXPECT_EQ(receiver.wonders[0].rotation, 1u);
        EXPECT_EQ(receiver.wonders[0].hash, 0xABCDu);
        EXPECT_EQ(receiver.wonders[1].plots, (std::vector<uint64_t>{Key(0, 0), Key(15, 1)}));
        ASSERT_EQ(receiver.sources.size(), 1u);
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
        EXPECT_EQ(db.lines.GetRecordCount(), 0);
    }
}

// Chains along hex edges. The fixture lines put a chain's nodes where a hex-edge line lies:
// node 8i at the middle of entry i's edge, node 8i + 4 at the corner it shares with the next
// entry's edge, straight in between. Stored edges and corners must then match the store's
// own straight defaults for the same key, point for point, which checks the key, the joint
// direction, the group and the order of every store.
constexpr float kCornerOffsets[6][2] = {{2.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3},   {-1.0f / 3, 2.0f / 3},
                                        {-2.0f / 3, 1.0f / 3}, {-1.0f / 3, -1.0f / 3}, {1.0f / 3, -2.0f / 3}};
constexpr int32_t kSteps[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

struct ChainFixture
{
    std::vector<Synthesis::ChainEntry> entries;
    bool closed = false;
    uint32_t mode = 1; // 1: the chain runs along parent links (coasts), 0: along children (rivers)
    std::vector<Synthesis::Float2> lead, tail; // a whole edge block each, before and after
    float shift = 0.0f;                        // every node moved by this many map widths
};

Synthesis::Float2 Middle(const Synthesis::ChainEntry& e)
{
    return {static_cast<float>(e.q) + 0.5f * static_cast<float>(kSteps[e.edge][0]),
            static_cast<float>(e.r) + 0.5f * static_cast<float>(kSteps[e.edge][1])};
}

// The corner two entries' edges share (each edge ends at the two corners of its hex nearest to
// its middle).
Synthesis::Float2 SharedCorner(const Synthesis::ChainEntry& a, const Synthesis::ChainEntry& b)
{
    auto ends = [](const Synthesis::ChainEntry& e, std::vector<Synthesis::Float2>& out) {
        const Synthesis::Float2 m = Middle(e);
        for (const auto& c : kCornerOffsets)
        {
            const Synthesis::Float2 p{static_cast<float>(e.q) + c[0], static_cast<float>(e.r) + c[1]};
            if (std::hypot(p.x - m.x, p.y - m.y) < 0.4f)
                out.push_back(p);
        }
    };
    std::vector<Synthesis::Float2> ea, eb;
    ends(a, ea);
    ends(b, eb);
    for (const auto& p : ea)
        for (const auto& q : eb)
            if (std::hypot(p.x - q.x, p.y - q.y) < 1e-4f)
                return p;
    ADD_FAILURE() << "entries do not meet";
    return {};
}

struct ChainLine
{
    std::vector<Synthesis::ChainEntry> entries;
    std::unique_ptr<Graph> graph;
    Synthesis::ChainRecord record{};
    Synthesis::ChainIndexPayload index{};

    explicit ChainLine(const ChainFixture& f, float width) : entries(f.entries)
    {
        std::vector<Synthesis::Float2> keys = f.lead;
        std::vector<uint32_t> gaps(f.lead.size(), 8);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            keys.push_back(Middle(entries[i]));
            gaps.push_back(4);
            if (i + 1 < entries.size() || f.closed)
            {
                keys.push_back(SharedCorner(entries[i], entries[(i + 1) % entries.size()]));
                gaps.push_back(4);
            }
        }
        if (!f.closed)
            gaps.back() = 8;
        for (const auto& t : f.tail)
            keys.push_back(t), gaps.push_back(8);
        std::vector<Synthesis::Float2> at;
        for (size_t k = 0; k < keys.size(); ++k)
        {
            const bool last = k + 1 == keys.size();
            if (last && !f.closed)
            {
                at.push_back(keys[k]);
                break;
            }
            const Synthesis::Float2 from = keys[k], to = keys[(k + 1) % keys.size()];
            for (uint32_t j = 0; j < gaps[k]; ++j)
            {
                const float t = static_cast<float>(j) / static_cast<float>(gaps[k]);
                at.push_back({from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)});
            }
        }
        for (auto& p : at)
            p.x += f.shift * width;
        const uint32_t n = static_cast<uint32_t>(at.size());
        std::vector<std::pair<uint32_t, uint32_t>> prev(n);
        for (uint32_t j = 0; j < n; ++j)
        {
            const bool hasNext = j + 1 < n || f.closed;
            const bool hasPrev = j > 0 || f.closed;
            if (f.mode == 1)
                prev[j] = {hasNext ? (j + 1) % n : Synthesis::Links::kNoNode, 1};
            else
                prev[j] = {hasPrev ? (j + n - 1) % n : Synthesis::Links::kNoNode, 1};
        }
        graph = std::make_unique<Graph>(at, prev);
        record = Synthesis::ChainRecord{0, static_cast<uint32_t>(entries.size()), f.closed ? 1u : 0u, entries.data()};
        index = Synthesis::ChainIndexPayload{1, record.entryCount, 8, f.mode, &record, entries.data()};
    }
};

struct Key3
{
    int32_t x, y;
    uint8_t code;
    int32_t direction;
};

struct EdgeCase
{
    const char* name;
    ChainFixture chain;
    std::vector<Key3> joints;        // by hand: (plot, travel code, direction) of every corner stored
    std::vector<size_t> storedEdges; // the entries whose edges are stored
};

Synthesis::ChainEntry E(int32_t q, int32_t r, uint8_t edge)
{
    return Synthesis::ChainEntry{q, r, edge, 0, 0};
}

void ExpectSame(const Engine::SplinePoint* a, const Engine::SplinePoint* b, int32_t n, const std::string& what)
{
    for (int32_t i = 0; i < n; ++i)
    {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-4f) << what << " point " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-4f) << what << " point " << i;
    }
}

TEST(TerrainDatabasesTest, ChainEdgesAndCornersLandOnTheStoresOwnKeysAndSenses)
{
    constexpr int32_t kWidth = 8, kHeight = 8;
    const std::vector<EdgeCase> cases = {
        // An island of one hex, round it in the sense of the next-edge table: every corner
        // turns round the island (+1), the closing one included, and all six edges are kept.
        {"island",
         {{E(2, 2, 0), E(2, 2, 4), E(2, 2, 2), E(2, 2, 3), E(2, 2, 1), E(2, 2, 5)}, true, 1, {}, {}, 0.0f},
         {{2, 2, 0, 1}, {2, 2, 4, 1}, {2, 2, 2, 1}, {2, 2, 3, 1}, {2, 2, 1, 1}, {2, 2, 5, 1}},
         {0, 1, 2, 3, 4, 5}},
        // An open coast that steps to the third hex at a corner (turning round the water hex,
        // -1) and then follows that hex; the first and the last edge are not whole.
        {"open coast",
         {{E(2, 2, 0), E(3, 2, 5), E(3, 2, 0), E(3, 2, 4)}, false, 1, {}, {}, 0.0f},
         {{2, 2, 0, -1}, {3, 2, 5, 1}, {3, 2, 0, 1}},
         {1, 2}},
        // A river traced upstream from its mouth (a node at the water hex's centre first):
        // it runs its edges the other way round the hex, so its codes are 6 and above; the
        // same-hex steps turn -1, the step to the third hex +1.
        {"river",
         {{E(2, 2, 0), E(2, 2, 5), E(2, 2, 1), E(2, 1, 5), E(2, 1, 1)}, false, 0, {{2.0f, 3.0f}}, {{1.5f, 1.0f}}, 0.0f},
         {{2, 2, 6, -1}, {2, 2, 11, -1}, {2, 2, 7, 1}, {2, 1, 11, -1}},
         {1, 2, 3}},
        // The island on the first column of a wrapping map, its nodes a map width away: every
        // point is taken next to its own plot, the neighbour across the seam included.
        {"seam",
         {{E(-1, 2, 0), E(-1, 2, 4), E(-1, 2, 2), E(-1, 2, 3), E(-1, 2, 1), E(-1, 2, 5)}, true, 1, {}, {}, 1.0f},
         {{-1, 2, 0, 1}, {-1, 2, 4, 1}, {-1, 2, 2, 1}, {-1, 2, 3, 1}, {-1, 2, 1, 1}, {-1, 2, 5, 1}},
         {0, 1, 2, 3, 4, 5}},
    };
    for (const EdgeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool wrap = c.chain.shift != 0.0f;
        Engine::GameSplineDatabase edges, defaults;
        ASSERT_TRUE(edges.Initialize(ZhqMatrixRow::Identity(), kWidth, kHeight, wrap, 1 << 16));
        ASSERT_TRUE(defaults.Initialize(ZhqMatrixRow::Identity(), kWidth, kHeight, wrap, 1 << 16));
        const ChainLine line(c.chain, static_cast<float>(kWidth));
        TerrainEdgeConversion conversion;
        conversion.gridToWorld = ZhqMatrixRow::Identity();
        conversion.plotToGrid = ZhqMatrixRow::Identity();
        conversion.wrap[0] = static_cast<float>(kWidth);
        EXPECT_EQ(AddChainEdges(edges, line.graph->graph, line.index, conversion), 0u);

        for (const Key3& k : c.joints)
        {
            const Engine::HexPlot a = edges.WrapPlot(k.x, k.y);
            const uint8_t e = k.code % 6;
            const Engine::HexPlot b = edges.WrapPlot(k.x + kSteps[e][0], k.y + kSteps[e][1]);
            const uint8_t flipped = static_cast<uint8_t>((e + 3) % 6 + (k.code < 6 ? 6 : 0));
            for (const Engine::HexEdgeCode key :
                 {Engine::HexEdgeCode{a.x, a.y, a.z, k.code}, Engine::HexEdgeCode{b.x, b.y, b.z, flipped}})
            {
                const std::string what = "joint " + std::to_string(key.x) + "," + std::to_string(key.y) + " code " +
                                         std::to_string(key.code) + " dir " + std::to_string(k.direction);
                Engine::SplinePoint got[3], want[3];
                bool computed = true;
                edges.GetJoint(key, k.direction, got, &computed);
                EXPECT_FALSE(computed) << what;
                defaults.GetJoint(key, k.direction, want, nullptr);
                ExpectSame(got, want, 3, what);
                // The other turn at the same corner was never stored.
                edges.GetJoint(key, -k.direction, nullptr, &computed);
                EXPECT_TRUE(computed) << what;
            }
        }
        for (size_t i = 0; i < c.chain.entries.size(); ++i)
        {
            const Synthesis::ChainEntry& entry = c.chain.entries[i];
            const Engine::HexPlot a = edges.WrapPlot(entry.q, entry.r);
            const Engine::HexPlot b = edges.WrapPlot(entry.q + kSteps[entry.edge][0], entry.r + kSteps[entry.edge][1]);
            const bool stored = std::find(c.storedEdges.begin(), c.storedEdges.end(), i) != c.storedEdges.end();
            for (const Engine::HexEdgeCode key :
                 {Engine::HexEdgeCode{a.x, a.y, a.z, entry.edge},
                  Engine::HexEdgeCode{b.x, b.y, b.z, static_cast<uint8_t>((entry.edge + 3) % 6)}})
            {
                const std::string what =
                    "edge of entry " + std::to_string(i) + " at " + std::to_string(key.x) + "," + std::to_string(key.y);
                Engine::SplinePoint got[5], want[5];
                bool computed = false;
                edges.GetEdgeSegment(key, got, &computed);
                EXPECT_EQ(computed, !stored) << what;
                defaults.GetEdgeSegment(key, want, nullptr);
                if (stored)
                    ExpectSame(got, want, 5, what);
            }
        }
    }
}

TEST(TerrainDatabasesTest, ChainsThatDoNotFitTheirLinesAreSkippedAndTheRestKept)
{
    Engine::GameSplineDatabase edges;
    ASSERT_TRUE(edges.Initialize(ZhqMatrixRow::Identity(), 8, 8, false, 1 << 16));
    TerrainEdgeConversion conversion;
    conversion.gridToWorld = ZhqMatrixRow::Identity();
    conversion.plotToGrid = ZhqMatrixRow::Identity();
    ChainFixture island{
        {E(2, 2, 0), E(2, 2, 4), E(2, 2, 2), E(2, 2, 3), E(2, 2, 1), E(2, 2, 5)}, true, 1, {}, {}, 0.0f};
    ChainLine good(island, 8.0f);
    bool computed = false;
    {
        // Lines of another refinement, a loop shorter than its entries, an edge index past 5,
        // and entries that never meet: nothing out of place is stored, nothing read out of range.
        ChainLine other(island, 8.0f);
        other.index.blockSize = 4;
        EXPECT_EQ(AddChainEdges(edges, other.graph->graph, other.index, conversion), 1u);
        ChainLine shortLoop(island, 8.0f);
        shortLoop.record.entryCount = 7;
        std::vector<Synthesis::ChainEntry> seven = island.entries;
        seven.push_back(E(2, 2, 0));
        shortLoop.record.first = seven.data();
        EXPECT_EQ(AddChainEdges(edges, shortLoop.graph->graph, shortLoop.index, conversion), 1u);
        ChainLine badEdge(island, 8.0f);
        badEdge.entries[2].edge = 9;
        EXPECT_EQ(AddChainEdges(edges, badEdge.graph->graph, badEdge.index, conversion), 1u);
        ChainLine apart(island, 8.0f);
        for (auto& e : apart.entries)
            e.q += 3 * (&e - apart.entries.data());
        EXPECT_EQ(AddChainEdges(edges, apart.graph->graph, apart.index, conversion), 0u);
        edges.GetEdgeSegment(Engine::HexEdgeCode{2, 2, -4, 0}, nullptr, &computed);
        EXPECT_TRUE(computed);
        // An open line that ends before its entries do stops that chain only.
        ChainFixture open{{E(2, 2, 0), E(3, 2, 5), E(3, 2, 0), E(3, 2, 4)}, false, 1, {}, {}, 0.0f};
        ChainLine cut(open, 8.0f);
        cut.graph->graph.nodes[18].prev = Synthesis::Links::kEmpty;
        EXPECT_EQ(AddChainEdges(edges, cut.graph->graph, cut.index, conversion), 1u);
    }
    EXPECT_EQ(AddChainEdges(edges, good.graph->graph, good.index, conversion), 0u);
    edges.GetEdgeSegment(Engine::HexEdgeCode{2, 2, -4, 0}, nullptr, &computed);
    EXPECT_FALSE(computed);
}

TEST(TerrainDatabasesTest, TheBuildStoresCoastAndRiverEdgesWhenItHasAnEdgeStore)
{
    ChainFixture island{
        {E(2, 2, 0), E(2, 2, 4), E(2, 2, 2), E(2, 2, 3), E(2, 2, 1), E(2, 2, 5)}, true, 1, {}, {}, 0.0f};
    ChainFixture river{{E(5, 2, 0), E(5, 2, 5), E(5, 2, 1)}, false, 0, {{5.0f, 3.0f}}, {{4.5f, 1.0f}}, 0.0f};
    const ChainLine coast(island, 16.0f), rivers(river, 16.0f);
    auto chains = [](uint32_t id, const ChainLine& line) {
        Synthesis::StructureSlot slot{};
        slot.id = id;
        slot.kind = Synthesis::PayloadKind::ChainIndex;
        slot.payload.chainIndex = line.index;
        return slot;
    };
    for (const bool withStore : {true, false})
    {
        Databases db;
        db.input.plotToGrid = ZhqMatrixRow::Identity();
        db.input.gridWidth = 16;
        if (withStore)
        {
            ASSERT_TRUE(db.edges.Initialize(ZhqMatrixRow::Identity(), 16, 8, false, 1 << 16));
        }
        db.slots = {coast.graph->Slot(1), chains(3, coast), rivers.graph->Slot(12), chains(14, rivers)};
        db.Fill();
        bool coastComputed = true, riverComputed = true;
        db.edges.GetEdgeSegment(Engine::HexEdgeCode{2, 2, -4, 4}, nullptr, &coastComputed);
        db.edges.GetJoint(Engine::HexEdgeCode{5, 2, -7, 6}, -1, nullptr, &riverComputed);
        EXPECT_EQ(coastComputed, !withStore);
        EXPECT_EQ(riverComputed, !withStore);
        EXPECT_EQ(db.log.count, 0u);
    }
}

// The coast builder's own chains (three refinements, no jitter) round a two-hex island: every
// edge and corner of the loop is stored, each corner's middle point close to the hex corner
// (smoothing cuts corners by up to a sixth of a hex; any other corner is an edge length away).
TEST(TerrainDatabasesTest, TheCoastBuildersChainsFitTheirEdges)
{
    constexpr int32_t kSize = 7;
    std::vector<Synthesis::HexMapCell> cells(kSize * kSize, Synthesis::HexMapCell{0, 0, 100, 0, 0, {0, 0}});
    cells[3 * kSize + 3].primaryClass = cells[3 * kSize + 4].primaryClass = 2;
    Synthesis::StructureSlot slots[Synthesis::StructureStore::kCapacity];
    Synthesis::StructureStore store;
    store.slots = slots;
    Synthesis::AllocatorRef heap;
    static const uint32_t channels[1] = {4};
    static const Synthesis::EdgeClassRecord classes[1] = {{0xFFFFFFFFu, -1, 0}};
    static float records[1][Synthesis::kJitterRecordFloats];
    for (float& r : records[0])
        r = 1.0f; // amplitudes of 0: no jitter
    Synthesis::CoastDescription description;
    description.jitter = records;
    description.jitterCount = 1;
    description.rule.insideMask = 1u << 2;
    description.rule.edgeClassCount = 1;
    description.rule.edgeClasses = classes;
    description.rule.channels = channels;
    description.levels = 3;
    Synthesis::StructureBuildRecord build{};
    build.hexMap.width = build.hexMap.height = kSize;
    build.hexMap.cells = cells.data();
    const Synthesis::StructureSlot* graph = store.BuildCoastSplines(description, build, heap, heap, nullptr, "Coast");
    ASSERT_NE(graph, nullptr);
    const Synthesis::ChainIndexPayload& chains = store.Find(3)->payload.chainIndex;
    ASSERT_EQ(chains.chainCount, 1u);
    ASSERT_EQ(chains.chains[0].entryCount, 10u);

    Engine::GameSplineDatabase edges, defaults;
    ASSERT_TRUE(edges.Initialize(ZhqMatrixRow::Identity(), kSize, kSize, false, 1 << 16));
    ASSERT_TRUE(defaults.Initialize(ZhqMatrixRow::Identity(), kSize, kSize, false, 1 << 16));
    TerrainEdgeConversion conversion;
    conversion.gridToWorld = ZhqMatrixRow::Identity();
    conversion.plotToGrid = ZhqMatrixRow::Identity();
    EXPECT_EQ(AddChainEdges(edges, graph->payload.graph.graph, chains, conversion), 0u);
    const Synthesis::ChainEntry* entry = chains.chains[0].first;
    for (uint32_t i = 0; i < 10; ++i)
    {
        const Engine::HexEdgeCode code{entry[i].q, entry[i].r, -entry[i].q - entry[i].r, entry[i].edge};
        bool computed = true;
        edges.GetEdgeSegment(code, nullptr, &computed);
        EXPECT_FALSE(computed) << "edge " << i;
        // The chain turns one way or the other at the edge's end; that corner was stored.
        Engine::SplinePoint got[3], want[3];
        bool turned = false;
        for (const int32_t d : {1, -1})
        {
            edges.GetJoint(code, d, got, &computed);
            if (computed)
                continue;
            turned = true;
            defaults.GetJoint(code, d, want, nullptr);
            EXPECT_NEAR(got[1].x, want[1].x, 0.25f) << "corner " << i;
            EXPECT_NEAR(got[1].y, want[1].y, 0.25f) << "corner " << i;
        }
        EXPECT_TRUE(turned) << "corner " << i;
    }
    store.Release(heap);
}
} // namespace TerrainDatabasesTests
