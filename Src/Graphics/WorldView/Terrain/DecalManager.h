#pragma once
// A world-view system's ground decals: one world decal store registered with the terrain
// context, and decal sets its owner creates and changes from any job thread without locks.
// Every change marks the set and queues it on the calling worker's pending list; the owner's
// per-frame update applies the queued sets to the store, whose touched bins then go dirty so
// the terrain cells under them are rebaked.
#include "Terrain/TerrainWorldDecalStore.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

class TerrainDecalStoreList;

// Owned by the caller, usually built from the art's decal descriptions.
struct DecalTemplate
{
    float rect[4]; // relative to the placement offset
    float pivot[2];
    int32_t vertexPool;
    int32_t secondValue;
    int32_t kind; // 0 to 7
    int32_t firstVertex;
    int32_t thirdValue;
    int32_t indexCount; // index count / 3 triangles
    int32_t unused[2];
    uint16_t textures[4]; // TA, TB, TC, TD
    uint32_t mask;
    float priority;
};

struct DecalPlacement
{
    float rect[4]; // path decals
    float offset[2];
    float priorityOffset;
    float sine;
    float cosine;
    float scale;
    float params[4];
    int32_t flipBits;
    const float* pathTable;
};

// A model's decals where the model stands: at its translation, turned and scaled by its first
// row in the ground plane.
DecalPlacement DecalPlacementOf(const ZhqMatrixRow& transform);

struct Decal
{
    const DecalTemplate* decalTemplate;
    TerrainWorldDecalNode* node; // null while not in the store
    float rect[4];
    float pivot[2];
    float sine;
    float cosine;
    float priorityOffset;
    float params[4];
    const float* pathTable;
    int32_t flipBits;
    uint8_t visible;
};

struct DecalSet
{
    uint32_t capacity;
    uint32_t used;
    Decal* decals;
    uint32_t mask;
    uint32_t state; // bits 0-23 the tag, 24-30 the state, 31 queued
};

class DecalManager
{
public:
    // One pending list per job-manager thread (at most 32): with fewer, the workers past the
    // last would share slot 0 with the update thread.
    static constexpr uint32_t kWorkers = 32;
    static constexpr uint32_t kTag = 0xC1CADA;
    enum State : uint32_t
    {
        kChanged = 0,
        kApplied = 1,
        kRemovalRequested = 2,
        kRemoved = 3,
    };

    DecalManager() = default;
    ~DecalManager() { Shutdown(); }
    DecalManager(const DecalManager&) = delete;
    DecalManager& operator=(const DecalManager&) = delete;

    void Init(const DecalRect& world, int32_t columns, int32_t rows, TerrainDecalStoreList* stores, const char* name);
    // Drops the store's decals and the pending lists without applying them.
    void Shutdown();

    DecalSet* CreateDecalSet(uint32_t worker, uint32_t capacity, uint32_t mask);
    uint32_t SetDecals(uint32_t worker, DecalSet* set, const DecalPlacement& placement,
                       const DecalTemplate* const* templates, uint32_t count);
    // The set's decals for changing in place (re-added at the next apply); 0 and null for a
    // set that cannot change.
    uint32_t EditDecalSet(uint32_t worker, DecalSet* set, Decal** decals);
    void SetDecalVisible(uint32_t worker, DecalSet* set, uint32_t index, uint32_t mask);
    void SetDecalSetLayer(uint32_t worker, DecalSet* set, uint32_t mask);
    // The set is freed by the next apply.
    void RemoveDecalSet(uint32_t worker, DecalSet* set);
    // Runs on the owner's update thread after the jobs that change sets have finished.
    void ApplyPending();

    static uint32_t StateOf(const DecalSet& set) { return (set.state >> 24) & 0x7F; }
    static bool IsQueued(const DecalSet& set) { return (set.state >> 31) != 0; }
    TerrainWorldDecalStore& GetStore() { return m_Store; }
    uint32_t GetPendingCount(uint32_t worker) const
    {
        return worker < kWorkers ? static_cast<uint32_t>(m_Pending[worker].size()) : 0;
    }
    // The sets queued on the worker's list since the last apply (read by test journals).
    const std::vector<DecalSet*>* GetPending(uint32_t worker) const
    {
        return worker < kWorkers ? &m_Pending[worker] : nullptr;
    }

private:
    // False for a null set, a wrong tag, or a set being removed.
    static bool CanChange(const DecalSet* set);
    void MarkChanged(uint32_t worker, DecalSet* set);
    void Enqueue(uint32_t worker, DecalSet* set);
    void RemoveFromStore(DecalSet& set);
    void AddToStore(DecalSet& set);

    TerrainDecalStoreList* m_pStores = nullptr;
    TerrainWorldDecalStore m_Store;
    std::vector<DecalSet*> m_Pending[kWorkers];
};
