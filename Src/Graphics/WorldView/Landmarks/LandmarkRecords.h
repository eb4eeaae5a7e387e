#pragma once
// The landmark system's records: one per city, district, building and single-plot landmark,
// each with the values game events want (written by the entry points) beside the values its
// visuals and the layout job use (applied, written only by the frame update).
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/WorldView/Landmarks/DistrictOutline.h"
#include "Graphics/WorldView/Landmarks/LandmarkPools.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"

#include <cstdint>
#include <vector>

struct LandmarkArt;
struct DistrictArt;
struct DistrictBuildingArt;
struct LandmarkAsset;
class LandmarkEntry;
struct Blocker;
struct DecalSet;
namespace Graphics
{
struct VisHandle;
}

// The first byte of every record: what the frame update asks of the later stages.
enum LandmarkWork : uint8_t
{
    kWorkLayout = 1,  // layout generation places it again
    kWorkVisuals = 2, // the visual builder creates it again
    kWorkState = 4,   // only the state of its visuals changes
};

// Build states (bit values; the names' hashes select the models' state).
enum LandmarkState : uint8_t
{
    kStateWorked = 1,
    kStateUnworked = 2,
    kStatePillaged = 4,
    kStateConstruction = 8,
    kStateUnbuilt = 16,
    kStateUnset = 255, // a new building until its first state arrives
};

// Visibility: 0 hidden, 1 revealed (a fog mesh), 2 visible (the models).
// The visuals the visual builder creates for a record; empty until it runs and while the
// record is hidden.
struct LandmarkVisualSet
{
    Graphics::VisRef modelVis; // with its generation
    Graphics::VisRef fogVis;
    DecalSet* decalSet = nullptr;
    Blocker* blocker = nullptr;
    WorldView::FadeValue modelRamp;         // weight of the models: 1 while visible
    WorldView::FadeValue fogRamp;           // weight of the fog meshes: 1 while revealed
    const LandmarkAsset* variant = nullptr; // layout's choice
    float bounds[6] = {};
    uint64_t plot = 0; // before the tint, so the set has no padding
    float tint[3] = {1.0f, 1.0f, 1.0f};
    uint8_t hasBuildings = 0;
    uint8_t plotTest = 1;
    uint8_t noDecals = 0;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // row-major, position last
};

// What every record shows, wanted and applied alike.
struct LandmarkLook
{
    uint32_t visibility = 0;
    uint8_t state = kStateWorked;
    uint32_t era = WorldViewNames::Landmark::kDefault;
    uint32_t culture = WorldViewNames::Landmark::kDefault;
    int32_t owner = -1;
    int32_t appeal = 0;
    uint8_t combatHidden = 0;
    float fadeDelay = 0.0f;
    float fadeDuration = 0.0f;
    bool operator==(const LandmarkLook&) const = default;
};

struct LandmarkValues : LandmarkLook
{
    uint32_t resource = WorldViewNames::Landmark::kNone;
    uint8_t activated = 0;
    bool operator==(const LandmarkValues&) const = default;
};

struct DistrictValues : LandmarkLook
{
    uint32_t wallRevision = 1;
    uint32_t buildingSignature = 0xABADC0DEu;
    float damage = 0.0f; // damage / maximum
    bool operator==(const DistrictValues&) const = default;
};

struct LandmarkRecord
{
    enum ListFlag : uint8_t
    {
        kInDirtyList = 1,
        kInFadeList = 2,
        kRemoved = 4,
        kFresh = 8, // allocated since the last frame update
    };
    uint8_t work = 0;
    LandmarkValues wanted;
    LandmarkValues applied;
    uint32_t typeHash = 0;
    const LandmarkArt* art = nullptr;
    LandmarkVisualSet visuals;
    uint64_t plot = 0;
    uint8_t listFlags = 0;
    LandmarkRecord* nextFree = nullptr;
    uint8_t free = 0;
};

// One city block of a district, as block generation places it.
struct DistrictBlock
{
    const LandmarkEntry* model = nullptr;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float angle = 0.0f; // above 2 pi: mirrored
    uint8_t visible = 1;
    uint8_t core = 0;
    uint8_t hiddenByBlockers = 0;
};

struct DistrictRecord
{
    enum Flag : uint8_t
    {
        kRemoved = 1,
    };
    uint8_t work = 0;
    uint32_t typeHash = 0;
    const DistrictArt* art = nullptr;
    uint64_t plot = 0;
    float position[2] = {0.0f, 0.0f};
    float tint[3] = {0.0f, 0.0f, 0.0f};
    LandmarkVisualSet mainVisuals;
    LandmarkVisualSet blockVisuals;
    std::vector<DistrictBlock> blocks;  // block generation's
    WorldView::DistrictOutline outline; // a walled city's; rebuilt by each layout pass
    // The plot's road points are the outline's (its base variant registered none).
    uint8_t outlineRoadPoints = 0;
    // Minimum x, y, z and maximum x, y, z of its blocks' models as placed; empty (every minimum
    // above its maximum) without blocks.
    float blockBounds[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    DistrictValues wanted;
    DistrictValues applied;
    uint8_t flags = 0;
    DistrictRecord* nextFree = nullptr;
    uint8_t free = 0;
};

struct BuildingRecord
{
    enum Flag : uint8_t
    {
        kRemoved = 1,
    };
    uint8_t work = 0;
    const DistrictBuildingArt* art = nullptr;
    uint32_t typeHash = 0;
    uint32_t districtHash = 0;
    LandmarkVisualSet visuals;
    uint64_t plot = 0;
    float transform[4][4] = {};
    float tint[3] = {0.0f, 0.0f, 0.0f};
    uint8_t flags = 0;
    uint8_t flowSide = 0;
    const LandmarkAsset* placedVariant = nullptr; // the variant the placement rule last placed
    LandmarkLook wanted;
    LandmarkLook applied;
    BuildingRecord* nextFree = nullptr;
    uint8_t free = 0;
};

struct CityRecord
{
    enum ListFlag : uint8_t
    {
        kInDirtyList = 1,
        kRemoved = 2,
        kInFadeList = 4,
        kFresh = 16, // allocated since the last frame update
    };
    enum Work : uint8_t
    {
        kWorkGenerate = 1,
        kWorkRebuildDistricts = 2,
    };
    uint8_t work = 0;
    uint32_t wantedPopulation = 0;
    uint32_t wantedEra = WorldViewNames::Landmark::kDefault;
    uint32_t appliedPopulation = 0;
    uint32_t appliedEra = WorldViewNames::Landmark::kDefault;
    uint64_t centrePlot = 0;
    uint64_t id = 0;
    int32_t owner = -1;
    void* blocker = nullptr; // the city blocks' blocker, made by the frame update
    LandmarkRecordList<DistrictRecord> districts;
    LandmarkRecordList<DistrictRecord> pendingDistricts;
    LandmarkRecordList<BuildingRecord> buildings;
    LandmarkRecordList<BuildingRecord> pendingBuildings;
    float centre[2] = {0.0f, 0.0f};
    uint8_t listFlags = 0;
    // Set by the layout pass when it made the blocks again, cleared by the road fit. Both run on
    // the layout job, while the main thread's look-ups read listFlags: a byte of its own.
    bool roadFitPending = false;
    CityRecord* nextFree = nullptr;
    uint8_t free = 0;
};

// Records per 4,096-byte block, the link to the next block after them.
using LandmarkRecordPool = LandmarkPool<LandmarkRecord, 10, 16>;
using CityRecordPool = LandmarkPool<CityRecord, 23, 8>;
using DistrictRecordPool = LandmarkPool<DistrictRecord, 5, 16>;
using BuildingRecordPool = LandmarkPool<BuildingRecord, 9, 16>;
