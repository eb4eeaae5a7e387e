#pragma once
// Map-wide data derived once per map before the tiles are synthesised: typed payloads stored
// under small ids (up to 32), which passes and the terrain context find by id. Builders
// follow one protocol (StructureBuild): timer, memory figure, scratch mark, one log line.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/Grid.h"

#include "Platform/Time.h"

#include <cstdint>

namespace Synthesis
{
struct LogLines;
struct StructureBuildRecord;
struct ElementSetDescription;
struct LandHeightDescription;
struct ShallowsHeightDescription;
struct CoastDescription;
struct CliffClutterDescription;
struct MountainDescription;
struct RiverDescription;

enum class PayloadKind : int32_t
{
    None = 0,
    FeatureLineGraph = 1,
    ChainIndex = 3,
    ArrayPair = 4,
    DetailGrid = 5,
    ShortGrid = 6,
    Placements = 7,
    Instances = 8,
};

struct ChainEntry
{
    int32_t q;
    int32_t r;
    uint8_t edge; // 0-5
    uint8_t reserved;
    uint16_t flags;
};
static_assert(sizeof(ChainEntry) == 12, "chain entries are 12 bytes");

struct ChainRecord
{
    uint32_t firstNode;
    uint32_t entryCount;
    uint32_t flags; // bit 0: closed loop
    ChainEntry* first;
};

struct ChainIndexPayload
{
    uint32_t chainCount;
    uint32_t entryCount;
    uint32_t blockSize;
    uint32_t mode; // 1 coast chains, 0 river chains
    ChainRecord* chains;
    ChainEntry* entries;
};

struct FloatGridPayload
{
    int32_t width;
    int32_t height;
    uint8_t wrapX;
    float* cells;
};

struct ShortGridPayload
{
    int32_t width;
    int32_t height;
    uint8_t wrapX;
    uint16_t* cells;
};

struct PlacementsPayload
{
    uint32_t count;
    void* records; // placed-element records, made by the element-set builder
};

struct Instance
{
    float x, y, value, dx, dy;
};

struct InstanceGroup
{
    uint32_t count;
    Instance* first;
    uint32_t type;
};

struct InstanceListPayload
{
    uint32_t groupCount;
    InstanceGroup* groups;
    Instance* instances;
};

struct ArrayPairPayload
{
    void* first;
    void* second;
};

struct GraphPayload
{
    FeatureLineGraph graph;
    uint32_t auxCount;
    uint32_t (*aux)[3]; // three words a record (the river graph's)
};

constexpr uint32_t kPayloadBytes = 320;
static_assert(sizeof(GraphPayload) <= kPayloadBytes, "the graph is the largest payload");

union StructurePayload
{
    GraphPayload graph;
    ChainIndexPayload chainIndex;
    FloatGridPayload detailGrid;
    ShortGridPayload shortGrid;
    PlacementsPayload placements;
    InstanceListPayload instances;
    ArrayPairPayload arrays;
    alignas(16) uint8_t raw[kPayloadBytes];
};

struct StructureSlot
{
    uint32_t id;
    PayloadKind kind;
    StructurePayload payload;
};

struct StructureStore
{
    static constexpr uint32_t kCapacity = 32;

    uint32_t capacity = kCapacity;
    uint32_t count = 0;
    StructureSlot* slots = nullptr; // kCapacity slots, the caller's

    // The first slot with the id, or null.
    StructureSlot* Find(uint32_t id) const;
    // The next slot with a cleared payload, or null when the store is full.
    StructureSlot* Append(uint32_t id, PayloadKind kind);
    // Frees every slot's arrays by kind; the slots stay (the next build resets the count).
    void Release(const AllocatorRef& persistent);
    void Reset() { count = 0; }

    // The structure builders (Structures/); each appends its slot (null when the store is full).
    StructureSlot* BuildElementSet(const ElementSetDescription& description, const StructureBuildRecord& build,
                                   const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log,
                                   const char* name);
    StructureSlot* BuildLandHeightGrid(const LandHeightDescription& description, const StructureBuildRecord& build,
                                       const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log,
                                       const char* name);
    StructureSlot* BuildShallowsHeightGrid(const ShallowsHeightDescription& description,
                                           const StructureBuildRecord& build, const AllocatorRef& persistent,
                                           const AllocatorRef& scratch, LogLines* log, const char* name);
    // Appends the unjittered copy, the graph and the chain index; the graph's slot is returned.
    StructureSlot* BuildCoastSplines(const CoastDescription& description, const StructureBuildRecord& build,
                                     const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log,
                                     const char* name);
    // Null, appending nothing, when the graph is missing.
    StructureSlot* BuildCliffClutter(const CliffClutterDescription& description, const StructureBuildRecord& build,
                                     const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log,
                                     const char* name);
    // Null, appending nothing, when the occupancy grid it requires is missing.
    StructureSlot* BuildMountainLines(const MountainDescription& description, const StructureBuildRecord& build,
                                      const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log,
                                      const char* name);
    // Appends graph A, graph B, the chain index (and the decal list when decals are on); the
    // slot of graph A is returned.
    StructureSlot* BuildRiverLines(const RiverDescription& description, const StructureBuildRecord& build,
                                   const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log,
                                   const char* name);
};

bool MakeFloatGrid(FloatGridPayload& payload, int32_t width, int32_t height, float fill, const AllocatorRef& reference);
bool MakeShortGrid(ShortGridPayload& payload, int32_t width, int32_t height, uint16_t fill,
                   const AllocatorRef& reference);
bool MakeChainIndex(ChainIndexPayload& payload, uint32_t chains, uint32_t entries, uint32_t blockSize, uint32_t mode,
                    const AllocatorRef& reference);
// The auxiliary records (none for 0), then block count x 2^k inactive nodes, no block used.
bool MakeGraph(GraphPayload& payload, uint32_t blockCount, uint32_t blockShift, uint32_t auxCount,
               const AllocatorRef& reference);
bool MakeInstanceList(InstanceListPayload& payload, uint32_t groups, uint32_t instances, const AllocatorRef& reference);

// The frame every structure builder runs in: starts its timer (and, with log lines, notes
// the persistent arena's memory), pushes a scratch mark, and at Finish pops it and adds
// "Structure: <name>: <MB>, <s>" (the name "UNKNOWN" when none).
class StructureBuild
{
public:
    StructureBuild(const AllocatorRef& persistent, const AllocatorRef& scratch, LogLines* log, const char* name);
    ~StructureBuild();
    StructureBuild(const StructureBuild&) = delete;
    StructureBuild& operator=(const StructureBuild&) = delete;

    // The input structure of this id, or null with a line that says it is missing.
    StructureSlot* Require(const StructureStore& store, uint32_t id);
    void Finish();

private:
    const AllocatorRef& m_persistent;
    const AllocatorRef& m_scratch;
    LogLines* m_log;
    const char* m_name;
    Platform::Timer m_timer;
    float m_megabytesAtStart = 0.0f;
    bool m_marked = false;
    bool m_finished = false;
};
} // namespace Synthesis
