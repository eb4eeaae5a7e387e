#pragma once
// Walls and towers: one context owning every wall run and tower, their build queues, the fade
// pairs being advanced, the typed-buffer slots of the resampled curves and the services the
// builds draw through. Records are created and changed queued; the synchronous update runs their
// builds once per frame. One lock guards the pools and queues, so the landmark job's calls and
// the main thread's never touch them at the same time.
#include "Graphics/Scene/VisManager/VisManager.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryArt.h"
#include "Graphics/WorldView/Landmarks/TBufferManager.h"
#include "Graphics/WorldView/Landmarks/WallPieceDrawStates.h"
#include "Graphics/WorldView/Landmarks/WallCurve.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class BlockerDatabase;
class DecalManager;
struct Blocker;
struct DecalSet;
namespace Graphics
{
class FOWMeshVisSystem;
class ModelVisSystem;
struct VisHandle;
} // namespace Graphics

namespace WorldView
{
class DynamicGeometryConsumer;

// Plot and record states (one byte): the names the visuals receive hashed.
enum DynGeoState : uint8_t
{
    kDynGeoWorked = 1,
    kDynGeoUnworked = 2,
    kDynGeoPillaged = 4,
    kDynGeoConstruction = 8,
    kDynGeoUnbuilt = 16,
};
// "WORKED" ... "UNBUILT", "ANY" for any other value.
uint32_t DynGeoStateHash(uint32_t state);

enum TowerKind : uint8_t
{
    kTowerKindTower = 0,
    kTowerKindBuildingTower = 1,
    kTowerKindCoastalTower = 2,
    kTowerKindWheelCCW = 3,
    kTowerKindGate = 5,
};

// Record flags.
constexpr uint8_t kDynGeoVisibilityMask = 0x03;
constexpr uint8_t kDynGeoQueued = 0x04;
constexpr uint8_t kDynGeoDelete = 0x08;
constexpr uint8_t kDynGeoRefit = 0x10;
constexpr uint8_t kDynGeoDirty = 0x20;
constexpr uint8_t kDynGeoPlotFlag = 0x40;

// The model ramp weighs the visible model, the fog ramp the revealed fog mesh.
struct FadePair
{
    FadeValue model;
    FadeValue fog;
    bool queued = false;
    bool released = false;
};

struct Tower
{
    bool inUse = false; // taken from the pool
    uint8_t flags = 0;
    uint8_t kind = 0;
    uint8_t state = kDynGeoUnbuilt;
    uint32_t wallSet = 0; // 0: remove
    uint32_t era = 0;
    ZhqVector3 position;
    ZhqVector2 facing;
    float scale = 0.0f;        // of the model last built
    Graphics::VisRef modelVis; // with its generation
    DecalSet* decals = nullptr;
    Blocker* blocker = nullptr;
    Graphics::VisRef fogVis;
    FadePair* fade = nullptr; // shared, not owned
};

struct PlacedWallPiece
{
    const DynGeoAsset* asset = nullptr;
    const Graphics::ModelVisDrawDataModel* drawRecord = nullptr;
    float spline[4] = {};     // start offset, 1 / run length, segment count, spline offset
    float startOffset = 0.0f; // a fraction of the run length
};

struct WallRun
{
    static constexpr uint32_t kMaxDrawRecords = 32;
    bool inUse = false; // taken from the pool
    uint8_t flags = 0;
    TBufferSlot slot;
    uint8_t state = kDynGeoUnbuilt;
    uint32_t wallSet = 0;
    uint32_t era = 0;
    float runLength = 0.0f;
    uint32_t decalCount = 0;
    WallCurve curve;
    ResampledWallCurve resampled;
    Graphics::VisRef modelVis; // with its generation
    // One per distinct piece asset, keyed by its package hash.
    std::vector<std::pair<uint32_t, const Graphics::ModelVisDrawDataModel*>> drawRecords;
    DecalSet* decals = nullptr;
    std::vector<PlacedWallPiece> pieces;
    Blocker* blocker = nullptr;
    ZhqVector3 boundsMin, boundsMax;
    Graphics::VisRef fogVis;
    FadePair* fade = nullptr; // shared, not owned
};

// The services the builds draw through; any may be null (that kind of visual is then not made).
struct DynamicServices
{
    Graphics::ModelVisSystem* models = nullptr;
    Graphics::FOWMeshVisSystem* fogMeshes = nullptr;
    BlockerDatabase* blockers = nullptr;
    DecalManager* decals = nullptr;
    const DynamicGeometryConsumer* art = nullptr;
};

class DynamicSystem final : public IArtDefListener
{
public:
    DynamicSystem() = default;
    ~DynamicSystem() override;
    DynamicSystem(const DynamicSystem&) = delete;
    DynamicSystem& operator=(const DynamicSystem&) = delete;

    // ---- Life cycle.
    void Init();
    // With the renderer behind the pieces' spline draws; without it (no copy call) the pieces
    // keep their model's own draws, unbent.
    void Load(const DynamicServices& services, const SplineStateDevice& splineStates = {});
    // The decal store of the world being shown (per map); null: no decals.
    void SetDecals(DecalManager* decals);
    // Kind 1, format 41 buffers of 512 floats for the curves.
    void Create(TBufferDevice device = RendererTBufferDevice());
    // Hides every record, logs the counts, runs one last update that frees them, releases the buffers.
    void Shutdown(uint32_t threadSlot);
    // The art changed: every record fits and builds again.
    void RebuildAll();
    void OnArtDefsChanged(uint32_t) override { RebuildAll(); }

    // ---- Lookups.
    const EraArtSet* FindEraArtSet(uint32_t wallSet, uint32_t era) const;
    bool IsWallBuilding(uint32_t building) const;
    const DynamicGeometryConsumer* Art() const { return m_Services.art; }

    // ---- Records (null records are ignored).
    Tower* CreateTower(uint32_t wallSet, uint32_t era, ZhqVector3 position, ZhqVector2 facing, uint8_t kind,
                       FadePair* fade, bool plotFlag);
    WallRun* CreateWallRun(uint32_t wallSet, uint32_t era, const WallCurve& curve, FadePair* fade, bool plotFlag);
    void HideTower(Tower* tower);
    void HideWallRun(WallRun* run);
    void SetTowerEra(Tower* tower, uint32_t era);
    void SetWallRunEra(WallRun* run, uint32_t era);
    void SetTowerState(Tower* tower, uint32_t visibility, uint8_t state);
    void SetWallRunState(WallRun* run, uint32_t visibility, uint8_t state);
    FadePair* AllocateFadePair();
    void QueueFadePair(FadePair* pair);
    void ReleaseFadePair(FadePair* pair);
    void QueueTower(Tower* tower);
    void QueueWallRun(WallRun* run);

    // ---- Per frame.
    bool HasPendingWork() const;
    void Update(uint32_t threadSlot, float seconds);

    // ---- Reading back (tests, diagnostics).
    struct Counts
    {
        uint32_t towers, wallRuns, fadePairs, fadeList, towerQueue, wallRunQueue;
    };
    Counts GetCounts() const;
    const TBufferManager& Buffers() const { return m_Buffers; }
    const WallPieceDrawStates& PieceDrawStates() const { return m_PieceDraws; }
    // The lock every record operation takes; the plot registry holds it around its own steps.
    std::mutex& Lock() const { return m_Lock; }

private:
    template <class T> struct Pool
    {
        std::deque<T> records;
        std::vector<T*> free;
        uint32_t live = 0;
        T* Take();
        void Give(T* record);
    };
    void QueueTowerLocked(Tower* tower);
    void QueueWallRunLocked(WallRun* run);
    void QueueFadePairLocked(FadePair* pair);
    void BuildWallRun(WallRun& run, uint32_t threadSlot);
    void BuildTower(Tower& tower, uint32_t threadSlot);
    // The steps of a wall-run build.
    void ReleaseWallRunVisuals(WallRun& run, uint32_t threadSlot);
    void DiscardFit(WallRun& run);
    bool FitWallRun(WallRun& run, const EraArtSet& art);
    void PlaceWallPieces(WallRun& run, const EraArtSet& art);
    void AddWallBlocker(WallRun& run);
    void MakeWallVisuals(WallRun& run, uint32_t threadSlot);
    void UpdateLocked(uint32_t threadSlot, float seconds);

    mutable std::mutex m_Lock;
    DynamicServices m_Services;
    bool m_BendPieces = false;
    Pool<WallRun> m_WallRuns;
    Pool<Tower> m_Towers;
    Pool<FadePair> m_FadePairs;
    std::vector<WallRun*> m_WallRunQueue;
    std::vector<Tower*> m_TowerQueue;
    std::vector<FadePair*> m_FadeList;
    TBufferManager m_Buffers;
    Graphics::ModelVisDrawDataModels m_DrawRecords; // outlives every vis the system made
    WallPieceDrawStates m_PieceDraws;               // likewise
};
} // namespace WorldView
